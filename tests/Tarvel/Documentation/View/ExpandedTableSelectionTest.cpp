/*
 * Drives a real editor window with mouse, key and menu events on one small Markdown table and
 * compares the page file with the bytes expected afterwards. A test opens the page, and three of
 * the four then put the table in the expanded pane, where a cell is already being edited when the
 * helper returns. Grid positions count the header as row 0, whereas the rows list of a table holds
 * body rows alone, so grid cell (1, 0) is rows[0][0]. The view and table pointers go stale when
 * the mode changes, which is why the preview test looks both up again.
 */
#include "Documentation/View/TablePageWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/Tables/SpreadsheetData.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/CellTextReader.h"
#include "Preview/View/Tables/ExpandedTable.h"
#include "Preview/View/Tables/ExpandedTableView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRowsCanvas.h"
#include "Tarvel/Commands/CommandID.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Inspector/View/ExpandedTablePane.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/State/EditorMode.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;



// Selecting in tables in the program's own window, menu bar included: cell ranges
// of the expanded table copied and sorted, and the text of a cell of a page in
// preview selected and copied. The page file's bytes are checked after autosave.
class ExpandedTableSelection : public TablePageWindowTest
{
protected:
    // The first body row is "saw" at grid row 1 and the last is "file" at grid row 3. The rows are
    // in neither ascending nor descending order of the first column, so a sort must change the
    // bytes.
    static inline const QByteArray initial = "# Field Guide\n\n| Tool | Use |\n|---|---|\n| saw | cutting |\n"
                                             "| awl | piercing |\n| file | smoothing |\n\nAfter.\n";

    TableAttachmentView *open() { return openPage(initial); }

    // The table expanded over the page area from a click into one of its cells.
    ExpandedTableView *expand(TableAttachmentView *table)
    {
        // Cell (1, 0) is "saw". The click puts the editing into this table, which is what the
        // toggle below acts on.
        QTest::mouseClick(table->grid(), Qt::LeftButton, {}, table->grid()->cellFrame(1, 0).center().toPoint());
        // Editing in the page ends before the pane is toggled; the wait below then requires the
        // pane's own grid to be editing.
        view->tableController().endCellEditing(true);
        window->presentation()->toggleExpandedTable();
        ExpandedTablePane *pane = nullptr;
        // The pane is looked up on each try, and being visible is not enough: it must have
        // rendered, hold a table and have a cell open before events are sent to it.
        waitForCondition([&] {
            pane = window->findChild<ExpandedTablePane *>();
            return pane && pane->isVisible() && pane->isRendered() && pane->table()->grid()->shownTable()
                   && pane->table()->grid()->editing();
        });
        // Null means that no pane was found, so callers assert on the result before they use it.
        return pane ? pane->table()->grid() : nullptr;
    }

    // Gives a point for events sent to the grid's viewport. It is worked out afresh at each call,
    // so it follows rows that have moved; a cell without a frame gives the point (0, 0).
    QPoint centre(ExpandedTableView *grid, qint64 row, qint64 column)
    {
        const std::optional<QRectF> frame = grid->cellFrame({row, column});
        return frame ? frame->center().toPoint() : QPoint();
    }
};

TEST_F(ExpandedTableSelection, CellsDraggedOverInTheExpandedTableAreCopiedAndPastedAsSpreadsheetData)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    ExpandedTableView *grid = expand(table);
    ASSERT_NE(grid, nullptr);
    // Pressing on "saw" and releasing on "piercing" spans two rows and both columns. The drag must
    // leave no cell editor open, unlike the plain click further down.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centre(grid, 1, 0));
    QTest::mouseMove(grid->viewport(), centre(grid, 2, 1));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(grid, 2, 1));
    EXPECT_EQ(grid->cellEditor(), nullptr);
    EXPECT_EQ(grid->shownLineSelection(), TableLineSelection::cellRange({{1, 0}, {2, 1}}));
    saveScreenshot(window, QStringLiteral("expanded-table-range"));

    // Shift-click with a cell open: the range from the open cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(grid, 3, 1));
    ASSERT_NE(grid->cellEditor(), nullptr);
    ASSERT_TRUE(grid->cellEditor()->hasFocus());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(grid, 2, 0));
    EXPECT_EQ(grid->cellEditor(), nullptr);
    // The range keeps its direction: the cell that was open comes first and the shift-clicked one
    // second, even though the second lies above and to the left.
    EXPECT_EQ(grid->shownLineSelection(), TableLineSelection::cellRange({{3, 1}, {2, 0}}));
    // Selects the first range again, because the copied text expected below is that of rows 1 and
    // 2.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centre(grid, 1, 0));
    QTest::mouseMove(grid->viewport(), centre(grid, 2, 1));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(grid, 2, 1));
    ASSERT_EQ(grid->shownLineSelection(), TableLineSelection::cellRange({{1, 0}, {2, 1}}));

    // With the clipboard emptied first, whatever is found there must come from this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Cells are parted by tabs and rows by a line feed, with none after the last row. The same
    // text is offered under the spreadsheet type and as plain text.
    EXPECT_EQ(data->data(QString::fromLatin1(SpreadsheetData::pasteboardType)),
              QByteArray("saw\tcutting\nawl\tpiercing"));
    EXPECT_EQ(data->text(), QStringLiteral("saw\tcutting\nawl\tpiercing"));

    // Pasted into the last row's open cell, they fill it and a new row below.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(grid, 3, 0));
    ASSERT_NE(grid->cellEditor(), nullptr);
    // Two copied rows starting at row 3 need rows 3 and 4. Row 3 loses "file" and "smoothing" to
    // the first, and row 4 is added for the second.
    QTest::keyClick(grid->cellEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(saved(initial), "# Field Guide\n\n| Tool | Use |\n|---|---|\n| saw | cutting |\n| awl | piercing |\n"
                              "| saw | cutting |\n| awl | piercing |\n\nAfter.\n");
    EXPECT_EQ(window->undoStep(false).name, QStringLiteral("Paste"));
}

TEST_F(ExpandedTableSelection, SortInTheExpandedTableIsOneUndoStepOfThePageAndShowsInIt)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    ExpandedTableView *grid = expand(table);
    ASSERT_NE(grid, nullptr);
    // The open cell decides the sort column. By column 0 the order is awl, file, saw; by column 1
    // it would be saw, awl, file, so the expected bytes also prove which column was used.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(grid, 1, 0));
    ASSERT_NE(grid->cellEditor(), nullptr);
    // Opening a menu over the open cell, as the menu bar does, leaves the cell open
    // for the command.
    QMenu popup;
    popup.addAction(QStringLiteral("Sort"));
    popup.popup(grid->mapToGlobal(QPoint(20, 20)));
    // Waits until the popup is really the active one, since closing it earlier would not test what
    // a menu does to the open cell.
    ASSERT_TRUE(waitForCondition([&] { return QApplication::activePopupWidget() == &popup; }));
    popup.close();
    ASSERT_NE(grid->cellEditor(), nullptr);
    QAction *sort = menuItem(QStringLiteral("Format"), CommandID::sortAscending);
    ASSERT_NE(sort, nullptr);
    // On failure the item's tooltip is printed along with the result.
    ASSERT_TRUE(sort->isEnabled()) << sort->toolTip().toStdString();
    sort->trigger();
    const QByteArray sorted = "# Field Guide\n\n| Tool | Use |\n|---|---|\n| awl | piercing |\n| file | smoothing |\n"
                              "| saw | cutting |\n\nAfter.\n";
    // The argument is the content the file held before the change, which is why the check after
    // undo passes the sorted bytes.
    EXPECT_EQ(saved(initial), sorted);
    EXPECT_EQ(window->undoStep(false).name, QStringLiteral("Sort A→Z"));
    // After the sort the whole column is the selection, no longer just the cell that was open.
    EXPECT_EQ(grid->controller().lineSelection()->line, TableLineSelection::column(0));
    ASSERT_TRUE(grid->shownTable().has_value());
    EXPECT_EQ(grid->shownTable()->rows[0][0].first().text, QStringLiteral("awl"));
    // The page under the pane shows it too.
    EXPECT_TRUE(waitForCondition([&] {
        // The table view is looked up on each try, so the check still holds if the page replaces
        // it while it renders.
        TableAttachmentView *inPage = view->findChild<TableAttachmentView *>();
        return inPage && inPage->table().rows.size() == 3 && inPage->table().rows[0][0].first().text == u"awl";
    }));
    saveScreenshot(window, QStringLiteral("expanded-table-sorted"));

    QAction *undo = menuItem(QStringLiteral("Edit"), CommandID::undo);
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    // A single undo has to bring back all the original bytes, which shows that the moved rows form
    // one step.
    undo->trigger();
    EXPECT_EQ(saved(sorted), initial);
}

TEST_F(ExpandedTableSelection, TabInTheExpandedTablesLastCellAppendsARowToThePage)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    ExpandedTableView *grid = expand(table);
    ASSERT_NE(grid, nullptr);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(grid, 2, 1));
    ASSERT_NE(grid->cellEditor(), nullptr);
    // Starting from "piercing" at (2, 1), the first Tab wraps to "file" at (3, 0), the second
    // reaches (3, 1), and the third has no cell left and makes row 4.
    QTest::keyClick(grid->cellEditor(), Qt::Key_Tab);
    ASSERT_NE(grid->cellEditor(), nullptr);
    EXPECT_EQ(grid->cellEditor()->toPlainText().trimmed(), QStringLiteral("file"));
    QTest::keyClick(grid->cellEditor(), Qt::Key_Tab);
    QTest::keyClick(grid->cellEditor(), Qt::Key_Tab);
    ASSERT_NE(grid->cellEditor(), nullptr);
    EXPECT_EQ(grid->editingCell(), (TableCellPosition{4, 0}));
    QTest::keyClicks(grid->cellEditor(), QStringLiteral("rasp"));
    // Escape closes the cell but keeps the typed word: "rasp" is in the file, beside an empty
    // second cell.
    QTest::keyClick(grid->cellEditor(), Qt::Key_Escape);
    EXPECT_EQ(saved(initial), "# Field Guide\n\n| Tool | Use |\n|---|---|\n| saw | cutting |\n| awl | piercing |\n"
                              "| file | smoothing |\n| rasp |  |\n\nAfter.\n");
    EXPECT_EQ(window->undoStep(false).name, QStringLiteral("Typing"));
}

TEST_F(ExpandedTableSelection, TheTextOfACellOfAPreviewedPageIsSelectedAndCopied)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    // The mode is switched after the page has loaded. The fixture's view pointer is then replaced
    // with the read-only one, and the table is searched for in that view.
    window->presentation()->setMode(EditorMode::preview);
    ASSERT_TRUE(waitForCondition([&] {
        view = window->findChild<PageAreaView *>()->visualView();
        return view && view->isReadOnly() && view->isVisible();
    }));
    ASSERT_TRUE(waitForCondition([&] {
        table = view->findChild<TableAttachmentView *>();
        return table && table->isVisible() && table->grid()->selectsText();
    }));
    TableRowsCanvas *cells = table->grid();
    // A drag over the whole text of "piercing".
    const QRectF text = cells->textRect(2, 1);
    // The press starts at the left edge of the text, halfway down, so the selection begins before
    // the first letter.
    const QPoint from = text.topLeft().toPoint() + QPoint(0, int(text.height() / 2));
    QTest::mousePress(cells, Qt::LeftButton, {}, from);
    // The reader must exist as soon as the button is down, before any movement.
    CellTextReader *reader = cells->reader();
    ASSERT_NE(reader, nullptr);
    // One pixel inside the right edge keeps the pointer on the text while still taking in the last
    // letter.
    QTest::mouseMove(cells, text.topRight().toPoint() + QPoint(-1, int(text.height() / 2)));
    QTest::mouseRelease(cells, Qt::LeftButton, {}, text.topRight().toPoint() + QPoint(-1, int(text.height() / 2)));
    EXPECT_EQ(reader->selectedText(), QStringLiteral("piercing"));
    EXPECT_TRUE(reader->hasFocus());
    saveScreenshot(window, QStringLiteral("table-cell-reader"));

    QApplication::clipboard()->clear();
    QTest::keyClick(reader, Qt::Key_C, Qt::ControlModifier); // Edit ▸ Copy's shortcut
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("piercing"));
    // Selecting and copying in preview must leave the page file untouched.
    EXPECT_EQ(readFile(page(QStringLiteral("README.md"))), initial);

    // A click into the page's text takes the focus and the reader goes.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_TRUE(waitForCondition([&] { return !cells->reader(); }));
}

} // namespace
} // namespace Tarvel
