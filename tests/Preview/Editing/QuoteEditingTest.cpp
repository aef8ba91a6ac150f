/*
 * Checks how a byte offset is resolved to a quote and to a paragraph in it, and which bytes
 * separate two quoted paragraphs. The place found for an offset carries the line prefixes taken
 * from the source, and paragraphBreak builds its result from those prefixes and the page's line
 * ending. The lookups parse the page afresh through MarkdownDocument, and the offsets come from
 * searching the bytes for a piece of text, so the tables hold no hand-counted positions.
 */
#include "Preview/Editing/QuoteEditing.h"

#include "Editing/EditTestSupport.h"
#include "MarkdownCore/MarkdownDocument.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// The members after found have defaults. Rows without a place spell them out too, but the test
// returns before it compares them.
struct PlaceCase
{
    const char *name;
    QByteArray bytes;
    QByteArray needle; // the offset is where it first occurs
    bool found;
    // Counts the paragraphs of the quote from 0; a callout's marker line is not counted.
    qsizetype index = 0;
    bool isCallout = false;
    QByteArray prefix;
    QByteArray blankPrefix;
    // What stands before the innermost marker: "> " for "> > a", "- " for a quote in a list item,
    // empty for a plain quote.
    QByteArray outer;
};

void PrintTo(const PlaceCase &c, std::ostream *out) { *out << c.name; }

class QuotePlace : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(QuotePlace, LocatesTheParagraphAndItsPrefixes)
{
    const PlaceCase &c = GetParam();
    const qsizetype offset = c.bytes.indexOf(c.needle);
    ASSERT_GE(offset, 0);
    const auto place = QuoteEditing::place(offset, MarkdownDocument(c.bytes), c.bytes);
    // Compares presence first, so a place found where none is expected fails as well; only then is
    // it safe to read the members.
    ASSERT_EQ(place.has_value(), c.found);
    if (!place)
        return;
    EXPECT_EQ(place->index, c.index);
    EXPECT_EQ(place->isCallout, c.isCallout);
    EXPECT_EQ(place->prefix, c.prefix);
    EXPECT_EQ(place->blankPrefix, c.blankPrefix);
    EXPECT_EQ(place->outer, c.outer);
    EXPECT_LE(place->quote.range.start, offset);
    EXPECT_GE(place->quote.range.end, offset);
}

// The needle "\n>\n" is found at byte 5, right behind "one", and still belongs to the first
// paragraph. The blank prefix is the prefix without its trailing space, so "> > " gives "> >",
// while ">tight" has no space to drop and both are ">".
const PlaceCase placeCases[] = {
    {"FirstParagraphOfQuote", "> one\n>\n> two\n", "one", true, 0, false, "> ", ">", ""},
    {"SecondParagraphOfQuote", "> one\n>\n> two\n", "two", true, 1, false, "> ", ">", ""},
    {"EndOfParagraphIncluded", "> one\n>\n> two\n", "\n>\n", true, 0, false, "> ", ">", ""},
    {"NestedQuoteTakesBothMarkers", "> > a\n> > b\n", "a", true, 0, false, "> > ", "> >", "> "},
    {"CalloutParagraph", "> [!NOTE]\n> text\n", "text", true, 0, true, "> ", ">", ""},
    {"QuoteWithoutSpace", ">tight\n", "tight", true, 0, false, ">", ">", ""},
    {"QuoteInListItem", "- > q\n", "q", true, 0, false, "- > ", "- >", "- "},
    {"CarriageReturnPage", "> one\r>\r> two\r", "two", true, 1, false, "> ", ">", ""},
    {"CarriageReturnLineFeedPage", "> one\r\n>\r\n> two\r\n", "two", true, 1, false, "> ", ">", ""},
    {"ListInQuoteIsNoParagraph", "> - item\n", "item", false, 0, false, {}, {}, {}},
    {"OutsideQuotes", "plain\n\n> q\n", "plain", false, 0, false, {}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuotePlace, ::testing::ValuesIn(placeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(QuoteInnermost, ShortestQuoteWinsAndEndsAreIncluded)
{
    const QByteArray bytes = "> outer\n>\n> > inner\n\nafter\n";
    const MarkdownDocument document(bytes);
    const auto inner = QuoteEditing::innermostQuote(bytes.indexOf("inner"), document);
    ASSERT_TRUE(inner);
    // The inner quote starts at its own marker at byte 12, not at byte 10 where the line and the
    // outer marker begin.
    EXPECT_EQ(inner->range.start, bytes.indexOf("> inner"));
    const auto outer = QuoteEditing::innermostQuote(bytes.indexOf("outer"), document);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->range.start, 0);
    // The end of a range counts as inside, so a caret behind the last character still finds its
    // quote.
    EXPECT_TRUE(QuoteEditing::innermostQuote(outer->range.end, document));
    EXPECT_FALSE(QuoteEditing::innermostQuote(bytes.indexOf("after"), document));
}

TEST(QuoteInnermost, CalloutsAreQuotes)
{
    const QByteArray bytes = "> [!TIP]\n> text\n";
    const auto callout = QuoteEditing::innermostQuote(bytes.indexOf("text"), MarkdownDocument(bytes));
    ASSERT_TRUE(callout);
    EXPECT_EQ(callout->kind, MarkdownBlock::Kind::makeAlert(MarkdownBlock::AlertType::tip));
}

TEST(QuoteParagraphBreak, IsLineEndingBlankPrefixLineEndingPrefix)
{
    // Only the two prefixes are filled in, as the break depends on nothing else of the place. The
    // default style ends lines with "\n".
    QuoteEditing::Place place;
    place.prefix = "> > ";
    place.blankPrefix = "> >";
    PageEditing::Style style;
    EXPECT_EQ(QuoteEditing::paragraphBreak(place, style), QByteArray("\n> >\n> > "));
    style.lineEnding = QStringLiteral("\r\n");
    EXPECT_EQ(QuoteEditing::paragraphBreak(place, style), QByteArray("\r\n> >\r\n> > "));
}

} // namespace
} // namespace Tarvel
