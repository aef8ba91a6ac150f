/*
 * Checks that trimmedReplacement reduces two byte arrays to one replacement: a range in the old
 * bytes and the new bytes that go there. A table covers small cases by hand, and a second test
 * compares long inputs with a plain byte by byte walk.
 */
#include "Preview/Session/SourceTrim.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

struct TrimCase
{
    const char *name;
    QByteArray before;
    QByteArray after;
    // The range counts bytes of before, end excluded; the bytes come from after.
    ByteReplacement expected;
};

class SourceTrim : public testing::TestWithParam<TrimCase>
{
};

TEST_P(SourceTrim, GivesTheSmallestReplacement)
{
    const TrimCase &row = GetParam();
    const ByteReplacement replacement = trimmedReplacement(row.before, row.after);
    EXPECT_EQ(replacement, row.expected);
    QByteArray rebuilt = row.before;
    rebuilt.replace(replacement.range.start, replacement.range.size(), replacement.bytes);
    EXPECT_EQ(rebuilt, row.after);
}

// The prefix is taken first and the suffix gets what is left of the shorter array. For "a\n\nb"
// and "a\n\n\nb" the prefix is 3 and the suffix 1, so the line feed goes in at {3, 3}, the latest
// place possible.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceTrim,
    testing::Values(TrimCase{"Unchanged_EmptyRangeAtEnd", "abc", "abc", {{3, 3}, ""}},
                    TrimCase{"SuffixLimitedByShorterLength", "abcabc", "abc", {{3, 6}, ""}},
                    TrimCase{"InsertionBetweenEqualBytes", "aa", "axa", {{1, 1}, "x"}},
                    TrimCase{"RepeatedByteInsertedPrefersLaterPoint", "a\n\nb", "a\n\n\nb", {{3, 3}, "\n"}},
                    TrimCase{"ReplacementInMiddle", "- one\n- two\n", "- one\n- 2\n", {{8, 11}, "2"}},
                    TrimCase{"FromEmpty", "", "new", {{0, 0}, "new"}},
                    TrimCase{"ToEmpty", "old", "", {{0, 3}, ""}},
                    TrimCase{"NothingInCommon", "abc", "xyz", {{0, 3}, "xyz"}},
                    TrimCase{"MultibyteDifferenceIsByteExact", "caf\xc3\xa9", "caf\xc3\xa8", {{4, 5}, "\xa8"}}),
    [](const testing::TestParamInfo<TrimCase> &info) { return std::string(info.param.name); });

// Long pages compared in blocks: a difference at every place near a block edge, with
// the suffix reaching back into the prefix's last block, gives what a byte by byte
// walk from both ends gives.
TEST(SourceTrim, LongSourcesGiveTheSmallestReplacementWhereverTheyDiffer)
{
    // The limit shorter - prefix keeps the two ends from overlapping: for "aa" and "axa" the
    // prefix is 1, so the suffix stops at 1.
    const auto byteByByte = [](const QByteArray &before, const QByteArray &after) {
        const qsizetype shorter = std::min(before.size(), after.size());
        qsizetype prefix = 0;
        while (prefix < shorter && before[prefix] == after[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        return ByteReplacement{{prefix, before.size() - suffix}, after.mid(prefix, after.size() - suffix - prefix)};
    };
    // Each item has 9 bytes and the numbers repeat after seven, so the content recurs every 63
    // bytes and false matches are easy to find.
    QByteArray list;
    for (int i = 0; list.size() < 300; ++i)
        list += "- item " + QByteArray::number(i % 7) + "\n";
    for (const QByteArray &page : {list, QByteArray(300, '-')}) {
        for (const qsizetype at : {0, 1, 63, 64, 65, 127, 128, 150, 191, 192, 193, 250}) {
            for (const QByteArray &inserted : {QByteArray("x"), QByteArray("- item 3\n"), QByteArray(), QByteArray(70, '-')}) {
                for (const qsizetype removed : {0, 1, 9, 70}) {
                    // Nothing removed and nothing inserted would leave the page unchanged.
                    if (inserted.isEmpty() && removed == 0)
                        continue;
                    QByteArray after = page;
                    // The removal is cut at the end of the page: at 250 in the 300 dashes, 70
                    // becomes 50.
                    after.replace(at, std::min(removed, page.size() - at), inserted);
                    const std::string where = "at " + std::to_string(at) + " removed " + std::to_string(removed)
                                            + " inserted " + inserted.toStdString();
                    EXPECT_EQ(trimmedReplacement(page, after), byteByByte(page, after)) << where;
                    // Swapping the arguments turns each insertion into a deletion, so both the
                    // shorter and the longer array come first.
                    EXPECT_EQ(trimmedReplacement(after, page), byteByByte(after, page)) << where;
                }
            }
        }
    }
}

} // namespace
} // namespace Tarvel
