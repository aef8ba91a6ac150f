/*
 * Reads and writes the user's preferences through one borrowed QSettings and turns two of them
 * into options for scanning a documentation tree. Getters go through typed readers that check the
 * variant's type before using it and fall back to a default, while setters end in store(), which
 * writes first and then signals a real change. The two settings that affect scanning also call a
 * callback after the write. The static functions map enum values to stored texts and visible
 * titles, and pick and install the interface language, whose result is kept in one process-wide
 * atomic.
 */
#include "Tarvel/State/AppSettings.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSettings>
#include <QTranslator>

#include <algorithm>
#include <atomic>

namespace Tarvel {

namespace {

// Holds what applyLanguage() last showed, and English until it has run. It is atomic, so
// runningLanguage() can read it from another thread without a data race.
std::atomic<AppSettings::Language> runningLanguageValue{AppSettings::Language::en};

// A stored text is true when, after leading blanks, an optional sign and leading
// zeros, it begins with "Y", "y", "T", "t" or a digit 1–9.
bool textTruth(const QString &text)
{
    // Each step moves `i` past one kind of prefix: " +007x" loses the blank, one sign and two
    // zeros, and the "7" makes it true. "0.5" stops at the dot and is false, and "-0" runs out of
    // characters and is false.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text[i];
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

// Accepts a list in either variant form. One element that isn't text rejects the whole list, so a
// caller never sees a shortened one; an empty list is still returned as a list.
std::optional<QStringList> textList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList list;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

} // namespace

AppSettings::AppSettings(QSettings *defaults, std::optional<QString> domain, std::function<void()> onScanOptionsChange,
                         QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_domain(std::move(domain))
    , m_onScanOptionsChange(std::move(onScanOptionsChange))
{}

void AppSettings::setOnScanOptionsChange(std::function<void()> callback)
{
    m_onScanOptionsChange = std::move(callback);
}

// The strict reader: only a bool, or a number equal to 0 or 1, counts. A stored 2, a text or a
// missing key gives `defaultValue`, unlike platformBoolean(), which reads 2 as true.
bool AppSettings::typedBoolean(const QString &key, bool defaultValue) const
{
    const QVariant value = m_defaults->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value)) {
        const double number = value.toDouble();
        if (number == 0 || number == 1)
            return number == 1;
    }
    return defaultValue;
}

// The lenient reader: a nonzero number is true and text goes through textTruth(). A missing key
// yields an invalid variant, which matches no branch and reads as false, so settings read this way
// are off by default.
bool AppSettings::platformBoolean(const QString &key) const
{
    const QVariant value = m_defaults->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0;
    if (value.typeId() == QMetaType::QString)
        return textTruth(value.toString());
    return false;
}

// Matches the stored text exactly, case included, against rawValue() of each case. The first case
// doubles as the default, so `cases` must not be empty and its order matters: for the appearance,
// a stored "Dark" matches nothing and reads as `system`.
template<typename Choice>
Choice AppSettings::choice(const QString &key, std::initializer_list<Choice> cases) const
{
    const QVariant value = m_defaults->value(key);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        for (Choice c : cases) {
            if (text == rawValue(c))
                return c;
        }
    }
    return *cases.begin();
}

// An invalid `value` removes the key. The signal goes out after the write, so a slot that calls a
// getter already sees the new value. A missing key and an invalid variant both become JSON null,
// so removing an absent key emits nothing.
void AppSettings::store(const QString &key, const QVariant &value)
{
    // Compared as JSON: a list read from the file and one just set differ as variants.
    const QJsonValue old = QJsonValue::fromVariant(m_defaults->value(key));
    if (value.isValid())
        m_defaults->setValue(key, value);
    else
        m_defaults->remove(key);
    if (old != QJsonValue::fromVariant(value))
        Q_EMIT settingChanged(key);
}

AppSettings::Startup AppSettings::startup() const
{
    return choice(startupKey, {Startup::reopenLast, Startup::welcome});
}

void AppSettings::setStartup(Startup value)
{
    store(startupKey, rawValue(value));
}

bool AppSettings::showWelcomeOnLaunch() const
{
    return typedBoolean(showWelcomeOnLaunchKey, true);
}

void AppSettings::setShowWelcomeOnLaunch(bool value)
{
    store(showWelcomeOnLaunchKey, value);
}

EditorMode AppSettings::defaultMode() const
{
    const QVariant value = m_defaults->value(defaultModeKey);
    if (value.typeId() == QMetaType::QString) {
        if (auto mode = editorModeFromRawValue(value.toString()))
            return *mode;
    }
    return EditorMode::visual;
}

void AppSettings::setDefaultMode(EditorMode value)
{
    // The namespace must be spelled out: inside the class, the static rawValue() overloads hide
    // the function of the same name that takes an EditorMode.
    store(defaultModeKey, Tarvel::rawValue(value));
}

AppSettings::Appearance AppSettings::appearance() const
{
    return choice(appearanceKey, {Appearance::system, Appearance::light, Appearance::dark});
}

void AppSettings::setAppearance(Appearance value)
{
    store(appearanceKey, rawValue(value));
}

bool AppSettings::scrollTogether() const { return typedBoolean(scrollTogetherKey, true); }
void AppSettings::setScrollTogether(bool value) { store(scrollTogetherKey, value); }
bool AppSettings::checkSpelling() const { return typedBoolean(checkSpellingKey, true); }
void AppSettings::setCheckSpelling(bool value) { store(checkSpellingKey, value); }
bool AppSettings::drawDiagrams() const { return typedBoolean(drawDiagramsKey, true); }
void AppSettings::setDrawDiagrams(bool value) { store(drawDiagramsKey, value); }
bool AppSettings::codeLineNumbers() const { return typedBoolean(codeLineNumbersKey, false); }
void AppSettings::setCodeLineNumbers(bool value) { store(codeLineNumbersKey, value); }
bool AppSettings::showFormattingControls() const { return typedBoolean(showFormattingControlsKey, true); }
void AppSettings::setShowFormattingControls(bool value) { store(showFormattingControlsKey, value); }
bool AppSettings::showLineNumbers() const { return typedBoolean(showLineNumbersKey, true); }
void AppSettings::setShowLineNumbers(bool value) { store(showLineNumbersKey, value); }
bool AppSettings::wrapLongLines() const { return typedBoolean(wrapLongLinesKey, true); }
void AppSettings::setWrapLongLines(bool value) { store(wrapLongLinesKey, value); }
bool AppSettings::autoCloseBrackets() const { return typedBoolean(autoCloseBracketsKey, true); }
void AppSettings::setAutoCloseBrackets(bool value) { store(autoCloseBracketsKey, value); }
bool AppSettings::showFileExtensions() const { return platformBoolean(showFileExtensionsKey); }
void AppSettings::setShowFileExtensions(bool value) { store(showFileExtensionsKey, value); }

bool AppSettings::showHiddenFiles() const
{
    return platformBoolean(showHiddenFilesKey);
}

void AppSettings::setShowHiddenFiles(bool value)
{
    // Stored before the callback runs, so a callback that asks for scanOptions() gets the new
    // value. settingChanged, if emitted, comes before the callback too.
    store(showHiddenFilesKey, value);
    if (m_onScanOptionsChange)
        m_onScanOptionsChange();
}

AppSettings::SectionPageOrder AppSettings::sectionPageOrder() const
{
    return choice(sectionPageOrderKey, {SectionPageOrder::readmeFirst, SectionPageOrder::indexFirst});
}

void AppSettings::setSectionPageOrder(SectionPageOrder value)
{
    store(sectionPageOrderKey, rawValue(value));
    if (m_onScanOptionsChange)
        m_onScanOptionsChange();
}

AppSettings::Tab AppSettings::settingsTab() const
{
    return choice(settingsTabKey, {Tab::general, Tab::editor, Tab::files, Tab::advanced});
}

void AppSettings::setSettingsTab(Tab value)
{
    store(settingsTabKey, rawValue(value));
}

AppSettings::Language AppSettings::language() const
{
    // Only the presence of the domain is tested here; without one the key isn't looked up at all.
    if (!m_domain)
        return Language::system;
    const auto list = textList(m_defaults->value(languagesKey));
    if (!list || list->isEmpty())
        return Language::system;
    // Only the first entry counts. If it names an unsupported language, later entries are not
    // tried, unlike in systemMatch().
    return languageFromIdentifier(list->first());
}

void AppSettings::setLanguage(Language value)
{
    // The invalid QVariant is what makes store() remove the key, so `system` is kept as the
    // absence of a list and not as a text.
    store(languagesKey, value == Language::system ? QVariant() : QVariant(QStringList{rawValue(value)}));
}

QStringList AppSettings::sectionPageFiles(SectionPageOrder order)
{
    if (order == SectionPageOrder::indexFirst)
        return {QStringLiteral("index.md"), QStringLiteral("README.md")};
    return {QStringLiteral("README.md"), QStringLiteral("index.md")};
}

QString AppSettings::rawValue(Appearance value)
{
    switch (value) {
    case Appearance::system: return QStringLiteral("system");
    case Appearance::light: return QStringLiteral("light");
    case Appearance::dark: return QStringLiteral("dark");
    }
    return {};
}

QString AppSettings::rawValue(Startup value)
{
    return value == Startup::welcome ? QStringLiteral("welcome") : QStringLiteral("reopenLast");
}

QString AppSettings::rawValue(SectionPageOrder value)
{
    return value == SectionPageOrder::indexFirst ? QStringLiteral("indexFirst") : QStringLiteral("readmeFirst");
}

QString AppSettings::rawValue(Tab value)
{
    switch (value) {
    case Tab::general: return QStringLiteral("general");
    case Tab::editor: return QStringLiteral("editor");
    case Tab::files: return QStringLiteral("files");
    case Tab::advanced: return QStringLiteral("advanced");
    }
    return {};
}

QString AppSettings::rawValue(Language value)
{
    switch (value) {
    case Language::system: return QStringLiteral("system");
    case Language::en: return QStringLiteral("en");
    case Language::ru: return QStringLiteral("ru");
    }
    return {};
}

QString AppSettings::title(Appearance value)
{
    switch (value) {
    case Appearance::system: return QCoreApplication::translate("Tarvel", "System", "Appearance");
    case Appearance::light: return QCoreApplication::translate("Tarvel", "Light", "Appearance");
    case Appearance::dark: return QCoreApplication::translate("Tarvel", "Dark", "Appearance");
    }
    return {};
}

QString AppSettings::title(Startup value)
{
    return value == Startup::welcome ? QCoreApplication::translate("Tarvel", "Show the Welcome window")
                                     : QCoreApplication::translate("Tarvel", "Reopen last documentation");
}

QString AppSettings::title(SectionPageOrder value)
{
    return value == SectionPageOrder::indexFirst ? QCoreApplication::translate("Tarvel", "index.md, then README.md")
                                                 : QCoreApplication::translate("Tarvel", "README.md, then index.md");
}

// For `system` the function calls itself once to name the matched language. A match that is itself
// `system` is replaced by English first, so the inner call always takes a fixed name and the
// recursion ends there.
QString AppSettings::title(Language value, Language matchedSystemLanguage)
{
    switch (value) {
    case Language::en: return QStringLiteral("English");
    case Language::ru: return QStringLiteral("Русский");
    case Language::system:
        //: The language meant is named in brackets.
        return QCoreApplication::translate("Tarvel", "System (%1)")
            .arg(title(matchedSystemLanguage == Language::system ? Language::en : matchedSystemLanguage,
                       Language::en));
    }
    return {};
}

AppSettings::Language AppSettings::languageFromIdentifier(const std::optional<QString> &identifier)
{
    if (!identifier)
        return Language::system;
    // The language code is the identifier's first part when it is two or three letters.
    QString code = *identifier;
    // Cuts at the first separator: "en_US.UTF-8" gives "en", which is lowercased and matched.
    // "zh-Hans" gives "zh", a valid code that is not supported, so the result is `system`. When
    // the first part is not two or three ASCII letters, the whole identifier is compared instead.
    const QString first = identifier->section(QRegularExpression(QStringLiteral("[-_@.]")), 0, 0);
    const bool isCode = (first.size() == 2 || first.size() == 3)
                        && std::all_of(first.begin(), first.end(), [](QChar c) {
                               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
                           });
    if (isCode)
        code = first.toLower();
    if (code == u"en")
        return Language::en;
    if (code == u"ru")
        return Language::ru;
    return Language::system;
}

// Unsupported entries are skipped in order of preference: "de-DE", "ru-RU", "en-US" gives Russian,
// as German has no case here. The result is never `system`, which applyLanguage() relies on when
// it builds a catalog name.
AppSettings::Language AppSettings::systemMatch(const QStringList &preferredLanguages)
{
    for (const QString &preferred : preferredLanguages) {
        const Language language = languageFromIdentifier(preferred);
        if (language != Language::system)
            return language;
    }
    return Language::en;
}

AppSettings::Language AppSettings::runningLanguage()
{
    return runningLanguageValue.load();
}

AppSettings::Language AppSettings::applyLanguage(Language chosen, const QStringList &preferredLanguages,
                                                 const QStringList &catalogFolders)
{
    const Language effective = chosen == Language::system ? systemMatch(preferredLanguages) : chosen;
    Language shown = Language::en;
    // English needs no catalog because the source texts are already English. The application
    // object must exist, since the translators are installed on it and owned by it.
    if (effective != Language::en && QCoreApplication::instance()) {
        const QString catalog = QStringLiteral("tarvel_") + rawValue(effective);
        // The loop doesn't stop at the first catalog found, so several folders can each contribute
        // one. Qt searches the most recently installed translator first, so for a text found in
        // more than one catalog the later folder wins.
        for (const QString &folder : catalogFolders) {
            auto *translator = new QTranslator(QCoreApplication::instance());
            if (translator->load(catalog, folder) && QCoreApplication::installTranslator(translator)) {
                shown = effective;
            } else {
                // Without this, the unused translator would stay alive as a child of the
                // application until it exits.
                delete translator;
            }
        }
    }
    runningLanguageValue.store(shown);
    return shown;
}

// Reads the settings afresh on each call, so the returned options are a snapshot that later writes
// don't alter.
TreeScanner::Options AppSettings::scanOptions(const QString &attachmentsFolderName, int titleReadLimit) const
{
    TreeScanner::Options options;
    options.showHidden = showHiddenFiles();
    options.attachmentsFolderName = attachmentsFolderName;
    options.titleReadLimit = titleReadLimit;
    options.sectionPageFiles = sectionPageFiles(sectionPageOrder());
    return options;
}

} // namespace Tarvel
