#include "InlinePositions_p.h"

#include <algorithm>

namespace Tarvel {

std::optional<InlinePositions::Position> InlinePositions::contentOrigin(const MarkdownNode &node)
{
    for (MarkdownNode block = node.parent(); block; block = block.parent()) {
        if (!block.isBlock())
            continue;
        const auto type = block.type();
        if (type != MarkdownNode::Type::Paragraph && type != MarkdownNode::Type::Heading)
            return std::nullopt;
        if (const auto range = block.sourceRange())
            return range->start;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<qsizetype> InlinePositions::lineIndex(int treeLine) const
{
    const qsizetype index = treeLine + m_lineOffset - 1;
    if (index < 0 || index >= m_lines.lineCount())
        return std::nullopt;
    return index;
}

qsizetype InlinePositions::offsetOf(Position position, std::optional<Position> origin) const
{
    if (position.line < 1)
        return std::min(m_lines.lineStart(0), m_cap);
    const auto line = lineIndex(position.line);
    if (!line)
        return m_cap;
    qsizetype offset;
    if (origin && position.line > origin->line)
        offset = continuationContentStart(*line) + std::max(position.column - origin->column, 0);
    else
        offset = m_lines.lineStart(*line) + std::max(position.column - 1, 0);
    return std::min(offset, m_cap);
}

qsizetype InlinePositions::continuationContentStart(qsizetype line) const
{
    qsizetype at = m_lines.lineStart(line);
    const qsizetype end = m_lines.contentEnd(line);
    for (;;) {
        while (at < end && (m_bytes[at] == ' ' || m_bytes[at] == '\t'))
            ++at;
        if (at >= end || m_bytes[at] != '>')
            return at;
        ++at;
    }
}

} // namespace Tarvel
