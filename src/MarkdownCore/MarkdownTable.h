#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <ostream>

namespace Tarvel {

struct MarkdownBlock;

// The byte map of one pipe table block, read from the page bytes alone. Offsets are
// UTF-8 byte offsets into the page, ranges half-open; no range includes a line break.
struct MarkdownTable
{
    enum class Alignment { none, left, center, right };

    struct Cell
    {
        ByteRange range;   // between its separators, blanks included
        ByteRange content; // without surrounding spaces and tabs; empty for a blank cell
        friend bool operator==(const Cell &, const Cell &) = default;
        friend void PrintTo(const Cell &cell, std::ostream *out) { *out << cell.range << '/' << cell.content; }
    };

    struct Row
    {
        ByteRange line;   // the whole line
        ByteRange prefix; // container prefix and indentation before the first pipe or text
        bool leadingPipe = false;
        bool trailingPipe = false; // an unescaped pipe ends the row
        QList<Cell> cells;         // at least one
        friend bool operator==(const Row &, const Row &) = default;
    };

    Row header;
    Row delimiter;
    QList<Row> body; // ragged rows keep their own cell counts
    QList<Alignment> alignments; // one per header cell
    ByteRange range; // first line's start (container prefix included) to the last line's end

    // None when the block is not a table block or its lines are not a pipe table.
    static std::optional<MarkdownTable> fromBlock(const MarkdownBlock &block, const QByteArray &bytes);

    // One line of a table as fromBlock splits it: line is the line without its break,
    // prefixLength the length of the container prefix it starts with.
    static Row readRow(const QByteArray &bytes, ByteRange line, qsizetype prefixLength = 0);

    // The header followed by the body rows.
    QList<Row> rows() const;
    qsizetype columnCount() const { return header.cells.size(); }

    friend bool operator==(const MarkdownTable &, const MarkdownTable &) = default;
};

std::ostream &operator<<(std::ostream &out, const MarkdownTable::Row &row);

} // namespace Tarvel
