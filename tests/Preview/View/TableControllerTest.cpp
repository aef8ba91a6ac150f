/*
 * Checks that work in a table, by key, mouse, command or clipboard, ends up in the right bytes of
 * the page. TablePage pairs a page view with a host that keeps the bytes. Input goes to the open
 * cell's editor, or to the page view while a row or a range is selected; the table controller
 * turns it into an edit, and the test reads the bytes back from the host. Several tests change the
 * bytes or show them again between two inputs, because an open editor must then stay on its own
 * cell or close.
 */
#include "Preview/View/Tables/TableController.h"

#include "Preview/Session/MemoryPageHost.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Tables/SpreadsheetData.h"
#include "Preview/View/PageCommands.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
using Command = TableController::TableCommand;
using Key = TableController::CellKey;

// Rows count from 0 at the header and skip the delimiter row, so "one" is at (1, 0) and "4", the
// last cell, at (2, 1).
const QByteArray page = "Intro\n\n| a | b |\n|---|---|\n| one | two |\n| 3 | 4 |\n\nAfter\n";

// A page view over a page held in memory; the page is shown again from its bytes as
// the page area does after each edit.
struct TablePage
{
    explicit TablePage(const QByteArray &bytes = page) : host(bytes)
    {
        // The player points into this fixture; the destructor replaces it so that no later sound
        // reaches a dead object.
        PageSound::setPlayer([this] { ++beeps; });
        Testing::showHostedPage(view, host, QSize(700, 500));
        view.placeAttachmentViews();
    }
    ~TablePage() { PageSound::setPlayer({}); }

    TableController &tables() { return view.tableController(); }
    TableAttachmentView *table() { return view.findChild<TableAttachmentView *>(); }
    PageTextView *editor() { return tables().cellEditor(); }
    // Drops what else the controller tells about the open cell and keeps its position; empty when
    // no cell is open.
    std::optional<TableCellPosition> edited()
    {
        const auto cell = tables().editedCell();
        return cell ? std::optional(cell->cell) : std::nullopt;
    }
    // Empty both without an editor and with a bare caret, so tests that need to tell these apart
    // check the editor or the edited cell too.
    QString selectedInEditor() { return editor() ? editor()->textCursor().selectedText() : QString(); }
    // Renders the host's present bytes and places the attachment views again, as the constructor
    // does after the first show. Pending events run last, so that delayed work is done before a
    // test looks at the editor.
    void rerender()
    {
        view.show(host.renderCurrent(), PageStyle{}, false);
        view.placeAttachmentViews();
        QApplication::processEvents();
    }
    // Clicks the middle of the cell in the grid's own coordinates. The table is looked up at each
    // call, so no pointer is kept across a new show.
    void click(qint64 row, qint64 column)
    {
        TableRowsCanvas *grid = table()->grid();
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellFrame(row, column).center().toPoint());
    }

    // Declared before the view, so that it outlives the view shown from it.
    MemoryPageHost host;
    PageTextView view;
    int beeps = 0;
};

TEST(TableControllerTest, AClickOpensTheCellWithItsTextSelectedAndTypingWritesOnlyThatCell)
{
    TablePage page;
    ASSERT_NE(page.table(), nullptr);
    page.click(1, 1);
    ASSERT_NE(page.editor(), nullptr);
    EXPECT_EQ(page.edited(), (TableCellPosition{1, 1}));
    EXPECT_EQ(page.selectedInEditor(), QStringLiteral("two"));

    // The click selected "two", so the first key replaces it. The typed bar is written as \|
    // because a bare one would end the cell and start another column.
    QTest::keyClicks(page.editor(), QStringLiteral("a|b"));
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n| one | a\\|b |\n| 3 | 4 |\n\nAfter\n");
    ASSERT_FALSE(page.host.reported.isEmpty());
    EXPECT_TRUE(page.host.reported.last().typing);

    // Shown again from the bytes, the editor stays on its cell and goes on there,
    // a blank at its end kept inside the cell.
    page.rerender();
    ASSERT_NE(page.editor(), nullptr);
    // The caret stood after "a|b", so the blank comes first at the cell's end and "c" follows it.
    // After another show "d" still lands behind "c", which gives "a\|b cd".
    QTest::keyClicks(page.editor(), QStringLiteral(" c"));
    page.rerender();
    QTest::keyClicks(page.editor(), QStringLiteral("d"));
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n| one | a\\|b cd |\n| 3 | 4 |\n\nAfter\n");
}

// One run of keys from an open cell, and what should be left after it.
struct KeyCase
{
    const char *name;
    TableCellPosition from;
    QList<Key> keys;
    std::optional<TableCellPosition> edited; // none: the editor closed
    QString selected;                        // the editor's selected text afterwards
    QByteArray bytes;                        // empty: the page is unchanged
    int beeps = 0;
};

class CellKeys : public testing::TestWithParam<KeyCase>
{
};

TEST_P(CellKeys, MoveBetweenCellsAndAppendRowsAtTheEnd)
{
    TablePage page;
    // With true as the last argument the cell opens with its text selected; with false it opens
    // with the caret at the end of the text.
    ASSERT_TRUE(page.tables().openCell(GetParam().from.row, GetParam().from.column, 0, std::nullopt, true));
    for (Key key : GetParam().keys) {
        // A key counts as handled even when it leads nowhere: Backtab in the first cell beeps and
        // still returns true.
        EXPECT_TRUE(page.tables().handleCellKey(key));
        // Lets the work a key left pending finish before the next key, which starts from the cell
        // reached so far.
        QApplication::processEvents();
    }
    EXPECT_EQ(page.edited(), GetParam().edited);
    if (GetParam().edited)
        EXPECT_EQ(page.selectedInEditor(), GetParam().selected);
    // The local fixture hides the constant of the same name, hence the qualified ::Tarvel::page.
    EXPECT_EQ(page.host.bytes, GetParam().bytes.isEmpty() ? ::Tarvel::page : GetParam().bytes);
    EXPECT_EQ(page.beeps, GetParam().beeps);
}

// Tab and Return in the last row write the same bytes and differ in the cell they open: Tab goes
// to (3, 0), Return stays in its column at (3, 1).
const QByteArray rowAppended = "Intro\n\n| a | b |\n|---|---|\n| one | two |\n| 3 | 4 |\n|  |  |\n\nAfter\n";

// Tab and Backtab select the text of the cell they reach, while Down leaves a bare caret, so its
// expected selection is empty. Tab from (1, 1) runs past the row's end to (2, 0); Backtab from (1,
// 0) goes back to the header's last cell, (0, 1). Down from the last row and Up from the header
// close the editor without a beep. The names become test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Keys, CellKeys,
    testing::Values(
        KeyCase{"TabSelectsTheNextCell", {1, 0}, {Key::tab}, TableCellPosition{1, 1}, QStringLiteral("two")},
        KeyCase{"TabWrapsToTheNextRow", {1, 1}, {Key::tab}, TableCellPosition{2, 0}, QStringLiteral("3")},
        KeyCase{"BacktabWrapsToThePreviousRow", {1, 0}, {Key::backtab}, TableCellPosition{0, 1}, QStringLiteral("b")},
        KeyCase{"BacktabInTheFirstCellBeeps", {0, 0}, {Key::backtab}, TableCellPosition{0, 0}, QStringLiteral("a"), {}, 1},
        KeyCase{"TabInTheLastCellAppendsARow", {2, 1}, {Key::tab}, TableCellPosition{3, 0}, QString(), rowAppended},
        KeyCase{"ReturnInTheLastRowAppendsARowInTheSameColumn", {2, 1}, {Key::newline}, TableCellPosition{3, 1},
                QString(), rowAppended},
        KeyCase{"DownFromTheHeaderEntersTheFirstRow", {0, 1}, {Key::down}, TableCellPosition{1, 1}, QString()},
        KeyCase{"DownInTheLastRowLeavesTheTable", {2, 0}, {Key::down}, std::nullopt},
        KeyCase{"UpInTheHeaderLeavesTheTable", {0, 0}, {Key::up}, std::nullopt},
        KeyCase{"EscapeCloses", {1, 1}, {Key::escape}, std::nullopt},
        KeyCase{"TabTwiceFromTheHeader", {0, 1}, {Key::tab, Key::tab}, TableCellPosition{1, 1}, QStringLiteral("two")}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(TableControllerTest, TypingAfterTheTableTextReachedItsNewRow)
{
    TablePage page;
    ASSERT_TRUE(page.tables().openCell(2, 1, 0, std::nullopt, true));
    // A real key press in the editor, where the cases above call the controller directly.
    QTest::keyClick(page.editor(), Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(page.edited(), (TableCellPosition{3, 0}));
    QTest::keyClicks(page.editor(), QStringLiteral("new"));
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n| one | two |\n| 3 | 4 |\n| new |  |\n\nAfter\n");
}

// The next cell maps into the bytes as they are after the typing, not as the page
// was last shown: cells padded to a width shift by what is typed before them.
TEST(TableControllerTest, TabAfterTypingOpensTheNextCellWhereItIsNow)
{
    // The second cell of the last row fills its column's width exactly, so whatever is typed over
    // it leaves no padding behind.
    TablePage page("| Arch     | Versions       |\n| -------- | -------------- |\n| x86      | kernel >= 3.10 |\n");
    ASSERT_TRUE(page.tables().openCell(1, 0, 0, std::nullopt, true));
    // "x86" becomes "\_64\|x", seven bytes for three, and the six blanks of padding stay. The next
    // cell therefore starts four bytes further on than when the page was last shown.
    QTest::keyClicks(page.editor(), QStringLiteral("_64|x"));
    QTest::keyClick(page.editor(), Qt::Key_Tab);
    ASSERT_EQ(page.edited(), (TableCellPosition{1, 1}));
    // An offset four bytes too small would select a piece of the padding and the bar with it, and
    // lose the end of the text.
    EXPECT_EQ(page.selectedInEditor(), QStringLiteral("kernel >= 3.10"));
    QTest::keyClicks(page.editor(), QStringLiteral("new"));
    EXPECT_EQ(page.host.bytes, "| Arch     | Versions       |\n| -------- | -------------- |\n| \\_64\\|x      | new |\n");
}

// A page changed under an open editor (a reload from disk, an undo from elsewhere)
// never takes the editor's keys into other bytes.
TEST(TableControllerTest, AChangeOfThePageUnderTheEditorClosesItOrKeepsItOnTheSameCell)
{
    {
        TablePage page;
        ASSERT_TRUE(page.tables().openCell(1, 1, 0, std::nullopt, false));
        // A row inserted above, as a reload brings it; not shown yet.
        page.host.bytes.replace("| one |", "| new | row |\n| one |");
        // Marks the bytes as changed from outside, since they were replaced without going through
        // an edit of the view.
        ++page.host.currentRevision;
        const QByteArray reloaded = page.host.bytes;
        // The editor still stands where "two" was before the new row pushed it down. The key must
        // be dropped and the editor closed, or "X" would land in another cell.
        QTest::keyClicks(page.editor(), QStringLiteral("X"));
        QApplication::processEvents();
        EXPECT_EQ(page.host.bytes, reloaded);
        EXPECT_EQ(page.editor(), nullptr);
    }
    {
        TablePage page;
        ASSERT_TRUE(page.tables().openCell(1, 1, 0, std::nullopt, false));
        page.host.bytes.replace("| one |", "| new | row |\n| one |");
        ++page.host.currentRevision;
        // Shown: the cell at (1, 1) is another one now.
        page.rerender();
        // After the new row, (1, 1) holds "row" and "two" is at (2, 1). Staying at the same
        // position would mean editing another cell, so the editor closes.
        EXPECT_EQ(page.editor(), nullptr);
    }
    {
        TablePage page;
        ASSERT_TRUE(page.tables().openCell(1, 1, 0, std::nullopt, false));
        // This change lies behind the table, so the cell's bytes neither move nor change and the
        // editor can stay.
        page.host.bytes.replace("After", "After, longer");
        ++page.host.currentRevision;
        page.rerender();
        ASSERT_EQ(page.edited(), (TableCellPosition{1, 1}));
        // The cell was opened with the caret at its end, so the key is added after "two".
        QTest::keyClicks(page.editor(), QStringLiteral("!"));
        EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n| one | two! |\n| 3 | 4 |\n\nAfter, longer\n");
    }
}

// A table between paragraphs enough for an edit of one of them to be rendered apart
// from the table.
QByteArray paragraphs(const char *word)
{
    // The paragraphs are numbered so that each can be found and replaced by its own text.
    QByteArray text;
    for (int n = 1; n <= 8; ++n)
        text += word + QByteArray(" paragraph ") + QByteArray::number(n) + ".\n\n";
    return text;
}
// The table has rows 0 to 3, with "six" at (3, 1) until a test inserts a row above it.
const QByteArray longPage = "Intro\n\n" + paragraphs("Above")
                          + "| a | b |\n|---|---|\n| one | two |\n| 3 | 4 |\n| five | six |\n\n"
                          + paragraphs("Below") + "After\n";

// The table's rows as the page view shows them hold offsets moved by an edit.
bool showsMovedRows(TablePage &page)
{
    // A table can be moved as a whole, by its shift, or in part, by shifts of its rows; either one
    // counts. Without a table on the page the answer is false.
    const auto found = findTableAttachment(0, page.view.cycle().text());
    return found && (found->first.shift != 0 || !found->first.rowShifts.isEmpty());
}

// Edits rendered from the last render and shown in place move a table's rows by
// shifts the table holds: a cell opened after a row insert and edits above and below
// the table maps into the bytes where it stands now, on LF and CRLF pages.
TEST(TableControllerTest, ACellOpenedAfterEditsAroundTheTableWritesWhereItStandsNow)
{
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        // Tests write their text with LF and turn it into the page's line ends here, so the same
        // cases serve both kinds of page.
        const auto lines = [crlf](QByteArray text) { return crlf ? text.replace("\n", "\r\n") : text; };
        TablePage page(lines(longPage));
        // Commits a change to a paragraph as typing would, through the view and not into the
        // host's bytes. The caret goes right behind the new text, counted in bytes, so CRLF pages
        // need the converted size.
        const auto edit = [&](const QByteArray &from, const QByteArray &to) {
            ListEditing::Edit edit;
            edit.bytes = page.host.bytes;
            edit.bytes.replace(lines(from), lines(to));
            edit.caret = edit.bytes.indexOf(lines(to)) + lines(to).size();
            edit.actionName = QStringLiteral("Typing");
            page.view.commit(edit);
            QApplication::processEvents();
        };
        ASSERT_TRUE(page.tables().openCell(1, 0, 0, std::nullopt, false));
        // The new row becomes row 2 and pushes "3" to row 3 and "five" to row 4. The rows above it
        // keep their offsets, so the table's rows now move by different amounts.
        ASSERT_TRUE(page.view.performCommand("insertRowBelow"));
        page.tables().endCellEditing(false);
        EXPECT_TRUE(showsMovedRows(page));
        // Longer text above moves the whole table on top of the row shifts, while the edit below
        // it must leave the table's offsets alone.
        edit("Above paragraph 4.", "Above paragraph 4, grown by an edit.");
        edit("Below paragraph 8.", "Below paragraph 8, and grown.");
        EXPECT_TRUE(showsMovedRows(page));

        // "six" was at (3, 1) before the insert. Finding it selected shows that both kinds of
        // shift were added up.
        ASSERT_TRUE(page.tables().openCell(4, 1, 0, std::nullopt, true));
        EXPECT_EQ(page.selectedInEditor(), QStringLiteral("six"));
        QTest::keyClicks(page.editor(), QStringLiteral("60"));
        // Opened straight from the cell below, without closing that editor first. The header lies
        // above the inserted row, so its offsets carry the move of the table but not that of the
        // row.
        ASSERT_TRUE(page.tables().openCell(0, 0, 0, std::nullopt, true));
        QTest::keyClicks(page.editor(), QStringLiteral("A"));
        // Built with LF from the starting page and converted at the end, so one expected text
        // checks both kinds of line end.
        QByteArray expected = longPage;
        expected.replace("Above paragraph 4.", "Above paragraph 4, grown by an edit.")
            .replace("Below paragraph 8.", "Below paragraph 8, and grown.")
            .replace("| a | b |\n|---|---|\n| one | two |\n| 3 | 4 |\n| five | six |",
                     "| A | b |\n|---|---|\n| one | two |\n|  |  |\n| 3 | 4 |\n| five | 60 |");
        EXPECT_EQ(page.host.bytes, lines(expected));
    }
}

// A reload from disk while a cell is open, shown in place from the last render as
// the page area shows it, never takes the editor's keys into other bytes.
TEST(TableControllerTest, AReloadShownInPlaceClosesTheEditorOrKeepsItOnTheSameCell)
{
    // A replacement made in the bytes while the cell with "4" is open, and whether the editor must
    // survive it.
    struct Reload
    {
        const char *what;
        QByteArray from, to;
        bool keepsEditor; // else it may close: the cell's bytes moved
    };
    // What lies above the cell moves its bytes, and what lies below does not. Where they move, the
    // test accepts a closed editor as well as one that still writes to the right cell.
    const Reload reloads[] = {
        {"a row above the cell", "| 3 |", "| new | row |\n| 3 |", false},
        {"a row below the cell", "| five |", "| new | row |\n| five |", true},
        {"text above the table", "Above paragraph 5.", "Above paragraph 5, reloaded longer.", false},
        {"text below the table", "Below paragraph 3.", "Below paragraph 3, reloaded.", true},
    };
    for (const bool crlf : {false, true}) {
        const auto lines = [crlf](QByteArray text) { return crlf ? text.replace("\n", "\r\n") : text; };
        for (const Reload &reload : reloads) {
            SCOPED_TRACE(std::string(reload.what) + (crlf ? " CRLF" : " LF"));
            TablePage page(lines(longPage));
            // A row inserted first, so that the page shown holds moved rows.
            ASSERT_TRUE(page.tables().openCell(1, 0, 0, std::nullopt, false));
            ASSERT_TRUE(page.view.performCommand("insertRowBelow"));
            ASSERT_TRUE(showsMovedRows(page));
            // The inserted row is row 2, so (3, 1) is now the cell with "4".
            ASSERT_TRUE(page.tables().openCell(3, 1, 0, std::nullopt, false));
            page.host.bytes.replace(lines(reload.from), lines(reload.to));
            ++page.host.currentRevision;
            const QByteArray reloaded = page.host.bytes;
            // The render below starts from the last one, so there has to be one to start from.
            ASSERT_TRUE(page.host.lastRender);
            // Rendered from the last render and shown in place, where rerender() shows the page
            // anew. This way the table goes on using the shifts it already holds.
            page.view.show(page.host.renderFrom(page.host.bytes, page.host.lastRender), PageStyle{}, true);
            page.view.placeAttachmentViews();
            QApplication::processEvents();
            if (reload.keepsEditor)
                ASSERT_NE(page.editor(), nullptr);
            // Closing is a valid end, provided it wrote nothing: the page must still be exactly
            // the reloaded bytes.
            if (!page.editor()) {
                EXPECT_EQ(page.host.bytes, reloaded);
                continue;
            }
            ASSERT_EQ(page.edited(), (TableCellPosition{3, 1}));
            QTest::keyClicks(page.editor(), QStringLiteral("!"));
            // Starts from the reloaded bytes and not from the first page, so that losing the
            // reload would fail as well as a key gone astray.
            QByteArray expected = reloaded;
            expected.replace("| 3 | 4 |", "| 3 | 4! |");
            EXPECT_EQ(page.host.bytes, expected);
        }
    }
}

// One command and its result. Either an open cell or a selected line is the target; the line is
// read without a check when no cell is given, so one of the two must be set.
struct CommandCase
{
    const char *name;
    Command command;
    std::optional<TableCellPosition> editing; // else the line below is selected
    std::optional<TableLineSelection> line;
    QByteArray bytes;
    QString undoName;
    std::optional<TableCellPosition> editedAfter;
    std::optional<TableLineSelection> selectedAfter;
};

class TableCommands : public testing::TestWithParam<CommandCase>
{
};

TEST_P(TableCommands, EachIsOneNamedEditOfThePage)
{
    TablePage page;
    const CommandCase &c = GetParam();
    if (c.editing)
        ASSERT_TRUE(page.tables().openCell(c.editing->row, c.editing->column, 0, std::nullopt, false));
    else
        ASSERT_TRUE(page.tables().selectLine(*c.line, 0));
    EXPECT_TRUE(page.tables().canPerform(c.command));
    page.tables().perform(c.command);
    QApplication::processEvents();
    EXPECT_EQ(page.host.bytes, c.bytes) << page.host.bytes.toStdString();
    // One report means one step to undo, even for a command that touches several rows.
    ASSERT_EQ(page.host.reported.size(), 1);
    EXPECT_EQ(page.host.reported[0].actionName, c.undoName);
    EXPECT_EQ(page.edited(), c.editedAfter);
    const auto selected = page.tables().lineSelection();
    // Compares the selected line by itself, without the rest of what the controller keeps about
    // the selection. An empty value means nothing may be selected.
    EXPECT_EQ(selected ? std::optional(selected->line) : std::nullopt, c.selectedAfter);
}

using L = TableLineSelection;
// A command given from the editor leaves a cell open, unless the table is gone; one given on a
// selected line leaves a line selected. An insert goes to what it made: a row above (2, 1) takes
// index 2 and opens there, and a new column opens at its header. Deleting row 1 opens the cell
// above, at (0, 0). A duplicate selects the copy, so row 1 leads to row 2.
INSTANTIATE_TEST_SUITE_P(
    Commands, TableCommands,
    testing::Values(
        CommandCase{"InsertRowAboveFromTheEditor", Command::insertRowAbove, TableCellPosition{2, 1}, {},
                    "Intro\n\n| a | b |\n|---|---|\n| one | two |\n|  |  |\n| 3 | 4 |\n\nAfter\n", "Insert Row Above",
                    TableCellPosition{2, 1}},
        CommandCase{"InsertColumnRightOpensItsHeader", Command::insertColumnRight, TableCellPosition{1, 0}, {},
                    "Intro\n\n| a | Column 2 | b |\n|---|---|---|\n| one |   | two |\n| 3 |   | 4 |\n\nAfter\n",
                    "Insert Column Right", TableCellPosition{0, 1}},
        CommandCase{"DeleteRowFromTheEditor", Command::deleteRow, TableCellPosition{1, 0}, {},
                    "Intro\n\n| a | b |\n|---|---|\n| 3 | 4 |\n\nAfter\n", "Delete Row", TableCellPosition{0, 0}},
        CommandCase{"AlignCenterFromTheEditor", Command::alignCenter, TableCellPosition{1, 1}, {},
                    "Intro\n\n| a | b |\n|---|:---:|\n| one | two |\n| 3 | 4 |\n\nAfter\n", "Align Center",
                    TableCellPosition{1, 1}},
        CommandCase{"DeleteTableFromTheEditor", Command::deleteTable, TableCellPosition{1, 1}, {}, "Intro\n\nAfter\n",
                    "Delete Table"},
        CommandCase{"DuplicateASelectedRow", Command::duplicateRow, {}, L::row(1),
                    "Intro\n\n| a | b |\n|---|---|\n| one | two |\n| one | two |\n| 3 | 4 |\n\nAfter\n", "Duplicate Row",
                    {}, L::row(2)},
        CommandCase{"DeleteTheLastSelectedRowSelectsTheOneAbove", Command::deleteRow, {}, L::row(2),
                    "Intro\n\n| a | b |\n|---|---|\n| one | two |\n\nAfter\n", "Delete Row", {}, L::row(1)},
        CommandCase{"DeleteASelectedColumn", Command::deleteColumn, {}, L::column(1),
                    "Intro\n\n| a |\n|---|\n| one |\n| 3 |\n\nAfter\n", "Delete Column", {}, L::column(0)},
        CommandCase{"ClearASelectedColumn", Command::clearContents, {}, L::column(0),
                    "Intro\n\n|  | b |\n|---|---|\n|  | two |\n|  | 4 |\n\nAfter\n", "Clear Contents", {}, L::column(0)},
        CommandCase{"InsertRowBelowTheHeader", Command::insertRowBelow, {}, L::row(0),
                    "Intro\n\n| a | b |\n|---|---|\n|  |  |\n| one | two |\n| 3 | 4 |\n\nAfter\n", "Insert Row Below",
                    {}, L::row(1)}),
    [](const testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

TEST(TableControllerTest, AnInsertedTableOpensItsFirstColumnTitle)
{
    TablePage page("Intro\n\nAfter\n");
    QTextCursor cursor(page.view.document());
    // Puts the caret inside the word "Intro", to show that the table goes in after the paragraph
    // and does not split it.
    cursor.setPosition(int(page.view.cycle().text().string().indexOf(QStringLiteral("Intro")) + 2));
    page.view.setTextCursor(cursor);
    ASSERT_TRUE(page.view.performCommand("insertTable"));
    EXPECT_EQ(page.host.bytes, "Intro\n\n| Column 1 | Column 2 | Column 3 |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |\n"
                               "\nAfter\n");
    ASSERT_EQ(page.edited(), (TableCellPosition{0, 0}));
    EXPECT_EQ(page.selectedInEditor(), QStringLiteral("Column 1"));
    // The title was selected when the table opened, so typing replaces "Column 1" instead of
    // adding to it.
    QTest::keyClicks(page.editor(), QStringLiteral("Name"));
    EXPECT_TRUE(page.host.bytes.startsWith("Intro\n\n| Name | Column 2 |"));
    // Inside a cell editor no table is inserted.
    page.beeps = 0;
    // The command counts as handled although it is refused, and the beep is the sign of the
    // refusal.
    EXPECT_TRUE(page.editor()->performCommand("insertTable"));
    EXPECT_EQ(page.beeps, 1);
}

TEST(TableControllerTest, TheCellEditorsContextMenuRunsTheTableCommands)
{
    TablePage page;
    ASSERT_TRUE(page.tables().openCell(0, 1, 0, std::nullopt, false));
    // Made without a parent widget, so the test owns the menu and has to delete it.
    std::unique_ptr<QMenu> menu(page.editor()->commands().makeContextMenu(QPoint(2, 2), nullptr));
    ASSERT_NE(menu, nullptr);
    const auto item = [&](const QString &title) -> QAction * {
        for (QAction *action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    };
    ASSERT_NE(item(QStringLiteral("Delete Row")), nullptr);
    EXPECT_FALSE(item(QStringLiteral("Delete Row"))->isEnabled()); // the header row stays
    QAction *below = item(QStringLiteral("Insert Row Below"));
    ASSERT_NE(below, nullptr);
    ASSERT_TRUE(below->isEnabled());
    below->trigger();
    QApplication::processEvents();
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n|  |  |\n| one | two |\n| 3 | 4 |\n\nAfter\n");
    // The editor moves into the new row and keeps the column it was in.
    EXPECT_EQ(page.edited(), (TableCellPosition{1, 1}));
}

TEST(TableControllerTest, HeaderRowCommandsAreUnavailableAndBeep)
{
    TablePage page;
    ASSERT_TRUE(page.tables().openCell(0, 0, 0, std::nullopt, false));
    // The header has to stay the first row and the single one of its kind, so nothing goes above
    // it and it is neither deleted nor copied.
    for (Command command : {Command::insertRowAbove, Command::deleteRow, Command::duplicateRow})
        EXPECT_FALSE(page.tables().canPerform(command));
    EXPECT_TRUE(page.tables().canPerform(Command::insertRowBelow));
    // Performing a command that is not available beeps and leaves the bytes as they were.
    page.tables().perform(Command::deleteRow);
    EXPECT_EQ(page.beeps, 1);
    EXPECT_EQ(page.host.bytes, ::Tarvel::page);
}

TEST(TableControllerTest, DraggingAcrossCellsSelectsARangeThatCopiesAsSpreadsheetDataAndPastesBack)
{
    TablePage page;
    TableRowsCanvas *grid = page.table()->grid();
    // Press, move and release are sent one by one, because a press and release in a single cell
    // would open it for editing. The cell pressed first becomes the range's anchor.
    QTest::mousePress(grid, Qt::LeftButton, {}, grid->cellFrame(1, 0).center().toPoint());
    QTest::mouseMove(grid, grid->cellFrame(2, 1).center().toPoint());
    QTest::mouseRelease(grid, Qt::LeftButton, {}, grid->cellFrame(2, 1).center().toPoint());
    ASSERT_TRUE(page.tables().lineSelection().has_value());
    EXPECT_EQ(page.tables().lineSelection()->line, L::cellRange({{1, 0}, {2, 1}}));
    EXPECT_EQ(page.editor(), nullptr);

    // No editor is open while a range is selected, so the keys go to the page view.
    QTest::keyClick(&page.view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // Cells are parted by tabs and rows by line feeds, with none at the end.
    EXPECT_EQ(QString::fromUtf8(copied->data(QString::fromLatin1(SpreadsheetData::pasteboardType))),
              QStringLiteral("one\ttwo\n3\t4"));

    // A row copied as Markdown; the spreadsheet block pasted back over the header.
    ASSERT_TRUE(page.tables().selectLine(L::row(1), 0));
    QMimeData row;
    ASSERT_TRUE(page.tables().copySelectedLines(row));
    // The header and the delimiter row come along, since a single row of cells would not be a
    // table in Markdown.
    EXPECT_EQ(row.text(), QStringLiteral("| a | b |\n|---|---|\n| one | two |"));
    ASSERT_TRUE(page.tables().openCell(0, 0, 0, std::nullopt, false));
    // Made with new and not deleted here, because the clipboard takes ownership of the data it is
    // given.
    auto *data = new QMimeData;
    SpreadsheetData::write({{QStringLiteral("x"), QStringLiteral("y")}, {QStringLiteral("z"), QString()}}, *data);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(page.editor(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    // The block is laid down from the open cell at (0, 0): "x" and "y" replace the header's titles
    // and "z" replaces "one". The empty value counts too and clears "two".
    EXPECT_EQ(page.host.bytes, "Intro\n\n| x | y |\n|---|---|\n| z |  |\n| 3 | 4 |\n\nAfter\n");
    // The editor ends in the last cell the block filled.
    EXPECT_EQ(page.edited(), (TableCellPosition{1, 1}));
}

TEST(TableControllerTest, ShiftArrowsAtTheCellsEdgeGrowARangeThatShrinksBackIntoTheCell)
{
    TablePage page;
    ASSERT_TRUE(page.tables().openCell(1, 0, 0, std::nullopt, false));
    // The caret at the end of "one": Shift-Right leaves the cell for a range.
    QTest::keyClick(page.editor(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(page.tables().lineSelection().has_value());
    EXPECT_EQ(page.tables().lineSelection()->line, L::cellRange({{1, 0}, {1, 1}}));
    // The range has closed the editor, so the next keys go to the page view. Down moves the free
    // corner from (1, 1) to (2, 1), and the anchor stays at (1, 0).
    QTest::keyClick(&page.view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(page.tables().lineSelection()->line, L::cellRange({{1, 0}, {2, 1}}));
    // Delete empties the range and keeps it selected.
    QTest::keyClick(&page.view, Qt::Key_Delete);
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n|  |  |\n|  |  |\n\nAfter\n");
    EXPECT_EQ(page.tables().lineSelection()->line, L::cellRange({{1, 0}, {2, 1}}));
    // The free corner goes back from (2, 1) to (1, 1) and on to (1, 0). There it meets the anchor,
    // and the cell opens again instead of staying a range of one.
    QTest::keyClick(&page.view, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&page.view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(page.edited(), (TableCellPosition{1, 0}));
    // Typing over a range replaces its anchor cell's text.
    ASSERT_TRUE(page.tables().selectLine(L::cellRange({{0, 1}, {1, 1}}), 0));
    QTest::keyClicks(&page.view, QStringLiteral("B"));
    // The anchor is the corner given first, (0, 1), so "b" becomes "B" and the cell below it is
    // left alone.
    EXPECT_EQ(page.edited(), (TableCellPosition{0, 1}));
    EXPECT_TRUE(page.host.bytes.startsWith("Intro\n\n| a | B |"));
}

TEST(TableControllerTest, KeysOnASelectedRowMoveItAndReturnOpensItsFirstCell)
{
    TablePage page;
    ASSERT_TRUE(page.tables().selectLine(L::row(1), 0));
    QTest::keyClick(&page.view, Qt::Key_Up);
    EXPECT_EQ(page.tables().lineSelection()->line, L::row(0));
    // A selected row has nowhere to go sideways, so Left beeps and the row stays selected.
    QTest::keyClick(&page.view, Qt::Key_Left);
    EXPECT_EQ(page.beeps, 1);
    QTest::keyClick(&page.view, Qt::Key_Down);
    QTest::keyClick(&page.view, Qt::Key_Down);
    QTest::keyClick(&page.view, Qt::Key_Down);
    // The first two presses go from row 0 to rows 1 and 2. The third finds no row below, beeps and
    // stays on row 2, which makes two beeps with the one for Left.
    EXPECT_EQ(page.beeps, 2);
    EXPECT_EQ(page.tables().lineSelection()->line, L::row(2));
    // Moving the row up is one edit; the moved row stays selected.
    ASSERT_TRUE(page.view.performCommand("moveBlockUp"));
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n| 3 | 4 |\n| one | two |\n\nAfter\n");
    EXPECT_EQ(page.tables().lineSelection()->line, L::row(1));
    QTest::keyClick(&page.view, Qt::Key_Return);
    // Return opens the row where it now stands, so the cell is "3" at (1, 0).
    EXPECT_EQ(page.edited(), (TableCellPosition{1, 0}));
}

} // namespace
} // namespace Tarvel
