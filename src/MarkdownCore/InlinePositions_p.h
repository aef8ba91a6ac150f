#pragma once

#include "MarkdownCore/LineTable.h"
#include "Platform/MarkdownTree.h"

#include <QByteArray>

#include <optional>

namespace Tarvel {

// Byte offsets of the library's inline positions. On a continuation line of a
// paragraph or heading the library counts columns from the paragraph's first column
// as if the line's indentation and quote markers were not there; origin (the
// paragraph's start, from contentOrigin) lets such positions be mended.
class InlinePositions
{
public:
    using Position = MarkdownNode::Position;

    // Tree line n is table line n + lineOffset - 1; offsets never pass cap.
    InlinePositions(const QByteArray &bytes, const LineTable &lines, qsizetype lineOffset, qsizetype cap)
        : m_bytes(bytes), m_lines(lines), m_lineOffset(lineOffset), m_cap(cap)
    {
    }

    // The start of the nearest enclosing paragraph or heading; none inside table
    // cells and other blocks, whose positions need no mending.
    static std::optional<Position> contentOrigin(const MarkdownNode &node);

    // A line below 1 maps to the first line's start; column 0 (reported for a "www."
    // autolink at a line start) counts as column 1.
    qsizetype offsetOf(Position position, std::optional<Position> origin) const;

    // Index into the line table of a tree line, or none outside the table.
    std::optional<qsizetype> lineIndex(int treeLine) const;

private:
    qsizetype continuationContentStart(qsizetype line) const;

    const QByteArray &m_bytes;
    const LineTable &m_lines;
    qsizetype m_lineOffset;
    qsizetype m_cap;
};

} // namespace Tarvel
