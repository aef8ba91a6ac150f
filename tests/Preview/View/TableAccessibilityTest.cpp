/*
 * Queries Qt's accessibility interfaces of tables and checks what a screen reader would be told
 * about them. The first test reaches an inline table through its page, then opens a cell editor
 * and selects a row; the second applies a filtered table to a standalone expanded view. In both,
 * an open editor is listed among the children of the page or table that holds it, so the list of
 * children changes with the editing state.
 */
#include "Preview/PageText/PageText.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/Tables/ExpandedTableView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

// Rows are counted with the header as 0, so row 2 in the first test is the line with 3 and 4.
const QByteArray page = "Intro\n\n| a | b |\n|---|---|\n| one | two |\n| 3 | 4 |\n\nAfter\n";

// Walks childCount() and child(), so that a test can hold the result against indexOfChild() and
// see that both ways of finding a child agree.
QList<QAccessibleInterface *> childrenOf(QAccessibleInterface *accessible)
{
    QList<QAccessibleInterface *> children;
    for (int index = 0; index < accessible->childCount(); ++index)
        children.append(accessible->child(index));
    return children;
}

TEST(TableAccessibilityTest, ThePageListsItsTablesAndTheOpenCellEditorAndTablesTellTheirSelection)
{
    MemoryPageHost host(page);
    PageTextView view;
    Testing::showHostedPage(view, host, QSize(700, 500));
    view.placeAttachmentViews();
    auto *table = view.findChild<TableAttachmentView *>();
    ASSERT_NE(table, nullptr);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    QAccessibleInterface *tableAccessible = QAccessible::queryAccessibleInterface(table);
    EXPECT_TRUE(childrenOf(accessible).contains(tableAccessible));
    EXPECT_GE(accessible->indexOfChild(tableAccessible), 0);

    // An open cell editor is a child of the page, named as a table cell.
    TableRowsCanvas *grid = table->grid();
    // The frame's centre is in the grid's own coordinates, which mouseClick() expects for the
    // widget it is given.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellFrame(1, 1).center().toPoint());
    PageTextView *editor = view.tableController().cellEditor();
    ASSERT_NE(editor, nullptr);
    QAccessibleInterface *editorAccessible = QAccessible::queryAccessibleInterface(editor);
    EXPECT_TRUE(childrenOf(accessible).contains(editorAccessible));
    EXPECT_EQ(editorAccessible->text(QAccessible::Name), QStringLiteral("Table cell"));

    // A selected row: its cells and only they are selected.
    ASSERT_TRUE(view.tableController().selectLine(TableLineSelection::row(2), 0));
    // Selecting the row closed the editor, so its interface is only compared by address here and
    // nothing is read from it.
    EXPECT_FALSE(childrenOf(accessible).contains(editorAccessible)) << "the editor closed";
    QAccessibleTableInterface *cells = tableAccessible->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->selectedRows(), QList<int>{2});
    EXPECT_EQ(cells->selectedCellCount(), 2);
    EXPECT_TRUE(cells->cellAt(2, 0)->state().selected);
    EXPECT_FALSE(cells->cellAt(1, 0)->state().selected);
}

TEST(TableAccessibilityTest, TheExpandedTableIsAnAccessibleTableOfTheRowsItShows)
{
    MemoryPageHost host("| Name | Value |\n|---|---|\n| r0 | v0 |\n| r1 | v1 |\n| r2 | v2 |\n");
    const auto found = findTableAttachment(0, host.renderCurrent()->pageText.string);
    ASSERT_TRUE(found.has_value());
    ExpandedTableView view;
    view.resize(500, 300);
    // The filter counts body rows from 0, without the header, so {2} keeps r2. In the accessible
    // table the header is row 0, which puts r2 at row 1.
    view.apply({found->first, {2}, true, true, 1.0});
    view.show();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Table);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Table, scrolls in both directions"));
    QAccessibleTableInterface *cells = accessible->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 2) << "the header and the one row the filter leaves";
    EXPECT_EQ(cells->columnCount(), 2);
    EXPECT_EQ(cells->cellAt(0, 1)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(cells->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("v2"));
    const std::optional<QRectF> frame = view.cellFrame({1, 1});
    ASSERT_TRUE(frame.has_value());
    // Accessible rectangles are in screen coordinates, while cellFrame() is relative to the
    // viewport, hence the mapping.
    EXPECT_EQ(cells->cellAt(1, 1)->rect().topLeft(), view.viewport()->mapToGlobal(frame->toAlignedRect().topLeft()));
    // With the filter on, rows 0 and 1 are all there is, so row 2 is past the end.
    EXPECT_EQ(cells->cellAt(2, 0), nullptr);

    // An open cell editor follows the cells among the table's children.
    ExpandedTableEditing editing;
    editing.bytes = [&] { return host.bytes; };
    view.setEditing(editing);
    ASSERT_TRUE(view.openCell({1, 0}));
    QAccessibleInterface *editor = QAccessible::queryAccessibleInterface(view.cellEditor());
    // Two rows of two columns give the cells 0 to 3, so the editor is the fifth child, at index 4.
    ASSERT_EQ(accessible->childCount(), 5);
    EXPECT_EQ(accessible->child(4), editor);
    EXPECT_EQ(accessible->indexOfChild(editor), 4);
    EXPECT_EQ(editor->text(QAccessible::Name), QStringLiteral("Table cell"));
}

} // namespace
} // namespace Tarvel
