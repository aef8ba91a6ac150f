/*
 * Checks that typing into the rendered text of a Markdown page rewrites the right source bytes.
 * Most tests follow one path: pageTextOf renders the bytes, editReplacing turns a character range
 * and typed text into an Edit or a Refusal, and afterEdit applies the Edit to the bytes. Where an
 * edit spans two paragraphs, joinContainers returns a Change instead, which applyToText carries
 * out in the view's text before shiftContainers corrects the byte ranges. Larger checks run over
 * the fixture and corpus pages: containers written back untouched must keep their bytes or at
 * least their look, and a typed character must appear in the page when it is rendered again.
 */
#include "CorpusPages.h"
#include "Editing/EditTestSupport.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageTyping.h"

#include <QDirIterator>
#include <QFile>

#include <iostream>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace PageEditing;
using Testing::at;
using Testing::pageTextOf;
using Testing::styleOf;
namespace A = PageAttribute;
using Tag = TextContainer::Kind::Tag;

// The page after the view's text input carried out the edit.
QByteArray afterEdit(const QByteArray &page, const Edit &edit)
{
    return Testing::applied(page, edit.byteRange, edit.replacement);
}

struct TypingCase
{
    const char *name;
    QByteArray page;
    const char *needle; // the edit starts at its first occurrence plus shift
    qsizetype shift;
    qsizetype length;
    // Text that takes the place of the selected characters; it may hold characters that are
    // Markdown syntax.
    QString typed;
    QByteArray expected;
};

void PrintTo(const TypingCase &c, std::ostream *out)
{
    *out << c.name;
}

class Typing : public testing::TestWithParam<TypingCase>
{
};

// Compares the new page and then the byte range the container is to have afterwards. The start
// stays put and the size changes by what the edit adds or removes: with "X" typed into it, "a
// **bold** b" grows from 12 to 13 bytes.
TEST_P(Typing, RewritesTheWholeContainer)
{
    const TypingCase &c = GetParam();
    const PageText page = pageTextOf(c.page);
    const qsizetype location = at(page.string, QString::fromUtf8(c.needle), c.shift);
    ASSERT_GE(location, 0);
    const EditResult result = editReplacing(page.string, location, c.length, c.typed, styleOf(c.page));
    const Edit *edit = std::get_if<Edit>(&result);
    ASSERT_TRUE(edit) << "refused";
    EXPECT_EQ(afterEdit(c.page, *edit), c.expected);
    EXPECT_EQ(edit->updated.byteRange.start, edit->container->byteRange().start);
    EXPECT_EQ(edit->updated.byteRange.size(),
              edit->container->byteRange().size() + edit->replacement.size() - edit->byteRange.size());
}

// The container is written anew, so these cases look for source details the shown text doesn't
// hold: underscore marks, heading hashes and underlines, angle brackets round links, CRLF. "&amp;"
// is shown as one character, so replacing that character takes all five bytes. A typed star gets a
// backslash, as do hashes at the end of a heading, where Markdown would otherwise read " ##" as
// closing marks and hide them; one backslash before the first hash is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, Typing,
    testing::Values(
        TypingCase{"insideBold", "a **bold** b\n", "bold", 2, 0, "X", "a **boXld** b\n"},
        TypingCase{"underscoreHouseStyle", "__x__ and _y_\n\n__bold__\n", "bold", 4, 0, "s", "__x__ and _y_\n\n__bolds__\n"},
        TypingCase{"replaceWholeAtom", "a &amp; b\n", "&", 0, 1, "and", "a and b\n"},
        TypingCase{"headingKeepsMarks", "## Head ##\n", "Head", 4, 0, "er", "## Header ##\n"},
        TypingCase{"setextHeading", "Head\n====\n", "Head", 0, 1, "R", "Read\n====\n"},
        TypingCase{"listItem", "- one\n- two\n", "two", 3, 0, "!", "- one\n- two!\n"},
        TypingCase{"typedStarIsEscaped", "plain\n", "plain", 5, 0, "*", "plain\\*\n"},
        TypingCase{"crlfPage", "one\r\n\r\ntwo\r\n", "two", 0, 3, "2", "one\r\n\r\n2\r\n"},
        TypingCase{"hashesAtHeadingEndStayText", "## Head\n", "Head", 4, 0, " ##", "## Head \\##\n"},
        TypingCase{"hashesBeforeABlankAtHeadingEndStayText", "## Head\n", "Head", 4, 0, " ## ", "## Head \\## \n"},
        TypingCase{"hashesBeforeATabAtHeadingEndStayText", "# Head\n", "Head", 4, 0, " #\t", "# Head \\#\t\n"},
        TypingCase{"angleAutolinkKeepsItsBrackets", "Mail <https://example.com> here.\n", "here", 0, 0, "X",
                   "Mail <https://example.com> Xhere.\n"},
        TypingCase{"angleEmailAutolinkKeepsItsBrackets", "Ask <me@example.com> now.\n", "now", 3, 0, "!",
                   "Ask <me@example.com> now!.\n"}),
    [](const auto &info) { return std::string(info.param.name); });

struct RefusalCase
{
    const char *name;
    QByteArray page;
    // Null when shift is itself the position, which allows positions outside the text such as -1.
    const char *needle;
    qsizetype shift;
    qsizetype length;
    QString typed;
    Refusal expected;
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class TypingRefusal : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(TypingRefusal, GivesTheKindOfRefusal)
{
    const RefusalCase &c = GetParam();
    const PageText page = pageTextOf(c.page);
    const qsizetype location = c.needle ? at(page.string, QString::fromUtf8(c.needle), c.shift) : c.shift;
    const EditResult result = editReplacing(page.string, location, c.length, c.typed, styleOf(c.page));
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_EQ(std::get<Refusal>(result), c.expected);
}

// Line breaks typed into a paragraph or cell are structural, since they would need more than a
// rewrite of one container. The rest is read-only: code, the break between two paragraphs, ranges
// outside the text and halves of a surrogate pair. The emoji takes two UTF-16 units, so in the
// shown text "a" is at 0, the pair at 1 and 2, and "b" at 3; position 2 lies inside the pair. The
// literal is cut before "b" because "b" is a hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypingRefusal,
    testing::Values(
        RefusalCase{"lineFeedInParagraph", "para\n", "para", 2, 0, "a\nb", Refusal::structural},
        RefusalCase{"crlfInParagraph", "para\n", "para", 2, 0, "a\r\nb", Refusal::structural},
        RefusalCase{"lineSeparatorInParagraph", "para\n", "para", 2, 0, QStringLiteral("a") + QChar(0x2028),
                    Refusal::structural},
        RefusalCase{"lineFeedInCell", "| a |\n|---|\n| c |\n", "c", 1, 0, "x\ny", Refusal::structural},
        RefusalCase{"paragraphBreak", "one\n\ntwo\n", "one", 3, 1, "", Refusal::readOnly},
        RefusalCase{"code", "```\ncode\n```\n", "code", 1, 0, "x", Refusal::readOnly},
        RefusalCase{"pastTheEnd", "one\n", nullptr, 2, 40, "x", Refusal::readOnly},
        RefusalCase{"negative", "one\n", nullptr, -1, 0, "x", Refusal::readOnly},
        RefusalCase{"rangeEndsInsideASurrogatePair", "a\xF0\x9F\x98\x80" "b\n", "a", 0, 2, "x", Refusal::readOnly},
        RefusalCase{"rangeStartsInsideASurrogatePair", "a\xF0\x9F\x98\x80" "b\n", "b", -1, 1, "x", Refusal::readOnly},
        RefusalCase{"caretInsideASurrogatePair", "a\xF0\x9F\x98\x80" "b\n", "b", -1, 0, "x", Refusal::readOnly},
        RefusalCase{"loneSurrogateTyped", "ab\n", "b", 0, 0, QString(QChar(0xD83D)), Refusal::readOnly}),
    [](const auto &info) { return std::string(info.param.name); });

// A page text with one view-only paragraph shown after the page's text.
struct PendingPage
{
    AttributedText text;
    BoxPointer box;
};

// Builds the state after a view-only line was opened at byte at, without going through the code
// that opens one. The line is one line feed at the very end of the text, so tests reach it at
// length() - 1.
PendingPage withPending(const QByteArray &bytes, qsizetype at, TextContainer::Pending pending,
                        QString insertPrefix = {})
{
    PendingPage page{pageTextOf(bytes).string, nullptr};
    // The page's last block must end with a line feed of its own, or the appended one would only
    // end that block instead of forming a new line.
    if (!page.text.string().endsWith(u'\n'))
        page.text.append(QStringLiteral("\n"));
    // The empty byte range says where the paragraph would be written, and pending on which side of
    // that place the neighbouring block lies.
    TextContainer container({at, at}, TextContainer::Kind::of(Tag::paragraph), {}, false);
    container.pending = pending;
    container.setInsertPrefix(std::move(insertPrefix));
    page.box = std::make_shared<TextContainerBox>(container);
    page.text.append(QStringLiteral("\n"), {{A::container, std::shared_ptr<AttributeObject>(page.box)}});
    return page;
}

// "Para" ends at byte 4. The edit inserts two line feeds and "New" there, so the paragraph's own
// range starts at 4 + 2 = 6 and ends at 9, and it is no longer pending. The page's old line feed
// now ends the new paragraph.
TEST(TypingIntoViewOnlyParagraph, AfterABlockInsertsTheSeparatorFirst)
{
    const QByteArray bytes = "Para\n";
    const PendingPage page = withPending(bytes, 4, TextContainer::Pending::after);
    const EditResult result = editReplacing(page.text, page.text.length() - 1, 0, "New", {});
    const Edit &edit = std::get<Edit>(result);
    EXPECT_EQ(afterEdit(bytes, edit), "Para\n\nNew\n");
    EXPECT_EQ(edit.updated.byteRange, (ByteRange{6, 9}));
    EXPECT_EQ(edit.updated.blockRange, (ByteRange{6, 9}));
    EXPECT_FALSE(edit.updated.pending);
}

// The separator follows the typed text here, so the new range is bytes 0 to 3 and leaves the two
// line feeds out.
TEST(TypingIntoViewOnlyParagraph, BeforeTheFirstBlockPutsTheSeparatorAfter)
{
    const QByteArray bytes = "Para\n";
    const PendingPage page = withPending(bytes, 0, TextContainer::Pending::before);
    const Edit edit = std::get<Edit>(editReplacing(page.text, page.text.length() - 1, 0, "New", {}));
    EXPECT_EQ(afterEdit(bytes, edit), "New\n\nPara\n");
    EXPECT_EQ(edit.updated.byteRange, (ByteRange{0, 3}));
}

// With no text typed there is nothing to write, and a separator alone would change the page for no
// shown result.
TEST(TypingIntoViewOnlyParagraph, EmptyResultIsStructural)
{
    const PendingPage page = withPending("Para\n", 4, TextContainer::Pending::after);
    const EditResult result = editReplacing(page.text, page.text.length() - 1, 0, "", {});
    EXPECT_EQ(std::get<Refusal>(result), Refusal::structural);
}

// A callout without a body still has a container for it, with an empty byte range and an insert
// prefix that holds what must precede the first typed text. Typing "x" has to give a line break
// and "> x" below the title, in whichever of the three line endings the page uses.
TEST(TypingIntoEmptyCallout, WritesTheBodyWithThePagesOwnLineBreak)
{
    for (const QByteArray &ending : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        const QByteArray bytes = "> [!NOTE]" + ending + ending + "After" + ending;
        const PageText page = pageTextOf(bytes);
        std::optional<qsizetype> bodyStart;
        for (const AttributedText::Span &span : page.string.spans(A::container)) {
            const BoxPointer box = boxAt(page.string, span.start);
            // An empty range alone is not enough to find the body; the insert prefix tells it from
            // other empty containers.
            if (box && box->byteRange().isEmpty() && !box->held().insertPrefix().isEmpty())
                bodyStart = span.start;
        }
        // The line ending is printed in hex since the raw characters would not be visible in a
        // failure message.
        ASSERT_TRUE(bodyStart) << ending.toHex().toStdString();
        const EditResult result = editReplacing(page.string, *bodyStart, 0, "x", styleOf(bytes));
        const Edit *edit = std::get_if<Edit>(&result);
        ASSERT_TRUE(edit) << ending.toHex().toStdString();
        EXPECT_EQ(afterEdit(bytes, *edit), "> [!NOTE]" + ending + "> x" + ending + ending + "After" + ending)
            << ending.toHex().toStdString();
    }
}

// "# H" is 3 bytes long, so the view-only line sits at byte 3. Typing alone puts a blank line
// before "X" but leaves a single line break after it, which would make "X" and "Next" one
// paragraph; separatePendingAfter adds the second break. In the last case the page already has a
// blank line there, and no other is added.
TEST(SeparatePendingAfter, KeepsABlankLineBeforeTheNextLine)
{
    // The heading is directly followed by a paragraph; the new paragraph must not join it.
    for (const auto &[bytes, ending, expected] :
         {std::tuple{QByteArray("# H\nNext\n"), "\n", QByteArray("# H\n\nX\n\nNext\n")},
          std::tuple{QByteArray("# H\r\nNext\r\n"), "\r\n", QByteArray("# H\r\n\r\nX\r\n\r\nNext\r\n")},
          std::tuple{QByteArray("# H\rNext\r"), "\r", QByteArray("# H\r\rX\r\rNext\r")},
          std::tuple{QByteArray("# H\n\nNext\n"), "\n", QByteArray("# H\n\nX\n\nNext\n")}}) {
        Style style;
        // The style is set by hand here, so the ending has to match the one used in the bytes.
        style.lineEnding = QString::fromLatin1(ending);
        const PendingPage page = withPending(bytes, 3, TextContainer::Pending::after);
        Edit edit = std::get<Edit>(editReplacing(page.text, page.text.length() - 1, 0, "X", style));
        edit = separatePendingAfter(edit, bytes, style);
        EXPECT_EQ(afterEdit(bytes, edit), expected) << bytes.toStdString();
    }
}

// Deleting the characters of "Bee" alone would leave four line feeds in a row.
// dropEmptiedParagraph widens the edit to 5 bytes, the three letters and two line feeds, which
// leaves one blank line between "A" and "C".
TEST(DropEmptiedParagraph, RemovesTheParagraphAndOneBlankLine)
{
    const QByteArray bytes = "A\n\nBee\n\nC\n";
    const PageText page = pageTextOf(bytes);
    const Style style;
    // Unlike a view-only paragraph, one that has bytes may be edited to nothing; this gives an
    // Edit, which the next step then widens.
    Edit edit = std::get<Edit>(editReplacing(page.string, at(page.string, "Bee"), 3, "", style));
    edit = dropEmptiedParagraph(edit, bytes, style);
    EXPECT_EQ(afterEdit(bytes, edit), "A\n\nC\n");
    EXPECT_EQ(edit.updated.pending, TextContainer::Pending::after);
    // The emptied paragraph lives on as a view-only line after "A", which ends at byte 1, so the
    // user can go on typing there.
    EXPECT_EQ(edit.updated.byteRange, (ByteRange{1, 1}));

    const QByteArray first = "Bee\n\nC\n";
    const PageText firstPage = pageTextOf(first);
    edit = std::get<Edit>(editReplacing(firstPage.string, 0, 3, "", style));
    edit = dropEmptiedParagraph(edit, first, style);
    EXPECT_EQ(afterEdit(first, edit), "C\n");
    // No block precedes the first paragraph, so the line is kept before the block that follows.
    EXPECT_EQ(edit.updated.pending, TextContainer::Pending::before);
}

QByteArray afterChange(const QByteArray &page, const ChangeResult &result)
{
    // Throws on a refusal, which fails the test that expected a change.
    const Change &change = std::get<Change>(result);
    return Testing::applied(page, change.byteRange, change.replacement);
}

// The range runs from after the "t" of "two" to after the "Th" of "Three", so "One t", "X" and
// "ree four" become one paragraph. The footnote definition lies between the two in the source and
// would be lost if that stretch were simply replaced; it is written after the joined paragraph
// instead.
TEST(JoinContainers, KeepsFootnoteDefinitionsBetweenTheParagraphs)
{
    const QByteArray bytes = "One two\n\n[^1]: note\n\nThree four\n";
    const PageText page = pageTextOf(bytes);
    const qsizetype from = at(page.string, "two", 1);
    const qsizetype to = at(page.string, "Three", 2);
    const ChangeResult result = joinContainers(page.string, from, to - from, "X", bytes, {});
    EXPECT_EQ(afterChange(bytes, result), "One tXree four\n\n[^1]: note\n");
    const Change &change = std::get<Change>(result);
    EXPECT_EQ(change.caret, from + 1);
    EXPECT_EQ(change.actionName, QStringLiteral("Typing"));

    // The view's text after the change still maps to the joined paragraph.
    AttributedText text = page.string;
    applyToText(change, text);
    // Takes the boxes from the changed text, so that those of removed characters are no longer
    // among them, and applies the updates the change brings for the joined container.
    shiftContainers(containerBoxes(text), change.byteRange.start, change.byteRange.end, change.replacement.size(),
                    change.updates, {});
    const BoxPointer joined = boxAt(text, 0);
    // Both ends of the joined text must lead to the same box, or later typing in the second half
    // would be written to another place.
    EXPECT_EQ(boxAt(text, at(text, "four")), joined);
    const QByteArray now = afterChange(bytes, result);
    EXPECT_EQ(now.mid(joined->byteRange().start, joined->byteRange().size()), "One tXree four");
}

// The first container decides the kind of the result, so the paragraph's text moves above the
// underline. The hard break, a backslash at the end of a line, turns into a space to keep the
// heading on one line.
TEST(JoinContainers, HeadingKeepsItsMarksAndFlattensBreaks)
{
    const QByteArray bytes = "Head\n====\n\nline one\\\nline two\n";
    const PageText page = pageTextOf(bytes);
    const qsizetype from = at(page.string, "Head", 4);
    const qsizetype to = at(page.string, "line");
    EXPECT_EQ(afterChange(bytes, joinContainers(page.string, from, to - from, " ", bytes, {})),
              "Head line one line two\n====\n");
}

// A join needs two containers that both stand at the top level of the page. A list item is nested,
// and a range within one container is work for editReplacing, not for a join.
TEST(JoinContainers, RefusesNestedContainersAndEditsInsideOne)
{
    const QByteArray bytes = "- item\n\npara\n";
    const PageText page = pageTextOf(bytes);
    const qsizetype from = at(page.string, "item", 2);
    const qsizetype to = at(page.string, "para", 2);
    EXPECT_TRUE(std::holds_alternative<Refusal>(joinContainers(page.string, from, to - from, "", bytes, {})));
    EXPECT_TRUE(std::holds_alternative<Refusal>(joinContainers(page.string, 0, 1, "", "x\n", {})));
}

// The text is "Para" and two line feeds, so last is 5 and the change removes the characters 4 and
// 5. The caret ends at 4, right after "Para", and no byte of the page changes.
TEST(JoinContainers, BackspaceRemovesAViewOnlyParagraphFromTheViewOnly)
{
    const PendingPage page = withPending("Para\n", 4, TextContainer::Pending::after);
    const qsizetype last = page.text.length() - 1;
    const Change change = std::get<Change>(joinContainers(page.text, last, 1, "", "Para\n", {}));
    EXPECT_FALSE(change.changesSource());
    // The line is the last of the text: the paragraph break before it goes too.
    EXPECT_EQ(change.characters, (CharacterRange{last - 1, 2}));
    EXPECT_EQ(change.caret, last - 1);
}

// A line separator, refused in a paragraph, is allowed in a cell and written as a br tag, because
// a table row has to stay on one source line. Real line feeds are refused here as well.
TEST(TypingInTableCell, AcceptsLineSeparatorsOnly)
{
    const QByteArray bytes = "| a |\n|---|\n| c |\n";
    AttributedText text(QStringLiteral("c"));
    // The cell is built by hand round the single character "c", which is at byte 14 of the page.
    TextContainer cell({bytes.indexOf('c'), bytes.indexOf('c') + 1}, TextContainer::Kind::of(Tag::cell), {}, false);
    text.setAttribute(A::container, std::shared_ptr<AttributeObject>(std::make_shared<TextContainerBox>(cell)), 0, 1);
    const QString separated = QStringLiteral("x") + QChar(0x2028) + QStringLiteral("y");
    const Edit edit = std::get<Edit>(editReplacing(text, 1, 0, separated, {}));
    EXPECT_EQ(afterEdit(bytes, edit), "| a |\n|---|\n| cx<br>y |\n");
    EXPECT_EQ(std::get<Refusal>(editReplacing(text, 1, 0, "x\ny", {})), Refusal::structural);
    EXPECT_EQ(std::get<Refusal>(editReplacing(text, 1, 0, "x\r\ny", {})), Refusal::structural);
}

// Definitions of footnotes and links and HTML comments show nothing where they stand, so a user
// who deletes the text round them would not know they went too. They come back in page order
// without the line feeds round them, while headings, other HTML and text are dropped.
TEST(KeptBlocks, OnlyInvisibleBlocksStay)
{
    const QList<QByteArray> kept =
        keptBlocks("\n\n# Gone\n\n[^n]: note\n\n[ref]: https://x\n\n<!-- c -->\n\n<div>gone</div>\n\ntext\n");
    EXPECT_EQ(kept, (QList<QByteArray>{"[^n]: note", "[ref]: https://x", "<!-- c -->"}));
    EXPECT_TRUE(keptBlocks(" \t\r\n").isEmpty());
}

// The inserted text is "nk", cut from the link and so still carrying its attributes. Placed right
// at the link's end it loses them; placed two characters further on it keeps them.
TEST(UnlinkContinuation, TextSplitOffAfterALinkIsPlain)
{
    const PageText page = pageTextOf("[link](a.md) x\n");
    const qsizetype end = at(page.string, "link", 4);
    const AttributedText inserted = page.string.substring(end - 2, 2);
    const AttributedText plain = unlinkContinuation(inserted, page.string, end);
    EXPECT_FALSE(plain.attribute(A::linkSource, 0));
    EXPECT_FALSE(plain.attribute(A::link, 0));
    // Elsewhere the text stays as it was.
    EXPECT_TRUE(unlinkContinuation(inserted, page.string, end + 2).attribute(A::linkSource, 0));
}

// The shown characters of a container with their inline styles.
QString styledText(const AttributedText &text, const CharacterRange &run)
{
    QString result;
    for (qsizetype i = run.location; i < run.end(); ++i) {
        // A character without the attribute counts as style 0, so missing and zero compare as
        // equal. A plain "a" followed by a "b" of style 2 gives "a0b2".
        const qint64 *style = text.value<qint64>(A::inlineStyle, i);
        result += text.string()[i];
        result += QString::number(style ? *style : 0);
    }
    return result;
}

std::optional<CharacterRange> runOf(const BoxPointer &box, const AttributedText &text)
{
    // Compares the boxes by pointer, since two containers may have equal byte ranges, and gives
    // the first span that belongs to this one.
    for (const AttributedText::Span &span : text.spans(A::container))
        if (boxAt(text, span.start) == box)
            return CharacterRange{span.start, span.length()};
    return std::nullopt;
}

struct WriteBackCount
{
    // Containers that were written back; view-only ones and code blocks are skipped and not
    // counted.
    int containers = 0;
    // Those among them whose written bytes equal the original.
    int identical = 0;
};

// Every container of a page, written back untouched, gives its own bytes: typing
// never rewrites more than it must. Where the writer's normal form differs (styles
// that span a link are closed around it, strong is written outside emphasis), the
// rewritten page must still show the same styled characters (a page rendered again
// per container: at most maxRenders of them, 0 for all).
void expectWriteBack(const QByteArray &bytes, const std::string &name, bool exact, WriteBackCount &count,
                     qsizetype maxRenders = 0)
{
    qsizetype renders = 0;
    const PageText page = pageTextOf(bytes);
    const Style style = styleOf(bytes);
    for (const BoxPointer &box : containerBoxes(page.string)) {
        const TextContainer &container = box->container();
        // View-only containers have no bytes to compare, and code is not written by the inline
        // writer.
        if (container.pending || container.kind.tag == Tag::code)
            continue;
        const auto run = runOf(box, page.string);
        // A failed assertion leaves this helper only: the rest of this page is skipped, and the
        // caller goes on with the next page.
        ASSERT_TRUE(run);
        ++count.containers;
        const QByteArray original = bytes.mid(container.byteRange.start, container.byteRange.size());
        const QByteArray written = InlineMarkdown::fromAttributedText(page.string, run->location, run->length,
                                                                      container.isATX, style, false,
                                                                      container.kind.tag == Tag::cell)
                                       .toUtf8();
        if (written == original) {
            ++count.identical;
        } else if (exact) {
            ADD_FAILURE() << name << " at byte " << container.byteRange.start << ":\n  written  "
                          << written.toStdString() << "\n  original " << original.toStdString();
        } else if (maxRenders == 0 || renders++ < maxRenders) {
            // Replaces this one container in the original page, so a difference found below comes
            // from it and not from other rewrites.
            const QByteArray rewritten = Testing::applied(bytes, container.byteRange, written);
            const PageText again = pageTextOf(rewritten);
            BoxPointer same;
            // The new page has new boxes, so the container is found by its start byte, which is
            // unchanged because nothing before it was touched. View-only containers are left out
            // as they may start at the same byte.
            for (const BoxPointer &candidate : containerBoxes(again.string))
                if (candidate->byteRange().start == container.byteRange.start && !candidate->held().pending)
                    same = candidate;
            const auto againRun = same ? runOf(same, again.string) : std::nullopt;
            ASSERT_TRUE(againRun) << name << " at byte " << container.byteRange.start;
            EXPECT_EQ(styledText(again.string, *againRun).toStdString(), styledText(page.string, *run).toStdString())
                << name << " at byte " << container.byteRange.start << ": " << written.toStdString();
        }
        // The rule the view asks for each keystroke gives the same bytes for an empty
        // edit (an empty container would gain its insert prefix: nobody types nothing).
        if (container.byteRange.isEmpty())
            continue;
        // The end of a run may already be the start of the next container, so an edit that belongs
        // to another box is ignored and the start is tried. One matching edit is enough.
        for (const qsizetype caret : {run->end(), run->location}) {
            const EditResult result = editReplacing(page.string, caret, 0, QString(), style);
            if (const Edit *edit = std::get_if<Edit>(&result); edit && edit->container == box) {
                EXPECT_EQ(edit->replacement.toStdString(), written.toStdString())
                    << name << " at byte " << container.byteRange.start;
                break;
            }
        }
    }
}

// The fixtures are held to the strict rule: any container that doesn't come back byte for byte is
// a failure, with both versions printed.
TEST(TypingWriteBack, FixturePagesAreUnchanged)
{
    QDirIterator it(QStringLiteral(TARVEL_FIXTURES "/pages"), {QStringLiteral("*.md")}, QDir::Files);
    int pages = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        WriteBackCount count;
        expectWriteBack(file.readAll(), file.fileName().toStdString(), true, count);
        ++pages;
    }
    // Without this a wrong or empty folder would let the test pass with nothing checked.
    EXPECT_GT(pages, 0);
}

TEST(TypingWriteBack, CorpusPagesAreUnchanged)
{
    WriteBackCount count;
    // The default corpus checks a bounded number of rewritten containers per page, on
    // pages up to 64 KB.
    const qsizetype maxRenders = corpusChosen() ? 0 : 4;
    // Corpus pages may be written in other forms than the writer's, so a difference in bytes is
    // accepted as long as the page looks the same.
    for (const CorpusPage &page : corpusPages({.maxPageBytes = 64 * 1024, .systemPages = true}))
        expectWriteBack(page.bytes, page.path.toStdString(), false, count, maxRenders);
    // The share of identical containers is only reported; no test depends on the number.
    std::cout << count.identical << " of " << count.containers << " containers write back byte for byte\n";
}

} // namespace
} // namespace Tarvel

namespace Tarvel {
namespace {

// One character typed into a paragraph, the page rendered again: the page shows the
// same text with that character added, and the paragraph the same styles, the typed
// character's style being the one it was typed with. Checked at the middle and the
// end of at most maxParagraphs paragraphs of a page, spread evenly over it.
void expectTypingKeepsThePage(const QByteArray &bytes, const std::string &name, qsizetype maxParagraphs)
{
    const PageText page = pageTextOf(bytes);
    const Style style = styleOf(bytes);
    QList<BoxPointer> paragraphs;
    for (const BoxPointer &box : containerBoxes(page.string)) {
        const TextContainer &container = box->container();
        // Leaves out paragraphs without bytes: typing into those also writes a separator or
        // prefix, which other tests cover.
        if (container.kind.tag == Tag::paragraph && !container.pending && !container.byteRange.isEmpty())
            paragraphs.append(box);
    }
    // A limit of 0 means all paragraphs.
    const qsizetype count = maxParagraphs > 0 ? std::min(maxParagraphs, paragraphs.size()) : paragraphs.size();
    for (qsizetype k = 0; k < count; ++k) {
        // Spreads the sample over the page: with 20 paragraphs and a limit of 6 the indexes are 0,
        // 3, 6, 10, 13 and 16. Without paragraphs the loop doesn't run, so there is no division by
        // zero.
        const BoxPointer &box = paragraphs[k * paragraphs.size() / count];
        const auto run = runOf(box, page.string);
        ASSERT_TRUE(run) << name;
        qsizetype length = run->length;
        // The line feed that ends the paragraph may be part of its run; the last caret has to
        // stand before it, not after it in the next block.
        if (length > 0 && page.string.string()[run->end() - 1] == u'\n')
            --length;
        for (const qsizetype caret : {run->location + length / 2, run->location + length}) {
            const EditResult result = editReplacing(page.string, caret, 0, QStringLiteral("x"), style);
            const Edit *edit = std::get_if<Edit>(&result);
            // A refused position is passed over. The middle is counted in UTF-16 units, so it can
            // fall inside a surrogate pair, where editReplacing refuses to type.
            if (!edit)
                continue;
            const std::string where = name + " at byte " + std::to_string(box->byteRange().start) + ", character "
                + std::to_string(caret - run->location);
            ASSERT_EQ(edit->container, box) << where;
            // The edit must stay within the paragraph's own block, or it would rewrite bytes of
            // its neighbours.
            ASSERT_TRUE(edit->byteRange.start >= box->blockRange().start
                        && edit->byteRange.end <= box->blockRange().end)
                << where;
            const QByteArray typed = afterEdit(bytes, *edit);
            const PageText again = pageTextOf(typed);
            // Compares the text of the whole page, not just of the paragraph, because a badly
            // written character can change how later blocks are read.
            QString expected = page.string.string();
            expected.insert(caret, u'x');
            if (again.string.string() != expected) {
                ADD_FAILURE() << where << ": the page shows other text after typing\n  written "
                              << edit->replacement.toStdString() << "\n  was     "
                              << bytes.mid(edit->byteRange.start, edit->byteRange.size()).toStdString();
                // With different text the positions no longer match, and comparing styles would
                // only add misleading failures.
                continue;
            }
            // The wanted styles come from the old text with the "x" put in, carrying the
            // attributes linkTypingAttributes gives for this caret, just as the view would show it
            // before rendering again.
            AttributedText wanted = page.string.substring(run->location, length);
            wanted.replaceCharacters(caret - run->location, 0,
                                     AttributedText(QStringLiteral("x"), linkTypingAttributes(page.string, caret, std::nullopt)));
            // The paragraph still starts at the same character, as the text before it is equal,
            // and is one character longer.
            EXPECT_EQ(styledText(again.string, {run->location, length + 1}).toStdString(),
                      styledText(wanted, {0, length + 1}).toStdString())
                << where << ": written " << edit->replacement.toStdString();
        }
    }
}

// A character typed beside a footnote reference is written as text beside it, so the
// view gives it the style, font and baseline the page shows once rendered again.
TEST(TypingBesideAFootnoteReference, TakesWhatThePageShowsAgain)
{
    struct Case
    {
        const char *name;
        QByteArray page;
        const char *needle; // the caret is at its first occurrence plus shift
        qsizetype shift;
    };
    // The reference is shown as the single character "1", which the shifts include: "order." has 6
    // characters, so a shift of 7 puts the caret behind the reference. The last case finds the
    // reference by its shown number and types before it.
    const Case cases[] = {
        {"after, ending a paragraph", "Numbered in reading order.[^order]\n\n[^order]: Note.\n", "order.", 7},
        {"after, inside strong text", "**Bold[^n] text**\n\n[^n]: Note.\n", "Bold", 5},
        {"after, before plain text", "*It*[^n] plain\n\n[^n]: Note.\n", "It", 3},
        {"before, opening a paragraph", "[^n] opens it\n\n[^n]: Note.\n", "1 opens", 0},
    };
    for (const Case &c : cases) {
        const PageText page = pageTextOf(c.page);
        const qsizetype caret = at(page.string, QString::fromUtf8(c.needle), c.shift);
        ASSERT_GE(caret, 0) << c.name;
        const EditResult result = editReplacing(page.string, caret, 0, QStringLiteral("x"), styleOf(c.page));
        const Edit *edit = std::get_if<Edit>(&result);
        ASSERT_TRUE(edit) << c.name;
        const PageText again = pageTextOf(afterEdit(c.page, *edit));
        QString expected = page.string.string();
        expected.insert(caret, u'x');
        // Stops here if the text differs, since the attributes below are read at the caret's
        // position in the new page.
        ASSERT_EQ(again.string.string(), expected) << c.name;

        // What the view gives the character at once is compared with what the rendered page shows
        // at the same place; a mismatch would make the character change its look on the next
        // rendering.
        AttributedText typed(QStringLiteral("x"), linkTypingAttributes(page.string, caret, std::nullopt));
        const qint64 *style = typed.value<qint64>(A::inlineStyle, 0);
        const qint64 *shown = again.string.value<qint64>(A::inlineStyle, caret);
        EXPECT_EQ(style ? *style : 0, shown ? *shown : 0) << c.name;
        const FontDescriptor *font = typed.value<FontDescriptor>(A::font, 0);
        const FontDescriptor *shownFont = again.string.value<FontDescriptor>(A::font, caret);
        // Both fonts must be present before they are compared, as the next check reads through the
        // pointers.
        ASSERT_TRUE(font && shownFont) << c.name;
        EXPECT_TRUE(*font == *shownFont) << c.name << ": typed at " << font->pointSize << " pt, shown at "
                                         << shownFont->pointSize << " pt";
        // Only whether a baseline offset is set is compared, not its value: text beside the
        // reference must not be raised along with it.
        EXPECT_EQ(typed.value<double>(A::baselineOffset, 0) != nullptr,
                  again.string.value<double>(A::baselineOffset, caret) != nullptr)
            << c.name;
    }
}

// The limit of 0 checks all paragraphs with bytes in these pages.
TEST(TypingProperty, FixturePagesShowTheTypedCharacterAndKeepTheirStyles)
{
    QDirIterator it(QStringLiteral(TARVEL_FIXTURES "/pages"), {QStringLiteral("*.md")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expectTypingKeepsThePage(file.readAll(), file.fileName().toStdString(), 0);
    }
}

// A bounded sample per page (and, in the default corpus, pages up to 64 KB), so that a
// large corpus stays quick.
TEST(TypingProperty, CorpusPagesShowTheTypedCharacterAndKeepTheirStyles)
{
    // Two carets in at most 6 paragraphs mean no more than 12 renderings per page besides the
    // first.
    for (const CorpusPage &page : corpusPages({.maxPageBytes = 64 * 1024, .systemPages = true}))
        expectTypingKeepsThePage(page.bytes, page.path.toStdString(), 6);
}

} // namespace
} // namespace Tarvel
