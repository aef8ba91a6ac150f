#include "SourceEditor/SourceText.h"

#include "Platform/CommonEnds.h"

namespace Tarvel {

std::ostream &operator<<(std::ostream &out, const SourceEdit &edit)
{
    return out << edit.range << " \"" << edit.bytes.toStdString() << '"';
}

SourceText::SourceText(QByteArray bytes, QByteArray lineEnding)
    : m_bytes(std::move(bytes)), m_lineEnding(std::move(lineEnding)),
      m_table(TextOffsets::Table::fromBytes(m_bytes))
{
    if (m_lineEnding.isEmpty())
        m_lineEnding = QByteArrayLiteral("\n");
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
    const bool crBefore = start > 0 && m_bytes[start - 1] == '\r';
    const bool lfAfter = end < m_bytes.size() && m_bytes[end] == '\n';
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
    const qsizetype start = std::clamp<qsizetype>(edit.range.start, 0, m_bytes.size());
    const qsizetype end = std::clamp<qsizetype>(edit.range.end, start, m_bytes.size());
    m_bytes.replace(start, end - start, edit.bytes);
    m_table.replace({start, end}, edit.bytes.size(), m_bytes);
}

std::optional<SourceEdit> SourceText::differenceTo(const QByteArray &after) const
{
    const QByteArray &before = m_bytes;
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
