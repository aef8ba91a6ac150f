/*
 * Converts between byte offsets of a UTF-8 page and UTF-16 positions of the editor's text. The
 * table is built by one walk over the bytes, and a replacement repeats that walk for the chunks
 * around the change, then shifts the starts of the later ones. Lookups search the chunks first and
 * the entries of one chunk second. The walk, the text conversion and the editability check share
 * sequenceLength, so they agree on which bytes are invalid.
 */
#include "SourceEditor/TextOffsets.h"

#include <algorithm>
#include <cstring>

namespace Tarvel::TextOffsets {

namespace {

// Chunks are cut at the first character start at or past this many bytes; their
// relative entries then fit in 16 bits.
constexpr qsizetype chunkBytes = 16384;
// A four-byte character starting on the last byte before the cut carries the chunk three bytes
// past it. Units never outnumber bytes, so this also bounds the entries.
static_assert(chunkBytes + 3 <= 0xFFFF);

} // namespace

int sequenceLength(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    int length = 0;
    // Only the second byte has limits that depend on the lead: after E0 and F0 they shut out
    // overlong forms, after ED surrogates, and after F4 values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is not well formed, so callers count each of its
    // bytes as invalid.
    if (i + length > bytes.size())
        return 0;
    if (at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    }
    return length;
}

Table::Table() = default;

// Bytes of one character share an entry. For "a", a four-byte character and "b" the entries are 0,
// 1, 1, 1, 1, 3 and the returned offset is 4, because the middle character takes a surrogate pair.
qint32 Table::walkInto(std::vector<Chunk> &out, QByteArrayView window, qsizetype windowStart, qsizetype from,
                       qsizetype to, qint32 unit)
{
    // Indices below are page offsets; data and limit are shifted to the window.
    const char *data = window.data() - windowStart;
    const qsizetype limit = windowStart + window.size();
    qsizetype i = from;
    while (i < to) {
        Chunk &chunk = out.emplace_back();
        chunk.byteStart = i;
        chunk.unitStart = unit;
        const qsizetype cut = std::min(to, i + chunkBytes);
        const qsizetype s = chunk.byteStart;
        // A stretch where each byte is one unit needs no entries.
        qsizetype plain = i;
        while (plain < cut && static_cast<unsigned char>(data[plain]) < 0x80 && data[plain] != '\r')
            ++plain;
        // The entries stay empty here, and Chunk::entry then answers with the byte's own index.
        if (plain == cut) {
            chunk.byteSize = qint32(cut - s);
            unit += qint32(cut - s);
            i = cut;
            continue;
        }
        // Room for a character that starts before the cut and ends after it.
        chunk.units.resize(size_t(std::min(to, cut + 3) - i));
        quint16 *units = chunk.units.data();
        for (; i < plain; ++i)
            units[i - s] = quint16(i - s);
        const qint32 base = unit;
        qint32 u = unit + qint32(plain - s);
        while (i < cut) {
            const unsigned char b = static_cast<unsigned char>(data[i]);
            if (b < 0x80) {
                units[i - s] = quint16(u - base);
                // The test looks up to the window's end rather than the cut, so a CR LF split by
                // the cut still becomes one unit in one chunk.
                if (b == '\r' && i + 1 < limit && data[i + 1] == '\n') {
                    units[i + 1 - s] = quint16(u - base);
                    i += 2;
                } else {
                    ++i;
                }
                ++u;
                continue;
            }
            const int length = sequenceLength(window, i - windowStart);
            if (length == 0) {
                // Each invalid byte takes one unit and the walk resumes at the very next byte, as
                // in editorText.
                units[i++ - s] = quint16(u++ - base);
                continue;
            }
            for (int k = 0; k < length; ++k)
                units[i + k - s] = quint16(u - base);
            i += length;
            u += length == 4 ? 2 : 1;
        }
        // Drops the room that no character needed. The next chunk starts at i, which is always a
        // character start.
        chunk.units.resize(size_t(i - chunk.byteStart));
        chunk.byteSize = qint32(i - chunk.byteStart);
        unit = u;
    }
    return unit;
}

Table Table::fromBytes(QByteArrayView bytes)
{
    Table table;
    table.m_chunks.reserve(size_t(bytes.size() / chunkBytes + 1));
    table.m_length = walkInto(table.m_chunks, bytes, 0, 0, bytes.size(), 0);
    table.m_byteCount = bytes.size();
    return table;
}

qsizetype Table::chunkAt(qsizetype byte) const
{
    // Finds the first chunk that starts after byte; the one before it holds byte. With starts 0
    // and 16384, byte 16383 gives chunk 0 and byte 16384 gives chunk 1.
    const auto found = std::upper_bound(m_chunks.begin(), m_chunks.end(), byte,
                                        [](qsizetype at, const Chunk &chunk) { return at < chunk.byteStart; });
    return qsizetype(found - m_chunks.begin()) - 1;
}

qsizetype Table::utf16Offset(qsizetype byte) const
{
    // This test comes first so that an empty table, which has no chunks, returns here for offset 0
    // and above.
    if (byte >= m_byteCount)
        return m_length;
    if (byte <= 0)
        return 0;
    const Chunk &chunk = m_chunks[size_t(chunkAt(byte))];
    return chunk.unitStart + chunk.entry(byte - chunk.byteStart);
}

qsizetype Table::byteOffset(qsizetype utf16) const
{
    if (m_byteCount < 1 || utf16 <= 0)
        return 0;
    // The first chunk whose last entry reaches utf16 holds the answer.
    const auto chunk = std::partition_point(m_chunks.begin(), m_chunks.end(), [utf16](const Chunk &c) {
        // Entries never decrease, so the last entry of a chunk is its largest and the chunks can
        // be searched by it alone.
        return c.unitStart + c.entry(c.byteSize - 1) < utf16;
    });
    // The offset lies behind the start of the last character, as the text's full length does.
    if (chunk == m_chunks.end())
        return m_byteCount;
    // Above the last entry of every chunk before: above -1 here.
    const qsizetype relative = utf16 - chunk->unitStart;
    // The relative offset is negative when utf16 is the second half of a surrogate pair that ends
    // the previous chunk; the answer is then this chunk's first byte.
    if (chunk->units.empty())
        return chunk->byteStart + std::max<qsizetype>(relative, 0);
    // Takes the first byte of a character, since its bytes share an entry. An offset inside a
    // surrogate pair goes forward: with entries 0, 1, 1, 1, 1, 3, offset 2 gives byte 5.
    const auto found = std::lower_bound(chunk->units.begin(), chunk->units.end(), relative,
                                        [](quint16 entry, qsizetype value) { return qsizetype(entry) < value; });
    return chunk->byteStart + qsizetype(found - chunk->units.begin());
}

ByteRange Table::byteRange(qsizetype utf16From, qsizetype utf16To) const
{
    // A reversed range collapses to an empty one at utf16From.
    return {byteOffset(utf16From), byteOffset(std::max(utf16From, utf16To))};
}

void Table::replace(ByteRange range, qsizetype replacementSize, QByteArrayView bytesAfter)
{
    replace(range, replacementSize, [bytesAfter](ByteRange part) {
        return bytesAfter.sliced(part.start, std::min(part.end, bytesAfter.size()) - part.start);
    });
}

void Table::replace(ByteRange range, qsizetype replacementSize,
                    const std::function<QByteArrayView(ByteRange)> &bytesAfter)
{
    const qsizetype start = std::clamp<qsizetype>(range.start, 0, m_byteCount);
    const qsizetype end = std::clamp<qsizetype>(range.end, start, m_byteCount);
    const qsizetype delta = replacementSize - (end - start);
    // The chunks from the one holding start to the one holding end are walked again,
    // with the next one when they would come out small.
    qsizetype first = start < m_byteCount ? chunkAt(start) : qsizetype(m_chunks.size()) - 1;
    // An empty table has no last chunk, so the index was -1.
    if (first < 0)
        first = 0;
    qsizetype last = end < m_byteCount ? chunkAt(end) : qsizetype(m_chunks.size()) - 1;
    last = std::max(last, first);
    const auto chunkEnd = [this](qsizetype index) {
        return index + 1 < qsizetype(m_chunks.size()) ? m_chunks[size_t(index + 1)].byteStart : m_byteCount;
    };
    // Joining the next chunk keeps repeated deletions from leaving many tiny chunks. Removing
    // 10000 bytes from a chunk of 16384 leaves 6384, less than 8192, so its neighbour is walked as
    // well.
    if (last + 1 < qsizetype(m_chunks.size()) && chunkEnd(last) - m_chunks[size_t(first)].byteStart + delta < chunkBytes / 2)
        ++last;
    const bool empty = m_chunks.empty();
    const qsizetype from = empty ? 0 : m_chunks[size_t(first)].byteStart;
    const qsizetype oldTo = empty ? 0 : chunkEnd(last);
    const qint32 fromUnit = empty ? 0 : m_chunks[size_t(first)].unitStart;
    // Has to be read while the old chunks are still in place, because the shift of the later
    // chunks is measured against it.
    const qint32 oldToUnit = qint32(utf16Offset(oldTo));
    std::vector<Chunk> walked;
    const qsizetype newTo = oldTo + delta;
    // Three bytes past the end: a character that starts before it is read whole.
    const QByteArrayView window = bytesAfter({from, newTo + 3});
    const qint32 newToUnit = walkInto(walked, window, from, from, newTo, fromUnit);
    const qint32 unitDelta = newToUnit - oldToUnit;
    const auto erased = empty ? m_chunks.begin() : m_chunks.erase(m_chunks.begin() + first, m_chunks.begin() + last + 1);
    const auto inserted = m_chunks.insert(erased, std::make_move_iterator(walked.begin()), std::make_move_iterator(walked.end()));
    // Entries are relative to their chunk, so only the two starts move. Replacing "a" by a
    // two-byte character that is one unit moves byteStart by 1 and unitStart by 0.
    for (auto it = inserted + qsizetype(walked.size()); it != m_chunks.end(); ++it) {
        it->byteStart += delta;
        it->unitStart += unitDelta;
    }
    m_byteCount += delta;
    m_length += unitDelta;
}

bool operator==(const Table &a, const Table &b)
{
    if (a.m_byteCount != b.m_byteCount || a.m_length != b.m_length)
        return false;
    // Chunk limits depend on the edits made so far, so equal tables may be cut differently and are
    // compared byte by byte through the lookup.
    for (qsizetype k = 0; k < a.m_byteCount; ++k) {
        if (a.utf16Offset(k) != b.utf16Offset(k))
            return false;
    }
    return true;
}

QString editorText(QByteArrayView bytes)
{
    QString text;
    // Enough for the whole result, as no byte yields more than one UTF-16 unit.
    text.reserve(bytes.size());
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        // Copy a run of plain ASCII in one step.
        qsizetype run = i;
        while (run < n && static_cast<unsigned char>(bytes[run]) < 0x80 && bytes[run] != '\r')
            ++run;
        if (run > i) {
            text.append(QLatin1StringView(bytes.data() + i, run - i));
            i = run;
            continue;
        }
        if (bytes[i] == '\r') {
            text.append(QLatin1Char('\n'));
            i += i + 1 < n && bytes[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        const int length = sequenceLength(bytes, i);
        if (length == 0) {
            text.append(QChar::ReplacementCharacter);
            // Moves on by one byte only: E2 82 followed by "A" gives two replacement characters
            // and then "A".
            ++i;
            continue;
        }
        text.append(QString::fromUtf8(bytes.data() + i, length));
        i += length;
    }
    return text;
}

bool isEditable(QByteArrayView bytes)
{
    constexpr quint64 lowBits = 0x0101010101010101ull;
    constexpr quint64 highBits = 0x8080808080808080ull;
    for (qsizetype i = 0; i < bytes.size();) {
        // Eight bytes at a time while they are ASCII without a NUL.
        while (i + 8 <= bytes.size()) {
            quint64 word;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            // The first test finds a byte of 0x80 or more, the second a zero byte: 00 less 01
            // borrows and sets the high bit, while 41 less 01 is 40 and does not. Either one hands
            // over to the byte-wise code below, which handles one character before words are tried
            // again.
            if ((word & highBits) || ((word - lowBits) & ~word & highBits))
                break;
            i += 8;
        }
        // The word loop can stop exactly at the end, where there is no byte left to read.
        if (i >= bytes.size())
            break;
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0)
            return false;
        if (b < 0x80) {
            ++i;
            continue;
        }
        const int length = sequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

QString normalizingLineEndings(const QString &text, const QString &ending)
{
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
    };
    if (std::none_of(text.begin(), text.end(), isBreak))
        return text;
    QString result;
    // The extra eighth leaves room for endings longer than the breaks they replace.
    result.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isBreak(c)) {
            result.append(c);
            continue;
        }
        // Skipping the LF makes a CR LF count as one break, so ending is appended once. A CR on
        // its own still counts as a break.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        result.append(ending);
    }
    return result;
}

} // namespace Tarvel::TextOffsets
