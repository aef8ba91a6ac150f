#pragma once

#include "Tarvel/App/AppModel.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

namespace Tarvel {

// The ways a folder gets opened from the welcome window, the menus, a drop or the
// command line, all ending in a documentation window on it.
namespace FolderOpening {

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
