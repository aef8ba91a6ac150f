/*
 * Maps positions reported by the Markdown tree back to byte offsets in blocks with backslash line
 * breaks. Building first collects the lines that end in a break, then tabulates running column
 * counts over the block, so that a lookup is a binary search instead of a walk. Lookups need the
 * same line table the chain was built from, because the chain stores line indexes and column
 * counts but no byte offsets.
 */
#include "Preview/Render/BreakChain.h"

#include "MarkdownCore/LineTable.h"
#include "Platform/MarkdownTree.h"

#include <algorithm>

namespace Tarvel {

std::optional<BreakChain> BreakChain::build(const MarkdownNode &block, const LineTable &lines, const QByteArray &bytes)
{
    return build(block.sourceRange(), lines, bytes);
}

std::optional<BreakChain> BreakChain::build(const std::optional<MarkdownNode::SourceRange> &range,
                                            const LineTable &lines, const QByteArray &bytes)
{
    if (!range)
        return std::nullopt;
    const qint64 first = range->start.line;
    const qint64 last = range->end.line;
    if (first >= last)
        return std::nullopt;
    BreakChain chain;
    const qint64 count = lines.lineCount();
    // The block's last line is left out: a backslash there has no following line to break to.
    const qint64 stop = std::min<qint64>(count, last - 1);
    for (qint64 k = std::max<qint64>(first - 1, 0); k < stop; ++k) {
        qsizetype backslashes = 0;
        for (qsizetype i = lines.contentEnd(k); i > lines.lineStart(k) && bytes[i - 1] == '\\'; --i)
            ++backslashes;
        // Backslashes pair up as escapes, so only an odd count leaves one to break the line: one
        // or three do, two do not.
        if (backslashes % 2 == 1)
            chain.chained.insert(k);
    }
    if (chain.chained.isEmpty())
        return std::nullopt;
    chain.firstLine = first;
    chain.blockOffset = range->start.column - 1;

    // The walk of offsetByWalking, tabulated over the block's own lines.
    chain.windowStart = std::max<qint64>(first - 1, 0);
    chain.windowEnd = std::min<qint64>(count, last);
    // With the tables left empty, offset() falls back to walking.
    if (first - 1 < 0 || chain.windowStart >= chain.windowEnd)
        return chain;
    const qint64 size = chain.windowEnd - chain.windowStart;
    chain.travelled.resize(size_t(size + 1), 0);
    chain.reach.resize(size_t(size), 0);
    for (qint64 n = chain.windowStart; n < chain.windowEnd; ++n) {
        const qint64 i = n - chain.windowStart;
        const qint64 width = lines.contentEnd(n) - lines.lineStart(n) - chain.blockOffset;
        // The line ending counts as columns too, two for CR LF; the table's last line has none.
        const qint64 ending = n + 1 < count ? lines.lineStart(n + 1) - lines.contentEnd(n) : 0;
        chain.travelled[size_t(i + 1)] = chain.travelled[size_t(i)] + width + ending;
    }
    qint64 n = chain.windowStart;
    while (n < chain.windowEnd) {
        chain.reportedLineStarts.push_back(n);
        qint64 end = n;
        qint64 best = 0;
        while (end < chain.windowEnd) {
            const qint64 i = end - chain.windowStart;
            const qint64 reached = chain.travelled[size_t(i)] + lines.contentEnd(end) - lines.lineStart(end)
                - chain.blockOffset;
            // A line shorter than blockOffset has negative width, so the running maximum keeps
            // reach ascending within a reported line, as the binary search requires.
            best = end == n ? reached : std::max(best, reached);
            chain.reach[size_t(i)] = best;
            if (!(chain.chained.contains(end) && end + 1 < count))
                break;
            ++end;
        }
        chain.reportedLineEnds.push_back(end);
        n = end + 1;
    }
    return chain;
}

std::optional<qint64> BreakChain::offset(qint64 line, qint64 column, const LineTable &lines) const
{
    if (line < firstLine)
        return std::nullopt;
    const qint64 reported = line - firstLine;
    if (reported >= qint64(reportedLineStarts.size()) || reportedLineEnds[size_t(reported)] >= windowEnd)
        return offsetByWalking(line, column, lines);
    const qint64 start = reportedLineStarts[size_t(reported)];
    const qint64 end = reportedLineEnds[size_t(reported)];
    const qint64 target = column - blockOffset - 1 + travelled[size_t(start - windowStart)];
    // The first chained line whose text reaches the column; else the last line.
    const auto from = reach.begin() + (start - windowStart);
    // The last line is outside the search, so a column beyond all the others lands on it. With
    // "ab\" and "cd", LF and no block offset, column 4 stays at the first line's end (3 reaches
    // 3), while column 5 gives target 4 and starts "cd".
    const auto to = reach.begin() + (end - windowStart);
    const qint64 n = start + (std::lower_bound(from, to, target) - from);
    const qint64 d = target - travelled[size_t(n - windowStart)];
    return lines.lineStart(n) + blockOffset + std::max<qint64>(d, 0);
}

std::optional<qint64> BreakChain::offsetByWalking(qint64 line, qint64 column, const LineTable &lines) const
{
    qint64 n = firstLine - 1;
    for (qint64 step = 0; step < line - firstLine; ++step) {
        // Chained lines share one reported number, so they are passed without using up a step.
        while (chained.contains(n))
            ++n;
        ++n;
    }
    const qint64 count = lines.lineCount();
    if (n >= count)
        return std::nullopt;
    qint64 d = column - blockOffset - 1;
    while (chained.contains(n) && n + 1 < count) {
        const qint64 h = lines.contentEnd(n) - lines.lineStart(n) - blockOffset;
        // A column exactly at the content end stays on this line, matching the search in offset().
        if (d <= h)
            break;
        d -= h + (lines.lineStart(n + 1) - lines.contentEnd(n));
        ++n;
    }
    return lines.lineStart(n) + blockOffset + std::max<qint64>(d, 0);
}

} // namespace Tarvel
