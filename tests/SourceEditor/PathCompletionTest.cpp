/*
 * Checks the two halves of completing a link path: ranking the candidates for a query, and taking
 * that query from the text around the caret. The ranking rows share one constant list of
 * candidates and compare only the resulting paths, in order. The query test needs no candidates,
 * since queryAt works from the text and positions alone.
 */
#include "SourceEditor/PathCompletion.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// The list is not in path order, so list order and path order give different results. "Gutenberg
// API" matches "gu" by its title alone, and "Languages" only inside the word. The path with a #
// stands for a heading within a page.
const PathCompletion completion{{
    {QStringLiteral("setup/install.md"), QStringLiteral("Installing")},
    {QStringLiteral("guide.md"), QStringLiteral("User guide")},
    {QStringLiteral("guide.md#gui-basics"), QStringLiteral("GUI basics")},
    {QStringLiteral("reference/api.md"), QStringLiteral("Gutenberg API")},
    {QStringLiteral("notes/languages.md"), QStringLiteral("Languages")},
    {QStringLiteral("about.md"), QStringLiteral("About")},
}};

QStringList paths(const QList<PathCompletion::Candidate> &candidates)
{
    QStringList result;
    for (const auto &candidate : candidates)
        result.append(candidate.path);
    return result;
}

struct RankCase
{
    const char *name;
    QString query;
    qsizetype limit;
    QStringList expected;
};

class CompletionRanking : public testing::TestWithParam<RankCase> {};

TEST_P(CompletionRanking, OrdersMatchesByRankThenPath)
{
    EXPECT_EQ(paths(completion.matches(GetParam().query, GetParam().limit)), GetParam().expected);
}

// An empty query keeps the list's own order and leaves out the heading. For "a" with a limit of 2,
// about.md and reference/api.md both match by file name and fill the limit, so weaker matches such
// as setup/install.md are cut off.
INSTANTIATE_TEST_SUITE_P(PathCompletion, CompletionRanking, testing::Values(
    RankCase{"emptyQueryGivesPagesInListOrder", "", 8,
             {"setup/install.md", "guide.md", "reference/api.md", "notes/languages.md", "about.md"}},
    RankCase{"emptyQueryKeepsTheLimit", "", 2, {"setup/install.md", "guide.md"}},
    // file names first, then titles, then any other match; each group in path order
    RankCase{"fileNameThenTitleThenInside", "gu", 8,
             {"guide.md", "guide.md#gui-basics", "reference/api.md", "notes/languages.md"}},
    RankCase{"caseInsensitive", "GUIDE", 8, {"guide.md", "guide.md#gui-basics"}},
    RankCase{"pathPrefixCountsAsFileName", "setup/", 8, {"setup/install.md"}},
    RankCase{"hashOffersHeadings", "#", 8, {"guide.md#gui-basics"}},
    RankCase{"noMatch", "zzz", 8, {}},
    RankCase{"limit", "a", 2, {"about.md", "reference/api.md"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PathCompletion, QueryIsTheDestinationTypedSoFar)
{
    // The first destination starts at 8, right after "](", and its ")" is at 10; the second starts
    // at 20 and has its space at 21.
    const QString text = QStringLiteral("see [a](gu) and [b](x y)");
    EXPECT_EQ(PathCompletion::queryAt(text, 8, 10, false), QStringLiteral("gu"));
    // A caret right at the start gives an empty query, which is a result, unlike the missing
    // values below.
    EXPECT_EQ(PathCompletion::queryAt(text, 8, 8, false), QString());
    EXPECT_EQ(PathCompletion::queryAt(text, 8, 7, false), std::nullopt);  // caret left of the start
    EXPECT_EQ(PathCompletion::queryAt(text, 8, 10, true), std::nullopt);  // a selection
    EXPECT_EQ(PathCompletion::queryAt(text, 8, 11, false), std::nullopt); // past ")"
    EXPECT_EQ(PathCompletion::queryAt(text, 20, 23, false), std::nullopt); // a space
    EXPECT_EQ(PathCompletion::queryAt(text, 9, 10, false), std::nullopt);  // not after "]("
    // Only one character precedes this start, too few for "](".
    EXPECT_EQ(PathCompletion::queryAt(text, 1, 1, false), std::nullopt);
}

} // namespace
} // namespace Tarvel
