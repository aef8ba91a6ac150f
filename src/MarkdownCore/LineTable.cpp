#include "MarkdownCore/LineTable.h"

#include <algorithm>
#include <cstring>

namespace Tarvel {

LineTable LineTable::build(const QByteArray &bytes, qsizetype start, qsizetype end)
{
    LineTable table;
    buildInto(table, bytes, start, end);
    return table;
}

void LineTable::buildInto(LineTable &table, const QByteArray &bytes, qsizetype start, qsizetype end)
{
    table.starts.clear();
    table.contentEnds.clear();
    start = std::clamp<qsizetype>(start, 0, bytes.size());
    end = std::clamp<qsizetype>(end, start, bytes.size());
    const char *p = bytes.constData();
    qsizetype lineStart = start;
    if (!memchr(p + start, '\r', size_t(end - start))) {
        // Only LF breaks: count them for the tables' size, then jump from one to the next.
        qsizetype breaks = 0;
        for (const char *at = p + start;
             (at = static_cast<const char *>(memchr(at, '\n', size_t(p + end - at)))); ++at)
            ++breaks;
        // Sized once and written in place: most blocks have a line or two, for which
        // an append's checks cost more than the line. A table built into again and
        // again (a block at a time) starts with room for a few lines, so the short
        // blocks after its first grow it no more.
        constexpr qsizetype firstRoom = 16;
        if (table.starts.capacity() < breaks + 1) {
            table.starts.reserve(std::max(breaks + 1, firstRoom));
            table.contentEnds.reserve(std::max(breaks + 1, firstRoom));
        }
        table.starts.resize(breaks + 1);
        table.contentEnds.resize(breaks + 1);
        qsizetype *const starts = table.starts.data();
        qsizetype *const contentEnds = table.contentEnds.data();
        qsizetype lines = 0;
        for (const char *at = p + start;
             (at = static_cast<const char *>(memchr(at, '\n', size_t(p + end - at)))); ++at) {
            starts[lines] = lineStart;
            contentEnds[lines] = at - p;
            ++lines;
            lineStart = at - p + 1;
        }
        if (lineStart < end || lines == 0) {
            starts[lines] = lineStart;
            contentEnds[lines] = end;
            ++lines;
        }
        table.starts.resize(lines);
        table.contentEnds.resize(lines);
        table.count = end;
        return;
    }
    for (qsizetype i = start; i < end; ++i) {
        const char c = p[i];
        if (c != '\n' && c != '\r')
            continue;
        table.starts.append(lineStart);
        table.contentEnds.append(i);
        if (c == '\r' && i + 1 < end && p[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < end || table.starts.isEmpty()) {
        table.starts.append(lineStart);
        table.contentEnds.append(end);
    }
    table.count = end;
}

qsizetype LineTable::line(qsizetype offset) const
{
    if (starts.size() < 2)
        return 0;
    qsizetype lo = 0, hi = starts.size() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (starts[mid] <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

qsizetype LineTable::offset(qsizetype line, qsizetype column) const
{
    if (line < 1)
        return starts.isEmpty() ? count : starts[0];
    if (line > lineCount())
        return count;
    return std::min(starts[line - 1] + std::max<qsizetype>(column - 1, 0), count);
}

} // namespace Tarvel
