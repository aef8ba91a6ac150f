/*
 * Edits Markdown lists directly in the page's bytes: items are inserted, removed, unwrapped into
 * plain text or extended with the paragraph below, and ordered lists get their numbers corrected.
 * Block ranges from a parse supply the offsets, so a parse describes the page only until the first
 * byte changes. The item edits that renumber therefore classify the list's numbering before
 * editing, and the renumbering step parses the edited bytes afresh to find the list around a given
 * offset. Caret and anchor are byte offsets moved along with each change.
 */
#include "Preview/Editing/ListOperations.h"

#include "MarkdownCore/ListItems.h"
#include "MarkdownCore/MarkdownBlock.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/PageBytes.h"

#include <vector>

namespace Tarvel {

using namespace PageBytes;

using Tag = MarkdownBlock::Kind::Tag;

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns 0 for an offset outside the bytes as well as for a non-digit, so callers can read 0 as
// "no number here".
qsizetype digitRunLength(qsizetype at, const QByteArray &bytes)
{
    qsizetype end = at;
    while (end >= 0 && end < bytes.size() && isDigit(bytes[end]))
        ++end;
    return end - at;
}

bool isOrderedList(const MarkdownBlock &block)
{
    return block.kind.tag == Tag::list && block.kind.list.tag == MarkdownBlock::ListKind::Tag::ordered;
}

// The length of the line break that ends at end ("\r\n" counts two), 0 when none.
} // namespace

// Maps an offset across the replacement of [lower, upper). With [2, 4) replaced by 5 bytes, offset
// 6 becomes 9, offset 2 stays, and offset 3, whose byte is gone, lands at 7, the end of the new
// text.
qsizetype adjustOffsetForReplacement(qsizetype offset, qsizetype lower, qsizetype upper, bool bias,
                                     qsizetype replacementLength)
{
    // A pure insertion exactly at the offset is ambiguous, and bias settles it: true puts the
    // offset after the inserted text, false leaves it before. This must come first, since the next
    // test would always push the offset on.
    if (lower == upper && offset == lower)
        return bias ? lower + replacementLength : offset;
    if (offset >= upper)
        return offset + replacementLength - (upper - lower);
    if (offset <= lower)
        return offset;
    return lower + replacementLength;
}

namespace ListEditing {

void PrintTo(const Numbering &numbering, std::ostream *out)
{
    switch (numbering.tag) {
    case Numbering::Tag::sequential: *out << "sequential(" << numbering.number << ')'; break;
    case Numbering::Tag::uniform: *out << "uniform(" << numbering.number << ')'; break;
    case Numbering::Tag::irregular: *out << "irregular"; break;
    }
}

// Bytes, caret and anchor change together here. The bounds refer to the bytes as they are now, so
// a caller using offsets from one parse has to apply its replacements from back to front.
void WorkingRecord::replace(qsizetype lower, qsizetype upper, const QByteArray &replacement, bool bias)
{
    bytes.replace(lower, upper - lower, replacement);
    caret = adjustOffsetForReplacement(caret, lower, upper, bias, replacement.size());
    if (anchor)
        anchor = adjustOffsetForReplacement(*anchor, lower, upper, bias, replacement.size());
}

// Numbers 3, 4, 5 are sequential from 3, 1, 1, 1 are uniform, and 1, 3 are irregular. Bullet lists
// and lists without items have no numbering.
std::optional<Numbering> numbering(const MarkdownBlock &list, const QByteArray &bytes)
{
    if (!isOrderedList(list) || list.children.isEmpty())
        return std::nullopt;
    const QList<int> numbers = ListItems::itemNumbers(list, bytes);
    const int first = numbers.first();
    const bool allEqual = std::all_of(numbers.begin(), numbers.end(), [first](int n) { return n == first; });
    // A single item is equal to itself, so two are required here; a lone item falls through and
    // counts as sequential.
    if (numbers.size() >= 2 && allEqual)
        return Numbering::uniform(first);
    for (qsizetype k = 0; k < numbers.size(); ++k) {
        if (numbers[k] != first + k)
            return Numbering::irregular();
    }
    return Numbering::sequential(first);
}

namespace {

// Renumbers with the caret and the anchor moved as a caret is: when after the item's
// first byte, by the digits' length change.
void renumberOffsets(QByteArray &bytes, qsizetype &caret, std::optional<qsizetype> &anchor,
                     const QList<qsizetype> &offsets, const std::optional<Numbering> &wanted)
{
    // An irregular list keeps the numbers it has.
    if (!wanted || wanted->tag == Numbering::Tag::irregular)
        return;
    for (const qsizetype offset : offsets) {
        // Parsed again for each offset, because the previous round may have changed digit lengths
        // and so shifted every later range.
        const MarkdownDocument document(bytes, true);
        const std::optional<MarkdownBlock> list = innermostOrderedList(offset, document.blocks());
        if (!list)
            continue;
        const QList<int> numbers = ListItems::itemNumbers(*list, bytes);
        // A sequential count starts from the number the first item has after the edit, not from
        // the one recorded in wanted.
        const int first = numbers.isEmpty() ? 1 : numbers.first();
        // Last item first: turning "9" into "10" shifts only what follows it, so the starts of the
        // items still to be visited stay valid.
        for (qsizetype k = list->children.size() - 1; k >= 0; --k) {
            const qsizetype start = list->children[k].range.start;
            const qsizetype digits = digitRunLength(start, bytes);
            if (digits == 0)
                continue;
            const qint64 number = wanted->tag == Numbering::Tag::sequential ? qint64(first) + k : wanted->number;
            const QByteArray text = QByteArray::number(number);
            if (bytes.mid(start, digits) == text)
                continue;
            bytes.replace(start, digits, text);
            const qsizetype change = text.size() - digits;
            if (caret > start)
                caret += change;
            if (anchor && *anchor > start)
                *anchor += change;
        }
    }
}

} // namespace

void renumber(QByteArray &bytes, qsizetype &caret, const QList<qsizetype> &offsets,
              const std::optional<Numbering> &numbering)
{
    std::optional<qsizetype> noAnchor;
    renumberOffsets(bytes, caret, noAnchor, offsets, numbering);
}

void renumber(WorkingRecord &record, const QList<qsizetype> &offsets, const std::optional<Numbering> &numbering)
{
    renumberOffsets(record.bytes, record.caret, record.anchor, offsets, numbering);
}

// Builds the marker for an item following this one. A bullet is copied with its spacing; "9.  "
// gives "10.  ", or "9.  " again in a uniform list. The sum is made in 64 bits so that the largest
// int cannot overflow.
QByteArray nextMarker(const ListItemContext &context, const QByteArray &bytes,
                      const std::optional<Numbering> &numbering)
{
    const qsizetype first = context.item.range.start;
    if (context.marker.tag == ListItemContext::Marker::Tag::bullet)
        return bytes.mid(first, context.markerEnd - first);
    const qint64 number = numbering && numbering->tag == Numbering::Tag::uniform
                              ? qint64(numbering->number)
                              : qint64(context.marker.number) + 1;
    // Skips the digits and the one-byte delimiter.
    const qsizetype spacingStart = first + digitRunLength(first, bytes) + 1;
    QByteArray marker = QByteArray::number(number);
    marker.append(context.marker.delimiter);
    const QByteArray spacing = bytes.mid(spacingStart, context.markerEnd - spacingStart);
    // Without a space after the delimiter the new marker would not start a list item.
    marker.append(spacing.isEmpty() ? QByteArray(" ") : spacing);
    return marker;
}

// The new text goes in after the line's existing prefix, which then serves the new item, while a
// copy of that prefix leads the item pushed down. "  2. x" becomes "  2. ", a line break and "  2.
// x" before renumbering. A task item gets an unchecked box.
Edit insertItemBefore(const ListItemContext &context, const QByteArray &bytes, qsizetype caret,
                      const QString &lineEnding)
{
    const qsizetype first = context.item.range.start;
    QByteArray inserted = bytes.mid(first, context.markerEnd - first);
    if (context.checkbox)
        inserted.append("[ ] ");
    inserted.append(lineEnding.toUtf8());
    inserted.append(bytes.mid(context.lineStart, first - context.lineStart));

    Edit edit;
    edit.bytes = bytes;
    edit.bytes.insert(first, inserted);
    edit.caret = caret + inserted.size();
    // Numbering is read from the untouched bytes: a lone "1." is sequential, but with its copied
    // marker the list would read 1, 1 and pass for uniform.
    renumber(edit.bytes, edit.caret, {first}, numbering(context.list, bytes));
    edit.actionName = QStringLiteral("Typing");
    return edit;
}

// Exactly one line break goes with the item. On the page's first line that is the break after it;
// elsewhere it is the one before, so the break after the item still ends the preceding line.
ByteRange itemRemovalRange(const ListItemContext &context, const QByteArray &bytes)
{
    const qsizetype upper = std::min<qsizetype>(context.item.range.end, bytes.size());
    if (context.lineStart == 0)
        return {0, upper + lineBreakLength(upper, bytes)};
    if (context.lineStart == 1)
        return {0, upper};
    return {context.lineStart - lineBreakLengthBefore(context.lineStart, bytes), upper};
}

Edit removeItem(const ListItemContext &context, const QByteArray &bytes)
{
    const ByteRange removed = itemRemovalRange(context, bytes);
    Edit edit;
    edit.bytes = bytes;
    edit.bytes.remove(removed.start, removed.size());
    edit.caret = removed.start;
    // One byte before the cut lies in what preceded the item, which leads the search to the list
    // that remains; the clamp covers a cut at the page's start.
    renumber(edit.bytes, edit.caret, {std::max<qsizetype>(removed.start - 1, 0)}, numbering(context.list, bytes));
    edit.actionName = QStringLiteral("Typing");
    return edit;
}

// Turns the item into plain text set off by blank lines: unwrapping the second of "1. a", "2. b",
// "3. c" leaves "b" with an empty line on either side. Replacements run from the item's end to its
// start, so offsets taken beforehand hold throughout.
void unwrapItem(const ListItemContext &context, WorkingRecord &record, const QString &lineEnding)
{
    const std::optional<Numbering> wanted = numbering(context.list, record.bytes);
    const QByteArray ending = lineEnding.toUtf8();
    const qsizetype upper = std::min<qsizetype>(context.item.range.end, record.bytes.size());
    // The false bias keeps a caret at the item's end with its text instead of moving it past the
    // added break.
    if (!context.isLastItem())
        record.replace(upper, upper, ending, false);

    const qsizetype width = context.contentStart - context.lineStart;
    const QList<qsizetype> starts = lineStarts(context.lineStart, upper, record.bytes);
    // Stops before index 0, the marker's own line, which is handled last. Other lines lose at most
    // the content column's width in spaces, and a line indented less loses just what it has.
    for (qsizetype k = starts.size() - 1; k >= 1; --k) {
        qsizetype end = starts[k];
        while (end < record.bytes.size() && end - starts[k] < width && record.bytes[end] == ' ')
            ++end;
        if (end > starts[k])
            record.replace(starts[k], end, {});
    }

    record.replace(context.lineStart, context.contentStart, context.index >= 1 ? ending : QByteArray());
    renumber(record, {std::max<qsizetype>(context.lineStart - 1, 0)}, wanted);
}

// Joins the paragraph to the end of container, dropping the bytes between them, with the caret at
// the seam. It yields nothing unless the top-level block directly after the item's own is a
// paragraph starting at or after container's end.
std::optional<Edit> mergeFollowingParagraph(const ListItemContext &context, const ByteRange &container,
                                            const MarkdownDocument &document, const QByteArray &bytes)
{
    const QList<MarkdownBlock> &blocks = document.blocks();
    const qsizetype first = context.item.range.start;
    for (qsizetype k = 0; k + 1 < blocks.size(); ++k) {
        if (!blocks[k].range.contains(first))
            continue;
        const MarkdownBlock &next = blocks[k + 1];
        if (next.kind.tag != Tag::paragraph || next.range.end > bytes.size() || container.end > next.range.start)
            return std::nullopt;
        // Later lines of the paragraph are indented by the marker's width so that they line up
        // with the item's content.
        const QByteArray moved = indentContinuationLines(bytes.mid(next.range.start, next.range.size()),
                                                         context.markerEnd - context.lineStart);
        Edit edit;
        edit.bytes = bytes;
        edit.bytes.replace(container.end, next.range.end - container.end, moved);
        edit.caret = container.end;
        edit.actionName = QStringLiteral("Typing");
        return edit;
    }
    return std::nullopt;
}

// The result always begins with start, even for an empty range. "\r\n" counts as one break, so
// "a\r\nb" gives 0 and 3, and a break that closes the range adds no start.
QList<qsizetype> lineStarts(qsizetype start, qsizetype end, const QByteArray &bytes)
{
    QList<qsizetype> starts{start};
    const qsizetype limit = std::min<qsizetype>(end, bytes.size());
    for (qsizetype at = std::max<qsizetype>(start, 0); at + 1 < limit; ++at) {
        const bool endsLine = bytes[at] == '\n' || (bytes[at] == '\r' && bytes[at + 1] != '\n');
        if (endsLine)
            starts.append(at + 1);
    }
    return starts;
}

std::optional<MarkdownBlock> innermostOrderedList(qsizetype offset, const QList<MarkdownBlock> &blocks)
{
    // Iterative: a block's children are searched first, then the block itself.
    struct Frame
    {
        const QList<MarkdownBlock> *blocks;
        qsizetype next;
        const MarkdownBlock *owner;
    };
    std::vector<Frame> stack{{&blocks, 0, nullptr}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.blocks->size()) {
            // The owner is copied out first because popping destroys the frame that the reference
            // names.
            const MarkdownBlock *owner = frame.owner;
            stack.pop_back();
            if (owner && isOrderedList(*owner))
                return *owner;
            continue;
        }
        const MarkdownBlock &block = (*frame.blocks)[frame.next++];
        // The end is widened by one, so an offset just past a block, such as on its line break,
        // still finds it.
        if (block.range.start <= offset && offset <= block.range.end + 1)
            stack.push_back({&block.children, 0, &block});
    }
    return std::nullopt;
}

QByteArray indentContinuationLines(const QByteArray &bytes, qsizetype count)
{
    const QByteArray spaces(count, ' ');
    QByteArray result;
    result.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        result.append(bytes[at]);
        // A lone "\r" as the last byte also counts as a break, so text ending in any break gains
        // trailing spaces.
        const bool endsLine =
            bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'));
        if (endsLine)
            result.append(spaces);
    }
    return result;
}

} // namespace ListEditing

} // namespace Tarvel
