#pragma once

#include <QByteArray>

#include <algorithm>

// Line arithmetic on page bytes. A line break is CR LF, a lone LF or a lone CR.
namespace Tarvel::PageBytes {

inline bool isLineBreakByte(char c) { return c == '\n' || c == '\r'; }
inline bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

// Just after the nearest line break before offset, or 0.
inline qsizetype lineStart(qsizetype offset, const QByteArray &bytes)
{
    qsizetype start = std::clamp<qsizetype>(offset, 0, bytes.size());
    while (start > 0 && !isLineBreakByte(bytes[start - 1]))
        --start;
    return start;
}

// The end of the line's content: its line break or the page end.
inline qsizetype lineContentEnd(qsizetype offset, const QByteArray &bytes)
{
    qsizetype end = std::clamp<qsizetype>(offset, 0, bytes.size());
    while (end < bytes.size() && !isLineBreakByte(bytes[end]))
        ++end;
    return end;
}

// The length of the line break that starts at at (2 for CR LF), 0 when none does.
inline qsizetype lineBreakLength(qsizetype at, const QByteArray &bytes)
{
    if (at < 0 || at >= bytes.size())
        return 0;
    if (bytes[at] == '\r')
        return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
    return bytes[at] == '\n' ? 1 : 0;
}

// The length of the line break that ends just before end, 0 when none does.
inline qsizetype lineBreakLengthBefore(qsizetype end, const QByteArray &bytes)
{
    if (end <= 0 || end > bytes.size())
        return 0;
    if (bytes[end - 1] == '\n')
        return end >= 2 && bytes[end - 2] == '\r' ? 2 : 1;
    return bytes[end - 1] == '\r' ? 1 : 0;
}

} // namespace Tarvel::PageBytes
