/*
 * Works out what the settings window shows from the values passed in: the list of documentation
 * choices, the name for a scope, and whether a language change calls for a relaunch. Nothing here
 * reads or stores a setting, so the caller must pass current values.
 */
#include "Tarvel/App/SettingsRules.h"

#include "Workspace/RecentFolders.h"

#include <QCoreApplication>

#include <algorithm>

namespace Tarvel::SettingsRules {

QList<DocumentationChoice> documentationChoices(QList<DocumentationChoice> open, const QList<RecentFolder> &recent)
{
    // UTF-8 bytes compare in Unicode scalar order; UTF-16 units would not above U+FFFF.
    const auto key = [](const QString &name) { return name.normalized(QString::NormalizationForm_C).toUtf8(); };
    // Normalizing makes an "é" stored as one character equal to "e" plus a combining accent.
    // Stable sorting keeps open folders with equal names in the order given.
    std::stable_sort(open.begin(), open.end(), [&key](const DocumentationChoice &a, const DocumentationChoice &b) {
        return key(a.name) < key(b.name);
    });
    QList<DocumentationChoice> choices = open;
    for (const RecentFolder &folder : recent) {
        const bool isOpen = std::any_of(open.cbegin(), open.cend(),
                                        [&folder](const DocumentationChoice &choice) { return choice.id == folder.id; });
        if (!isOpen)
            choices.append({folder.id, folder.name});
    }
    return choices;
}

QString scopeName(const QList<DocumentationChoice> &choices, const std::optional<QUuid> &scope)
{
    // Only a missing scope falls back to the first choice. A scope whose id is not in the list is
    // kept, matches nothing and gives the generic text.
    const std::optional<QUuid> effective = scope ? scope : choices.isEmpty() ? std::nullopt
                                                                             : std::optional(choices.first().id);
    for (const DocumentationChoice &choice : choices) {
        if (effective && choice.id == *effective)
            return choice.name;
    }
    return QCoreApplication::translate("Tarvel::SettingsRules", "this documentation");
}

std::optional<AppSettings::Language> relaunchLanguage(AppSettings::Language chosen, AppSettings::Language systemMatch,
                                                      AppSettings::Language running)
{
    // Resolving system first means that switching from it to the language it stands for needs no
    // relaunch.
    const AppSettings::Language effective = chosen == AppSettings::Language::system ? systemMatch : chosen;
    if (effective == running)
        return std::nullopt;
    return effective;
}

} // namespace Tarvel::SettingsRules
