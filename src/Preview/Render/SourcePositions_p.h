#pragma once

#include "MarkdownCore/LineTable.h"
#include "Platform/MarkdownTree.h"
#include "Preview/Render/BreakChain.h"
#include "MarkdownCore/ByteRange.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace Tarvel {

// Where the parsed text of the block being built stands in the page: maps the parse's
// lines and columns (from 1) to page byte offsets. The page walk sets the block, the
// container builder the inline block and its break chain, the block builder a task
// item's shift and the table builder a cell's escaped pipes; every builder reads it.
class SourcePositions
{
public:
    using Position = MarkdownNode::Position;

    explicit SourcePositions(const QByteArray &bytes) : m_bytes(bytes) {}

    // Page offset of a position of the parsed text.
    std::optional<qint64> sourceOffset(qint64 line, qint64 column) const
    {
        const qint64 offset = offsetOrNone(line, column);
        return offset == noOffset ? std::nullopt : std::optional<qint64>(offset);
    }
    std::optional<qint64> sourceOffset(const Position &position) const { return sourceOffset(position.line, position.column); }
    // The same as a plain number, noOffset for none: returned in a register, where
    // the optional is not.
    static constexpr qint64 noOffset = std::numeric_limits<qint64>::min();
    qint64 offsetOrNone(qint64 line, qint64 column) const;
    std::optional<ByteRange> byteRange(const MarkdownNode &node) const;
    // Where the text of a continuation line starts: after its blanks and ">" markers.
    qsizetype continuationContentStart(qsizetype line) const;

    // The lines of the block being built, and its bounds in the page.
    std::optional<LineTable> lineTable;
    qsizetype blockStart = 0;
    qsizetype blockEnd = 0;
    std::optional<BreakChain> breakChain;
    // For the paragraph or heading whose inline positions are mapped: its first line
    // and the column the library gives the start of the text of each later line. It
    // counts those columns from that one column through the text after the
    // indentation and quote markers it strips, however far the line is indented.
    std::optional<Position> inlineBlock;
    // In a task item's first paragraph: the line after which columns count the
    // checkbox too, and by how many.
    std::optional<std::pair<qint64, qint64>> taskShift;
    // In a table cell: the page offsets of the backslashes that escape its pipes,
    // which the library's columns leave out.
    QList<qsizetype> cellEscapes;

private:
    const QByteArray &m_bytes;
};

// Inline: the walk asks for several offsets per text.
inline qint64 SourcePositions::offsetOrNone(qint64 line, qint64 column) const
{
    if (!lineTable || line > lineTable->lineCount())
        return noOffset;
    if (taskShift && taskShift->first < line)
        column = std::max<qint64>(column - taskShift->second, 1);
    const std::optional<qint64> chained = breakChain ? breakChain->offset(line, column, *lineTable) : std::nullopt;
    qint64 offset = 0;
    if (chained)
        offset = *chained;
    else if (lineTable->lineCount() == 0)
        offset = lineTable->count;
    else if (line < 1)
        offset = lineTable->lineStart(0);
    else if (inlineBlock && line > inlineBlock->line && !taskShift)
        offset = std::min<qint64>(continuationContentStart(line - 1) + std::max<qint64>(column - inlineBlock->column, 0),
                                  lineTable->count);
    else
        offset = std::min<qint64>(lineTable->lineStart(line - 1) + std::max<qint64>(column - 1, 0), lineTable->count);
    for (qsizetype escape : cellEscapes) {
        if (escape < offset)
            offset += 1;
    }
    return offset > blockEnd ? noOffset : offset;
}

} // namespace Tarvel
