/*
 * Checks the groundwork that page edits share: moving containers after a change, applying a change
 * to the shown text, and finding the container, typing attributes and editing state at a caret or
 * range. Some tests build containers by hand, others parse a small page. Containers sit in shared
 * boxes to which the text refers by pointer, so a new range stored in a box is seen wherever that
 * box is used.
 */
#include "Editing/EditTestSupport.h"
#include "Preview/Editing/PageEditingContext.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace PageEditing;
using Testing::at;
using Testing::pageTextOf;
namespace A = PageAttribute;

BoxPointer box(ByteRange range, std::optional<TextContainer::Pending> pending = {})
{
    TextContainer container(range, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), {}, false);
    container.pending = pending;
    return std::make_shared<TextContainerBox>(container);
}

// Three bytes are inserted at 10. Ordinary containers starting there or later move by 3 as a
// whole, block range included, while the one starting at 9 keeps its end although the insertion
// falls inside it. Of the two empty containers at 10, the one passed by pointer in the last
// argument moves, and the pending one not listed there stays.
TEST(ShiftContainers, InsertionMovesWhatStartsAtOrAfterItsEnd)
{
    const auto atTen = box({10, 12});
    const auto pendingAtTen = box({10, 10}, TextContainer::Pending::after);
    const auto named = box({10, 10}, TextContainer::Pending::before);
    const auto straddling = box({9, 12});
    const auto later = box({20, 25});
    TextContainer wider = later->container();
    wider.blockRange = {18, 27};
    later->setContainer(wider);
    shiftContainers({atTen, pendingAtTen, named, straddling, later}, 10, 10, 3, {}, {named.get()});
    EXPECT_EQ(atTen->byteRange(), (ByteRange{13, 15}));
    EXPECT_EQ(pendingAtTen->byteRange(), (ByteRange{10, 10}));
    EXPECT_EQ(named->byteRange(), (ByteRange{13, 13}));
    EXPECT_EQ(straddling->byteRange(), (ByteRange{9, 12}));
    EXPECT_EQ(later->byteRange(), (ByteRange{23, 28}));
    EXPECT_EQ(later->blockRange(), (ByteRange{21, 30}));
}

// Five bytes replace five, so the later container has nowhere to move, yet the update for the
// edited one must still be stored.
TEST(ShiftContainers, EqualLengthReplacementStoresOnlyUpdates)
{
    const auto edited = box({10, 15});
    const auto later = box({20, 25});
    TextContainer updated = edited->container();
    updated.byteRange = {10, 14};
    shiftContainers({edited, later}, 10, 15, 5, {{edited, updated}}, {});
    EXPECT_EQ(edited->byteRange(), (ByteRange{10, 14}));
    EXPECT_EQ(later->byteRange(), (ByteRange{20, 25}));
}

TEST(ApplyChange, ViewOnlyChangeStoresUpdatesAndSkipsRetagsPastTheEnd)
{
    AttributedText text(QStringLiteral("abc\n"));
    const auto pending = box({4, 4}, TextContainer::Pending::after);
    Change change;
    change.actionName = QStringLiteral("Typing");
    change.characters = {4, 0};
    change.text = AttributedText(QStringLiteral("\n"));
    // After the insertion the text has 5 characters. The first retag covers 4 to 5 and applies;
    // the second would reach 9 and must be dropped.
    change.retag = {{{4, 1}, pending}, {{4, 5}, pending}};
    change.caret = 4;
    // This selection would end at 12, beyond the text, so the result falls back to an empty range
    // at the caret.
    change.selection = CharacterRange{3, 9};
    TextContainer moved = pending->container();
    moved.byteRange = {5, 5};
    change.updates = {{pending, moved}};
    EXPECT_FALSE(change.changesSource());
    const CharacterRange selection = applyToText(change, text);
    EXPECT_EQ(text.string(), QStringLiteral("abc\n\n"));
    EXPECT_EQ(boxAt(text, 4), pending);
    EXPECT_EQ(selection, (CharacterRange{4, 0}));
    EXPECT_EQ(pending->byteRange(), (ByteRange{5, 5}));
}

TEST(LineBreaks, FourCharactersCount)
{
    for (const char16_t c : {u'\n', u'\r', char16_t(0x2028), char16_t(0x2029)})
        EXPECT_TRUE(holdsLineBreak(QStringLiteral("a") + QChar(c) + QStringLiteral("b"))) << int(c);
    EXPECT_FALSE(holdsLineBreak(QStringLiteral("a \tb")));
}

TEST(EditingStyle, FollowsTheHouseStyle)
{
    const Style crlf = Testing::styleOf("Title\r\n=====\r\n\r\n* a\r\n* b\r\n\r\n__x__ _y_\r\n");
    EXPECT_EQ(crlf.lineEnding, QStringLiteral("\r\n"));
    EXPECT_TRUE(crlf.setextHeadings);
    EXPECT_EQ(crlf.bullet, u'*');
    EXPECT_EQ(crlf.markers.strong, QStringLiteral("__"));
    // Changing a single field of a copy shows that the fence takes part in the comparison.
    Style other = crlf;
    other.fence = u'~';
    EXPECT_FALSE(other == crlf);
}

TEST(ContainerLookups, CaretBetweenContainers)
{
    const PageText page = pageTextOf("First\n\nSecond\n");
    const AttributedText &text = page.string;
    const qsizetype second = at(text, QStringLiteral("Second"));
    ASSERT_GT(second, 0);
    EXPECT_EQ(containerBoxFor(text, 0, 0), boxAt(text, 0));
    // After the paragraph break the caret types into the next paragraph.
    EXPECT_EQ(containerBoxFor(text, second, 0), boxAt(text, second));
    EXPECT_NE(containerBoxFor(text, second, 0), boxAt(text, 0));
    // A range running into the next container has no box.
    EXPECT_EQ(containerBoxFor(text, 2, second), nullptr);
    EXPECT_TRUE(isParagraphBreak(text, second - 1, 1));
    EXPECT_FALSE(isParagraphBreak(text, 1, 1));
    // The index lies right behind the six letters of Second, and the lookup must still find the
    // run they form.
    const auto run = containerRange(boxAt(text, second), text, second + 6);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->location, second);
}

TEST(ContainerLookups, AdjacentContainersWithoutBreakShareNoCaret)
{
    AttributedText text(QStringLiteral("ab"));
    const auto first = box({0, 1});
    const auto second = box({5, 6});
    text.setAttribute(A::container, std::shared_ptr<AttributeObject>(first), 0, 1);
    text.setAttribute(A::container, std::shared_ptr<AttributeObject>(second), 1, 1);
    // At 1 the caret touches the end of one container and the start of the other, with no break to
    // decide between them, so neither is chosen. At 2 only the second is adjacent.
    EXPECT_EQ(containerBoxFor(text, 1, 0), nullptr);
    EXPECT_EQ(containerBoxFor(text, 2, 0), second);
}

// Text typed at either edge of the link must stay outside it; only between its characters does it
// join. The shown words are 8 characters long, which gives the end.
TEST(TypingAttributes, LinksDoNotGrowAtTheirEnd)
{
    const PageText page = pageTextOf("See [the link](x.md) here\n");
    const AttributedText &text = page.string;
    const qsizetype start = at(text, QStringLiteral("the link"));
    const qsizetype end = start + 8;
    const auto hasLink = [&](qsizetype index) {
        for (const auto &[key, value] : typingAttributes(text, index))
            if (key == A::linkSource || key == A::link)
                return true;
        return false;
    };
    EXPECT_FALSE(hasLink(start)) << "before the first character";
    EXPECT_TRUE(hasLink(start + 3)) << "inside";
    EXPECT_FALSE(hasLink(end)) << "after the last character";
}

TEST(TypingAttributes, EmptyWithoutContainers)
{
    AttributedText text(QStringLiteral("\n\n"));
    EXPECT_TRUE(typingAttributes(text, 1).isEmpty());
}

TEST(EditingContext, StylesAndKinds)
{
    const PageText page = pageTextOf("# Head\n\nplain **bold** *it*   **more**\n\n```\ncode\n```\n\nA[^1]\n\n[^1]: note\n");
    const AttributedText &text = page.string;
    const qsizetype bold = at(text, QStringLiteral("bold"));
    Context c = context(text, bold, 4);
    EXPECT_TRUE(c.formatsText);
    EXPECT_EQ(c.styles.rawValue, InlineRun::Style::strong);
    EXPECT_EQ(c.level, 0);
    EXPECT_TRUE(c.hasSelection);
    // Bold and plain share nothing; bold and spaces share bold.
    EXPECT_EQ(context(text, bold - 2, 6).styles.rawValue, 0);
    const qsizetype more = at(text, QStringLiteral("more"));
    EXPECT_EQ(context(text, more - 3, 7).styles.rawValue, InlineRun::Style::strong);

    // A caret inside the styled text takes its styles (read while the attributes live).
    c = context(text, bold + 1, 0);
    EXPECT_EQ(c.styles.rawValue, InlineRun::Style::strong);
    EXPECT_FALSE(c.hasSelection);

    c = context(text, at(text, QStringLiteral("Head")), 0);
    EXPECT_EQ(c.level, 1);
    EXPECT_TRUE(c.setsParagraphStyle);

    c = context(text, at(text, QStringLiteral("code"), 1), 0);
    EXPECT_TRUE(c.inCode);
    EXPECT_FALSE(c.formatsText);

    const qsizetype reference = at(text, QStringLiteral("A"), 1);
    c = context(text, reference, 1);
    // Masking with the footnote bit tests that bit alone, so other styles on the range do not
    // affect this check.
    EXPECT_EQ(c.styles.rawValue & InlineRun::Style::footnoteReference, 0);
}

// A range over two containers cannot be formatted as a whole and reports no styles, but level 1
// still comes from the heading in which it starts, so paragraph styles stay available.
TEST(EditingContext, RangeIntoNextContainerKeepsTheFirstContainersKind)
{
    const PageText page = pageTextOf("# Head\n\nbody\n");
    const AttributedText &text = page.string;
    const Context c = context(text, 1, at(text, QStringLiteral("body"), 2) - 1);
    EXPECT_FALSE(c.formatsText);
    EXPECT_EQ(c.styles.rawValue, 0);
    EXPECT_EQ(c.level, 1);
    EXPECT_TRUE(c.setsParagraphStyle);
}

} // namespace
} // namespace Tarvel
