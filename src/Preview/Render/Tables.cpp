#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Render/PageBuilder_p.h"

#include <algorithm>

namespace Tarvel {

using ContainerTag = TextContainer::Kind::Tag;

const MarkdownBlock *RenderContext::tableBlockAt(qsizetype offset)
{
    if (!tableBlocksFound) {
        for (const MarkdownBlock *block : document.allBlocks()) {
            if (block->kind.is(MarkdownBlock::Kind::Tag::table))
                tableBlocks.append(block);
        }
        tableBlocksFound = true;
    }
    // Table blocks hold no blocks, so they never overlap: in depth-first order they
    // stand in page order, and only the last one starting at or before offset can
    // hold it.
    auto after = std::upper_bound(tableBlocks.cbegin(), tableBlocks.cend(), offset,
                                  [](qsizetype at, const MarkdownBlock *block) { return at < block->range.start; });
    if (after == tableBlocks.cbegin())
        return nullptr;
    const MarkdownBlock *block = *(after - 1);
    return offset < block->range.end ? block : nullptr;
}

// The rows (header first) of the page's table block that holds offset; none when
// no table block holds it or the page's table reader refuses it.
QList<MarkdownTable::Row> RenderContext::sourceRows(qsizetype offset)
{
    if (const MarkdownBlock *block = tableBlockAt(offset)) {
        if (const auto table = MarkdownTable::fromBlock(*block, document.source().bytes()))
            return table->rows();
    }
    return {};
}

// Cell bytes come from the page's table reader, not from the parser: the parser's
// cell positions do not see the backslashes that escape pipes.
RenderBlock::Table RenderContext::renderTable(const MarkdownNode &tableNode)
{
    RenderBlock::Table table;
    for (MarkdownNode::Alignment alignment : tableNode.tableAlignments()) {
        switch (alignment) {
        case MarkdownNode::Alignment::Center: table.alignments.append(RenderBlock::Table::Alignment::center); break;
        case MarkdownNode::Alignment::Right: table.alignments.append(RenderBlock::Table::Alignment::trailing); break;
        default: table.alignments.append(RenderBlock::Table::Alignment::leading); break;
        }
    }
    QList<MarkdownTable::Row> rows;
    const auto range = tableNode.sourceRange();
    if (const std::optional<qint64> start = range ? sourceOffset(range->start) : std::nullopt)
        rows = sourceRows(*start);

    auto plainRuns = [&](const MarkdownNode &cell) {
        linkCount = 0;
        QList<InlineRun> runs;
        qint64 tagStyles = 0;
        appendInlineRuns(cell, {}, std::nullopt, std::nullopt, tagStyles, runs);
        breakChain.reset();
        cellEscapes.clear();
        return mergedRuns(std::move(runs));
    };
    auto cellRuns = [&](const MarkdownNode &cell, qsizetype rowIndex, qsizetype column) {
        if (rowIndex >= rows.size() || column >= rows[rowIndex].cells.size())
            return plainRuns(cell);
        const ByteRange content = rows[rowIndex].cells[column].content;
        cellEscapes.clear();
        for (qsizetype p = content.start; p + 1 < content.end; ++p) {
            if (bytes[p] == '\\' && bytes[p + 1] == '|')
                cellEscapes.append(p);
        }
        const auto container = cellContainer(cell, content);
        if (!container)
            return plainRuns(cell);
        QList<InlineRun> runs = inlineRuns(cell, container);
        checkContainers(runs);
        if (runs.isEmpty()) {
            InlineRun empty(QString(), {});
            empty.container = container;
            runs.append(empty);
        }
        cellEscapes.clear();
        return runs;
    };

    qsizetype rowCount = 0;
    for (MarkdownNode row = tableNode.firstChild(); row; row = row.next())
        ++rowCount;
    table.rows.reserve(rowCount > 0 ? rowCount - 1 : 0);
    qsizetype bodyRow = 0;
    for (MarkdownNode row = tableNode.firstChild(); row; row = row.next()) {
        const bool header = row.isTableHeaderRow();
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

std::optional<TextContainer> RenderContext::cellContainer(const MarkdownNode &cell, ByteRange content)
{
    const TextContainer container(content, TextContainer::Kind::of(ContainerTag::cell), QString(), false);
    const MarkdownNode first = cell.firstChild();
    if (!first)
        return content.isEmpty() ? std::optional(container) : std::nullopt;
    const auto firstRange = first.sourceRangeWithDelimiters();
    const auto lastRange = cell.lastChild().sourceRangeWithDelimiters();
    if (!firstRange || !lastRange)
        return content.isEmpty() ? std::optional(container) : std::nullopt;
    const std::optional<qint64> start = sourceOffset(firstRange->start);
    const std::optional<qint64> end = sourceOffset(lastRange->end);
    if (!start || !end || *start != content.start || *end != content.end || !positionsAgree(cell))
        return std::nullopt;
    return container;
}

} // namespace Tarvel
