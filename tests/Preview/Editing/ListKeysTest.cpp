/*
 * Checks what each list key does to a page: Return, Shift-Return, Tab, Shift-Tab, Backspace at the
 * start of a text and Delete at its end. A row names a page, a caret found through the shown text,
 * a key and an expected outcome built by one of the small helpers. The test body passes these to
 * handleKey and compares the tag first, then, for an edit, the bytes, the caret and the fields
 * that describe what the view has to add. One table per key, and one for lists in quotes, supply
 * the rows.
 */
#include "Editing/EditTestSupport.h"
#include "Preview/Editing/ListKeys.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace ListEditing;
using Testing::pageTextOf;
using Testing::styleOf;

// Where the caret goes: after the occurrence-th needle of the shown text, moved by offset.
struct CaretAt
{
    const char *needle;
    // Counted in shown characters: {"a", 1} is right after the a, and the default 0 is right
    // before it.
    qsizetype offset = 0;
    // Counted from 0. {"\t", 1, 1} lands behind the tab of the second item, which is how rows
    // reach an item that has no text to search for.
    qsizetype occurrence = 0;
};

// The defaults are expectations too: a row that sets only the bytes also demands that the edit has
// no pending item, no paragraph to add and no character count.
struct Expected
{
    Outcome::Tag tag = Outcome::Tag::edit;
    const char *bytes = nullptr; // with "|" at the caret
    // The text expected in the edit's pendingItem; nullptr demands that there is none.
    const char *pendingPrefix = nullptr;
    bool paragraphAfter = false;
    const char *paragraphInQuote = nullptr;
    // Negative stands for an edit without a character count.
    qsizetype caretCharacters = -1;
    bool caretBelowPending = false;
};

struct KeyCase
{
    const char *name;
    const char *page;
    CaretAt caret;
    Key key;
    Expected expected;
};

void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name;
}

Expected edit(const char *bytes)
{
    return {Outcome::Tag::edit, bytes};
}

// For edits that leave a new, still empty item or paragraph out of the bytes and hand over the
// prefix it would be written with.
Expected pending(const char *bytes, const char *prefix, bool below = false)
{
    Expected expected{Outcome::Tag::edit, bytes, prefix};
    expected.caretBelowPending = below;
    return expected;
}

// Sets exactly one of two fields: without a quote line the edit asks for a paragraph after the
// list, with one it gives the quote text instead and paragraphAfter stays false.
Expected endsList(const char *bytes, const char *quoteLine = nullptr)
{
    Expected expected{Outcome::Tag::edit, bytes};
    expected.paragraphAfter = quoteLine == nullptr;
    expected.paragraphInQuote = quoteLine;
    return expected;
}

// For joins whose caret is given in two parts: the bar marks a byte offset, and characters is how
// far to go on from there. In "- a\n  - |bpara\n" with 1 the byte offset is 8 and the caret
// belongs after the b.
Expected joined(const char *bytes, qsizetype characters)
{
    Expected expected{Outcome::Tag::edit, bytes};
    expected.caretCharacters = characters;
    return expected;
}

// For this and notInList only the tag is compared. Both are outcomes without an edit, but a row
// that expects one fails on the other.
const Expected refused{Outcome::Tag::refused};
const Expected notInList{Outcome::Tag::notInList};

class ListKeys : public testing::TestWithParam<KeyCase>
{
};

TEST_P(ListKeys, GiveTheBytesAndCaret)
{
    const KeyCase &c = GetParam();
    const QByteArray bytes(c.page);
    const PageText page = pageTextOf(bytes);
    // The needle's own position is checked before the offset is added, so a missing needle can't
    // pass as a valid caret.
    const qsizetype caret = Testing::at(page.string, QString::fromUtf8(c.caret.needle), 0, c.caret.occurrence);
    ASSERT_GE(caret, 0) << "needle not shown: " << page.string.string().toStdString();
    const Outcome outcome = handleKey(c.key, page.string, caret + c.caret.offset, 0, bytes, styleOf(bytes));
    ASSERT_EQ(outcome.tag, c.expected.tag) << testing::PrintToString(outcome);
    // Rows without an edit have no expected bytes, so there is nothing further to compare.
    if (outcome.tag != Outcome::Tag::edit)
        return;

    QByteArray expectedBytes(c.expected.bytes);
    // Taken before the bar is removed, so it is the offset in the finished page; rows with an edit
    // need a bar.
    const qsizetype expectedCaret = expectedBytes.indexOf('|');
    expectedBytes.remove(expectedCaret, 1);
    const Edit &edit = outcome.edit;
    EXPECT_EQ(edit.bytes, expectedBytes);
    EXPECT_EQ(edit.caret, expectedCaret);
    EXPECT_EQ(edit.paragraphAfter, c.expected.paragraphAfter);
    EXPECT_EQ(edit.paragraphInQuote, c.expected.paragraphInQuote
                                         ? std::optional<QString>(QString::fromUtf8(c.expected.paragraphInQuote))
                                         : std::nullopt);
    if (c.expected.pendingPrefix) {
        // The pending item must sit at the caret itself: for "- a|\n" with the prefix "\n  - "
        // that is offset 3. The extra parentheses keep the macro from splitting the braces at
        // their comma.
        EXPECT_EQ(edit.pendingItem, (PendingItem{expectedCaret, QString::fromUtf8(c.expected.pendingPrefix)}));
    } else {
        EXPECT_EQ(edit.pendingItem, std::nullopt);
    }
    EXPECT_EQ(edit.caretCharacters,
              c.expected.caretCharacters < 0 ? std::nullopt : std::optional<qsizetype>(c.expected.caretCharacters));
    EXPECT_EQ(edit.caretBelowPending, c.expected.caretBelowPending);
}

// Shown texts: a bullet item is "•\t" and its text, an ordered one "1.\t" and its text.
INSTANTIATE_TEST_SUITE_P(
    Return, ListKeys,
    testing::Values(
        KeyCase{"atEndOfBulletItem", "- a\n", {"a", 1}, Key::newline, edit("- a\n- |\n")},
        KeyCase{"insideOrderedItemRenumbers", "1. ab\n2. c\n", {"a", 1}, Key::newline, edit("1. a\n2. |b\n3. c\n")},
        KeyCase{"uniformListKeepsOne", "1. a\n1. b\n", {"b", 1}, Key::newline, edit("1. a\n1. b\n1. |\n")},
        KeyCase{"irregularListNotRenumbered", "1. a\n5. b\n", {"a", 1}, Key::newline, edit("1. a\n2. |\n5. b\n")},
        KeyCase{"checkedTaskGivesAnEmptyBox", "- [x] a\n", {"a", 1}, Key::newline, edit("- [x] a\n- [ ] |\n")},
        KeyCase{"afterNestedItemsOfTheItem", "- a\n  - b\n- c\n", {"a", 1}, Key::newline,
                edit("- a\n  - b\n- |\n- c\n")},
        KeyCase{"atStartInsertsAnItemAbove", "- a\n", {"a"}, Key::newline, edit("- \n- |a\n")},
        KeyCase{"emptyLastItemEndsTheList", "- a\n-\n", {"\t", 1, 1}, Key::newline, endsList("- a|\n")},
        KeyCase{"emptyNestedItemOutdents", "- a\n  - b\n  -\n", {"\t", 1, 2}, Key::newline, edit("- a\n  - b\n- |\n")},
        KeyCase{"emptyFirstItemIsRefused", "-\n- b\n", {"\t", 1}, Key::newline, refused},
        KeyCase{"emptyMiddleItemSplitsTheList", "- a\n-\n- b\n", {"\t", 1, 1}, Key::newline,
                pending("- a|\n- b\n", "\n\n")},
        KeyCase{"crLfPage", "- a\r\n- b\r\n", {"b", 1}, Key::newline, edit("- a\r\n- b\r\n- |\r\n")},
        KeyCase{"laterParagraphAtStartOpensAParagraphAbove", "- a\n\n  b\n", {"b"}, Key::newline,
                pending("- a|\n\n  b\n", "\n\n  ", true)},
        KeyCase{"firstOfTwoParagraphsSplits", "- ab\n\n  c\n", {"a", 1}, Key::newline, edit("- a\n\n  |b\n\n  c\n")}),
    [](const auto &info) { return std::string(info.param.name); });

// Splitting "ab" writes a second paragraph, indented by two spaces to stay in the item. At the end
// of the text the new paragraph would be empty, which Markdown can't express, so the bytes stay as
// they are and the prefix waits in the edit; its three spaces match the width of "1. ".
INSTANTIATE_TEST_SUITE_P(
    ShiftReturn, ListKeys,
    testing::Values(KeyCase{"insideTextSplitsTheParagraph", "- ab\n", {"a", 1}, Key::paragraphBreak,
                            edit("- a\n\n  |b\n")},
                    KeyCase{"atTheEndOpensAParagraphInTheView", "1. a\n", {"a", 1}, Key::paragraphBreak,
                            pending("1. a|\n", "\n\n   ")},
                    KeyCase{"inAnEmptyItemIsRefused", "- a\n-\n", {"\t", 1, 1}, Key::paragraphBreak, refused}),
    [](const auto &info) { return std::string(info.param.name); });

// An item moves under the one before it, so the first item of a list has nowhere to go. The indent
// is the width of that item's marker: in orderedItemStartsAtOne b moves three columns and starts a
// list at 1, while c drops from 3 to 2. Continuation lines and nested items move along with their
// item, also where lines end in a lone carriage return.
INSTANTIATE_TEST_SUITE_P(
    Tab, ListKeys,
    testing::Values(
        KeyCase{"secondItemMovesUnderTheFirst", "- a\n- b\n  c\n", {"b"}, Key::indent, edit("- a\n  - |b\n    c\n")},
        KeyCase{"firstItemOfANestedListIsRefused", "- a\n  - b\n", {"b"}, Key::indent, refused},
        KeyCase{"firstItemIsRefused", "- a\n- b\n", {"a"}, Key::indent, refused},
        KeyCase{"orderedItemStartsAtOne", "1. a\n2. b\n3. c\n", {"b", 1}, Key::indent,
                edit("1. a\n   1. b|\n2. c\n")},
        KeyCase{"joinsThePreviousItemsNestedList", "1. a\n   1. x\n2. b\n", {"b"}, Key::indent,
                edit("1. a\n   1. x\n   2. |b\n")},
        KeyCase{"crOnlyPageIndentsEveryLine", "- a\r- b\r  - c\r", {"b"}, Key::indent,
                edit("- a\r  - |b\r    - c\r")},
        KeyCase{"emptyItemBecomesAPendingNestedItem", "- a\n-\n", {"\t", 1, 1}, Key::indent,
                pending("- a|\n", "\n  - ")}),
    [](const auto &info) { return std::string(info.param.name); });

// The item leaves its parent and becomes the next one after it, so d under the third item gets
// number 4. Its further lines lose the same indent: in crLfPageOutdentsEveryLine c goes from four
// spaces to two.
INSTANTIATE_TEST_SUITE_P(
    ShiftTab, ListKeys,
    testing::Values(KeyCase{"nestedUnderTheThirdGetsTheFourthNumber", "1. a\n2. b\n3. c\n   - d\n", {"d"},
                            Key::outdent, edit("1. a\n2. b\n3. c\n4. |d\n")},
                    KeyCase{"crOnlyPageOutdentsEveryLine", "- a\r  - b\r    - c\r", {"b"}, Key::outdent,
                            edit("- a\r- |b\r  - c\r")},
                    KeyCase{"crLfPageOutdentsEveryLine", "- a\r\n  - b\r\n    c\r\n", {"b", 1}, Key::outdent,
                            edit("- a\r\n- b|\r\n  c\r\n")},
                    KeyCase{"topLevelItemIsRefused", "- a\n", {"a"}, Key::outdent, refused}),
    [](const auto &info) { return std::string(info.param.name); });

// An item with text at the top level turns into a paragraph, set off by blank lines, and the items
// after it keep their numbers: c stays 3. Removing an empty item closes the gap instead, so there
// 3 becomes 2. In the two link rows the byte offset stays in front of the link and 2 counts over
// its text, which holds whether the joined word goes inside the link or after it.
INSTANTIATE_TEST_SUITE_P(
    Backspace, ListKeys,
    testing::Values(
        KeyCase{"firstOfTwoItemsBecomesAParagraph", "- a\n- b\n", {"a"}, Key::backspaceAtStart, edit("|a\n\n- b\n")},
        KeyCase{"secondItemBecomesAParagraphAfterABlankLine", "1. a\n2. b\n3. c\n", {"b"}, Key::backspaceAtStart,
                edit("1. a\n\n|b\n\n3. c\n")},
        KeyCase{"nestedItemOutdents", "- a\n  - b\n", {"b"}, Key::backspaceAtStart, edit("- a\n- |b\n")},
        KeyCase{"emptyMiddleItemIsRemoved", "1. a\n2.\n3. b\n", {"\t", 1, 1}, Key::backspaceAtStart,
                edit("1. a|\n2. b\n")},
        KeyCase{"laterParagraphJoinsThePreviousOne", "- a\n\n  b\n", {"b"}, Key::backspaceAtStart, edit("- a|b\n")},
        // Joining the two paragraphs would delete what stands between them.
        KeyCase{"paragraphAfterACodeBlockOfTheItemIsRefused",
                "- first para\n\n  ```\n  code line\n  ```\n\n  second para\n", {"second"}, Key::backspaceAtStart,
                refused},
        KeyCase{"paragraphAfterAQuoteOfTheItemIsRefused", "- first\n\n  > quoted\n\n  second\n", {"second"},
                Key::backspaceAtStart, refused},
        KeyCase{"paragraphAfterANestedListIsRefused", "- first\n\n  - nested\n\n  second\n", {"second"},
                Key::backspaceAtStart, refused},
        KeyCase{"notAtTheStartIsNotAListKey", "- ab\n", {"b"}, Key::backspaceAtStart, notInList},
        KeyCase{"paragraphAfterAListJoinsItsLastItem", "- a\n  - b\n\npara\n", {"para"}, Key::backspaceAtStart,
                joined("- a\n  - |bpara\n", 1)},
        KeyCase{"wordAfterALinkContinuesTheLink", "- [ab](https://e.org)\n\ncd\n", {"cd"},
                Key::backspaceAtStart, joined("- |[abcd](https://e.org)\n", 2)},
        KeyCase{"punctuationAfterALinkStaysOutsideIt", "- [ab](https://e.org)\n\n.cd\n", {".cd"},
                Key::backspaceAtStart, joined("- |[ab](https://e.org).cd\n", 2)},
        KeyCase{"paragraphAfterAnEmptyItemFollowsItsMarker", "- a\n-\n\npara\n", {"para"}, Key::backspaceAtStart,
                edit("- a\n- |para\n")}),
    [](const auto &info) { return std::string(info.param.name); });

// The text that follows moves up to the caret, which stays where it was. Items left behind keep
// their numbers: after joinsTheFirstNestedItem the nested list begins with 2. An empty first item
// goes away altogether, and the caret moves to the text of the next item, which keeps its marker
// "2. ".
INSTANTIATE_TEST_SUITE_P(
    Delete, ListKeys,
    testing::Values(
        KeyCase{"joinsTheNextItem", "- a\n- b\n", {"a", 1}, Key::deleteAtEnd, edit("- a|b\n")},
        KeyCase{"joinsTheFirstNestedItem", "1. a\n   1. b\n   2. c\n", {"a", 1}, Key::deleteAtEnd,
                edit("1. a|b\n   2. c\n")},
        KeyCase{"lastItemTakesTheFollowingParagraph", "- a\n\npara\n", {"a", 1}, Key::deleteAtEnd,
                edit("- a|para\n")},
        KeyCase{"lastItemWithNothingAfterIsRefused", "- a\n", {"a", 1}, Key::deleteAtEnd, refused},
        KeyCase{"emptyFirstItemTakesTheNextItemsPlace", "1.\n2. b\n", {"\t", 1}, Key::deleteAtEnd,
                edit("2. |b\n")},
        KeyCase{"paragraphJoinsTheNextParagraphOfTheItem", "- a\n\n  b\n", {"a", 1}, Key::deleteAtEnd,
                edit("- a|b\n")},
        KeyCase{"paragraphBeforeACodeBlockOfTheItemIsRefused",
                "- first para\n\n  ```\n  code line\n  ```\n\n  second para\n", {"first para", 10},
                Key::deleteAtEnd, refused},
        KeyCase{"paragraphBeforeAQuoteOfTheItemIsRefused", "- first\n\n  > quoted\n\n  second\n", {"first", 5},
                Key::deleteAtEnd, refused},
        // The join would drop the code block between the two texts.
        KeyCase{"itemWithACodeBlockAfterItsTextIsRefused", "- a\n\n  ```\n  x\n  ```\n- b\n", {"a", 1},
                Key::deleteAtEnd, refused}),
    [](const auto &info) { return std::string(info.param.name); });

// New and moved lines have to repeat the quote prefix of their neighbours. In
// lineOfAnotherShapeRefuses the caret is on a regular line, but the list's other line has no space
// after ">", and that is enough to refuse the key. A list that itself contains a quote is the
// reverse case: with the caret in that quote the key is not a list key.
INSTANTIATE_TEST_SUITE_P(
    InQuotes, ListKeys,
    testing::Values(
        KeyCase{"returnAddsAnItemWithTheQuotePrefix", "> - a\n", {"a", 1}, Key::newline, edit("> - a\n> - |\n")},
        KeyCase{"crLfQuote", "> - a\r\n> - b\r\n", {"b", 1}, Key::newline, edit("> - a\r\n> - b\r\n> - |\r\n")},
        KeyCase{"emptyLastItemAsksForAQuoteLine", "> - a\n> -\n", {"\t", 1, 1}, Key::newline,
                endsList("> - a|\n", "\n>\n> ")},
        KeyCase{"calloutRenumbers", "> [!NOTE]\n> 1. a\n> 2. b\n", {"a", 1}, Key::newline,
                edit("> [!NOTE]\n> 1. a\n> 2. |\n> 3. b\n")},
        KeyCase{"tabInANestedQuote", "> > - a\n> > - b\n", {"b"}, Key::indent, edit("> > - a\n> >   - |b\n")},
        KeyCase{"deleteJoinsInTheQuote", "> - a\n> - b\n", {"a", 1}, Key::deleteAtEnd, edit("> - a|b\n")},
        KeyCase{"lineOfAnotherShapeRefuses", "> - a\n>- b\n", {"a", 1}, Key::newline, refused},
        KeyCase{"quoteInsideAnItemIsNotAListKey", "- > a\n", {"a", 1}, Key::newline, notInList}),
    [](const auto &info) { return std::string(info.param.name); });

// The first call is inside an item but has one character selected; the second has a bare caret in
// a paragraph outside the list. Either condition alone has to give notInList.
TEST(ListKeysDispatch, SelectionOrPlainParagraphIsNotAListKey)
{
    const QByteArray bytes("- ab\n\npara\n");
    const PageText page = pageTextOf(bytes);
    const qsizetype a = Testing::at(page.string, QStringLiteral("a"));
    EXPECT_EQ(handleKey(Key::newline, page.string, a, 1, bytes, styleOf(bytes)).tag, Outcome::Tag::notInList);
    const qsizetype para = Testing::at(page.string, QStringLiteral("para"), 2);
    EXPECT_EQ(handleKey(Key::newline, page.string, para, 0, bytes, styleOf(bytes)).tag, Outcome::Tag::notInList);
}

} // namespace
} // namespace Tarvel
