#pragma once

#include "Tarvel/State/AppSettings.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Tarvel {

struct RecentFolder;

// The decisions of the settings window that need no widget.
namespace SettingsRules {

// One entry of the Files & Attachments tab's "Documentation" pop-up.
struct DocumentationChoice
{
    QUuid id;
    QString name;
    friend bool operator==(const DocumentationChoice &, const DocumentationChoice &) = default;
};

// The open folders sorted by name (Unicode scalar order, canonical forms compared,
// no locale), then the recent folders in their own order that are not open.
QList<DocumentationChoice> documentationChoices(QList<DocumentationChoice> open, const QList<RecentFolder> &recent);

// The name the footer shows for the scope: the chosen one, else the first choice;
// "this documentation" when neither names a choice.
QString scopeName(const QList<DocumentationChoice> &choices, const std::optional<QUuid> &scope);

// The language the application will show at its next start when it differs from
// the one it shows now; none when no relaunch is needed.
std::optional<AppSettings::Language> relaunchLanguage(AppSettings::Language chosen,
                                                      AppSettings::Language systemMatch,
                                                      AppSettings::Language running);

} // namespace SettingsRules

} // namespace Tarvel
