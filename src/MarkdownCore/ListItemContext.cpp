/*
 * Finds the deepest list item around a byte offset and gathers the facts of its first line. A
 * depth-first walk over the block tree, with its own stack, keeps the latest matching item as a
 * candidate of plain pointers. Blocks are copied into the result only after the walk, and the
 * marker and checkbox are then read from the page bytes by ListItems::parseLine.
 */
#include "MarkdownCore/ListItemContext.h"

#include "MarkdownCore/ListItems.h"
#include "MarkdownCore/MarkdownDocument.h"

#include <vector>

namespace Tarvel {

std::optional<ListItemContext> ListItemContext::at(qsizetype offset, const MarkdownDocument &document)
{
    using Tag = MarkdownBlock::Kind::Tag;
    // One row of siblings under way. list is set only while the row holds a list's children;
    // parentItem and inQuote are inherited from the levels above.
    struct Level
    {
        const QList<MarkdownBlock> *blocks;
        qsizetype next;
        const MarkdownBlock *list;
        const MarkdownBlock *parentItem;
        bool inQuote;
    };
    struct Candidate
    {
        const MarkdownBlock *item;
        const MarkdownBlock *list;
        qsizetype index;
        const MarkdownBlock *parentItem;
        bool inQuote;
    };
    std::optional<Candidate> found;
    std::vector<Level> stack{{&document.blocks(), 0, nullptr, nullptr, false}};
    while (!stack.empty()) {
        Level &level = stack.back();
        if (level.next == level.blocks->size()) {
            stack.pop_back();
            continue;
        }
        // Advanced before any push, so the walk resumes at the next sibling once the children are
        // done.
        const qsizetype index = level.next++;
        const MarkdownBlock &block = (*level.blocks)[index];
        // Both ends count, so with items at 0–5 and 5–9, offset 5 matches both and the second
        // replaces the first. A block that misses takes its whole subtree out of the walk.
        if (offset < block.range.start || offset > block.range.end)
            continue;
        const Level current = level; // the push below may move the stack
        switch (block.kind.tag) {
        case Tag::list: stack.push_back({&block.children, 0, &block, current.parentItem, current.inQuote}); break;
        case Tag::listItem:
            if (current.list) {
                found = Candidate{&block, current.list, index, current.parentItem, current.inQuote};
                // The item becomes the parent for lists inside it; list is null until such a list
                // is entered.
                stack.push_back({&block.children, 0, nullptr, &block, current.inQuote});
            }
            break;
        case Tag::alert:
        case Tag::quote: stack.push_back({&block.children, 0, nullptr, current.parentItem, true}); break;
        default: break;
        }
    }
    if (!found)
        return std::nullopt;

    const QByteArray &bytes = document.source().bytes();
    ListItemContext context;
    context.item = *found->item;
    context.list = *found->list;
    context.index = found->index;
    if (found->parentItem)
        context.parentItem = *found->parentItem;
    context.inQuote = found->inQuote;
    // Clamping keeps the byte reads below within the page.
    const qsizetype start = std::clamp<qsizetype>(found->item->range.start, 0, bytes.size());
    qsizetype lineStart = start;
    while (lineStart > 0 && bytes[lineStart - 1] != '\n' && bytes[lineStart - 1] != '\r')
        --lineStart;
    context.lineStart = lineStart;
    // For "> - a" at the start of a page the item starts at 2 and its line at 0, so indent is 2.
    context.indent = start - lineStart;
    // parseLine needs an offset inside the bytes; an item at the very end keeps the default marker
    // and zero offsets.
    if (start < bytes.size()) {
        const ListItems::Line line = ListItems::parseLine(start, bytes, found->item->kind.checked.has_value());
        context.marker = line.marker;
        context.markerEnd = line.markerEnd;
        context.checkbox = line.checkbox;
        context.contentStart = line.contentStart;
    }
    return context;
}

std::ostream &operator<<(std::ostream &out, const ListItemContext::Marker &marker)
{
    if (marker.tag == ListItemContext::Marker::Tag::ordered)
        return out << "ordered(" << marker.number << marker.delimiter << ')';
    // std::hex stays set on a stream, so it is switched back to decimal for later output.
    return out << "bullet(U+" << std::hex << uint32_t(marker.bullet) << std::dec << ')';
}

} // namespace Tarvel
