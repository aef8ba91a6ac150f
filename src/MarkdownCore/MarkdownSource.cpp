/*
 * Works out once, at construction, the facts about a page's bytes that later steps ask for, and
 * keeps the bytes unchanged with any byte-order mark still in them. The page's line ending is the
 * kind that occurs most often. rawValue and lineEndingFromRaw translate between a kind and its
 * text.
 */
#include "MarkdownCore/MarkdownSource.h"

#include "Platform/Utf8.h"

#include <cstring>

namespace Tarvel {

const QByteArray &MarkdownSource::byteOrderMark()
{
    // The length is passed explicitly, and the static lets callers hold the returned reference.
    static const QByteArray mark("\xEF\xBB\xBF", 3);
    return mark;
}

QByteArray MarkdownSource::rawValue(LineEnding ending)
{
    switch (ending) {
    case LineEnding::lf: return QByteArrayLiteral("\n");
    case LineEnding::crlf: return QByteArrayLiteral("\r\n");
    case LineEnding::cr: return QByteArrayLiteral("\r");
    }
    return QByteArrayLiteral("\n");
}

std::optional<MarkdownSource::LineEnding> MarkdownSource::lineEndingFromRaw(const QByteArray &text)
{
    if (text == "\n")
        return LineEnding::lf;
    if (text == "\r\n")
        return LineEnding::crlf;
    if (text == "\r")
        return LineEnding::cr;
    return std::nullopt;
}

MarkdownSource::MarkdownSource(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    const qsizetype n = m_bytes.size();
    const char *p = m_bytes.constData();
    m_hasBOM = m_bytes.startsWith(byteOrderMark());
    m_isUTF8 = Utf8::isValid(m_bytes);
    m_containsNUL = m_bytes.contains('\0');

    qsizetype lf = 0, crlf = 0, cr = 0;
    if (!memchr(p, '\r', size_t(n))) {
        lf = memchr(p, '\n', size_t(n)) ? 1 : 0; // without CR only whether there is an LF matters
    } else {
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] == '\n') {
                ++lf;
            } else if (p[i] == '\r') {
                // Skipping the LF keeps a pair from counting as two breaks: "a\r\nb\n" counts one
                // crlf and one lf.
                if (i + 1 < n && p[i + 1] == '\n') {
                    ++crlf;
                    ++i;
                } else {
                    ++cr;
                }
            }
        }
    }
    // Ties go to the earlier kind: lf, then crlf, then cr.
    qsizetype best = 0;
    // The strict comparisons leave m_lineEnding unset when the page has no break, as all counts
    // are then 0.
    if (lf > best) {
        best = lf;
        m_lineEnding = LineEnding::lf;
    }
    if (crlf > best) {
        best = crlf;
        m_lineEnding = LineEnding::crlf;
    }
    if (cr > best) {
        best = cr;
        m_lineEnding = LineEnding::cr;
    }
    m_hasMixedLineEndings = (lf > 0) + (crlf > 0) + (cr > 0) > 1;
    m_endsWithNewline = n > 0 && (p[n - 1] == '\n' || p[n - 1] == '\r');
}

MarkdownSource MarkdownSource::fromText(const QString &text)
{
    return MarkdownSource(text.toUtf8());
}

} // namespace Tarvel
