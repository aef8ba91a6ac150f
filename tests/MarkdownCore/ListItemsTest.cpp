/*
 * Checks how list items are located and read in a Markdown page, with positions given as byte
 * offsets. One table asks for the item at an offset and compares its place in list, parent and
 * line; another parses the start of a single item line into marker, checkbox and content. The last
 * tests cover item numbers and the ranges of task marks, which are compared with what the block
 * parser found. Pages with quotes, nesting and lone CR line breaks recur, since offsets go wrong
 * there first.
 */
#include "TestSupport.h"

#include "MarkdownCore/ListItemContext.h"
#include "MarkdownCore/ListItems.h"
#include "MarkdownCore/TaskMarkers.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using Marker = ListItemContext::Marker;

namespace {

// One page, an offset into it and the context expected there. When itemStart is negative the
// remaining expected values are ignored.
struct ContextCase
{
    const char *name;
    friend void PrintTo(const ContextCase &c, std::ostream *out) { *out << c.name; }
    const char *page;
    qsizetype offset;
    // Expected, or itemStart < 0 for no item.
    qsizetype itemStart;
    // Start of the innermost list that holds the item, not of the outermost: for the item at 10 in
    // "- outer\n  - inner\n" it is 10, not 0.
    qsizetype listStart;
    qsizetype index;
    qsizetype parentStart; // -1: no parent item
    // Also true inside an alert, which is written with the same > markers.
    bool inQuote;
    qsizetype lineStart;
    // Bytes from lineStart to the item, quote markers included. In "> - a\n> - b\n" the second
    // line starts at 6 and its item at 8, so the indent is 2.
    qsizetype indent;
};

class ListItemContexts : public testing::TestWithParam<ContextCase>
{
};

TEST_P(ListItemContexts, FindTheDeepestItem)
{
    const ContextCase &c = GetParam();
    const MarkdownDocument document{QByteArray(c.page)};
    const auto context = ListItemContext::at(c.offset, document);
    if (c.itemStart < 0) {
        // The streamed operand is evaluated just when the check fails, and then a context exists,
        // so the dereference is valid.
        EXPECT_FALSE(context) << context->item;
        return;
    }
    // Must be an ASSERT: the lines below dereference the context and may not run without one.
    ASSERT_TRUE(context);
    EXPECT_EQ(context->item.range.start, c.itemStart);
    EXPECT_TRUE(context->item.kind.is(MarkdownBlock::Kind::Tag::listItem));
    EXPECT_EQ(context->list.range.start, c.listStart);
    EXPECT_EQ(context->index, c.index);
    EXPECT_EQ(context->parentItem ? context->parentItem->range.start : -1, c.parentStart);
    EXPECT_EQ(context->inQuote, c.inQuote);
    EXPECT_EQ(context->lineStart, c.lineStart);
    EXPECT_EQ(context->indent, c.indent);
}

// The end of an item still belongs to it: in "- a\n- b\n" offset 3, just past the a, gives the
// item at 0, and offset 7 gives the item at 4. Text between two lists gives nothing, and neither
// does a list inside a footnote definition. On the CR-only page the lines start at 0, 4 and 8, so
// the item c at 10 has indent 2 and the item at 4 as parent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListItemContexts,
    testing::Values(
        ContextCase{"insideFirstItem", "- a\n- b\n", 2, 0, 0, 0, -1, false, 0, 0},
        ContextCase{"atItemEnd", "- a\n- b\n", 3, 0, 0, 0, -1, false, 0, 0},
        ContextCase{"secondItem", "- a\n- b\n", 4, 4, 0, 1, -1, false, 4, 0},
        ContextCase{"laterItemWinsAtSharedBoundary", "- a\n- b\n", 7, 4, 0, 1, -1, false, 4, 0},
        ContextCase{"betweenLists", "- a\n\npara\n\n- b\n", 6, -1, 0, 0, -1, false, 0, 0},
        ContextCase{"plainParagraph", "para\n", 1, -1, 0, 0, -1, false, 0, 0},
        ContextCase{"innerItem", "- outer\n  - inner\n", 13, 10, 10, 0, 0, false, 8, 2},
        ContextCase{"outerText", "- outer\n  - inner\n", 3, 0, 0, 0, -1, false, 0, 0},
        ContextCase{"inQuote", "> - a\n> - b\n", 10, 8, 2, 1, -1, true, 6, 2},
        ContextCase{"inAlert", "> [!NOTE]\n> 1. a\n", 14, 12, 12, 0, -1, true, 10, 2},
        ContextCase{"inFootnoteDefinition", "[^1]: note\n    - a\n", 17, -1, 0, 0, -1, false, 0, 0},
        ContextCase{"crOnlyPage", "- a\r- b\r  - c\r", 12, 10, 10, 0, 4, false, 8, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ListItemContext, ReadsMarkerAndCheckboxOfTaskItems)
{
    const MarkdownDocument document(QByteArray("- [x] done\n- [link] text\n"));
    const auto task = ListItemContext::at(3, document);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->marker, Marker::makeBullet(U'-'));
    EXPECT_EQ(task->markerEnd, 2);
    // The box covers [x] with its brackets, bytes 2 to 5. Content starts at 6, after the blank
    // that follows the box.
    EXPECT_EQ(task->checkbox, (ByteRange{2, 5}));
    EXPECT_EQ(task->contentStart, 6);
    EXPECT_FALSE(task->isLastItem());

    // The first line takes 11 bytes, so this item starts at 11 and its content at 13. [link] has
    // more than one character between the brackets and is no checkbox.
    const auto plain = ListItemContext::at(14, document);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->checkbox, std::nullopt);
    EXPECT_EQ(plain->contentStart, 13);
    EXPECT_TRUE(plain->isLastItem());
}

struct LineCase
{
    const char *name;
    friend void PrintTo(const LineCase &c, std::ostream *out) { *out << c.name; }
    const char *bytes;
    bool checkboxAllowed;
    // Offsets count from the start of the bytes above, because the test parses from position 0.
    ListItems::Line expected;
};

class ItemLines : public testing::TestWithParam<LineCase>
{
};

TEST_P(ItemLines, AreRead)
{
    const ListItems::Line line = ListItems::parseLine(0, QByteArray(GetParam().bytes), GetParam().checkboxAllowed);
    EXPECT_EQ(line.marker, GetParam().expected.marker);
    EXPECT_EQ(line.markerEnd, GetParam().expected.markerEnd);
    EXPECT_EQ(line.checkbox, GetParam().expected.checkbox);
    EXPECT_EQ(line.contentStart, GetParam().expected.contentStart);
}

// Marker and blanks together take at most six bytes unless the marker alone is longer: a dash
// takes up to five blanks, "1." up to four and "12345." none. A tab counts as one byte. Ten digits
// are too many for an ordered marker, so the line falls back to its first byte as a bullet;
// likewise the first byte of a multi-byte bullet, E2, is read as U+00E2. Blanks after a checkbox
// go to neither box nor content, so content in "* [ ]   text" starts at 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemLines,
    testing::Values(
        LineCase{"bullet", "- text", false, {Marker::makeBullet(U'-'), 2, {}, 2}},
        LineCase{"bulletTakesFiveBlanks", "-       text", false, {Marker::makeBullet(U'-'), 6, {}, 6}},
        LineCase{"ordered", "12) x", false, {Marker::makeOrdered(12, ')'), 4, {}, 4}},
        LineCase{"nineDigits", "123456789. x", false, {Marker::makeOrdered(123456789, '.'), 10, {}, 10}},
        LineCase{"tenDigitsAreNoOrderedMarker", "1234567890. x", false, {Marker::makeBullet(U'1'), 1, {}, 1}},
        LineCase{"orderedTakesTab", "1.\tx", false, {Marker::makeOrdered(1, '.'), 3, {}, 3}},
        LineCase{"oneDigitTakesFourBlanks", "1.      x", false, {Marker::makeOrdered(1, '.'), 6, {}, 6}},
        LineCase{"longMarkerTakesNone", "12345. x", false, {Marker::makeOrdered(12345, '.'), 6, {}, 6}},
        LineCase{"highByteBullet", "\xE2\x80\xA2 x", false, {Marker::makeBullet(U'\u00E2'), 1, {}, 1}},
        LineCase{"task", "- [x] text", true, {Marker::makeBullet(U'-'), 2, ByteRange{2, 5}, 6}},
        LineCase{"taskSpacesAfterBox", "* [ ]   text", true, {Marker::makeBullet(U'*'), 2, ByteRange{2, 5}, 8}},
        LineCase{"taskEndingAtBox", "- [x]", true, {Marker::makeBullet(U'-'), 2, ByteRange{2, 5}, 5}},
        LineCase{"checkboxNotAllowed", "- [x] text", false, {Marker::makeBullet(U'-'), 2, {}, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

// Bullet items give 0, so the result keeps one entry per item for both kinds of list.
TEST(ListItems, ItemNumbers)
{
    const MarkdownDocument ordered(QByteArray("3. a\n4. b\n5. c\n"));
    EXPECT_EQ(ListItems::itemNumbers(ordered.blocks().first(), ordered.source().bytes()), (QList<int>{3, 4, 5}));
    const MarkdownDocument bullets(QByteArray("- a\n- b\n"));
    EXPECT_EQ(ListItems::itemNumbers(bullets.blocks().first(), bullets.source().bytes()), (QList<int>{0, 0}));
}

// Returns the mark of each task with its brackets, by widening the one-byte range by a byte on
// both sides: {3, 4} reads bytes 2 to 5, "[ ]". The checks in the loop make sure both neighbours
// exist.
std::vector<std::string> markedBytes(const MarkdownDocument &document)
{
    std::vector<std::string> marks;
    const QByteArray &bytes = document.source().bytes();
    for (const ByteRange &range : TaskMarkers::ranges(document)) {
        EXPECT_EQ(range.size(), 1);
        EXPECT_GE(range.start, 1);
        EXPECT_LT(range.end, bytes.size());
        marks.push_back(bytes.mid(range.start - 1, 3).toStdString());
    }
    return marks;
}

// Counts tasks as the block parser sees them, independently of TaskMarkers, so the two can be
// compared. An unchecked box counts too: the test is whether checked has a value, not whether it
// is true.
qsizetype taskItemCount(const MarkdownDocument &document)
{
    qsizetype count = 0;
    for (const MarkdownBlock *block : document.allBlocks())
        count += block->kind.is(MarkdownBlock::Kind::Tag::listItem) && block->kind.checked.has_value();
    return count;
}

TEST(TaskMarkers, RangesOfMarksInPageOrder)
{
    const MarkdownDocument document(QByteArray("- [ ] a\n- b\n- [x] c\n  - [X] d\n"));
    const auto ranges = TaskMarkers::ranges(document);
    // The lines start at 0, 8, 12 and 20. The marks sit three bytes into an item, so they are at
    // 3, 12 + 3 = 15 and, with two more for the indent, 20 + 5 = 25.
    EXPECT_EQ(ranges, (QList<ByteRange>{{3, 4}, {15, 16}, {25, 26}}));
    EXPECT_EQ(markedBytes(document), (std::vector<std::string>{"[ ]", "[x]", "[X]"}));
}

// The count catches a mark that was missed or invented, and the marked bytes catch a range that is
// shifted by quote markers. The last item starts with a bracket but is no task.
TEST(TaskMarkers, AgreeWithTheBlockParserInsideAndOutsideQuotes)
{
    const MarkdownDocument document(
        QByteArray("> - [ ] quoted\n> - [x] done\n\n- [X] top\n- [ ] also\n\n> > - [x] deep\n> >   - [ ] nested\n"
                   "\n> - [link] not a task\n"));
    EXPECT_EQ(taskItemCount(document), 6);
    EXPECT_EQ(markedBytes(document), (std::vector<std::string>{"[ ]", "[x]", "[X]", "[ ]", "[x]", "[ ]"}));
}

TEST(TaskMarkers, CrOnlyPage)
{
    const MarkdownDocument document(QByteArray("- [ ] a\r- [x] b\r> - [X] c\r"));
    EXPECT_EQ(taskItemCount(document), 3);
    EXPECT_EQ(markedBytes(document), (std::vector<std::string>{"[ ]", "[x]", "[X]"}));
}

} // namespace
