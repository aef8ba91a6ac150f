#pragma once

#include "FileOps/PageOperation.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <variant>

namespace Tarvel::PageOperationFlow {

// Removing a folder's page file: another section-page file in the folder (its name as
// listed) would take its place, so nothing is planned; else the plan that trashes it.
struct FolderPlanStop
{
    QString name;
    friend bool operator==(const FolderPlanStop &, const FolderPlanStop &) = default;
};
using FolderPlan = std::variant<FolderPlanStop, PageOperation>;

FolderPlan folderPlan(const QString &root, const QString &folder, const QString &pageFile, const QString &name);
// The section-page file a folder on disk holds, if any.
std::optional<QString> sectionPageEntry(const QString &folderPath);
// A README.md holding the title as its level-1 heading; fails if the file exists by then.
PageOperation turnIntoPagePlan(const QString &folder, const QString &title);
// The message and informative text of the Turn into Folder question.
std::pair<QString, QString> turnIntoFolderConfirmation(const QString &title, bool hasChildren, qint64 linkingPages);

} // namespace Tarvel::PageOperationFlow
