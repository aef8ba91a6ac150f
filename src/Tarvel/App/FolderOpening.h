#pragma once

#include "Tarvel/App/AppModel.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace Tarvel {

// The ways a folder gets opened from the welcome window, the menus, a drop or the
// command line, all ending in a documentation window on it.
namespace FolderOpening {

// What a path given on the command line opens: a folder, or a Markdown page in the
// documentation folder that holds it: the first of knownFolders that does, else the
// one documentationFolderFor finds. None for anything else.
struct LaunchTarget
{
    QString folder;              // absolute
    std::optional<QString> page; // the page's id in that folder
    friend bool operator==(const LaunchTarget &, const LaunchTarget &) = default;
};
std::optional<LaunchTarget> launchTarget(const QString &path, const QStringList &knownFolders = {});
// The folders open in the application, then the recent ones; deeper ones first in
// each group.
QStringList knownFolders(const AppModel &model);

// The documentation folder of a page in `folder`: `folder` itself, or the outermost
// of its ancestors reached through folders that each hold a section page (README.md
// or index.md) or a ".pages" file, stopping below the home folder and the root.
QString documentationFolderFor(const QString &folder);

// The next window opened on the folder shows the page (the page asked for on the
// command line); a window already showing the folder gets a new one for it.
void showPageOnOpening(const QUrl &folder, const QString &page);

// Opens the folder interactively; on success brings forward the window that showed
// the folder last, or opens a new window on it. `done` (optional) gets the result.
void openFolderInWindow(AppModel &model, WindowOpening &opener, const QUrl &folder,
                        std::function<void(const AppModel::OpenResult &)> done = {});

// Opens a remembered folder like openFolderInWindow. One that can no longer be found
// opens nothing and shows nothing; the recent list is written back unchanged.
void openRecentFolder(AppModel &model, WindowOpening &opener, const DocumentationID &id);

// Creates the folder (its parent must exist, the folder must not) with a README.md
// holding "# <name>"; never overwrites a file.
std::optional<FileError> createDocumentationFolder(const QUrl &folder);

// New documentation: creates the folder and opens it; a failure goes into the
// model's open state.
void createAndOpenDocumentation(AppModel &model, WindowOpening &opener, const QUrl &folder);

// The first dropped URL when it is a folder.
std::optional<QUrl> droppedFolder(const QList<QUrl> &urls);

} // namespace FolderOpening

} // namespace Tarvel
