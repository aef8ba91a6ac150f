/*
 * Checks the menu rules as plain calls: a command and a snapshot of the window's state go in, and
 * the item's enabled flag, label, check mark and reason come out. Small builders give the starting
 * states, from an empty one up to a window with something selected, and each row changes a fresh
 * state only where its case differs. Tables of such rows drive the parameterized tests, so a new
 * case is normally a new row and not a new test body. Further tables cover where a new page would
 * land for a given selection and what a copied page link puts on the clipboard. The Table menu has
 * its own test, which judges its whole list of items in one situation at a time.
 */
#include "Tarvel/Menus/MenuRules.h"

#include "Tarvel/Commands/PendingCommands.h"

#include "Preview/Clipboard/PageLinkPasteboard.h"

#include "Sidebar/SidebarTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Tarvel;
using namespace Tarvel::SidebarTest;

namespace {

// A MenuState holds only a pointer to its page rules, so the object must outlive every state built
// from it. The function-local static is made on first use and lives until the program ends, and
// all states share it.
const TreePageRules &rules()
{
    static const TreePageRules instance;
    return instance;
}

// Docs: Home (index.md), guide.md, a section "ref" without a page of its own holding
// ref/api.md, a section "howto" with its README.
DocumentationTree fixtureTree()
{
    // Titles differ from paths on purpose, as with "ref" and "Reference" or "index.md" and
    // "Welcome", so an expected label shows whether a rule used the title or the path. The flag
    // after a section's children says whether the section has a page of its own: false for "ref",
    // true for "howto". The home page is passed apart from the list, as the last argument.
    return treeOf({page(QStringLiteral("guide.md"), QStringLiteral("Guide")),
                   section(QStringLiteral("ref"), {page(QStringLiteral("ref/api.md"), QStringLiteral("API"))}, false,
                           QStringLiteral("Reference")),
                   section(QStringLiteral("howto"), {page(QStringLiteral("howto/a.md"))}, true, QStringLiteral("How To"))},
                  page(QStringLiteral("index.md"), QStringLiteral("Welcome")));
}

// Nothing is filled in, so rows built on this state also depend on the member defaults of
// MenuState. The sidebar and toolbar items, for instance, are expected to read "Hide" here
// although no row sets their flags.
MenuState noWindow() { return {}; }

// The middle step of the builders: folder, tree and page rules are present but the selection stays
// empty. Rows that expect "Open a page first" start here, so that the missing page is what turns
// the item off.
MenuState windowWithoutPage()
{
    MenuState state;
    state.hasWindow = true;
    state.hasOpenFolder = true;
    // The tree feeds more than the sidebar rows: New Page takes its "in Docs" label from it, and
    // the History_BackWithoutTree row expects Back to be off once the tree is reset, even with
    // history to go back to.
    state.tree = fixtureTree();
    state.hasPresentation = true;
    // A null pointer here is a case of its own: the FlowsNotInstalled_Rename row clears it and
    // expects the pending text for page operations in place of an enabled item.
    state.pageRules = &rules();
    return state;
}

// The string goes into the selection unchecked, so it can name a page, a section such as "ref", an
// untitled page such as "new-page:1234", or a path the fixture tree doesn't hold. Which of these
// it is must be worked out by the rules under test.
MenuState pageSelectedAt(const QString &page)
{
    MenuState state = windowWithoutPage();
    state.selection = page;
    // An open document at rest and not marked as edited is what makes Save answer "Nothing to
    // save". Rows about saving change this kind, set documentEdited, or reset the optional to
    // stand for a document that isn't open.
    state.documentState = PageDocumentState::Kind::rest;
    return state;
}

// The default page for most rows. "guide.md" is an ordinary top-level page, neither Home nor a
// section, so none of the special refusals for those get in the way of what a row wants to show.
MenuState pageSelected() { return pageSelectedAt(QStringLiteral("guide.md")); }

// Derives a state builder from another one and a change to apply on top. Both are captured by
// value, so the result can be stored in a row and called long after the arguments are gone. Each
// call builds the base state anew, which keeps one row's change from reaching another. The result
// is itself a builder and can be passed in again as a base.
template<typename Change>
std::function<MenuState()> with(std::function<MenuState()> base, Change change)
{
    return [base, change] {
        MenuState state = base();
        change(state);
        return state;
    };
}

// Describes a caret by what its place allows, in the order text formatting, paragraph style,
// lists. The Visual_QuoteList row, for example, uses (true, true, false): text can be formatted
// but no list started, so Bulleted List is refused. Table members keep their defaults; a row that
// needs them sets them afterwards.
PageEditing::Context caretIn(bool formatsText, bool setsParagraphStyle, bool makesLists,
                             std::optional<TextContainer::ListType> list = std::nullopt)
{
    PageEditing::Context context;
    context.formatsText = formatsText;
    context.setsParagraphStyle = setsParagraphStyle;
    context.makesLists = makesLists;
    context.list = list;
    return context;
}

// Compared in full, punctuation included, by the item rows and by the letter f of the Table menu
// rows, so a change of wording in the rules has to be made here once.
const QString editingFeature = QStringLiteral("Not available yet — page editing comes in a later version.");

// Rows are filled by position, so a new member belongs at the end with a default, or the existing
// rows would shift. An empty optional doesn't mean the same throughout: an empty help is an
// expectation that the item gives no reason, while an empty label or checked leaves that property
// untested.
struct ItemCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it to be unique within the
    // suite and made of letters, digits and underscores only.
    const char *name;
    // A builder and not a finished state: it runs inside the test body, so each test gets a state
    // of its own.
    std::function<MenuState()> state;
    CommandID id;
    bool enabled;
    std::optional<QString> help; // the reason, when the item says one
    // Left out where the wording isn't the point of the row. It matters for items whose title
    // changes with the state, such as "Enter Full Screen" and "Exit Full Screen".
    std::optional<QString> label = std::nullopt;
    // Give false, not an empty value, to demand that an item is unchecked; the NoWindow_VisualOff
    // row does this.
    std::optional<bool> checked = std::nullopt;
};

// GoogleTest finds this overload through the namespace of the argument's type, so it must stay in
// the same namespace as ItemCase. Failure output then shows the row's name where it would
// otherwise print the bytes of the struct.
void PrintTo(const ItemCase &row, std::ostream *out) { *out << row.name; }

class MenuItems : public testing::TestWithParam<ItemCase>
{
};

TEST_P(MenuItems, EnabledStateAndReason)
{
    const ItemCase &row = GetParam();
    const MenuItemState item = MenuRules::item(row.id, row.state());
    EXPECT_EQ(item.control.enabled, row.enabled);
    // Both sides are optionals, so this also fails when an item gives a reason that the row
    // doesn't expect. An item may be off without one: Undo with nothing to undo is disabled and
    // has no help text.
    EXPECT_EQ(item.control.helpText, row.help);
    if (row.label) {
        EXPECT_EQ(item.control.label, *row.label);
    }
    if (row.checked) {
        EXPECT_EQ(item.checked, row.checked);
    }
}

// The window is asked for before the page: Save gives this text when there is no window, and the
// page text below once a window is there but shows no page.
const auto W = QStringLiteral("Open a documentation window first");
const auto P = QStringLiteral("Open a page first");

INSTANTIATE_TEST_SUITE_P(Cases, MenuItems, testing::Values(
    // No documentation window key.
    ItemCase{"NoWindow_NewPage", noWindow, CommandID::newPage, false, W, QStringLiteral("New Page")},
    ItemCase{"NoWindow_NewChildPage", noWindow, CommandID::newChildPage, false, W, QStringLiteral("New Child Page")},
    ItemCase{"NoWindow_NewTab", noWindow, CommandID::newTab, false, W},
    ItemCase{"NoWindow_OpenFolder", noWindow, CommandID::openFolder, true, std::nullopt},
    ItemCase{"NoWindow_NewDocumentation", noWindow, CommandID::newDocumentation, true, std::nullopt},
    ItemCase{"NoWindow_Save", noWindow, CommandID::save, false, W},
    // Undo and Redo name the step they take: the page's typing or the window's page operation.
    ItemCase{"Undo_NothingToUndo", pageSelected, CommandID::undo, false, std::nullopt, QStringLiteral("Undo")},
    ItemCase{"Undo_NamesTheOperation",
             with(pageSelected, [](MenuState &state) {
                 // The flag enables the item and the name only extends its label, giving "Undo"
                 // plus a space plus the name. The Undo_UnnamedStep row sets the flag alone and
                 // expects an enabled item with the bare title.
                 state.canUndo = true;
                 state.undoName = QStringLiteral("Rename “Setup”");
             }),
             CommandID::undo, true, std::nullopt, QStringLiteral("Undo Rename “Setup”")},
    ItemCase{"Redo_NamesTheOperation",
             with(pageSelected, [](MenuState &state) {
                 state.canRedo = true;
                 state.redoName = QStringLiteral("Move “Setup”");
             }),
             CommandID::redo, true, std::nullopt, QStringLiteral("Redo Move “Setup”")},
    ItemCase{"Undo_UnnamedStep", with(pageSelected, [](MenuState &state) { state.canUndo = true; }), CommandID::undo,
             true, std::nullopt, QStringLiteral("Undo")},
    ItemCase{"NoWindow_CopyLink", noWindow, CommandID::copyLink, false, W},
    ItemCase{"NoWindow_VisualOff", noWindow, CommandID::visual, false, W, std::nullopt, false},
    ItemCase{"NoWindow_SidebarReadsHide", noWindow, CommandID::sidebar, false, W, QStringLiteral("Hide Sidebar")},
    ItemCase{"NoWindow_ToolbarReadsHide", noWindow, CommandID::toolbar, false, W, QStringLiteral("Hide Toolbar")},
    ItemCase{"NoWindow_FormattingControlsWork", noWindow, CommandID::formattingControls, true, std::nullopt},
    ItemCase{"NoWindow_BoldFeatureText", noWindow, CommandID::bold, false, editingFeature},
    ItemCase{"NoWindow_BackNoEarlier", noWindow, CommandID::back, false, QStringLiteral("No earlier page")},
    ItemCase{"NoWindow_ForwardNoLater", noWindow, CommandID::forward, false, QStringLiteral("No later page")},
    ItemCase{"NoWindow_QuickOpen", noWindow, CommandID::quickOpen, false, W},
    ItemCase{"NoWindow_Reveal", noWindow, CommandID::revealInSidebar, false, W},
    ItemCase{"NoWindow_PasteAndMatchStyle", noWindow, CommandID::pasteAndMatchStyle, false, editingFeature},
    ItemCase{"NoWindow_KeyboardShortcuts", noWindow, CommandID::keyboardShortcuts, true, std::nullopt},
    ItemCase{"HelpWithoutGuide_FeatureText", noWindow, CommandID::tarvelHelp, false,
             QStringLiteral("Not available yet — Tarvel Help comes in a later version.")},
    ItemCase{"HelpWithGuide_Enabled", with(noWindow, [](MenuState &s) { s.hasUserGuide = true; }),
             CommandID::tarvelHelp, true, std::nullopt},

    // A window showing no page.
    ItemCase{"NoPage_NewPageInDocumentation", windowWithoutPage, CommandID::newPage, true, std::nullopt,
             QStringLiteral("New Page in Docs")},
    ItemCase{"NoPage_NewChildPageNeedsSelection", windowWithoutPage, CommandID::newChildPage, false, W,
             QStringLiteral("New Child Page")},
    ItemCase{"NoPage_Save", windowWithoutPage, CommandID::save, false, P},
    ItemCase{"NoPage_Rename", windowWithoutPage, CommandID::rename, false, P},
    ItemCase{"NoPage_ShowOutline", windowWithoutPage, CommandID::showOutline, false, P},
    ItemCase{"NoPage_ZoomIn", windowWithoutPage, CommandID::zoomIn, false, P},
    ItemCase{"NoPage_ModeToggleEnabled", windowWithoutPage, CommandID::markdown, true, std::nullopt,
             std::nullopt, false},
    ItemCase{"NoPage_RevealNeedsPage", windowWithoutPage, CommandID::revealInSidebar, false, P},
    ItemCase{"NoPage_CopyFilePath", windowWithoutPage, CommandID::copyFilePath, false, P},
    ItemCase{"NoPage_HomePageReadsRemove", windowWithoutPage, CommandID::homePage, true, std::nullopt,
             QStringLiteral("Remove Home Page…")},

    // Saving follows the document.
    ItemCase{"Save_Unedited", pageSelected, CommandID::save, false, QStringLiteral("Nothing to save")},
    ItemCase{"Save_Edited", with(pageSelected, [](MenuState &s) { s.documentEdited = true; }), CommandID::save, true,
             std::nullopt},
    ItemCase{"Save_RetriesAfterFailure",
             with(pageSelected, [](MenuState &s) { s.documentState = PageDocumentState::Kind::failed; }),
             CommandID::save, true, std::nullopt},
    ItemCase{"Save_Conflict",
             with(pageSelected, [](MenuState &s) {
                 // Edited is set as well to show which rule wins. An edited page alone would
                 // enable Save, but a conflict must keep it off, with a reason that sends the user
                 // to the banner.
                 s.documentState = PageDocumentState::Kind::conflict;
                 s.documentEdited = true;
             }),
             CommandID::save, false, QStringLiteral("The page changed on disk; choose in the banner")},
    ItemCase{"Save_DocumentNotOpen", with(pageSelected, [](MenuState &s) { s.documentState.reset(); }),
             CommandID::save, false, QStringLiteral("Nothing to save")},

    // Page operations by what is selected.
    ItemCase{"Section_RenameNeedsPage", [] { return pageSelectedAt(QStringLiteral("ref")); }, CommandID::rename, false,
             QStringLiteral("Only pages can be renamed; this section has no page")},
    ItemCase{"Section_Move", [] { return pageSelectedAt(QStringLiteral("ref")); }, CommandID::moveTo, false,
             QStringLiteral("Only pages can be moved; this section has no page")},
    ItemCase{"Section_NewPageInSection", [] { return pageSelectedAt(QStringLiteral("ref")); }, CommandID::newPage, true,
             std::nullopt, QStringLiteral("New Page in Reference")},
    ItemCase{"Section_NewChildPage", [] { return pageSelectedAt(QStringLiteral("ref")); }, CommandID::newChildPage, true,
             std::nullopt, QStringLiteral("New Child Page in “Reference”")},
    ItemCase{"Section_Print", [] { return pageSelectedAt(QStringLiteral("ref")); }, CommandID::print, false, P},
    ItemCase{"Section_CopyLink", [] { return pageSelectedAt(QStringLiteral("ref")); }, CommandID::copyLink, false,
             QStringLiteral("Only pages can be linked to; this section has no page")},
    ItemCase{"Section_TurnIntoPage", [] { return pageSelectedAt(QStringLiteral("ref")); }, CommandID::turnIntoPage, false,
             QStringLiteral("no"), QStringLiteral("Turn into Page")},
    ItemCase{"SectionWithPage_TurnIntoFolder", [] { return pageSelectedAt(QStringLiteral("howto")); },
             CommandID::turnIntoPage, true, std::nullopt, QStringLiteral("Turn into Folder…")},
    ItemCase{"PageInSection_NewPageNamesSection", [] { return pageSelectedAt(QStringLiteral("ref/api.md")); },
             CommandID::newPage, true, std::nullopt, QStringLiteral("New Page in Reference")},
    ItemCase{"Home_Duplicate", [] { return pageSelectedAt(QStringLiteral("index.md")); }, CommandID::duplicate, false,
             QStringLiteral("Home can't be duplicated")},
    ItemCase{"Home_Trash", [] { return pageSelectedAt(QStringLiteral("index.md")); }, CommandID::moveToTrash, false,
             QStringLiteral("Home can't be moved to the Trash")},
    ItemCase{"Home_NoChildPages", [] { return pageSelectedAt(QStringLiteral("index.md")); }, CommandID::newChildPage,
             false, QStringLiteral("“Welcome” can't have child pages; use New Page")},
    ItemCase{"Home_CopyLink", [] { return pageSelectedAt(QStringLiteral("index.md")); }, CommandID::copyLink, true,
             std::nullopt},
    ItemCase{"Untitled_CopyLink", [] { return pageSelectedAt(QStringLiteral("new-page:1234")); }, CommandID::copyLink,
             false, QStringLiteral("Type a title first; the page gets its file then")},
    ItemCase{"Untitled_ChildPageNamesThisPage", [] { return pageSelectedAt(QStringLiteral("new-page:1234")); },
             CommandID::newChildPage, false, QStringLiteral("“this page” can't have child pages; use New Page")},
    ItemCase{"UpperCaseExtension_Prints",
             with([] { return pageSelectedAt(QStringLiteral("UP.MD")); },
                  [](MenuState &s) {
                      // The fixture tree has no such file, so the tree is replaced by one that
                      // does. The row then shows that a path ending in "MD" is treated as a page
                      // just like one ending in "md".
                      s.tree = treeOf({page(QStringLiteral("UP.MD"))});
                      // Printing must be declared available, or the item would be off with the
                      // pending text, as the PrintingNotInstalled row expects for Export as PDF.
                      s.canPrint = true;
                  }),
             CommandID::print, true, std::nullopt},
    ItemCase{"PrintingNotInstalled", pageSelected, CommandID::exportPDF, false, MenuRules::printingPendingText()},
    ItemCase{"FlowsNotInstalled_Rename", with(pageSelected, [](MenuState &s) { s.pageRules = nullptr; }),
             CommandID::rename, false, MenuRules::pageOperationsPendingText()},
    ItemCase{"NoHome_AddHomePage",
             with(windowWithoutPage, [](MenuState &s) { s.tree = treeOf({page(QStringLiteral("a.md"))}); }),
             CommandID::homePage, true, std::nullopt, QStringLiteral("Add Home Page")},

    // The folder out of reach: the folder's own operations say so, Save and printing do not test it.
    ItemCase{"Unreachable_NewPage", with(pageSelected, [](MenuState &s) { s.folderUnavailable = QStringLiteral("gone"); }),
             CommandID::newPage, false, QStringLiteral("gone")},
    ItemCase{"Unreachable_Rename", with(pageSelected, [](MenuState &s) { s.folderUnavailable = QStringLiteral("gone"); }),
             CommandID::rename, false, QStringLiteral("gone")},
    ItemCase{"Unreachable_NewWindow",
             with(pageSelected, [](MenuState &s) { s.folderUnavailable = QStringLiteral("gone"); }),
             CommandID::newWindow, true, std::nullopt},
    ItemCase{"Unreachable_SaveEdited",
             with(pageSelected, [](MenuState &s) {
                 s.folderUnavailable = QStringLiteral("gone");
                 // Without this edit Save would be off for having nothing to save, and the row
                 // couldn't show that an unavailable folder leaves Save enabled.
                 s.documentEdited = true;
             }),
             CommandID::save, true, std::nullopt},

    // View.
    ItemCase{"Focus_Sidebar", with(pageSelected, [](MenuState &s) { s.isFocusMode = true; }), CommandID::sidebar,
             false, QStringLiteral("Not available in Focus Mode")},
    ItemCase{"Focus_CustomizeToolbar", with(pageSelected, [](MenuState &s) { s.isFocusMode = true; }),
             CommandID::customizeToolbar, false, QStringLiteral("Show the toolbar first")},
    ItemCase{"ToolbarWithoutCustomizing", pageSelected, CommandID::customizeToolbar, false,
             QStringLiteral("Not available yet — customizing the toolbar comes in a later version.")},
    ItemCase{"ToolbarCustomizing", with(pageSelected, [](MenuState &s) { s.canCustomizeToolbar = true; }),
             CommandID::customizeToolbar, true, std::nullopt},
    ItemCase{"ShowInFileManager", pageSelected, CommandID::showInFinder, true, std::nullopt,
             QStringLiteral("Show in File Manager")},
    ItemCase{"Focus_ShowOutlineStays", with(pageSelected, [](MenuState &s) { s.isFocusMode = true; }),
             CommandID::showOutline, true, std::nullopt},
    ItemCase{"Focus_ExitTitle", with(pageSelected, [](MenuState &s) { s.isFocusMode = true; }), CommandID::focusMode,
             true, std::nullopt, QStringLiteral("Exit Focus Mode")},
    ItemCase{"Focus_RevealInSidebar", with(pageSelected, [](MenuState &s) { s.isFocusMode = true; }),
             CommandID::revealInSidebar, false, QStringLiteral("Not available in Focus Mode")},
    ItemCase{"Focus_FilterPagesStays", with(pageSelected, [](MenuState &s) { s.isFocusMode = true; }),
             CommandID::filterPages, true, std::nullopt},
    ItemCase{"SidebarHidden_ReadsShow", with(pageSelected, [](MenuState &s) { s.isSidebarShown = false; }),
             CommandID::sidebar, true, std::nullopt, QStringLiteral("Show Sidebar")},
    ItemCase{"ToolbarHidden_ReadsShow", with(pageSelected, [](MenuState &s) { s.isToolbarShown = false; }),
             CommandID::toolbar, true, std::nullopt, QStringLiteral("Show Toolbar")},
    ItemCase{"TableExpanded_ShowOutline",
             with(pageSelected, [](MenuState &s) { s.expandedTable = 0; s.expandedTableZoom = 1.0; }),
             CommandID::showOutline, false, QStringLiteral("Not available while a table is expanded")},
    ItemCase{"TableExpanded_Done",
             with(pageSelected, [](MenuState &s) { s.expandedTable = 0; s.expandedTableZoom = 1.0; }),
             CommandID::expandTable, true, std::nullopt, QStringLiteral("Done")},
    ItemCase{"TableExpanded_ZoomInAtTableTop",
             with(pageSelected, [](MenuState &s) { s.expandedTable = 0; s.expandedTableZoom = 1.5; s.zoom = 1.0; }),
             CommandID::zoomIn, false, QStringLiteral("Largest size")},
    ItemCase{"VisualNoTable_Expand", pageSelected, CommandID::expandTable, false, QStringLiteral("Click a table first")},
    ItemCase{"MarkdownNoTable_Expand", with(pageSelected, [](MenuState &s) { s.mode = EditorMode::markdown; }),
             CommandID::openTableInNewWindow, false, QStringLiteral("Put the caret in a table")},
    ItemCase{"PreviewMode_SideBySideOff",
             with(pageSelected, [](MenuState &s) {
                 s.mode = EditorMode::preview;
                 // The flag is on while the item is expected to be unchecked, so in Preview the
                 // mode outweighs the stored choice. The reason isn't made up by the rules here:
                 // the expected text is the one the state supplies on the next line.
                 s.isSideBySide = true;
                 s.sideBySideHelp = QStringLiteral("Side-by-side preview is available in Markdown");
             }),
             CommandID::sideBySide, false, QStringLiteral("Side-by-side preview is available in Markdown"),
             std::nullopt, false},
    ItemCase{"ZoomAtTop", with(pageSelected, [](MenuState &s) { s.zoom = 3.0; }), CommandID::zoomIn, false,
             QStringLiteral("Largest size")},
    ItemCase{"ZoomNearTop", with(pageSelected, [](MenuState &s) { s.zoom = 2.6; }), CommandID::zoomIn, true,
             std::nullopt},
    ItemCase{"ZoomAtBottom", with(pageSelected, [](MenuState &s) { s.zoom = 0.5; }), CommandID::zoomOut, false,
             QStringLiteral("Smallest size")},
    ItemCase{"ZoomAtActual", pageSelected, CommandID::actualSize, false, QStringLiteral("Already at actual size")},
    ItemCase{"ZoomAlmostActual", with(pageSelected, [](MenuState &s) { s.zoom = 1.0004; }), CommandID::actualSize,
             true, std::nullopt},
    ItemCase{"ReadOnlyOn", with(pageSelected, [](MenuState &s) { s.isReadOnly = true; }), CommandID::readOnly, true,
             std::nullopt, std::nullopt, true},

    // Insert and Format.
    // Commands whose part is not built yet are off in the page with their reason,
    // however good the caret's place.
    ItemCase{"Visual_TableBuilt", with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(true, true, true); }),
             CommandID::table, true, std::nullopt},
    ItemCase{"Visual_CodeBlockBuilt",
             with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(true, true, true); }),
             CommandID::codeBlock, true, std::nullopt},
    ItemCase{"Visual_DiagramBuilt",
             with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(true, true, true); }),
             CommandID::plantumlDiagram, true, std::nullopt},
    ItemCase{"Visual_FormulaBuilt",
             with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(true, true, true); }),
             CommandID::formula, true, std::nullopt},
    ItemCase{"Visual_ImageBuilt", with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(true, true, true); }),
             CommandID::image, true, std::nullopt},
    ItemCase{"Visual_FileBuilt", with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(true, true, true); }),
             CommandID::file, true, std::nullopt},
    ItemCase{"Visual_LinkBuilt", with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(true, true, true); }),
             CommandID::link, true, std::nullopt},
    ItemCase{"Visual_QuoteBuilt", with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(true, true, true); }),
             CommandID::quote, true, std::nullopt},
    // Find works in every mode once a page is shown.
    ItemCase{"NoWindow_Find", noWindow, CommandID::find, false, W},
    ItemCase{"NoPage_FindNext", windowWithoutPage, CommandID::findNext, false, P},
    ItemCase{"Preview_FindAndReplace", with(pageSelected, [](MenuState &s) { s.mode = EditorMode::preview; }),
             CommandID::findAndReplace, true, std::nullopt},
    ItemCase{"FullScreenOff", pageSelected, CommandID::fullScreen, true, std::nullopt,
             QStringLiteral("Enter Full Screen")},
    ItemCase{"FullScreenOn", with(pageSelected, [](MenuState &s) { s.isFullScreen = true; }), CommandID::fullScreen,
             true, std::nullopt, QStringLiteral("Exit Full Screen")},
    ItemCase{"Markdown_BoldEnabled", with(pageSelected, [](MenuState &s) { s.mode = EditorMode::markdown; }),
             CommandID::bold, true, std::nullopt},
    ItemCase{"Markdown_LinkEnabled", with(pageSelected, [](MenuState &s) { s.mode = EditorMode::markdown; }),
             CommandID::link, true, std::nullopt},
    ItemCase{"Markdown_CodeFeatureText", with(pageSelected, [](MenuState &s) { s.mode = EditorMode::markdown; }),
             CommandID::code, false, editingFeature},
    ItemCase{"Markdown_HeadingFeatureText", with(pageSelected, [](MenuState &s) { s.mode = EditorMode::markdown; }),
             CommandID::withHeading(2), false, editingFeature},
    ItemCase{"Preview_BoldFeatureText", with(pageSelected, [](MenuState &s) { s.mode = EditorMode::preview; }),
             CommandID::bold, false, editingFeature},
    ItemCase{"Visual_NoTextBold",
             with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(false, true, true); }), CommandID::bold,
             false, QStringLiteral("Select text in a paragraph, heading, list item or quote")},
    ItemCase{"Visual_NoTextInsertStays",
             with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(false, true, false); }),
             CommandID::withCallout(CalloutKind::tip), true, std::nullopt},
    ItemCase{"Visual_NumberedToggleTask",
             with(pageSelected, [](MenuState &s) {
                 // The caret allows everything else, so the list type alone decides. A numbered
                 // item can't be toggled into a task, while the bulleted one in the next row can.
                 s.visualEditing = caretIn(true, true, true, TextContainer::ListType::numbered);
             }),
             CommandID::toggleTask, false, QStringLiteral("Put the caret in a task or bulleted list item")},
    ItemCase{"Visual_BulletedToggleTask",
             with(pageSelected, [](MenuState &s) {
                 s.visualEditing = caretIn(true, true, true, TextContainer::ListType::bulleted);
             }),
             CommandID::toggleTask, true, std::nullopt},
    ItemCase{"Visual_NowhereDivider", with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(false, false, false); }),
             CommandID::divider, false, QStringLiteral("Put the caret in the page's text")},
    ItemCase{"Visual_NowhereMoveBlock",
             with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(false, false, false); }),
             CommandID::moveBlockUp, false, QStringLiteral("Put the caret in the page's text")},
    ItemCase{"Visual_QuoteList", with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(true, true, false); }),
             CommandID::bulletedList, false,
             QStringLiteral("Put the caret in a paragraph or list item (not in a quote or callout)")},
    ItemCase{"Visual_HeadingOutsideParagraph",
             with(pageSelected, [](MenuState &s) { s.visualEditing = caretIn(true, false, true); }),
             CommandID::withHeading(1), false, QStringLiteral("Put the caret in a paragraph or heading")},
    ItemCase{"Visual_Row1MoveUp",
             with(pageSelected, [](MenuState &s) {
                 // The caret allows nothing by itself; with only this, Move Block Up would ask for
                 // a caret in the page's text, as in Visual_NowhereMoveBlock. What is expected
                 // below must therefore come from the selected table row.
                 s.visualEditing = caretIn(false, false, false);
                 // Row numbers start at 0 with the header. Row 1 is the first body row, and moving
                 // it up would put it in the header's place, so the item is off.
                 s.visualEditing.tableLine = TableLineSelection{TableLineSelection::Tag::row, 1, {}};
                 s.visualEditing.tableRows = 3;
             }),
             CommandID::moveBlockUp, false, QStringLiteral("Not for this row")},
    ItemCase{"Visual_Row1MoveDown",
             with(pageSelected, [](MenuState &s) {
                 s.visualEditing = caretIn(false, false, false);
                 s.visualEditing.tableLine = TableLineSelection{TableLineSelection::Tag::row, 1, {}};
                 // The count includes the header, so three rows are numbered 0 to 2. Row 1 can
                 // still move down to 2, which keeps the item enabled.
                 s.visualEditing.tableRows = 3;
             }),
             CommandID::moveBlockDown, true, std::nullopt},
    ItemCase{"Visual_LastRowMoveDown",
             with(pageSelected, [](MenuState &s) {
                 s.visualEditing = caretIn(false, false, false);
                 // Row 2 is the last of three, since 2 + 1 equals the row count and there is no
                 // place below it.
                 s.visualEditing.tableLine = TableLineSelection{TableLineSelection::Tag::row, 2, {}};
                 s.visualEditing.tableRows = 3;
             }),
             CommandID::moveBlockDown, false, QStringLiteral("Not for this row")},

    // Navigate.
    ItemCase{"History_Back", with(pageSelected, [](MenuState &s) { s.canGoBack = true; }), CommandID::back, true,
             std::nullopt},
    ItemCase{"History_BackWithoutTree",
             with(pageSelected, [](MenuState &s) { s.canGoBack = true; s.tree.reset(); }), CommandID::back, false,
             QStringLiteral("No earlier page")},
    ItemCase{"GoToSection_NoPage", windowWithoutPage, CommandID::goToSection, false, std::nullopt},
    ItemCase{"GoToSection_Page", pageSelected, CommandID::goToSection, true, std::nullopt}
), [](const testing::TestParamInfo<ItemCase> &info) { return std::string(info.param.name); });

// Unlike in the item rows, an empty section is always compared here: it is the expected answer for
// a new page that goes to the top level of the documentation.
struct PlaceCase
{
    const char *name;
    // Empty stands for no selection at all, which is a different input from a path that isn't in
    // the tree; both are expected to lead to the top level.
    std::optional<QString> selection;
    QString title;
    std::optional<QString> section;
};

class NewPagePlace : public testing::TestWithParam<PlaceCase>
{
};

// Title and section are worked out by two separate functions. Testing them on the same selection
// and tree makes sure that the place named in the menu is the place the page would go to.
TEST_P(NewPagePlace, TitleAndSectionFollowTheSelection)
{
    const DocumentationTree tree = fixtureTree();
    EXPECT_EQ(MenuRules::newPageContainerTitle(GetParam().selection, tree), GetParam().title);
    EXPECT_EQ(MenuRules::newPageSection(GetParam().selection, tree), GetParam().section);
}

// A page inside a section resolves to the section around it: "ref/api.md" gives the title
// "Reference" and the section "ref", the same pair as selecting "ref" itself. Top-level pages,
// Home, and a path that the tree doesn't know all fall back to "Docs" with no section.
INSTANTIATE_TEST_SUITE_P(Cases, NewPagePlace, testing::Values(
    PlaceCase{"NoSelection", std::nullopt, QStringLiteral("Docs"), std::nullopt},
    PlaceCase{"Home", QStringLiteral("index.md"), QStringLiteral("Docs"), std::nullopt},
    PlaceCase{"TopLevelPage", QStringLiteral("guide.md"), QStringLiteral("Docs"), std::nullopt},
    PlaceCase{"NotInTree", QStringLiteral("gone.md"), QStringLiteral("Docs"), std::nullopt},
    PlaceCase{"SectionWithoutPage", QStringLiteral("ref"), QStringLiteral("Reference"), QStringLiteral("ref")},
    PlaceCase{"PageInSection", QStringLiteral("ref/api.md"), QStringLiteral("Reference"), QStringLiteral("ref")}
), [](const testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

// The title and path are raw input, and markdown is the exact text expected after escaping. The
// other clipboard format is not listed, because the test builds its expected value from the path
// and title.
struct LinkCase
{
    const char *name;
    QString title;
    QString path;
    QString markdown;
};

class PageLinks : public testing::TestWithParam<LinkCase> {};

// One copy offers two formats: text for other programs and a private one for pasting into a page.
// The test pins both, and then feeds the private one to its reader, so writer and reader can't
// drift apart unnoticed.
TEST_P(PageLinks, PlainTextIsTheMarkdownLinkAndThePageLinkFormatHoldsPathAndTitle)
{
    const LinkCase &c = GetParam();
    // The caller owns the returned data, so the test holds it in a unique_ptr for as long as it
    // reads both formats.
    const std::unique_ptr<QMimeData> data = MenuRules::pageLinkData(c.title, c.path);
    EXPECT_EQ(data->text(), c.markdown);
    // The layout is the path, a newline, then the title, in UTF-8, for example "guide/install.md",
    // a newline and "Install". The title goes in as it is, without the backslashes that the
    // Markdown text needs.
    EXPECT_EQ(QString::fromUtf8(data->data(QStringLiteral("application/x-tarvel-page-link"))), c.path + u'\n' + c.title);
    // The page's paste reads the format back as it was written.
    const std::optional<PageLinkPasteboard::PageLink> read =
        PageLinkPasteboard::read(QString::fromUtf8(data->data(QStringLiteral("application/x-tarvel-page-link"))));
    // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
    // braces, and EXPECT_EQ would otherwise see three of them.
    EXPECT_EQ(read, (PageLinkPasteboard::PageLink{c.path, c.title}));
}

INSTANTIATE_TEST_SUITE_P(Cases, PageLinks, testing::Values(
    LinkCase{"Plain", QStringLiteral("Install"), QStringLiteral("guide/install.md"),
             QStringLiteral("[Install](guide/install.md)")},
    LinkCase{"BracketsAndBackslash", QStringLiteral("A [draft] \\ note"), QStringLiteral("dir/a.md"),
             QStringLiteral("[A \\[draft\\] \\\\ note](dir/a.md)")},
    LinkCase{"SpaceInPath", QStringLiteral("Notes"), QStringLiteral("dir/a b.md"),
             QStringLiteral("[Notes](<dir/a b.md>)")},
    LinkCase{"ParenthesisInPath", QStringLiteral("V2"), QStringLiteral("v(2).md"), QStringLiteral("[V2](<v(2).md>)")}
), [](const testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// The eighteen items of the Table menu, in menu order, and the reason each shows in a
// situation ("" enabled).
const QList<CommandID> tableItems{
    CommandID::insertRowAbove, CommandID::insertRowBelow, CommandID::insertColumnLeft,
    CommandID::insertColumnRight, CommandID::duplicateRow, CommandID::withAlignment(TableAlignment::left),
    CommandID::withAlignment(TableAlignment::center), CommandID::withAlignment(TableAlignment::right),
    CommandID::sortAscending, CommandID::selectRow, CommandID::selectColumn, CommandID::moveColumnLeft,
    CommandID::moveColumnRight, CommandID::copyAsSpreadsheetData, CommandID::clearContents, CommandID::deleteRow,
    CommandID::deleteColumn, CommandID::deleteTable};

// The letters in reasons match tableItems by position, so adding, removing or moving an item there
// means changing the string of every row at the same index.
struct TableMenuCase
{
    const char *name;
    // Changes a ready state in place, where ItemCase builds its own. Every situation starts from
    // the same selected page, so it has to set only the mode or the caret.
    std::function<void(MenuState &)> situation;
    // One letter per item: "." enabled, c "Put the caret in a table cell", n "Not for this row
    // or column", s "Select a column", o "Not for this column", t "Put the caret in a table",
    // f the editing feature's text.
    const char *reasons;
};

class TableMenu : public testing::TestWithParam<TableMenuCase>
{
};

// Judges the full menu in each situation, so a rule that turns off one item too many shows up as
// well. The expectations inside the loop don't stop the test, and one run reports all the items
// that are wrong.
TEST_P(TableMenu, ItemsFollowTheCaretCellAndTheLineSelection)
{
    MenuState state = pageSelected();
    GetParam().situation(state);
    const QString reasons = QString::fromLatin1(GetParam().reasons);
    // An assertion and not an expectation, because the loop below indexes the string by the item's
    // position. A row that is too short must stop here before it is read past its end.
    ASSERT_EQ(reasons.size(), tableItems.size());
    for (qsizetype i = 0; i < tableItems.size(); ++i) {
        // Declared inside the loop so that it starts empty for each item; a reason left over from
        // the item before would make an enabled one look wrong.
        std::optional<QString> wanted;
        // The dot falls to the default branch and leaves the reason empty, which stands for
        // enabled. Any other letter without a case does the same, so a new reason needs a case
        // here before rows can use its letter.
        switch (reasons[i].toLatin1()) {
        case 'c': wanted = QStringLiteral("Put the caret in a table cell"); break;
        case 'n': wanted = QStringLiteral("Not for this row or column"); break;
        case 's': wanted = QStringLiteral("Select a column"); break;
        case 'o': wanted = QStringLiteral("Not for this column"); break;
        case 't': wanted = QStringLiteral("Put the caret in a table"); break;
        case 'f': wanted = editingFeature; break;
        default: break;
        }
        const MenuItemState item = MenuRules::item(tableItems[i], state);
        // One value settles both checks: an item without an expected reason must be enabled, and
        // one with a reason must be off. In this menu no item may therefore be off without saying
        // why. The command's name is added to the message because all items share one test.
        EXPECT_EQ(item.control.enabled, !wanted) << tableItems[i].name().toStdString();
        EXPECT_EQ(item.control.helpText, wanted) << tableItems[i].name().toStdString();
    }
}

// Gives the table's size but no position in it. The caller adds either a caret cell or a line
// selection, and the situations below never set both. The row count includes the header, so a
// table of 4 rows has 3 body rows.
PageEditing::Context inTable(qint64 rows, qint64 columns)
{
    PageEditing::Context context;
    context.inTable = true;
    context.tableRows = rows;
    context.tableColumns = columns;
    return context;
}

// Read a string by its index in tableItems: 0 to 4 are the inserts and Duplicate Row, 5 to 8
// alignment and sorting, 9 and 10 the two Select items, 11 and 12 the column moves, 13 and 14 copy
// and clear, 15 to 17 the deletes. With the caret in plain text nearly all ask for a table cell,
// but the moves ask for a selected column and Delete Table just for a table.
INSTANTIATE_TEST_SUITE_P(
    Situations, TableMenu,
    testing::Values(
        TableMenuCase{"MarkdownMode", [](MenuState &s) { s.mode = EditorMode::markdown; }, "ffffffffffffffffff"},
        TableMenuCase{"CaretInText", [](MenuState &s) { s.visualEditing = caretIn(true, true, true); },
                      "cccccccccccsscccct"},
        TableMenuCase{"CaretInHeaderCell",
                      [](MenuState &s) {
                          s.visualEditing = inTable(4, 3);
                          // Row 0 is the header, which has to stay first and single: inserting
                          // above it (index 0), duplicating it (4) and deleting it (15) are
                          // refused. Inserting below it and the column items still work.
                          s.visualEditing.tableCell = TableCellPosition{0, 1};
                      },
                      "n...n......ss..n.."},
        TableMenuCase{"CaretInBodyCell",
                      [](MenuState &s) {
                          s.visualEditing = inTable(4, 3);
                          // Row 2 of 4 and column 1 of 3 touch no edge, so everything works except
                          // the two column moves. Those want a selected column; a caret in one
                          // isn't enough.
                          s.visualEditing.tableCell = TableCellPosition{2, 1};
                      },
                      "...........ss....."},
        TableMenuCase{"FirstColumnSelected",
                      [](MenuState &s) {
                          s.visualEditing = inTable(4, 3);
                          // Column 0 can't go further left, hence the o at index 11, while index
                          // 12 stays enabled. The row items at 0, 1, 4 and 15 are refused because
                          // no row is meant, and the Select items at 9 and 10 want a caret cell,
                          // which a line selection doesn't give.
                          s.visualEditing.tableLine = TableLineSelection::column(0);
                      },
                      "nn..n....cco...n.."},
        TableMenuCase{"RowSelected",
                      [](MenuState &s) {
                          s.visualEditing = inTable(5, 3);
                          // The mirror of the column case: inserting columns (2 and 3), alignment
                          // and sorting (5 to 8) and Delete Column (16) are refused, while the row
                          // items work. Row 3 of 5 is a body row, so the limits of the header
                          // don't apply.
                          s.visualEditing.tableLine = TableLineSelection::row(3);
                      },
                      "..nn.nnnnccss...n."},
        TableMenuCase{"CellRangeSelected",
                      [](MenuState &s) {
                          s.visualEditing = inTable(5, 3);
                          // The range spans rows 1 to 2 and columns 0 to 1, so it stands for no
                          // single row or column, and the items that need one are refused.
                          // Copying, clearing (13 and 14) and Delete Table (17) remain.
                          s.visualEditing.tableLine = TableLineSelection::cellRange({{1, 0}, {2, 1}});
                      },
                      "nnnnnnnnnccss..nn."},
        TableMenuCase{"OneColumnTable",
                      [](MenuState &s) {
                          s.visualEditing = inTable(3, 1);
                          // With one column, Delete Column (16) is off, since it would leave a
                          // table without columns; Delete Table beside it stays on. The cell is in
                          // body row 1, so no header rule adds a refusal.
                          s.visualEditing.tableCell = TableCellPosition{1, 0};
                      },
                      "...........ss...n."}),
    [](const testing::TestParamInfo<TableMenuCase> &info) { return std::string(info.param.name); });

} // namespace
