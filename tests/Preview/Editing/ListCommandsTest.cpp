/*
 * Checks the list commands on whole pages: switching paragraphs and lists between types, toggling
 * task boxes, and mapping shown characters to source bytes. Table rows run toggleList or
 * toggleTask on a selection found by its shown text, and expectEdit compares the outcome with a
 * page that carries caret and anchor marks. The offset tests call byteOffsetOfCharacter directly,
 * with positions counted by hand in the source. The selection tests at the end check only that
 * caret and anchor stay within the resulting page.
 */
#include "Editing/EditTestSupport.h"
#include "Preview/Editing/ListAutoformat.h"
#include "Preview/Editing/ListCommands.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace ListEditing;
using ListType = TextContainer::ListType;

// The bytes of an expected edit with "|" at the caret and "^" at the anchor removed.
struct Marked
{
    // The page with both marks taken out, so the offsets below count only real page bytes.
    QByteArray bytes;
    // Stays -1 when the text has no bar.
    qsizetype caret = -1;
    // Stays empty when the text has no "^", which makes expectEdit demand an edit without an
    // anchor.
    std::optional<qsizetype> anchor;
};

// Each mark records the size of the bytes gathered so far and is itself not stored. "- |a\n- b\n-
// c^\n" gives caret 2 and anchor 11, whichever mark comes first. A page that must contain a
// literal bar or "^" can't be written this way.
Marked unmark(const char *text)
{
    Marked marked;
    for (const char *c = text; *c; ++c) {
        if (*c == '|')
            marked.caret = marked.bytes.size();
        else if (*c == '^')
            marked.anchor = marked.bytes.size();
        else
            marked.bytes.append(*c);
    }
    return marked;
}

void expectEdit(const Outcome &outcome, const char *expected, const QString &actionName)
{
    // A fatal assertion leaves only this helper, not the calling test, so a test that calls it
    // twice still runs the second check.
    ASSERT_EQ(outcome.tag, Outcome::Tag::edit) << testing::PrintToString(outcome);
    const Marked marked = unmark(expected);
    EXPECT_EQ(outcome.edit.bytes, marked.bytes);
    EXPECT_EQ(outcome.edit.caret, marked.caret);
    EXPECT_EQ(outcome.edit.anchor, marked.anchor);
    EXPECT_EQ(outcome.edit.actionName, actionName);
}

struct CommandCase
{
    const char *name;
    const char *page;
    // The first occurrence in the shown text counts, so the needle has to be unique up to that
    // point.
    const char *from; // the selection starts at this shown text
    const char *to;   // and ends after this one; nullptr: a caret
    // Also selects the command under test: a value goes to toggleList, none to toggleTask.
    std::optional<ListType> type; // none: Toggle Task
    const char *expected;         // nullptr: refused
};

void PrintTo(const CommandCase &c, std::ostream *out)
{
    *out << c.name;
}

class ListCommands : public testing::TestWithParam<CommandCase>
{
};

// For a range the expected page has its bar at the selection's start and "^" at its end; for a
// caret it has the bar alone.
TEST_P(ListCommands, EditTheListAndKeepTheSelection)
{
    const CommandCase &c = GetParam();
    const QByteArray bytes(c.page);
    const AttributedText text = Testing::pageTextOf(bytes).string;
    const qsizetype start = Testing::at(text, QString::fromUtf8(c.from));
    ASSERT_GE(start, 0) << text.string().toStdString();
    qsizetype length = 0;
    if (c.to) {
        const QString to = QString::fromUtf8(c.to);
        // The search begins at start, so the end text may also occur earlier. With start 2 and a
        // one-character needle found at 6 the length is 6 + 1 - 2 = 5. The needle must exist,
        // because a result of -1 would give a meaningless length.
        length = text.string().indexOf(to, start) + to.size() - start;
    }
    const PageEditing::Style style = Testing::styleOf(bytes);
    const Outcome outcome = c.type ? toggleList(*c.type, text, start, length, bytes, style)
                                   : toggleTask(text, start, bytes, style);
    if (!c.expected) {
        // The tag has to be refused exactly; notInList would fail the row.
        EXPECT_EQ(outcome.tag, Outcome::Tag::refused) << testing::PrintToString(outcome);
        return;
    }
    expectEdit(outcome, c.expected, c.type ? actionName(*c.type) : QStringLiteral("Toggle Task"));
}

// Changing the marker also moves what hangs below it: in bulletListBecomesNumbered "- c" goes from
// two spaces to three, as "2. " is one column wider than "* ". An item turned back into a
// paragraph gets a blank line before it, without which Markdown would read it as a continuation of
// the item above.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListCommands,
    testing::Values(
        CommandCase{"paragraphsBecomeOneBulletList", "a\n\nb\n\nc\n", "a", "c", ListType::bulleted,
                    "- |a\n- b\n- c^\n"},
        CommandCase{"paragraphsAreNumberedInOrder", "a\n\nb\n\nc\n", "a", "c", ListType::numbered,
                    "1. |a\n2. b\n3. c^\n"},
        CommandCase{"paragraphBecomesATask", "ab\n", "b", nullptr, ListType::task, "- [ ] a|b\n"},
        CommandCase{"headingBetweenParagraphsIsRefused", "a\n\n# h\n\nb\n", "a", "b", ListType::numbered, nullptr},
        CommandCase{"bulletListBecomesNumbered", "* a\n* b\n  - c\n", "b", nullptr, ListType::numbered,
                    "1. a\n2. |b\n   - c\n"},
        CommandCase{"numberedListBecomesBulletedWithItsBullet", "1. a\n2. b\n", "a", nullptr, ListType::bulleted,
                    "- |a\n- b\n"},
        CommandCase{"bulletListGetsTaskBoxes", "+ a\n+ b\n", "a", nullptr, ListType::task, "+ [ ] |a\n+ [ ] b\n"},
        CommandCase{"taskListLosesItsBoxes", "- [ ] a\n- [x] b\n", "b", nullptr, ListType::bulleted, "- a\n- |b\n"},
        CommandCase{"sameTypeTurnsTheItemBackIntoAParagraph", "- a\n- b\n", "b", nullptr, ListType::bulleted,
                    "- a\n\n|b\n"},
        CommandCase{"selectedItemsBecomeParagraphs", "- a\n- b\n- c\n", "a", "b", ListType::bulleted,
                    "|a\n\nb^\n\n- c\n"},
        CommandCase{"sameTypeInANestedListIsRefused", "- a\n  - b\n", "b", nullptr, ListType::bulleted, nullptr},
        CommandCase{"inAQuoteKeepsThePrefixes", "> - a\n> - b\n", "a", nullptr, ListType::numbered,
                    "> 1. |a\n> 2. b\n"},
        CommandCase{"quoteParagraphBecomesAnItem", "> a\n", "a", nullptr, ListType::bulleted, "> - |a\n"},
        CommandCase{"crLfParagraphs", "a\r\n\r\nb\r\n", "a", "b", ListType::bulleted, "- |a\r\n- b^\r\n"},
        CommandCase{"toggleChecks", "- [ ] a\n", "a", nullptr, std::nullopt, "- [x] |a\n"},
        CommandCase{"toggleUnchecksUpperCase", "- [X] a\n", "a", nullptr, std::nullopt, "- [ ] |a\n"},
        CommandCase{"toggleGivesABulletItemABox", "- a\r\n- b\r\n", "b", nullptr, std::nullopt,
                    "- a\r\n- [ ] |b\r\n"},
        CommandCase{"toggleOnAnOrderedItemIsRefused", "1. a\n", "a", nullptr, std::nullopt, nullptr},
        CommandCase{"toggleLeavesAnUnknownMarkAlone", "- [-] a\n", "a", nullptr, std::nullopt, nullptr},
        CommandCase{"toggleInACallout", "> [!NOTE]\n> - [x] a\n", "a", nullptr, std::nullopt,
                    "> [!NOTE]\n> - [ ] |a\n"},
        CommandCase{"toggleOutsideAListIsRefused", "a\n", "a", nullptr, std::nullopt, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// The containers are built by hand with empty ranges, as these paragraphs have no bytes in the
// page. Pending::after at 3 puts the item behind "abc" with the caret at 7; Pending::before at 0
// puts it in front with the caret at 3. The second call passes 5 as its fourth argument, and its
// edit is still expected without an anchor.
TEST(ListCommandsApply, ViewOnlyParagraphGetsItsMarkerOnItsSide)
{
    const QByteArray bytes("abc\n");
    TextContainer after({3, 3}, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), {}, false);
    after.pending = TextContainer::Pending::after;
    expectEdit(applyList(ListType::bulleted, {after}, 3, std::nullopt, bytes, PageEditing::Style()),
               "abc\n\n- |\n", QStringLiteral("Bulleted List"));
    TextContainer before({0, 0}, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), {}, false);
    before.pending = TextContainer::Pending::before;
    expectEdit(applyList(ListType::numbered, {before}, 0, 5, bytes, PageEditing::Style()), "1. |\n\nabc\n",
               QStringLiteral("Numbered List"));
}

TEST(ListCommandsOffsets, CharacterPositionsMapToSourceBytes)
{
    // By bytes: the opening stars are at 2 and 3, b at 4, the closing stars at 5 and 6, c at 7.
    // The first bold character maps to 2, in front of its marker, and the position after c maps to
    // the newline at 8.
    const QByteArray bytes("- **b**c\n");
    const AttributedText text = Testing::pageTextOf(bytes).string;
    const PageEditing::Style style = Testing::styleOf(bytes);
    EXPECT_EQ(byteOffsetOfCharacter(Testing::at(text, QStringLiteral("b")), text, style, bytes), 2);
    EXPECT_EQ(byteOffsetOfCharacter(Testing::at(text, QStringLiteral("c")), text, style, bytes), 7);
    EXPECT_EQ(byteOffsetOfCharacter(Testing::at(text, QStringLiteral("c"), 1), text, style, bytes), 8);
}

// Text the writer would write otherwise (a strikethrough as tags, stars escaped).
TEST(ListCommandsOffsets, CharactersMapToTheirOwnBytesWhereTheWriterDiffers)
{
    // The C++ string holds one backslash, at byte 8. The opening tildes are at 11 and 12, "ld"
    // starts at 13, "t|" at 18 and the closing tildes at 20.
    const QByteArray bytes("- Somer \\| ~~ld** t|~~\n");
    const AttributedText text = Testing::pageTextOf(bytes).string;
    const PageEditing::Style style = Testing::styleOf(bytes);
    // Before the opening marker, where the writer's form of the text before it ends.
    EXPECT_EQ(byteOffsetOfCharacter(Testing::at(text, QStringLiteral("ld")), text, style, bytes), 11);
    EXPECT_EQ(byteOffsetOfCharacter(Testing::at(text, QStringLiteral("t|")), text, style, bytes), 18);
    // The end of the struck text maps past its closing marker, to 22, and not to 20 where its last
    // character ends.
    EXPECT_EQ(byteOffsetOfCharacter(Testing::at(text, QStringLiteral("t|"), 2), text, style, bytes), 22);
}

// Fence lines and the indent or quote prefix of each code line take up bytes that are not part of
// the code, so they have to be counted in. In fenceInAQuote the line "> cd" starts at 11, which
// puts d at 14.
TEST(ListCommandsOffsets, CodeCharactersMapToTheirOwnBytes)
{
    struct Case
    {
        const char *name;
        QByteArray page;
        const char *needle;
        qsizetype expected;
    };
    const Case cases[] = {
        {"topLevelFence", "Para\n\n```\nab\ncd\n```\n", "d", 14},
        {"fenceInAListItem", "- Text one\n\n  ```\n  code\n  more\n  ```\n", "ore", 28},
        {"fenceInAQuote", "> ```\n> ab\n> cd\n> ```\n", "d", 14},
        {"fenceInANestedItem", "- a\n  - b\n\n    ```\n    xy\n    ```\n", "y", 24},
    };
    for (const Case &c : cases) {
        const AttributedText text = Testing::pageTextOf(c.page).string;
        const qsizetype position = Testing::at(text, QString::fromLatin1(c.needle));
        // A needle that isn't shown ends the whole test, so later cases don't run; the name tells
        // which one stopped it.
        ASSERT_GE(position, 0) << c.name;
        EXPECT_EQ(byteOffsetOfCharacter(position, text, Testing::styleOf(c.page), c.page), c.expected) << c.name;
    }
}

} // namespace
} // namespace Tarvel

namespace Tarvel {
namespace {

// Every outcome's caret and anchor lie inside the page it leaves.
TEST(ListCommandsSelection, WholeItemWithACodeBlockKeepsTheSelectionInsideThePage)
{
    // The page ends right after the closing fence with no newline, so an offset even one byte too
    // far lies outside it.
    const QByteArray bytes = "- Text one\n\n  ```\n  code\n  ```";
    const AttributedText text = Testing::pageTextOf(bytes).string;
    const PageEditing::Style style = Testing::styleOf(bytes);
    const ListEditing::Outcome outcome = ListEditing::toggleList(TextContainer::ListType::bulleted, text, 0,
                                                                 text.string().size(), bytes, style);
    ASSERT_EQ(outcome.tag, ListEditing::Outcome::Tag::edit) << testing::PrintToString(outcome);
    EXPECT_GE(outcome.edit.caret, 0);
    EXPECT_LE(outcome.edit.caret, outcome.edit.bytes.size());
    // Has to be fatal, since the lines below dereference the anchor.
    ASSERT_TRUE(outcome.edit.anchor.has_value());
    EXPECT_GE(*outcome.edit.anchor, 0);
    EXPECT_LE(*outcome.edit.anchor, outcome.edit.bytes.size()) << outcome.edit.bytes.toStdString();
}

// Found by fuzzing: the selection's end was mapped through the written form of the
// item's text, which is longer than its bytes.
TEST(ListCommandsSelection, SelectionEndingInTextWrittenLongerStaysInsideThePage)
{
    const QByteArray bytes = "# H`ea`d\n\n- Somer \\| ~~ld** t|~~\n";
    const AttributedText text = Testing::pageTextOf(bytes).string;
    const ListEditing::Outcome outcome =
        ListEditing::toggleList(TextContainer::ListType(2), text, 12, 8, bytes, Testing::styleOf(bytes));
    ASSERT_EQ(outcome.tag, ListEditing::Outcome::Tag::edit) << testing::PrintToString(outcome);
    EXPECT_LE(outcome.edit.caret, outcome.edit.bytes.size());
    ASSERT_TRUE(outcome.edit.anchor.has_value());
    EXPECT_LE(*outcome.edit.anchor, outcome.edit.bytes.size()) << outcome.edit.bytes.toStdString();
}

} // namespace
} // namespace Tarvel
