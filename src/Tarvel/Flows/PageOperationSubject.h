#pragma once

#include "FileOps/PagePlanner.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace Tarvel {

class DocumentationTree;

// The page an operation concerns, as the tree and the disk show it. Paths are
// relative to the documentation root, "/"-separated; "" is the root.
struct PageOperationSubject
{
    QString id;
    PagePlanner::Page page;
    QString title;
    QString name;   // last component of the page file, or of the section folder for a section page
    QString parent; // folder holding that file or folder
    QSet<QString> namesInFolder; // entries of `parent` on disk, hidden ones included
    bool isHome = false;
    friend bool operator==(const PageOperationSubject &, const PageOperationSubject &) = default;
};

// A folder offered as a move target.
struct MoveDestination
{
    QString id; // folder path; "" for the top level
    QString title;
    int depth = 0;
    bool isPageWithChildren = false;
    std::optional<QString> lastPage; // title of the last entry when the folder has a ".pages" file
    friend bool operator==(const MoveDestination &, const MoveDestination &) = default;
};

// Facts and availability of page operations: pure functions of the tree and the disk.
namespace PageOperationFlow {

inline const QString untitledPrefix = QStringLiteral("new-page:");
inline bool isUntitled(const QString &pageID) { return pageID.startsWith(untitledPrefix); }

using FolderLister = std::function<QSet<QString>(const QString &path)>;

// Entry names of a directory; empty when it can't be listed.
QSet<QString> namesInFolder(const QString &path);
bool fileExists(const QString &relativePath, const QString &root);

std::optional<PageOperationSubject> subject(const QString &pageID, const DocumentationTree &tree,
                                            const FolderLister &lister = &namesInFolder);

std::optional<QString> pageUnavailableReason(const std::optional<QString> &pageID, const DocumentationTree &tree,
                                             const QString &sectionText);
std::optional<QString> moveUnavailableReason(const std::optional<QString> &pageID, const DocumentationTree &tree);
std::optional<QString> duplicateUnavailableReason(const std::optional<QString> &pageID,
                                                  const DocumentationTree &tree);
std::optional<QString> trashUnavailableReason(const std::optional<QString> &pageID, const DocumentationTree &tree);
std::optional<QString> sectionPageToggleUnavailableReason(const std::optional<QString> &pageID,
                                                          const DocumentationTree &tree);
// The page's first heading suggests another file name than its own.
bool titleDiffersFromFileName(const QString &pageID, const QByteArray &bytes, const DocumentationTree &tree);

// Every section, depth first, after the top level.
QList<MoveDestination> moveDestinations(const DocumentationTree &tree);

bool canHaveChildPages(const QString &pageID, const DocumentationTree &tree);
// The folder's entries in tree order with its ".pages" bytes (none when unreadable).
PagePlanner::FolderOrder folderOrder(const QString &folder, const DocumentationTree &tree);
// The index among its folder's entries after moving by `offset`; none off either end.
std::optional<qsizetype> movedIndex(const QString &pageID, int offset, const DocumentationTree &tree);
// The page to show once this one is gone: next sibling, else previous, else parent.
std::optional<QString> pageAfterRemoval(const QString &pageID, const DocumentationTree &tree);
// The section a new page started from this page goes into.
std::optional<QString> newPageSection(const std::optional<QString> &pageID, const DocumentationTree &tree);
// A folder's display title: the documentation's name for "", the node's title, else the path.
QString folderTitle(const QString &folder, const DocumentationTree &tree);

// The title a first line "# Title" gives (from the first 4096 bytes).
std::optional<QString> pageTitleFromFirstLine(const QByteArray &bytes);
// Only tabs, line breaks, spaces and "#".
bool isBlankPageText(const QByteArray &bytes);
// Some line other than a leading title line holds more than white space.
bool hasContentBeyondTitle(const QByteArray &bytes);

struct PendingPage
{
    QString id;
    QString title;
    QUrl fileURL;
};
// A copy of the tree with a page node for each listed page it lacks, as the last child
// of its containing folder when the tree has it, else at the top level.
DocumentationTree insertPendingPages(const DocumentationTree &tree, const QList<PendingPage> &pages);

} // namespace PageOperationFlow

void PrintTo(const PageOperationSubject &subject, std::ostream *out);

} // namespace Tarvel
