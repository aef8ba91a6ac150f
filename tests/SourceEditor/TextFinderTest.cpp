/*
 * Checks a text search that lists its matches as start and length, and a lookup that picks one of
 * them from a position, forward or backward. FindCase rows drive matches(), while nearest() gets a
 * list written by hand, so its results do not depend on the search.
 */
#include "SourceEditor/TextFinder.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using TextFinder::Match;

namespace Tarvel::TextFinder {
// GoogleTest finds this by the namespace of its argument, so it belongs here and not in the
// unnamed namespace below.
void PrintTo(const Match &match, std::ostream *out) { *out << "[" << match.start << ", " << match.end() << ")"; }
} // namespace Tarvel::TextFinder

namespace {

struct FindCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    QString text;
    QString query;
    bool matchesCase;
    QList<Match> expected;
};

class TextFinderMatches : public testing::TestWithParam<FindCase>
{
};

} // namespace

TEST_P(TextFinderMatches, FindsEveryNonOverlappingMatch)
{
    const FindCase &test = GetParam();
    EXPECT_EQ(TextFinder::matches(test.text, test.query, {test.matchesCase}), test.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, TextFinderMatches,
    testing::Values(FindCase{"IgnoresCaseByDefault", QStringLiteral("Tea, tea, TEA"), QStringLiteral("tea"), false,
                             {{0, 3}, {5, 3}, {10, 3}}},
                    FindCase{"MatchesCaseWhenAsked", QStringLiteral("Tea, tea, TEA"), QStringLiteral("tea"), true,
                             {{5, 3}}},
                    // "aaaa" holds two "aa", not three.
                    FindCase{"NoOverlaps", QStringLiteral("aaaa"), QStringLiteral("aa"), false, {{0, 2}, {2, 2}}},
                    FindCase{"EmptyQueryFindsNothing", QStringLiteral("text"), QString(), false, {}},
                    FindCase{"QueryLongerThanText", QStringLiteral("ab"), QStringLiteral("abc"), false, {}},
                    // Positions count UTF-16 units: the emoji before the match takes two.
                    FindCase{"AfterSurrogatePair", QStringLiteral("😀 ab"), QStringLiteral("ab"), false, {{3, 2}}},
                    FindCase{"CyrillicIgnoresCase", QStringLiteral("Привет, ПРИВЕТ"), QStringLiteral("привет"),
                             false, {{0, 6}, {8, 6}}}),
    [](const testing::TestParamInfo<FindCase> &info) { return std::string(info.param.name); });

TEST(TextFinder, NearestWrapsAroundInBothDirections)
{
    const QList<Match> found{{2, 2}, {10, 2}, {20, 2}};
    // Forward rows expect the first match that starts at or after from, backward rows the last one
    // that ends at or before it. Backward from 12 gives index 1, which ends exactly there;
    // backward from 3 wraps to index 2, as the match at 2 ends at 4.
    const struct
    {
        qsizetype from;
        bool backward;
        qsizetype expected;
    } rows[] = {{0, false, 0}, {2, false, 0}, {3, false, 1}, {21, false, 0},
                {25, true, 2}, {20, true, 1}, {12, true, 1}, {3, true, 2}};
    for (const auto &row : rows)
        EXPECT_EQ(TextFinder::nearest(found, row.from, row.backward), row.expected)
            << "from " << row.from << (row.backward ? " backward" : " forward");
    // With no match to wrap to, the answer is no index rather than 0.
    EXPECT_EQ(TextFinder::nearest({}, 0, false), std::nullopt);
}
