#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/MarkdownTable.h"
#include "Platform/MarkdownTree.h"
#include "Preview/Render/RenderBlock.h"
#include "Preview/Render/TextContainer.h"

#include <QList>

#include <optional>

namespace Tarvel {

class ContainerBuilder;
class InlineRunBuilder;
class SourcePositions;
struct MarkdownBlock;
struct RenderSource;

// The tables of a page: alignments and the runs of each cell, with the cell's
// container where the page's table reader and the library agree on its bytes.
class TableBuilder
{
public:
    TableBuilder(const RenderSource &source, SourcePositions &positions, InlineRunBuilder &runs,
                 const ContainerBuilder &containers);

    RenderBlock::Table renderTable(const MarkdownNode &table);
    // The same with the page's source rows (header first) given; none gives no cell a container.
    RenderBlock::Table renderTable(const MarkdownNode &table, const QList<MarkdownTable::Row> &rows);

private:
    // The table block (at any depth) that holds a page offset, if any.
    const MarkdownBlock *tableBlockAt(qsizetype offset);
    QList<MarkdownTable::Row> sourceRows(qsizetype offset);
    std::optional<TextContainer> cellContainer(const MarkdownNode &cell, ByteRange content) const;

    const RenderSource &m_source;
    SourcePositions &m_positions;
    InlineRunBuilder &m_runs;
    const ContainerBuilder &m_containers;
    QList<const MarkdownBlock *> m_tableBlocks; // in depth-first order, found on first use
    bool m_tableBlocksFound = false;
};

} // namespace Tarvel
