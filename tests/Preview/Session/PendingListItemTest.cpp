/*
 * Checks how an insert prefix is classified as opening a pending list line, and what page text is
 * produced to show that line before the source has changed. The parameterized cases cover
 * classification alone. The remaining tests build page text from Markdown, ask for a change at a
 * caret, and inspect its text, indents, caret and container.
 */
#include "Preview/Session/PendingListItem.h"

#include "Preview/Editing/EditTestSupport.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

namespace A = PageAttribute;

TextContainer pendingNested(const QString &prefix)
{
    TextContainer container;
    container.kind = TextContainer::Kind::of(TextContainer::Kind::Tag::nested);
    container.pending = TextContainer::Pending::after;
    container.setInsertPrefix(prefix);
    return container;
}

struct PrefixCase
{
    const char *name;
    QString prefix;
    bool marker;
    bool continuation;
};

class PendingPrefixes : public testing::TestWithParam<PrefixCase>
{
};

TEST_P(PendingPrefixes, ClassifyThePendingLine)
{
    const PrefixCase &row = GetParam();
    const TextContainer container = pendingNested(row.prefix);
    // A list marker and a continuation are separate answers, and either one is enough to open a
    // pending line.
    EXPECT_EQ(PendingListItem::pendingListMarker(container).has_value(), row.marker);
    EXPECT_EQ(PendingListItem::isPendingListContinuation(container), row.continuation);
    EXPECT_EQ(PendingListItem::opensPendingLine(container), row.marker || row.continuation);
}

INSTANTIATE_TEST_SUITE_P(Cases, PendingPrefixes,
                         testing::Values(PrefixCase{"BulletItem", "\n  - ", true, false},
                                         PrefixCase{"NumberedItem", "\n   1. ", true, false},
                                         PrefixCase{"IndentedContinuation", "\n   ", false, true},
                                         PrefixCase{"QuoteMarkerAloneIsNoContinuation", "\n> ", false, false},
                                         PrefixCase{"QuoteContinuation", "\n>   ", false, true},
                                         PrefixCase{"NoLeadingBreak", "  - ", false, false}),
                         [](const testing::TestParamInfo<PrefixCase> &info) { return std::string(info.param.name); });

TEST(PendingListItem, OpensANestedItemOneLevelInWithTheOtherBullet)
{
    const AttributedText text = Testing::pageTextOf("- one\n- two\n\nAfter\n").string;
    const qsizetype caret = text.string().indexOf(QStringLiteral("two"));
    const ParagraphStyle *item = text.value<ParagraphStyle>(A::paragraphStyle, caret);
    ASSERT_TRUE(item);
    // Offset 11 is the end of "- two" in the source: six bytes for the first line and its break,
    // then five more.
    const auto change = PendingListItem::change(caret, text, 11, QStringLiteral("\n  - "), 26);
    ASSERT_TRUE(change);
    EXPECT_FALSE(change->changesSource());
    EXPECT_EQ(change->text.string(), QStringLiteral("◦\t\n"));
    const qsizetype end = text.paragraphRange(caret).second;
    EXPECT_EQ(change->characters.location, end);
    // The caret lands past the bullet and the tab, just before the closing line feed.
    EXPECT_EQ(change->caret, end + 2);
    const ParagraphStyle *nested = change->text.value<ParagraphStyle>(A::paragraphStyle, 0);
    ASSERT_TRUE(nested);
    EXPECT_DOUBLE_EQ(nested->headIndent, item->headIndent + 26);
    EXPECT_DOUBLE_EQ(nested->firstLineHeadIndent, item->firstLineHeadIndent + 26);
    // Index 2 is the line feed, which carries the container too, so the still empty item can be
    // identified there.
    const auto box = change->text.object<TextContainerBox>(A::container, 2);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->held().pending, TextContainer::Pending::after);
    // Both bounds equal the offset passed in, so the pending item covers no source bytes yet.
    EXPECT_EQ(box->byteRange(), (ByteRange{11, 11}));
    EXPECT_EQ(box->held().insertPrefix(), QStringLiteral("\n  - "));
}

TEST(PendingListItem, NumberedPrefixStartsAtOne)
{
    const AttributedText text = Testing::pageTextOf("1) one\n\nAfter\n").string;
    const auto change = PendingListItem::change(0, text, 6, QStringLiteral("\n   1) "), 26);
    ASSERT_TRUE(change);
    // The delimiter follows the prefix, so a parenthesis stays a parenthesis.
    EXPECT_TRUE(change->text.string().startsWith(QStringLiteral("1)\t")));
}

TEST(PendingListItem, AfterTheLastParagraphWithoutLineFeedStartsWithOne)
{
    const AttributedText text = Testing::pageTextOf("- one\n").string;
    // The expected text below depends on this: with no closing line feed, the change has to supply
    // the break itself.
    ASSERT_FALSE(text.string().endsWith(u'\n'));
    const auto change = PendingListItem::change(0, text, 5, QStringLiteral("\n  - "), 26);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->text.string(), QStringLiteral("\n◦\t\n"));
    // Three characters precede the caret here, the added line feed, the bullet and the tab,
    // against two when the paragraph already ends in a break.
    EXPECT_EQ(change->caret, text.length() + 3);
}

TEST(PendingListItem, NoParagraphNoChange)
{
    // Empty text has no paragraph to place the item after, so even a valid marker prefix yields
    // nothing.
    EXPECT_FALSE(PendingListItem::change(0, AttributedText(), 0, QStringLiteral("\n- "), 26));
}

} // namespace
} // namespace Tarvel
