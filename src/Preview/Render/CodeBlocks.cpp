#include "Preview/Render/CodeBlockBuilder_p.h"

#include "Preview/Render/RenderSource_p.h"
#include "Preview/Render/SourcePositions_p.h"

#include <QVarLengthArray>

#include <cstring>

namespace Tarvel {

using Kind = RenderBlock::Kind;
using ContainerTag = TextContainer::Kind::Tag;

Kind CodeBlockBuilder::codeKind(const MarkdownNode &code) const
{
    const QString info = QString::fromUtf8(code.fenceInfo());
    // An absent literal is empty text, not null.
    const QByteArrayView literal = code.literalView();
    QString text = QString::fromUtf8(literal.data() ? literal : QByteArrayView("", 0));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return Kind::code(info.isEmpty() ? std::nullopt : std::optional<QString>(info), text, codePosition(code));
}

// The code text is matched line by line against the page bytes; any line that does
// not match leaves the block without a container. Editing maps code back to bytes
// with the page's own line ending, so a block whose breaks differ from it (a page of
// mixed endings) is not editable either. The library gives every CR LF and lone CR
// of code text as one line feed, so such pages still match line by line.
RenderBlock::CodePosition CodeBlockBuilder::codePosition(const MarkdownNode &code) const
{
    const QByteArray &bytes = m_source.bytes;
    const auto range = code.sourceRange();
    const std::optional<qint64> start =
        m_positions.lineTable && range ? m_positions.sourceOffset(range->start) : std::nullopt;
    if (!start)
        return {};
    const LineTable &lines = *m_positions.lineTable;
    const qsizetype h = *start;
    const qsizetype k = lines.line(h);

    // The code's lines: split at each line feed, a final one ending the last line.
    const QByteArrayView text = code.literalView();
    const char *const literal = text.data();
    const qsizetype literalSize = text.size();

    qsizetype fence = h;
    while (fence < lines.contentEnd(k) && bytes[fence] == ' ')
        ++fence;
    // An indented block may start with what looks like a fence: the parse decides.
    const bool fenced = code.isFencedCode() && fence + 2 < bytes.size() && (bytes[fence] == '`' || bytes[fence] == '~')
        && bytes[fence + 1] == bytes[fence] && bytes[fence + 2] == bytes[fence];
    qsizetype firstLine = k;
    qsizetype prefixEnd = fence;
    if (fenced) {
        firstLine = k + 1;
    } else {
        if (literalSize == 0)
            return {};
        const void *feed = std::memchr(literal, '\n', size_t(literalSize));
        const qsizetype firstLineSize = feed ? static_cast<const char *>(feed) - literal : literalSize;
        prefixEnd = lines.contentEnd(k) - firstLineSize;
        if (prefixEnd < lines.lineStart(k))
            return {};
    }

    // What each later line must start with: the quote markers, the rest as spaces.
    const char *const page = bytes.constData();
    const qsizetype prefixStart = lines.lineStart(k);
    const qsizetype prefixSize = prefixEnd - prefixStart;
    if (std::memchr(page + prefixStart, '\t', size_t(prefixSize)))
        return {};
    QVarLengthArray<char, 64> prefix(prefixSize);
    QString continuationPrefix(prefixSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < prefixSize; ++i) {
        const char c = page[prefixStart + i] == '>' ? '>' : ' ';
        prefix[i] = c;
        continuationPrefix[i] = QLatin1Char(c);
    }

    if (literalSize == 0) {
        if (firstLine >= lines.lineCount())
            return {};
        const qsizetype at = lines.lineStart(firstLine);
        TextContainer container({at, at}, TextContainer::Kind::of(ContainerTag::code), continuationPrefix, false);
        container.opensLine = true;
        return {std::move(container)};
    }

    const QByteArray lineEnding = MarkdownSource::rawValue(m_source.document.source().effectiveLineEnding());
    const qsizetype *const lineStarts = lines.starts.constData();
    const qsizetype *const contentEnds = lines.contentEnds.constData();
    const qsizetype lineCount = lines.lineCount();
    QVarLengthArray<qint64, 128> prefixes;
    qsizetype line = firstLine;
    for (qsizetype from = 0;; ++line) { // from: where the code line starts in the literal
        if (line >= lineCount)
            return {};
        const qsizetype lineStart = lineStarts[line];
        const qsizetype contentEnd = contentEnds[line];
        qsizetype matched = 0;
        while (matched < prefixSize && lineStart + matched < contentEnd && page[lineStart + matched] == prefix[matched])
            ++matched;
        if (matched < prefixSize && lineStart + matched < contentEnd)
            return {};
        // The line's content holds no line feed, so it is the code line exactly when
        // the literal holds it at from and a line feed or the end follows.
        const qsizetype restSize = contentEnd - lineStart - matched;
        const qsizetype to = from + restSize;
        if (to > literalSize || (to < literalSize && literal[to] != '\n')
            || std::memcmp(literal + from, page + lineStart + matched, size_t(restSize)) != 0)
            return {};
        prefixes.append(matched);
        if (to + 1 >= literalSize)
            break;
        const qsizetype breakEnd = line + 1 < lineCount ? lineStarts[line + 1] : contentEnd;
        if (breakEnd - contentEnd != lineEnding.size()
            || std::memcmp(page + contentEnd, lineEnding.constData(), size_t(lineEnding.size())) != 0)
            return {};
        from = to + 1;
    }
    const qsizetype rangeStart = lineStarts[firstLine] + prefixes[0];
    const qsizetype rangeEnd = contentEnds[line];
    TextContainer container({rangeStart, rangeEnd}, TextContainer::Kind::of(ContainerTag::code), continuationPrefix,
                            false);
    container.setCodePrefixes(QList<qint64>(prefixes.begin(), prefixes.end()));
    return {std::move(container)};
}

} // namespace Tarvel
