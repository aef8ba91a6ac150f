/*
 * Drives splitContainer, openParagraph and openParagraphAt on small Markdown pages and checks what
 * a change does to the source bytes and to the text the view shows. A test renders bytes with
 * pageTextOf, takes a character position, asks for a change and then inspects it or carries it out
 * with applyToText. Where the source changed as well, shiftContainers follows to bring the
 * containers' byte ranges up to date. A break at the edge of a block writes no bytes: it opens a
 * view-only line, a container with an empty byte range and a pending side, and typing into that
 * line later writes the paragraph.
 */
#include "Editing/EditTestSupport.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageReturn.h"
#include "Preview/Editing/PageTyping.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace PageEditing;
using Testing::at;
using Testing::pageTextOf;
namespace A = PageAttribute;
using Tag = TextContainer::Kind::Tag;

// Positions are given in shown characters, not bytes: the split happens at the first occurrence of
// needle in the rendered text plus shift.
struct SplitCase
{
    const char *name;
    QByteArray page;
    const char *needle;
    qsizetype shift;
    // Number of shown characters selected at that position, which the split removes; 0 for a bare
    // caret.
    qsizetype length;
    QByteArray expected;
};

void PrintTo(const SplitCase &c, std::ostream *out)
{
    *out << c.name;
}

class SplitContainer : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitContainer, SplitsTheBlockInTwo)
{
    const SplitCase &c = GetParam();
    const PageText page = pageTextOf(c.page);
    const qsizetype location = at(page.string, QString::fromUtf8(c.needle), c.shift);
    ASSERT_GE(location, 0);
    const ChangeResult result =
        splitContainer(page.string, location, c.length, c.page, Testing::styleOf(c.page), {});
    const Change *change = std::get_if<Change>(&result);
    ASSERT_TRUE(change) << "refused";
    EXPECT_EQ(change->actionName, QStringLiteral("Typing"));
    const QByteArray after = Testing::applied(c.page, change->byteRange, change->replacement);
    EXPECT_EQ(after.toStdString(), c.expected.toStdString());

    // Both parts still map to their bytes once the view carried the change out.
    AttributedText text = page.string;
    applyToText(*change, text);
    // containerBoxes has to read the text after applyToText, or the container of the new second
    // part would be missing from the boxes that get shifted.
    shiftContainers(containerBoxes(text), change->byteRange.start, change->byteRange.end, change->replacement.size(),
                    change->updates, {});
    EXPECT_EQ(text.string()[change->caret - 1], u'\n');
    const BoxPointer second = boxAt(text, change->caret);
    ASSERT_TRUE(second);
    const auto run = containerRange(second, text, change->caret);
    ASSERT_TRUE(run);
    // Writing the second part back from the view's text must give the bytes its container points
    // at, so a range shifted by the wrong amount shows up here.
    EXPECT_EQ(after.mid(second->byteRange().start, second->byteRange().size()),
              InlineMarkdown::fromAttributedText(text, run->location, run->length, false, {}, false, false).toUtf8());
    // Even when a heading is split, the second part is a plain paragraph.
    EXPECT_EQ(second->held().kind.tag, Tag::paragraph);
}

// In the first case the caret is at 3, before the space, yet the space still ends the first part
// and "two" starts without one. Heading marks and underlines stay with the first part. A split
// inside bold text closes the marks and opens them again: "a **bo**" and "**ld** b". A selection
// of 4 characters at "two" takes the space after it too. The separator uses the page's own line
// breaks, as the CRLF case shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitContainer,
    testing::Values(SplitCase{"beforeTheSpace", "one two\n", "one", 3, 0, "one \n\ntwo\n"},
                    // The space before the caret stays with the first part.
                    SplitCase{"atxHeadingKeepsMarks", "## Head line ##\n", "line", 0, 0, "## Head  ##\n\nline\n"},
                    SplitCase{"setextKeepsUnderline", "Head line\n=========\n", "line", 0, 0,
                              "Head \n=========\n\nline\n"},
                    SplitCase{"selectionIsReplaced", "one two three\n", "two", 0, 4, "one \n\nthree\n"},
                    SplitCase{"insideBold", "a **bold** b\n", "bold", 2, 0, "a **bo**\n\n**ld** b\n"},
                    SplitCase{"crlfPage", "one two\r\n", "two", 0, 0, "one \r\n\r\ntwo\r\n"},
                    SplitCase{"shortSecondPart", "one t\n", "t", 0, 0, "one \n\nt\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SplitContainer, EdgesOpenViewOnlyLines)
{
    const QByteArray bytes = "First para\n\nSecond\n";
    const PageText page = pageTextOf(bytes);
    const qsizetype second = at(page.string, "Second");

    // Before the first character: a line above, the caret stays with the text.
    Change change = std::get<Change>(splitContainer(page.string, second, 0, bytes, {}, {}));
    EXPECT_FALSE(change.changesSource());
    // The opened line takes the position of "Second" and pushes the text one character on, so the
    // caret moves with it.
    EXPECT_EQ(change.caret, second + 1);
    AttributedText text = page.string;
    applyToText(change, text);
    BoxPointer line = boxAt(text, second);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->held().pending, TextContainer::Pending::before);
    // "First para" is 10 bytes and two line feeds follow, so "Second" starts at byte 12; the empty
    // range marks where typed text would go.
    EXPECT_EQ(line->byteRange(), (ByteRange{12, 12}));

    // At the end: a line after the block, at its end.
    change = std::get<Change>(splitContainer(page.string, 10, 0, bytes, {}, {}));
    // Starts again from the unchanged page text, since the line opened above has moved the
    // positions in the other copy.
    text = page.string;
    applyToText(change, text);
    line = boxAt(text, change.caret);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->held().pending, TextContainer::Pending::after);
    EXPECT_EQ(line->byteRange(), (ByteRange{10, 10}));

    // A selection up to the end gives nothing.
    EXPECT_TRUE(std::holds_alternative<Refusal>(splitContainer(page.string, 6, 4, bytes, {}, {})));
}

// Return pressed in a line that has no bytes yet: the new line points at the same byte, 4, but
// needs a box of its own to be a separate container.
TEST(SplitContainer, InViewOnlyLineAddsAnotherBelow)
{
    const QByteArray bytes = "Para\n";
    AttributedText text = pageTextOf(bytes).string;
    if (!text.string().endsWith(u'\n'))
        text.append(QStringLiteral("\n"));
    TextContainer pending({4, 4}, TextContainer::Kind::of(Tag::paragraph), {}, false);
    pending.pending = TextContainer::Pending::after;
    const auto box = std::make_shared<TextContainerBox>(pending);
    text.append(QStringLiteral("\n"), {{A::container, std::shared_ptr<AttributeObject>(box)}});
    const qsizetype line = text.length() - 1;
    const Change change = std::get<Change>(splitContainer(text, line, 0, bytes, {}, {}));
    applyToText(change, text);
    const BoxPointer below = boxAt(text, line + 1);
    ASSERT_TRUE(below);
    EXPECT_NE(below, box);
    EXPECT_EQ(below->byteRange(), (ByteRange{4, 4}));
    EXPECT_EQ(change.caret, line + 1);
}

// A list item and a code block can't be split this way; for the list item the kind of refusal
// matters too.
TEST(SplitContainer, RefusesOtherContainers)
{
    const QByteArray bytes = "- item text\n\n```\ncode\n```\n";
    const PageText page = pageTextOf(bytes);
    EXPECT_EQ(std::get<Refusal>(splitContainer(page.string, at(page.string, "text"), 0, bytes, {}, {})),
              Refusal::structural);
    EXPECT_TRUE(std::holds_alternative<Refusal>(splitContainer(page.string, at(page.string, "code", 2), 0, bytes, {}, {})));
}

TEST(OpenParagraph, AfterAListOrBeforeCode)
{
    const QByteArray bytes = "- one\n- two\n\n```\ncode\n```\n";
    const PageText page = pageTextOf(bytes);
    const qsizetype two = at(page.string, "two", 3);
    auto change = openParagraph(two, page.string, bytes, {});
    ASSERT_TRUE(change);
    AttributedText text = page.string;
    applyToText(*change, text);
    BoxPointer line = boxAt(text, change->caret);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->held().pending, TextContainer::Pending::after);
    // "- one" and its line feed fill bytes 0 to 5 and "- two" bytes 6 to 10, so the list ends at
    // 11.
    EXPECT_EQ(line->byteRange().start, 11) << "after the whole list";

    // The code block's first line is its header.
    const qsizetype code = at(page.string, QStringLiteral("\uFFFC"));
    // The header is shown as one object replacement character, which gives its position in the
    // text.
    change = openParagraph(code, page.string, bytes, {});
    ASSERT_TRUE(change);
    text = page.string;
    applyToText(*change, text);
    line = boxAt(text, code);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->held().pending, TextContainer::Pending::before);
    // The list's line feed is byte 11 and the blank line byte 12, so the opening fence starts at
    // 13.
    EXPECT_EQ(line->byteRange().start, 13);
    EXPECT_EQ(change->caret, code + 1);
}

// The line feed after "one" is a break within one paragraph, so the caret there is not at the edge
// of a block.
TEST(OpenParagraph, NoEdgeInsideAParagraph)
{
    const QByteArray bytes = "one\ntwo\n";
    const PageText page = pageTextOf(bytes);
    EXPECT_FALSE(openParagraph(at(page.string, "one", 3), page.string, bytes, {}));
}

// Without a final line feed the shown text needs two: one to end "last" and one to be the new line
// itself.
TEST(OpenParagraph, AtTheEndOfATextWithoutLineFeed)
{
    const QByteArray bytes = "last";
    const PageText page = pageTextOf(bytes);
    const qsizetype n = page.string.length();
    const auto change = openParagraph(n, page.string, bytes, {});
    ASSERT_TRUE(change);
    AttributedText text = page.string;
    applyToText(*change, text);
    EXPECT_TRUE(text.string().endsWith(QStringLiteral("\n\n")));
    EXPECT_EQ(change->caret, text.length() - 1);
    ASSERT_TRUE(boxAt(text, change->caret));
    EXPECT_EQ(boxAt(text, change->caret)->byteRange(), (ByteRange{4, 4}));

    // Typing into it then writes the paragraph after the block.
    const Edit edit = std::get<Edit>(editReplacing(text, change->caret, 0, "next", {}));
    EXPECT_EQ(Testing::applied(bytes, edit.byteRange, edit.replacement), "last\n\nnext");
}

TEST(OpenParagraphAt, InsertsAfterTheCharacter)
{
    const PageText page = pageTextOf("a\n\nb\n");
    const Change change = openParagraphAt(0, 1, page.string, {});
    EXPECT_EQ(change.characters, (CharacterRange{1, 0}));
    EXPECT_EQ(change.caret, 1);
    ASSERT_EQ(change.text.length(), 1);
    EXPECT_TRUE(change.text.attribute(A::blockKey, 0));
}

} // namespace
} // namespace Tarvel
