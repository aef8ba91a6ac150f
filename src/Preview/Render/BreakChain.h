#pragma once

#include "Platform/MarkdownTree.h"

#include <QByteArray>
#include <QSet>

#include <optional>
#include <vector>

namespace Tarvel {

struct LineTable;

// The lines of one block that end in a backslash line break. The document tree
// reports text after such a break as if the next line continued the line of the
// backslash (the line number stays, the column counts on through the line ending);
// the chain maps those positions back to the right bytes.
struct BreakChain
{
    qint64 firstLine = 1;   // 1-based line of the block's start, as the tree reports it
    qint64 blockOffset = 0; // bytes before the block's text on its first line
    QSet<qint64> chained;   // 0-based indexes into the line table

    // None for a block without a range, a single-line block, or one without breaks.
    static std::optional<BreakChain> build(const MarkdownNode &block, const LineTable &lines,
                                           const QByteArray &bytes);
    // The same for a block whose source range is known.
    static std::optional<BreakChain> build(const std::optional<MarkdownNode::SourceRange> &range,
                                           const LineTable &lines, const QByteArray &bytes);
    // The byte offset of a tree position (line and column from 1), or none.
    // Logarithmic in the block's lines.
    std::optional<qint64> offset(qint64 line, qint64 column, const LineTable &lines) const;

    friend bool operator==(const BreakChain &, const BreakChain &) = default;

private:
    std::optional<qint64> offsetByWalking(qint64 line, qint64 column, const LineTable &lines) const;

    // Derived from chained over the block's lines [windowStart, windowEnd).
    qint64 windowStart = 0;
    qint64 windowEnd = 0;
    std::vector<qint64> reportedLineStarts; // table line where each reported line begins
    std::vector<qint64> reportedLineEnds;   // where the column walk of that line stops
    std::vector<qint64> travelled;          // columns counted from windowStart to each line's start
    std::vector<qint64> reach;              // most columns a line reaches, from its reported line's start
};

} // namespace Tarvel
