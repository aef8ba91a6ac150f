/*
 * Turns a parsed Markdown table node into a render table of alignments, header cells and body
 * rows, tying each cell's runs to page bytes where the two can be shown to match. The node's start
 * offset picks a table block, whose rows give the byte range of each cell; nodes and rows are then
 * paired by index alone. A cell whose positions disagree with its range still shows its text,
 * without a container. The escaped pipes of the cell in hand sit in the shared SourcePositions, so
 * they are set before its offsets are looked up and cleared before the next cell.
 */
#include "Preview/Render/TableBuilder_p.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Render/ContainerBuilder_p.h"
#include "Preview/Render/InlineRunBuilder_p.h"
#include "Preview/Render/RenderSource_p.h"
#include "Preview/Render/SourcePositions_p.h"

#include <algorithm>

namespace Tarvel {

using ContainerTag = TextContainer::Kind::Tag;

TableBuilder::TableBuilder(const RenderSource &source, SourcePositions &positions, InlineRunBuilder &runs,
                           const ContainerBuilder &containers)
    : m_source(source), m_positions(positions), m_runs(runs), m_containers(containers)
{
}

const MarkdownBlock *TableBuilder::tableBlockAt(qsizetype offset)
{
    // A flag rather than an empty list marks the search as done, so a page without tables is
    // walked once too. The list keeps pointers to the document's blocks and holds only while those
    // stay in place.
    if (!m_tableBlocksFound) {
        for (const MarkdownBlock *block : m_source.document.allBlocks()) {
            if (block->kind.is(MarkdownBlock::Kind::Tag::table))
                m_tableBlocks.append(block);
        }
        m_tableBlocksFound = true;
    }
    // Table blocks hold no blocks, so they never overlap: in depth-first order they
    // stand in page order, and only the last one starting at or before offset can
    // hold it.
    auto after = std::upper_bound(m_tableBlocks.cbegin(), m_tableBlocks.cend(), offset,
                                  [](qsizetype at, const MarkdownBlock *block) { return at < block->range.start; });
    // Nothing starts at or before offset, so stepping back from here would leave the list.
    if (after == m_tableBlocks.cbegin())
        return nullptr;
    const MarkdownBlock *block = *(after - 1);
    // With blocks at [10, 40) and [60, 90), offset 50 lands on the first block but lies past its
    // end, so the answer is null.
    return offset < block->range.end ? block : nullptr;
}

// The rows (header first) of the page's table block that holds offset; none when
// no table block holds it or the page's table reader refuses it.
QList<MarkdownTable::Row> TableBuilder::sourceRows(qsizetype offset)
{
    if (const MarkdownBlock *block = tableBlockAt(offset)) {
        if (const auto table = MarkdownTable::fromBlock(*block, m_source.document.source().bytes()))
            return table->rows();
    }
    return {};
}

// Cell bytes come from the page's table reader, not from the parser: the parser's
// cell positions do not see the backslashes that escape pipes.
RenderBlock::Table TableBuilder::renderTable(const MarkdownNode &tableNode)
{
    QList<MarkdownTable::Row> rows;
    const auto range = tableNode.sourceRange();
    // Without a start offset rows stays empty, and every cell below takes the plain path.
    if (const std::optional<qint64> start = range ? m_positions.sourceOffset(range->start) : std::nullopt)
        rows = sourceRows(*start);
    return renderTable(tableNode, rows);
}

// rows must come header first, as sourceRows gives them. It may be shorter than the node's own
// rows: cells beyond it become plain runs.
RenderBlock::Table TableBuilder::renderTable(const MarkdownNode &tableNode, const QList<MarkdownTable::Row> &rows)
{
    RenderBlock::Table table;
    for (MarkdownNode::Alignment alignment : tableNode.tableAlignments()) {
        switch (alignment) {
        case MarkdownNode::Alignment::Center: table.alignments.append(RenderBlock::Table::Alignment::center); break;
        case MarkdownNode::Alignment::Right: table.alignments.append(RenderBlock::Table::Alignment::trailing); break;
        default: table.alignments.append(RenderBlock::Table::Alignment::leading); break;
        }
    }

    // Also the way out when cellContainer refuses a cell, so the escapes noted for that cell are
    // dropped here.
    auto plainRuns = [&](const MarkdownNode &cell) {
        QList<InlineRun> runs = m_runs.looseRuns(cell);
        m_positions.cellEscapes.clear();
        return runs;
    };
    auto cellRuns = [&](const MarkdownNode &cell, qsizetype rowIndex, qsizetype column) {
        if (rowIndex >= rows.size() || column >= rows[rowIndex].cells.size())
            return plainRuns(cell);
        const ByteRange content = rows[rowIndex].cells[column].content;
        m_positions.cellEscapes.clear();
        // Notes the offset of each backslash, in ascending order: for a\|b starting at 20 that is
        // 21.
        for (qsizetype p = content.start; p + 1 < content.end; ++p) {
            if (m_source.bytes[p] == '\\' && m_source.bytes[p + 1] == '|')
                m_positions.cellEscapes.append(p);
        }
        const auto container = cellContainer(cell, content);
        if (!container)
            return plainRuns(cell);
        QList<InlineRun> runs = m_runs.inlineRuns(cell, container);
        m_containers.checkContainers(runs);
        // An empty cell has no run to carry its container, so an empty one is added to keep its
        // place in the page.
        if (runs.isEmpty()) {
            InlineRun empty(QString(), {});
            empty.container = container;
            runs.append(empty);
        }
        m_positions.cellEscapes.clear();
        return runs;
    };

    qsizetype rowCount = 0;
    for (MarkdownNode row = tableNode.firstChild(); row; row = row.next())
        ++rowCount;
    table.rows.reserve(rowCount > 0 ? rowCount - 1 : 0);
    qsizetype bodyRow = 0;
    for (MarkdownNode row = tableNode.firstChild(); row; row = row.next()) {
        const bool header = row.isTableHeaderRow();
        // The header takes index 0 and body rows count from 1, which matches the order of rows.
        const qsizetype rowIndex = header ? 0 : ++bodyRow;
        QList<QList<InlineRun>> cells;
        cells.reserve(table.alignments.size());
        qsizetype column = 0;
        for (MarkdownNode cell = row.firstChild(); cell; cell = cell.next(), ++column)
            cells.append(cellRuns(cell, rowIndex, column));
        if (header)
            table.header = cells;
        else
            table.rows.append(cells);
    }
    return table;
}

std::optional<TextContainer> TableBuilder::cellContainer(const MarkdownNode &cell, ByteRange content) const
{
    const TextContainer container(content, TextContainer::Kind::of(ContainerTag::cell), QString(), false);
    const MarkdownNode first = cell.firstChild();
    // A cell without nodes must have no bytes either, or the container would claim text that no
    // run shows.
    if (!first)
        return content.isEmpty() ? std::optional(container) : std::nullopt;
    const auto firstRange = first.sourceRangeWithDelimiters();
    const auto lastRange = cell.lastChild().sourceRangeWithDelimiters();
    if (!firstRange || !lastRange)
        return content.isEmpty() ? std::optional(container) : std::nullopt;
    const std::optional<qint64> start = m_positions.sourceOffset(firstRange->start);
    const std::optional<qint64> end = m_positions.sourceOffset(lastRange->end);
    // Both ends must match exactly: content [20, 24) with a first child at 21 gets no container.
    // The walk over all inline nodes comes last, once the cheap tests pass.
    if (!start || !end || *start != content.start || *end != content.end || !m_containers.positionsAgree(cell))
        return std::nullopt;
    return container;
}

} // namespace Tarvel
