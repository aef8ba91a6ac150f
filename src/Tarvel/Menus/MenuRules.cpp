/*
 * Works out, for a menu command and a snapshot of the window's state, how its item appears: title,
 * availability, the reason shown when it is unavailable, and whether it is on. The switch in
 * item() picks the command and asks small rule functions for a Reason, where an empty optional
 * means nothing stands in the way. button() or toggle() then turns that answer into a
 * MenuItemState. The rules test the broadest obstacle first, such as a missing window, before
 * narrower ones, so the user reads the first thing to put right. They change nothing in the state
 * and keep none of their own.
 */
#include "Tarvel/Menus/MenuRules.h"

#include "Preview/Clipboard/ClipboardFormats.h"
#include "Preview/Clipboard/PageLinkPasteboard.h"

#include "Tarvel/Commands/PendingCommands.h"
#include "Tarvel/PageArea/PageLocation.h"
#include "Tarvel/Sidebar/SidebarPageRules.h"

#include <QCoreApplication>

namespace Tarvel::MenuRules {

namespace {

using Reason = std::optional<QString>;

// A page without a file yet is known only by its ID prefix, for example "new-page:7". The test is
// case sensitive and needs no tree.
bool isUntitled(const QString &pageID) { return pageID.startsWith(QLatin1String("new-page:")); }

bool isHome(const QString &pageID, const DocumentationTree &tree)
{
    // A tree without a home page answers false for every ID, so callers need no check of their own
    // before asking.
    return tree.home() && tree.home()->id == pageID;
}

// An empty title leaves the wording to the catalog entry. The availableHere flag is separate from
// the reason: the editor commands pass the current mode through it, because their reason functions
// stay empty outside the visual editor.
MenuItemState button(CommandID id, Reason reason, std::optional<QString> title = std::nullopt,
                     bool availableHere = false)
{
    return {CatalogButton{id, std::move(title), std::move(reason), availableHere}.content()};
}

// The on state is passed independently of the reason, so an unavailable item can still show its
// check mark. Callers must therefore mask the value themselves when there is no window.
MenuItemState toggle(CommandID id, Reason reason, bool on)
{
    return {CatalogToggle{id, std::move(reason)}.content(), on};
}

// The entry's second title, for a two-state item that is on.
std::optional<QString> whenOn(CommandID id, bool on)
{
    // Off gives an empty optional, so button() gets no title of its own. Callers choose what
    // counts as on: for the toolbar and the formatting controls it is the hidden state.
    return on ? commandInfo(id).titleWhenOn : std::nullopt;
}

// File menu.

// The reason of an item acting on the window's folder: no folder, folder out of reach.
Reason folderReason(const MenuState &state)
{
    // Needs an open folder but not a loaded tree, unlike commonRule(), so New Page and New Section
    // do not wait for the tree.
    if (!state.hasWindow || !state.hasOpenFolder)
        return noWindowReason();
    // folderUnavailable is already a Reason: empty while the folder can be reached, otherwise the
    // text to show.
    return state.folderUnavailable;
}

// No window or tree, the folder out of reach, the flows missing, then the item's own rule.
template<typename Rule>
Reason commonRule(const MenuState &state, Rule rule)
{
    // The order of these tests is also the order in which obstacles are reported, and each one
    // guards a value dereferenced in the last line.
    if (!state.hasWindow || !state.tree)
        return noWindowReason();
    if (state.folderUnavailable)
        return state.folderUnavailable;
    if (!state.pageRules)
        return pageOperationsPendingText();
    if (!state.selection)
        return noPageReason();
    // The rule runs only once selection, tree and page rules are all present, so the lambdas given
    // in item() take plain references and need no null checks.
    return rule(*state.selection, *state.tree, *state.pageRules);
}

Reason saveReason(const MenuState &state)
{
    if (!state.hasWindow)
        return noWindowReason();
    if (!state.selection)
        return noPageReason();
    // Shared by two outcomes: a selected page with no document state, and a document in one of the
    // remaining states without edits.
    const QString nothing = QCoreApplication::translate("Tarvel::MenuRules", "Nothing to save");
    if (!state.documentState)
        return nothing;
    // A failed or unsaved document can be saved whatever documentEdited says, so a failed save can
    // be tried again. A conflict blocks saving even with edits, because the choice between the two
    // versions belongs to the banner.
    switch (*state.documentState) {
    case PageDocumentState::Kind::failed:
    case PageDocumentState::Kind::unsaved:
        return std::nullopt;
    case PageDocumentState::Kind::conflict:
        return QCoreApplication::translate("Tarvel::MenuRules", "The page changed on disk; choose in the banner");
    default:
        // For the other states only the edited flag decides. Both branches spell out Reason so
        // that the conditional has a single type.
        return state.documentEdited ? Reason() : Reason(nothing);
    }
}

Reason newChildPageReason(const MenuState &state)
{
    if (!state.hasWindow || !state.hasOpenFolder || !state.selection)
        return noWindowReason();
    if (state.folderUnavailable)
        return state.folderUnavailable;
    if (!state.pageRules)
        return pageOperationsPendingText();
    // The tree may still be missing here, as only an open folder was required above. The node then
    // stays empty and the final message falls back to "this page".
    const std::optional<TreeNode> node = state.tree ? state.tree->node(*state.selection) : std::nullopt;
    // A section accepts child pages without asking the page rules; only other nodes have to pass
    // canHaveChildPages().
    if (node && node->kind == TreeNode::Kind::section)
        return std::nullopt;
    if (state.tree && state.pageRules->canHaveChildPages(*state.selection, *state.tree))
        return std::nullopt;
    const QString title = node ? node->title
                               : QCoreApplication::translate("Tarvel::MenuRules", "this page");
    return QCoreApplication::translate("Tarvel::MenuRules", "“%1” can't have child pages; use New Page").arg(title);
}

// Worked out apart from the reason, so the item can name the selected page even while it is
// unavailable. An ID that the tree doesn't know gives no title.
std::optional<QString> newChildPageTitle(const MenuState &state)
{
    if (!state.hasWindow || !state.selection || !state.tree)
        return std::nullopt;
    const std::optional<TreeNode> node = state.tree->node(*state.selection);
    if (!node)
        return std::nullopt;
    return QCoreApplication::translate("Tarvel::MenuRules", "New Child Page in “%1”").arg(node->title);
}

Reason printReason(const MenuState &state)
{
    if (!state.hasWindow)
        return noWindowReason();
    if (!state.selection || !state.tree)
        return noPageReason();
    // Home is fetched through home() and other pages through node(), the same split as in
    // copyLinkReason().
    const std::optional<TreeNode> node =
        isHome(*state.selection, *state.tree) ? state.tree->home() : state.tree->node(*state.selection);
    // Only Markdown files count as printable pages. The suffix test ignores case, so "Notes.MD"
    // passes, while a section without a file gets the same answer as no page at all.
    if (!node || !node->fileURL || !node->fileURL->path().endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
        return noPageReason();
    // Tested last, so a missing page is reported before missing printing support.
    if (!state.canPrint)
        return printingPendingText();
    return std::nullopt;
}

Reason copyLinkReason(const MenuState &state)
{
    if (!state.hasWindow || !state.tree)
        return noWindowReason();
    if (!state.selection)
        return noPageReason();
    // Must come before the tree lookup: a page that has no file yet would otherwise be told that
    // it is a section without a page.
    if (isUntitled(*state.selection))
        return QCoreApplication::translate("Tarvel::MenuRules", "Type a title first; the page gets its file then");
    const std::optional<TreeNode> node =
        isHome(*state.selection, *state.tree) ? state.tree->home() : state.tree->node(*state.selection);
    // A section passes only when it has a page of its own, since a link needs a file to point to.
    // An ID missing from the tree is refused with the same text.
    if (!node || !node->fileURL || (node->kind == TreeNode::Kind::section && !node->hasSectionPage()))
        return QCoreApplication::translate("Tarvel::MenuRules", "Only pages can be linked to; this section has no page");
    return std::nullopt;
}

// View menu.

Reason windowReason(const MenuState &state)
{
    return state.hasPresentation ? Reason() : Reason(noWindowReason());
}

// The base rule for commands that act on the shown page. It tests hasPresentation where the File
// menu rules test hasWindow, so the two are not interchangeable.
Reason pageReason(const MenuState &state)
{
    if (!state.hasPresentation)
        return noWindowReason();
    if (!state.selection)
        return noPageReason();
    return std::nullopt;
}

QString expandedTableText()
{
    return QCoreApplication::translate("Tarvel::MenuRules", "Not available while a table is expanded");
}

// Without a presentation this gives no reason, because callers put pageReason() before it in
// firstOf() and that one reports the missing window. An expanded table counts as a table at hand,
// which keeps the command available for closing it again.
Reason tableReason(const MenuState &state)
{
    if (!state.hasPresentation || state.expandedTable || state.currentTable)
        return std::nullopt;
    // A table is chosen by clicking wherever the rendered page is in view, including beside the
    // source. Only the Markdown source on its own asks for the caret. The side by side setting
    // counts only while it is also available.
    if (state.mode != EditorMode::markdown || (state.isSideBySide && state.isSideBySideAvailable))
        return QCoreApplication::translate("Tarvel::MenuRules", "Click a table first");
    return QCoreApplication::translate("Tarvel::MenuRules", "Put the caret in a table");
}

// Gives the first non-empty reason from left to right, so the argument order is the priority.
// Every argument is evaluated before the call, even when an earlier one wins, so each rule passed
// in must cope with a missing window or page.
template<typename... Rules>
Reason firstOf(Rules... reasons)
{
    Reason found;
    ((found ? void() : void(found = reasons)), ...);
    return found;
}

MenuItemState zoomItem(CommandID id, const MenuState &state)
{
    const QString actual = QCoreApplication::translate("Tarvel::MenuRules", "Already at actual size");
    const QString largest = QCoreApplication::translate("Tarvel::MenuRules", "Largest size");
    const QString smallest = QCoreApplication::translate("Tarvel::MenuRules", "Smallest size");
    // While a table is expanded, the zoom commands act on the table's own zoom and limits, and the
    // page's zoom is not consulted.
    if (state.hasPresentation && state.expandedTable && state.expandedTableZoom) {
        const double zoom = *state.expandedTableZoom;
        switch (id.kind()) {
        case CommandID::actualSize: return button(id, zoom == 1.0 ? Reason(actual) : Reason());
        // The limits sit just inside 1.5 and 0.7 so that rounding in a stepped zoom still counts
        // as the end. A zoom of 1.4999999 is reported as the largest size, though it is below 1.5.
        case CommandID::zoomIn: return button(id, zoom >= 1.499 ? Reason(largest) : Reason());
        default: return button(id, zoom <= 0.701 ? Reason(smallest) : Reason());
        }
    }
    if (Reason reason = pageReason(state))
        return button(id, reason);
    switch (id.kind()) {
    case CommandID::actualSize: return button(id, state.zoom == 1.0 ? Reason(actual) : Reason());
    // The page has a wider range than an expanded table: zooming in stops at 3.0 and zooming out
    // at 0.5.
    case CommandID::zoomIn: return button(id, state.zoom >= 3.0 ? Reason(largest) : Reason());
    default: return button(id, state.zoom <= 0.5 ? Reason(smallest) : Reason());
    }
}

// Insert and Format menus: reasons only in the visual editor.

bool visual(const MenuState &state) { return state.hasPresentation && state.mode == EditorMode::visual; }
// For commands that also work on Markdown source, such as bold and link. Preview is the one mode
// left out.
bool sourceOrVisual(const MenuState &state) { return state.hasPresentation && state.mode != EditorMode::preview; }

// Like the other editor rules below, this returns no reason outside the visual editor. An empty
// result therefore doesn't mean that the command can act; callers pass the mode separately as
// availableHere.
Reason textReason(const MenuState &state)
{
    if (!visual(state) || state.visualEditing.formatsText)
        return std::nullopt;
    return QCoreApplication::translate("Tarvel::MenuRules", "Select text in a paragraph, heading, list item or quote");
}

Reason paragraphReason(const MenuState &state)
{
    if (!visual(state) || state.visualEditing.setsParagraphStyle)
        return std::nullopt;
    return QCoreApplication::translate("Tarvel::MenuRules", "Put the caret in a paragraph or heading");
}

Reason listReason(const MenuState &state)
{
    if (!visual(state) || state.visualEditing.makesLists)
        return std::nullopt;
    return QCoreApplication::translate("Tarvel::MenuRules",
                                       "Put the caret in a paragraph or list item (not in a quote or callout)");
}

Reason taskReason(const MenuState &state)
{
    if (!visual(state))
        return std::nullopt;
    const auto list = state.visualEditing.list;
    // Numbered items are refused, as is a caret outside a list. Bulleted items pass along with
    // tasks.
    if (list == TextContainer::ListType::bulleted || list == TextContainer::ListType::task)
        return std::nullopt;
    return QCoreApplication::translate("Tarvel::MenuRules", "Put the caret in a task or bulleted list item");
}

Reason blockReason(const MenuState &state)
{
    const PageEditing::Context &context = state.visualEditing;
    // The widest of the caret rules: being able to set a style, make a list or format text, or
    // being in code, is enough by itself.
    if (!visual(state) || context.setsParagraphStyle || context.makesLists || context.inCode || context.formatsText)
        return std::nullopt;
    return QCoreApplication::translate("Tarvel::MenuRules", "Put the caret in the page's text");
}

// The same two commands move a table row when one is selected and a block otherwise. A selected
// column doesn't count as a row and falls through to the block rule.
MenuItemState moveBlockItem(CommandID id, const MenuState &state)
{
    const auto &line = state.visualEditing.tableLine;
    if (visual(state) && line && line->tag == TableLineSelection::Tag::row) {
        const qint64 row = line->index;
        const qint64 rows = state.visualEditing.tableRows;
        // Row 0 passes neither test, so it stays in place. Row 1 can't move up, as it would take
        // the place of row 0; in a table of 4 rows it can move down, since 1 + 1 < 4.
        const bool allowed = id.kind() == CommandID::moveBlockUp ? row >= 2 && row <= rows
                                                                 : row >= 1 && row + 1 < rows;
        return button(id, allowed ? Reason() : QCoreApplication::translate("Tarvel::MenuRules", "Not for this row"),
                      std::nullopt, true);
    }
    return button(id, blockReason(state), std::nullopt, visual(state));
}

// Table menu: reasons only while the visual editor is in front.

MenuItemState tableItem(CommandID id, const MenuState &state)
{
    // Outside the visual editor the item gets no reason and availableHere stays false. Past this
    // point availableHere is true.
    if (!visual(state))
        return button(id, std::nullopt);
    const PageEditing::Context &context = state.visualEditing;
    const std::optional<TableCellPosition> &caret = context.tableCell;
    const std::optional<TableLineSelection> &line = context.tableLine;
    const auto lineIs = [&](TableLineSelection::Tag tag) { return line && line->tag == tag; };
    const bool selection = caret || line;
    // The caret wins over a selected line. A selected column leaves the row at 0, which the row
    // commands treat like the first row.
    const qint64 effectiveRow = caret ? caret->row : lineIs(TableLineSelection::Tag::row) ? line->index : 0;
    const QString putCaret = QCoreApplication::translate("Tarvel::MenuRules", "Put the caret in a table cell");
    const QString notHere = QCoreApplication::translate("Tarvel::MenuRules", "Not for this row or column");
    Reason reason;
    switch (id.kind()) {
    case CommandID::insertRowAbove:
    case CommandID::duplicateRow:
    case CommandID::deleteRow:
        // With the caret in row 0 these are refused, because no row may go above the first one and
        // it can't be duplicated or deleted. From row 1 on they are allowed.
        reason = !selection ? Reason(putCaret) : effectiveRow < 1 ? Reason(notHere) : Reason();
        break;
    case CommandID::insertRowBelow:
        // Row 0 is accepted here, unlike for Insert Row Above, since the new row lands beneath it.
        // A selected column gives no row to insert after.
        reason = !selection ? Reason(putCaret) : !caret && !lineIs(TableLineSelection::Tag::row) ? Reason(notHere) : Reason();
        break;
    case CommandID::insertColumnLeft:
    case CommandID::insertColumnRight:
    case CommandID::alignColumn:
    case CommandID::sortAscending:
        // The caret implies a column as well as a row, so it suffices here; a selected row
        // doesn't.
        reason = !selection ? Reason(putCaret)
                 : !caret && !lineIs(TableLineSelection::Tag::column) ? Reason(notHere)
                                                                      : Reason();
        break;
    case CommandID::selectRow:
    case CommandID::selectColumn:
        // Selecting starts from a cell, so an already selected row or column isn't enough.
        reason = caret ? Reason() : Reason(putCaret);
        break;
    case CommandID::moveColumnLeft:
    case CommandID::moveColumnRight: {
        if (!lineIs(TableLineSelection::Tag::column)) {
            reason = QCoreApplication::translate("Tarvel::MenuRules", "Select a column");
            break;
        }
        // The column must land inside the table. With 3 columns, column 0 moving left gives -1 and
        // column 2 moving right gives 3, and both are refused.
        const qint64 target = line->index + (id.kind() == CommandID::moveColumnLeft ? -1 : 1);
        if (target < 0 || target >= context.tableColumns)
            reason = QCoreApplication::translate("Tarvel::MenuRules", "Not for this column");
        break;
    }
    case CommandID::copyAsSpreadsheetData:
    case CommandID::clearContents:
        // These work on cells or on a whole line, so either the caret or any selected row or
        // column will do.
        reason = selection ? Reason() : Reason(putCaret);
        break;
    case CommandID::deleteColumn:
        // The last remaining column can't be deleted, whichever way it is chosen.
        reason = !selection ? Reason(putCaret)
                 : (!caret && !lineIs(TableLineSelection::Tag::column)) || context.tableColumns <= 1 ? Reason(notHere)
                                                                                                   : Reason();
        break;
    case CommandID::deleteTable:
        if (!context.inTable)
            reason = QCoreApplication::translate("Tarvel::MenuRules", "Put the caret in a table");
        break;
    default: break;
    }
    return button(id, reason, std::nullopt, true);
}

// Navigate menu.

Reason outlineReason(const MenuState &state)
{
    // These commands need the sidebar or the outline, which focus mode rules out, so that is
    // tested after window and page.
    if (!state.hasPresentation)
        return noWindowReason();
    if (!state.selection)
        return noPageReason();
    if (state.isFocusMode)
        return focusModeReason();
    return std::nullopt;
}

} // namespace

QString pageOperationsPendingText()
{
    return QCoreApplication::translate("Tarvel::MenuRules", "Not available yet — page operations come in a later version.");
}

QString printingPendingText()
{
    return QCoreApplication::translate("Tarvel::MenuRules", "Not available yet — printing comes in a later version.");
}

// Names the place where New Page puts its page, for the menu title. It must take the same branches
// as newPageSection(), or the title would promise a different place from the one used.
QString newPageContainerTitle(const std::optional<QString> &selection, const DocumentationTree &tree)
{
    if (!selection || isHome(*selection, tree))
        return tree.displayName();
    const std::optional<TreeNode> node = tree.node(*selection);
    if (!node)
        return tree.displayName();
    // A section without its own page is itself the container. A section with a page is treated
    // like a page, so the new page goes beside it.
    if (node->kind == TreeNode::Kind::section && !node->hasSectionPage())
        return node->title;
    const std::optional<PageLocation> location = PageLocation::build(*selection, tree);
    // An empty location title means the top level, which is shown under the documentation's own
    // name.
    return location && !location->locationTitle.isEmpty() ? location->locationTitle : tree.displayName();
}

// An empty result stands for the top level. That covers no selection, home, an ID unknown to the
// tree, and a page without ancestors.
std::optional<QString> newPageSection(const std::optional<QString> &selection, const DocumentationTree &tree)
{
    if (!selection || isHome(*selection, tree))
        return std::nullopt;
    const std::optional<TreeNode> node = tree.node(*selection);
    if (!node)
        return std::nullopt;
    if (node->kind == TreeNode::Kind::section && !node->hasSectionPage())
        return node->id;
    const QStringList ancestors = pageAncestorIDs(node->id);
    if (ancestors.isEmpty())
        return std::nullopt;
    // The last ancestor ID is taken as the containing section. The list was checked for being
    // empty just above, as last() requires an element.
    return ancestors.last();
}

// Offers the link in two forms: Markdown text that any application can paste, and a format of the
// program's own that carries path and title. Mind the argument order, which is title first for the
// text and path first for the value. The caller owns the result.
std::unique_ptr<QMimeData> pageLinkData(const QString &title, const QString &path)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(PageLinkPasteboard::markdown(title, path));
    data->setData(QString::fromLatin1(ClipboardFormats::pageLinkType),
                  PageLinkPasteboard::value({path, title}).toUtf8());
    return data;
}

// The single entry point for all menus. A command without a case of its own reaches the default
// and gets no reason, so one that can be unavailable needs a case here.
MenuItemState item(CommandID id, const MenuState &state)
{
    switch (id.kind()) {
    // File
    case CommandID::newPage: {
        Reason reason = folderReason(state);
        if (!reason && !state.pageRules)
            reason = pageOperationsPendingText();
        std::optional<QString> title;
        // The title depends on the tree alone, so it names the destination even while the item is
        // unavailable.
        if (state.tree)
            title = QCoreApplication::translate("Tarvel::MenuRules", "New Page in %1")
                        .arg(newPageContainerTitle(state.selection, *state.tree));
        return button(id, reason, title, true);
    }
    case CommandID::newChildPage:
        return button(id, newChildPageReason(state), newChildPageTitle(state), true);
    case CommandID::newSection: {
        Reason reason = folderReason(state);
        if (!reason && !state.pageRules)
            reason = pageOperationsPendingText();
        return button(id, reason, std::nullopt, true);
    }
    case CommandID::newWindow:
    case CommandID::newTab:
        return button(id, state.hasWindow ? Reason() : Reason(noWindowReason()));
    case CommandID::save:
        return button(id, saveReason(state));
    case CommandID::rename:
        return button(id, commonRule(state, [](const QString &page, const DocumentationTree &tree,
                                              const SidebarPageRules &rules) {
            return rules.pageUnavailableReason(
                page, tree,
                QCoreApplication::translate("Tarvel::MenuRules", "Only pages can be renamed; this section has no page"));
        }));
    case CommandID::moveTo:
        return button(id, commonRule(state, [](const QString &page, const DocumentationTree &tree,
                                              const SidebarPageRules &rules) {
            return rules.moveUnavailableReason(page, tree);
        }));
    case CommandID::duplicate:
        return button(id, commonRule(state, [](const QString &page, const DocumentationTree &tree,
                                              const SidebarPageRules &rules) -> Reason {
            // Home is caught first for a message that fits this command; other pages follow the
            // same rule as Move To.
            if (isHome(page, tree))
                return QCoreApplication::translate("Tarvel::MenuRules", "Home can't be duplicated");
            return rules.moveUnavailableReason(page, tree);
        }));
    case CommandID::moveToTrash:
        return button(id, commonRule(state, [](const QString &page, const DocumentationTree &tree,
                                              const SidebarPageRules &rules) -> Reason {
            if (isHome(page, tree))
                return QCoreApplication::translate("Tarvel::MenuRules", "Home can't be moved to the Trash");
            return rules.moveUnavailableReason(page, tree);
        }));
    case CommandID::turnIntoPage: {
        bool folderTitle = false;
        // Looked up outside the shared rule because the title is needed even when a reason
        // applies. The guards repeat part of commonRule(), since tree and selection may be missing
        // here.
        if (state.hasWindow && state.tree && state.selection && !isHome(*state.selection, *state.tree)) {
            const std::optional<TreeNode> node = state.tree->node(*state.selection);
            folderTitle = node && node->hasSectionPage();
        }
        return button(id, commonRule(state, [](const QString &page, const DocumentationTree &tree,
                                              const SidebarPageRules &rules) {
            return rules.sectionPageToggleUnavailableReason(page, tree);
        }), whenOn(id, folderTitle));
    }
    case CommandID::homePage:
    case CommandID::unusedAttachments: {
        Reason reason = !state.hasWindow || !state.tree ? Reason(noWindowReason()) : state.folderUnavailable;
        if (!reason && !state.pageRules)
            reason = pageOperationsPendingText();
        const bool hasHome = state.tree && state.tree->home();
        // Only Home Page switches title, depending on whether the tree already has a home. Unused
        // Attachments shares the availability rule and nothing else.
        return button(id, reason, id == CommandID::homePage ? whenOn(id, hasHome) : std::nullopt);
    }
    case CommandID::showInFinder:
    case CommandID::copyFilePath: {
        // This desktop's file manager stands where the catalog names the Finder.
        std::optional<QString> title;
        if (id == CommandID::showInFinder)
            title = QCoreApplication::translate("Tarvel::MenuRules", "Show in File Manager");
        return button(id, !state.hasWindow ? Reason(noWindowReason())
                                           : (!state.selection ? Reason(noPageReason()) : Reason()),
                      title);
    }
    case CommandID::exportPDF:
    case CommandID::print:
        return button(id, printReason(state));
    case CommandID::pageSetup:
        // Depends on printing support alone, so it is available without a window or page.
        return button(id, state.canPrint ? Reason() : Reason(printingPendingText()));

    // Edit
    case CommandID::undo:
    case CommandID::redo: {
        const bool undo = id == CommandID::undo;
        const QString &name = undo ? state.undoName : state.redoName;
        std::optional<QString> title;
        if (!name.isEmpty())
            title = undo ? QCoreApplication::translate("Tarvel::MenuRules", "Undo %1").arg(name)
                         : QCoreApplication::translate("Tarvel::MenuRules", "Redo %1").arg(name);
        MenuItemState shown = button(id, std::nullopt, title);
        // Set after button() has built the item, so the undo state decides and no reason is given.
        // The other direction is handled the same way with canRedo.
        shown.control.enabled = undo ? state.canUndo : state.canRedo;
        return shown;
    }
    case CommandID::copyLink:
        return button(id, copyLinkReason(state));
    // The find bar of the page or of its Markdown source.
    case CommandID::find:
    case CommandID::findAndReplace:
    case CommandID::findNext:
    case CommandID::findPrevious:
    case CommandID::useSelectionForFind:
        return button(id, pageReason(state));

    // View
    case CommandID::visual:
    case CommandID::markdown:
    case CommandID::preview: {
        const EditorMode mode = id == CommandID::visual     ? EditorMode::visual
                                : id == CommandID::markdown ? EditorMode::markdown
                                                            : EditorMode::preview;
        return toggle(id, windowReason(state), state.hasPresentation && state.mode == mode);
    }
    case CommandID::sideBySide: {
        Reason reason = windowReason(state);
        // sideBySideHelp is used as the reason only when a window exists; without one, the missing
        // window is reported instead.
        if (!reason && !state.isSideBySideAvailable)
            reason = state.sideBySideHelp;
        return toggle(id, reason, state.hasPresentation && state.isSideBySide && state.isSideBySideAvailable);
    }
    case CommandID::sidebar:
        return button(id, firstOf(windowReason(state), state.isFocusMode ? Reason(focusModeReason()) : Reason()),
                      whenOn(id, !state.hasPresentation || state.isSidebarShown));
    case CommandID::showOutline:
        return button(id, firstOf(pageReason(state), state.expandedTable ? Reason(expandedTableText()) : Reason()));
    case CommandID::pageInfo:
        return button(id, firstOf(pageReason(state), state.isFocusMode ? Reason(focusModeReason()) : Reason()),
                      whenOn(id, state.hasPresentation && state.isPageInfoShown && state.inspectorShowsInfo));
    case CommandID::formattingControls:
        // The second title belongs to the hidden state, so the flag is inverted. There is no
        // window test, as the setting can be changed at any time.
        return button(id, std::nullopt, whenOn(id, !state.showFormattingControls));
    case CommandID::toolbar:
        return button(id, firstOf(windowReason(state), state.isFocusMode ? Reason(focusModeReason()) : Reason()),
                      whenOn(id, state.hasPresentation && !state.isToolbarShown));
    case CommandID::customizeToolbar: {
        const QString first = QCoreApplication::translate("Tarvel::MenuRules", "Show the toolbar first");
        const QString missing = QCoreApplication::translate(
            "Tarvel::MenuRules", "Not available yet — customizing the toolbar comes in a later version.");
        // Focus mode and a hidden toolbar share one message, and both are reported before missing
        // support for customizing.
        return button(id, firstOf(windowReason(state),
                                  state.isFocusMode || !state.isToolbarShown ? Reason(first) : Reason(),
                                  state.canCustomizeToolbar ? Reason() : Reason(missing)));
    }
    case CommandID::expandTable:
        return button(id, firstOf(pageReason(state), tableReason(state)),
                      whenOn(id, state.hasPresentation && state.expandedTable.has_value()));
    case CommandID::openTableInNewWindow:
        return button(id, firstOf(pageReason(state), tableReason(state)));
    case CommandID::readOnly:
        return toggle(id, pageReason(state), state.hasPresentation && state.selection && state.isReadOnly);
    case CommandID::focusMode:
        return button(id, firstOf(pageReason(state), state.expandedTable ? Reason(expandedTableText()) : Reason()),
                      whenOn(id, state.hasPresentation && state.isFocusMode));
    case CommandID::fullScreen:
        return button(id, state.hasWindow ? Reason() : Reason(noWindowReason()),
                      whenOn(id, state.hasWindow && state.isFullScreen));
    case CommandID::actualSize:
    case CommandID::zoomIn:
    case CommandID::zoomOut:
        return zoomItem(id, state);

    // Insert
    case CommandID::link: {
        // The rendered page has no link editor yet; the Markdown source view answers.
        const Reason pending = visual(state) ? PendingCommands::inPage(id) : Reason();
        return button(id, firstOf(pending, textReason(state)), std::nullopt, sourceOrVisual(state));
    }
    case CommandID::table:
    case CommandID::codeBlock:
    case CommandID::mermaidDiagram:
    case CommandID::plantumlDiagram:
    case CommandID::graphvizDiagram:
    case CommandID::d2Diagram:
    case CommandID::nomnomlDiagram:
    case CommandID::pikchrDiagram:
    case CommandID::svgbobDiagram:
    case CommandID::wavedromDiagram:
    case CommandID::vegaLiteChart:
    case CommandID::vegaChart:
    case CommandID::formula:
    case CommandID::image:
    case CommandID::file:
        // The pending reason is asked for in the visual editor only and outranks the caret rule.
        // If there is none for this command, the caret decides.
        return button(id, firstOf(visual(state) ? PendingCommands::inPage(id) : Reason(), blockReason(state)),
                      std::nullopt, visual(state));
    case CommandID::callout:
    case CommandID::quote:
    case CommandID::divider:
    case CommandID::footnote:
    case CommandID::moveSectionUp:
    case CommandID::moveSectionDown:
        return button(id, blockReason(state), std::nullopt, visual(state));

    // Format
    case CommandID::paragraph:
    case CommandID::heading:
        return button(id, paragraphReason(state), std::nullopt, visual(state));
    case CommandID::bold:
    case CommandID::italic:
    case CommandID::strikethrough:
        // Available in the source as well as in the visual editor, unlike code below, which passes
        // the visual mode alone.
        return button(id, textReason(state), std::nullopt, sourceOrVisual(state));
    case CommandID::code:
        return button(id, textReason(state), std::nullopt, visual(state));
    case CommandID::bulletedList:
    case CommandID::numberedList:
    case CommandID::taskList:
        return button(id, listReason(state), std::nullopt, visual(state));
    case CommandID::toggleTask:
        return button(id, taskReason(state), std::nullopt, visual(state));
    case CommandID::moveBlockUp:
    case CommandID::moveBlockDown:
        return moveBlockItem(id, state);

    // Table
    case CommandID::insertRowAbove:
    case CommandID::insertRowBelow:
    case CommandID::insertColumnLeft:
    case CommandID::insertColumnRight:
    case CommandID::duplicateRow:
    case CommandID::alignColumn:
    case CommandID::sortAscending:
    case CommandID::selectRow:
    case CommandID::selectColumn:
    case CommandID::moveColumnLeft:
    case CommandID::moveColumnRight:
    case CommandID::copyAsSpreadsheetData:
    case CommandID::clearContents:
    case CommandID::deleteRow:
    case CommandID::deleteColumn:
    case CommandID::deleteTable:
        return tableItem(id, state);

    // Navigate
    case CommandID::back:
        // A history entry is of use only with a tree to find the page in, so both are required.
        // Forward follows the same rule.
        return button(id, state.tree && state.canGoBack
                              ? Reason()
                              : Reason(QCoreApplication::translate("Tarvel::MenuRules", "No earlier page")));
    case CommandID::forward:
        return button(id, state.tree && state.canGoForward
                              ? Reason()
                              : Reason(QCoreApplication::translate("Tarvel::MenuRules", "No later page")));
    case CommandID::searchDocumentation:
    case CommandID::quickOpen:
    case CommandID::filterPages:
        return button(id, windowReason(state));
    case CommandID::revealInSidebar:
    case CommandID::filterOutline:
        return button(id, outlineReason(state));
    case CommandID::goToSection: {
        MenuItemState submenu = button(id, std::nullopt);
        // The submenu is switched off directly and shows no reason. It opens only when a page is
        // selected to take sections from.
        submenu.control.enabled = state.hasWindow && state.selection.has_value();
        return submenu;
    }

    // Help
    case CommandID::tarvelHelp:
        // A missing user guide is passed on through availableHere and produces no reason text.
        return button(id, std::nullopt, std::nullopt, state.hasUserGuide);
    case CommandID::whatsNew:
        return button(id, state.hasWhatsNew ? Reason()
                                            : Reason(QCoreApplication::translate(
                                                  "Tarvel::MenuRules",
                                                  "Not available yet — What’s New comes in a later version.")));

    default:
        return button(id, std::nullopt);
    }
}

} // namespace Tarvel::MenuRules
