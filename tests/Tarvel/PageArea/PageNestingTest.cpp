#include "Tarvel/PageArea/PageNesting.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

QByteArray indentedList(int levels)
{
    QByteArray page;
    for (int level = 0; level < levels; ++level)
        page += QByteArray(2 * level, ' ') + "- item " + QByteArray::number(level) + '\n';
    return page;
}

struct NestingCase
{
    const char *name;
    QByteArray bytes;
    int depth;
    bool tooDeep;
};

class PageNestingTest : public testing::TestWithParam<NestingCase>
{};

TEST_P(PageNestingTest, CountsListsAndQuotesAndFlagsOnlyTheUnreadable)
{
    const NestingCase &test = GetParam();
    EXPECT_EQ(PageNesting::containerDepth(test.bytes), test.depth);
    EXPECT_EQ(PageNesting::isTooDeep(test.bytes), test.tooDeep);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageNestingTest,
    testing::Values(
        NestingCase{"PlainText", "# Title\n\nJust words.\n", 0, false},
        NestingCase{"TwoLevels", "- a\n  - b\n", 2, false},
        NestingCase{"QuotesOnOneLine", "> > > deep thought\n", 3, false},
        NestingCase{"ListInAQuote", "> - item\n>   > quoted\n", 3, false},
        NestingCase{"AtTheLimit", indentedList(PageNesting::readableDepth), PageNesting::readableDepth, false},
        NestingCase{"OneBeyond", indentedList(PageNesting::readableDepth + 1), PageNesting::readableDepth + 1, true},
        NestingCase{"MarkersInACodeBlock", "```\n" + QByteArray("- ").repeated(40) + "x\n```\n", 0, false},
        NestingCase{"OrderedMarkersOnOneLine", QByteArray("1. ").repeated(30) + "x\n", 30, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The page of a hundred thousand markers is recognised without a deep call stack and
// quickly enough to decide before it is shown.
TEST(PageNesting, AHundredThousandNestedMarkersAreTooDeep)
{
    const QByteArray page = "# Deep\n\n" + QByteArray("- ").repeated(100000) + "bottom\n\nAfter the list.\n";
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(PageNesting::isTooDeep(page));
    EXPECT_LT(timer.elapsed(), 3000);
    // An ordinary long page is not parsed for it at all.
    QByteArray ordinary;
    for (int n = 0; n < 20000; ++n)
        ordinary += "- item " + QByteArray::number(n) + "\n  - sub item\n";
    timer.restart();
    EXPECT_FALSE(PageNesting::isTooDeep(ordinary));
    EXPECT_LT(timer.elapsed(), 100);
}

} // namespace
} // namespace Tarvel
