#pragma once

#include "MarkdownCore/MarkdownBlock.h"

#include <utility>
#include <vector>

namespace Tarvel {

// Calls visit with every block of blocks and their descendants depth first, each
// followed by its descendants: the order of MarkdownDocument::allBlocks. Iterative, so
// deep nesting costs no stack.
template<class Visit>
void forEachBlock(const QList<MarkdownBlock> &blocks, Visit visit)
{
    std::vector<std::pair<const QList<MarkdownBlock> *, qsizetype>> stack{{&blocks, 0}};
    while (!stack.empty()) {
        auto &[list, index] = stack.back();
        if (index == list->size()) {
            stack.pop_back();
            continue;
        }
        const MarkdownBlock &block = (*list)[index++];
        visit(block);
        if (!block.children.isEmpty())
            stack.emplace_back(&block.children, 0);
    }
}

} // namespace Tarvel
