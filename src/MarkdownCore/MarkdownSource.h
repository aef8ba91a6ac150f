#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarvel {

// A page's bytes exactly as read from disk, with the facts every later step asks
// first. Immutable; equality compares every field.
class MarkdownSource
{
public:
    enum class LineEnding { lf, crlf, cr };

    static const QByteArray &byteOrderMark();
    static QByteArray rawValue(LineEnding ending);
    // Exact match of the break's own text ("\n", "\r\n", "\r"); anything else gives none.
    static std::optional<LineEnding> lineEndingFromRaw(const QByteArray &text);

    MarkdownSource() = default;
    explicit MarkdownSource(QByteArray bytes);
    static MarkdownSource fromText(const QString &text);

    const QByteArray &bytes() const { return m_bytes; }
    bool hasBOM() const { return m_hasBOM; }
    std::optional<LineEnding> lineEnding() const { return m_lineEnding; }
    bool hasMixedLineEndings() const { return m_hasMixedLineEndings; }
    bool endsWithNewline() const { return m_endsWithNewline; }
    bool isUTF8() const { return m_isUTF8; }
    bool containsNUL() const { return m_containsNUL; }

    // The page's break, LF when it has none: what text written into the page uses.
    LineEnding effectiveLineEnding() const { return m_lineEnding.value_or(LineEnding::lf); }
    // Only such a page is parsed into Markdown blocks; any other is one raw block.
    bool isParseable() const { return m_isUTF8 && !m_containsNUL; }
    // Offset of the first byte after the byte-order mark.
    qsizetype bodyStart() const { return m_hasBOM ? 3 : 0; }

    friend bool operator==(const MarkdownSource &, const MarkdownSource &) = default;

private:
    QByteArray m_bytes;
    bool m_hasBOM = false;
    std::optional<LineEnding> m_lineEnding;
    bool m_hasMixedLineEndings = false;
    bool m_endsWithNewline = false;
    bool m_isUTF8 = true;
    bool m_containsNUL = false;
};

} // namespace Tarvel
