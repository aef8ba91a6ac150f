/*
 * Checks the exact items, and their order, that the text, diagram and file chip menus offer. The
 * parameterised test passes a TextMenuState to textMenuItems and compares whole lists, so a
 * missing, extra or misplaced separator fails it too. Expected lists are joined from the shared
 * textItems and tableItems, so a change to either one reaches the rows that use it. The last test
 * calls the attachment functions directly with their flag both ways.
 */
#include "Preview/Commands/PageMenus.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Item = PageMenuItem;

const QList<Item> textItems{Item::cut, Item::copy, Item::paste, Item::separator, Item::selectAll};
// Ends with a separator because the cell editor rows append textItems straight after it, and
// textItems does not start with one.
const QList<Item> tableItems{Item::insertRowAbove,  Item::insertRowBelow,  Item::insertColumnLeft,
                             Item::insertColumnRight, Item::duplicateRow, Item::clearContents,
                             Item::deleteRow,       Item::deleteColumn,    Item::deleteTable,
                             Item::separator,       Item::selectRow,       Item::selectColumn,
                             Item::sortAscending,   Item::copyAsSpreadsheetData, Item::separator};

struct MenuCase
{
    const char *name;
    TextMenuState state;
    QList<Item> items;
};

class TextMenus : public testing::TestWithParam<MenuCase>
{
};

TEST_P(TextMenus, ListTheirItemsInOrder)
{
    EXPECT_EQ(textMenuItems(GetParam().state), GetParam().items);
}

// On a page, code is expected when the second and third flags are both true; in the cell editor it
// is expected with the third one false. A page state whose first flag is false, or whose last is
// true, gives textItems alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextMenus,
    testing::Values(
        MenuCase{"PageWithASelectionInOneParagraph", {PageViewKind::page, true, true, true, false},
                 QList<Item>{Item::code, Item::insertFootnote, Item::separator} + textItems},
        MenuCase{"PageWithASelectionAcrossParagraphs", {PageViewKind::page, true, true, false, false},
                 QList<Item>{Item::insertFootnote, Item::separator} + textItems},
        MenuCase{"PageWithACaret", {PageViewKind::page, true, false, true, false},
                 QList<Item>{Item::insertFootnote, Item::separator} + textItems},
        MenuCase{"ReadOnlyPage", {PageViewKind::page, false, true, true, false}, textItems},
        MenuCase{"CaretInAFootnoteDefinition", {PageViewKind::page, true, true, true, true}, textItems},
        MenuCase{"CellEditorWithASelection", {PageViewKind::cellEditor, true, true, false, false},
                 QList<Item>{Item::code, Item::separator} + tableItems + textItems},
        MenuCase{"CellEditorWithACaret", {PageViewKind::cellEditor, true, false, false, false},
                 tableItems + textItems}),
    [](const testing::TestParamInfo<MenuCase> &info) { return std::string(info.param.name); });

TEST(AttachmentMenus, ReadOnlyPagesOfferNoEditingItems)
{
    // True puts editSource in front of the diagram items, while for file chips it adds
    // removeFromPage at the end, behind a separator.
    EXPECT_EQ(diagramMenuItems(true), (QList<Item>{Item::editSource, Item::copySource, Item::copyImage, Item::openDiagram}));
    EXPECT_EQ(diagramMenuItems(false), (QList<Item>{Item::copySource, Item::copyImage, Item::openDiagram}));
    EXPECT_EQ(fileChipMenuItems(false), (QList<Item>{Item::openFile, Item::showInFolder, Item::copyFile}));
    EXPECT_EQ(fileChipMenuItems(true), (QList<Item>{Item::openFile, Item::showInFolder, Item::copyFile,
                                                    Item::separator, Item::removeFromPage}));
}

} // namespace
} // namespace Tarvel
