/*
 * Checks how a pipe table block is mapped back to byte ranges in its page: rows, line prefixes,
 * cells and trimmed cell contents. Most tests parse a page, take its first table block and turn
 * the ranges into readable strings, so a wrong range shows up as wrong text. The rest compare
 * exact offsets, or build a block by hand to reach input without depending on how the parser reads
 * it. A block and the bytes passed with it must belong together, because the ranges index into
 * those bytes.
 */
#include "TestSupport.h"

#include "MarkdownCore/MarkdownTable.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using Strings = std::vector<std::string>;

namespace {

// Searches nested blocks too, so a table inside a quote is found. Gives null when the page has
// none.
const MarkdownBlock *firstTable(const MarkdownDocument &document)
{
    for (const MarkdownBlock *block : document.allBlocks()) {
        if (block->kind.is(MarkdownBlock::Kind::Tag::table))
            return block;
    }
    return nullptr;
}

// Gives no value both when the page has no table block and when the block can't be mapped.
std::optional<MarkdownTable> tableOf(const MarkdownDocument &document)
{
    const MarkdownBlock *block = firstTable(document);
    return block ? MarkdownTable::fromBlock(*block, document.source().bytes()) : std::nullopt;
}

// Per row: prefix bytes in quotes, "|" for each outer pipe, the cells' contents in brackets.
Strings describeRows(const QByteArray &page, const MarkdownTable &table)
{
    Strings lines;
    auto text = [&](ByteRange range) { return page.mid(range.start, range.size()).toStdString(); };
    // The delimiter row is added by hand between header and body, which gives the order the
    // expected rows are listed in.
    QList<MarkdownTable::Row> all = {table.header, table.delimiter};
    all += table.body;
    for (const auto &row : all) {
        std::string line = '"' + text(row.prefix) + '"' + (row.leadingPipe ? " |" : " ");
        for (const auto &cell : row.cells)
            line += '[' + text(cell.content) + ']';
        lines.push_back(line + (row.trailingPipe ? "|" : ""));
    }
    return lines;
}

struct TableCase
{
    const char *name;
    friend void PrintTo(const TableCase &c, std::ostream *out) { *out << c.name; }
    const char *page;
    Strings rows; // header, delimiter, body
};

class PipeTables : public testing::TestWithParam<TableCase>
{
};

TEST_P(PipeTables, MapRowsAndCells)
{
    const QByteArray page(GetParam().page);
    const MarkdownDocument document(page);
    const auto table = tableOf(document);
    // Stops before the dereference below, and prints the parsed structure to show what the page
    // was read as.
    ASSERT_TRUE(table) << Testing::describe(document, true).front();
    EXPECT_EQ(describeRows(page, *table), GetParam().rows);
}

// A pipe after one backslash stays in the cell, but after two it separates, since the backslashes
// escape each other. A code span does not protect a pipe: `x|y` splits in two. Rows keep the cells
// they have, even when the count differs from the header. A row ending in an escaped pipe has no
// outer trailing pipe. Quote markers and indentation go to the row's prefix and never into a cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, PipeTables,
    testing::Values(
        TableCase{"outerPipes", "| a | b |\n|---|---|\n| 1 | 2 |\n", {"\"\" |[a][b]|", "\"\" |[---][---]|", "\"\" |[1][2]|"}},
        TableCase{"noOuterPipes", "a | b\n--|--\n1 | 2\n", {"\"\" [a][b]", "\"\" [--][--]", "\"\" [1][2]"}},
        TableCase{"trailingSpacesAfterPipe", "| a |  \n|---|\n", {"\"\" |[a]|", "\"\" |[---]|"}},
        TableCase{"escapedPipeStaysInCell", "| a \\| b | c |\n|---|---|\n", {"\"\" |[a \\| b][c]|", "\"\" |[---][---]|"}},
        TableCase{"rowEndingInEscapedPipe", "| a | b |\n|---|---|\n| 1 | 2 \\|\n",
                  {"\"\" |[a][b]|", "\"\" |[---][---]|", "\"\" |[1][2 \\|]"}},
        TableCase{"doubleBackslashPipeSeparates", "| a | b |\n|---|---|\n| 1 \\\\| 2 |\n",
                  {"\"\" |[a][b]|", "\"\" |[---][---]|", "\"\" |[1 \\\\][2]|"}},
        TableCase{"finalBackslashKept", "| a | b |\n|---|---|\n| 1 | 2\\\n",
                  {"\"\" |[a][b]|", "\"\" |[---][---]|", "\"\" |[1][2\\]"}},
        TableCase{"raggedRows", "| a | b |\n|---|---|\n| 1 |\n| 1 | 2 | 3 |\n",
                  {"\"\" |[a][b]|", "\"\" |[---][---]|", "\"\" |[1]|", "\"\" |[1][2][3]|"}},
        TableCase{"blankAndEmptyCells", "| a | b | c |\n|---|---|---|\n|   || x |\n",
                  {"\"\" |[a][b][c]|", "\"\" |[---][---][---]|", "\"\" |[][][x]|"}},
        TableCase{"pipeInCodeSpanSplits", "| a | b |\n|---|---|\n| `x|y` |\n",
                  {"\"\" |[a][b]|", "\"\" |[---][---]|", "\"\" |[`x][y`]|"}},
        TableCase{"insideQuote", "> | a |\n> |---|\n> | 1 |\n", {"\"> \" |[a]|", "\"> \" |[---]|", "\"> \" |[1]|"}},
        TableCase{"indented", "  | a |\n  |---|\n", {"\"  \" |[a]|", "\"  \" |[---]|"}},
        TableCase{"crlf", "| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n",
                  {"\"\" |[a][b]|", "\"\" |[---][---]|", "\"\" |[1][2]|"}},
        TableCase{"crOnly", "| a | b |\r|---|---|\r| 1 | 2 |\r", {"\"\" |[a][b]|", "\"\" |[---][---]|", "\"\" |[1][2]|"}},
        TableCase{"noFinalLineBreak", "| a |\n|---|\n| 1 |", {"\"\" |[a]|", "\"\" |[---]|", "\"\" |[1]|"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MarkdownTable, ExactRangesAndAlignments)
{
    const QByteArray page = "Intro\n\n| a |  | c  |\n|:--|:-:|--:|\n|   || ---- |\n";
    const MarkdownDocument document(page);
    const auto table = tableOf(document);
    ASSERT_TRUE(table);
    using A = MarkdownTable::Alignment;
    EXPECT_EQ(table->alignments, (QList<A>{A::left, A::center, A::right}));
    // From the first pipe after "Intro\n\n" (7 bytes) to the last pipe. The three lines take 13
    // bytes each with two breaks between, so 7 + 41 = 48; the final break is left out.
    EXPECT_EQ(table->range, (ByteRange{7, 48}));
    EXPECT_EQ(table->header.line, (ByteRange{7, 20}));
    ASSERT_EQ(table->header.cells.size(), 3);
    // The first range is everything between the pipes at 7 and 11, the second is the text without
    // its blanks.
    EXPECT_EQ(table->header.cells[0], (MarkdownTable::Cell{{8, 11}, {9, 10}}));
    EXPECT_EQ(table->header.cells[1], (MarkdownTable::Cell{{12, 14}, {13, 13}})); // blank: one past its start
    ASSERT_EQ(table->body.size(), 1);
    EXPECT_EQ(table->body[0].cells[1], (MarkdownTable::Cell{{40, 40}, {40, 40}})); // empty: at its start
    // Header and body row; the delimiter row is not counted.
    EXPECT_EQ(table->rows().size(), 2);
    EXPECT_EQ(table->columnCount(), 3);
}

TEST(MarkdownTable, AlignmentOfPlainDashesAndSingleColon)
{
    const MarkdownDocument document(QByteArray("| a | b |\n| --- | : |\n"));
    // Built by hand, so the test doesn't depend on whether the block parser accepts a lone colon
    // as a delimiter cell. The range ends at 21, before the last line break.
    const MarkdownBlock block(0, MarkdownBlock::Kind::plain(MarkdownBlock::Kind::Tag::table), {0, 21});
    const auto table = MarkdownTable::fromBlock(block, document.source().bytes());
    ASSERT_TRUE(table);
    using A = MarkdownTable::Alignment;
    // A lone colon is both the first and the last character of its cell, so it counts for left and
    // right, which makes center.
    EXPECT_EQ(table->alignments, (QList<A>{A::none, A::center}));
}

// The single pipe at 12 can't serve as both outer pipes: it counts as the leading one. The empty
// cell then sits right after it, at 13.
TEST(MarkdownTable, RowThatIsOnlyAPipeHasOneEmptyCell)
{
    const QByteArray page = "| a |\n|---|\n|\n";
    const MarkdownBlock block(0, MarkdownBlock::Kind::plain(MarkdownBlock::Kind::Tag::table), {0, 13});
    const auto table = MarkdownTable::fromBlock(block, page);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->body.size(), 1);
    EXPECT_EQ(table->body[0], (MarkdownTable::Row{{12, 13}, {12, 12}, true, false, {{{13, 13}, {13, 13}}}}));
}

// A page with a hand-made block over it. Kind and range are set freely, so they can contradict the
// page in ways a parsed document need not show.
struct RefusalCase
{
    const char *name;
    friend void PrintTo(const RefusalCase &c, std::ostream *out) { *out << c.name; }
    const char *page;
    MarkdownBlock::Kind::Tag tag;
    ByteRange range;
};

class NotPipeTables : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(NotPipeTables, GiveNothing)
{
    const QByteArray page(GetParam().page);
    const MarkdownBlock block(0, MarkdownBlock::Kind::plain(GetParam().tag), GetParam().range);
    // The refusal is an empty result, never a partly filled table.
    EXPECT_FALSE(MarkdownTable::fromBlock(block, page));
}

using Tag = MarkdownBlock::Kind::Tag;

// The prefix is what stands before the range on its first line, and later lines must repeat it.
// With the table starting at 2 the prefix is "> ", which |---| lacks; with a start at 4 the prefix
// is four bytes long, but the second line holds just one. A table also needs a header and a
// delimiter line with equal cell counts, so one line alone, or two header cells over one delimiter
// cell, is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotPipeTables,
    testing::Values(RefusalCase{"notATableBlock", "| a |\n|---|\n", Tag::paragraph, {0, 11}},
                    RefusalCase{"emptyRange", "| a |\n|---|\n", Tag::table, {3, 3}},
                    RefusalCase{"singleLine", "| a |\n", Tag::table, {0, 5}},
                    RefusalCase{"delimiterCountDiffers", "| a | b |\n|---|\n", Tag::table, {0, 15}},
                    RefusalCase{"lineLacksQuoteMarker", "> | a |\n|---|\n", Tag::table, {2, 13}},
                    RefusalCase{"lineShorterThanPrefix", ">   | a |\n>\n", Tag::table, {4, 11}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
