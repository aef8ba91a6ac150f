#include "Preview/Render/BreakChain.h"

#include "MarkdownCore/LineTable.h"
#include "Platform/MarkdownTree.h"

#include <algorithm>

namespace Tarvel {

std::optional<BreakChain> BreakChain::build(const MarkdownNode &block, const LineTable &lines, const QByteArray &bytes)
{
    const auto range = block.sourceRange();
    if (!range)
        return std::nullopt;
    const qint64 first = range->start.line;
    const qint64 last = range->end.line;
    if (first >= last)
        return std::nullopt;
    BreakChain chain;
    const qint64 stop = std::min<qint64>(lines.lineCount(), last - 1);
    for (qint64 k = std::max<qint64>(first - 1, 0); k < stop; ++k) {
        qsizetype backslashes = 0;
        for (qsizetype i = lines.contentEnd(k); i > lines.lineStart(k) && bytes[i - 1] == '\\'; --i)
            ++backslashes;
        if (backslashes % 2 == 1)
            chain.chained.insert(k);
    }
    if (chain.chained.isEmpty())
        return std::nullopt;
    chain.firstLine = first;
    chain.blockOffset = range->start.column - 1;
    return chain;
}

std::optional<qint64> BreakChain::offset(qint64 line, qint64 column, const LineTable &lines) const
{
    if (line < firstLine)
        return std::nullopt;
    qint64 n = firstLine - 1;
    for (qint64 step = 0; step < line - firstLine; ++step) {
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
        if (d <= h)
            break;
        d -= h + (lines.lineStart(n + 1) - lines.contentEnd(n));
        ++n;
    }
    return lines.lineStart(n) + blockOffset + std::max<qint64>(d, 0);
}

} // namespace Tarvel
