/*
 * Checks the edits that change a table's shape, such as inserting, deleting and moving rows and
 * columns, and the lookups that find a table or cell from an offset. Most of it is one case list,
 * pairing a page and a call wrapped in a lambda with the page that should come out, run by a
 * single parameterised test for three line endings. That test reads the table, passes it on with
 * the bytes it was read from, and compares bytes, caret, anchor and undo name. After a row is
 * added it reads the table once more, because a line can look right and still not count as a row.
 * The plain tests after it cover lookups at the edges, new tables and reordered rows.
 */
#include "Editing/EditTestSupport.h"
#include "Preview/Tables/TableEditing.h"
#include "Tables/TableTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Tarvel;
using namespace Tarvel::Testing;

namespace {

using Operation = std::function<std::optional<ListEditing::Edit>(const MarkdownTable &, const QByteArray &,
                                                                 qsizetype caret, const PageEditing::Style &)>;

// A page (with "^" at the caret, where the table is looked up), an operation, and
// the page it gives with "^" at the new caret and "~" at the anchor; none when the
// operation refuses.
struct ShapeCase
{
    const char *name;
    const char *page;
    // One signature serves every operation, and a lambda ignores what its call has no use for.
    // Adding rows needs the style, deleting rows and aligning need the caret, and the remaining
    // calls work from table and bytes alone.
    Operation operation;
    const char *expected; // nullptr: refused
    // Refused cases leave this empty, as the test returns before it looks at the name.
    const char *undoName = "";
};

// Row 0 is the header and row 1 the first body row; columns count from 0, and the flag on
// insertions means below or right. A move names the place the row or column ends up: moving row 1
// to 3 turns a, b, c into b, c, a. A new column is titled by its place counted from 1, so one
// inserted right of column 0 becomes Column 2. In ragged rows, a row too short to reach the new
// column stays as it is, and cells past the header's width are kept.
const ShapeCase shapeCases[] = {
    {"InsertRowBelowHeader_ModelsFirstBodyRow", "| a | b |\n| --- | --- |\n| 1 | 2 |\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::insertRow(0, true, t, b, s); },
     "| a | b |\n| --- | --- |\n| ^ |  |\n| 1 | 2 |\n", "Insert Row Below"},
    {"InsertRowBelowHeader_EmptyBodyModelsHeader", "a | b\n--|--\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::insertRow(0, true, t, b, s); },
     "a | b\n--|--\n| ^ |  |\n", "Insert Row Below"},
    {"InsertRowAbove_GoesBeforeTheRow", "| a |\n| - |\n| 1 |\n| 2 |\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::insertRow(2, false, t, b, s); },
     "| a |\n| - |\n| 1 |\n| ^ |\n| 2 |\n", "Insert Row Above"},
    {"InsertRowAboveHeader_Refused", "| a |\n| - |\n| 1 |\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::insertRow(0, false, t, b, s); }, nullptr},
    {"InsertRowPastTheRows_Refused", "| a |\n| - |\n| 1 |\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::insertRow(2, true, t, b, s); }, nullptr},
    // "  |  " would not read as a row and would end the table: two cells get pipes.
    {"InsertRow_WithoutOuterPipesTwoCells", "a | b\n--|--\n1 | 2\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::insertRow(1, true, t, b, s); },
     "a | b\n--|--\n1 | 2\n| ^ |  |\n", "Insert Row Below"},
    {"InsertRow_OnePipeWouldNotReadAsARow", "|a\n|-\n|1\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::insertRow(1, true, t, b, s); },
     "|a\n|-\n|1\n| ^ |\n", "Insert Row Below"},
    {"InsertRow_WithoutOuterPipesThreeCells", "a | b | c\n--|--|--\n1 | 2 | 3\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::insertRow(1, false, t, b, s); },
     "a | b | c\n--|--|--\n ^ |  |  \n1 | 2 | 3\n", "Insert Row Above"},
    {"InsertRowInQuote_KeepsQuotePrefix", "> | a | b |\n> | - | - |\n> | x | y |\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::insertRow(1, true, t, b, s); },
     "> | a | b |\n> | - | - |\n> | x | y |\n> | ^ |  |\n", "Insert Row Below"},
    {"DuplicateRowInQuote_CopiesPrefix", "> | a | b |\n> | - | - |\n> | x | y |\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::duplicateRow(1, t, b, s); },
     "> | a | b |\n> | - | - |\n> | x | y |\n> | ^x | y |\n", "Duplicate Row"},
    {"DuplicateHeader_Refused", "| a |\n| - |\n",
     [](auto &t, auto &b, qsizetype, auto &s) { return TableEditing::duplicateRow(0, t, b, s); }, nullptr},
    {"DeleteRow_TakesTheLineBreakBefore", "| a |\n| - |\n| 1 |\n| 2^ |\n| 3 |\n",
     [](auto &t, auto &b, qsizetype c, auto &) { return TableEditing::deleteRow(2, t, c, b); },
     "| a |\n| - |\n| ^1 |\n| 3 |\n", "Delete Row"},
    {"DeleteFirstRow_CaretToHeader", "| a |\n| - |\n| 1^ |\n",
     [](auto &t, auto &b, qsizetype c, auto &) { return TableEditing::deleteRow(1, t, c, b); },
     "| ^a |\n| - |\n", "Delete Row"},
    {"DeleteRow_CaretBeforeStays", "| ^a b |\n| - |\n| 1 |\n| 2 |\n",
     [](auto &t, auto &b, qsizetype c, auto &) { return TableEditing::deleteRow(2, t, c, b); },
     "| ^a b |\n| - |\n| 1 |\n", "Delete Row"},
    {"MoveRowInQuote_PrefixesStay", "> | h |\n> | - |\n> | a |\n> | b |\n> | c |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::moveRow(1, 3, t, b); },
     "> | h |\n> | - |\n> | b |\n> | c |\n> | ^a |\n", "Move Row"},
    {"MoveRowUp_RaggedRowsMoveWhole", "| h | i |\n| - | - |\n| a |\n| b | c | d |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::moveRow(2, 1, t, b); },
     "| h | i |\n| - | - |\n| ^b | c | d |\n| a |\n", "Move Row"},
    {"MoveRowOntoItself_Refused", "| h |\n| - |\n| a |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::moveRow(1, 1, t, b); }, nullptr},
    {"InsertColumnRight_PaddedLikeItsNeighbour", "| a | b |\n| --- | --- |\n| 1 | 2 |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::insertColumn(0, true, t, b); },
     "| a | ^Column 2~ | b |\n| --- | --- | --- |\n| 1 |   | 2 |\n", "Insert Column Right"},
    {"InsertColumnLeft_Unpadded", "|a|b|\n|-|-|\n|1|2|\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::insertColumn(0, false, t, b); },
     "|^Column 1~|a|b|\n|---|-|-|\n| |1|2|\n", "Insert Column Left"},
    {"InsertColumnAtEnd_RaggedRows", "| a | b |\n| - | - |\n| 1 |\n| 1 | 2 |\n| 1 | 2 | 3 |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::insertColumn(1, true, t, b); },
     "| a | b | ^Column 3~ |\n| - | - | --- |\n| 1 |\n| 1 | 2 |   |\n| 1 | 2 |   | 3 |\n", "Insert Column Right"},
    {"InsertColumnPastTheColumns_Refused", "| a |\n| - |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::insertColumn(1, true, t, b); }, nullptr},
    {"DeleteFirstColumn_OneCellRowLosesItsText", "| a | b |\n| - | - |\n| x |\n| 1 | 2 |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::deleteColumn(0, t, b); },
     "| ^b |\n| - |\n|  |\n| 2 |\n", "Delete Column"},
    {"DeleteFirstColumn_OneCellRowWithoutPipes", "a | b | c\n--|--|--\nx\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::deleteColumn(0, t, b); },
     " ^b | c\n--|--\n|  |\n", "Delete Column"},
    {"DeleteLastColumn_OneCellRowUntouched", "| a | b |\n| - | - |\n| x |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::deleteColumn(1, t, b); },
     "| ^a |\n| - |\n| x |\n", "Delete Column"},
    {"DeleteColumn_ExtraCellsStay", "| a | b |\n| - | - |\n| 1 | 2 | 3 |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::deleteColumn(1, t, b); },
     "| ^a |\n| - |\n| 1 | 3 |\n", "Delete Column"},
    {"DeleteOnlyColumn_Refused", "| a |\n| - |\n| 1 |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::deleteColumn(0, t, b); }, nullptr},
    {"MoveColumn_ShortRowsPadded", "| a | b | c |\n| - | - | - |\n| 1 |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::moveColumn(0, 2, t, b); },
     "| b | c | ^a |\n| - | - | - |\n|  |  | 1 |\n", "Move Column"},
    // The moved padding indents the first line past the quote's prefix, where the
    // table reader no longer reads the lines as one table: the edit stands, the
    // caret goes to the table's old start.
    {"MoveColumnInQuoteWithoutPipes_UnreadableCaretAtOldStart", "> a | b\n> --|--\n> 1 | 2\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::moveColumn(1, 0, t, b); },
     "^>  b|a \n> --|--\n>  2|1 \n", "Move Column"},
    {"MoveColumnInQuote_KeepsPrefixAndPipes", "> | a | b |\n> | - | - |\n> | 1 |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return TableEditing::moveColumn(1, 0, t, b); },
     "> | ^b | a |\n> | - | - |\n> |  | 1 |\n", "Move Column"},
    {"AlignCenter_OneDashGrowsToThree", "| ^a |\n| :- |\n",
     [](auto &t, auto &b, qsizetype c, auto &) {
         // The single dash of the old delimiter grows to three, with a colon at both ends. The
         // caret is in the header, before the change, and doesn't move.
         return TableEditing::alignColumn(0, TableEditing::Alignment::center, t, c, b);
     },
     "| ^a |\n| :---: |\n", "Align Center"},
    {"AlignNone_CaretInsideGoesToEnd", "| a |\n| :-^-: |\n",
     [](auto &t, auto &b, qsizetype c, auto &) {
         // The caret stands inside the delimiter text that gets replaced, so it has no matching
         // place in the new text and goes to its end. Removing the alignment has the general undo
         // name.
         return TableEditing::alignColumn(0, TableEditing::Alignment::none, t, c, b);
     },
     "| a |\n| ---^ |\n", "Align Column"},
    {"AlignRight_CaretAfterMovesByTheChange", "| a | b |\n| - | -^ |\n",
     [](auto &t, auto &b, qsizetype c, auto &) {
         // The first delimiter grows from one byte to four. The caret lies behind it and moves by
         // those three bytes, which keeps it after the second column's dash.
         return TableEditing::alignColumn(0, TableEditing::Alignment::right, t, c, b);
     },
     "| a | b |\n| ---: | -^ |\n", "Align Right"},
    {"AlignAsItIs_Refused", "| a |\n| :--- |\n",
     [](auto &t, auto &b, qsizetype c, auto &) {
         // The column is already aligned left, and an edit that would change nothing is refused.
         return TableEditing::alignColumn(0, TableEditing::Alignment::left, t, c, b);
     },
     nullptr},
    {"DeleteTableEndingPage_TakesBlankLineBefore", "Text\n\n| a |\n| - |\n",
     [](auto &t, auto &b, qsizetype, auto &) { return std::optional(TableEditing::deleteTable(t, b)); }, "Text\n^",
     "Delete Table"},
    {"DeleteTable_TakesBlankLineAfter", "Text\n\n| a |\n| - |\n\nMore\n",
     [](auto &t, auto &b, qsizetype, auto &) { return std::optional(TableEditing::deleteTable(t, b)); },
     "Text\n\n^More\n", "Delete Table"},
};

// Every shape case is combined with every line ending, since the offsets an operation computes
// depend on whether a break takes one byte or two.
class TableShape : public ::testing::TestWithParam<std::tuple<ShapeCase, QByteArray>>
{
};

TEST_P(TableShape, GivesBytesCaretAndUndoName)
{
    const auto &[row, lineEnding] = GetParam();
    const MarkedPage page = marked(row.page, lineEnding);
    // Pages without a caret mark are looked up at their first pipe, which lies inside the table in
    // these cases, even for rows without outer pipes or tables after a paragraph.
    const qsizetype lookup = page.caret.value_or(page.bytes.indexOf('|'));
    const std::optional<MarkdownTable> table = TableEditing::tableAt(lookup, page.bytes);
    ASSERT_TRUE(table) << "no table in the page";
    // The 0 only fills the argument. An operation whose resulting caret depends on the old one has
    // a ^ in its page.
    const auto edit = row.operation(*table, page.bytes, page.caret.value_or(0), styleWith(lineEnding));
    if (!row.expected) {
        EXPECT_FALSE(edit);
        return;
    }
    ASSERT_TRUE(edit);
    const MarkedPage expected = marked(row.expected, lineEnding);
    // The expected text is compared with its markers still in it, so one comparison covers bytes,
    // caret and anchor, and a failure prints all three together.
    EXPECT_EQ(withMarkers(*edit), QByteArray(row.expected).replace("\n", lineEnding));
    EXPECT_EQ(edit->actionName, QString::fromUtf8(row.undoName));
    // The result type is shared with list editing. These two fields have no part in a table edit
    // and must stay unset.
    EXPECT_FALSE(edit->paragraphAfter);
    EXPECT_FALSE(edit->pendingItem);
    // Each accepted case has to state where the caret goes; this catches a case written without
    // the mark.
    ASSERT_TRUE(expected.caret) << "the expected page marks no caret";
    // Comparing bytes can't show that the new line is part of the table: a row of blanks around a
    // lone pipe, for example, would end it. Looking the table up at the new caret shows that the
    // caret is inside, and the body size shows that the line counts as a row.
    if (QByteArray(row.undoName).startsWith("Insert Row") || QByteArray(row.undoName) == "Duplicate Row") {
        const auto grown = TableEditing::tableAt(edit->caret, edit->bytes);
        ASSERT_TRUE(grown) << "the new row is outside the table";
        EXPECT_EQ(grown->body.size(), table->body.size() + 1) << "the new line does not read as a row";
    }
}

INSTANTIATE_TEST_SUITE_P(TableEditing, TableShape,
                         ::testing::Combine(::testing::ValuesIn(shapeCases),
                                            ::testing::Values(QByteArray("\n"), QByteArray("\r\n"),
                                                              QByteArray("\r"))),
                         [](const auto &info) {
                             // The same case name occurs once per line ending, and test names must
                             // be unique, so the ending is appended.
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + lineEndingName(std::get<1>(info.param));
                         });

TEST(TableEditing, TableAt_HoldsBothEndsAndNothingPast)
{
    const QByteArray page("Intro\n\n| a |\n| - |\n| 1 |\n\nAfter\n");
    const qsizetype start = page.indexOf("| a");
    // The last row is five bytes long, so this offset is just past its closing pipe and before the
    // line break. A caret at the end of the row must still find the table, while one byte further
    // is the blank line and must not.
    const qsizetype end = page.indexOf("| 1 |") + 5;
    ASSERT_TRUE(TableEditing::tableAt(start, page));
    const auto atEnd = TableEditing::tableAt(end, page);
    ASSERT_TRUE(atEnd);
    EXPECT_EQ(atEnd->range, (ByteRange{start, end}));
    EXPECT_FALSE(TableEditing::tableAt(end + 1, page));
    // The byte before the table belongs to the blank line above it, so it finds nothing.
    EXPECT_FALSE(TableEditing::tableAt(start - 1, page));
}

TEST(TableEditing, TableAt_FindsTablesInsideLists)
{
    const QByteArray page("- item\n\n  | a | b |\n  | - | - |\n  | 1 | 2 |\n");
    // The lookup starts in the last row, not at the table's beginning: any offset within the table
    // has to lead to the whole of it.
    const auto table = TableEditing::tableAt(page.indexOf("1 |"), page);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->body.size(), 1);
    // The list item's indentation is kept apart from the cells as the row's prefix, which lets
    // edits put it in front of new rows.
    EXPECT_EQ(page.mid(table->body[0].prefix.start, table->body[0].prefix.size()), "  ");
}

TEST(TableEditing, CellAt_RowsAndCellsInclusiveDelimiterNone)
{
    const QByteArray page("| a | bb |\n| - | -- |\n| 1 | 22 |\n");
    const auto table = firstTable(page);
    ASSERT_TRUE(table);
    struct Row
    {
        qsizetype offset;
        std::optional<TableCellPosition> cell;
    };
    // A cell's end counts as inside it, so the offset after bb is still in the second column.
    // Pipes belong to a neighbouring cell, which means a caret anywhere in a header or body row
    // has a cell to work on. The delimiter line has none.
    const Row rows[] = {
        {page.indexOf("a"), TableCellPosition{0, 0}},
        {page.indexOf("bb") + 2, TableCellPosition{0, 1}},
        {0, TableCellPosition{0, 0}},   // the leading pipe: before every cell
        {page.indexOf("-"), std::nullopt},
        {page.indexOf("22") + 3, TableCellPosition{1, 1}}, // the trailing pipe
    };
    for (const Row &row : rows)
        EXPECT_EQ(TableEditing::cellAt(row.offset, *table), row.cell) << "offset " << row.offset;
}

TEST(TableEditing, NewColumnTitle_NamesTheNumber)
{
    // The number is used as given. Callers working with column indexes from 0 have to add one
    // first, as the titles in the insertion cases above show.
    EXPECT_EQ(TableEditing::newColumnTitle(3), QStringLiteral("Column 3"));
}

TEST(TableEditing, InsertTable_AfterTheCaretsBlockWithTitleSelected)
{
    for (const QByteArray lineEnding : {QByteArray("\n"), QByteArray("\r\n")}) {
        const QByteArray page = QByteArray("Para one.\n\nPara two.\n").replace("\n", lineEnding);
        const PageText text = pageTextOf(page);
        // The caret position is counted in the page's text and not in its bytes. It lies in the
        // first paragraph, so the table goes between the two paragraphs with a blank line on
        // either side.
        const auto edit = TableEditing::insertTable(text.string, at(text.string, QStringLiteral("one")), page,
                                                    styleWith(lineEnding));
        ASSERT_TRUE(edit);
        // A new table has three titled columns and two empty body rows. Caret and anchor enclose
        // the first title, so typing replaces it right away.
        EXPECT_EQ(withMarkers(*edit), QByteArray("Para one.\n\n| ^Column 1~ | Column 2 | Column 3 |\n"
                                                 "| --- | --- | --- |\n|  |  |  |\n|  |  |  |\n\nPara two.\n")
                                          .replace("\n", lineEnding));
        EXPECT_EQ(edit->actionName, QStringLiteral("Insert Table"));
        // The caret has to land where a lookup finds the new table, so that a table command can
        // follow directly.
        EXPECT_TRUE(TableEditing::tableAt(edit->caret, edit->bytes));
    }
}

TEST(TableEditing, ReorderBody_KeepsPrefixesAndLineBreaks)
{
    // The three body rows differ in length and in line break, so a break that travelled with its
    // row would show up in the result.
    const QByteArray page("> | h |\r\n> | - |\r\n> | a |\n> | bb |\r> | ccc |\n");
    const auto table = firstTable(page);
    ASSERT_TRUE(table);
    // The list gives old body indexes in their new order, counted from 0 without the header: ccc,
    // then a, then bb. The breaks stay in place, so the second body line still ends in a lone
    // carriage return although it now holds a instead of bb.
    EXPECT_EQ(TableEditing::reorderBody({2, 0, 1}, *table, page),
              QByteArray("> | h |\r\n> | - |\r\n> | ccc |\n> | a |\r> | bb |\n"));
}

} // namespace
