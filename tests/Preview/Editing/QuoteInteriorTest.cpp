/*
 * Checks the lifting of a quote's content out of its line prefixes, and the way back into the
 * page. The innermost quote around a text is found first; interior then strips the prefixes and
 * records where its lines stood, and writeInterior uses that record to put new content back into
 * the page's bytes. The same record maps byte offsets and text containers into the lifted content.
 * A quote whose lines do not share one prefix cannot be lifted.
 */
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/QuoteEditing.h"
#include "Preview/Editing/QuoteInterior.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace QuoteEditing;

// The document is a temporary, so the block is handed back by value.
std::optional<MarkdownBlock> quoteAround(const QByteArray &bytes, const char *needle)
{
    return innermostQuote(bytes.indexOf(needle), MarkdownDocument(bytes));
}

std::optional<Interior> interiorAround(const QByteArray &bytes, const char *needle)
{
    const std::optional<MarkdownBlock> quote = quoteAround(bytes, needle);
    // A missing quote is reported here, so a test that expects no interior cannot pass merely
    // because its needle was in no quote.
    EXPECT_TRUE(quote) << needle;
    return quote ? interior(*quote, bytes) : std::nullopt;
}

struct RoundTripCase
{
    const char *name;
    const char *bytes;
    const char *needle; // text inside the quote
    const char *content;
    // The prefix an empty line gets on writing: copied from an empty line the quote already has,
    // or else the normal prefix without its trailing space.
    const char *blankLinePrefix;
};

void PrintTo(const RoundTripCase &c, std::ostream *out)
{
    *out << c.name;
}

class UnchangedInterior : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(UnchangedInterior, LiftsWithoutPrefixesAndWritesBackTheSameBytes)
{
    const RoundTripCase &c = GetParam();
    const QByteArray bytes(c.bytes);
    const std::optional<Interior> lifted = interiorAround(bytes, c.needle);
    ASSERT_TRUE(lifted);
    EXPECT_EQ(lifted->content, QByteArray(c.content));
    EXPECT_EQ(lifted->blankLinePrefix, QByteArray(c.blankLinePrefix));
    // Writes the content back unchanged with the caret at 0 and no second offset, so the page must
    // come out byte for byte as it was, text around the quote included.
    const WrittenInterior written = writeInterior(lifted->content, 0, std::nullopt, bytes, *lifted);
    EXPECT_EQ(written.bytes, bytes);
    // Offset 0 of the content lies behind the first line's prefix: for "> a" at the page start
    // that is byte 2.
    EXPECT_EQ(written.caret, lifted->start + lifted->lines.first().strippedLength);
}

// The content keeps the page's line endings between lines but drops the last one, so "> a\n> b\n"
// lifts to "a\nb". In a nested quote both markers go, because the innermost quote is the one
// lifted.
INSTANTIATE_TEST_SUITE_P(
    Quotes, UnchangedInterior,
    testing::Values(
        RoundTripCase{"emptyLineWithoutSpace", "> a\n> b\n>\n> c\n", "a", "a\nb\n\nc", ">"},
        RoundTripCase{"emptyLineWithSpace", "> a\n> \n> b\n", "a", "a\n\nb", "> "},
        RoundTripCase{"noBlankLineTrimsThePrefix", "> - a\n> - b\n", "a", "- a\n- b", ">"},
        RoundTripCase{"crLfPage", "> - a\r\n>\r\n> - b\r\n", "a", "- a\r\n\r\n- b", ">"},
        RoundTripCase{"crOnlyPage", "> - a\r>\r> - b\r", "a", "- a\r\r- b", ">"},
        RoundTripCase{"nestedQuoteStripsBothMarkers", "> > - a\n> > - b\n", "a", "- a\n- b", "> >"},
        RoundTripCase{"calloutStartsAfterItsMarkerLine", "> [!NOTE]\n> - a\n> - b\n", "a", "- a\n- b", ">"},
        RoundTripCase{"markerWithoutSpace", ">- a\n>- b\n", "a", "- a\n- b", ">"},
        RoundTripCase{"betweenOtherBlocks", "para\n\n> 1. a\n> 2. b\n\ntail\n", "1. a", "1. a\n2. b", ">"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QuoteInterior, CalloutStartsOnTheLineAfterItsMarker)
{
    const QByteArray bytes("> [!TIP]\r\n> - a\r\n");
    const std::optional<Interior> lifted = interiorAround(bytes, "a");
    ASSERT_TRUE(lifted);
    EXPECT_EQ(lifted->start, 10);
    // The marker line takes 10 bytes with its "\r\n", so the only content line starts at 10, and 2
    // bytes of "> " are stripped from it.
    EXPECT_EQ(lifted->lines, (QList<Interior::Line>{{10, 2, 0}}));
}

// In the first page "b" belongs to the quote without a marker of its own, and in the last the
// prefixes "> " and ">" differ, so stripping and writing back could not restore the bytes. A
// callout with only its marker line has no content line to lift.
TEST(QuoteInterior, NoneForALazyLineOrAMarkerLineAlone)
{
    EXPECT_FALSE(interiorAround("> a\nb\n", "a"));
    EXPECT_FALSE(interiorAround("> [!NOTE]\n", "NOTE"));
    EXPECT_FALSE(interiorAround("> a\n>b\n", "a"));
}

TEST(QuoteInterior, OffsetsInsideAPrefixDoNotMoveIn)
{
    const QByteArray bytes("> a\n> > b\n");
    const std::optional<Interior> lifted = interiorAround(bytes, "a");
    ASSERT_TRUE(lifted);
    EXPECT_EQ(lifted->content, QByteArray("a\n> b"));
    // The lifted text is "a\n> b". Byte 2 moves to 0 and byte 8 to 4, while bytes 4 and 5 form the
    // second line's stripped prefix and have no counterpart.
    EXPECT_EQ(toInterior(bytes.indexOf('a'), lifted->lines), 0);
    EXPECT_EQ(toInterior(bytes.indexOf('b'), lifted->lines), 4);
    EXPECT_EQ(toInterior(bytes.indexOf("> >"), lifted->lines), std::nullopt);
    EXPECT_EQ(toInterior(bytes.indexOf("> b") , lifted->lines), 2); // the inner quote's marker is text here
    EXPECT_EQ(toInterior(bytes.indexOf("> b") - 1, lifted->lines), std::nullopt);
}

TEST(QuoteInterior, NewEmptyLineGetsTheBlankLinePrefix)
{
    const QByteArray bytes("> - a\n> - b\n\nafter\n");
    const std::optional<Interior> lifted = interiorAround(bytes, "a");
    ASSERT_TRUE(lifted);
    // The content gains an empty line the quote did not have. Offset 5 passes two full prefixes
    // and one bare ">", 5 bytes in all, and becomes 10; offset 1 passes only the first "> " and
    // becomes 3.
    const WrittenInterior written = writeInterior("- a\n\n- b", 5, 1, bytes, *lifted);
    EXPECT_EQ(written.bytes, QByteArray("> - a\n>\n> - b\n\nafter\n"));
    EXPECT_EQ(written.caret, written.bytes.indexOf("- b"));
    EXPECT_EQ(written.second, 3);
}

TEST(QuoteInterior, OffsetOnNoLineIsReportedMissing)
{
    const QByteArray bytes("> a\n");
    const std::optional<Interior> lifted = interiorAround(bytes, "a");
    ASSERT_TRUE(lifted);
    // Offset 2 lies behind the final line feed of "a\n", and no line starts there. The caret then
    // falls back to 0, while the second offset comes back empty, so a caller can tell that it was
    // lost.
    const WrittenInterior written = writeInterior("a\n", 2, 2, bytes, *lifted);
    EXPECT_EQ(written.bytes, QByteArray("> a\n\n"));
    EXPECT_EQ(written.caret, 0);
    EXPECT_EQ(written.second, std::nullopt);
    // Empty content still writes one line, so the quote stays as a bare marker.
    EXPECT_EQ(writeInterior({}, 0, std::nullopt, bytes, *lifted).bytes, QByteArray(">\n"));
}

TextContainer nested(ByteRange range)
{
    return TextContainer(range, TextContainer::Kind::of(TextContainer::Kind::Tag::nested), QStringLiteral("> "), false);
}

TEST(QuoteInterior, ParagraphOfACalloutBecomesAParagraphOfTheInterior)
{
    const QByteArray bytes("> [!NOTE]\n> one\n> two\n>\n> three\n");
    const std::optional<MarkdownBlock> quote = quoteAround(bytes, "one");
    ASSERT_TRUE(quote);
    const std::optional<Interior> lifted = interior(*quote, bytes);
    ASSERT_TRUE(lifted);
    const qsizetype one = bytes.indexOf("one");
    const qsizetype three = bytes.indexOf("three");
    // An opened line that is not in the source yet: its range is empty and sits at the end of
    // "three".
    TextContainer pending = nested({three + 5, three + 5});
    pending.pending = TextContainer::Pending::after;
    const auto moved = containersToInterior(
        {nested({one, bytes.indexOf("two") + 3}), nested({three, three + 5}), pending}, *quote, lifted->start,
        lifted->lines);
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->size(), 3);
    EXPECT_EQ((*moved)[0].kind.tag, TextContainer::Kind::Tag::paragraph);
    // In the page the first range runs from byte 12 to 21. The second line's "> " lies inside it
    // and is stripped, so 9 bytes become 7. The empty range of the pending line moves too and
    // lands at 14, the end of the content.
    EXPECT_EQ((*moved)[0].byteRange, (ByteRange{0, 7}));
    EXPECT_EQ((*moved)[0].blockRange, (ByteRange{0, 7}));
    EXPECT_EQ((*moved)[1].byteRange, (ByteRange{9, 14}));
    EXPECT_EQ((*moved)[1].blockRange, (ByteRange{9, 14}));
    EXPECT_EQ((*moved)[2].byteRange, (ByteRange{14, 14}));
    EXPECT_EQ(lifted->content.mid(9, 5), QByteArray("three"));
}

TEST(QuoteInterior, ContainerReachingIntoAPrefixCannotMove)
{
    const QByteArray bytes("> a\n> b\n");
    const std::optional<MarkdownBlock> quote = quoteAround(bytes, "a");
    ASSERT_TRUE(quote);
    const std::optional<Interior> lifted = interior(*quote, bytes);
    ASSERT_TRUE(lifted);
    // Byte 5 is the space of the second line's "> " and has no place in the content. One such
    // container makes the whole move fail instead of being left out.
    EXPECT_FALSE(containersToInterior({nested({2, 5})}, *quote, lifted->start, lifted->lines));
}

} // namespace
} // namespace Tarvel
