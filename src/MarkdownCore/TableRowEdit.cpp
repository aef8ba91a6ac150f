#include "MarkdownCore/TableRowEdit.h"

#include "MarkdownCore/MarkdownDocument.h"

#include <algorithm>
#include <cstring>

namespace Tarvel {

namespace {

bool isBreak(char c)
{
    return c == '\n' || c == '\r';
}

// The length of the line break at at (LF, CR LF or a lone CR); 0 where none starts.
qsizetype breakLength(const QByteArray &bytes, qsizetype at)
{
    if (at < 0 || at >= bytes.size() || !isBreak(bytes[at]))
        return 0;
    return bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? 2 : 1;
}

// The first line break at or after at, or limit.
qsizetype lineEnd(const QByteArray &bytes, qsizetype at, qsizetype limit)
{
    while (at < limit && !isBreak(bytes[at]))
        ++at;
    return at;
}

// Whether at falls between the CR and the LF of one break.
bool insideCRLF(const QByteArray &bytes, qsizetype at)
{
    return at > 0 && at < bytes.size() && bytes[at - 1] == '\r' && bytes[at] == '\n';
}

// Line breaks in [from, to), a CR LF counted once.
qsizetype breaksIn(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    const char *data = bytes.constData() + from;
    const qsizetype n = to - from;
    if (n <= 0)
        return 0;
    if (!std::memchr(data, '\r', size_t(n)))
        return std::count(data, data + n, '\n');
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= n || data[i + 1] != '\n')))
            ++breaks;
    }
    return breaks;
}

bool holdsOnlyBlanks(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (bytes[i] != ' ' && bytes[i] != '\t')
            return false;
    }
    return true;
}

bool startsAtLine(const QByteArray &bytes, qsizetype at)
{
    return at == 0 || isBreak(bytes[at - 1]);
}

} // namespace

std::optional<TableRowEdit> TableRowEdit::find(const MarkdownDocument &previous, const QByteArray &after,
                                               ByteRange replaced, qsizetype insertedLength)
{
    using Tag = MarkdownBlock::Kind::Tag;
    const QByteArray &before = previous.source().bytes();
    const QList<MarkdownBlock> &blocks = previous.blocks();
    const qsizetype shift = insertedLength - replaced.size();
    if (replaced.start < 0 || replaced.end < replaced.start || replaced.end > before.size() || insertedLength < 0
        || after.size() != before.size() + shift)
        return std::nullopt;

    // The last block starting at or before the edit, or the one before it where the
    // edit starts another block right after the table's last line.
    const qsizetype holder = std::partition_point(blocks.begin(), blocks.end(),
                                                  [&](const MarkdownBlock &block) {
                                                      return block.range.start <= replaced.start;
                                                  })
        - blocks.begin() - 1;
    qsizetype index = holder;
    if (index >= 0 && !blocks[index].kind.is(Tag::table) && blocks[index].range.start == replaced.start)
        --index;
    if (index < 0 || !blocks[index].kind.is(Tag::table))
        return std::nullopt;
    const ByteRange table = blocks[index].range;
    if (table.isEmpty() || table.end > before.size() || !startsAtLine(before, table.start))
        return std::nullopt;

    // An edit that ends right after the break ending the table's last line and
    // inserts or deletes bytes ending with that break is the same edit made a break
    // earlier: a row appended, or the last row deleted.
    qsizetype start = replaced.start;
    qsizetype end = replaced.end;
    if (end > table.end) {
        const qsizetype breakSize = breakLength(before, table.end);
        if (breakSize == 0 || end != table.end + breakSize || start < breakSize)
            return std::nullopt;
        const QByteArrayView lineBreak(before.constData() + table.end, breakSize);
        const bool inserts = replaced.isEmpty() && insertedLength >= breakSize
            && QByteArrayView(after.constData() + start + insertedLength - breakSize, breakSize) == lineBreak;
        const bool deletes = insertedLength == 0 && replaced.size() >= breakSize
            && QByteArrayView(before.constData() + start - breakSize, breakSize) == lineBreak;
        if (!inserts && !deletes)
            return std::nullopt;
        start -= breakSize;
        end -= breakSize;
    }
    if (end > table.end)
        return std::nullopt;

    TableRowEdit edit;
    edit.blockIndex = index;
    edit.byteShift = shift;
    const qsizetype headerEnd = lineEnd(before, table.start, table.end);
    const qsizetype delimiterStart = headerEnd + breakLength(before, headerEnd);
    if (headerEnd >= table.end || delimiterStart >= table.end)
        return std::nullopt;
    const qsizetype delimiterEnd = lineEnd(before, delimiterStart, table.end);
    const qsizetype bodyStart = delimiterEnd + breakLength(before, delimiterEnd);
    if (delimiterEnd >= table.end || bodyStart >= table.end || start < bodyStart)
        return std::nullopt;
    edit.header = {table.start, headerEnd};
    edit.delimiter = {delimiterStart, delimiterEnd};

    // Whole lines: from the start of the first one the edit touches to the end of the
    // last, neither end inside a CR LF in either page.
    if (insideCRLF(before, start) || insideCRLF(before, end))
        return std::nullopt;
    qsizetype first = start;
    while (first > bodyStart && !isBreak(before[first - 1]))
        --first;
    const qsizetype oldEnd = lineEnd(before, end, table.end);
    const qsizetype newEnd = oldEnd + shift;
    if (newEnd <= first || insideCRLF(after, first) || insideCRLF(after, newEnd))
        return std::nullopt;

    // A blank line, or a break at the end that leaves one before what follows, ends the table.
    for (qsizetype at = first;;) {
        const qsizetype stop = lineEnd(after, at, newEnd);
        if (holdsOnlyBlanks(after, at, stop))
            return std::nullopt;
        edit.newRows.append({at, stop});
        if (stop >= newEnd)
            break;
        at = stop + breakLength(after, stop);
        if (at >= newEnd)
            return std::nullopt;
    }
    edit.firstRow = breaksIn(before, bodyStart, first);
    edit.endRow = edit.firstRow + 1 + breaksIn(before, first, oldEnd);
    edit.previousRowCount = edit.endRow + breaksIn(before, oldEnd, table.end);
    return edit;
}

} // namespace Tarvel
