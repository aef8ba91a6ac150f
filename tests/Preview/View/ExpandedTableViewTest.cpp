/*
 * Drives an expanded table with synthetic mouse and key events and checks what it shows and what
 * it writes into the page. The page is a byte array: the view reads it through the editing
 * callbacks, reports a change to onEdit as a byte range with its replacement, and gets the table
 * back from renderNow. Two row numberings meet here, shown rows after filtering and source rows of
 * the whole table; both count the header as 0, while the configuration's list of rows counts body
 * rows from 0. Further tests cover the rails beside the grid and the shell with its filter, count
 * and zoom.
 */
#include "Preview/View/Tables/ExpandedTable.h"
#include "Preview/View/Tables/ExpandedTableView.h"

#include "Preview/PageText/PageText.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/Tables/SpreadsheetData.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/CellTextReader.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRailsView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

// Renders the whole page in a host of its own and takes the table found in its text, so the cells
// carry the byte ranges of exactly these bytes. Without a table the test is marked failed and an
// empty one returned; ASSERT cannot be used here, as it needs a function that returns nothing.
RenderBlock::Table tableOf(const QByteArray &bytes)
{
    MemoryPageHost host(bytes);
    const auto found = findTableAttachment(0, host.renderCurrent()->pageText.string);
    EXPECT_TRUE(found.has_value());
    return found ? found->first : RenderBlock::Table{};
}

// The text of the open cell editor, without the line break that ends it.
QString editorText(const ExpandedTableView &view)
{
    // An empty result can mean an empty cell or no editor at all; compare editingCell too where
    // the difference matters.
    PageTextView *editor = view.cellEditor();
    if (!editor)
        return {};
    QString text = editor->toPlainText();
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Eight body rows "r0" … "r7" under a two-column header.
QByteArray eightRows()
{
    // The heading puts the table away from byte 0 and the closing paragraph puts text after it, so
    // a range counted from the table's start would hit the wrong bytes. Body row n is source row n
    // + 1: "r5" stands in source row 6.
    QByteArray bytes = "# Page\n\n| Name | Value |\n|---|---|\n";
    for (int row = 0; row < 8; ++row)
        bytes += "| r" + QByteArray::number(row) + " | v" + QByteArray::number(row) + " |\n";
    return bytes + "\nAfter.\n";
}

struct MappingCase
{
    const char *name;
    // Counted with the header as 0.
    qint64 source;
    // Empty when the filter hides the source row or the table has no such row.
    std::optional<qint64> shown;
};

TEST(ExpandedTableViewTest, FilteredRowsMapBetweenShownAndSourceRows)
{
    // Body rows, so the header adds one on the way to a source row: shown row 1 is body row 2 and
    // source row 3, shown row 2 is body row 5 and source row 6.
    const QList<qint64> rows{2, 5};
    EXPECT_EQ(ExpandedTableView::sourceRow(0, rows), 0);
    EXPECT_EQ(ExpandedTableView::sourceRow(1, rows), 3);
    EXPECT_EQ(ExpandedTableView::sourceRow(2, rows), 6);
    EXPECT_EQ(ExpandedTableView::sourceRow(3, rows), 3) << "past the shown rows: unchanged";
    const MappingCase cases[] = {
        {"header", 0, 0}, {"first shown", 3, 1}, {"second shown", 6, 2}, {"filtered out", 4, std::nullopt},
        {"before any shown", 1, std::nullopt}, {"past the table", 9, std::nullopt},
    };
    // The way back subtracts the header first: source row 6 is body row 5, second in the list, so
    // shown row 2. Source row 4 is body row 3, which is not in the list.
    for (const MappingCase &c : cases)
        EXPECT_EQ(ExpandedTableView::shownRow(c.source, rows), c.shown) << c.name;
}

TEST(ExpandedTableViewTest, AClickInTheSecondShownRowOfAFilteredTableOpensSourceRowSix)
{
    const QByteArray bytes = eightRows();
    // The copy that the edits change. The original stays as it was, so that offsets can be looked
    // up in it after typing.
    QByteArray page = bytes;
    ExpandedTableEditing editing;
    editing.bytes = [&] { return page; };
    struct Edit
    {
        ByteRange range;
        QByteArray bytes;
        bool typing = false;
    };
    QList<Edit> edits;
    // Applies the edit before returning, so the next read of the bytes already has it. The number
    // returned is the count of edits so far and therefore differs for each one.
    editing.onEdit = [&](ByteRange range, const QByteArray &replacement, const QString &, bool typing) -> qint64 {
        edits.append({range, replacement, typing});
        page.replace(range.start, range.size(), replacement);
        return edits.size();
    };
    // Renders the bytes it is handed, which gives the view fresh source ranges right after an
    // edit.
    editing.renderNow = [](const QByteArray &source) -> std::optional<RenderBlock::Table> { return tableOf(source); };
    std::optional<PageEditing::Context> reported;
    editing.onContext = [&](const PageEditing::Context &context) { reported = context; };
    ExpandedTableView view;
    view.resize(600, 400);
    view.setEditing(editing);
    view.apply({tableOf(bytes), {2, 5}, true, true, 1.0});
    // The menus hear of the whole table, header included, though the filter hides rows.
    ASSERT_TRUE(reported.has_value());
    EXPECT_TRUE(reported->inTable);
    EXPECT_FALSE(reported->tableCell.has_value());
    // Eight body rows and the header; the filtered view would give 3.
    EXPECT_EQ(reported->tableRows, 9);
    EXPECT_EQ(reported->tableColumns, 2);
    view.show();
    // Both the position asked for and the frame returned are the shown ones: row 2 is the second
    // row under the header, and the frame is in viewport coordinates, ready for the click.
    const std::optional<QRectF> second = view.cellFrame({2, 1});
    ASSERT_TRUE(second.has_value());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, second->center().toPoint());
    ASSERT_NE(view.cellEditor(), nullptr);
    EXPECT_EQ(view.editingCell(), (TableCellPosition{2, 1}));
    EXPECT_EQ(editorText(view), QStringLiteral("v5")) << "body row 5 is source row 6";
    EXPECT_EQ(view.cellEditor()->textCursor().position(), 2) << "the caret under the click, past the text";

    // One character typed: the edit names only the insertion point, as a keystroke.
    QTest::keyClick(view.cellEditor(), Qt::Key_X);
    ASSERT_EQ(edits.size(), 1);
    // The end of "v5" in the bytes before the edit. Start and end of the expected range are equal:
    // nothing is replaced, so undo and the caret are not burdened with the whole cell.
    const qsizetype at = bytes.indexOf("v5") + 2;
    EXPECT_EQ(edits[0].range, (ByteRange{at, at}));
    EXPECT_EQ(edits[0].bytes, QByteArray("x"));
    EXPECT_TRUE(edits[0].typing);
    // The edited row stays shown; a typed pipe is escaped so the row keeps its cells.
    ASSERT_TRUE(view.configuration().has_value());
    // The list still names body rows 2 and 5 after the edit was rendered.
    EXPECT_EQ(view.configuration()->rows, (QList<qint64>{2, 5}));
    ASSERT_TRUE(view.openCell({1, 0}));
    EXPECT_EQ(view.editingCell(), (TableCellPosition{1, 0}));
    // Opening a cell this way selects its text, so the typing replaces "r2" instead of adding to
    // it. The pipe reaches the page with a backslash before it; bare, it would split the row into
    // three cells.
    QTest::keyClicks(view.cellEditor(), QStringLiteral("a|b"));
    EXPECT_TRUE(page.contains("| a\\|b | v2 |")) << page.constData();
    EXPECT_TRUE(page.contains("| r5 | v5x |")) << "the cell left keeps what was typed in it";

    // Escape closes an open editor and writes nothing more; with none open it goes
    // to the views around.
    QSignalSpy escapes(&view, &ExpandedTableView::escapePressed);
    ASSERT_TRUE(view.openCell({2, 0}));
    // Counted once the editor is open, so that the comparison covers the Escape alone.
    const qsizetype written = edits.size();
    const QByteArray before = page;
    QTest::keyClick(view.cellEditor(), Qt::Key_Escape);
    EXPECT_EQ(view.cellEditor(), nullptr);
    EXPECT_EQ(edits.size(), written);
    EXPECT_EQ(page, before);
    EXPECT_EQ(escapes.count(), 0);
    // Sent to the view itself, since the editor that took the first Escape is gone.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(escapes.count(), 1);
}

TEST(ExpandedTableViewTest, EqualConfigurationsMeasureOnceAndAWideTableFreezesItsFirstColumn)
{
    // Six columns of several words each cannot fit the 300 points given to the view below, which
    // is what makes the first column freeze.
    QByteArray bytes = "| one | two | three | four | five | six |\n|---|---|---|---|---|---|\n";
    for (int row = 0; row < 3; ++row)
        bytes += "| some longer words | in every cell | of this table | that is | much wider | than the box |\n";
    const RenderBlock::Table table = tableOf(bytes);
    ExpandedTableView view;
    view.resize(300, 300);
    view.show();
    // The configuration applied last in this test differs from this one in the fourth value alone,
    // the one that asks for the frozen column.
    const ExpandedTableView::Configuration natural{table, {0, 1, 2}, false, true, 1.0};
    view.apply(natural);
    // Taken after the first apply, so the second, with an equal configuration, has to leave the
    // count where it is.
    const qint64 measured = view.measureCount();
    view.apply(natural);
    EXPECT_EQ(view.measureCount(), measured);
    EXPECT_TRUE(view.isFirstColumnFrozen());
    EXPECT_TRUE(view.cornerCanvas()->isVisibleTo(&view));
    // Scrolled sideways, column 0 stays under x = 0 and the header stays at the top.
    view.horizontalScrollBar()->setValue(200);
    view.verticalScrollBar()->setValue(30);
    // Without the frozen column, 200 points of sideways scrolling would put a later part of the
    // table under this point.
    EXPECT_EQ(view.cellAt({5, 5}), (TableCellPosition{0, 0}));
    ASSERT_TRUE(view.cellFrame({1, 1}).has_value());
    // Unscrolled, column 1 begins where column 0 ends. A left edge before that line shows that it
    // has slid under the frozen column.
    EXPECT_LT(view.cellFrame({1, 1})->left(), table.header.isEmpty() ? 0 : view.tableLayout()->columnWidths[0]);
    // Not frozen when asked not to be.
    view.apply({table, {0, 1, 2}, false, false, 1.0});
    EXPECT_FALSE(view.isFirstColumnFrozen());
    EXPECT_FALSE(view.cornerCanvas()->isVisibleTo(&view));
}


// An editable expanded table over a page held in memory, every edit counted.
struct EditedTable
{
    // With a filter, the shown rows are the model's.
    EditedTable(const QByteArray &bytes, QList<qint64> rows, const QString &filter = {}) : page(bytes)
    {
        // The rows passed in are replaced when there is a filter, so callers that filter pass an
        // empty list.
        if (!filter.isEmpty()) {
            model->setFilter(filter);
            view.setModel(model);
            rows = model->visibleRows(tableOf(bytes));
        }
        ExpandedTableEditing editing;
        // The callbacks keep a pointer to this object, which must therefore stay where it was
        // built. The view member, a widget, rules out copies and moves.
        editing.bytes = [this] { return page; };
        editing.onEdit = [this](ByteRange range, const QByteArray &replacement, const QString &name, bool) -> qint64 {
            page.replace(range.start, range.size(), replacement);
            // One name is kept for each edit, so the list also counts them, and an empty list
            // means that the page was never written.
            names.append(name);
            return names.size();
        };
        editing.renderNow = [](const QByteArray &source) -> std::optional<RenderBlock::Table> { return tableOf(source); };
        view.resize(600, 400);
        view.setEditing(editing);
        view.apply({tableOf(bytes), rows, true, true, 1.0});
        view.show();
    }
    // In viewport coordinates, with shown row 0 as the header. A cell without a frame fails the
    // test and gives the point (0, 0).
    QPoint centre(qint64 shownRow, qint64 column) const
    {
        const std::optional<QRectF> frame = view.cellFrame({shownRow, column});
        EXPECT_TRUE(frame.has_value());
        return frame ? frame->center().toPoint() : QPoint();
    }
    // Sent to the viewport throughout, the widget whose coordinates centre returns. The release
    // comes at the point of the last move.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view.viewport(), to);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    }

    // Declared before the view and so destroyed after it: the view's callbacks reach the page and
    // the names for as long as the view exists.
    QByteArray page;
    QStringList names;
    // Made in every case, but handed to the view only when there is a filter.
    std::shared_ptr<ExpandedTableModel> model = std::make_shared<ExpandedTableModel>();
    ExpandedTableView view;
};

TEST(ExpandedTableViewTest, ADragOverCellsSelectsARangeInRowsOfTheTableAndCopiesItAsSpreadsheetData)
{
    // Filtered to body rows 2 and 5: the shown range maps onto source rows 3 and 6.
    EditedTable filtered(eightRows(), {2, 5});
    filtered.drag(filtered.centre(1, 0), filtered.centre(2, 1));
    EXPECT_EQ(filtered.view.cellEditor(), nullptr) << "a drag opens nothing";
    ASSERT_TRUE(filtered.view.controller().lineSelection().has_value());
    // Source rows, which is what commands on the page need: body rows 2 and 5 plus one for the
    // header. The range runs from 3 to 6 although the rows between are hidden.
    EXPECT_EQ(filtered.view.controller().lineSelection()->line, TableLineSelection::cellRange({{3, 0}, {6, 1}}));
    // The same range in shown rows. The grid draws this one, while the controller and the context
    // for the menus hold the source rows.
    EXPECT_EQ(filtered.view.shownLineSelection(), TableLineSelection::cellRange({{1, 0}, {2, 1}}));
    EXPECT_EQ(filtered.view.gridCanvas()->selection, filtered.view.shownLineSelection());
    EXPECT_EQ(filtered.view.tableContext().tableLine, filtered.view.controller().lineSelection()->line);

    EditedTable table(eightRows(), {0, 1, 2, 3, 4, 5, 6, 7});
    table.drag(table.centre(1, 0), table.centre(2, 1));
    // Emptied first, so that data left by another test cannot satisfy the checks below.
    QApplication::clipboard()->clear();
    QTest::keyClick(&table.view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Tabs part the cells and line breaks the rows, with no break after the last row.
    EXPECT_EQ(data->data(QString::fromLatin1(SpreadsheetData::pasteboardType)), QByteArray("r0\tv0\nr1\tv1"));
    EXPECT_TRUE(table.names.isEmpty()) << "copying changes nothing";

    // Pasted into an open cell, the copied cells fill the cells from it on; the
    // editor reopens in the last cell filled.
    ASSERT_TRUE(table.view.openCell({3, 0}));
    QTest::keyClick(table.view.cellEditor(), Qt::Key_V, Qt::ControlModifier);
    // The two by two cells land on source rows 3 and 4, where r2 and r3 stood; the rows before and
    // after keep their text. All four cells go in as a single edit named Paste, and the last of
    // them is row 4, column 1.
    EXPECT_TRUE(table.page.contains("| r1 | v1 |\n| r0 | v0 |\n| r1 | v1 |\n| r4 | v4 |")) << table.page.constData();
    EXPECT_EQ(table.names, QStringList{QStringLiteral("Paste")});
    EXPECT_EQ(table.view.editingCell(), (TableCellPosition{4, 1}));
    EXPECT_EQ(editorText(table.view), QStringLiteral("v1"));

    // A selected range: Escape drops it; the next Escape goes to the views around.
    table.drag(table.centre(1, 0), table.centre(1, 1));
    // The drag also closes the editor that the paste had opened.
    EXPECT_EQ(table.view.cellEditor(), nullptr);
    QSignalSpy escapes(&table.view, &ExpandedTableView::escapePressed);
    QTest::keyClick(&table.view, Qt::Key_Escape);
    EXPECT_FALSE(table.view.controller().lineSelection().has_value());
    EXPECT_FALSE(table.view.gridCanvas()->selection.has_value());
    EXPECT_EQ(escapes.count(), 0);
    // Return with nothing selected opens the first header cell, the caret at its end.
    QTest::keyClick(&table.view, Qt::Key_Return);
    ASSERT_NE(table.view.cellEditor(), nullptr);
    EXPECT_EQ(table.view.editingCell(), (TableCellPosition{0, 0}));
    // Unlike openCell, Return selects nothing: typing now would add to the title instead of
    // replacing it. The caret stands at 4, the length of "Name".
    EXPECT_FALSE(table.view.cellEditor()->textCursor().hasSelection());
    EXPECT_EQ(table.view.cellEditor()->textCursor().position(), 4);
}

TEST(ExpandedTableViewTest, SortingTheEditedCellsColumnIsOneEditOfThePageAndKeepsTheColumnSelected)
{
    const QByteArray bytes = "| Name | Value |\n|---|---|\n| pear | 3 |\n| apple | 1 |\n| fig | 2 |\n";
    EditedTable table(bytes, {0, 1, 2});
    // Opens the cell that holds apple's 1. The command names no column: it takes the one of the
    // open cell, column 1 here.
    QTest::mouseClick(table.view.viewport(), Qt::LeftButton, {}, table.centre(2, 1));
    ASSERT_NE(table.view.cellEditor(), nullptr);
    EXPECT_EQ(table.view.tableContext().tableCell, (TableCellPosition{2, 1}));
    EXPECT_TRUE(table.view.performCommand("sortTableAscending"));
    // Whole rows move with their values 1, 2 and 3, and the header and the delimiter line stay on
    // top.
    EXPECT_EQ(table.page, "| Name | Value |\n|---|---|\n| apple | 1 |\n| fig | 2 |\n| pear | 3 |\n");
    EXPECT_EQ(table.names, QStringList{QStringLiteral("Sort A→Z")});
    EXPECT_EQ(table.view.cellEditor(), nullptr);
    ASSERT_TRUE(table.view.controller().lineSelection().has_value());
    // The open cell gives way to a selection of its whole column, which the Delete further down
    // acts on.
    EXPECT_EQ(table.view.controller().lineSelection()->line, TableLineSelection::column(1));
    ASSERT_TRUE(table.view.shownTable().has_value());
    EXPECT_EQ(table.view.shownTable()->rows[0][0].first().text, QStringLiteral("apple")) << "shown at once";

    // Delete empties the selected column, its title too.
    QTest::keyClick(&table.view, Qt::Key_Delete);
    // The cells are emptied but their pipes stay, so the table keeps two columns. Clearing four
    // cells is again one edit, the second after the sort.
    EXPECT_EQ(table.page, "| Name |  |\n|---|---|\n| apple |  |\n| fig |  |\n| pear |  |\n");
    EXPECT_EQ(table.names.size(), 2);
}

TEST(ExpandedTableViewTest, TypingOverASelectedRangeWritesItsAnchorCell)
{
    EditedTable table(eightRows(), {0, 1, 2, 3, 4, 5, 6, 7});
    // The press falls on row 2, which makes that cell the anchor; row 3 is merely where the drag
    // ends.
    table.drag(table.centre(2, 1), table.centre(3, 1));
    QTest::keyClick(&table.view, Qt::Key_Z);
    ASSERT_NE(table.view.cellEditor(), nullptr);
    EXPECT_EQ(table.view.editingCell(), (TableCellPosition{2, 1}));
    EXPECT_EQ(editorText(table.view), QStringLiteral("z"));
    // Closes the editor without taking back the z: it was written when it was typed. Row 3, with
    // v2, was selected too and keeps its text.
    QTest::keyClick(table.view.cellEditor(), Qt::Key_Escape);
    EXPECT_TRUE(table.page.contains("| r1 | z |\n| r2 | v2 |")) << table.page.constData();
}

TEST(ExpandedTableViewTest, TabAndTheArrowsWalkTheShownCellsAndTabInTheLastAppendsARowThatStaysShown)
{
    // These rows are given directly, with no model and no filter text behind them.
    EditedTable table(eightRows(), {2, 5});
    ASSERT_TRUE(table.view.openCell({1, 1}));
    // Position and text are compared together, so an editor in the right place with another row's
    // text still fails.
    const auto at = [&] { return std::pair(table.view.editingCell(), editorText(table.view)); };
    using At = std::pair<std::optional<TableCellPosition>, QString>;
    QTest::keyClick(table.view.cellEditor(), Qt::Key_Tab);
    EXPECT_EQ(at(), At(TableCellPosition{2, 0}, QStringLiteral("r5"))) << "the next shown row, past hidden ones";
    QTest::keyClick(table.view.cellEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(at(), At(TableCellPosition{1, 1}, QStringLiteral("v2")));
    // Tab selected the cell's text: Up and Down move from a bare caret.
    QTest::keyClick(table.view.cellEditor(), Qt::Key_End);
    QTest::keyClick(table.view.cellEditor(), Qt::Key_Up);
    EXPECT_EQ(at(), At(TableCellPosition{0, 1}, QStringLiteral("Value")));
    QTest::keyClick(table.view.cellEditor(), Qt::Key_Up);
    EXPECT_EQ(at(), At(TableCellPosition{0, 1}, QStringLiteral("Value"))) << "the header is the top";
    // Two steps from the header: the first reaches shown row 1, the second shown row 2, with the
    // hidden rows between them skipped.
    QTest::keyClick(table.view.cellEditor(), Qt::Key_Down);
    QTest::keyClick(table.view.cellEditor(), Qt::Key_Down);
    EXPECT_EQ(at(), At(TableCellPosition{2, 1}, QStringLiteral("v5")));
    EXPECT_TRUE(table.names.isEmpty()) << "walking writes nothing";

    // Filtered to "v5": Tab in its last cell appends an empty row the filter keeps.
    EditedTable filtered(eightRows(), {}, QStringLiteral("v5"));
    // Body row 5 alone matches, so its last cell is shown row 1, column 1, the last cell in view.
    ASSERT_EQ(filtered.view.configuration()->rows, (QList<qint64>{5}));
    ASSERT_TRUE(filtered.view.openCell({1, 1}));
    QTest::keyClick(filtered.view.cellEditor(), Qt::Key_Tab);
    EXPECT_EQ(filtered.names, QStringList{QStringLiteral("Insert Row Below")});
    EXPECT_TRUE(filtered.page.contains("| r5 | v5 |\n|  |  |\n| r6 | v6 |")) << filtered.page.constData();
    // The empty row becomes body row 6 and does not match "v5"; it is listed because it was just
    // inserted. The old r6 moves on to body row 7 and stays hidden.
    EXPECT_EQ(filtered.view.configuration()->rows, (QList<qint64>{5, 6})) << "the new row stays shown";
    EXPECT_EQ(filtered.view.editingCell(), (TableCellPosition{2, 0}));
    ASSERT_NE(filtered.view.cellEditor(), nullptr);
    // The text typed does not match the filter either, and the row has to remain while it is being
    // written.
    QTest::keyClicks(filtered.view.cellEditor(), QStringLiteral("r5b"));
    EXPECT_TRUE(filtered.page.contains("| r5 | v5 |\n| r5b |  |\n| r6 | v6 |")) << filtered.page.constData();
    // Return in the last shown row appends a row too, in the same column.
    QTest::keyClick(filtered.view.cellEditor(), Qt::Key_Return);
    // The second new row takes body row 7, under r5b, and the old r6 is pushed to 8. In the view
    // the new row is the third under the header.
    EXPECT_EQ(filtered.view.configuration()->rows, (QList<qint64>{5, 6, 7}));
    EXPECT_EQ(filtered.view.editingCell(), (TableCellPosition{3, 0}));
}

TEST(ExpandedTableViewTest, KeystrokesMoveTheLaterCellsSourceRangesSoTheNextCellOpenedBeforeARenderWritesInPlace)
{
    EditedTable table(eightRows(), {0, 1, 2, 3, 4, 5, 6, 7});
    // No render comes back: the ranges read are the table's own, moved by the edits.
    ExpandedTableEditing editing = *table.view.editing();
    // With no table coming back, the view has to move the ranges it holds by the length of each
    // edit.
    editing.renderNow = [](const QByteArray &) -> std::optional<RenderBlock::Table> { return std::nullopt; };
    table.view.setEditing(editing);
    ASSERT_TRUE(table.view.openCell({1, 0}));
    // Drops the selection made by opening, so that the letters are added after r0.
    QTest::keyClick(table.view.cellEditor(), Qt::Key_End);
    QTest::keyClicks(table.view.cellEditor(), QStringLiteral("abc"));
    QTest::keyClick(table.view.cellEditor(), Qt::Key_Escape);
    EXPECT_TRUE(table.page.contains("| r0abc | v0 |\n| r1 | v1 |")) << table.page.constData();
    // Three bytes were added before this cell, so its range has to start three bytes later than in
    // the table first applied. With the old range the w would overwrite the wrong bytes.
    ASSERT_TRUE(table.view.openCell({2, 1}));
    QTest::keyClicks(table.view.cellEditor(), QStringLiteral("w"));
    EXPECT_TRUE(table.page.contains("| r0abc | v0 |\n| r1 | w |\n| r2 | v2 |")) << table.page.constData();
    QTest::keyClick(table.view.cellEditor(), Qt::Key_Escape);
    // A cell before the edits keeps its place.
    ASSERT_TRUE(table.view.openCell({0, 1}));
    // The header lies before both edits, so its range must be left alone; moving later and earlier
    // cells alike would break this one.
    QTest::keyClicks(table.view.cellEditor(), QStringLiteral("V"));
    EXPECT_TRUE(table.page.startsWith("# Page\n\n| Name | V |\n")) << table.page.constData();
}

TEST(ExpandedTableViewTest, TheCellEditorFollowsBothScrollsInThePaneThatDrawsItsCell)
{
    QByteArray bytes = "| one | two | three | four | five | six |\n|---|---|---|---|---|---|\n";
    for (int row = 0; row < 12; ++row)
        bytes += "| some longer words | in every cell | of this table | that is | much wider | than the box |\n";
    QList<qint64> all;
    for (qint64 row = 0; row < 12; ++row)
        all.append(row);
    EditedTable table(bytes, all);
    // Small enough that the table exceeds the box both ways, which gives the two scroll bars room
    // for the offsets used below.
    table.view.resize(320, 220);
    table.view.apply({tableOf(bytes), all, false, true, 1.2});
    ASSERT_TRUE(table.view.isFirstColumnFrozen());
    struct Case
    {
        const char *name;
        TableCellPosition cell;
        bool staysLeft; // the frozen column
        bool staysTop;  // the header row
    };
    const Case cases[] = {
        {"a body cell", {4, 2}, false, false},
        {"a cell of the frozen column", {4, 0}, true, false},
        {"a header cell", {0, 2}, false, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        table.view.horizontalScrollBar()->setValue(0);
        table.view.verticalScrollBar()->setValue(0);
        ASSERT_TRUE(table.view.openCell(each.cell));
        // The editor sits in a frame placed over the cell, and the frame in a clip that cuts it
        // off at the edge of its pane.
        const QWidget *frame = table.view.cellEditor()->parentWidget();
        const QWidget *clip = frame->parentWidget();
        // Mapped to the viewport, since the frame's own position is relative to the clip, while
        // cellFrame answers in viewport coordinates.
        const auto placed = [&] { return frame->mapTo(table.view.viewport(), QPoint(0, 0)); };
        const QPoint opened = placed();
        EXPECT_EQ(opened, table.view.cellFrame(each.cell)->toAlignedRect().topLeft());
        const int dx = 25;
        const int dy = 20;
        // Added to the current values, so that the movement is measured from wherever the bars
        // stand once the cell is open.
        table.view.horizontalScrollBar()->setValue(table.view.horizontalScrollBar()->value() + dx);
        table.view.verticalScrollBar()->setValue(table.view.verticalScrollBar()->value() + dy);
        // A body cell moves by 25 and 20, a cell of the frozen column by 20 downwards only, a
        // header cell by 25 sideways only.
        EXPECT_EQ(placed(), opened - QPoint(each.staysLeft ? 0 : dx, each.staysTop ? 0 : dy));
        EXPECT_EQ(placed(), table.view.cellFrame(each.cell)->toAlignedRect().topLeft());
        // The clip is the pane of the cell: the frozen column or the columns under it,
        // the header or the rows under it.
        const double frozen = table.view.frozenColumnWidth();
        const double header = table.view.tableLayout()->headerHeight;
        EXPECT_EQ(clip->geometry().left(), each.staysLeft ? 0 : int(frozen)) << clip->geometry().left();
        EXPECT_EQ(clip->geometry().top(), each.staysTop ? 0 : int(std::floor(header)));
        table.view.controller().endCellEditing(true);
        EXPECT_EQ(table.view.cellEditor(), nullptr);
    }
    // Three cells were opened, scrolled and closed with nothing typed, and the page saw no edit.
    EXPECT_TRUE(table.names.isEmpty());

    // The scroll bars' own clicks scroll, with a cell open or not.
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "a cell open" : "no cell open");
        if (open)
            ASSERT_TRUE(table.view.openCell({4, 0}));
        QScrollBar *bar = table.view.horizontalScrollBar();
        bar->setValue(0);
        // Four pixels from the bar's right end, where a click scrolls forward from 0. The editor
        // must neither swallow the click nor close because of it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
        EXPECT_GT(bar->value(), 0);
        EXPECT_EQ(table.view.cellEditor() != nullptr, open);
    }
}

TEST(ExpandedTableViewTest, AReadOnlyTableLetsTheTextOfACellBeSelectedAndCopied)
{
    ExpandedTableView view;
    view.resize(600, 400);
    view.apply({tableOf(eightRows()), {0, 1, 2}, true, true, 1.0});
    view.show();
    // No editing was set, so the table is read-only. The mouse events go to the canvas because
    // textRect answers in its coordinates.
    TableRowsCanvas *grid = view.gridCanvas();
    const QRectF text = grid->textRect(2, 0);
    QTest::mousePress(grid, Qt::LeftButton, {}, text.topLeft().toPoint() + QPoint(0, 3));
    QTest::mouseMove(grid, text.topLeft().toPoint() + QPoint(int(text.width()) - 1, 3));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, text.topLeft().toPoint() + QPoint(int(text.width()) - 1, 3));
    CellTextReader *reader = grid->reader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(grid->readerCell(), (TableCellPosition{2, 0}));
    // Row 2 is the second body row, r1. The drag runs from the left edge of the text to one pixel
    // before its right edge and takes in both letters.
    EXPECT_EQ(reader->selectedText(), QStringLiteral("r1"));
    QApplication::clipboard()->clear();
    // Sent to the reader, the widget that holds the selection.
    QTest::keyClick(reader, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r1"));

    // The same cell keeps its reader, another cell replaces it, a table that edits drops it.
    QTest::mouseClick(reader, Qt::LeftButton);
    // The same widget as before: a click in the cell already being read must not build a new one.
    EXPECT_EQ(grid->reader(), reader);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellFrame(1, 1).center().toPoint());
    EXPECT_NE(grid->reader(), reader);
    EXPECT_EQ(grid->readerCell(), (TableCellPosition{1, 1}));
    // Callbacks are not needed for this: having an editing value at all makes the table editable,
    // and the reader goes at once.
    view.setEditing(ExpandedTableEditing{});
    EXPECT_EQ(grid->reader(), nullptr);
}

struct CountCase
{
    qint64 shown;
    qint64 total;
    qint64 columns;
    const char *text;
};

TEST(ExpandedTableShellTest, CountsRowsAndColumns)
{
    // The word "row" follows the total and not the number shown: 0 of 1 is still "row", while 0 of
    // 0 is "rows". The columns have a singular of their own.
    const CountCase cases[] = {
        {12, 12, 4, "12 of 12 rows · 4 columns"}, {3, 12, 4, "3 of 12 rows · 4 columns"},
        {1, 1, 2, "1 of 1 row · 2 columns"},      {0, 1, 2, "0 of 1 row · 2 columns"},
        {0, 0, 0, "0 of 0 rows · 0 columns"},     {2, 2, 1, "2 of 2 rows · 1 column"},
    };
    for (const CountCase &c : cases)
        EXPECT_EQ(ExpandedTable::countText(c.shown, c.total, c.columns), QString::fromUtf8(c.text));
}

TEST(ExpandedTableShellTest, TypingAFilterNarrowsTheRowsAndZoomStepsHoldTheirLimits)
{
    auto model = std::make_shared<ExpandedTableModel>();
    ExpandedTable shell(model);
    shell.resize(900, 500);
    shell.setTable(tableOf(eightRows()));
    shell.show();
    EXPECT_EQ(shell.countLabel()->text(), QStringLiteral("8 of 8 rows · 2 columns"));
    // Typed in upper case, and still it finds the cell r3.
    QTest::keyClicks(shell.filterField(), QStringLiteral("R3"));
    EXPECT_EQ(model->filter(), QStringLiteral("R3"));
    EXPECT_EQ(shell.countLabel()->text(), QStringLiteral("1 of 8 rows · 2 columns"));
    ASSERT_TRUE(shell.grid()->configuration().has_value());
    // Body row 3, not source row 4, as in the other lists of rows.
    EXPECT_EQ(shell.grid()->configuration()->rows, (QList<qint64>{3}));
    EXPECT_FALSE(shell.noMatchLabel()->isVisibleTo(&shell));
    QTest::keyClicks(shell.filterField(), QStringLiteral("  "));
    QTest::keyClick(shell.filterField(), Qt::Key_Z);
    EXPECT_EQ(shell.countLabel()->text(), QStringLiteral("0 of 8 rows · 2 columns"));
    EXPECT_TRUE(shell.noMatchLabel()->isVisibleTo(&shell));
    // The message quotes the filter as it was typed, with both inner spaces and the capital
    // letter.
    EXPECT_EQ(shell.noMatchLabel()->text(), QStringLiteral("No rows match “R3  z”."));

    // 1.0 up to 1.5, then down to 0.7; the buttons stop at each end.
    for (int step = 0; step < 6; ++step)
        QTest::mouseClick(shell.zoomInButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(model->zoom(), 1.5);
    EXPECT_FALSE(shell.zoomInButton()->isEnabled());
    for (int step = 0; step < 9; ++step)
        QTest::mouseClick(shell.zoomOutButton(), Qt::LeftButton);
    // Compared with a tolerance, because 0.7 has no exact binary value and is reached through a
    // series of steps.
    EXPECT_NEAR(model->zoom(), 0.7, 1e-9);
    EXPECT_FALSE(shell.zoomOutButton()->isEnabled());
    EXPECT_TRUE(shell.zoomInButton()->isEnabled());
    // The zoom has to arrive in the grid's configuration as well, not just in the model.
    EXPECT_NEAR(shell.grid()->configuration()->zoom, 0.7, 1e-9);

    // A table that is gone leaves the notice in place of the filter field.
    shell.setTable(std::nullopt);
    EXPECT_TRUE(shell.unavailableLabel()->isVisibleTo(&shell));
    EXPECT_FALSE(shell.filterField()->isVisibleTo(&shell));
}


// Trees, plants and fruit; the filter "fruit" shows body rows 2 (fig) and 5 (lime),
// source rows 3 and 6.
const QByteArray garden = "# Garden\n\n| Name | Kind |\n|---|---|\n| oak | tree |\n| fern | plant |\n| fig | fruit |\n"
                          "| ash | tree |\n| moss | plant |\n| lime | fruit |\n| elm | tree |\n\nAfter.\n";

// The rails of an editable expanded table, shown once a cell of it is clicked.
struct RailsOfTable : EditedTable
{
    using EditedTable::EditedTable;
    // Null is possible, so call showRails and check its result before using segment or border,
    // which dereference this.
    TableRailsView *rails() { return view.controller().rails(); }
    bool showRails()
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(1, 0));
        return rails() && rails()->isVisible();
    }
    // The centre of a line's segment in the coordinates of the rails. The line is named by shown
    // rows, unlike the controller's selection. A missing segment fails the test and gives (0, 0).
    QPoint segment(const TableLineSelection &line)
    {
        for (const auto &each : rails()->railsGeometry()->segments())
            if (each.line == line)
                return each.rect.center().toPoint();
        ADD_FAILURE() << "no segment";
        return {};
    }
    // The border above shown row `row` on the row rail.
    QPoint border(qint64 row)
    {
        // The rail lies above the grid by its own width, so that width is added to a top measured
        // in the grid. One point less lands just above the row, and x = 8 is inside the strip. The
        // row needs a cell in the geometry, or the optional is empty.
        return QPoint(8, int(TableRails::railWidth + rails()->railsGeometry()->rowCells.at(row)->top() - 1));
    }
};

struct RailsDragCase
{
    const char *name;
    bool escape;
    QByteArray page; // after the drag
    // The names of the edits expected, so an empty list also requires that nothing was written.
    QStringList names;
};

TEST(ExpandedTableViewTest, DraggingAShownRowOnTheRailMovesItsSourceRowAndEscapeMovesNothing)
{
    const RailsDragCase cases[] = {
        {"dropped above shown row 1", false,
         "# Garden\n\n| Name | Kind |\n|---|---|\n| oak | tree |\n| fern | plant |\n| lime | fruit |\n| fig | fruit |\n"
         "| ash | tree |\n| moss | plant |\n| elm | tree |\n\nAfter.\n",
         {QStringLiteral("Move Row")}},
        {"Escape mid-drag", true, garden, {}},
    };
    for (const RailsDragCase &each : cases) {
        SCOPED_TRACE(each.name);
        RailsOfTable table(garden, {}, QStringLiteral("fruit"));
        ASSERT_EQ(table.view.configuration()->rows, (QList<qint64>{2, 5}));
        ASSERT_TRUE(table.showRails());
        // Shown row 2 is lime, and the drop goes to the border above shown row 1, which is fig.
        const QPoint from = table.segment(TableLineSelection::row(2));
        const QPoint to = table.border(1);
        QTest::mousePress(table.rails(), Qt::LeftButton, {}, from);
        // The press selects the row shown second: source row 6.
        ASSERT_TRUE(table.view.controller().lineSelection().has_value());
        EXPECT_EQ(table.view.controller().lineSelection()->line, TableLineSelection::row(6));
        EXPECT_EQ(table.rails()->selection(), TableLineSelection::row(2));
        QTest::mouseMove(table.rails(), from - QPoint(0, 4));
        QTest::mouseMove(table.rails(), to);
        EXPECT_TRUE(table.rails()->dragGhost().has_value());
        if (each.escape)
            QTest::keyClick(&table.view, Qt::Key_Escape);
        // Released in both cases: after Escape the button is still down, and letting go over the
        // target must not move the row after all.
        QTest::mouseRelease(table.rails(), Qt::LeftButton, {}, to);
        QApplication::processEvents();
        // Lime goes from source row 6 to 3, directly above fig, and the hidden rows ash and moss
        // keep their order below.
        EXPECT_EQ(table.page, each.page) << table.page.constData();
        EXPECT_EQ(table.names, each.names);
        EXPECT_FALSE(table.rails()->dragGhost().has_value());
        EXPECT_FALSE(table.rails()->dropIndicator().has_value());
        // The moved row stays selected and shown, above fig.
        ASSERT_TRUE(table.view.controller().lineSelection().has_value());
        EXPECT_EQ(table.view.controller().lineSelection()->line, TableLineSelection::row(each.escape ? 6 : 3));
        // Escape ends the drag but keeps the selection made by the press, source row 6 shown as
        // row 2. After a drop the selection follows the row to source row 3, now shown first.
        EXPECT_EQ(table.rails()->selection(), TableLineSelection::row(each.escape ? 2 : 1));
        ASSERT_TRUE(table.view.shownTable().has_value());
        EXPECT_EQ(table.view.shownTable()->rows[0][0].first().text,
                  each.escape ? QStringLiteral("fig") : QStringLiteral("lime"));
    }
}

TEST(ExpandedTableViewTest, TheRailsFollowTheGridScrollingAndTheirDotInsertsUnderTheShownRow)
{
    RailsOfTable table(garden, {}, QStringLiteral("fruit"));
    ASSERT_TRUE(table.showRails());
    // The rails frame the box: a 14-point strip above and left of it.
    EXPECT_EQ(table.rails()->geometry(), table.view.viewport()->geometry().adjusted(-14, -14, 0, 0));
    // A "+" under shown row 1 (fig, source row 3) inserts under fig, kept shown and
    // opened although the filter does not match it.
    const auto dots = table.rails()->railsGeometry()->dots();
    // Dots are looked up by what they insert, here a row below shown row 1. That number is a shown
    // one; the view turns it into source row 3.
    const auto dot = std::find_if(dots.cbegin(), dots.cend(), [](const TableRails::Dot &each) {
        return each.insertion == TableRails::Insertion::rowBelow(1);
    });
    ASSERT_NE(dot, dots.cend());
    QTest::mouseMove(table.rails(), dot->center.toPoint());
    QTest::mouseClick(table.rails(), Qt::LeftButton, {}, dot->center.toPoint());
    EXPECT_TRUE(table.page.contains("| fig | fruit |\n|  |  |\n| ash | tree |")) << table.page.constData();
    EXPECT_EQ(table.names, QStringList{QStringLiteral("Insert Row Below")});
    // Fig, the new row and lime. The new row is shown second, and its first cell is the one
    // opened.
    EXPECT_EQ(table.view.configuration()->rows.size(), 3);
    EXPECT_EQ(table.view.editingCell(), (TableCellPosition{2, 0}));

    // Scrolled down and sideways, the row and column segments move with the grid.
    RailsOfTable tall(eightRows(), {0, 1, 2, 3, 4, 5, 6, 7});
    tall.view.resize(200, 160);
    // The first column is not frozen here, so column segments can move sideways, and the zoom of
    // 1.5 in a box of 200 by 160 leaves room to scroll both ways.
    tall.view.apply({tableOf(eightRows()), {0, 1, 2, 3, 4, 5, 6, 7}, false, false, 1.5});
    ASSERT_TRUE(tall.showRails());
    // Copied as values, because the scrolling below changes what the rails report.
    const QRectF before = tall.rails()->railsGeometry()->rowCells.at(5).value();
    const QRectF columnBefore = tall.rails()->railsGeometry()->headerCells.at(1).value();
    tall.view.verticalScrollBar()->setValue(30);
    tall.view.horizontalScrollBar()->setValue(10);
    const QRectF after = tall.rails()->railsGeometry()->rowCells.at(5).value();
    // The segments move against the bars: 30 down takes 30 off the top, and 10 to the right takes
    // 10 off the left.
    EXPECT_DOUBLE_EQ(after.top(), before.top() - 30);
    EXPECT_DOUBLE_EQ(tall.rails()->railsGeometry()->headerCells.at(1)->left(), columnBefore.left() - 10);
    // The header does not scroll with the rows, so its pinned height is the layout's full header
    // height even now.
    EXPECT_DOUBLE_EQ(tall.rails()->railsGeometry()->pinnedHeaderHeight, tall.view.tableLayout()->headerHeight);

    // A table that becomes read-only has no rails.
    tall.view.setEditing(std::nullopt);
    // The rails object is still there and merely hidden, which is why it can be asked.
    EXPECT_FALSE(tall.rails()->isVisible());
}

} // namespace
} // namespace Tarvel
