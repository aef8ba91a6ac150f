#pragma once

#include "Platform/MarkdownTree.h"
#include "Preview/Render/RenderBlock.h"

namespace Tarvel {

class SourcePositions;
struct RenderSource;

// The kinds of code blocks, with the container of their text where its lines match
// the page's line for line.
class CodeBlockBuilder
{
public:
    CodeBlockBuilder(const RenderSource &source, const SourcePositions &positions)
        : m_source(source), m_positions(positions)
    {
    }

    RenderBlock::Kind codeKind(const MarkdownNode &code) const;

private:
    RenderBlock::CodePosition codePosition(const MarkdownNode &code) const;

    const RenderSource &m_source;
    const SourcePositions &m_positions;
};

} // namespace Tarvel
