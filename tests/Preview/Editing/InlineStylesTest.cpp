/*
 * Tests toggleStyle, which switches an inline style on or off for a selection or for the word at a
 * caret and returns a Change for the page bytes and the shown text. The table cases compare one
 * toggle with a fresh render of the new bytes, and the refusal cases pin down where it must do
 * nothing. The later tests toggle twice: they apply the first Change to a copy of the text and,
 * where byte positions matter, shift the containers before the second call. The last test does
 * this for the blocks of the fixture pages.
 */
#include "Editing/InlineEditTestSupport.h"
#include "Preview/Editing/InlineStyles.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/PageText/PageStyle.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

namespace Tarvel {
namespace {

using namespace PageEditing;
using Testing::at;
using Testing::pageTextOf;
using S = InlineRun::Style;
namespace A = PageAttribute;

struct ToggleCase
{
    const char *name;
    QByteArray page;
    QString needle; // the selection starts at offset characters into its first occurrence
    qsizetype offset;
    // 0 means a bare caret, which toggles the word it touches.
    qsizetype length;
    // Style bits as in InlineRun::Style; each case toggles one.
    qint64 bits;
    const char *action;
    QByteArray expected;
    qsizetype caret; // characters after the needle's start
};

// Found by googletest through argument-dependent lookup; keeps failure output to the case's name.
void PrintTo(const ToggleCase &c, std::ostream *out)
{
    *out << c.name;
}

class ToggleStyle : public testing::TestWithParam<ToggleCase>
{
};

TEST_P(ToggleStyle, WritesTheContainerBackAndShowsTheRenderedStyles)
{
    const ToggleCase &c = GetParam();
    const PageText page = pageTextOf(c.page);
    const AttributedText &text = page.string;
    const CharacterRange selection = Testing::selecting(text, c.needle, c.offset, c.length);
    ASSERT_GE(selection.location, 0);
    const ChangeResult result =
        toggleStyle(S{c.bits}, QString::fromLatin1(c.action), text, selection.location, selection.length,
                    Testing::styleOf(c.page));
    const Change *change = std::get_if<Change>(&result);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->actionName, QString::fromLatin1(c.action));
    // Marks are not shown characters, so an index found in the old text still holds in the new
    // one. The caret lands at the end of what was changed: a caret at 1 in "two" ends up at 3.
    EXPECT_EQ(change->caret, at(text, c.needle) + c.caret);
    // A selection stays on the changed characters so that the same command can be given again; a
    // bare caret must not turn into a selection.
    if (c.length > 0)
        EXPECT_EQ(change->selection, (CharacterRange{change->characters}));
    else
        EXPECT_FALSE(change->selection);
    // Shown text and styles are compared as well, since unlike a heading change this one is meant
    // to be complete in place.
    EXPECT_EQ(Testing::expectAgreesWithRender(c.page, text, *change), c.expected);
}

// A style is taken away only if the selected words all have it, and otherwise given to the whole
// selection: "**one** two" becomes all bold, while "**one** **two**" loses bold although the space
// between is plain. Clearing it in the middle of a span splits the span, so taking "ol" out of
// "**bold**" leaves "**b**ol**d**". Marks follow the page, so one that writes "__strong__" gets
// underscores. A caret right behind a word still belongs to that word.
INSTANTIATE_TEST_SUITE_P(
    InlineStyles, ToggleStyle,
    testing::Values(
        ToggleCase{"caretInWord_BoldsTheWord", "One two three\n", "two", 1, 0, S::strong, "Bold",
                   "One **two** three\n", 3},
        ToggleCase{"caretAfterBoldWord_Unbolds", "One **two** three\n", "two", 3, 0, S::strong, "Bold",
                   "One two three\n", 3},
        ToggleCase{"caretBeforeFirstWord", "Word\n", "Word", 0, 0, S::emphasis, "Italic", "*Word*\n", 4},
        ToggleCase{"halfBoldSelection_BecomesAllBold", "**one** two\n", "one", 0, 7, S::strong, "Bold",
                   "**one two**\n", 7},
        ToggleCase{"boldWordsWithPlainSpace_LoseBold", "**one** **two**\n", "one", 0, 7, S::strong, "Bold",
                   "one two\n", 7},
        ToggleCase{"italicInsideBoldWord_ChangesOnlyThat", "Some **bold** text\n\nNext\n", "bold", 1, 2,
                   S::emphasis, "Italic", "Some **b*ol*d** text\n\nNext\n", 3},
        ToggleCase{"boldOffInsideBoldWord_SplitsTheSpan", "**bold**\n", "bold", 1, 2, S::strong, "Bold",
                   "**b**ol**d**\n", 3},
        ToggleCase{"strikethrough", "a b c\n", "b", 0, 1, S::strikethrough, "Strikethrough", "a ~~b~~ c\n", 1},
        ToggleCase{"codeInHeading_KeepsMarks", "## Make it\n", "it", 1, 0, S::code, "Code", "## Make `it`\n", 2},
        ToggleCase{"codeOff", "Use `cmd` now\n", "cmd", 1, 0, S::code, "Code", "Use cmd now\n", 3},
        ToggleCase{"underscoreHouseStyle", "Has __strong__ and _em_.\n\nPlain word\n", "word", 0, 0, S::strong,
                   "Bold", "Has __strong__ and _em_.\n\nPlain __word__\n", 4},
        ToggleCase{"crlfPage_OnlyTheParagraphChanges", "First\r\n\r\nSecond line\r\n", "line", 2, 0, S::strong,
                   "Bold", "First\r\n\r\nSecond **line**\r\n", 4}),
    [](const auto &info) { return std::string(info.param.name); });

struct RefusalCase
{
    const char *name;
    QByteArray page;
    QString needle;
    // Counted from the needle, or from the start of the text when the needle is empty.
    qsizetype offset;
    qsizetype length;
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class ToggleStyleRefusal : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(ToggleStyleRefusal, IsReadOnly)
{
    const RefusalCase &c = GetParam();
    const PageText page = pageTextOf(c.page);
    // The negative location is passed on as it is, so that toggleStyle itself has to reject it.
    const qsizetype location = c.needle.isEmpty() ? c.offset : at(page.string, c.needle, c.offset);
    const ChangeResult result = toggleStyle(S{S::strong}, QStringLiteral("Bold"), page.string, location, c.length,
                                            Testing::styleOf(c.page));
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_EQ(std::get<Refusal>(result), Refusal::readOnly);
}

// A caret needs a word beside it, and a selection has to stay within one paragraph that is not
// code. The emoji takes two UTF-16 units, 3 and 4 in "go 😀 now": a selection from 0 of length 4
// ends between them, and one starting a character before " now" begins at 4, on the second unit.
// Cutting there would leave half a character.
INSTANTIATE_TEST_SUITE_P(
    InlineStyles, ToggleStyleRefusal,
    testing::Values(RefusalCase{"caretBetweenTwoSpaces", "one  two\n", "  ", 1, 0},
                    RefusalCase{"caretAfterPunctuation", "one, two\n", ",", 1, 0},
                    RefusalCase{"acrossParagraphs", "First\n\nSecond\n", "rst", 0, 6},
                    RefusalCase{"inCodeBlock", "```\ncode here\n```\n", "here", 1, 0},
                    RefusalCase{"selectionInCodeBlock", "```\ncode here\n```\n", "here", 0, 3},
                    RefusalCase{"pastTheEnd", "Text\n", "Text", 2, 40},
                    RefusalCase{"negativeLocation", "Text\n", "", -3, 0},
                    RefusalCase{"endsInsideASurrogatePair", "go \xF0\x9F\x98\x80 now\n", "go", 0, 4},
                    RefusalCase{"startsInsideASurrogatePair", "go \xF0\x9F\x98\x80 now\n", " now", -1, 3},
                    RefusalCase{"emptyText", "", "", 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ToggleStyle, ViewOnlyLineIsReadOnly)
{
    // An empty line opened after the last paragraph, as the view shows it.
    const PageText page = pageTextOf("Text\n");
    AttributedText text = page.string;
    TextContainer pending = PageEditing::boxAt(text, 0)->container();
    pending.pending = TextContainer::Pending::after;
    // An empty range at byte 4, right behind "Text": the line exists in the view but has no bytes
    // of its own yet.
    pending.byteRange = pending.blockRange = {4, 4};
    // Without a line feed here, the one appended next would end the paragraph instead of forming a
    // line of its own.
    if (!text.string().endsWith(u'\n'))
        text.append(QStringLiteral("\n"));
    text.append(QStringLiteral("\n"), {{A::container, std::shared_ptr<AttributeObject>(
                                                          std::make_shared<TextContainerBox>(pending))}});
    // The caret is on the appended line feed, the only character that carries the pending
    // container.
    const ChangeResult result = toggleStyle(S{S::strong}, QStringLiteral("Bold"), text, text.length() - 1, 0, {});
    EXPECT_TRUE(std::holds_alternative<Refusal>(result));
}

TEST(ToggleStyle, StaleContainerIsReadOnly)
{
    const PageText page = pageTextOf("Text here\n");
    const BoxPointer box = boxAt(page.string, 0);
    ASSERT_TRUE(box);
    TextContainer stale = box->container();
    // The range ends before it starts and lies past the ten bytes of the page, so it cannot be
    // written back.
    stale.byteRange = {50, 40};
    // Changes the box that the page text refers to; stale is only a copy.
    box->setContainer(stale);
    const ChangeResult result = toggleStyle(S{S::strong}, QStringLiteral("Bold"), page.string, 1, 0, {});
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_EQ(std::get<Refusal>(result), Refusal::readOnly);
}

TEST(ToggleStyle, BoldTwiceRestoresTheBytes)
{
    const QByteArray bytes = "Keep *this* sentence as it was.\n";
    const PageText page = pageTextOf(bytes);
    AttributedText text = page.string;
    const Style style = Testing::styleOf(bytes);
    const qsizetype word = at(text, QStringLiteral("sentence"), 3);
    const Change first = std::get<Change>(toggleStyle(S{S::strong}, QStringLiteral("Bold"), text, word, 0, style));
    const QByteArray once = Testing::applied(bytes, first.byteRange, first.replacement);
    EXPECT_EQ(once, "Keep *this* **sentence** as it was.\n");
    applyToText(first, text);
    // The first toggle adds four asterisks to the paragraph. The second one's range is applied to
    // once, so the containers must describe those bytes and not the original ones.
    shiftContainers(containerBoxes(text), first.byteRange.start, first.byteRange.end, first.replacement.size(),
                    first.updates, {});
    // Starts from the caret the first change returned, at the end of the word, which also checks
    // that this caret still finds the word.
    const Change second =
        std::get<Change>(toggleStyle(S{S::strong}, QStringLiteral("Bold"), text, first.caret, 0, style));
    EXPECT_EQ(Testing::applied(once, second.byteRange, second.replacement), bytes);
}

FontDescriptor fontAt(const AttributedText &text, qsizetype index)
{
    const FontDescriptor *font = text.value<FontDescriptor>(A::font, index);
    // A character without a font attribute gives a default descriptor, so a comparison fails
    // normally instead of reading through a null pointer.
    return font ? *font : FontDescriptor{};
}

TEST(ToggleStyle, CodeFontShrinksOnceAndGrowsBack)
{
    const PageText page = pageTextOf("plain words\n");
    const qsizetype word = at(page.string, QStringLiteral("words"));
    // The sizes expected below are derived from this one.
    ASSERT_EQ(fontAt(page.string, word).pointSize, 15);
    // The Change's text holds only the five selected characters, so its index 0 is the w of
    // "words".
    const Change on = std::get<Change>(toggleStyle(S{S::code}, QStringLiteral("Code"), page.string, word, 5, {}));
    EXPECT_EQ(fontAt(on.text, 0).family, QStringLiteral("monospaced"));
    EXPECT_DOUBLE_EQ(fontAt(on.text, 0).pointSize, 13.5);
    AttributedText text = page.string;
    // The second toggle has to see the code font in the text; it works back from 13.5 to 15 rather
    // than looking up the paragraph's font.
    applyToText(on, text);
    const Change off = std::get<Change>(toggleStyle(S{S::code}, QStringLiteral("Code"), text, word, 5, {}));
    EXPECT_EQ(fontAt(off.text, 0).family, QStringLiteral("system"));
    EXPECT_DOUBLE_EQ(fontAt(off.text, 0).pointSize, 15);
}

TEST(ToggleStyle, OnlyRunsWhoseStyleChangesConvertTheirFont)
{
    // Setting code over code and plain text shrinks only the plain part; the code
    // run keeps its font instead of shrinking a second time.
    const PageText page = pageTextOf("a `cd` ef\n");
    const qsizetype code = at(page.string, QStringLiteral("cd"));
    // The five characters are "cd ef". Shrinking the code run again would take it from 13.5 to
    // 12.15, so its font must equal the one it had; index 4 is the f, which was plain and shrinks
    // from 15.
    const Change set = std::get<Change>(toggleStyle(S{S::code}, QStringLiteral("Code"), page.string, code, 5, {}));
    EXPECT_EQ(fontAt(set.text, 0), fontAt(page.string, code));
    EXPECT_DOUBLE_EQ(fontAt(set.text, 4).pointSize, 13.5);

    // Clearing code over two code words leaves the plain space between them alone
    // instead of growing it.
    const PageText spaced = pageTextOf("`ab` `cd`\n");
    const qsizetype space = at(spaced.string, QStringLiteral(" "));
    const Change cleared =
        std::get<Change>(toggleStyle(S{S::code}, QStringLiteral("Code"), spaced.string, 0, 5, {}));
    // The selection starts at 0, so the index of the space is the same in the change as in the
    // page. Converting it like the code words would make it larger than normal text.
    EXPECT_EQ(fontAt(cleared.text, space), fontAt(spaced.string, space));
    EXPECT_EQ(fontAt(cleared.text, 0).family, QStringLiteral("system"));
}

} // namespace
} // namespace Tarvel

namespace Tarvel {
namespace {

qsizetype firstCharacterOf(const AttributedText &text, const BoxPointer &box)
{
    for (const AttributedText::Span &span : text.spans(PageAttribute::container)) {
        // Compares the pointers, not the contents, so two blocks with equal containers are still
        // told apart.
        if (const auto *object = std::get_if<std::shared_ptr<AttributeObject>>(&span.value); object && *object == box)
            return span.start;
    }
    // No character carries this box.
    return -1;
}

// Over every text block of the fixture pages: Bold on the first word of the block
// shows in place what a render of the new bytes shows, and Bold again gives back
// the block as an untouched write-back would write it.
TEST(ToggleStyle, FixturePagesBoldAndUnboldEveryBlock)
{
    QDirIterator it(QStringLiteral(TARVEL_FIXTURES "/pages"), {QStringLiteral("*.md")}, QDir::Files);
    int toggled = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const Style style = Testing::styleOf(bytes);
        // Counted on a render that is then thrown away; i picks the same block in each later
        // render of the same bytes.
        const qsizetype containers = containerBoxes(pageTextOf(bytes).string).size();
        for (qsizetype i = 0; i < containers; ++i) {
            // A fresh page text each time: the toggles below change its containers.
            const PageText page = pageTextOf(bytes);
            const AttributedText &text = page.string;
            const BoxPointer current = containerBoxes(text).value(i);
            ASSERT_TRUE(current);
            using Tag = TextContainer::Kind::Tag;
            const Tag tag = current->held().kind.tag;
            // Code blocks refuse inline styles, and a pending line has no bytes to write to.
            if (tag == Tag::code || current->held().pending)
                continue;
            const auto found = containerRange(current, text, firstCharacterOf(text, current));
            ASSERT_TRUE(found);
            const AttributedText::Span run{found->location, found->end(), {}};
            qsizetype word = run.start;
            // Skips leading punctuation, digits and spaces, because a caret beside them need not
            // touch a word.
            while (word < run.end && !text.string()[word].isLetter())
                ++word;
            if (word >= run.end || PageEditing::atomAt(text, word))
                continue;
            SCOPED_TRACE(file.fileName().toStdString() + " at " + std::to_string(word));
            const ChangeResult first = toggleStyle(S{S::strong}, QStringLiteral("Bold"), text, word, 0, style);
            const Change *change = std::get_if<Change>(&first);
            // A refusal is allowed here and not counted; the total at the end keeps the test from
            // passing on refusals alone.
            if (!change)
                continue;
            // The fixture may spell a block differently from the way it is written back, for
            // example with other marks, so the second toggle is measured against this text and not
            // against the file's bytes. It is taken before the containers are shifted.
            const QString untouched = InlineMarkdown::fromAttributedText(
                text, run.start, run.length(), current->held().isATX, style, false, tag == Tag::cell);
            Testing::expectAgreesWithRender(bytes, text, *change);
            // Copies the characters and attributes but shares the container boxes, so the shift
            // below also reaches the boxes of text.
            AttributedText shown = text;
            applyToText(*change, shown);
            shiftContainers(containerBoxes(shown), change->byteRange.start, change->byteRange.end,
                            change->replacement.size(), change->updates, {});
            const ChangeResult second =
                toggleStyle(S{S::strong}, QStringLiteral("Bold"), shown, change->caret, 0, style);
            // Once bold has been set, the same caret must be able to clear it, so here a refusal
            // is a failure.
            ASSERT_TRUE(std::holds_alternative<Change>(second));
            const Change &back = std::get<Change>(second);
            EXPECT_EQ(QString::fromUtf8(back.replacement), untouched);
            ++toggled;
        }
    }
    // Fails if the fixture folder is empty or nearly all blocks were skipped, when the loop would
    // have checked next to nothing.
    EXPECT_GT(toggled, 20);
}

} // namespace
} // namespace Tarvel
