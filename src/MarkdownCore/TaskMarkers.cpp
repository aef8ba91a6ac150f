/*
 * Walks the block tree with an explicit stack and looks in the first line of each list item that
 * has a checked state for the one byte between its box's brackets.
 */
#include "MarkdownCore/TaskMarkers.h"

#include "MarkdownCore/MarkdownDocument.h"

#include <vector>

namespace Tarvel {

namespace TaskMarkers {

QList<ByteRange> ranges(const MarkdownDocument &document)
{
    QList<ByteRange> result;
    const QByteArray &bytes = document.source().bytes();
    // Depth first in page order; only lists, items, quotes and alerts hold children.
    std::vector<const MarkdownBlock *> pending;
    const QList<MarkdownBlock> &top = document.blocks();
    for (auto it = top.crbegin(); it != top.crend(); ++it) {
        if (!it->children.isEmpty())
            pending.push_back(&*it);
    }
    while (!pending.empty()) {
        const MarkdownBlock *block = pending.back();
        pending.pop_back();
        for (auto it = block->children.crbegin(); it != block->children.crend(); ++it)
            pending.push_back(&*it);
        if (!block->kind.is(MarkdownBlock::Kind::Tag::listItem) || !block->kind.checked)
            continue;
        const qsizetype end = std::min(block->range.end, bytes.size());
        for (qsizetype i = std::max<qsizetype>(block->range.start, 0); i < end; ++i) {
            // An item's range can span nested items, so going past its first line could take a
            // child's box for its own.
            if (bytes[i] == '\n' || bytes[i] == '\r')
                break;
            // For "- [x] a" starting at byte 0, i is 2 and the range is {3, 4}, just the "x".
            if (bytes[i] == '[' && i + 2 < end && bytes[i + 2] == ']') {
                result.append({i + 1, i + 2});
                break;
            }
        }
    }
    return result;
}

} // namespace TaskMarkers
} // namespace Tarvel
