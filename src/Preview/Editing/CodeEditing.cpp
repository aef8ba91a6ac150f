#include "Preview/Editing/CodeEditing.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/Utf8Length.h"

namespace Tarvel::CodeEditing {

qint64 sourceByteCount(qsizetype count, const QString &runText, const TextContainer &container,
                       qint64 lineEndingLength)
{
    const QStringView prefix = QStringView(runText).left(std::clamp<qsizetype>(count, 0, runText.size()));
    const qsizetype lines = prefix.count(u'\n');
    const qsizetype lastLineFeed = prefix.lastIndexOf(u'\n');
    const qsizetype column = prefix.size() - (lastLineFeed + 1);
    const QList<QStringView> all = QStringView(runText).split(u'\n');
    const qint64 continuation = utf8Length(container.continuationPrefix);

    qint64 bytes = container.byteRange.start;
    const qsizetype whole = std::min(lines, all.size());
    for (qsizetype line = 0; line < whole; ++line) {
        const qsizetype next = line + 1;
        bytes += utf8Length(all[line]) + lineEndingLength
            + (next < container.codePrefixes().size() ? container.codePrefixes()[next] : continuation);
    }
    if (lines < all.size())
        bytes += utf8Length(all[lines].left(column));
    return bytes;
}

std::optional<MarkdownBlock> innermostCodeBlock(const TextContainer &container, const MarkdownDocument &document)
{
    using Tag = MarkdownBlock::Kind::Tag;
    const qsizetype offset = container.byteRange.start;
    const MarkdownBlock *innermost = nullptr;
    for (const MarkdownBlock *block : document.allBlocks()) {
        if (block->kind.tag != Tag::fencedCode && block->kind.tag != Tag::indentedCode)
            continue;
        if (block->range.start > offset || offset > block->range.end)
            continue;
        if (!innermost || block->range.size() < innermost->range.size())
            innermost = block;
    }
    if (!innermost)
        return std::nullopt;
    return *innermost;
}

qsizetype nextLineContentStart(qsizetype offset, const QByteArray &bytes, const QByteArray &prefix)
{
    qsizetype i = std::clamp<qsizetype>(offset, 0, bytes.size());
    while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
        ++i;
    if (i >= bytes.size())
        return bytes.size();
    i += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
    for (qsizetype matched = 0; matched < prefix.size() && i < bytes.size() && bytes[i] == prefix[matched]; ++matched)
        ++i;
    return i;
}

} // namespace Tarvel::CodeEditing
