/*
 * Checks the mapping between offsets in the source and places in the shown page, and the column
 * that page stands in. One small attributed text feeds the anchor cases: rebuild turns its runs
 * into blocks, anchorAt turns a scroll position into an offset with a fraction of its block, and
 * yOf turns that back into a height. The column cases are plain arithmetic on widths and need no
 * text.
 */
#include "Preview/Host/PageAnchors.h"
#include "Preview/Host/PageColumn.h"

#include "Preview/PageText/PageText.h"
#include "Preview/PreviewTestSupport.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

namespace A = PageAttribute;
using Testing::sourceOffsetAt;

// "Title\n" at 0, "para" at 10 split by a bold run of its own box (touching, same
// offset), a gap without offset, "late" at 30, then "early" at 20 shown after it.
AttributedText page()
{
    // In characters the runs cover 0 to 6, 6 to 8, 8 to 11, the gap at 11, 12 to 17 and 17 to 22,
    // ends excluded. The cases below count in these.
    AttributedText text;
    text.append(QStringLiteral("Title\n"), sourceOffsetAt(0));
    text.append(QStringLiteral("pa"), sourceOffsetAt(10));
    AttributedText::Attributes bold = sourceOffsetAt(10);
    bold.append({A::inlineStyle, AttributeValue(qint64(1))});
    text.append(QStringLiteral("ra\n"), bold);
    text.append(QStringLiteral("\n"));
    text.append(QStringLiteral("late\n"), sourceOffsetAt(30));
    text.append(QStringLiteral("early"), sourceOffsetAt(20));
    return text;
}

TEST(PageAnchors, TouchingRunsJoinAndOutOfOrderRunsAreLeftOut)
{
    const AttributedText text = page();
    PageAnchors anchors;
    anchors.rebuild(&text);
    using B = PageAnchors::Block;
    // A block is its offset, first character and end. Offset 20 follows 30, and leaving it out
    // keeps the offsets ascending.
    EXPECT_EQ(anchors.blocks(), (QList<B>{{0, 0, 6}, {10, 6, 11}, {30, 12, 17}}));
    EXPECT_EQ(anchors.offsets(), (QList<qsizetype>{0, 10, 30}));
    anchors.rebuild(nullptr);
    EXPECT_TRUE(anchors.isEmpty());
}

TEST(PageAnchors, CharacterOfSourceOffsetTakesTheGreatestOffsetNotAbove)
{
    const AttributedText text = page();
    struct Row
    {
        qsizetype offset;
        std::optional<qsizetype> character;
    } rows[] = {{0, 0}, {9, 0}, {10, 6}, {25, 17}, {29, 17}, {31, 12}, {-1, std::nullopt}};
    // This lookup goes through the text itself, so the run at 20 counts here although rebuild
    // drops it: 25 gives character 17. Nothing lies at or below -1, hence no character.
    for (const Row &row : rows)
        EXPECT_EQ(PageAnchors::characterOfSourceOffset(text, row.offset), row.character) << row.offset;
}

TEST(PageAnchors, AnAnchorTakenAtATopScrollsBackToTheSameY)
{
    const AttributedText text = page();
    PageAnchors anchors;
    anchors.rebuild(&text);
    // Blocks 40 high, one under the other, at two widths (the narrow one taller).
    auto extentAt = [](double height) {
        return [height](qsizetype start, qsizetype) -> std::optional<std::pair<double, double>> {
            const double top = start == 0 ? 0 : start == 6 ? height : 2 * height;
            return std::make_pair(top, top + height);
        };
    };
    // The paragraph's block runs from 40 to 80, so y 50 is 10 of 40 into it, a fraction of 0.25.
    // With blocks 80 high that becomes 80 + 0.25 * 80 = 100.
    const auto anchor = anchors.anchorAt(8, 50, extentAt(40));
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->sourceOffset, 10);
    EXPECT_DOUBLE_EQ(anchor->fraction, 0.25);
    // Narrower, blocks 80 high: the same point of the paragraph stands at the top.
    EXPECT_EQ(anchors.yOf(*anchor, extentAt(80)), 100.0);
    // An offset between anchors belongs to the one before it.
    EXPECT_EQ(anchors.yOf(ScrollAnchor(25, 0.5), extentAt(40)), 60.0);
}

struct ColumnCase
{
    const char *name;
    double width;
    double header;
    PageColumn expected;
};

class PageColumnWidths : public testing::TestWithParam<ColumnCase>
{
};

TEST_P(PageColumnWidths, CentresAColumnOfAtMost760)
{
    EXPECT_EQ(PageColumn::of(GetParam().width, GetParam().header), GetParam().expected);
}

// The column takes the width less 52 on either side, held between 200 and 760: 300 would leave 196
// and is raised to 200, while 304 and 864 meet the limits exactly. The left edge is half of what
// remains, and 0 when the page is narrower than the column.
INSTANTIATE_TEST_SUITE_P(Cases, PageColumnWidths,
                         testing::Values(ColumnCase{"Narrow300", 300, 0, {200, 50, 28}},
                                         ColumnCase{"Wide1000", 1000, 0, {760, 120, 28}},
                                         ColumnCase{"At304", 304, 0, {200, 52, 28}},
                                         ColumnCase{"At864", 864, 0, {760, 52, 28}},
                                         ColumnCase{"UnderTheMinimum", 150, 0, {200, 0, 28}},
                                         ColumnCase{"WithHeader", 1000, 100, {760, 120, 136}}),
                         [](const testing::TestParamInfo<ColumnCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvel
