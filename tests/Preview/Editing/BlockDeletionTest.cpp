/*
 * Checks deletion and typing over a selection that crosses blocks, plus two helpers for lines of
 * code. A row names its selection by text shown on the page; the test turns that into positions in
 * the page string, while the resulting edit is made on the Markdown bytes. A bar drawn into the
 * result marks the caret, so one comparison covers both bytes and caret. Selections inside one
 * block, and some others, must give no edit at all.
 */
#include "Preview/Editing/BlockDeletion.h"

#include "Editing/EditTestSupport.h"
#include "Preview/Editing/CodeEditing.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// Takes the bytes by value, so the edit being checked keeps its own. The caret must lie between 0
// and the size; at the size the bar goes at the very end.
QByteArray withCaret(QByteArray bytes, qsizetype caret)
{
    bytes.insert(caret, '|');
    return bytes;
}

struct DeletionCase
{
    // GoogleTest builds the test's name from this, so it must be unique in the table and hold just
    // ASCII letters, digits and underscores.
    const char *name;
    QByteArray bytes;
    const char *from; // the selection starts at this shown text plus fromOffset
    qsizetype fromOffset;
    const char *to; // and ends before this shown text plus toOffset
    qsizetype toOffset;
    const char *typed;
    QByteArray expected; // the new bytes with "|" at the caret; empty: no edit
};

// Without this, GoogleTest would print the parameter as raw bytes.
void PrintTo(const DeletionCase &c, std::ostream *out) { *out << c.name; }

class DeleteAcrossBlocks : public ::testing::TestWithParam<DeletionCase>
{
};

TEST_P(DeleteAcrossBlocks, WritesTheSurvivorsOfBothEdges)
{
    const DeletionCase &c = GetParam();
    const PageText page = pageTextOf(c.bytes);
    const QString shown = page.string.string();
    // These are positions in the shown text, where Markdown marks may be absent, so they generally
    // differ from offsets in c.bytes.
    const qsizetype from = at(page.string, QString::fromUtf8(c.from), c.fromOffset);
    const qsizetype to = at(page.string, QString::fromUtf8(c.to), c.toOffset);
    ASSERT_GE(from, 0) << shown.toStdString();
    // Stops a row whose texts give an empty or backward selection; otherwise a no-edit row could
    // pass for the wrong reason.
    ASSERT_GT(to, from) << shown.toStdString();
    const QString typed = QString::fromUtf8(c.typed);
    const auto edit =
        PageEditing::deleteAcrossBlocks(page.string, from, to - from, typed, c.bytes, styleOf(c.bytes));
    if (c.expected.isEmpty()) {
        // The streamed message is evaluated just when the check fails, which means edit holds a
        // value, so reading through it here is valid.
        EXPECT_FALSE(edit) << withCaret(edit->bytes, edit->caret).toStdString();
        return;
    }
    ASSERT_TRUE(edit) << shown.toStdString();
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), c.expected);
    // The typed text alone decides the action name: empty means a deletion, anything else means
    // typing.
    EXPECT_EQ(edit->actionName, typed.isEmpty() ? QStringLiteral("Delete") : QStringLiteral("Typing"));
    EXPECT_FALSE(edit->pendingItem);
    EXPECT_FALSE(edit->paragraphAfter);
}

// In the first row the selection runs from "two" up to "four", so "one " and "four" survive, and
// the typed X goes between them with the caret behind it. The first block's marks stay and a
// joined paragraph or list item loses its own. Code is not joined with text or other code: both
// edges keep their blocks and fences. Definitions and comments lying between the edges are kept,
// moved behind the joined paragraph. The expected "|" for an emptied page is a real edit, unlike
// "", which stands for none.
const DeletionCase deletionCases[] = {
    {"TypingJoinsTwoParagraphs", "one two\n\nthree four\n", "two", 0, "four", 0, "X", "one X|four\n"},
    {"DeletingJoinsTwoParagraphs", "one two\n\nthree four\n", "two", 0, "four", 0, "", "one |four\n"},
    {"JoinsOnCarriageReturnLineFeedPage", "one two\r\n\r\nthree four\r\n", "two", 0, "four", 0, "",
     "one |four\r\n"},
    {"StylesOfBothSidesSurvive", "one **two**\n\n*three* four\n", "wo", 0, "hree", 0, "", "one **t**|*hree* four\n"},
    {"FromTextStartThroughNextBlock", "one\n\ntwo\n\nthree\n", "one", 0, "two", 3, "", "|three\n"},
    {"WholeBlocksToPageEndLeaveOneLineEnding", "one\n\ntwo\n\nthree\n", "two", 0, "three", 5, "", "one|\n"},
    {"EveryBlockOfPageLeavesItEmpty", "one\n\ntwo\n", "one", 0, "two", 3, "", "|"},
    {"HeadingKeepsItsMarks", "# Title one\n\nbody text\n", "one", 0, "text", 0, "X", "# Title X|text\n"},
    {"SetextHeadingKeepsItsUnderline", "Title one\n=========\n\nbody text\n", "one", 0, "text", 0, "X",
     "Title X|text\n=========\n"},
    {"AcrossListItems", "- one two\n- three four\n\nafter\n", "two", 0, "four", 0, "", "- one |four\n\nafter\n"},
    {"ParagraphIntoListItem", "para one\n\n- item two\n- next\n", "one", 0, "two", 0, "",
     "para |two\n- next\n"},
    {"ListItemIntoParagraph", "- item one\n\npara two\n", "one", 0, "two", 0, "", "- item |two\n"},
    {"AcrossParagraphsOfOneQuote", "> one two\n>\n> three four\n", "two", 0, "four", 0, "", "> one |four\n"},
    {"AcrossListItemsOnCarriageReturnLineFeedPage", "- one two\r\n- three four\r\n", "two", 0, "four", 0, "X",
     "- one X|four\r\n"},
    {"QuoteIntoParagraph", "> quoted one\n\npara two\n", "one", 0, "two", 0, "", "> quoted |two\n"},
    {"ParagraphIntoQuoteKeepsItsMarker", "para one\n\n> quoted two\n", "one", 0, "two", 0, "", "para |two\n"},
    {"ParagraphIntoFencedCode", "para text\n\n```\nabc\ndef\n```\n", " text", 0, "def", 0, "",
     "para|\n\n```\ndef\n```\n"},
    {"CodeIntoHeading", "```\nabc\ndef\n```\n\n## Head line\n", "bc", 0, "line", 0, "", "```\na|\n```\n\n## line\n"},
    {"CodeIntoCode", "```\nabc\n```\n\n~~~\ndef\n~~~\n", "bc", 0, "ef", 0, "", "```\na|\n```\n\n~~~\nef\n~~~\n"},
    {"FootnoteDefinitionIsKept", "one two[^1]\n\n[^1]: note\n\nthree four\n", "two", 0, "four", 0, "",
     "one |four\n\n[^1]: note\n"},
    {"ReferenceDefinitionIsKept", "one [two][r]\n\n[r]: https://example.com\n\nthree four\n", "two", 0, "four", 0,
     "", "one |four\n\n[r]: https://example.com\n"},
    {"CommentIsKept", "one two\n\n<!-- note -->\n\nthree four\n", "two", 0, "four", 0, "",
     "one |four\n\n<!-- note -->\n"},
    {"DefinitionsKeptWithCarriageReturnLineFeeds", "one two[^1]\r\n\r\n[^1]: note\r\n\r\nthree four\r\n", "two", 0,
     "four", 0, "", "one |four\r\n\r\n[^1]: note\r\n"},
    {"DefinitionStaysOutsideCodeThatFollows", "para one[^1]\n\n[^1]: note\n\n```\nabc\n```\n", "one", 0, "bc", 0, "",
     "para |\n\n[^1]: note\n\n```\nbc\n```\n"},
    {"DefinitionOfWholeBlocksStaysABlock", "one\n\n[r]: /x\n\ntwo [r]\n\nthree\n", "one", 0, "three", -1, "",
     "|[r]: /x\n\nthree\n"},
    {"FromImageIntoParagraph", "before\n\n![a](a.png)\n\npara two\n", "\uFFFC", 0, "two", 0, "",
     "before\n\n|two\n"},
    {"TypingFromImageIntoParagraphGoesIntoIt", "before\n\n![a](a.png)\n\npara two\n", "\uFFFC", 0, "two", 0, "X",
     "before\n\nX|two\n"},
    {"TypingOverWholeBlocksKeepsTheTypedText", "before\n\n![a](a.png)\n\n---\n\nafter\n", "\uFFFC", 0, "after",
     0, "X", "before\n\nX|\n\nafter\n"},
    {"InsideOneParagraphIsNoEdit", "one two three\n", "two", 0, "three", 0, "", ""},
    {"InsideOneCodeBlockIsNoEdit", "```\nabc\ndef\n```\n", "bc", 0, "ef", 0, "", ""},
    {"TypedLineBreakIsNoEdit", "one two\n\nthree four\n", "two", 0, "four", 0, "a\nb", ""},
    {"OnlyLineBreaksIsNoEdit", "one\n\ntwo\n", "\n", 0, "two", 0, "", ""},
};

// ValuesIn copies the array, and the lambda turns a row's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteAcrossBlocks, ::testing::ValuesIn(deletionCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvel

namespace Tarvel {
namespace {

// Starting at 1, the CRLF is skipped as one break to 5, then the whole prefix to 7. On the third
// line just ">" matches, so the result is 10, at "c". The line after the lone CR has no prefix,
// which gives 12, and with no further break the answer is the end of the bytes.
TEST(CodeLines, NextLineContentStartSkipsBreakAndAsMuchPrefixAsMatches)
{
    const QByteArray bytes = "> a\r\n> b\n>c\rd";
    EXPECT_EQ(CodeEditing::nextLineContentStart(1, bytes, "> "), 7);
    EXPECT_EQ(CodeEditing::nextLineContentStart(7, bytes, "> "), 10);
    EXPECT_EQ(CodeEditing::nextLineContentStart(10, bytes, "> "), 12);
    EXPECT_EQ(CodeEditing::nextLineContentStart(12, bytes, "> "), bytes.size());
}

// The code block lies inside a quote, so finding it means going down through nested blocks. The
// range of "code" starts at byte 14, within the fences; the range from 0 to 4 lies in the
// paragraph, where no code block is found.
TEST(CodeLines, InnermostCodeBlockHoldsTheContainerStart)
{
    const QByteArray bytes = "para\n\n> ```\n> code\n> ```\n";
    TextContainer container;
    container.byteRange = {bytes.indexOf("code"), bytes.indexOf("code") + 4};
    const auto block = CodeEditing::innermostCodeBlock(container, MarkdownDocument(bytes));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->kind.tag, MarkdownBlock::Kind::Tag::fencedCode);
    container.byteRange = {0, 4};
    EXPECT_FALSE(CodeEditing::innermostCodeBlock(container, MarkdownDocument(bytes)));
}

} // namespace
} // namespace Tarvel
