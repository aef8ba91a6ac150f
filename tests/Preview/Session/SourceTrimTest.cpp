#include "Preview/Session/SourceTrim.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

struct TrimCase
{
    const char *name;
    QByteArray before;
    QByteArray after;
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

} // namespace
} // namespace Tarvel
