/*
 * Checks the table that splits bytes into lines and converts between offsets, line indexes and
 * line-and-column pairs. The same breaks must be found for LF, CRLF and lone CR, also when the
 * table starts after a byte order mark. Line indexes count from 0, while offset() takes lines and
 * columns that count from 1.
 */
#include "MarkdownCore/LineTable.h"

#include <gtest/gtest.h>

using namespace Tarvel;

struct LineCase
{
    const char *name;
    friend void PrintTo(const LineCase &c, std::ostream *out) { *out << c.name; }
    QByteArray bytes;
    // Where the first line begins; 3 skips a byte order mark. Expected offsets still count from
    // the start of the bytes.
    qsizetype start;
    QList<qsizetype> starts;
    // The end of each line without its break, so "a\r\n\r\nb" has starts 0, 3, 5 and ends 1, 3, 6.
    QList<qsizetype> contentEnds;
};

class LineTableBuild : public testing::TestWithParam<LineCase>
{
};

TEST_P(LineTableBuild, SplitsAtEveryKindOfBreak)
{
    const LineCase &c = GetParam();
    const LineTable table = LineTable::build(c.bytes, c.start, c.bytes.size());
    EXPECT_EQ(table.starts, c.starts);
    EXPECT_EQ(table.contentEnds, c.contentEnds);
    EXPECT_EQ(table.count, c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, LineTableBuild,
                         testing::Values(LineCase{"empty", "", 0, {0}, {0}},
                                         LineCase{"bomOnly", "\xEF\xBB\xBF", 3, {3}, {3}},
                                         LineCase{"loneCr", "a\rb", 0, {0, 2}, {1, 3}},
                                         LineCase{"crlfPairs", "a\r\n\r\nb", 0, {0, 3, 5}, {1, 3, 6}},
                                         LineCase{"trailingBreakAddsNoLine", "a\n", 0, {0}, {1}},
                                         LineCase{"mixed", "a\nb\r\nc\rd", 0, {0, 2, 5, 7}, {1, 3, 6, 8}},
                                         LineCase{"lfOnly", "ab\n\ncd\ne", 0, {0, 3, 4, 7}, {2, 3, 6, 8}},
                                         LineCase{"lfAfterBom", "\xEF\xBB\xBF\nx\n", 3, {3, 4}, {3, 5}},
                                         LineCase{"breaksOnly", "\n\n", 0, {0, 1}, {0, 1}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LineTable, LineOfOffsetUsesBinarySearch)
{
    const LineTable table = LineTable::build("ab\ncd\r\nef");
    EXPECT_EQ(table.line(0), 0);
    EXPECT_EQ(table.line(2), 0); // the break belongs to the line it ends
    EXPECT_EQ(table.line(3), 1);
    EXPECT_EQ(table.line(6), 1);
    EXPECT_EQ(table.line(7), 2);
    // Past the end the last line is given.
    EXPECT_EQ(table.line(1000), 2);
    const LineTable withMark = LineTable::build("\xEF\xBB\xBF" "a\nb", 3, 6);
    EXPECT_EQ(withMark.line(1), 0);
}

TEST(LineTable, OffsetOfLineAndColumn)
{
    const LineTable table = LineTable::build("ab\ncd\nef");
    EXPECT_EQ(table.offset(0, 5), 0);
    // Column 0 is treated like column 1, the start of the line.
    EXPECT_EQ(table.offset(2, 0), 3);
    EXPECT_EQ(table.offset(2, 1), 3);
    EXPECT_EQ(table.offset(2, 3), 5);
    EXPECT_EQ(table.offset(2, 5), 7); // not clamped to the line
    // The result stops at the end of the bytes, 8, both for a column far out and for a line after
    // the last.
    EXPECT_EQ(table.offset(3, 99), 8);
    EXPECT_EQ(table.offset(4, 1), 8);
}
