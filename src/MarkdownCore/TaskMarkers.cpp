#include "MarkdownCore/TaskMarkers.h"

#include "MarkdownCore/MarkdownDocument.h"

namespace Tarvel {

namespace TaskMarkers {

QList<ByteRange> ranges(const MarkdownDocument &document)
{
    QList<ByteRange> result;
    const QByteArray &bytes = document.source().bytes();
    for (const MarkdownBlock *block : document.allBlocks()) {
        if (!block->kind.is(MarkdownBlock::Kind::Tag::listItem) || !block->kind.checked)
            continue;
        const qsizetype end = std::min(block->range.end, bytes.size());
        for (qsizetype i = std::max<qsizetype>(block->range.start, 0); i < end; ++i) {
            if (bytes[i] == '\n' || bytes[i] == '\r')
                break;
            if (bytes[i] == '[' && i + 2 < end && bytes[i + 2] == ']') {
                result.append({i + 1, i + 2});
                break;
            }
        }
    }
    return result;
}

} // namespace TaskMarkers
} // namespace Tarvel
