/*
 * Builds byte-level edits that put a whole Markdown block into a page or take one out, keeping one
 * blank line between neighbours. For an insertion the offset is first moved out of any block's
 * inside, then the line breaks already on both sides are counted and the missing ones added. For a
 * removal the block's range is widened by one neighbouring blank line and cut. The functions parse
 * the bytes they are given afresh, so an offset must belong to that same state of the page.
 */
#include "Preview/Editing/AttachmentInsertion.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/PageBytes.h"

#include <algorithm>

namespace Tarvel {

using namespace PageBytes;

qsizetype nextLineStart(qsizetype offset, const QByteArray &bytes)
{
    if (offset >= bytes.size())
        return offset;
    for (qsizetype i = std::max<qsizetype>(offset, 0); i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            return i + 1;
        // A CR needs a look ahead: in "a\r\nb" the CR at 1 has its LF, giving 3, while in "a\rb"
        // the result is 2.
        if (bytes[i] == '\r')
            return i + 1 < bytes.size() && bytes[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return bytes.size();
}

bool restOfLineIsBlank(qsizetype offset, const QByteArray &bytes)
{
    qsizetype i = std::max<qsizetype>(offset, 0);
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t'))
        ++i;
    return i >= bytes.size() || isLineBreakByte(bytes[i]);
}

qsizetype contentEnd(const ByteRange &range, const QByteArray &bytes)
{
    const qsizetype start = std::clamp<qsizetype>(range.start, 0, bytes.size());
    // The end is clamped against the already clamped start, so a reversed range becomes an empty
    // one.
    qsizetype end = std::clamp<qsizetype>(range.end, start, bytes.size());
    while (end > start && isLineBreakByte(bytes[end - 1]))
        --end;
    return end;
}

namespace AttachmentInsertion {

namespace {

// Line breaks in the run of break bytes ending at index (backwards) or starting at it.
qsizetype breaksBefore(qsizetype index, const QByteArray &bytes)
{
    qsizetype count = 0;
    qsizetype i = index;
    while (i > 0 && isLineBreakByte(bytes[i - 1])) {
        // Going backwards the LF is met first, so its CR is taken in the same step: "a\r\n\r\n"
        // counts as 2 breaks, not 4.
        if (bytes[i - 1] == '\n' && i >= 2 && bytes[i - 2] == '\r')
            --i;
        --i;
        ++count;
    }
    return count;
}

// The flag is true when nothing but line breaks follows up to the end of the page, or nothing at
// all.
std::pair<qsizetype, bool> breaksAfter(qsizetype index, const QByteArray &bytes)
{
    qsizetype count = 0;
    qsizetype i = index;
    while (i < bytes.size() && isLineBreakByte(bytes[i])) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        ++i;
        ++count;
    }
    return {count, i >= bytes.size()};
}

} // namespace

qsizetype insertionOffset(qsizetype caret, const QByteArray &bytes)
{
    const MarkdownDocument document(bytes);
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.range.start <= caret && caret <= block.range.end)
            return block.range.start == block.range.end ? block.range.end : contentEnd(block.range, bytes);
    }
    return std::clamp<qsizetype>(caret, 0, bytes.size());
}

qsizetype insertionPoint(qsizetype offset, const QByteArray &bytes)
{
    const MarkdownDocument document(bytes);
    for (const MarkdownBlock &block : document.blocks()) {
        // Strict on both sides: an offset at a block's start stays there, so the new block lands
        // before it.
        if (block.range.start < offset && offset < block.range.end)
            return contentEnd(block.range, bytes);
    }
    const qsizetype c = std::clamp<qsizetype>(offset, 0, bytes.size());
    // Stepping back before the CR leaves the whole "\r\n" after the inserted text.
    if (c > 0 && c < bytes.size() && bytes[c - 1] == '\r' && bytes[c] == '\n')
        return c - 1;
    return c;
}

std::optional<ByteRange> blockRange(qsizetype offset, const QByteArray &bytes)
{
    const MarkdownDocument document(bytes);
    const QList<MarkdownBlock> &blocks = document.blocks();
    const auto found = std::find_if(blocks.begin(), blocks.end(), [&](const MarkdownBlock &block) {
        // The end is exclusive here, so an offset where two blocks touch selects the later one.
        return block.range.start <= offset && offset < block.range.end;
    });
    if (found == blocks.end())
        return std::nullopt;
    qsizetype start = found->range.start;
    qsizetype end = nextLineStart(contentEnd(found->range, bytes), bytes);
    // The blank line below goes first. In "A\n\nB\n\nC", B starts at 3, its line ends at 5 and the
    // blank line at 6; cutting 3 to 6 leaves "A\n\nC".
    if (end < bytes.size() && restOfLineIsBlank(end, bytes)) {
        end = nextLineStart(end, bytes);
    } else if (start > 0) {
        // The line ended by the break directly before start.
        qsizetype lineEnd = start - 1;
        if (bytes[lineEnd] == '\n' && lineEnd > 0 && bytes[lineEnd - 1] == '\r')
            --lineEnd;
        if (isLineBreakByte(bytes[start - 1])) {
            qsizetype lineStart = lineEnd;
            while (lineStart > 0 && !isLineBreakByte(bytes[lineStart - 1]))
                --lineStart;
            // With no blank line below, the one above goes instead: "A\n\nB\n" is cut from 2 to 5,
            // leaving "A\n". A line with text above is kept.
            if (restOfLineIsBlank(lineStart, bytes))
                start = lineStart;
        }
    }
    return ByteRange{start, end};
}

ListEditing::Edit insertBlock(const QString &markdown, qsizetype offset, const QByteArray &bytes,
                              const QString &lineEnding, const QString &actionName)
{
    return insertBlock(markdown.toUtf8(), offset, bytes, lineEnding, actionName);
}

ListEditing::Edit insertBlock(const QByteArray &block, qsizetype offset, const QByteArray &bytes,
                              const QString &lineEnding, const QString &actionName)
{
    const qsizetype index = insertionPoint(offset, bytes);
    const QByteArray ending = lineEnding.toUtf8();
    QByteArray before;
    // Two breaks in a row make one blank line, so only the shortfall from 2 is added. At the page
    // start none is needed.
    if (index > 0)
        before = ending.repeated(std::max<qsizetype>(0, 2 - breaksBefore(index, bytes)));
    QByteArray after;
    if (index == bytes.size()) {
        after = ending;
    } else {
        const auto [count, reachesEnd] = breaksAfter(index, bytes);
        // When only breaks follow, they already close the page, and adding more would leave blank
        // lines at its end.
        if (!reachesEnd)
            after = ending.repeated(std::max<qsizetype>(0, 2 - count));
    }
    ListEditing::Edit edit;
    edit.bytes = bytes.left(index) + before + block + after + bytes.mid(index);
    // The caret lands on the first byte of the block, past the added breaks.
    edit.caret = index + before.size();
    edit.actionName = actionName;
    return edit;
}

std::optional<ListEditing::Edit> removeBlock(qsizetype offset, const QByteArray &bytes, const QString &actionName)
{
    const auto range = blockRange(offset, bytes);
    if (!range)
        return std::nullopt;
    ListEditing::Edit edit;
    edit.bytes = bytes.left(range->start) + bytes.mid(range->end);
    edit.caret = std::min<qsizetype>(range->start, edit.bytes.size());
    edit.actionName = actionName;
    return edit;
}

} // namespace AttachmentInsertion

} // namespace Tarvel
