/*
 * Splits the lines of a table block into cells, as byte ranges into the page and not as copied
 * text. fromBlock finds the container prefix, cuts the lines and hands them to splitRow, which
 * sets the outer pipes aside and has cellOf trim what lies between separators. The second line
 * supplies the alignments, and its cell count must equal the header's. readRow offers the same
 * splitting for a single line.
 */
#include "MarkdownCore/MarkdownTable.h"

#include "MarkdownCore/MarkdownBlock.h"

#include <algorithm>

namespace Tarvel {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

MarkdownTable::Cell cellOf(const QByteArray &bytes, qsizetype begin, qsizetype end)
{
    qsizetype first = begin;
    while (first < end && isBlank(bytes[first]))
        ++first;
    if (first == end) {
        // A blank cell gets an empty content range, placed after its first blank if it has two or
        // more: cell [10, 13) has its content at 11, cell [10, 11) at 10.
        const qsizetype at = end - begin >= 2 ? begin + 1 : begin;
        return {{begin, end}, {at, at}};
    }
    qsizetype last = end;
    while (last > first && isBlank(bytes[last - 1]))
        --last;
    return {{begin, end}, {first, last}};
}

// For "| a | b |" at offset 0 the cells are [1, 4) and [5, 8), with contents [2, 3) and [6, 7).
MarkdownTable::Row splitRow(const QByteArray &bytes, qsizetype start, qsizetype end, qsizetype prefixLength)
{
    MarkdownTable::Row row;
    row.line = {start, end};
    qsizetype at = start + prefixLength;
    while (at < end && isBlank(bytes[at]))
        ++at;
    // Nothing follows the prefix; one empty cell at the line's end keeps the rule that a row has
    // at least one.
    if (at >= end) {
        row.prefix = {start, end};
        row.cells.append(MarkdownTable::Cell{{end, end}, {end, end}});
        return row;
    }
    row.prefix = {start, at};
    row.leadingPipe = bytes[at] == '|';
    const qsizetype cellsBegin = row.leadingPipe ? at + 1 : at;

    qsizetype regionEnd = cellsBegin;
    if (cellsBegin < end) {
        qsizetype last = end;
        while (last > cellsBegin && isBlank(bytes[last - 1]))
            --last;
        if (last > cellsBegin) {
            regionEnd = last;
            if (bytes[last - 1] == '|') {
                qsizetype backslashes = 0;
                // Backslashes escape each other in pairs, so the last pipe closes the row after an
                // even number of them and is cell text after an odd number: "a\|" has no trailing
                // pipe, "a\\|" has one.
                while (last - 2 - backslashes >= cellsBegin && bytes[last - 2 - backslashes] == '\\')
                    ++backslashes;
                if (backslashes % 2 == 0) {
                    row.trailingPipe = true;
                    regionEnd = last - 1;
                }
            }
        }
    }

    // Every pipe may end a cell: room for them all, so that the row's list is cut once.
    row.cells.reserve(std::count(bytes.cbegin() + cellsBegin, bytes.cbegin() + regionEnd, '|') + 1);
    qsizetype cellBegin = cellsBegin;
    for (qsizetype i = cellsBegin; i < regionEnd; ++i) {
        if (bytes[i] == '\\') {
            ++i; // escapes the next byte; a final backslash stays in the last cell
        } else if (bytes[i] == '|') {
            row.cells.append(cellOf(bytes, cellBegin, i));
            cellBegin = i + 1;
        }
    }
    // The last cell has no separator inside the region to end it, so it is added here, even when
    // empty.
    row.cells.append(cellOf(bytes, cellBegin, regionEnd));
    return row;
}

MarkdownTable::Alignment alignmentOf(const QByteArray &bytes, ByteRange content)
{
    using Alignment = MarkdownTable::Alignment;
    if (content.isEmpty())
        return Alignment::none;
    // Just the first and last byte decide: ":--" is left, "--:" right, ":-:" center.
    const bool left = bytes[content.start] == ':';
    const bool right = bytes[content.end - 1] == ':';
    if (left && right)
        return Alignment::center;
    return left ? Alignment::left : right ? Alignment::right : Alignment::none;
}

} // namespace

std::optional<MarkdownTable> MarkdownTable::fromBlock(const MarkdownBlock &block, const QByteArray &bytes)
{
    if (!block.kind.is(MarkdownBlock::Kind::Tag::table) || block.range.isEmpty() || block.range.start < 0
        || block.range.end > bytes.size())
        return std::nullopt;
    // The block may start behind a container prefix such as "> ", so the search goes back to the
    // start of its line to learn that prefix.
    qsizetype lineStart = block.range.start;
    while (lineStart > 0 && bytes[lineStart - 1] != '\n' && bytes[lineStart - 1] != '\r')
        --lineStart;
    const QByteArrayView prefix(bytes.constData() + lineStart, block.range.start - lineStart);

    QList<Row> rows;
    rows.reserve(std::count(bytes.cbegin() + lineStart, bytes.cbegin() + block.range.end, '\n') + 1);
    for (qsizetype start = lineStart; start < block.range.end;) {
        qsizetype end = start;
        // Runs to the line's own end, not to the block's, so the last row is a whole line.
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        // The cells of a line are looked for behind prefix.size() bytes, which is right only if
        // the line repeats the first line's prefix byte for byte; any other line gives no table.
        if (end - start < prefix.size() || QByteArrayView(bytes.constData() + start, prefix.size()) != prefix)
            return std::nullopt;
        rows.append(splitRow(bytes, start, end, prefix.size()));
        if (end >= bytes.size())
            break;
        // Steps over CR LF as one break; otherwise its LF would be read as an empty row.
        start = end + ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);
    }
    if (rows.size() < 2)
        return std::nullopt;

    MarkdownTable table;
    for (const Cell &cell : rows[1].cells)
        table.alignments.append(alignmentOf(bytes, cell.content));
    if (table.alignments.size() != rows[0].cells.size())
        return std::nullopt;
    table.header = rows[0];
    table.delimiter = rows[1];
    table.body = rows.mid(2);
    table.range = {lineStart, rows.last().line.end};
    return table;
}

MarkdownTable::Row MarkdownTable::readRow(const QByteArray &bytes, ByteRange line, qsizetype prefixLength)
{
    return splitRow(bytes, line.start, line.end, prefixLength);
}

QList<MarkdownTable::Row> MarkdownTable::rows() const
{
    return QList<Row>{header} + body;
}

std::ostream &operator<<(std::ostream &out, const MarkdownTable::Row &row)
{
    out << "line " << row.line << " prefix " << row.prefix << (row.leadingPipe ? " |" : "") << " cells";
    for (const auto &cell : row.cells)
        out << ' ' << cell.range << '/' << cell.content;
    return out << (row.trailingPipe ? " |" : "");
}

} // namespace Tarvel
