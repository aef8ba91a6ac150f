#include "SourceEditor/TextOffsets.h"

#include <algorithm>
#include <cstring>

namespace Tarvel::TextOffsets {

namespace {

// Walks bytes from position i with editor offset u, writing entries into units
// (indexed by byte) until byte end; returns the editor offset at end.
qint32 walk(QByteArrayView bytes, qsizetype i, qsizetype end, qint32 u, qint32 *units)
{
    const char *data = bytes.data();
    while (i < end) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b < 0x80) {
            units[i] = u;
            if (b == '\r' && i + 1 < bytes.size() && data[i + 1] == '\n') {
                units[i + 1] = u;
                i += 2;
            } else {
                ++i;
            }
            ++u;
            continue;
        }
        const int length = sequenceLength(bytes, i);
        if (length == 0) {
            units[i++] = u++;
            continue;
        }
        for (int k = 0; k < length; ++k)
            units[i + k] = u;
        i += length;
        u += length == 4 ? 2 : 1;
    }
    return u;
}

} // namespace

int sequenceLength(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    int length = 0;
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

Table::Table() : m_units(1, 0) {}

Table Table::fromBytes(QByteArrayView bytes)
{
    Table table;
    table.m_units.resize(size_t(bytes.size()) + 1);
    table.m_units.back() = walk(bytes, 0, bytes.size(), 0, table.m_units.data());
    return table;
}

qsizetype Table::utf16Offset(qsizetype byte) const
{
    return m_units[size_t(std::clamp<qsizetype>(byte, 0, byteCount()))];
}

qsizetype Table::byteOffset(qsizetype utf16) const
{
    if (m_units.size() < 2 || utf16 <= 0)
        return 0;
    const auto found = std::lower_bound(m_units.begin(), m_units.end(), utf16);
    return std::min<qsizetype>(found - m_units.begin(), byteCount());
}

ByteRange Table::byteRange(qsizetype utf16From, qsizetype utf16To) const
{
    return {byteOffset(utf16From), byteOffset(std::max(utf16From, utf16To))};
}

void Table::replace(ByteRange range, qsizetype replacementSize, QByteArrayView bytesAfter)
{
    const qsizetype start = std::clamp<qsizetype>(range.start, 0, byteCount());
    const qsizetype end = std::clamp<qsizetype>(range.end, start, byteCount());
    const qint32 startUnit = m_units[size_t(start)];
    const qint32 oldEndUnit = m_units[size_t(end)];
    const qsizetype removed = end - start;
    if (replacementSize > removed)
        m_units.insert(m_units.begin() + start, size_t(replacementSize - removed), qint32(0));
    else if (replacementSize < removed)
        m_units.erase(m_units.begin() + start, m_units.begin() + start + (removed - replacementSize));
    const qsizetype newEnd = start + replacementSize;
    const qint32 newEndUnit = walk(bytesAfter, start, newEnd, startUnit, m_units.data());
    const qint32 delta = newEndUnit - oldEndUnit;
    if (delta != 0) {
        for (auto it = m_units.begin() + newEnd; it != m_units.end(); ++it)
            *it += delta;
    }
}

QString editorText(QByteArrayView bytes)
{
    QString text;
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
            if ((word & highBits) || ((word - lowBits) & ~word & highBits))
                break;
            i += 8;
        }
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
    result.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isBreak(c)) {
            result.append(c);
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        result.append(ending);
    }
    return result;
}

} // namespace Tarvel::TextOffsets
