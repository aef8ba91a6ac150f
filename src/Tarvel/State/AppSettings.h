#pragma once

#include "Workspace/TreeScanner.h"

#include "Tarvel/State/EditorMode.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QSettings;

namespace Tarvel {

// The user's application-wide preferences. Keeps no values of its own: every read
// looks its key up in the settings store, a missing or malformed value reads as the
// key's default and is left as it is; every write stores at once. Main thread only.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    enum class Appearance { system, light, dark };
    enum class Startup { reopenLast, welcome };
    enum class SectionPageOrder { readmeFirst, indexFirst };
    enum class Tab { general, editor, files, advanced };
    enum class Language { system, en, ru };

    // `defaults` must outlive the store. `domain` names the application's own
    // preferences; without it the language reads as `system`.
    AppSettings(QSettings *defaults, std::optional<QString> domain, std::function<void()> onScanOptionsChange = {},
                QObject *parent = nullptr);

    // The user defaults the settings live in, for the few keys kept beside them.
    QSettings *defaults() const { return m_defaults; }

    // Installed by the application model after construction.
    void setOnScanOptionsChange(std::function<void()> callback);

    Startup startup() const;
    void setStartup(Startup value);
    bool showWelcomeOnLaunch() const;
    void setShowWelcomeOnLaunch(bool value);
    EditorMode defaultMode() const;
    void setDefaultMode(EditorMode value);
    Appearance appearance() const;
    void setAppearance(Appearance value);
    bool scrollTogether() const;
    void setScrollTogether(bool value);
    bool checkSpelling() const;
    void setCheckSpelling(bool value);
    bool drawDiagrams() const;
    void setDrawDiagrams(bool value);
    bool codeLineNumbers() const;
    void setCodeLineNumbers(bool value);
    bool showFormattingControls() const;
    void setShowFormattingControls(bool value);
    bool showLineNumbers() const;
    void setShowLineNumbers(bool value);
    bool wrapLongLines() const;
    void setWrapLongLines(bool value);
    bool autoCloseBrackets() const;
    void setAutoCloseBrackets(bool value);
    bool showFileExtensions() const;
    void setShowFileExtensions(bool value);
    // Writing calls onScanOptionsChange on every write, changed or not.
    bool showHiddenFiles() const;
    void setShowHiddenFiles(bool value);
    SectionPageOrder sectionPageOrder() const;
    void setSectionPageOrder(SectionPageOrder value);
    Tab settingsTab() const;
    void setSettingsTab(Tab value);
    // Stored as "AppleLanguages", a one-element list; `system` removes the key.
    // Takes effect at the next launch.
    Language language() const;
    void setLanguage(Language value);

    // The file names that make a folder's section page, in the order tried.
    static QStringList sectionPageFiles(SectionPageOrder order);
    // The effective scan options: hidden files and section page order from the
    // settings, the other two from the caller's base values.
    TreeScanner::Options scanOptions(const QString &attachmentsFolderName, int titleReadLimit) const;

    static QString rawValue(Appearance value);
    static QString rawValue(Startup value);
    static QString rawValue(SectionPageOrder value);
    static QString rawValue(Tab value);
    static QString rawValue(Language value);

    static QString title(Appearance value);
    static QString title(Startup value);
    static QString title(SectionPageOrder value);
    // "English" and "Русский" as they stand; `system` is "System (…)" around the
    // title of the matched system language.
    static QString title(Language value, Language matchedSystemLanguage);

    // The language code of a locale identifier ("ru-RU" → ru, "en_GB" → en);
    // anything else, and nothing, gives `system`.
    static Language languageFromIdentifier(const std::optional<QString> &identifier);
    // The supported language the system's preferred list picks; English when none
    // of them matches.
    static Language systemMatch(const QStringList &preferredLanguages);
    // The language the running application shows, as set by applyLanguage.
    static Language runningLanguage();

    // Installs the translations of the effective language (the chosen one, or the
    // system's match) from every folder that holds a "tarvel_<code>.qm" catalog, on
    // the running QCoreApplication. Gives the language the application now shows:
    // English when no catalog was found.
    static Language applyLanguage(Language chosen, const QStringList &preferredLanguages,
                                  const QStringList &catalogFolders);

    static inline const QString startupKey = QStringLiteral("startup");
    static inline const QString showWelcomeOnLaunchKey = QStringLiteral("showWelcomeOnLaunch");
    static inline const QString defaultModeKey = QStringLiteral("defaultMode");
    static inline const QString appearanceKey = QStringLiteral("appearance");
    static inline const QString scrollTogetherKey = QStringLiteral("scrollTogether");
    static inline const QString checkSpellingKey = QStringLiteral("checkSpelling");
    static inline const QString drawDiagramsKey = QStringLiteral("drawDiagrams");
    static inline const QString codeLineNumbersKey = QStringLiteral("codeLineNumbers");
    static inline const QString showFormattingControlsKey = QStringLiteral("showFormattingControls");
    static inline const QString showLineNumbersKey = QStringLiteral("showLineNumbers");
    static inline const QString wrapLongLinesKey = QStringLiteral("wrapLongLines");
    static inline const QString autoCloseBracketsKey = QStringLiteral("autoCloseBrackets");
    static inline const QString showFileExtensionsKey = QStringLiteral("showFileExtensions");
    static inline const QString showHiddenFilesKey = QStringLiteral("showHiddenFiles");
    static inline const QString sectionPageOrderKey = QStringLiteral("sectionPageOrder");
    static inline const QString settingsTabKey = QStringLiteral("settingsTab");
    static inline const QString languagesKey = QStringLiteral("AppleLanguages");

Q_SIGNALS:
    // A write changed the value stored under key.
    void settingChanged(const QString &key);

private:
    bool typedBoolean(const QString &key, bool defaultValue) const;
    bool platformBoolean(const QString &key) const;
    template<typename Choice>
    Choice choice(const QString &key, std::initializer_list<Choice> cases) const;
    void store(const QString &key, const QVariant &value);

    QSettings *m_defaults;
    std::optional<QString> m_domain;
    std::function<void()> m_onScanOptionsChange;
};

} // namespace Tarvel
