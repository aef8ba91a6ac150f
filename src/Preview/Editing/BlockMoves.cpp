/*
 * Reorders the blocks of a Markdown page by moving byte ranges of its source. For a single step,
 * siblings finds the list the block moves in, contentRange trims the block and its neighbour to
 * the bytes that may travel, and swapByteRanges exchanges them inside moveBlockBy. A drop at a
 * target goes through moveBlock instead, which takes the block out and inserts it again by way of
 * AttachmentInsertion. Both return an edit with the page's new bytes and caret, or none when there
 * is nowhere to move to.
 */
#include "Preview/Editing/BlockMoves.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/AttachmentInsertion.h"

#include <QCoreApplication>

#include <algorithm>

namespace Tarvel {

// With a=0, b=1, c=3, d=5 the bytes "A\n\nBB" become "BB\n\nA": the middle [1, 3) stays between
// the two but shifts by the difference of their lengths.
std::optional<QByteArray> swapByteRanges(qsizetype a, qsizetype b, qsizetype c, qsizetype d,
                                         const QByteArray &bytes)
{
    // The chain of comparisons keeps every length below from going negative and every pointer
    // inside bytes.
    if (!(0 <= a && a <= b && b <= c && c <= d && d <= bytes.size()))
        return std::nullopt;
    QByteArray result;
    result.reserve(bytes.size());
    result.append(bytes.constData(), a);
    result.append(bytes.constData() + c, d - c);
    result.append(bytes.constData() + b, c - b);
    result.append(bytes.constData() + a, b - a);
    result.append(bytes.constData() + d, bytes.size() - d);
    return result;
}

namespace BlockMoves {

using Tag = MarkdownBlock::Kind::Tag;

namespace {

// Both ends count, so a caret right behind a block still belongs to it. Where two blocks touch,
// both hold the offset and the searches below take the earlier one.
bool holds(const MarkdownBlock &block, qsizetype offset)
{
    return block.range.start <= offset && offset <= block.range.end;
}

QList<MarkdownBlock> movableBlocks(const MarkdownDocument &document)
{
    const QList<MarkdownBlock> &all = document.blocks();
    // Most pages hold no block that stays: they share the document's list.
    if (std::all_of(all.cbegin(), all.cend(), isMovable))
        return all;
    QList<MarkdownBlock> blocks;
    for (const MarkdownBlock &block : all) {
        if (isMovable(block))
            blocks.append(block);
    }
    return blocks;
}

QString moveBlockName()
{
    return QCoreApplication::translate("Preview", "Move Block");
}

} // namespace

bool isMovable(const MarkdownBlock &block)
{
    return !block.kind.is(Tag::frontMatter) && !block.kind.is(Tag::linkReferenceDefinitions)
        && !block.kind.is(Tag::raw);
}

// Starts with the movable top-level blocks and replaces the result at each list level it gets down
// to, so the deepest item found wins. Index, siblings and parent are set together and describe the
// same level.
std::optional<Siblings> siblings(qsizetype offset, const MarkdownDocument &document)
{
    Siblings result;
    result.siblings = movableBlocks(document);
    const auto top = std::find_if(result.siblings.cbegin(), result.siblings.cend(),
                                  [offset](const MarkdownBlock &block) { return holds(block, offset); });
    if (top == result.siblings.cend())
        return std::nullopt;
    result.index = top - result.siblings.cbegin();
    MarkdownBlock taken = *top;
    // Down through list, item, nested list, item … as long as one holds the offset.
    while (taken.kind.is(Tag::list)) {
        const auto item = std::find_if(taken.children.cbegin(), taken.children.cend(),
                                       [offset](const MarkdownBlock &child) { return holds(child, offset); });
        // The offset is in the list but in none of its items: the result of the level above
        // stands.
        if (item == taken.children.cend())
            break;
        result.index = item - taken.children.cbegin();
        result.parent = taken;
        result.siblings = taken.children;
        // nested points into this copy, so it does not hang on the children of taken, which is
        // overwritten at the end of the loop.
        const MarkdownBlock itemBlock = *item;
        const auto nested = std::find_if(itemBlock.children.cbegin(), itemBlock.children.cend(),
                                         [offset](const MarkdownBlock &child) {
                                             return child.kind.is(Tag::list) && holds(child, offset);
                                         });
        if (nested == itemBlock.children.cend())
            break;
        taken = *nested;
    }
    return result;
}

// In the ordered list "1. A\n2. B" the items give [3, 4) and [8, 9). Swapping those yields "1.
// B\n2. A", with the numbers still in order.
ByteRange contentRange(const MarkdownBlock &block, const std::optional<MarkdownBlock> &parent,
                       const QByteArray &bytes)
{
    const qsizetype end = contentEnd(block.range, bytes);
    qsizetype start = std::clamp<qsizetype>(block.range.start, 0, end);
    if (parent && parent->kind.is(Tag::list) && parent->kind.list.tag == MarkdownBlock::ListKind::Tag::ordered) {
        qsizetype i = start;
        while (i < end && bytes[i] >= '0' && bytes[i] <= '9')
            ++i;
        if (i < end && (bytes[i] == '.' || bytes[i] == ')'))
            ++i;
        while (i < end && (bytes[i] == ' ' || bytes[i] == '\t'))
            ++i;
        start = i;
    }
    return {start, end};
}

std::optional<ListEditing::Edit> moveBlockBy(qsizetype offset, int direction, const QByteArray &bytes,
                                             std::optional<qsizetype> caret, const QString &actionName)
{
    if (direction != -1 && direction != 1)
        return std::nullopt;
    return moveBlockBy(offset, direction, MarkdownDocument(bytes), caret, actionName);
}

std::optional<ListEditing::Edit> moveBlockBy(qsizetype offset, int direction, const MarkdownDocument &document,
                                             std::optional<qsizetype> caret, const QString &actionName)
{
    if (direction != -1 && direction != 1)
        return std::nullopt;
    const QByteArray &bytes = document.source().bytes();
    const auto found = siblings(offset, document);
    if (!found)
        return std::nullopt;
    const qsizetype neighbourIndex = found->index + direction;
    if (neighbourIndex < 0 || neighbourIndex >= found->siblings.size())
        return std::nullopt;
    // Both ranges are trimmed under the same parent, so either both lose their number or neither
    // does.
    const ByteRange moved = contentRange(found->siblings[found->index], found->parent, bytes);
    const ByteRange neighbour = contentRange(found->siblings[neighbourIndex], found->parent, bytes);

    // The bytes between the two (blank lines, the neighbour's number) stay in place.
    const std::optional<QByteArray> swapped = direction < 0
        ? swapByteRanges(neighbour.start, neighbour.end, moved.start, moved.end, bytes)
        : swapByteRanges(moved.start, moved.end, neighbour.start, neighbour.end, bytes);
    if (!swapped)
        return std::nullopt;
    // Moving up, the block starts where the neighbour did. Moving down, it starts after the
    // neighbour's bytes and the gap: with [0, 1) and [3, 5) swapped that is 0 + 5 - 1 = 4.
    const qsizetype newStart = direction < 0 ? neighbour.start : moved.start + neighbour.end - moved.end;

    ListEditing::Edit edit;
    edit.bytes = *swapped;
    // The caret's distance is held between 0 and the block's length, so a caret in the item's
    // number goes to the start of the text and one behind the block to its end.
    edit.caret = caret ? newStart + std::min(moved.size(), std::max<qsizetype>(0, *caret - moved.start)) : newStart;
    edit.actionName = actionName;
    return edit;
}

std::optional<ListEditing::Edit> moveBlock(qsizetype start, qsizetype target, const QByteArray &bytes,
                                           const QString &lineEnding, std::optional<qsizetype> caret)
{
    const MarkdownDocument document(bytes);
    const QList<MarkdownBlock> &blocks = document.blocks();
    const auto block = std::find_if(blocks.cbegin(), blocks.cend(),
                                    [start](const MarkdownBlock &b) { return b.range.start == start; });
    if (block == blocks.cend() || !isMovable(*block))
        return std::nullopt;
    const qsizetype end = contentEnd(block->range, bytes);

    // A drop inside a block lands after it; nothing goes above the front matter.
    qsizetype point = AttachmentInsertion::insertionPoint(target, bytes);
    if (!blocks.isEmpty() && blocks.front().kind.is(Tag::frontMatter))
        point = std::max(point, contentEnd(blocks.front().range, bytes));

    // The block's own place reaches from the end of the previous movable block to the start of the
    // next one. Blocks that stay are passed over, so dropping just beyond one of them is no move
    // either.
    qsizetype lowest = 0;
    qsizetype highest = bytes.size();
    for (const MarkdownBlock &other : blocks) {
        if (!isMovable(other))
            continue;
        if (other.range.end <= start)
            lowest = contentEnd(other.range, bytes);
        else if (other.range.start > start) {
            highest = other.range.start;
            break;
        }
    }
    if (lowest <= point && point <= highest)
        return std::nullopt;

    const QByteArray movedText = bytes.mid(start, end - start);
    const auto removed = AttachmentInsertion::removeBlock(start, bytes, moveBlockName());
    if (!removed)
        return std::nullopt;
    // The insertion point was measured in the old bytes. If the block was cut out ahead of it, the
    // point moves back by as many bytes as the page lost, including line breaks removed along with
    // the block.
    const qsizetype insertion = start < point ? point - (bytes.size() - removed->bytes.size()) : point;
    ListEditing::Edit edit = AttachmentInsertion::insertBlock(movedText, insertion, removed->bytes, lineEnding, moveBlockName());
    if (edit.bytes == bytes)
        return std::nullopt;
    if (caret)
        edit.caret += std::min(end - start, std::max<qsizetype>(0, *caret - start));
    return edit;
}

} // namespace BlockMoves

} // namespace Tarvel
