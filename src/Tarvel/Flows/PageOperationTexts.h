#pragma once

#include "FileOps/PageOperationRunner.h"

#include <QList>
#include <QString>

#include <utility>

namespace Tarvel {

class DocumentationTree;

// The words the page operation flows say: per kind of operation, for link counts
// and footers, and for a run that left some pages unchanged. All localised.
namespace PageOperationFlow {

enum class Kind {
    rename, move, duplicate, trash, addChildPage, turnIntoPage, turnIntoFolder,
    addHomePage, removeHomePage, moveToUnused
};

QString failureTitle(const QString &name, Kind kind);
QString successText(const QString &name, Kind kind);
QString undoTitle(Kind kind);

QString linksUpdatedText(qint64 count);
QString linksNotUpdatedText(qint64 count);
// text + " · " + the links updated.
QString footerText(const QString &text, qint64 count);

// The display title of the page stored in that file; the path when the tree has none.
QString titleForFile(const QString &path, const DocumentationTree &tree);
// The alert's message and informative texts.
std::pair<QString, QString> partialFailureTexts(const QString &name, Kind kind,
                                                const QList<PageOperationRunner::Failure> &failures,
                                                const DocumentationTree &tree);
// The informative text when an open page in conflict stops an operation.
QString conflictText(const QString &title);

// "N pages link to it. Those links will stop working."
QString brokenLinksWarning(qint64 count);
QString trashInformativeText(qint64 linkCount, qint64 attachmentCount);
std::pair<QString, QString> childPageAlertTexts(const QString &title, const QString &file, qint64 linkingCount);
std::pair<QString, QString> homePageRemovalTexts(const QString &file, qint64 linkCount, const QString &presentName,
                                                 const QString &nameWithoutHome);

} // namespace PageOperationFlow

} // namespace Tarvel
