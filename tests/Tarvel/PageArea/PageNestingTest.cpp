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
    bool tooDeep;
};

class PageNestingTest : public testing::TestWithParam<NestingCase>
{};

TEST_P(PageNestingTest, FlagsOnlyPagesNestedBeyondTheReadableDepth)
{
    const NestingCase &test = GetParam();
    EXPECT_EQ(PageNesting::isTooDeep(test.bytes), test.tooDeep);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageNestingTest,
    testing::Values(
        NestingCase{"PlainText", "# Title\n\nJust words.\n", false},
        NestingCase{"QuotesAtTheLimit", QByteArray("> ").repeated(PageNesting::readableDepth) + "thought\n", false},
        NestingCase{"QuotesOneBeyond", QByteArray("> ").repeated(PageNesting::readableDepth + 1) + "thought\n", true},
        NestingCase{"ListsInQuotesBeyond", QByteArray("> - ").repeated(11) + "mixed\n", true},
        NestingCase{"WideIndentedCodeIsNotNesting", QByteArray(60, ' ') + "code\n", false},
        NestingCase{"AtTheLimit", indentedList(PageNesting::readableDepth), false},
        NestingCase{"OneBeyond", indentedList(PageNesting::readableDepth + 1), true},
        NestingCase{"MarkersInACodeBlock", "```\n" + QByteArray("- ").repeated(40) + "x\n```\n", false},
        NestingCase{"OrderedMarkersOnOneLine", QByteArray("1. ").repeated(30) + "x\n", true}),
    [](const auto &info) { return std::string(info.param.name); });

// The page of a hundred thousand markers is recognised without a deep call stack and
// in a bounded time (its render took many seconds and showed nothing of the list).
TEST(PageNesting, AHundredThousandNestedMarkersAreTooDeep)
{
    const QByteArray page = "# Deep\n\n" + QByteArray("- ").repeated(100000) + "bottom\n\nAfter the list.\n";
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(PageNesting::isTooDeep(page));
    EXPECT_LT(timer.elapsed(), 10000);
    // An ordinary long page is not parsed for it at all.
    QByteArray ordinary;
    for (int n = 0; n < 20000; ++n)
        ordinary += "- item " + QByteArray::number(n) + "\n  - sub item\n";
    timer.restart();
    EXPECT_FALSE(PageNesting::isTooDeep(ordinary));
    EXPECT_LT(timer.elapsed(), 500);
}

} // namespace
} // namespace Tarvel
