#pragma once

#include <QByteArray>
#include <QList>

namespace Tarvel {

// The lines of a byte range: where each starts and where its content ends before
// its line break. LF, CR LF and a lone CR all end a line. A range that ends with a
// break has no empty last line; an empty range has one empty line at its start.
struct LineTable
{
    QList<qsizetype> starts;
    QList<qsizetype> contentEnds;
    qsizetype count = 0; // end offset of the range the table was built over

    static LineTable build(const QByteArray &bytes, qsizetype start, qsizetype end);
    // The same as build, made in table's lists, whose room is kept.
    static void buildInto(LineTable &table, const QByteArray &bytes, qsizetype start, qsizetype end);
    static LineTable build(const QByteArray &bytes) { return build(bytes, 0, bytes.size()); }

    qsizetype lineCount() const { return starts.size(); }
    qsizetype lineStart(qsizetype line) const { return starts[line]; }
    qsizetype contentEnd(qsizetype line) const { return contentEnds[line]; }
    // Index of the line that holds offset; a break belongs to the line it ends.
    qsizetype line(qsizetype offset) const;
    // Byte offset of a 1-based line and 1-based byte column, capped at count.
    qsizetype offset(qsizetype line, qsizetype column) const;

    friend bool operator==(const LineTable &, const LineTable &) = default;
};

} // namespace Tarvel
