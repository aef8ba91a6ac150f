/*
 * Checks where input on a page may act: whether the insert menu may open at a caret, where a drop
 * lands between blocks, and which words are marked as misspelled. The menu and spelling tests work
 * on text from the render model. The drop tests take blocks from the source bytes and give them
 * made-up heights, so positions can be worked out without a layout.
 */
#include "Preview/Commands/InputTargets.h"

#include "Preview/Session/MemoryPageHost.h"

#include <QSet>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

// Returns the text by value, because the host and its snapshot are temporaries that end with this
// statement.
AttributedText rendered(const QByteArray &bytes)
{
    return MemoryPageHost(bytes).renderCurrent()->pageText.string;
}

struct TriggerCase
{
    const char *name;
    QByteArray page;
    QString near;
    // Added to the place where the near text starts. "world" with offset 2 puts the caret after
    // "wo", so a letter comes before it.
    qsizetype offset;
    qsizetype length;
    bool composing;
    bool opens;
};

class InsertMenuTrigger : public testing::TestWithParam<TriggerCase>
{
};

TEST_P(InsertMenuTrigger, OpensOnlyAtAParagraphStartOrAfterWhiteSpace)
{
    const TriggerCase &row = GetParam();
    const AttributedText text = rendered(row.page);
    const qsizetype index = text.string().indexOf(row.near);
    ASSERT_GE(index, 0);
    // The two fixed flags stand for an editable page and for a caret outside a cell editor; the
    // test after the cases turns each of them round.
    EXPECT_EQ(mayOpenInsertMenu(text, {index + row.offset, row.length}, true, false, row.composing), row.opens);
}

// The block kind counts as well as the character before the caret. A heading refuses even at its
// start, and code refuses even after a space, while a list item opens the menu at the start of its
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertMenuTrigger,
    testing::Values(TriggerCase{"ParagraphStart", "Intro\n\nHello world\n", "Hello", 0, 0, false, true},
                    TriggerCase{"AfterASpace", "Intro\n\nHello world\n", "world", 0, 0, false, true},
                    TriggerCase{"AfterANoBreakSpace", "Intro\n\nHello\xC2\xA0world\n", "world", 0, 0, false, true},
                    TriggerCase{"AfterALetter", "Intro\n\nHello world\n", "world", 2, 0, false, false},
                    TriggerCase{"OverASelection", "Intro\n\nHello world\n", "Hello", 0, 2, false, false},
                    TriggerCase{"WhileComposing", "Intro\n\nHello world\n", "Hello", 0, 0, true, false},
                    TriggerCase{"InAHeading", "Intro\n\n## Heading\n", "Heading", 0, 0, false, false},
                    TriggerCase{"InCode", "```\ncode here\n```\n", "here", 0, 0, false, false},
                    TriggerCase{"InAListItem", "- item\n", "item", 0, 0, false, true}),
    [](const testing::TestParamInfo<TriggerCase> &info) { return std::string(info.param.name); });

TEST(InsertMenuTrigger, ReadOnlyAndCellEditorsType)
{
    const AttributedText text = rendered("Intro\n\nHello\n");
    // The start of a paragraph would open the menu, so the refusals below come from the flags
    // alone.
    const qsizetype at = text.string().indexOf(QStringLiteral("Hello"));
    EXPECT_FALSE(mayOpenInsertMenu(text, {at, 0}, false, false, false));
    EXPECT_FALSE(mayOpenInsertMenu(text, {at, 0}, true, true, false));
}

// Alpha at 0-20, a code block at 30-60, Gamma at 70-90.
const QByteArray dropPage = "Alpha\n\n```\nx\n```\n\nGamma\n";

// Blocks come from the source without a layout, so the test supplies top and bottom in block
// order. A wrong count is reported first, and the loop stops at the shorter list so that it can't
// index past either one.
QList<DropBlock> measured(const QByteArray &bytes, const QList<std::pair<double, double>> &extents)
{
    QList<DropBlock> blocks = dropBlocksOf(bytes);
    EXPECT_EQ(blocks.size(), extents.size());
    for (qsizetype i = 0; i < std::min(blocks.size(), extents.size()); ++i) {
        blocks[i].top = extents[i].first;
        blocks[i].bottom = extents[i].second;
    }
    return blocks;
}

struct DropCase
{
    const char *name;
    double y;
    // True refuses a drop inside a block that takes none, such as code. False is for dragging a
    // block, which then lands before or after it.
    bool refusesInside;
    std::optional<DropTarget> target;
};

class DropTargets : public testing::TestWithParam<DropCase>
{
};

TEST_P(DropTargets, LandBetweenBlocks)
{
    const DropCase &row = GetParam();
    const QList<DropBlock> blocks = measured(dropPage, {{0, 20}, {30, 60}, {70, 90}});
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_FALSE(blocks[0].refuses);
    EXPECT_TRUE(blocks[1].refuses);
    // The 8 sets how far the line stands off at the ends: half of it, 4, above the first block or
    // below the last. Between two blocks the line is in the middle of the gap, as (20 + 30) / 2 =
    // 25.
    const auto target = dropTarget(blocks, row.y, row.refusesInside, dropPage, 8);
    // Checked before the values are read, as a refused drop has no target to look into.
    ASSERT_EQ(target.has_value(), row.target.has_value());
    if (target) {
        EXPECT_EQ(target->offset, row.target->offset);
        EXPECT_DOUBLE_EQ(target->lineY, row.target->lineY);
    }
}

// Offsets count source bytes: "Alpha" ends at 5, the closing fence at 16 and "Gamma" at 23. The
// middle of a block decides the side, so y 5 in the block from 0 to 20 goes before it and y 15
// after it. The drag at 50 is past the code's middle of 45 and lands at 16, with the line at (60 +
// 70) / 2 = 65.
INSTANTIATE_TEST_SUITE_P(
    Cases, DropTargets,
    testing::Values(DropCase{"UpperHalfOfTheFirstBlockIsThePageStart", 5, true, DropTarget{0, -4}},
                    DropCase{"LowerHalfGoesAfterTheBlocksText", 15, true, DropTarget{5, 25}},
                    DropCase{"GapAboveABlockGoesAfterThePrevious", 25, true, DropTarget{5, 25}},
                    DropCase{"InsideCodeIsRefused", 45, true, std::nullopt},
                    DropCase{"InsideCodeForABlockDrag", 50, false, DropTarget{16, 65}},
                    DropCase{"BelowEveryBlockGoesAfterTheLast", 200, true, DropTarget{23, 94}}),
    [](const testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

TEST(DropTargets, EmptyPageAndFrontMatter)
{
    EXPECT_EQ(dropTarget({}, 50, true, {}, 8), (DropTarget{0, 8}));
    const QByteArray page = "---\ntitle: x\n---\n\nBody\n";
    qsizetype matterEnd = 0;
    QList<DropBlock> blocks = dropBlocksOf(page, &matterEnd);
    ASSERT_EQ(blocks.size(), 1);
    // The lines "---", "title: x" and "---" take 4 + 9 + 4 bytes with their breaks. The front
    // matter is not among the blocks, so its end is passed on separately.
    ASSERT_EQ(matterEnd, 17);
    blocks[0].top = 10;
    blocks[0].bottom = 30;
    // Nothing goes before the front matter.
    EXPECT_EQ(dropTarget(blocks, 12, true, page, 8, matterEnd), (DropTarget{17, 6}));
}

// Knows just these words, in exactly this case; any other word counts as misspelled.
class WordList : public SpellChecker
{
public:
    bool isCorrect(QStringView word) const override { return known.contains(word.toString()); }
    QSet<QString> known{QStringLiteral("good"), QStringLiteral("words"), QStringLiteral("Intro")};
};

TEST(Spelling, MarksNoWordOfCodeOrLinks)
{
    const AttributedText text =
        rendered("Intro\n\ngood wrods `wrods` [wrods](x.md)\n\n```\nwrods\n```\n");
    const auto ranges = misspelledRanges(text, 0, text.length(), WordList());
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(text.string().mid(ranges[0].location, ranges[0].length), QStringLiteral("wrods"));
    // The same wrong word stands in plain text, inline code, a link and a code block. Its position
    // shows that the one marked is the plain one, five characters after the start of "good wrods".
    EXPECT_EQ(ranges[0].location, text.string().indexOf(QStringLiteral("good wrods")) + 5);
}

} // namespace
} // namespace Tarvel
