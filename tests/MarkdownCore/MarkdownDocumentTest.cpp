/*
 * Checks that a parsed page is covered without loss by its spans, and that replacing top-level
 * blocks puts the page together again byte for byte elsewhere. Spans are an optional byte order
 * mark, blocks and the gaps between them; a gap holds the line breaks, which belong to no block.
 * Replacement is keyed by block id, while span descriptions use the index in blocks(), and the two
 * differ as soon as a block has children.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using Tarvel::Testing::describeSpans;
using Strings = std::vector<std::string>;

TEST(MarkdownDocument, SpansCoverHeadingParagraphAndGaps)
{
    const MarkdownDocument document(QByteArray("# A\n\nb\n"));
    ASSERT_EQ(document.blocks().size(), 2);
    EXPECT_EQ(document.blocks()[0].id, 0);
    EXPECT_EQ(document.blocks()[1].id, 1);
    // Block 0 is bytes 0 to 3 without its line break, so the gap from 3 to 5 holds that break and
    // the blank line.
    EXPECT_EQ(describeSpans(document), (Strings{"block 0", "gap [3, 5)", "block 1", "gap [6, 7)"}));
}

TEST(MarkdownDocument, ByteOrderMarkShiftsRangesAndComesBack)
{
    const QByteArray page("\xEF\xBB\xBF# A\n\nb\n");
    const MarkdownDocument document(page);
    // The mark takes three bytes and offsets count from the start of the file, so the gap [3, 5)
    // of the same page without it becomes [6, 8).
    EXPECT_EQ(describeSpans(document), (Strings{"bom", "block 0", "gap [6, 8)", "block 1", "gap [9, 10)"}));
    EXPECT_EQ(document.replacingBlocks({}), page);
}

TEST(MarkdownDocument, IdsArePreOrderAndSpansUseIndices)
{
    const MarkdownDocument document(QByteArray("- a\n- b\n\nc\n"));
    QList<int> ids;
    for (const MarkdownBlock *block : document.allBlocks())
        ids.append(block->id);
    EXPECT_EQ(ids, (QList<int>{0, 1, 2, 3, 4, 5}));
    // The list and its descendants use ids 0 to 4, so the second top-level block has index 1 but
    // id 5.
    EXPECT_EQ(document.blocks()[1].id, 5);
    EXPECT_EQ(describeSpans(document), (Strings{"block 0", "gap [7, 9)", "block 1", "gap [10, 11)"}));
}

struct ReplaceCase
{
    const char *name;
    friend void PrintTo(const ReplaceCase &c, std::ostream *out) { *out << c.name; }
    QByteArray page;
    // Index into blocks(), turned into an id by the test, because replacingBlocks() takes ids.
    int blockIndex;
    const char *replacement;
    QByteArray expected;
};

class ReplacingBlocks : public testing::TestWithParam<ReplaceCase>
{
};

TEST_P(ReplacingBlocks, ReassemblesThePage)
{
    const ReplaceCase &c = GetParam();
    const MarkdownDocument document(c.page);
    const int id = document.blocks()[c.blockIndex].id;
    EXPECT_EQ(document.replacingBlocks({{id, QString::fromUtf8(c.replacement)}}), c.expected);
}

// An empty replacement removes one neighbouring gap as well, so no double blank line remains: the
// gap after the block, or the one before it for the last block. Line breaks in the new text are
// converted to the page's own, and its trailing break is dropped because the gap supplies it:
// "x\ny\n" in a CRLF page gives x\r\ny followed by the old gap.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacingBlocks,
    testing::Values(ReplaceCase{"emptyFirstDropsGapAfter", "a\n\nb\n\nc\n", 0, "", "b\n\nc\n"},
                    ReplaceCase{"emptyLastDropsGapBefore", "a\n\nb\n\nc\n", 2, "", "a\n\nb\n"},
                    ReplaceCase{"breaksFollowThePage", "a\r\n\r\nb\r\n", 0, "x\ny\n", "x\r\ny\r\n\r\nb\r\n"},
                    ReplaceCase{"loneCrInTextBecomesPageBreak", "a\n\nb\n", 1, "x\ry\r\n", "a\n\nx\ny\n"},
                    ReplaceCase{"onlyBlockKeepsFinalGap", "a\n", 0, "", "\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MarkdownDocument, ReplacingNothingGivesThePageBack)
{
    const QByteArray page("---\nt: 1\n---\n# H\n\n> q\n\n[^1]: n\n");
    EXPECT_EQ(MarkdownDocument(page).replacingBlocks({}), page);
}

TEST(MarkdownDocument, ReplacingRefusesIdsThatAreNotTopLevel)
{
    const MarkdownDocument document(QByteArray("- a\n\nb\n"));
    // id 1 is the list item inside the list, id 99 names nothing.
    EXPECT_EQ(document.replacingBlocks({{1, QStringLiteral("x")}}), std::nullopt);
    // An unknown id makes the whole call give no value; it is not skipped.
    EXPECT_EQ(document.replacingBlocks({{99, QStringLiteral("x")}}), std::nullopt);
}

TEST(MarkdownDocument, TextAndBytesOfABlock)
{
    const MarkdownDocument document(QByteArray("# Caf\xC3\xA9\n"));
    const MarkdownBlock &heading = document.blocks()[0];
    // The range holds 7 bytes but the text has 6 characters, as é takes two bytes; a byte offset
    // can't be used to index the text.
    EXPECT_EQ(document.bytes(heading), QByteArrayView("# Caf\xC3\xA9"));
    EXPECT_EQ(document.text(heading), QString::fromUtf8("# Caf\xC3\xA9"));
}

TEST(MarkdownBlock, VerbatimKinds)
{
    using Tag = MarkdownBlock::Kind::Tag;
    for (Tag tag : {Tag::frontMatter, Tag::htmlBlock, Tag::htmlComment, Tag::linkReferenceDefinitions, Tag::unknown,
                    Tag::raw}) {
        // The blocks are built by hand with an empty range, so the answer can come from the kind
        // alone.
        EXPECT_TRUE(MarkdownBlock(0, MarkdownBlock::Kind::plain(tag), {}).isVerbatim()) << tag;
    }
    EXPECT_TRUE(MarkdownBlock(0, MarkdownBlock::Kind::footnoteDefinition(QStringLiteral("1")), {}).isVerbatim());
    EXPECT_FALSE(MarkdownBlock(0, MarkdownBlock::Kind::plain(Tag::paragraph), {}).isVerbatim());
    EXPECT_FALSE(MarkdownBlock(0, MarkdownBlock::Kind::heading(1, MarkdownBlock::HeadingStyle::atx), {}).isVerbatim());
}

// Matching is case-sensitive: TIP is an alert type, Tip is not.
TEST(MarkdownBlock, AlertTypesMatchExactly)
{
    EXPECT_EQ(MarkdownBlock::alertTypeFromRaw(QStringLiteral("TIP")), MarkdownBlock::AlertType::tip);
    EXPECT_EQ(MarkdownBlock::alertTypeFromRaw(QStringLiteral("Tip")), std::nullopt);
    EXPECT_EQ(MarkdownBlock::allAlertTypes().size(), 5u);
}
