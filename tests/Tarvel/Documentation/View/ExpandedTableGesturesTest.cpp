/*
 * Drives the expanded table of a page through real mouse and key events and checks the result in
 * the widgets, in the page's bytes and in the file on disk. Each test has a README.md on disk
 * first, then launches the window, either through expand() or by itself. Filters, cell edits and
 * row moves are made in the grid, read back from the page document at once, and then awaited in
 * the file. Body rows are numbered from 0 in the table itself, but positions in the grid count the
 * header as row 0 and then only the rows the filter lets through.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/ExpandedTable.h"
#include "Preview/View/Tables/ExpandedTableView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRailsView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Inspector/View/ExpandedTablePane.h"
#include "Tarvel/Inspector/View/TableWindow.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

void saveScreenshot(QWidget *window, const QString &name)
{
    // An unset variable reads as an empty string, so ordinary runs grab nothing. The folder has to
    // exist already, since saving a pixmap does not create it; the result of the save is not
    // checked, so a picture never decides a test.
    if (const QString folder = qEnvironmentVariable("TARVEL_SCREENSHOTS"); !folder.isEmpty())
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which in a polling wait just means no match
    // yet. Without the Text flag no line ends are translated, so the bytes compare exactly with
    // those of the document.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A table wider than the page's column, so that its bar offers to expand it.
QByteArray widePage()
{
    QByteArray bytes = "# Field Guide\n\n| Tool | Purpose | Platform | Licence | Notes on installing it | Where |\n"
                       "|---|---|---|---|---|---|\n";
    // The order fixes the body row numbers the tests expect: hammer 0, saw 1, drill 2, plane 3,
    // chisel 4. The filter texts rely on the other cells too: "dri" and "saw" occur in no other
    // column.
    const char *tools[] = {"hammer", "saw", "drill", "plane", "chisel"};
    for (const char *tool : tools)
        bytes += QByteArray("| ") + tool + " | shaping wood and more | every platform there is | free to use "
                 "| read the long notes first | the shed |\n";
    // The empty line ends the table, so the closing paragraph is not taken as a sixth row.
    return bytes + "\nAfter the table.\n";
}

// The expanded table in the real window: opened from the table's button, filtered,
// edited with one undo step of the page, and opened in a window that comes back.
class ExpandedTableGestures : public GuideWindowTest
{
protected:
    void SetUp() override
    {
        GuideWindowTest::SetUp();
        // Written before any launch, because the window is started later by expand() or by the
        // test. A test that needs other contents overwrites the file before it launches.
        writeText(page(QStringLiteral("README.md")), widePage());
    }

    // Gives null as long as the window, the page area, its view or the table is missing, so it can
    // be polled while the page is still being built. Callers look the table up anew on each poll
    // and do not hold on to an earlier widget.
    TableAttachmentView *tableInPage()
    {
        auto *area = window ? window->findChild<PageAreaView *>() : nullptr;
        PageTextView *view = area ? area->visualView() : nullptr;
        return view ? view->findChild<TableAttachmentView *>() : nullptr;
    }

    // Launches the window, waits for the table's expand button, clicks it and waits for the pane.
    // Null means that the launch failed or that the button or the pane never appeared, so callers
    // assert on the result before using it.
    ExpandedTablePane *expand()
    {
        window = launchWithEditorColumns();
        if (!window)
            return nullptr;
        window->resize(1000, 700);
        TableAttachmentView *table = nullptr;
        waitForCondition([&] {
            table = tableInPage();
            return table && table->isVisible() && table->bar()->expandButton()->isVisible();
        });
        // The wait above ends on success or when its time is up, and its result is not used, so
        // the condition is tested again before the click.
        if (!table || !table->bar()->expandButton()->isVisible())
            return nullptr;
        QTest::mouseClick(table->bar()->expandButton(), Qt::LeftButton);
        ExpandedTablePane *pane = nullptr;
        waitForCondition([&] {
            pane = window->findChild<ExpandedTablePane *>();
            // Being visible is not enough: the tests read labels, rows and cell frames straight
            // away, so the pane must also be rendered and have its table.
            return pane && pane->isVisible() && pane->isRendered() && pane->table()->table().has_value();
        });
        return pane;
    }

    // Set by expand() or by a test that launches by itself. After quitAndTearDown() it has to be
    // assigned from a new launch before it is used again.
    DocumentationWindow *window = nullptr;
};

TEST_F(ExpandedTableGestures, TheExpandButtonShowsTheTableOverThePageAreaAndAFilterNarrowsIt)
{
    ExpandedTablePane *pane = expand();
    ASSERT_NE(pane, nullptr);
    // The value is the table's place among the tables of the page, counted from 0.
    EXPECT_EQ(window->presentation()->expandedTable(), 0);
    auto *area = window->findChild<PageAreaView *>();
    EXPECT_EQ(pane->parentWidget(), area);
    // A widget's geometry is in its parent's coordinates, so being equal to the parent's own rect
    // means the pane covers the whole page area.
    EXPECT_EQ(pane->geometry(), area->rect());
    ExpandedTable *shell = pane->table();
    EXPECT_EQ(shell->countLabel()->text(), QStringLiteral("5 of 5 rows · 6 columns"));
    EXPECT_TRUE(shell->openButton()->isVisible());

    QTest::keyClicks(shell->filterField(), QStringLiteral("dri"));
    EXPECT_EQ(shell->countLabel()->text(), QStringLiteral("1 of 5 rows · 6 columns"));
    // The list holds body rows of the full table, not places in the filtered view: drill is the
    // only row shown, yet it is listed as 2.
    EXPECT_EQ(shell->grid()->configuration()->rows, (QList<qint64>{2}));
    saveScreenshot(window, QStringLiteral("expanded-table-filtered"));
    // View ▸ Zoom In acts on the expanded table's model, as the menu does it; the
    // pane stays, with its filter.
    window->presentation()->expandedTableModel()->zoomIn();
    Q_EMIT window->presentation()->expandedTableModelChanged();
    EXPECT_EQ(window->findChild<ExpandedTablePane *>(), pane);
    EXPECT_NEAR(shell->grid()->configuration()->zoom, 1.1, 1e-9);
    EXPECT_EQ(shell->grid()->configuration()->rows, (QList<qint64>{2}));

    // Escape in the filter field gives the page back.
    QTest::keyClick(shell->filterField(), Qt::Key_Escape);
    EXPECT_FALSE(window->presentation()->expandedTable().has_value());
    // The presentation drops the table at once, while the widget may go only once events are
    // processed, hence the wait.
    EXPECT_TRUE(waitForCondition([&] { return !window->findChild<ExpandedTablePane *>(); }));
}

// Keys typed right after the expand button go to the filter field, not nowhere.
TEST_F(ExpandedTableGestures, KeysTypedAfterExpandingFilterTheRows)
{
    ExpandedTablePane *pane = expand();
    ASSERT_NE(pane, nullptr);
    ExpandedTable *shell = pane->table();
    // The keys below go to whatever widget has the focus, not to the filter field by name, so the
    // test really covers where typing ends up.
    ASSERT_EQ(window->focusWidget(), shell->filterField());
    QTest::keyClicks(window->focusWidget(), QStringLiteral("dri"));
    EXPECT_EQ(shell->countLabel()->text(), QStringLiteral("1 of 5 rows · 6 columns"));
}

// Expanding a table hides the sidebar for a time: a quit meanwhile keeps the user's
// own columns for the next start.
TEST_F(ExpandedTableGestures, QuittingWithATableExpandedKeepsTheSidebarForTheNextStart)
{
    ExpandedTablePane *pane = expand();
    ASSERT_NE(pane, nullptr);
    // Without this check the test would pass even if expanding never hid the sidebar, and the
    // restart would prove nothing.
    ASSERT_FALSE(window->presentation()->isSidebarShown());
    quitAndTearDown();
    window = launchWithEditorColumns();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->presentation()->isSidebarShown()) << "the sidebar stayed hidden after the restart";
    EXPECT_FALSE(window->presentation()->expandedTable().has_value());
}

TEST_F(ExpandedTableGestures, ExpandTableOfTheViewMenuExpandsTheTableClickedInThePage)
{
    // A small table of two columns, opened without expand() because the menu's command is under
    // test, not the button on the table's bar.
    writeText(page(QStringLiteral("README.md")), "# Field Guide\n\nIntro.\n\n| A | B |\n|---|---|\n| one | two |\n");
    window = launchWithEditorColumns();
    ASSERT_NE(window, nullptr);
    TableAttachmentView *table = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        table = tableInPage();
        return table && table->isVisible();
    }));
    // No table is current until one is clicked, and the command below depends on that click to
    // know which table to expand.
    EXPECT_FALSE(window->presentation()->currentTable().has_value());
    QTest::mouseClick(table->grid(), Qt::LeftButton, {}, table->grid()->cellFrame(1, 0).center().toPoint());
    EXPECT_EQ(window->presentation()->currentTable(), 0);
    window->presentation()->toggleExpandedTable(); // what the menu item runs
    ASSERT_TRUE(waitForCondition([&] {
        auto *pane = window->findChild<ExpandedTablePane *>();
        return pane && pane->isRendered() && pane->table()->table().has_value();
    }));
    EXPECT_EQ(window->findChild<ExpandedTablePane *>()->table()->countLabel()->text(),
              QStringLiteral("1 of 1 row · 2 columns"));
}

TEST_F(ExpandedTableGestures, AnEditInTheExpandedTableIsOneUndoStepOfThePageAndShowsInIt)
{
    ExpandedTablePane *pane = expand();
    ASSERT_NE(pane, nullptr);
    ExpandedTableView *grid = pane->table()->grid();
    QTest::keyClicks(pane->table()->filterField(), QStringLiteral("saw"));
    // Position {1, 0} is the first body row shown, in the first column. Under this filter that is
    // saw, body row 1 of the table; without the filter it would be hammer.
    const std::optional<QRectF> cell = grid->cellFrame({1, 0});
    ASSERT_TRUE(cell.has_value());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell->center().toPoint());
    ASSERT_NE(grid->cellEditor(), nullptr);
    EXPECT_EQ(grid->cellEditor()->toPlainText().trimmed(), QStringLiteral("saw"));
    // The page's own cell editor: every keystroke is in the page at once.
    QTest::keyClick(grid->cellEditor(), Qt::Key_Home);
    QTest::keyClicks(grid->cellEditor(), QStringLiteral("bow "));
    const QByteArray edited = QByteArray(widePage()).replace("| saw |", "| bow saw |");
    // Edits reach the document at once and the file only later, so its bytes are compared directly
    // and the file is awaited.
    const std::shared_ptr<PageDocument> document = pane->document();
    EXPECT_EQ(document->bytes(), edited);
    // Escape closes the editor, not the pane.
    QTest::keyClick(grid->cellEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid->cellEditor(), nullptr);
    EXPECT_TRUE(window->presentation()->expandedTable().has_value());
    EXPECT_EQ(document->bytes(), edited);
    // Kept shown under the filter although it still matches; the page shows it at once.
    EXPECT_EQ(grid->configuration()->rows, (QList<qint64>{1}));
    ASSERT_TRUE(waitForCondition([&] { return fileBytes(page(QStringLiteral("README.md"))) == edited; }));
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Typing"));
    // The page under the pane shows the edit too.
    EXPECT_TRUE(waitForCondition([&] {
        TableAttachmentView *inPage = tableInPage();
        // The size and the empty cell are checked first, because a poll may come while the table
        // is being rebuilt, and indexing a missing row or taking the first run of an empty cell is
        // not allowed.
        return inPage && inPage->table().rows.size() == 5 && !inPage->table().rows[1][0].isEmpty()
               && inPage->table().rows[1][0].first().text == QStringLiteral("bow saw");
    }));

    // The editor is closed by now, so the key goes to the grid. One press has to take back all
    // four typed characters, "bow" and the space.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->bytes(), widePage());
    ASSERT_TRUE(waitForCondition([&] { return fileBytes(page(QStringLiteral("README.md"))) == widePage(); }));
    // The grid shows the page as it is again.
    ASSERT_TRUE(waitForCondition([&] {
        const auto &table = pane->table()->table();
        return table && !table->rows.isEmpty() && table->rows[1][0].first().text == QStringLiteral("saw");
    }));
}

TEST_F(ExpandedTableGestures, ACellEditedUnderAFilterWalksTheShownRowsWritesThePageAndUndoesInOneStep)
{
    // Two saws with a drill between them; the filter hides the drill.
    const QByteArray original = QByteArray(widePage()).replace("| plane |", "| bow saw |");
    writeText(page(QStringLiteral("README.md")), original);
    ExpandedTablePane *pane = expand();
    ASSERT_NE(pane, nullptr);
    ExpandedTableView *grid = pane->table()->grid();
    QTest::keyClicks(pane->table()->filterField(), QStringLiteral("saw"));
    ASSERT_EQ(grid->configuration()->rows, (QList<qint64>{1, 3}));
    const auto cellText = [&] { return grid->cellEditor() ? grid->cellEditor()->toPlainText().trimmed() : QString(); };

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellFrame({1, 0})->center().toPoint());
    ASSERT_NE(grid->cellEditor(), nullptr);
    ASSERT_TRUE(grid->cellEditor()->hasFocus());
    QTest::keyClick(grid->cellEditor(), Qt::Key_End);
    QTest::keyClicks(grid->cellEditor(), QStringLiteral("|x"));
    // The editor lies over its cell in the grid.
    const QWidget *frame = grid->cellEditor()->parentWidget();
    // The frame's geometry is relative to its parent, so the parent's own position is added to get
    // coordinates that compare with the cell's frame. Only the top left corner is compared; the
    // size of the editor is left open.
    const QRect over = frame->geometry().translated(frame->parentWidget()->pos());
    EXPECT_EQ(over.topLeft(), grid->cellFrame({1, 0})->toAlignedRect().topLeft());
    saveScreenshot(window, QStringLiteral("expanded-table-cell-editor"));
    // Down goes to the next row shown, past the drill; Shift-Tab back to the last
    // cell of the row before.
    QTest::keyClick(grid->cellEditor(), Qt::Key_Down);
    // Positions count shown rows: {2, 0} is bow saw, body row 3 of the table. Stepping back from
    // its first column then lands on {1, 5}, the last of the six columns in the saw row.
    EXPECT_EQ(grid->editingCell(), (TableCellPosition{2, 0}));
    EXPECT_EQ(cellText(), QStringLiteral("bow saw"));
    QTest::keyClick(grid->cellEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->editingCell(), (TableCellPosition{1, 5}));
    EXPECT_EQ(cellText(), QStringLiteral("the shed"));
    QTest::keyClick(grid->cellEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid->cellEditor(), nullptr);

    // The typed pipe is escaped so that the row keeps its cells; one undo step.
    const QByteArray edited = QByteArray(original).replace("| saw |", "| saw\\|x |");
    const std::shared_ptr<PageDocument> document = pane->document();
    EXPECT_EQ(document->bytes(), edited);
    ASSERT_TRUE(waitForCondition([&] { return fileBytes(page(QStringLiteral("README.md"))) == edited; }));
    EXPECT_EQ(grid->configuration()->rows, (QList<qint64>{1, 3}));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->bytes(), original);
    ASSERT_TRUE(waitForCondition([&] { return fileBytes(page(QStringLiteral("README.md"))) == original; }));

    // A change of the page from elsewhere while a cell is open: the next keystroke
    // is written nowhere, and the editor never lands on another cell.
    ASSERT_TRUE(waitForCondition([&] { return grid->shownTable() && grid->shownTable()->rows[0][0].first().text == u"saw"; }));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellFrame({2, 0})->center().toPoint());
    ASSERT_NE(grid->cellEditor(), nullptr);
    const QByteArray intro = "Intro.\n\n";
    // Puts 8 bytes in front of everything, so each offset the open editor was started with is now
    // 8 short. A keystroke written at the old place would damage the text before the cell.
    document->replace(0, 0, intro, QStringLiteral("Typing"), false);
    QTest::keyClick(grid->cellEditor(), Qt::Key_Q);
    EXPECT_EQ(document->bytes(), intro + original);
    ASSERT_TRUE(waitForCondition([&] {
        // Either outcome is accepted: the editor has closed, or it is still on the same cell with
        // the text unchanged.
        return !grid->cellEditor() || (grid->editingCell() == TableCellPosition{2, 0} && cellText() == u"bow saw");
    }));
    EXPECT_EQ(document->bytes(), intro + original);
}

// A wide table of tools, hand or power tools, in the order given.
QByteArray toolsPage(const QList<QByteArray> &tools)
{
    QByteArray bytes = "# Field Guide\n\n| Tool | Kind | Purpose | Platform | Notes on installing it | Where |\n"
                       "|---|---|---|---|---|---|\n";
    for (const QByteArray &tool : tools) {
        // The kind follows from the tool's name, not from its place, so calling this with the
        // names in another order gives exactly the bytes expected after a row has moved.
        const QByteArray kind = tool == "saw" || tool == "plane" ? "power" : "hand";
        bytes += "| " + tool + " | " + kind + " | shaping wood and more | every platform there is "
                 "| read the long notes first | the shed |\n";
    }
    return bytes + "\nAfter the table.\n";
}

TEST_F(ExpandedTableGestures, DraggingAFilteredRowOnTheRailMovesItsRowOfThePageAsOneUndoStep)
{
    const QByteArray before = toolsPage({"hammer", "saw", "drill", "plane", "chisel"});
    writeText(page(QStringLiteral("README.md")), before);
    ExpandedTablePane *pane = expand();
    ASSERT_NE(pane, nullptr);
    ExpandedTableView *grid = pane->table()->grid();
    // "power": saw and plane, body rows 1 and 3 of the table.
    QTest::keyClicks(pane->table()->filterField(), QStringLiteral("power"));
    ASSERT_EQ(grid->configuration()->rows, (QList<qint64>{1, 3}));
    const std::optional<QRectF> cell = grid->cellFrame({1, 0});
    ASSERT_TRUE(cell.has_value());
    // The click puts the grid to work on a cell first; the rails are then expected to be there and
    // visible for the drag.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell->center().toPoint());
    TableRailsView *rails = grid->controller().rails();
    ASSERT_NE(rails, nullptr);
    ASSERT_TRUE(rails->isVisible());
    // Plane, shown second, dragged above saw, shown first.
    std::optional<QPoint> from;
    for (const auto &segment : rails->railsGeometry()->segments())
        if (segment.line == TableLineSelection::row(2))
            from = segment.rect.center().toPoint();
    ASSERT_TRUE(from.has_value());
    // Aims one pixel above the top of the first body row shown, which is saw. The row cells are
    // measured without the rail, so its width is added to get a position in the rails widget.
    const QPoint to(8, int(TableRails::railWidth + rails->railsGeometry()->rowCells.at(1)->top() - 1));
    QTest::mousePress(rails, Qt::LeftButton, {}, *from);
    // A short move comes before the jump to the target, so that the rails see a drag under way and
    // not just a press and a release.
    QTest::mouseMove(rails, *from - QPoint(0, 4));
    QTest::mouseMove(rails, to);
    saveScreenshot(window, QStringLiteral("expanded-table-rails-drag"));
    QTest::mouseRelease(rails, Qt::LeftButton, {}, to);

    // Plane lands directly before saw, and the rows hidden by the filter keep their order: hammer,
    // plane, saw, drill, chisel.
    const QByteArray moved = toolsPage({"hammer", "plane", "saw", "drill", "chisel"});
    const std::shared_ptr<PageDocument> document = pane->document();
    EXPECT_EQ(document->bytes(), moved);
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Move Row"));
    ASSERT_TRUE(waitForCondition([&] { return fileBytes(page(QStringLiteral("README.md"))) == moved; }));
    ASSERT_TRUE(grid->controller().lineSelection().has_value());
    EXPECT_EQ(grid->controller().lineSelection()->line, TableLineSelection::row(2));
    EXPECT_EQ(rails->selection(), TableLineSelection::row(1));

    // One undo step of the page puts it back.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->bytes(), before);
    EXPECT_TRUE(waitForCondition([&] { return fileBytes(page(QStringLiteral("README.md"))) == before; }));
}

TEST_F(ExpandedTableGestures, ATableWindowOpensFromThePaneAndComesBackAfterARestart)
{
    ExpandedTablePane *pane = expand();
    ASSERT_NE(pane, nullptr);
    QTest::mouseClick(pane->table()->openButton(), Qt::LeftButton);
    EXPECT_FALSE(window->presentation()->expandedTable().has_value()) << "the pane gives way to the window";
    TableWindow *tableWindow = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        // The cast gives null for no window or one of another type, so the wait goes on until the
        // table window is up and its pane rendered.
        tableWindow = qobject_cast<TableWindow *>(visibleWindow(QStringLiteral("tableWindow")));
        return tableWindow && tableWindow->pane() && tableWindow->pane()->isRendered();
    }));
    EXPECT_EQ(tableWindow->entry().route.page, QStringLiteral("README.md"));
    EXPECT_EQ(tableWindow->entry().route.ordinal, 0);
    EXPECT_EQ(tableWindow->entry().route.editable, true);
    // The table already has its own window here, so the button that opens one is not offered.
    EXPECT_FALSE(tableWindow->pane()->table()->openButton()->isVisible());
    EXPECT_EQ(tableWindow->subtitleLabel()->text(), QStringLiteral("Table in Field Guide"));
    EXPECT_GE(tableWindow->minimumWidth(), 600);
    saveScreenshot(tableWindow, QStringLiteral("table-window"));
    // Copied by value, because the window it comes from does not outlast the quit below.
    const TableWindowSession::Entry before = tableWindow->entry();

    quitAndTearDown();
    // Meanwhile a table was added above it: the window still finds its own table.
    writeText(page(QStringLiteral("README.md")),
              QByteArray(widePage()).replace("# Field Guide\n\n", "# Field Guide\n\n| New | Table |\n|---|---|\n| a | b |\n\n"));
    // Nothing opens the table window by hand this time; it has to come back from the saved
    // session.
    window = launchWithEditorColumns();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForCondition([&] {
        tableWindow = qobject_cast<TableWindow *>(visibleWindow(QStringLiteral("tableWindow")));
        return tableWindow && tableWindow->pane() && tableWindow->pane()->isRendered();
    }));
    EXPECT_EQ(tableWindow->entry().route.page, before.route.page);
    // Tells the two tables apart: the one added above has 1 row and 2 columns, so these counts can
    // come only from the original table.
    EXPECT_EQ(tableWindow->pane()->table()->countLabel()->text(), QStringLiteral("5 of 5 rows · 6 columns"));
    // The added table is now number 0, so the restored entry must have moved from 0 to 1, and the
    // pane must agree with it.
    EXPECT_EQ(tableWindow->entry().route.ordinal, 1);
    EXPECT_EQ(tableWindow->pane()->ordinal(), 1);
}

} // namespace
} // namespace Tarvel
