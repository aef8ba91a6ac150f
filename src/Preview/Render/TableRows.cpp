#include "Preview/Render/PageBuilder_p.h"

#include "MarkdownCore/MarkdownTable.h"

namespace Tarvel {

// A row's cells are parsed from its own line under the table's header and delimiter,
// which give the columns and alignments: the header, the delimiter and the new rows,
// one after another, are parsed alone, and the line table maps each of their lines to
// where it stands in the page, so that every position comes out as in a parse of
// the whole block.
std::optional<RenderBlock::Table> PageBuilder::renderTableRows(const MarkdownBlock &block, const TableRowEdit &edit)
{
    if (edit.newRows.isEmpty() || edit.header.end > bytes.size() || edit.newRows.last().end > block.range.end)
        return std::nullopt;
    const qsizetype rowsStart = edit.newRows.first().start;
    const qsizetype rowsEnd = edit.newRows.last().end;
    QByteArray text;
    text.reserve(edit.header.size() + edit.delimiter.size() + (rowsEnd - rowsStart) + 4);
    text.append(pageBytes(edit.header.start, edit.header.end));
    text.append('\n');
    text.append(pageBytes(edit.delimiter.start, edit.delimiter.end));
    text.append('\n');
    text.append(pageBytes(rowsStart, rowsEnd));
    text.append("\n\n");
    const MarkdownTree tree = parseForRender(text, text.contains('[') ? &references() : nullptr);
    const MarkdownNode table = tree.root().firstChild();
    if (table.type() != MarkdownNode::Type::Table || table.next())
        return std::nullopt;
    qsizetype rowNodes = 0;
    for (MarkdownNode row = table.firstChild(); row; row = row.next())
        ++rowNodes;
    if (rowNodes != 1 + edit.newRows.size())
        return std::nullopt;

    LineTable lines;
    lines.starts.reserve(2 + edit.newRows.size());
    lines.contentEnds.reserve(2 + edit.newRows.size());
    for (const ByteRange line : {edit.header, edit.delimiter}) {
        lines.starts.append(line.start);
        lines.contentEnds.append(line.end);
    }
    for (const ByteRange &line : edit.newRows) {
        lines.starts.append(line.start);
        lines.contentEnds.append(line.end);
    }
    lines.count = block.range.end;

    // The page's table reader gives the cells their bytes; it refuses a table whose
    // header and delimiter split into different numbers of cells.
    QList<MarkdownTable::Row> rows;
    const MarkdownTable::Row header = MarkdownTable::readRow(bytes, edit.header);
    if (header.cells.size() == MarkdownTable::readRow(bytes, edit.delimiter).cells.size()) {
        rows.reserve(1 + edit.newRows.size());
        rows.append(header);
        for (const ByteRange &line : edit.newRows)
            rows.append(MarkdownTable::readRow(bytes, line));
    }

    positions.lineTable = std::move(lines);
    positions.blockStart = block.range.start;
    positions.blockEnd = block.range.end;
    RenderBlock::Table result = tableBuilder.renderTable(table, rows);
    positions.lineTable.reset();
    return result;
}

} // namespace Tarvel
