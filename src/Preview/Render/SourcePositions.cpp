#include "Preview/Render/SourcePositions_p.h"

namespace Tarvel {

qsizetype SourcePositions::continuationContentStart(qsizetype line) const
{
    qsizetype at = lineTable->lineStart(line);
    const qsizetype end = lineTable->contentEnd(line);
    while (at < end && (m_bytes[at] == ' ' || m_bytes[at] == '\t' || m_bytes[at] == '>'))
        ++at;
    return at;
}

std::optional<ByteRange> SourcePositions::byteRange(const MarkdownNode &node) const
{
    const auto range = node.sourceRangeWithDelimiters();
    if (!range)
        return std::nullopt;
    const auto start = sourceOffset(range->start);
    const auto end = sourceOffset(range->end);
    if (!start || !end || *end < *start)
        return std::nullopt;
    ByteRange result{*start, *end};
    // Inside a quote or a list item the library places an angle autolink as if its
    // block began the line; its text is placed right, and the brackets stand around it.
    if (node.type() == MarkdownNode::Type::Link
        && (result.start >= m_bytes.size() || (m_bytes[result.start] != '<' && m_bytes[result.start] != '['))) {
        const MarkdownNode text = node.firstChild();
        const auto inside = text.type() == MarkdownNode::Type::Text && !text.next() ? byteRange(text) : std::nullopt;
        if (inside && inside->start >= 1 && inside->end < m_bytes.size() && m_bytes[inside->start - 1] == '<'
            && m_bytes[inside->end] == '>')
            return ByteRange{inside->start - 1, inside->end + 1};
    }
    // Before a line break the library's text range covers the blanks that it
    // strips from the text itself; those belong to the break.
    if (node.type() == MarkdownNode::Type::Text) {
        const MarkdownNode::Type next = node.next().type();
        const QByteArrayView literal = node.literalView();
        if ((next == MarkdownNode::Type::SoftBreak || next == MarkdownNode::Type::LineBreak)
            && !literal.endsWith(' ') && !literal.endsWith('\t')) {
            while (result.end > result.start && (m_bytes[result.end - 1] == ' ' || m_bytes[result.end - 1] == '\t'))
                --result.end;
        }
    }
    return result;
}

} // namespace Tarvel
