/*
 * Checks moving Markdown blocks, either one step past a neighbour with moveBlockBy or to a drop
 * position with moveBlock, and the helpers for swapping bytes, finding siblings and finding an
 * item's content. Two parameterised tests run tables of pages, and an expected value without
 * content means that the move is refused. The tables fix what must survive a move: list numbers
 * stay in place, blank lines and line endings are kept, and the caret travels with the moved
 * block. All offsets count bytes, not characters.
 */
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/BlockMoves.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// Expected result of the step rows where no edit may come back.
std::optional<QByteArray> none = std::nullopt;

struct StepCase
{
    const char *name;
    QByteArray page;
    QByteArray at; // the move starts at the first occurrence of this text
    // Minus one moves up and one moves down; another value, such as the 2 in otherDirection, gives
    // no edit.
    int direction;
    // Without a value the call gets no caret, and the edit then puts it at the start of the moved
    // block, or after the number of an ordered item.
    std::optional<qsizetype> caretAfterAt; // caret: at + this
    std::optional<QByteArray> expected;
    qsizetype expectedCaret = 0;
};

void PrintTo(const StepCase &c, std::ostream *out)
{
    *out << c.name;
}

class MoveBlockBy : public testing::TestWithParam<StepCase>
{
};

TEST_P(MoveBlockBy, SwapsTheBlockWithItsNeighbour)
{
    const StepCase &c = GetParam();
    // Takes the first occurrence, so a row's text must not appear earlier in its page.
    const qsizetype offset = c.page.indexOf(c.at);
    ASSERT_GE(offset, 0);
    const std::optional<qsizetype> caret =
        c.caretAfterAt ? std::optional<qsizetype>(offset + *c.caretAfterAt) : std::nullopt;
    const auto edit = BlockMoves::moveBlockBy(offset, c.direction, c.page, caret, QStringLiteral("Move Block"));
    if (!c.expected) {
        EXPECT_FALSE(edit) << edit->bytes.toStdString();
        return;
    }
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->bytes, *c.expected);
    EXPECT_EQ(edit->caret, c.expectedCaret);
    ListEditing::Edit expected;
    expected.bytes = *c.expected;
    expected.caret = c.expectedCaret;
    expected.actionName = QStringLiteral("Move Block");
    EXPECT_EQ(*edit, expected); // nothing else set
}

// In orderedNumbersStayInPlace the caret is one byte into "two", at 11; the items' contents change
// places behind their numbers, and the caret is again one byte into "two", at 4. A caret past the
// block is held to its end: in paragraphsKeepTheBlankLine, Alpha moves to 3 and is 5 long, so 9
// becomes 8. The byte order mark is a literal of its own because the A or B after it would
// otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveBlockBy,
    testing::Values(
        StepCase{"orderedNumbersStayInPlace", "1. one\n2. two\n3. three\n", "two", -1, 1,
                 "1. two\n2. one\n3. three\n", 4},
        StepCase{"orderedNumbersOfOtherWidths", "9. nine\n10. ten\n", "nine", 1, std::nullopt,
                 "9. ten\n10. nine\n", 11},
        StepCase{"orderedParenthesisDelimiter", "1) a\n2) b\n", "b", -1, std::nullopt, "1) b\n2) a\n", 3},
        StepCase{"bulletItems", "- a\n- b\n", "- b", -1, std::nullopt, "- b\n- a\n", 0},
        StepCase{"taskItemKeepsItsBox", "- [ ] a\n- [x] b\n", "- [ ] a", 1, 6, "- [x] b\n- [ ] a\n", 14},
        StepCase{"nestedItemStaysInItsList", "- a\n  - x\n  - y\n- b\n", "y", -1, std::nullopt,
                 "- a\n  - y\n  - x\n- b\n", 6},
        StepCase{"firstNestedItemCannotLeaveItsList", "- a\n  - x\n  - y\n- b\n", "x", -1, std::nullopt, none},
        StepCase{"paragraphInItemMovesTheItem", "- a\n\n  para\n- b\n", "para", 1, std::nullopt,
                 "- b\n- a\n\n  para\n", 4},
        StepCase{"nestedOrderedInBullets", "- top\n  1. one\n  2. two\n", "two", -1, std::nullopt,
                 "- top\n  1. two\n  2. one\n", 11},
        StepCase{"paragraphsKeepTheBlankLine", "Alpha\n\nB\n", "Alpha", 1, 9, "B\n\nAlpha\n", 8},
        StepCase{"crlfPage", "A\r\n\r\nB\r\n", "B", -1, 0, "B\r\n\r\nA\r\n", 0},
        StepCase{"crOnlyPage", "A\r\rB\r", "A", 1, std::nullopt, "B\r\rA\r", 3},
        StepCase{"quoteMovesWhole", "> - a\n> - b\n\nP\n", "b", 1, std::nullopt, "P\n\n> - a\n> - b\n", 3},
        StepCase{"headingAndCode", "# H\n\n```\nx\n```\n", "x", -1, std::nullopt, "```\nx\n```\n\n# H\n", 0},
        StepCase{"definitionsStayBetween", "A\n\n[x]: /a\n\nB\n", "B", -1, std::nullopt, "B\n\n[x]: /a\n\nA\n",
                 0},
        StepCase{"frontMatterNeverMoves", "---\nt: 1\n---\n\nA\n\nB\n", "t: 1", 1, std::nullopt, none},
        StepCase{"nothingAboveFrontMatter", "---\nt: 1\n---\n\nA\n\nB\n", "A", -1, std::nullopt, none},
        StepCase{"firstUp", "A\n\nB\n", "A", -1, std::nullopt, none},
        StepCase{"lastDown", "A\n\nB\n", "B", 1, std::nullopt, none},
        StepCase{"otherDirection", "A\n\nB\n", "A", 2, std::nullopt, none},
        StepCase{"keepsTheByteOrderMark", "\xEF\xBB\xBF" "A\n\nB\n", "B", -1, std::nullopt,
                 "\xEF\xBB\xBF" "B\n\nA\n", 3},
        StepCase{"invalidUtf8PageIsLeftAlone", "A\n\nB\xFF\n\nC\n", "C", -1, std::nullopt, none},
        StepCase{"multibyteTextMovesAsIs", "\xC3\xA9t\xC3\xA9\n\n\xF0\x9F\x99\x82\n", "\xF0", -1, 9,
                 "\xF0\x9F\x99\x82\n\n\xC3\xA9t\xC3\xA9\n", 4}),
    [](const auto &info) { return std::string(info.param.name); });

struct DragCase
{
    const char *name;
    QByteArray page;
    // Must be the exact start of a movable block: offset 1 inside "Aaa" and front matter at 0 are
    // both refused.
    qsizetype start;
    // Where the block is dropped, counted in the page before the move. A target inside another
    // block means the place after that block.
    qsizetype target;
    const char *lineEnding;
    // Also counted in the page before the move; it keeps its distance from the block's start, up
    // to the block's length.
    std::optional<qsizetype> caret;
    std::optional<QByteArray> expected;
    qsizetype expectedCaret = 0;
};

void PrintTo(const DragCase &c, std::ostream *out)
{
    *out << c.name;
}

class MoveBlock : public testing::TestWithParam<DragCase>
{
};

TEST_P(MoveBlock, DropsTheBlockAsABlockOfItsOwn)
{
    const DragCase &c = GetParam();
    const auto edit = BlockMoves::moveBlock(c.start, c.target, c.page, QString::fromLatin1(c.lineEnding), c.caret);
    if (!c.expected) {
        EXPECT_FALSE(edit) << edit->bytes.toStdString();
        return;
    }
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->bytes, *c.expected);
    EXPECT_EQ(edit->caret, c.expectedCaret);
    EXPECT_EQ(edit->actionName, QStringLiteral("Move Block"));
}

// In the first row target 7 lies inside "Ccc", so A goes behind it and starts at 8. In
// insideThePreviousBlock the same rule leads back to the block's own place, so there is no edit.
// In caretLimitedToTheBlock the caret 40 is cut to Alpha's length 5, and with Alpha now at 3 it
// ends at 8. A drop at 0 above front matter lands just below it, at 14.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveBlock,
    testing::Values(
        DragCase{"firstIntoThirdGoesAfterIt", "A\n\nB\n\nCcc\n", 0, 7, "\n", std::nullopt, "B\n\nCcc\n\nA\n", 8},
        DragCase{"lastToTheStart", "A\n\nB\n\nC\n", 6, 0, "\n", 6, "C\n\nA\n\nB\n", 0},
        DragCase{"caretKeepsItsDistance", "Alpha\n\nB\n", 0, 8, "\n", 3, "B\n\nAlpha\n", 6},
        DragCase{"caretLimitedToTheBlock", "Alpha\n\nB\n", 0, 8, "\n", 40, "B\n\nAlpha\n", 8},
        DragCase{"crlfPageBetweenTwoBlocks", "A\r\n\r\nB\r\n\r\nC\r\n", 0, 9, "\r\n", std::nullopt,
                 "B\r\n\r\nA\r\n\r\nC\r\n", 5},
        DragCase{"onItsOwnPlace", "A\n\nB\n\nC\n", 3, 3, "\n", std::nullopt, std::nullopt},
        DragCase{"afterThePreviousBlock", "A\n\nB\n\nC\n", 3, 1, "\n", std::nullopt, std::nullopt},
        DragCase{"beforeTheNextBlock", "A\n\nB\n\nC\n", 3, 6, "\n", std::nullopt, std::nullopt},
        DragCase{"notABlockStart", "Aaa\n\nB\n", 1, 7, "\n", std::nullopt, std::nullopt},
        DragCase{"frontMatter", "---\nt: 1\n---\n\nA\n", 0, 18, "\n", std::nullopt, std::nullopt},
        DragCase{"insideThePreviousBlock", "Aaa\n\nB\n\nC\n", 5, 1, "\n", std::nullopt, std::nullopt},
        DragCase{"insideItself", "A\n\nBbbb\n\nC\n", 3, 5, "\n", std::nullopt, std::nullopt},
        DragCase{"topOfThePageStaysBelowFrontMatter", "---\nt: 1\n---\n\nA\n\nB\n", 17, 0, "\n", std::nullopt,
                 "---\nt: 1\n---\n\nB\n\nA\n", 14},
        DragCase{"firstBlockToTheTopUnderFrontMatter", "---\nt: 1\n---\n\nA\n\nB\n", 14, 0, "\n", std::nullopt,
                 std::nullopt},
        DragCase{"invalidUtf8Page", "A\n\nB\xFF\n", 0, 6, "\n", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The arguments are two ranges, start and end, with the ends exclusive. Touching ranges and empty
// ones are accepted. The refused calls have, in turn, a range that runs backward, a negative
// start, an end past the 8 bytes, and ranges that overlap.
TEST(SwapByteRanges, ExchangesTheOuterRangesAndRefusesBadBounds)
{
    const QByteArray bytes = "aaBBccDD";
    EXPECT_EQ(swapByteRanges(2, 4, 6, 8, bytes), QByteArray("aaDDccBB"));
    EXPECT_EQ(swapByteRanges(0, 2, 2, 4, bytes), QByteArray("BBaaccDD"));
    EXPECT_EQ(swapByteRanges(0, 0, 8, 8, bytes), bytes);
    EXPECT_EQ(swapByteRanges(4, 2, 6, 8, bytes), std::nullopt);
    EXPECT_EQ(swapByteRanges(-1, 2, 6, 8, bytes), std::nullopt);
    EXPECT_EQ(swapByteRanges(2, 4, 6, 9, bytes), std::nullopt);
    EXPECT_EQ(swapByteRanges(2, 6, 4, 8, bytes), std::nullopt);
}

// For "y" the siblings are the two items of the nested list, not those of the outer one. The
// parent's range starts at its marker, after the indentation. A top-level block has no parent, and
// an offset past the page gives no result.
TEST(BlockSiblings, InnermostListItemAtTheOffset)
{
    const QByteArray page = "P\n\n- a\n  - x\n  - y\n- b\n";
    const MarkdownDocument document(page);
    const auto inner = BlockMoves::siblings(page.indexOf('y'), document);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->index, 1);
    EXPECT_EQ(inner->siblings.size(), 2);
    ASSERT_TRUE(inner->parent);
    EXPECT_TRUE(inner->parent->kind.is(MarkdownBlock::Kind::Tag::list));
    EXPECT_EQ(inner->parent->range.start, page.indexOf("- x"));

    const auto top = BlockMoves::siblings(0, document);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->index, 0);
    EXPECT_FALSE(top->parent);

    EXPECT_FALSE(BlockMoves::siblings(100, document));
}

// The content begins after the number, its delimiter and the spaces or tab behind it: 4 in the
// first item, 12 after the tab in the second. The empty third item gives an empty range at 18, the
// end of its line. With no parent list, the block's whole range is returned.
TEST(BlockContentRange, OrderedItemsStartAfterTheirNumber)
{
    const QByteArray page = "1.  one\n22.\ttwo\n3.\n";
    const MarkdownDocument document(page);
    const MarkdownBlock &list = document.blocks().front();
    ASSERT_EQ(list.children.size(), 3);
    EXPECT_EQ(BlockMoves::contentRange(list.children[0], list, page), (ByteRange{4, 7}));
    EXPECT_EQ(BlockMoves::contentRange(list.children[1], list, page), (ByteRange{12, 15}));
    EXPECT_EQ(BlockMoves::contentRange(list.children[2], list, page), (ByteRange{18, 18}));
    EXPECT_EQ(BlockMoves::contentRange(list, std::nullopt, page), (ByteRange{0, 18}));
}

} // namespace
} // namespace Tarvel
