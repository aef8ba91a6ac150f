#include "SourceEditor/SourceText.h"

#include "Platform/CommonEnds.h"

#include <algorithm>
#include <cstring>

namespace Tarvel {

std::ostream &operator<<(std::ostream &out, const SourceEdit &edit)
{
    return out << edit.range << " \"" << edit.bytes.toStdString() << '"';
}

namespace {

// Room made whenever the gap is too small for an edit: a sixteenth of the page, so
// that the page is copied once per that many bytes typed.
qsizetype gapReserve(qsizetype pageSize)
{
    return std::max<qsizetype>(4096, pageSize / 16);
}

} // namespace

SourceText::SourceText(QByteArray bytes, QByteArray lineEnding)
    : m_size(bytes.size()), m_joined(std::move(bytes)), m_lineEnding(std::move(lineEnding)),
      m_table(TextOffsets::Table::fromBytes(m_joined))
{
    if (m_lineEnding.isEmpty())
        m_lineEnding = QByteArrayLiteral("\n");
}

const QByteArray &SourceText::bytes() const
{
    if (m_joinedCurrent)
        return m_joined;
    // The last joined array is written over when no reader holds it any more, which
    // spares allocating and faulting in the page's memory again.
    if (!m_joined.isDetached() || m_joined.capacity() < m_size)
        m_joined = QByteArray(m_size, Qt::Uninitialized);
    else
        m_joined.resize(m_size);
    copyOut({0, m_size}, m_joined.data());
    m_joinedCurrent = true;
    return m_joined;
}

char SourceText::at(qsizetype index) const
{
    if (!m_buffer)
        return m_joined[index];
    return m_buffer[size_t(index < m_gapStart ? index : index + gapLength())];
}

QByteArray SourceText::mid(ByteRange range) const
{
    const qsizetype start = std::clamp<qsizetype>(range.start, 0, m_size);
    const qsizetype end = std::clamp<qsizetype>(range.end, start, m_size);
    QByteArray part(end - start, Qt::Uninitialized);
    copyOut({start, end}, part.data());
    return part;
}

void SourceText::copyOut(ByteRange range, char *destination) const
{
    if (range.size() <= 0)
        return;
    if (!m_buffer) {
        std::memcpy(destination, m_joined.constData() + range.start, size_t(range.size()));
        return;
    }
    const qsizetype before = std::clamp<qsizetype>(m_gapStart - range.start, 0, range.size());
    if (before > 0)
        std::memcpy(destination, m_buffer.get() + range.start, size_t(before));
    if (before < range.size())
        std::memcpy(destination + before, m_buffer.get() + range.start + before + gapLength(),
                    size_t(range.size() - before));
}

QByteArrayView SourceText::view(ByteRange range, QByteArray &scratch) const
{
    const qsizetype start = std::clamp<qsizetype>(range.start, 0, m_size);
    const qsizetype end = std::clamp<qsizetype>(range.end, start, m_size);
    if (!m_buffer)
        return QByteArrayView(m_joined).sliced(start, end - start);
    if (end <= m_gapStart)
        return QByteArrayView(m_buffer.get() + start, end - start);
    if (start >= m_gapStart)
        return QByteArrayView(m_buffer.get() + start + gapLength(), end - start);
    scratch.resize(end - start);
    copyOut({start, end}, scratch.data());
    return scratch;
}

void SourceText::rebuild(qsizetype position, qsizetype gapLength)
{
    const qsizetype capacity = m_size + gapLength;
    auto buffer = std::make_unique_for_overwrite<char[]>(size_t(capacity));
    copyOut({0, position}, buffer.get());
    copyOut({position, m_size}, buffer.get() + position + gapLength);
    m_buffer = std::move(buffer);
    m_capacity = capacity;
    m_gapStart = position;
    m_gapEnd = position + gapLength;
}

void SourceText::moveGapTo(qsizetype position)
{
    if (!m_buffer) {
        rebuild(position, gapReserve(m_size));
        return;
    }
    char *data = m_buffer.get();
    if (position < m_gapStart) {
        const qsizetype moved = m_gapStart - position;
        std::memmove(data + m_gapEnd - moved, data + position, size_t(moved));
        m_gapStart -= moved;
        m_gapEnd -= moved;
    } else if (position > m_gapStart) {
        const qsizetype moved = position - m_gapStart;
        std::memmove(data + m_gapStart, data + m_gapEnd, size_t(moved));
        m_gapStart += moved;
        m_gapEnd += moved;
    }
}

void SourceText::setLineEnding(QByteArray ending)
{
    m_lineEnding = ending.isEmpty() ? QByteArrayLiteral("\n") : std::move(ending);
}

SourceEdit SourceText::editFor(qsizetype utf16From, qsizetype utf16To, QStringView text) const
{
    SourceEdit edit;
    edit.range = m_table.byteRange(utf16From, utf16To);
    edit.bytes = TextOffsets::normalizingLineEndings(text.toString(), QString::fromLatin1(m_lineEnding)).toUtf8();

    const qsizetype start = edit.range.start;
    const qsizetype end = edit.range.end;
    const bool crBefore = start > 0 && at(start - 1) == '\r';
    const bool lfAfter = end < m_size && at(end) == '\n';
    if (edit.bytes.isEmpty()) {
        // Removing what separates a CR from an LF: the later break becomes a lone CR.
        if (crBefore && lfAfter) {
            edit.range.end = end + 1;
            edit.bytes = QByteArrayLiteral("\r");
        }
        return edit;
    }
    // A single break between a CR and an LF can be neither: it is written as CR LF.
    if (edit.bytes.size() == 1 && crBefore && lfAfter && (edit.bytes[0] == '\n' || edit.bytes[0] == '\r')) {
        edit.bytes = QByteArrayLiteral("\r\n");
        return edit;
    }
    if (crBefore && edit.bytes.front() == '\n')
        edit.bytes[0] = '\r';
    if (lfAfter && edit.bytes.back() == '\r')
        edit.bytes.back() = '\n';
    return edit;
}

void SourceText::apply(const SourceEdit &edit)
{
    const qsizetype start = std::clamp<qsizetype>(edit.range.start, 0, m_size);
    const qsizetype end = std::clamp<qsizetype>(edit.range.end, start, m_size);
    const qsizetype added = edit.bytes.size();
    moveGapTo(start);
    // The removed bytes follow the gap: the gap takes them in.
    m_gapEnd += end - start;
    m_size -= end - start;
    if (gapLength() < added)
        rebuild(start, added + gapReserve(m_size + added));
    std::memcpy(m_buffer.get() + m_gapStart, edit.bytes.constData(), size_t(added));
    m_gapStart += added;
    m_size += added;
    m_joinedCurrent = false;
    // An array shared with others (the page document's, a highlight pass's) is let go,
    // so that theirs is not copied when it changes next.
    if (!m_joined.isDetached())
        m_joined = QByteArray();
    QByteArray scratch;
    m_table.replace({start, end}, added, [this, &scratch](ByteRange range) { return view(range, scratch); });
}

std::optional<SourceEdit> SourceText::differenceTo(const QByteArray &after) const
{
    const QByteArray &before = bytes();
    if (before == after)
        return std::nullopt;
    qsizetype prefix = CommonEnds::prefix(QByteArrayView(before), QByteArrayView(after));
    qsizetype suffix = CommonEnds::suffix(QByteArrayView(before), QByteArrayView(after), prefix);
    // A position is a boundary in text when it does not split a UTF-8 sequence or
    // a CR LF pair there.
    const auto splits = [](const QByteArray &text, qsizetype at) {
        if (at <= 0 || at >= text.size())
            return false;
        const auto byte = static_cast<unsigned char>(text[at]);
        return (byte >= 0x80 && byte <= 0xBF) || (text[at - 1] == '\r' && text[at] == '\n');
    };
    while (prefix > 0 && (splits(before, prefix) || splits(after, prefix)))
        --prefix;
    while (suffix > 0 && (splits(before, before.size() - suffix) || splits(after, after.size() - suffix)))
        --suffix;
    return SourceEdit{{prefix, before.size() - suffix}, after.mid(prefix, after.size() - prefix - suffix)};
}

} // namespace Tarvel
