#include "Preview/Render/RenderContext_p.h"

namespace Tarvel {

using Kind = RenderBlock::Kind;
using ContainerTag = TextContainer::Kind::Tag;

Kind RenderContext::codeKind(const MarkdownNode &code)
{
    const QString info = QString::fromUtf8(code.fenceInfo());
    QString text = QString::fromUtf8(code.literal());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return Kind::code(info.isEmpty() ? std::nullopt : std::optional<QString>(info), text, codePosition(code));
}

// The code text is matched line by line against the page bytes; any line that does
// not match leaves the block without a container. Editing maps code back to bytes
// with the page's own line ending, so a block whose breaks differ from it (a page of
// mixed endings) is not editable either. The library gives every CR LF and lone CR
// of code text as one line feed, so such pages still match line by line.
RenderBlock::CodePosition RenderContext::codePosition(const MarkdownNode &code) const
{
    const auto range = code.sourceRange();
    const std::optional<qint64> start = lineTable && range ? sourceOffset(range->start) : std::nullopt;
    if (!start)
        return {};
    const LineTable &lines = *lineTable;
    const qsizetype h = *start;
    const qsizetype k = lines.line(h);

    const QByteArray text = code.literal();
    QList<QByteArrayView> codeLines;
    if (!text.isEmpty()) {
        qsizetype from = 0;
        while (true) {
            const qsizetype feed = text.indexOf('\n', from);
            if (feed < 0) {
                codeLines.append(QByteArrayView(text).sliced(from));
                break;
            }
            codeLines.append(QByteArrayView(text).sliced(from, feed - from));
            from = feed + 1;
            if (from == text.size())
                break; // a final line feed ends the last line
        }
    }

    qsizetype fence = h;
    while (fence < lines.contentEnd(k) && bytes[fence] == ' ')
        ++fence;
    const bool fenced = fence + 2 < bytes.size() && (bytes[fence] == '`' || bytes[fence] == '~')
        && bytes[fence + 1] == bytes[fence] && bytes[fence + 2] == bytes[fence];
    qsizetype firstLine = k;
    qsizetype prefixEnd = fence;
    if (fenced) {
        firstLine = k + 1;
    } else {
        if (codeLines.isEmpty())
            return {};
        prefixEnd = lines.contentEnd(k) - codeLines.first().size();
        if (prefixEnd < lines.lineStart(k))
            return {};
    }

    QByteArray prefix = bytes.mid(lines.lineStart(k), prefixEnd - lines.lineStart(k));
    if (prefix.contains('\t'))
        return {};
    for (char &c : prefix) {
        if (c != '>')
            c = ' ';
    }
    const QString continuationPrefix = QString::fromUtf8(prefix);

    if (codeLines.isEmpty()) {
        if (firstLine >= lines.lineCount())
            return {};
        const qsizetype at = lines.lineStart(firstLine);
        TextContainer container({at, at}, TextContainer::Kind::of(ContainerTag::code), continuationPrefix, false);
        container.opensLine = true;
        return {container};
    }

    const QByteArrayView lineEnding(MarkdownSource::rawValue(document.source().effectiveLineEnding()));
    QList<qint64> codePrefixes;
    for (qsizetype j = 0; j < codeLines.size(); ++j) {
        const qsizetype line = firstLine + j;
        if (line >= lines.lineCount())
            return {};
        const qsizetype lineStart = lines.lineStart(line);
        const qsizetype contentEnd = lines.contentEnd(line);
        qsizetype matched = 0;
        while (matched < prefix.size() && lineStart + matched < contentEnd && bytes[lineStart + matched] == prefix[matched])
            ++matched;
        if (matched < prefix.size() && lineStart + matched < contentEnd)
            return {};
        const QByteArrayView rest(bytes.constData() + lineStart + matched, contentEnd - lineStart - matched);
        if (rest != codeLines[j])
            return {};
        if (j + 1 < codeLines.size()) {
            const qsizetype breakEnd = line + 1 < lines.lineCount() ? lines.lineStart(line + 1) : contentEnd;
            if (QByteArrayView(bytes.constData() + contentEnd, breakEnd - contentEnd) != lineEnding)
                return {};
        }
        codePrefixes.append(matched);
    }
    const qsizetype rangeStart = lines.lineStart(firstLine) + codePrefixes.first();
    const qsizetype rangeEnd = lines.contentEnd(firstLine + codeLines.size() - 1);
    TextContainer container({rangeStart, rangeEnd}, TextContainer::Kind::of(ContainerTag::code), continuationPrefix,
                            false);
    container.setCodePrefixes(codePrefixes);
    return {container};
}

} // namespace Tarvel
