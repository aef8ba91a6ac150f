/*
 * Checks the list editing functions on small Markdown pages held as bytes. A needle is searched in
 * a page, the page is parsed to find the list item there, one function is called, and the
 * resulting bytes are compared, with the caret where it matters. Offsets count bytes and hold only
 * for the bytes they were searched in, so many expected positions are looked up again in the
 * result. Inserting, removing and merging hand back an Edit, while renumbering and unwrapping
 * change the bytes, caret and anchor they are given.
 */
#include "MarkdownCore/ListItemContext.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/ListOperations.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace ListEditing;

// Uses the first occurrence of the needle, so the same text must not appear earlier in the page.
// The expectations do not stop the test: on a miss it goes on with an empty context, and the
// message names the needle.
ListItemContext contextAt(const QByteArray &bytes, const char *needle)
{
    const qsizetype offset = bytes.indexOf(needle);
    EXPECT_GE(offset, 0) << needle;
    const std::optional<ListItemContext> context = ListItemContext::at(offset, MarkdownDocument(bytes));
    EXPECT_TRUE(context.has_value()) << needle;
    return context.value_or(ListItemContext{});
}

std::optional<Numbering> numberingOfFirst(const QByteArray &bytes)
{
    const MarkdownDocument document(bytes);
    return numbering(document.blocks().first(), bytes);
}

struct NumberingCase
{
    const char *name;
    const char *bytes;
    std::optional<Numbering> expected;
};

// GoogleTest finds this by argument type and prints the case with it; otherwise a failure would
// show the raw bytes of the struct.
void PrintTo(const NumberingCase &c, std::ostream *out)
{
    *out << c.name;
}

class NumberingOfList : public testing::TestWithParam<NumberingCase>
{
};

TEST_P(NumberingOfList, ReadsTheItemNumbers)
{
    EXPECT_EQ(numberingOfFirst(GetParam().bytes), GetParam().expected);
}

// One item cannot tell counting from repeating and reads as sequential, so 7) alone gives
// sequential(7). A gap or a countdown is irregular, whereas bullets have no numbering at all. The
// case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lists, NumberingOfList,
    testing::Values(NumberingCase{"countingUp", "1. a\n2. b\n3. c\n", Numbering::sequential(1)},
                    NumberingCase{"allOnes", "1. a\n1. b\n1. c\n", Numbering::uniform(1)},
                    NumberingCase{"gap", "1. a\n5. b\n", Numbering::irregular()},
                    NumberingCase{"singleSeven", "7) a\n", Numbering::sequential(7)},
                    NumberingCase{"countingDown", "3. a\n2. b\n", Numbering::irregular()},
                    NumberingCase{"bullets", "- a\n- b\n", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Renumber, SequentialListFollowsItsFirstNumberAndMovesTheCaret)
{
    QByteArray bytes("8. a\n9. b\n9. c\n");
    // The c stands at offset 13; turning the 9 before it into 10 adds one byte, so the caret must
    // end at 14.
    qsizetype caret = bytes.indexOf('c');
    renumber(bytes, caret, {bytes.indexOf('b')}, Numbering::sequential(8));
    EXPECT_EQ(bytes, QByteArray("8. a\n9. b\n10. c\n"));
    EXPECT_EQ(caret, bytes.indexOf('c'));
}

// The list itself counts 1, 2, 3, yet the numbering passed in wins, so a pattern read before an
// edit can be kept after it.
TEST(Renumber, UniformListGetsItsNumberEverywhere)
{
    QByteArray bytes("1. a\n2. b\n3. c\n");
    qsizetype caret = 0;
    renumber(bytes, caret, {0}, Numbering::uniform(1));
    EXPECT_EQ(bytes, QByteArray("1. a\n1. b\n1. c\n"));
}

TEST(Renumber, IrregularOrMissingNumberingLeavesTheBytesAlone)
{
    const QByteArray page("1. a\n5. b\n7. c\n");
    QByteArray bytes = page;
    qsizetype caret = 3;
    renumber(bytes, caret, {0}, Numbering::irregular());
    renumber(bytes, caret, {0}, std::nullopt);
    EXPECT_EQ(bytes, page);
    EXPECT_EQ(caret, 3);
}

// Counting starts from the inner list's own first number, 3, and not from the 1 in the numbering,
// so its second item becomes 4. The outer list keeps its 3, although counting on from 1 would make
// it 2.
TEST(Renumber, OnlyTheInnermostOrderedListAroundTheOffset)
{
    QByteArray bytes("1. a\n\n   3. x\n   3. y\n3. b\n");
    qsizetype caret = 0;
    renumber(bytes, caret, {bytes.indexOf('y')}, Numbering::sequential(1));
    EXPECT_EQ(bytes, QByteArray("1. a\n\n   3. x\n   4. y\n3. b\n"));
}

TEST(Renumber, MovesTheAnchorOfAWorkingRecordToo)
{
    WorkingRecord record{QByteArray("9. a\n9. b\n9. c\n"), 0, std::nullopt};
    record.caret = record.bytes.indexOf('b');
    // Both positions are searched before the call. The caret goes from 8 to 9 behind one widened
    // marker, the anchor from 13 to 15 behind two.
    record.anchor = record.bytes.indexOf('c');
    renumber(record, {0}, Numbering::sequential(9));
    EXPECT_EQ(record.bytes, QByteArray("9. a\n10. b\n11. c\n"));
    EXPECT_EQ(record.caret, record.bytes.indexOf('b'));
    EXPECT_EQ(record.anchor, record.bytes.indexOf('c'));
}

struct MarkerCase
{
    const char *name;
    const char *bytes;
    const char *item;
    const char *expected;
};

void PrintTo(const MarkerCase &c, std::ostream *out)
{
    *out << c.name;
}

class NextMarker : public testing::TestWithParam<MarkerCase>
{
};

TEST_P(NextMarker, ContinuesTheItem)
{
    const QByteArray bytes(GetParam().bytes);
    const ListItemContext context = contextAt(bytes, GetParam().item);
    EXPECT_EQ(nextMarker(context, bytes, numbering(context.list, bytes)), QByteArray(GetParam().expected));
}

// An ordered item continues with its own number plus one, even in an irregular list, where 1 gives
// 2 despite the 5 below; a uniform list repeats its number. Delimiter and spacing are copied, but
// a bare marker gets a space, because text typed right against it would not form an item.
INSTANTIATE_TEST_SUITE_P(
    Lists, NextMarker,
    testing::Values(MarkerCase{"afterNine", "8. a\n9. b\n", "b", "10. "},
                    MarkerCase{"keepsDelimiterAndSpacing", "1)   a\n", "a", "2)   "},
                    MarkerCase{"uniformStaysOne", "1. a\n1. b\n", "b", "1. "},
                    MarkerCase{"irregularCountsOn", "1. a\n5. b\n", "a", "2. "},
                    MarkerCase{"bareMarkerGetsASpace", "1. a\n2.\n", "2.", "3. "},
                    MarkerCase{"bulletAsWritten", "*   a\n", "a", "*   "}),
    [](const auto &info) { return std::string(info.param.name); });

// The caret stays with the text of the old item: seven bytes go in above it, so it moves from 6 to
// 13. The new box is unticked although the one below it is ticked.
TEST(InsertItemBefore, EmptyItemAboveWithTheSameMarkerAndAnEmptyBox)
{
    const QByteArray bytes("- [x] a\n");
    const Edit edit = insertItemBefore(contextAt(bytes, "a"), bytes, bytes.indexOf('a'), QStringLiteral("\n"));
    EXPECT_EQ(edit.bytes, QByteArray("- [ ] \n- [x] a\n"));
    EXPECT_EQ(edit.caret, edit.bytes.indexOf('a'));
    EXPECT_EQ(edit.actionName, QStringLiteral("Typing"));
}

TEST(InsertItemBefore, OrderedListIsRenumberedBelowTheNewItem)
{
    const QByteArray bytes("1. a\n2. b\n");
    const Edit edit = insertItemBefore(contextAt(bytes, "a"), bytes, bytes.indexOf('a'), QStringLiteral("\n"));
    EXPECT_EQ(edit.bytes, QByteArray("1. \n2. a\n3. b\n"));
    EXPECT_EQ(edit.caret, edit.bytes.indexOf('a'));
}

TEST(InsertItemBefore, NestedItemKeepsItsIndentationOnACrLfPage)
{
    const QByteArray bytes("- a\r\n  - b\r\n");
    const Edit edit = insertItemBefore(contextAt(bytes, "b"), bytes, bytes.indexOf('b'), QStringLiteral("\r\n"));
    EXPECT_EQ(edit.bytes, QByteArray("- a\r\n  - \r\n  - b\r\n"));
    EXPECT_EQ(edit.caret, edit.bytes.indexOf('b'));
}

struct RemovalCase
{
    const char *name;
    const char *bytes;
    const char *item;
    ByteRange expected;
};

void PrintTo(const RemovalCase &c, std::ostream *out)
{
    *out << c.name;
}

class ItemRemovalRange : public testing::TestWithParam<RemovalCase>
{
};

TEST_P(ItemRemovalRange, TakesOneLineBreak)
{
    const QByteArray bytes(GetParam().bytes);
    EXPECT_EQ(itemRemovalRange(contextAt(bytes, GetParam().item), bytes), GetParam().expected);
}

// Ranges are half open. An item on the first line has no break before it and takes the one after.
// In laterLineTakesTheBreakBefore, 3 to 7 covers the break at 3 and the line of b, and the break
// behind b is left to end the line of a. A CRLF pair goes as a whole, so that range ends at 8.
INSTANTIATE_TEST_SUITE_P(
    Lists, ItemRemovalRange,
    testing::Values(RemovalCase{"firstLineTakesTheBreakAfter", "- a\n- b\n", "a", {0, 4}},
                    RemovalCase{"firstLineTakesCrLfAfter", "- a\r\n- b\r\n", "a", {0, 5}},
                    RemovalCase{"firstLineTakesLoneCrAfter", "- a\r- b\r", "a", {0, 4}},
                    RemovalCase{"secondLineFromTheStart", "\n- a\n", "a", {0, 4}},
                    RemovalCase{"laterLineTakesTheBreakBefore", "- a\n- b\n- c\n", "b", {3, 7}},
                    RemovalCase{"crLfBeforeIsTwoBytes", "- a\r\n- b\r\n- c\r\n", "b", {3, 8}},
                    RemovalCase{"loneCrBeforeIsOneByte", "- a\r- b\r- c\r", "b", {3, 7}},
                    RemovalCase{"withItsNestedItems", "- a\n- b\n  - c\n- d\n", "b", {3, 13}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RemoveItem, RenumbersTheItemsBelow)
{
    const QByteArray bytes("1. a\n2. b\n3. c\n");
    const Edit edit = removeItem(contextAt(bytes, "b"), bytes);
    EXPECT_EQ(edit.bytes, QByteArray("1. a\n2. c\n"));
    EXPECT_EQ(edit.caret, 4);
}

struct UnwrapCase
{
    const char *name;
    const char *bytes;
    const char *item;
    const char *lineEnding;
    const char *expected;
};

void PrintTo(const UnwrapCase &c, std::ostream *out)
{
    *out << c.name;
}

class UnwrapItem : public testing::TestWithParam<UnwrapCase>
{
};

// Caret and anchor enclose the first character of the item text, which shows that both follow it
// when the marker before them disappears.
TEST_P(UnwrapItem, LeavesAParagraph)
{
    const UnwrapCase &c = GetParam();
    WorkingRecord record{QByteArray(c.bytes), 0, std::nullopt};
    const qsizetype text = record.bytes.indexOf(c.item);
    record.caret = text;
    record.anchor = text + 1;
    unwrapItem(contextAt(record.bytes, c.item), record, QString::fromLatin1(c.lineEnding));
    EXPECT_EQ(record.bytes, QByteArray(c.expected));
    EXPECT_EQ(record.caret, record.bytes.indexOf(c.item));
    EXPECT_EQ(record.anchor, record.bytes.indexOf(c.item) + 1);
}

// A blank line must part the new paragraph from its neighbours. Without it b would be read as a
// continuation of the item above, and 3. d as paragraph text, since an ordered list can interrupt
// a paragraph only if it starts at 1. Continuation lines lose the width of the marker, three
// spaces under 2. and two under a dash.
INSTANTIATE_TEST_SUITE_P(
    Lists, UnwrapItem,
    testing::Values(UnwrapCase{"firstOfTwo", "- a\n- b\n", "a", "\n", "a\n\n- b\n"},
                    UnwrapCase{"last", "- a\n- b\n", "b", "\n", "- a\n\nb\n"},
                    UnwrapCase{"middleOrderedWithContinuation", "1. a\n2. bb\n   cc\n3. d\n", "bb", "\n",
                               "1. a\n\nbb\ncc\n\n3. d\n"},
                    UnwrapCase{"taskBoxGoes", "- [ ] a\n", "a", "\n", "a\n"},
                    UnwrapCase{"crOnlyContinuationLoses", "- aa\r  bb\r- c\r", "aa", "\r", "aa\rbb\r\r- c\r"},
                    UnwrapCase{"crLfContinuationLoses", "- aa\r\n  bb\r\n", "aa", "\r\n", "aa\r\nbb\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// The range 2 to 3 is the a of the item. The paragraph joins directly behind it with no space
// added, which puts the caret at 3, and its second line gets two spaces, the width of the dash and
// its space.
TEST(MergeFollowingParagraph, ParagraphTextContinuesTheItemIndentedToItsContent)
{
    const QByteArray bytes("- a\n\npara\nnext\n");
    const MarkdownDocument document(bytes);
    const ListItemContext context = contextAt(bytes, "a");
    const std::optional<Edit> edit = mergeFollowingParagraph(context, {2, 3}, document, bytes);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->bytes, QByteArray("- apara\n  next\n"));
    EXPECT_EQ(edit->caret, 3);
}

TEST(MergeFollowingParagraph, IndentsAfterLoneCarriageReturns)
{
    const QByteArray bytes("- a\r\rpara\rnext\r");
    const MarkdownDocument document(bytes);
    const std::optional<Edit> edit = mergeFollowingParagraph(contextAt(bytes, "a"), {2, 3}, document, bytes);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->bytes, QByteArray("- apara\r  next\r"));
}

TEST(MergeFollowingParagraph, NoneWhenAHeadingFollows)
{
    const QByteArray bytes("- a\n\n# h\n");
    const MarkdownDocument document(bytes);
    EXPECT_FALSE(mergeFollowingParagraph(contextAt(bytes, "a"), {2, 3}, document, bytes));
}

struct LineStartsCase
{
    const char *name;
    const char *bytes;
    qsizetype start;
    qsizetype end;
    QList<qsizetype> expected;
};

void PrintTo(const LineStartsCase &c, std::ostream *out)
{
    *out << c.name;
}

class LineStarts : public testing::TestWithParam<LineStartsCase>
{
};

TEST_P(LineStarts, FollowEveryKindOfLineBreak)
{
    const LineStartsCase &c = GetParam();
    EXPECT_EQ(lineStarts(c.start, c.end, QByteArray(c.bytes)), c.expected);
}

// The range start counts as a line start even in the middle of a line, so 1 to 5 gives 1 and 3. A
// line that would begin exactly at the end is left out, as with 0 to 4, and an end of 99 on three
// bytes gives only the starts that exist.
INSTANTIATE_TEST_SUITE_P(
    Lists, LineStarts,
    testing::Values(LineStartsCase{"lineFeeds", "a\nb\nc", 0, 5, {0, 2, 4}},
                    LineStartsCase{"notAfterTheLastBreakOfTheRange", "a\nb\nc", 0, 4, {0, 2}},
                    LineStartsCase{"fromTheMiddleOfALine", "ab\ncd", 1, 5, {1, 3}},
                    LineStartsCase{"crLfIsOneBreak", "a\r\nb\r\nc", 0, 7, {0, 3, 6}},
                    LineStartsCase{"loneCarriageReturns", "a\rb\rc", 0, 5, {0, 2, 4}},
                    LineStartsCase{"endPastTheBytes", "a\nb", 0, 99, {0, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

struct AdjustCase
{
    const char *name;
    qsizetype offset, lower, upper;
    bool bias;
    qsizetype replacementLength, expected;
};

void PrintTo(const AdjustCase &c, std::ostream *out)
{
    *out << c.name;
}

class AdjustOffset : public testing::TestWithParam<AdjustCase>
{
};

TEST_P(AdjustOffset, ThroughAReplacement)
{
    const AdjustCase &c = GetParam();
    EXPECT_EQ(adjustOffsetForReplacement(c.offset, c.lower, c.upper, c.bias, c.replacementLength), c.expected);
}

// An offset behind the range moves by the change in length: with 4 to 9 replaced by 2 bytes, 12
// becomes 12 + 2 - 5 = 9. Strictly inside, it goes to the end of the replacement, 4 + 2 = 6, which
// only happens to equal the old offset. The bias decides for an insertion right at the offset; a
// lower bound of a longer range stays even with it.
INSTANTIATE_TEST_SUITE_P(Lists, AdjustOffset,
                         testing::Values(AdjustCase{"insertionPointStaysWithoutBias", 5, 5, 5, false, 3, 5},
                                         AdjustCase{"insertionPointMovesWithBias", 5, 5, 5, true, 3, 8},
                                         AdjustCase{"insideGoesToTheEnd", 6, 4, 9, false, 2, 6},
                                         AdjustCase{"afterMovesByTheChange", 12, 4, 9, true, 2, 9},
                                         AdjustCase{"atTheUpperBoundMoves", 9, 4, 9, false, 0, 4},
                                         AdjustCase{"atTheLowerBoundStays", 4, 4, 9, true, 7, 4},
                                         AdjustCase{"beforeStays", 1, 4, 9, true, 7, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// The search passes through the bullet list to the ordered list inside it. The b lies in no deeper
// ordered list, so it gives the outer one. A list's range starts at its marker, not at the
// indentation before it.
TEST(InnermostOrderedList, DeepestOrderedListAroundTheOffset)
{
    const QByteArray bytes("1. a\n   - b\n     1. c\n");
    const MarkdownDocument document(bytes);
    const std::optional<MarkdownBlock> inner = innermostOrderedList(bytes.indexOf('c'), document.blocks());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->range.start, bytes.indexOf("1. c"));
    const std::optional<MarkdownBlock> outer = innermostOrderedList(bytes.indexOf('b'), document.blocks());
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->range.start, 0);
    EXPECT_FALSE(innermostOrderedList(0, MarkdownDocument(QByteArray("- a\n")).blocks()));
}

// The text 1. a ends at 4, so 5 is the empty line just below, where a caret can stand right after
// the list. Offset 6 already belongs to the paragraph.
TEST(InnermostOrderedList, ReachesOneBytePastTheListEnd)
{
    const QByteArray bytes("1. a\n\npara\n");
    const MarkdownDocument document(bytes);
    EXPECT_TRUE(innermostOrderedList(5, document.blocks()));
    EXPECT_FALSE(innermostOrderedList(6, document.blocks()));
}

TEST(IndentContinuationLines, AfterEveryKindOfLineBreak)
{
    EXPECT_EQ(indentContinuationLines("a\nb\r\nc\rd", 2), QByteArray("a\n  b\r\n  c\r  d"));
}

} // namespace
} // namespace Tarvel
