/*
 * Tests the functions that rearrange rows of images directly in a page's Markdown bytes. Positions
 * are byte offsets into the page; the row edits return the whole new page with a caret and an
 * action name, or nothing when the given places do not fit. Splitting and removing can leave an
 * img tag alone at the start of a line, so their cases also check the joining that
 * joinWithNextImage is tested for by itself.
 */
#include "Preview/Editing/ImageRows.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

TEST(ImageRows, SpansOfImagesAndFileLinks)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        qsizetype offset;
        // Start and end, with the end exclusive; nullopt where no image or file link begins.
        std::optional<ByteRange> span;
    };
    // Blanks before the image are skipped: from offset 0 the 11 bytes of "![a](a.png)" are found
    // at 2 to 13. Brackets and parentheses are matched in pairs, so the nested case runs to 17,
    // its full length, and not to the first closing one.
    const Case cases[] = {
        {"imageAfterBlanks", "  ![a](a.png) x", 0, ByteRange{2, 13}},
        {"htmlImage", "<img src=\"a.png\"> x", 0, ByteRange{0, 17}},
        {"fileLink", "[notes (v2)](files/notes.txt) x", 0, ByteRange{0, 29}},
        {"nestedBrackets", "[a [b]](c(d).txt)", 0, ByteRange{0, 17}},
        {"linkBrokenByALineFeed", "[notes](files/\nnotes.txt)", 0, std::nullopt},
        {"plainText", "words", 0, std::nullopt},
        {"outside", "![a](a.png)", 20, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageRows::imageSpan(c.bytes, c.offset), c.span) << c.name;
}

// In CommonMark an img tag alone on a line opens an HTML block that lasts until a blank line, so a
// Markdown image on the next line would be shown as raw text. With both on one line they form a
// paragraph.
TEST(ImageRows, AnImgTagKeepsTheNextLinesImageInItsRow)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QByteArray joined;
    };
    // Joining replaces the blanks, the line ending and the next line's quote marks by one space. A
    // blank line already ends the HTML block, so that page stays unchanged.
    const Case cases[] = {
        {"inlineFormUnchanged", "![a](a.png)\n![b](b.png)\n", "![a](a.png)\n![b](b.png)\n"},
        {"tagThenImage", "<img src=\"a.png\">  \n![b](b.png)\n", "<img src=\"a.png\"> ![b](b.png)\n"},
        {"tagThenCrLfImage", "<img src=\"a.png\">\r\n<img src=\"b.png\">\r\n", "<img src=\"a.png\"> <img src=\"b.png\">\r\n"},
        {"tagThenQuotedImage", "> <img src=\"a.png\">\n> ![b](b.png)\n", "> <img src=\"a.png\"> ![b](b.png)\n"},
        {"blankLineBetween", "<img src=\"a.png\">\n\n![b](b.png)\n", "<img src=\"a.png\">\n\n![b](b.png)\n"},
        {"textAfter", "<img src=\"a.png\"> words\n", "<img src=\"a.png\"> words\n"},
    };
    for (const Case &c : cases) {
        // Starts at the first tag, or at the first inline image if there is none. In the quoted
        // case that is 2, behind the quote mark.
        const qsizetype at = c.bytes.indexOf('<') >= 0 ? c.bytes.indexOf('<') : c.bytes.indexOf('!');
        EXPECT_EQ(ImageRows::joinWithNextImage(c.bytes, at), c.joined) << c.name;
    }
}

TEST(ImageRows, SplittingARowLeavesTwoParagraphs)
{
    const QByteArray row = "![a](a.png) ![b](b.png)\n";
    // 11 and 12 enclose the space between the images. Two line feeds take its place, so the second
    // image, and the caret with it, starts at 13.
    const auto split = ImageRows::splitRow(11, 12, row, "\n");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->bytes, "![a](a.png)\n\n![b](b.png)\n");
    EXPECT_EQ(split->caret, 13);
    EXPECT_EQ(split->actionName, QStringLiteral("Typing"));

    const auto crlf = ImageRows::splitRow(11, 12, "![a](a.png) ![b](b.png)\r\n", "\r\n");
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->bytes, "![a](a.png)\r\n\r\n![b](b.png)\r\n");

    // An img tag that now begins the new paragraph keeps its next line's image.
    const QByteArray tags = "![a](a.png) <img src=\"b.png\">\n![c](c.png)\n";
    const auto joined = ImageRows::splitRow(11, 12, tags, "\n");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->bytes, "![a](a.png)\n\n<img src=\"b.png\"> ![c](c.png)\n");

    // Inside a block quote the second half stays in the quote.
    const auto quoted = ImageRows::splitRow(13, 14, "> ![a](a.png) ![b](b.png)\n", "\n");
    // The caret is 18 because the gap at 13 becomes a line feed, a ">" line with its line feed,
    // and "> ", five bytes in all.
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->bytes, "> ![a](a.png)\n>\n> ![b](b.png)\n");
    EXPECT_EQ(quoted->caret, 18);

    EXPECT_FALSE(ImageRows::splitRow(10, 12, row, "\n")); // a ")" is no gap
    // 40 lies past the end of the 24-byte row.
    EXPECT_FALSE(ImageRows::splitRow(11, 40, row, "\n"));
}

TEST(ImageRows, MergingPullsTheNextParagraphIntoTheRow)
{
    const QByteArray page = "![a](a.png)\n\n![b](b.png) ![c](c.png)\n\nAfter\n";
    // The row ends at 11, the next paragraph runs from 13 to 36. One space replaces the two line
    // feeds, which puts the caret at 12, before the first image pulled in.
    const auto merged = ImageRows::mergeIntoRow(11, 13, 36, false, page);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->bytes, "![a](a.png) ![b](b.png) ![c](c.png)\n\nAfter\n");
    EXPECT_EQ(merged->caret, 12);
    EXPECT_EQ(merged->actionName, QStringLiteral("Typing"));

    // A gap with text in it gives nothing; into a row of img tags inline images go as tags.
    EXPECT_FALSE(ImageRows::mergeIntoRow(10, 13, 36, false, page));
    // The flag says that the row consists of img tags. The bracketed text becomes alt and the
    // quoted one title, while the image that is a tag already is copied as it is.
    const auto converted = ImageRows::mergeIntoRow(11, 13, 40, true, "![a](a.png)\n\n![b](b.png \"T\") <img src=c>\n");
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->bytes, "![a](a.png) <img src=\"b.png\" alt=\"b\" title=\"T\"> <img src=c>\n");
    const QByteArray tags = "<img src=\"a.png\">\n\n<img src=\"b.png\">\n";
    const auto html = ImageRows::mergeIntoRow(17, 19, 36, true, tags);
    ASSERT_TRUE(html);
    EXPECT_EQ(html->bytes, "<img src=\"a.png\"> <img src=\"b.png\">\n");
}

TEST(ImageRows, RemovingAnImageTakesItsGapAlong)
{
    using Place = ImageRows::Place;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        // The image's range, then the end of the image before it and the start of the one after it
        // in the row, each absent if there is none.
        Place place;
        QByteArray expected;
        qsizetype caret;
    };
    const QByteArray three = "![a](a.png) ![b](b.png)\n![c](c.png)\n";
    // With an image before it, the gap on that side goes too: the middle case removes 11 to 23 and
    // keeps the line feed. The first of a row takes the gap behind it, here 0 to 12. An image
    // alone on a quote line takes the line along, and an empty quote line above it, leaving the
    // caret at the end of "> Text".
    const Case cases[] = {
        {"middleOfThree", three, {{12, 23}, 11, 24, false, 0}, "![a](a.png)\n![c](c.png)\n", 11},
        {"lastOfThree", three, {{24, 35}, 23, std::nullopt, false, 0}, "![a](a.png) ![b](b.png)\n", 23},
        {"firstJoinsTagToNextLine", "![a](a.png) <img src=b>\n![c](c.png)\n", {{0, 11}, std::nullopt, 12, false, 0},
         "<img src=b> ![c](c.png)\n", 0},
        {"aloneOnAQuoteLine", "> Text\n>\n> ![a](a.png)\n", {{11, 22}, std::nullopt, std::nullopt, false, 0},
         "> Text\n", 6},
        {"aloneOnAQuoteLineCrLf", "> Text\r\n> ![a](a.png)\r\n", {{10, 21}, std::nullopt, std::nullopt, false, 0},
         "> Text\r\n", 6},
        {"block", "P\n\n![a](a.png)\n\nQ\n", {{3, 14}, std::nullopt, std::nullopt, true, 3}, "P\n\nQ\n", 3},
    };
    for (const Case &c : cases) {
        const auto edit = ImageRows::removeImage(c.place, c.bytes, QStringLiteral("Delete Image"));
        ASSERT_TRUE(edit) << c.name;
        EXPECT_EQ(edit->bytes, c.expected) << c.name;
        EXPECT_EQ(edit->caret, c.caret) << c.name;
        EXPECT_EQ(edit->actionName, QStringLiteral("Delete Image"));
    }
    // The image's range fits the two-byte page but 40 does not, so no edit is returned.
    EXPECT_FALSE(ImageRows::removeImage({{0, 1}, std::nullopt, std::nullopt, true, 40}, "P\n", QStringLiteral("x")));
}

TEST(ImageRows, EmptiedQuoteLinesGo)
{
    EXPECT_EQ(ImageRows::dropEmptyQuoteLine("> > \nText\n", 2), (std::pair<QByteArray, qsizetype>{"Text\n", 0}));
    // The caret goes to the end of the line before, at 3; in the case above there is no such line
    // and it goes to 0. A quote line that still has text is returned unchanged with its caret.
    EXPECT_EQ(ImageRows::dropEmptyQuoteLine("> a\n> \n", 5), (std::pair<QByteArray, qsizetype>{"> a\n", 3}));
    EXPECT_EQ(ImageRows::dropEmptyQuoteLine("> a\n", 2), (std::pair<QByteArray, qsizetype>{"> a\n", 2}));
}

} // namespace
} // namespace Tarvel
