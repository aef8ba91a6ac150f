#pragma once

#include "Preview/Editing/PageEditingContext.h"
#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Documents/PageDocumentState.h"
#include "Tarvel/State/EditorMode.h"
#include "Workspace/DocumentationTree.h"

#include <QMimeData>
#include <QString>

#include <memory>
#include <optional>

namespace Tarvel {

class SidebarPageRules;

// What the menu bar reads of the focused documentation window, copied when a menu is
// about to show or the focus moves. Absent values stand for a window (or a window
// part) that is not there: the welcome window is key, or the folder is still opening.
struct MenuState
{
    bool hasWindow = false;     // a documentation window is focused
    bool isFullScreen = false;  // its frame fills the screen
    bool hasOpenFolder = false; // and its folder is among the open folders
    std::optional<DocumentationTree> tree;
    std::optional<QString> selection;
    std::optional<QString> folderUnavailable;

    // The open document of the selection, when there is one.
    std::optional<PageDocumentState::Kind> documentState;
    bool documentEdited = false; // its bytes differ from the bytes last read or written
    bool canUndo = false;
    bool canRedo = false;
    QString undoName; // the name of the step Undo would undo ("Typing", "Rename “Setup”"), if any
    QString redoName;

    // The window's presentation; the fields below it mean nothing without it.
    bool hasPresentation = false;
    EditorMode mode = EditorMode::visual;
    bool isSideBySide = false;
    bool isSideBySideAvailable = false;
    QString sideBySideHelp;
    bool isSidebarShown = true;
    bool isFocusMode = false;
    bool isPageInfoShown = false;
    bool inspectorShowsInfo = false;
    bool isToolbarShown = true;
    bool canCustomizeToolbar = false; // the window's toolbar offers customizing
    std::optional<qint64> currentTable;
    std::optional<qint64> expandedTable;
    std::optional<double> expandedTableZoom;
    bool isReadOnly = false; // the selection is among the read-only pages
    double zoom = 1.0;
    PageEditing::Context visualEditing;

    bool canGoBack = false;
    bool canGoForward = false;
    bool showFormattingControls = true;

    // The page operation flows' rules; null until the application installs the flows.
    const SidebarPageRules *pageRules = nullptr;
    // Whether printing and PDF export are installed.
    bool canPrint = false;
    // Whether the user guide was found and the What's New window is installed.
    bool hasUserGuide = false;
    bool hasWhatsNew = false;
};

// One menu item as shown: label, shortcut, enabled state, help text, and for a toggle
// whether it is on.
struct MenuItemState
{
    CatalogControl control;
    std::optional<bool> checked = std::nullopt;

    friend bool operator==(const MenuItemState &, const MenuItemState &) = default;
};

namespace MenuRules {

// The item of a command of the File, Edit, View, Insert, Format, Navigate or Help
// menu in the given state. Commands these menus do not hold come out as the plain
// catalog button.
MenuItemState item(CommandID id, const MenuState &state);

// "New Page in " and the place a new page goes: the documentation's name, a selected
// section's own title, or the title of the section holding the selected page.
QString newPageContainerTitle(const std::optional<QString> &selection, const DocumentationTree &tree);

// The section a new page starts in for a selected page; none is the top level.
std::optional<QString> newPageSection(const std::optional<QString> &selection, const DocumentationTree &tree);

// What Copy Link to Page puts on the clipboard: the Markdown link to the page as plain
// text, and the page link (path, line feed, title) in the page-link format that a
// paste into a page reads. `path` is the page file's path within the folder.
std::unique_ptr<QMimeData> pageLinkData(const QString &title, const QString &path);

// The text that says a command is waiting for a part of the program not yet in place.
QString pageOperationsPendingText();
QString printingPendingText();

} // namespace MenuRules

} // namespace Tarvel
