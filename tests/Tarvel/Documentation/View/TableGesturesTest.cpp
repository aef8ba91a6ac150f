/*
 * Opens a Markdown page with a table in the real window, sends it clicks, keys, wheel turns and
 * drags, and checks what is drawn or which bytes reach the page file. The first fixture covers
 * display, links and scrolling; the others edit cells and rows through the table controller. A
 * fixture's window and view are set when its page is opened, so that call comes first in a test.
 * The editing tests run on a manual clock, and asking for the saved bytes moves it on until the
 * file changes. Grid row 0 is the header, so body rows count from 1.
 */
#include "Documentation/View/TablePageWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/View/PageFormatBar.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableRailsView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"
#include "Tarvel/Commands/CommandID.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QWheelEvent>

#include <cstdlib>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// A picture of the window for review when TARVEL_SCREENSHOTS names a folder.

// Tables in the real window: drawn as tables, scrolled sideways, their links opened.
class TableGestures : public GuideWindowTest
{
protected:
    // Writes the page before the launch, so that the window loads the table from the file, then
    // waits for the table's view. Null when the window did not open or no table view turned up;
    // the tests assert on it before going on.
    TableAttachmentView *open(const QByteArray &bytes)
    {
        writeText(page(QStringLiteral("README.md")), bytes);
        window = launchWithEditorColumns();
        if (!window)
            return nullptr;
        auto *area = window->findChild<PageAreaView *>();
        view = area ? area->visualView() : nullptr;
        TableAttachmentView *table = nullptr;
        waitForCondition([&] {
            table = view ? view->findChild<TableAttachmentView *>() : nullptr;
            return table && table->isVisible();
        });
        return table;
    }

    // The bottom of the paragraph above a table that ends "… the table below.", in
    // the viewport.
    std::optional<double> paragraphBottom() const
    {
        // The search takes the first "below" in the document, so text put above the paragraph must
        // not hold that word. A search without a match gives a null cursor, whose block is
        // invalid, hence the empty result.
        const QTextBlock paragraph = view->document()->find(QStringLiteral("below")).block();
        if (!paragraph.isValid())
            return std::nullopt;
        // The layout answers in document coordinates; taking off the scroll value turns them into
        // viewport coordinates. A bottom of 130 with the page scrolled by 50 is 80 in the
        // viewport.
        return view->document()->documentLayout()->blockBoundingRect(paragraph).bottom()
             - view->verticalScrollBar()->value();
    }

    int topInViewport(const QWidget *table) const
    {
        // Going through global coordinates gives the right distance whatever widgets lie between
        // the table and the viewport.
        return table->mapToGlobal(QPoint(0, 0)).y() - view->viewport()->mapToGlobal(QPoint(0, 0)).y();
    }

    // Holds the word "below" that paragraphBottom() searches for, and ends in a blank line so that
    // a table can be appended directly.
    static inline const QByteArray paragraphAboveTable =
        "# Field Guide\n\nA paragraph long enough to wrap onto a second line in the page's column, so "
        "that its last line stands right above the table below.\n\n";

    // Both are null until open() has run; view is the page's visual view inside window.
    DocumentationWindow *window = nullptr;
    PageTextView *view = nullptr;
};

TEST_F(TableGestures, ATableOfThePageIsDrawnWithItsCellsAndItsLinksOpen)
{
    TableAttachmentView *table =
        open("# Field Guide\n\n| Step | Where |\n|---|--:|\n| Install | [install steps](install.md) |\n"
             "| Use `tarvel` | here |\n\nAfter.\n");
    ASSERT_NE(table, nullptr);
    // Cells, not a labelled box.
    EXPECT_EQ(table->tableLayout().columnCount(), 2);
    // The header is not counted here: the two body rows give 2, although the grid has rows 0 to 2.
    EXPECT_EQ(table->tableLayout().rowHeights.size(), 2);
    // Two short columns fit the page's column, so there is nothing to scroll and no bar.
    EXPECT_FALSE(table->bar()->isVisible());
    saveScreenshot(window, QStringLiteral("table-in-page"));
    const QImage picture = table->grid()->grab().toImage();
    // Compares the header's background with that of the first body row, at the same x close to the
    // left edge. An empty or evenly filled box would give equal colours.
    EXPECT_NE(picture.pixelColor(3, 3), picture.pixelColor(3, int(table->grid()->cellFrame(1, 0).center().y())));

    // The middle of the text and not of the cell: the column is right-aligned by its "--:", so the
    // cell's middle could miss the link.
    const QPoint onLink = table->grid()->textRect(1, 1).center().toPoint();
    QTest::mouseClick(table->grid(), Qt::LeftButton, {}, onLink);
    ASSERT_TRUE(waitForCondition([&] { return shows(window, QStringLiteral("install.md")); }));
}

TEST_F(TableGestures, AWideTableScrollsSidewaysUnderItsBar)
{
    QByteArray bytes = "# Field Guide\n\n| one | two | three | four | five | six | seven | eight |\n"
                       "|---|---|---|---|---|---|---|---|\n";
    // The long cells in eight columns make the table wider than the page's column, which is what
    // brings out the bar and its caption.
    for (int row = 0; row < 5; ++row)
        bytes += "| some longer words | in every cell | of this table | that is | much wider | than its column "
                 "| and then some | more of them |\n";
    TableAttachmentView *table = open(bytes + "\nAfter.\n");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->bar()->isVisible());
    EXPECT_TRUE(table->caption().endsWith(QStringLiteral(" · scroll sideways")));
    const QPoint inside = table->grid()->mapTo(window, QPoint(40, 40));
    // A negative x delta scrolls to the right. The angle delta of -120 is one notch of an ordinary
    // wheel; the pixel delta is what a touchpad would report.
    QWheelEvent sideways(table->grid()->mapFrom(window, inside), window->mapToGlobal(inside), QPoint(-60, 0),
                         QPoint(-120, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, so the offset can be checked on the next line without
    // a wait.
    QApplication::sendEvent(table->scrollArea()->viewport(), &sideways);
    EXPECT_GT(table->horizontalOffset(), 0);
    // The first column's frozen copy is expected once the table has moved sideways.
    EXPECT_TRUE(table->frozenColumn()->isVisible());
    saveScreenshot(window, QStringLiteral("table-scrolled"));
}

TEST_F(TableGestures, AWideTablesBarStandsBelowTheParagraphBeforeIt)
{
    QByteArray bytes = paragraphAboveTable
                     + "| Operating System | Architectures | Versions | Support Type | Notes |\n|---|---|---|---|---|\n";
    // Each pass adds two rows, so the table has ten body rows. The footnote mark in a cell has its
    // definition after the table.
    for (int row = 0; row < 5; ++row)
        bytes += "| GNU/Linux | x64 | kernel >= 4.18[^1], glibc >= 2.28 | Tier 1 | e.g. Ubuntu 20.04, Debian 10, RHEL 8 |\n"
                 "| GNU/Linux | x86 | kernel >= 3.10, glibc >= 2.17 | Experimental | Downgraded as of Node.js 10 |\n";
    TableAttachmentView *table = open(bytes + "\nAfter.\n\n[^1]: Older kernel versions may work.\n");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->bar()->isVisible());
    const std::optional<double> paragraph = paragraphBottom();
    ASSERT_TRUE(paragraph.has_value());
    // The cast drops the fraction, because the table's top is a whole pixel: a paragraph ending at
    // 123.6 allows a table starting at 123.
    EXPECT_GE(topInViewport(table), int(*paragraph)) << "the table's bar covers the paragraph's last line";
}

// A view released far off screen leaves its measured height to the layout: the
// bar of a wide table included, so that when it comes back it does not cover the
// paragraph above it.
TEST_F(TableGestures, AWideTableReleasedOffScreenComesBackBelowTheParagraphBeforeIt)
{
    QByteArray bytes = paragraphAboveTable
                     + "| one | two | three | four | five | six | seven | eight |\n|---|---|---|---|---|---|---|---|\n";
    for (int row = 0; row < 5; ++row)
        bytes += "| some longer words | in every cell | of this table | that is | much wider | than its column "
                 "| and then some | more of them |\n";
    // Eighty code blocks make the page long enough for the table to end up far above the viewport,
    // where its view is given up.
    for (int block = 0; block < 80; ++block)
        bytes += "\n```sh\nmake step-" + QByteArray::number(block) + "\n```\n";
    TableAttachmentView *table = open(bytes + "\nAfter.\n");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->bar()->isVisible());
    // The guarded pointer turns null when the view is deleted, which is how the release is seen
    // below. The plain pointer must not be used after that.
    const QPointer<TableAttachmentView> first = table;
    QScrollBar *scroll = view->verticalScrollBar();
    // Down to the end in steps, so that every code header is placed and the table's
    // view is released; the whole page is then laid out again.
    for (int step = 0; step < 40 && scroll->value() < scroll->maximum(); ++step) {
        // One viewport at a time, with events handled in between, so that no stretch of the page
        // is skipped. The maximum can change as blocks are laid out, so it is read again on each
        // pass, and 40 steps bound the loop.
        scroll->setValue(scroll->value() + view->viewport()->height());
        QApplication::processEvents();
    }
    scroll->setValue(scroll->maximum());
    ASSERT_TRUE(waitForCondition([&] { return !first; })) << "the table's view was never released";
    // Marks the whole text as changed, so the layout measures the table's block again while no
    // view exists to tell it the height.
    view->document()->markContentsDirty(0, view->document()->characterCount());
    QApplication::processEvents();
    scroll->setValue(0);
    TableAttachmentView *again = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        // Looked up anew, since the view that comes back is another object than the released one.
        again = view->findChild<TableAttachmentView *>();
        return again && again->isVisible();
    }));
    // Lets pending layout and placing finish before positions are measured.
    QApplication::processEvents();
    const std::optional<double> paragraph = paragraphBottom();
    ASSERT_TRUE(paragraph.has_value());
    EXPECT_GE(topInViewport(again), int(*paragraph)) << "the table's bar covers the paragraph's last line";
}

// Editing a table of the page in the real window: clicks and keys in the cells and
// the Table menu, the page file's bytes checked after the autosave.
class TableEditingGestures : public TablePageWindowTest
{
protected:
    // In grid rows, "Install" is row 1 and "Use" is row 2; the tests' cell numbers rely on this.
    static inline const QByteArray initial =
        "# Field Guide\n\n| Step | Where |\n|---|---|\n| Install | here |\n| Use | there |\n\nAfter.\n";

    TableAttachmentView *open() { return openPage(initial); }

    // Takes grid positions with the header as row 0: on the initial page, row 1 and column 1 is
    // "here".
    void clickCell(TableAttachmentView *table, qint64 row, qint64 column)
    {
        TableRowsCanvas *grid = table->grid();
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellFrame(row, column).center().toPoint());
    }

    // Null while no cell is edited. Ask for it again after a command or a key that moves to
    // another cell, instead of keeping the pointer.
    PageTextView *editor() { return view->tableController().cellEditor(); }

    // Finding the item also announces the Format menu and its submenus as about to open, which
    // brings the item's enabled state up to date.
    QAction *tableItem(CommandID id) { return menuItem(QStringLiteral("Format"), id); }
};

TEST_F(TableEditingGestures, TypingInAClickedCellChangesOnlyThatCell)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    clickCell(table, 1, 1);
    ASSERT_NE(editor(), nullptr);
    // A click selects the cell's whole text, so the typing that follows replaces it instead of
    // adding to it.
    EXPECT_EQ(editor()->textCursor().selectedText(), QStringLiteral("here"));
    QTest::keyClicks(editor(), QStringLiteral("a|b"));
    saveScreenshot(window, QStringLiteral("table-cell-editing"));
    // A bare pipe would end the cell in Markdown, so the typed one is written with a backslash.
    // The whole file is compared, which also shows that the other rows kept their bytes.
    EXPECT_EQ(saved(initial),
              "# Field Guide\n\n| Step | Where |\n|---|---|\n| Install | a\\|b |\n| Use | there |\n\nAfter.\n");
}

TEST_F(TableEditingGestures, TabWalksTheCellsAndAppendsARowAtTheEnd)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    clickCell(table, 2, 0);
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_Tab);
    // The editor is tested first, because there may be none for a moment while the caret moves
    // from one cell to the next.
    ASSERT_TRUE(waitForCondition([&] { return editor() && view->tableController().editedCell()->cell.column == 1; }));
    EXPECT_EQ(editor()->textCursor().selectedText(), QStringLiteral("there"));
    QTest::keyClick(editor(), Qt::Key_Tab);
    // The caret was in the last cell, row 2 and column 1, so this Tab has no cell to go to and
    // appends row 3.
    ASSERT_TRUE(waitForCondition([&] { return editor() && view->tableController().editedCell()->cell.row == 3; }));
    QTest::keyClicks(editor(), QStringLiteral("Share"));
    // The typed word lands in the first column of the new row; its untouched second cell is
    // written as two spaces between pipes.
    EXPECT_EQ(saved(initial), "# Field Guide\n\n| Step | Where |\n|---|---|\n| Install | here |\n| Use | there |\n"
                              "| Share |  |\n\nAfter.\n");
}

TEST_F(TableEditingGestures, ATableMenuCommandIsOneUndoStep)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    QAction *below = tableItem(CommandID::insertRowBelow);
    ASSERT_NE(below, nullptr);
    // No cell is edited yet, so the command is off and its tooltip tells the user what is needed.
    EXPECT_FALSE(below->isEnabled());
    EXPECT_EQ(below->toolTip(), QStringLiteral("Put the caret in a table cell"));
    clickCell(table, 1, 0);
    ASSERT_NE(editor(), nullptr);
    // Fetched a second time because the lookup refreshes the menu, and with it the item's enabled
    // state now that a cell is open.
    below = tableItem(CommandID::insertRowBelow);
    ASSERT_TRUE(below->isEnabled());
    below->trigger();
    const QByteArray inserted =
        "# Field Guide\n\n| Step | Where |\n|---|---|\n| Install | here |\n|  |  |\n| Use | there |\n\nAfter.\n";
    EXPECT_EQ(saved(initial), inserted);
    ASSERT_NE(editor(), nullptr);
    // The caret follows into the new row and stays in its column: from row 1, column 0 to row 2,
    // column 0.
    EXPECT_EQ(view->tableController().editedCell()->cell, (TableCellPosition{2, 0}));
    EXPECT_EQ(window->undoStep(false).name, QStringLiteral("Insert Row Below"));

    QAction *undo = menuItem(QStringLiteral("Edit"), CommandID::undo);
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    // The document in memory goes back first; the file follows at the next autosave.
    EXPECT_TRUE(waitForCondition([&] { return view->cycle().host()->documentBytes() == initial; }));
    // The file holds the inserted row at this point, so the wait has to be for bytes that differ
    // from those and not from the initial ones.
    const QByteArray undone = saved(inserted);
    EXPECT_EQ(undone, initial) << undone.toStdString();
}

TEST_F(TableEditingGestures, TextTypedInAnInsertedRowShowsInTheTable)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    clickCell(table, 1, 0);
    ASSERT_NE(editor(), nullptr);
    QAction *below = tableItem(CommandID::insertRowBelow);
    ASSERT_NE(below, nullptr);
    below->trigger();
    ASSERT_TRUE(waitForCondition([&] { return editor() && view->tableController().editedCell()->cell.row == 2; }));
    QTest::keyClicks(editor(), QStringLiteral("new"));
    // Escape leaves the typed word in place: the bytes expected below still hold it.
    QTest::keyClick(editor(), Qt::Key_Escape);
    const QByteArray written =
        "# Field Guide\n\n| Step | Where |\n|---|---|\n| Install | here |\n| new |  |\n| Use | there |\n\nAfter.\n";
    EXPECT_EQ(saved(initial), written);
    // The page shows what the file holds.
    TableAttachmentView *shown = view->findChild<TableAttachmentView *>();
    ASSERT_NE(shown, nullptr);
    // An empty cell has no runs and gives an empty string. For plain text the first run is the
    // whole cell.
    const auto cellText = [&](qsizetype row) {
        const QList<InlineRun> &runs = shown->grid()->runs(row, 0);
        return runs.isEmpty() ? QString() : runs.front().text;
    };
    EXPECT_TRUE(waitForCondition([&] { return cellText(2) == QStringLiteral("new"); })) << cellText(2).toStdString();
    // "Use" was row 2 and has been pushed down by the inserted row.
    EXPECT_EQ(cellText(3), QStringLiteral("Use"));
    // Three body rows, the header again left out.
    EXPECT_EQ(shown->tableLayout().rowHeights.size(), 3);
    saveScreenshot(window, QStringLiteral("table-inserted-row-typed"));
}

TEST_F(TableEditingGestures, TheFormatBarOfACellSelectionLeavesTheRailsFree)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    clickCell(table, 1, 0);
    ASSERT_NE(editor(), nullptr);
    // The format bar belongs to a selection, and the click has selected the cell's text.
    ASSERT_TRUE(editor()->textCursor().hasSelection());
    TableRailsView *rails = view->tableController().rails();
    ASSERT_NE(rails, nullptr);
    ASSERT_TRUE(waitForCondition([&] { return rails->isVisible(); }));
    QWidget *bar = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        // The window can hold more than one format bar, so the visible one is picked.
        for (auto *each : window->findChildren<PageFormatBar *>())
            if (each->isVisible())
                bar = each;
        return bar != nullptr;
    }));
    saveScreenshot(window, QStringLiteral("table-cell-format-bar"));
    // Bar, rails and cell are all brought into the window's coordinates, since they are compared
    // with each other.
    const QRect shown(bar->mapTo(window, QPoint(0, 0)), bar->size());
    const std::optional<TableRails::Geometry> geometry = rails->railsGeometry();
    ASSERT_TRUE(geometry.has_value());
    for (const auto &segment : geometry->segments()) {
        // The aligned rectangle is rounded outwards: an edge from 10.4 to 20.2 becomes 10 to 21,
        // so a bar touching even part of a pixel of the rail is caught.
        const QRect rail(rails->mapTo(window, segment.rect.toAlignedRect().topLeft()), segment.rect.toAlignedRect().size());
        EXPECT_FALSE(shown.intersects(rail)) << "the bar lies over a rail";
    }
    // And the bar is clear of the cell's selected text, whose text it formats.
    const QRect cell(table->grid()->mapTo(window, table->grid()->cellFrame(1, 0).toAlignedRect().topLeft()),
                     table->grid()->cellFrame(1, 0).toAlignedRect().size());
    EXPECT_FALSE(shown.intersects(cell));
    QToolButton *bold = nullptr;
    // The button is found by the name it gives to assistive technology, so renaming that breaks
    // this test.
    for (auto *button : bar->findChildren<QToolButton *>())
        if (button->accessibleName() == QStringLiteral("Bold"))
            bold = button;
    ASSERT_NE(bold, nullptr);
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_EQ(saved(initial),
              "# Field Guide\n\n| Step | Where |\n|---|---|\n| **Install** | here |\n| Use | there |\n\nAfter.\n");
    // Clicking the bar must not close the cell: the editor is still there after the formatting.
    EXPECT_NE(editor(), nullptr);
}

TEST_F(TableEditingGestures, ARowDraggedOnTheRailMovesAsOneUndoStepAndEscapeCancelsADrag)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    // The rails come with the caret in the table.
    clickCell(table, 1, 0);
    TableRailsView *rails = view->tableController().rails();
    ASSERT_NE(rails, nullptr);
    ASSERT_TRUE(waitForCondition([&] { return rails->isVisible(); }));
    // The middle of the rail's segment for a row or column. A missing one is reported without
    // stopping, since a fatal assertion cannot be used in a function that returns a value.
    const auto segment = [&](const TableLineSelection &line) {
        for (const auto &each : rails->railsGeometry()->segments())
            if (each.line == line)
                return each.rect.center().toPoint();
        ADD_FAILURE() << "no segment";
        return QPoint();
    };
    // The row cells' tops are counted from below the column rail, so its width is added, and the
    // point lies one pixel above the row. For a row starting at 40, y is the rail's width plus 39.
    const auto border = [&](qint64 row) {
        return QPoint(8, int(TableRails::railWidth + rails->railsGeometry()->rowCells.at(row)->top() - 1));
    };

    // Escape mid-drag: nothing moves.
    QTest::mousePress(rails, Qt::LeftButton, {}, segment(TableLineSelection::row(2)));
    QTest::mouseMove(rails, border(1));
    saveScreenshot(window, QStringLiteral("table-rail-drag"));
    // Sent to whichever widget has the focus, as a real key press would be, and not to the rails
    // under the mouse.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::mouseRelease(rails, Qt::LeftButton, {}, border(1));
    // Reads the document directly: no change is expected, so waiting for the file to differ would
    // just run out of time.
    EXPECT_EQ(view->cycle().host()->documentBytes(), initial);

    // Row 2 dropped on the border above row 1.
    QTest::mousePress(rails, Qt::LeftButton, {}, segment(TableLineSelection::row(2)));
    // Two moves, the first six pixels short of the border, so that the drag is under way before it
    // reaches its target.
    QTest::mouseMove(rails, border(1) + QPoint(0, 6));
    QTest::mouseMove(rails, border(1));
    QTest::mouseRelease(rails, Qt::LeftButton, {}, border(1));
    const QByteArray moved = "# Field Guide\n\n| Step | Where |\n|---|---|\n| Use | there |\n| Install | here |\n\nAfter.\n";
    EXPECT_EQ(saved(initial), moved);
    EXPECT_EQ(window->undoStep(false).name, QStringLiteral("Move Row"));
    ASSERT_TRUE(view->tableController().lineSelection().has_value());
    // The selection goes with the moved row, which is now row 1.
    EXPECT_EQ(view->tableController().lineSelection()->line, TableLineSelection::row(1));

    // A click on a column's segment selects the column.
    QTest::mouseClick(rails, Qt::LeftButton, {}, segment(TableLineSelection::column(1)));
    EXPECT_EQ(view->tableController().lineSelection()->line, TableLineSelection::column(1));
    // The rails must show the same selection as the controller holds.
    EXPECT_EQ(rails->selection(), TableLineSelection::column(1));
    saveScreenshot(window, QStringLiteral("table-rail-column"));
}


// A row inserted into a table taller than the page's viewport: the new row's cell
// opens where the edited row was seen, and the page does not jump to the table's end.
enum class RowInsertion { menuBelow, railDot, tabInLastCell };

struct RowInsertionCase
{
    // Also the end of the test's name and of the screenshot's, so it must be unique and made of
    // letters, digits or underscores.
    const char *name;
    RowInsertion how;
    qint64 row; // the clicked cell's, in a table of 150 body rows
    qint64 column;
    bool atTheViewportsBottom = false; // else in its middle when not shown at first

    // Makes the test framework print the case's name in its messages instead of the raw bytes of
    // the struct.
    friend void PrintTo(const RowInsertionCase &c, std::ostream *out) { *out << c.name; }
};

class TallTableRowInsertion : public TablePageWindowTest, public testing::WithParamInterface<RowInsertionCase>
{
protected:
    // The cases that press Tab in the last cell name row 150 outright; change them together with
    // this.
    static constexpr int bodyRows = 150;

    // Numbers the body rows from 1, so that "step 75" is grid row 75.
    static QByteArray tallTable()
    {
        QByteArray bytes = "# Field Guide\n\n| Step | Value |\n|---|---|\n";
        for (int row = 1; row <= bodyRows; ++row)
            bytes += "| step " + QByteArray::number(row) + " | value " + QByteArray::number(row) + " |\n";
        // Text after the table leaves room to scroll: without it, the last rows could not be
        // brought to the middle of the viewport.
        for (int paragraph = 0; paragraph < 40; ++paragraph)
            bytes += "\nAfter " + QByteArray::number(paragraph) + ".\n";
        return bytes;
    }

    // The caret of the open cell editor in the page's viewport.
    QRect caretInViewport() const
    {
        // With no editor open the result is a null rectangle, which the viewport's rectangle does
        // not contain, so the caller's check fails.
        PageTextView *editor = view->tableController().cellEditor();
        if (!editor)
            return {};
        const QRect caret = editor->cursorRect();
        return QRect(editor->viewport()->mapTo(view->viewport(), caret.topLeft()), caret.size());
    }
};

TEST_P(TallTableRowInsertion, TheNewRowsCellOpensInViewAndTypingGoesThere)
{
    const QByteArray initial = tallTable();
    TableAttachmentView *table = openPage(initial);
    ASSERT_NE(table, nullptr);
    QScrollBar *scroll = view->verticalScrollBar();
    TableRowsCanvas *grid = table->grid();
    // The test means something only if the table runs past the viewport.
    ASSERT_GT(grid->cellFrame(bodyRows, 0).bottom(), view->viewport()->height()) << "the table fits the viewport";
    const auto [name, how, row, column, atTheViewportsBottom] = GetParam();
    const int height = view->viewport()->height();
    // Measured before any scrolling; it decides whether the row has to be brought into view.
    const int bottom = grid->mapTo(view->viewport(), grid->cellFrame(row, column).bottomLeft().toPoint()).y();
    if (atTheViewportsBottom || bottom > height) {
        const int y = grid->mapTo(view->viewport(), grid->cellFrame(row, column).center().toPoint()).y();
        // In a viewport 600 high, a cell whose bottom is at 2450 needs 1852 more to stand at the
        // bottom edge, ending at 598. One whose middle is at 2440 needs 2140 more to come to 300.
        scroll->setValue(scroll->value() + (atTheViewportsBottom ? bottom - height + 2 : y - height / 2));
        QApplication::processEvents();
    }
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellFrame(row, column).center().toPoint());
    PageTextView *editor = view->tableController().cellEditor();
    ASSERT_NE(editor, nullptr);
    // The height of the frame around the editor, kept for comparison with the new row's frame.
    const int clickedHeight = editor->parentWidget()->height();
    // Leaves an edit in the open cell, which the insertion has to keep.
    QTest::keyClicks(editor, QStringLiteral("edited"));
    // Taken after the click and the typing, so that scrolling caused by those does not count as a
    // jump.
    const int before = scroll->value();

    switch (how) {
    case RowInsertion::menuBelow: {
        QAction *below = menuItem(QStringLiteral("Format"), CommandID::insertRowBelow);
        ASSERT_NE(below, nullptr);
        ASSERT_TRUE(below->isEnabled());
        below->trigger();
        break;
    }
    case RowInsertion::railDot: {
        TableRailsView *rails = view->tableController().rails();
        ASSERT_NE(rails, nullptr);
        ASSERT_TRUE(waitForCondition([&] { return rails->isVisible(); }));
        std::optional<QPointF> dot;
        // The rails offer several dots; the wanted one is the dot that inserts below the clicked
        // row.
        for (const TableRails::Dot &each : rails->railsGeometry()->dots())
            if (each.insertion == TableRails::Insertion::rowBelow(row))
                dot = each.center;
        ASSERT_TRUE(dot.has_value());
        QTest::mouseClick(rails, Qt::LeftButton, {}, dot->toPoint());
        break;
    }
    // Tab appends a row from the last cell alone, so its cases click row 150, column 1.
    case RowInsertion::tabInLastCell: QTest::keyClick(editor, Qt::Key_Tab); break;
    }
    const qint64 opened = row + 1;
    ASSERT_TRUE(waitForCondition([&] {
        return view->tableController().cellEditor() && view->tableController().editedCell()->cell.row == opened;
    }));
    // The editor is asked for again, since the earlier pointer belongs to the clicked cell.
    QTest::keyClicks(view->tableController().cellEditor(), QStringLiteral("new"));
    QApplication::processEvents();
    // The new cell's one line is edited in a frame as high as the clicked cell's: not
    // over the row under it.
    EXPECT_LE(view->tableController().cellEditor()->parentWidget()->height(), clickedHeight + 1);
    saveScreenshot(window, QStringLiteral("tall-table-row-inserted-") + QLatin1String(name));

    // A small scroll is allowed, as the new row may lie just under the viewport's edge. Half a
    // viewport is the limit.
    EXPECT_LT(std::abs(scroll->value() - before), view->viewport()->height() / 2)
        << "the page jumped from " << before << " to " << scroll->value() << " of " << scroll->maximum();
    const QRect shown = caretInViewport();
    EXPECT_TRUE(view->viewport()->rect().contains(shown))
        << "the cell's caret at " << shown.y() << " is outside the viewport of height " << view->viewport()->height();

    // The clicked cell's text replaced, the new row under it, nothing else changed.
    const QByteArray number = QByteArray::number(row);
    const QByteArray edited = column == 0 ? "| edited | value " + number + " |\n" : "| step " + number + " | edited |\n";
    // The column comes from the controller because the ways differ: Tab goes on to the first
    // column, while the menu keeps the clicked one.
    const QByteArray added =
        view->tableController().editedCell()->cell.column == 0 ? "| new |  |\n" : "|  | new |\n";
    // The closing " |" matters for short numbers: without it, "step 7" would also match "step 75".
    const qsizetype at = initial.indexOf("| step " + number + " |");
    const qsizetype end = initial.indexOf('\n', at) + 1;
    // For row 3, column 0 the old line gives way to "| edited | value 3 |" followed by "| new |
    // |"; the bytes before and after it must be the initial ones.
    EXPECT_EQ(saved(initial), initial.left(at) + edited + added + initial.mid(end));
}

// Each way is tried at different heights of the table. The last argument puts the clicked row at
// the viewport's bottom edge, where the new row would otherwise open out of sight.
INSTANTIATE_TEST_SUITE_P(Ways, TallTableRowInsertion,
                         testing::Values(RowInsertionCase{"menuBelowNearTheTop", RowInsertion::menuBelow, 3, 0},
                                         RowInsertionCase{"menuBelowMidTable", RowInsertion::menuBelow, 75, 1},
                                         RowInsertionCase{"railDotNearTheTop", RowInsertion::railDot, 3, 0},
                                         RowInsertionCase{"railDotMidTable", RowInsertion::railDot, 75, 0},
                                         RowInsertionCase{"menuBelowAtTheViewportsBottom", RowInsertion::menuBelow, 75, 0, true},
                                         RowInsertionCase{"tabInLastCell", RowInsertion::tabInLastCell, 150, 1},
                                         RowInsertionCase{"tabInLastCellAtTheViewportsBottom", RowInsertion::tabInLastCell, 150, 1, true}),
                         [](const testing::TestParamInfo<RowInsertionCase> &info) { return info.param.name; });

} // namespace
} // namespace Tarvel
