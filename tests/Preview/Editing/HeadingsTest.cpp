/*
 * Tests two ways a block or span gets its Markdown style: setHeadingLevel, called directly with a
 * caret, and typedShortcut, driven by a small model of typing. The direct tests render page bytes
 * to shown text, find the caret there by a needle, and compare the bytes that result, or the
 * refusal. The typing model keeps the page bytes, the shown text and the caret in one Typing
 * value; typeInto feeds it a character at a time, and both the typed character and a shortcut that
 * follows go through applyChange. Bytes, text and containers have to move together there, because
 * the next keystroke is worked out from what the last one left.
 */
#include "Editing/InlineEditTestSupport.h"
#include "Preview/Editing/Headings.h"
#include "Preview/Editing/PageTyping.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Tarvel {
namespace {

using namespace PageEditing;
using Testing::at;
using Testing::pageTextOf;

struct LevelCase
{
    // Becomes the test's name through the lambda at the instantiation, so it has to be unique
    // within the suite and made of letters, digits and underscores.
    const char *name;
    QByteArray page;
    // Goes to both renders, the one the caret is found in and the one that checks the result, so
    // that both treat the first heading alike.
    bool offersTitleLine;
    QString needle; // the caret is offset characters into its first occurrence
    qsizetype offset;
    // 0 asks for a plain paragraph, a positive number for a heading of that level.
    qint64 level;
    QByteArray expected;
    const char *action;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of LevelCase. A failure then prints the case's name instead of a dump of its bytes.
void PrintTo(const LevelCase &c, std::ostream *out)
{
    *out << c.name;
}

class SetHeadingLevel : public testing::TestWithParam<LevelCase>
{
};

TEST_P(SetHeadingLevel, RewritesTheBlockInThePageStyle)
{
    const LevelCase &c = GetParam();
    const PageText page = pageTextOf(c.page, c.offersTitleLine);
    // The position counts shown characters, not bytes: the asterisks around "there" in the first
    // case are not part of the text and do not move it.
    const qsizetype caret = at(page.string, c.needle, c.offset);
    // A negative caret would be refused as readOnly further on, which would hide that the needle
    // simply does not fit the page.
    ASSERT_GE(caret, 0);
    const ChangeResult result = setHeadingLevel(c.level, page.string, caret, Testing::styleOf(c.page));
    const Change *change = std::get_if<Change>(&result);
    // The streamed part is evaluated only when the assertion fails, so std::get<Refusal> does not
    // throw while the result holds a Change.
    ASSERT_TRUE(change) << testing::PrintToString(std::get<Refusal>(result));
    EXPECT_EQ(change->actionName, QString::fromLatin1(c.action));
    // Heading marks are not shown characters, and a hard break turned into a space is one
    // character for one, so the caret keeps its index.
    EXPECT_EQ(change->caret, caret);
    EXPECT_FALSE(change->selection);
    // The change brings no characters to show in place. That is why the last argument of the check
    // below is false: it compares the bytes and the container, but not the shown text.
    EXPECT_TRUE(change->text.isEmpty());
    // The view shows the new block once the page is rendered again.
    EXPECT_EQ(Testing::expectAgreesWithRender(c.page, page.string, *change, c.offersTitleLine, false), c.expected);
}

// On a page with setext headings, levels 1 and 2 are underlined with as many marks as the text has
// characters, but at least three: "Some text" gets nine dashes, "Hi" gets three. Level 3 has no
// underlined form in Markdown and takes hashes. Going back to a paragraph drops the marks, and
// text that then begins with a hash is escaped, as "## #tag" becoming "\#tag" shows. The underline
// takes the page's line ending.
INSTANTIATE_TEST_SUITE_P(
    Headings, SetHeadingLevel,
    testing::Values(
        LevelCase{"paragraphToLevel2", "Intro\n\nHello *there*\n", false, "there", 1, 2, "Intro\n\n## Hello *there*\n",
                  "Heading 2"},
        LevelCase{"headingToParagraph_DropsMarksAndClosingSequence", "## Head ##\n\nText\n", false, "Head", 0, 0,
                  "Head\n\nText\n", "Paragraph"},
        LevelCase{"headingLevel3To1", "Intro\n\n### Deep\n", false, "Deep", 2, 1, "Intro\n\n# Deep\n", "Heading 1"},
        LevelCase{"hardBreakBecomesSpace", "one\\\ntwo\n", false, "two", 0, 3, "### one two\n", "Heading 3"},
        LevelCase{"setextPage_Level1Underlined", "Top\n===\n\nHello\n", false, "Hello", 0, 1,
                  "Top\n===\n\nHello\n=====\n", "Heading 1"},
        LevelCase{"setextUnderlineAtLeastThree", "Top\n===\n\nHi\n", false, "Hi", 0, 2, "Top\n===\n\nHi\n---\n",
                  "Heading 2"},
        LevelCase{"setextPage_Level3StaysATX", "Top\n===\n\nHi\n", false, "Hi", 0, 3, "Top\n===\n\n### Hi\n",
                  "Heading 3"},
        LevelCase{"setextHeadingToParagraph", "Top\n===\n\nSub\n---\n", false, "Sub", 1, 0, "Top\n===\n\nSub\n",
                  "Paragraph"},
        LevelCase{"crlfSetext", "Top\r\n===\r\n\r\nSome text\r\n", false, "Some", 0, 2,
                  "Top\r\n===\r\n\r\nSome text\r\n---------\r\n", "Heading 2"},
        LevelCase{"paragraphStartingWithHash_Escaped", "## #tag\n", false, "tag", 0, 0, "\\#tag\n", "Paragraph"},
        LevelCase{"titleToLevel2", "# Title\n\nBody\n", true, "Title", 2, 2, "## Title\n\nBody\n", "Heading 2"},
        LevelCase{"titleToParagraph", "# Title\n\nBody\n", true, "Title", 2, 0, "Title\n\nBody\n", "Paragraph"}),
    [](const auto &info) { return std::string(info.param.name); });

struct LevelRefusalCase
{
    const char *name;
    QByteArray page;
    bool offersTitleLine;
    // When empty, offset is the caret itself, which lets a case name a place that is not in the
    // text.
    QString needle;
    qsizetype offset;
    qint64 level;
    // In these cases structural means that the block or the level does not allow the change,
    // readOnly that the caret stands on no text that could be edited.
    Refusal expected;
};

void PrintTo(const LevelRefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class SetHeadingLevelRefusal : public testing::TestWithParam<LevelRefusalCase>
{
};

TEST_P(SetHeadingLevelRefusal, SaysWhy)
{
    const LevelRefusalCase &c = GetParam();
    const PageText page = pageTextOf(c.page, c.offersTitleLine);
    // An empty needle gives carets such as 99 or -1, which a search in the text could not produce.
    const qsizetype caret = c.needle.isEmpty() ? c.offset : at(page.string, c.needle, c.offset);
    const ChangeResult result = setHeadingLevel(c.level, page.string, caret, Testing::styleOf(c.page));
    // Has to stop the test here, since std::get on the other alternative would throw.
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_EQ(std::get<Refusal>(result), c.expected);
}

// Asking for the level a block already has is refused rather than answered with an empty change,
// and that includes level 0 on a paragraph and level 1 on the title. Levels 7 and -1 lie outside
// Markdown's range of one to six hashes.
INSTANTIATE_TEST_SUITE_P(
    Headings, SetHeadingLevelRefusal,
    testing::Values(
        LevelRefusalCase{"paragraphAlreadyParagraph", "Text\n", false, "Text", 1, 0, Refusal::structural},
        LevelRefusalCase{"headingAlreadyThatLevel", "## Head\n", false, "Head", 1, 2, Refusal::structural},
        LevelRefusalCase{"titleAlreadyLevel1", "# Title\n\nBody\n", true, "Title", 1, 1, Refusal::structural},
        LevelRefusalCase{"listItem", "- item\n", false, "item", 1, 2, Refusal::structural},
        LevelRefusalCase{"codeBlock", "```\ncode\n```\n", false, "code", 1, 2, Refusal::structural},
        LevelRefusalCase{"levelTooDeep", "Text\n", false, "Text", 1, 7, Refusal::structural},
        LevelRefusalCase{"negativeLevel", "Text\n", false, "Text", 1, -1, Refusal::structural},
        LevelRefusalCase{"caretOutsideText", "Text\n", false, "", 99, 2, Refusal::readOnly},
        LevelRefusalCase{"negativeCaret", "Text\n", false, "", -1, 2, Refusal::readOnly}),
    [](const auto &info) { return std::string(info.param.name); });

// What the page input does while the user types: each character is inserted with the
// typing attributes and its container written back, then offered to typedShortcut,
// whose change is applied like the view applies it.
struct Typing
{
    // The page's Markdown as it stands after the last change; the container ranges in text are
    // offsets into it.
    QByteArray bytes;
    AttributedText text;
    qsizetype caret = 0;
    // Stays empty until a shortcut applies. Plain typing does not set it.
    QString lastAction;
};

void applyChange(Typing &typing, const Change &change)
{
    // The range is in offsets of the bytes before the change, so it is used on them before
    // anything is shifted.
    typing.bytes = Testing::applied(typing.bytes, change.byteRange, change.replacement);
    const CharacterRange selection = applyToText(change, typing.text);
    // Containers behind the edit move by the replacement's size less the replaced length, and the
    // edited one takes its new state from updates. Without this the next character would be
    // written to a stale place in bytes.
    shiftContainers(containerBoxes(typing.text), change.byteRange.start, change.byteRange.end,
                    change.replacement.size(), change.updates, {});
    typing.caret = selection.location;
}

// Replaces [location, location + length) by characters the way the view types:
// the edit of editReplacing, the characters inserted with the typing attributes.
void replaceCharacters(Typing &typing, qsizetype location, qsizetype length, const QString &characters,
                       const Style &style)
{
    const EditResult result = editReplacing(typing.text, location, length, characters, style);
    const Edit *edit = std::get_if<Edit>(&result);
    // ASSERT_TRUE returns from this helper only. After a refusal typing is left as it was and the
    // caller goes on with the next character.
    ASSERT_TRUE(edit) << testing::PrintToString(std::get<Refusal>(result));
    Change change;
    change.byteRange = edit->byteRange;
    change.replacement = edit->replacement;
    change.characters = edit->characters;
    // The attributes are asked for at the place the edit settled on, not at the location passed
    // in, and before the text changes.
    change.text = AttributedText(characters, typingAttributes(typing.text, edit->characters.location));
    change.caret = edit->characters.location + characters.size();
    // Pairs the container with its state after the edit, so that applyChange replaces its ranges
    // rather than only moving them.
    change.updates = {{edit->container, edit->updated}};
    applyChange(typing, change);
}

void typeCharacter(Typing &typing, const QString &character, const Style &style)
{
    // A length of 0 inserts without replacing; applyChange then moves the caret behind the
    // character.
    replaceCharacters(typing, typing.caret, 0, character, style);
}

Typing typeInto(const QByteArray &bytes, const QString &needle, qsizetype offset, const QString &typed)
{
    // Read once from the untouched page, so marks typed along the way cannot change the style the
    // shortcuts write in.
    const Style style = Testing::styleOf(bytes);
    Typing typing{bytes, pageTextOf(bytes).string, 0, {}};
    typing.caret = at(typing.text, needle, offset);
    for (const QChar c : typed) {
        typeCharacter(typing, QString(c), style);
        // Asked after every character, since a shortcut fires on the one that completes it. With
        // no change the marks stay as text and are escaped in the bytes where needed: " ~~~~" ends
        // as four escaped tildes.
        if (const auto change = typedShortcut(typing.text, typing.caret, style)) {
            // The shortcut's change takes the marks out of the shown text. For "Say *word*" the
            // caret goes from 10, behind the closing asterisk, to 8, behind "Say word".
            applyChange(typing, *change);
            typing.lastAction = change->actionName;
        }
    }
    return typing;
}

struct ShortcutCase
{
    const char *name;
    QByteArray page;
    QString needle; // typing starts offset characters into its first occurrence
    qsizetype offset;
    QString typed;
    QByteArray expected;
    const char *action; // of the last shortcut that applied; empty for none
    QString beforeCaret; // the shown text before the caret ends with this
};

void PrintTo(const ShortcutCase &c, std::ostream *out)
{
    *out << c.name;
}

class TypedShortcut : public testing::TestWithParam<ShortcutCase>
{
};

TEST_P(TypedShortcut, StylesWhatWasJustTyped)
{
    const ShortcutCase &c = GetParam();
    const Typing typing = typeInto(c.page, c.needle, c.offset, c.typed);
    EXPECT_EQ(typing.bytes, c.expected);
    EXPECT_EQ(typing.lastAction, QString::fromLatin1(c.action));
    EXPECT_TRUE(typing.text.string().left(typing.caret).endsWith(c.beforeCaret))
        << typing.text.string().left(typing.caret).toStdString();
    // A shortcut has removed marks in place, so the text must again equal a fresh render of the
    // bytes.
    if (!typing.lastAction.isEmpty()) {
        EXPECT_EQ(typing.text.string(), pageTextOf(typing.bytes).string.string()) << "shown in place vs rendered";
    }
}

// Four hashes still make a heading while five stay text. Underscore marks are written in the
// page's own style, so "__word__" is saved as "**word**". A span is not made when its content is
// empty or ends with a space, or when the opening underscore follows a letter, as in
// "snake_case_".
INSTANTIATE_TEST_SUITE_P(
    Headings, TypedShortcut,
    testing::Values(
        ShortcutCase{"twoHashesAndSpace_Level2", "Intro\n\nHello world\n", "Hello", 0, "## ",
                     "Intro\n\n## Hello world\n", "Heading 2", "Intro\n"},
        ShortcutCase{"setextPage_Underlined", "Top\n===\n\nHello\n", "Hello", 0, "## ", "Top\n===\n\nHello\n-----\n",
                     "Heading 2", "Top\n"},
        ShortcutCase{"fourHashes", "Hi there\n", "Hi", 0, "#### ", "#### Hi there\n", "Heading 4", ""},
        ShortcutCase{"fiveHashes_NotAShortcut", "Hi\n", "Hi", 0, "##### ", "\\##### Hi\n", "", "##### "},
        ShortcutCase{"hashInTheMiddle_NotAShortcut", "Hello world\n", "world", 0, "# ", "Hello # world\n", "",
                     "Hello # "},
        ShortcutCase{"closingAsterisk_Italic", "Say\n", "Say", 3, " *word*", "Say *word*\n", "Italic", "Say word"},
        ShortcutCase{"closingDoubleAsterisk_Bold", "Say\n", "Say", 3, " **word**", "Say **word**\n", "Bold",
                     "Say word"},
        ShortcutCase{"doubleUnderscore_Bold", "Say\n", "Say", 3, " __word__", "Say **word**\n", "Bold", "Say word"},
        ShortcutCase{"tildes_Strikethrough", "Say\n", "Say", 3, " ~~gone~~", "Say ~~gone~~\n", "Strikethrough",
                     "Say gone"},
        ShortcutCase{"backtick_Code", "Run\n", "Run", 3, " `ls -l`", "Run `ls -l`\n", "Code", "Run ls -l"},
        ShortcutCase{"underscoreAfterInnerUnderscore_Nothing", "snake\n", "snake", 5, "_case_", "snake_case\\_\n", "",
                     "snake_case_"},
        ShortcutCase{"underscoreWords_Italic", "Say\n", "Say", 3, " _it_", "Say *it*\n", "Italic", "Say it"},
        ShortcutCase{"contentEndingWithSpace_Nothing", "Say\n", "Say", 3, " *word *", "Say \\*word \\*\n", "",
                     "*word *"},
        ShortcutCase{"emptyContent_Nothing", "Say\n", "Say", 3, " ~~~~", "Say \\~\\~\\~\\~\n", "", "~~~~"},
        ShortcutCase{"besideABoldWord_OnlyTheNewSpanChanges", "Some **bold** and\n\nNext\n", "and", 3, " *it*",
                     "Some **bold** and *it*\n\nNext\n", "Italic", "and it"},
        ShortcutCase{"insideBoldParagraph_AddsItalic", "**Bold words**\n", "words", 5, " *more*",
                     "**Bold words *more***\n", "Italic", "words more"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TypedShortcut, BacktickSpanHoldingAnAtom_Nothing)
{
    // The opening backtick was typed before an escaped character (an atom).
    Typing typing = typeInto("x a\\*b\n", "a", 0, "`");
    const Style style = Testing::styleOf(typing.bytes);
    // Moves the caret behind the escaped asterisk and the b, so the second backtick encloses the
    // atom. Backslash escapes do not work inside a Markdown code span, so this source could not
    // simply be put between backticks.
    typing.caret = at(typing.text, QStringLiteral("b"), 1);
    typeCharacter(typing, QStringLiteral("`"), style);
    EXPECT_FALSE(typedShortcut(typing.text, typing.caret, style));
}

TEST(TypedShortcut, EmptyHeadingOnSetextPageTakesHashMarks)
{
    // An empty text cannot be underlined: the underline alone would be a divider.
    Typing typing = typeInto("Top\n===\n\nz\n", "z", 0, "##");
    const Style style = Testing::styleOf(typing.bytes);
    // The expected hashes prove something only if the page would otherwise get an underline.
    ASSERT_TRUE(style.setextHeadings);
    // Replaces the z with the space that completes "## ", so nothing is left in the paragraph at
    // the moment the shortcut is asked for.
    replaceCharacters(typing, typing.caret, 1, QStringLiteral(" "), style);
    const auto change = typedShortcut(typing.text, typing.caret, style);
    ASSERT_TRUE(change);
    EXPECT_EQ(Testing::applied(typing.bytes, change->byteRange, change->replacement), "Top\n===\n\n## \n");
    EXPECT_EQ(change->actionName, QStringLiteral("Heading 2"));
}

TEST(Headings, StaleContainerIsRefused)
{
    // Leaves out the closing asterisk, so that the character completing the span is typed after
    // the container has been made stale.
    Typing typing = typeInto("Say\n", "Say", 3, " *it");
    const BoxPointer box = boxAt(typing.text, 0);
    ASSERT_TRUE(box);
    TextContainer stale = box->container();
    stale.blockRange = {0, 2}; // ends before its text
    // stale is a copy; it takes effect only once it is put back into the box that the text refers
    // to.
    box->setContainer(stale);
    typeCharacter(typing, QStringLiteral("*"), {});
    // The same characters give italics in closingAsterisk_Italic, so the missing change here comes
    // from the block range.
    EXPECT_FALSE(typedShortcut(typing.text, typing.caret, {}));
    const ChangeResult level = setHeadingLevel(2, typing.text, 1, {});
    ASSERT_TRUE(std::holds_alternative<Refusal>(level));
    EXPECT_EQ(std::get<Refusal>(level), Refusal::readOnly);
}

TEST(TypedShortcut, OutsideTextOrAtTheStart_None)
{
    const PageText page = pageTextOf("Text\n");
    // At 0 nothing stands before the caret that could be a shortcut; -4 and 400 lie outside the
    // text.
    EXPECT_FALSE(typedShortcut(page.string, 0, {}));
    EXPECT_FALSE(typedShortcut(page.string, -4, {}));
    EXPECT_FALSE(typedShortcut(page.string, 400, {}));
}

} // namespace
} // namespace Tarvel
