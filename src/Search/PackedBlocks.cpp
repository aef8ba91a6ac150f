#include "Search/PackedBlocks.h"

#include "MarkdownCore/ReadableText.h"
#include "Search/Folding.h"

#include <algorithm>
#include <limits>

namespace Tarvel {

PackedBlocks PackedBlocks::make(const QList<ReadableText::Block> &blocks, qsizetype limit)
{
    QList<QByteArray> texts;
    QList<QByteArray> foldedTexts;
    texts.reserve(blocks.size());
    foldedTexts.reserve(blocks.size());
    qsizetype textSize = 0, foldedSize = 0;
    for (const ReadableText::Block &block : blocks) {
        texts.append(block.text.toUtf8());
        foldedTexts.append(Search::fold(block.text).toUtf8());
        textSize += texts.last().size();
        foldedSize += foldedTexts.last().size() + 1;
    }
    if (textSize > limit || foldedSize > limit)
        return {};

    PackedBlocks packed;
    packed.text.reserve(textSize);
    packed.folded.reserve(foldedSize);
    packed.textStarts.clear();
    packed.foldedStarts.clear();
    packed.textStarts.reserve(blocks.size() + 1);
    packed.foldedStarts.reserve(blocks.size() + 1);
    packed.offsets.reserve(blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        packed.textStarts.append(std::int32_t(packed.text.size()));
        packed.text.append(texts[i]);
        packed.foldedStarts.append(std::int32_t(packed.folded.size()));
        packed.folded.append(foldedTexts[i]);
        packed.folded.append('\0');
        packed.offsets.append(std::int32_t(std::clamp<qint64>(blocks[i].offset, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max())));
    }
    packed.textStarts.append(std::int32_t(packed.text.size()));
    packed.foldedStarts.append(std::int32_t(packed.folded.size()));
    return packed;
}

QByteArrayView PackedBlocks::foldedBlock(qsizetype i) const
{
    return QByteArrayView(folded.constData() + foldedStarts[i], foldedStarts[i + 1] - 1 - foldedStarts[i]);
}

QByteArrayView PackedBlocks::textBlock(qsizetype i) const
{
    return QByteArrayView(text.constData() + textStarts[i], textStarts[i + 1] - textStarts[i]);
}

} // namespace Tarvel
