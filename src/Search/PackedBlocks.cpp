/*
 * Packs a page's blocks into a UTF-8 buffer and a folded buffer in one pass, and hands out views
 * of single blocks. make notes both sizes before each block and once more after the last, so a
 * block ends where the next one starts. The views point into the buffers and hold only while these
 * stay unchanged.
 */
#include "Search/PackedBlocks.h"

#include "MarkdownCore/ReadableText.h"
#include "Search/Folding.h"

#include <algorithm>
#include <limits>

namespace Tarvel {

PackedBlocks PackedBlocks::make(const QList<ReadableText::Block> &blocks, qsizetype limit)
{
    PackedBlocks packed;
    qsizetype characters = 0;
    for (const ReadableText::Block &block : blocks)
        characters += block.text.size();
    packed.text.reserve(characters);
    packed.folded.reserve(characters + blocks.size());
    // Both lists begin with a 0 by default, which would shift every block's start by one.
    packed.textStarts.clear();
    packed.foldedStarts.clear();
    packed.textStarts.reserve(blocks.size() + 1);
    packed.foldedStarts.reserve(blocks.size() + 1);
    packed.offsets.reserve(blocks.size());
    for (const ReadableText::Block &block : blocks) {
        // Tested before the casts below, so that no start is cut to 32 bits.
        if (packed.text.size() > limit || packed.folded.size() > limit)
            return {};
        packed.textStarts.append(std::int32_t(packed.text.size()));
        packed.foldedStarts.append(std::int32_t(packed.folded.size()));
        Search::appendUtf8AndFold(block.text, packed.text, packed.folded);
        packed.folded.append('\0');
        packed.offsets.append(std::int32_t(std::clamp<qint64>(block.offset, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max())));
    }
    if (packed.text.size() > limit || packed.folded.size() > limit)
        return {};
    packed.textStarts.append(std::int32_t(packed.text.size()));
    packed.foldedStarts.append(std::int32_t(packed.folded.size()));
    return packed;
}

QByteArrayView PackedBlocks::foldedBlock(qsizetype i) const
{
    // Leaves out the closing 0 byte: starts 0 and 4 give the 3 bytes of "abc".
    return QByteArrayView(folded.constData() + foldedStarts[i], foldedStarts[i + 1] - 1 - foldedStarts[i]);
}

QByteArrayView PackedBlocks::textBlock(qsizetype i) const
{
    return QByteArrayView(text.constData() + textStarts[i], textStarts[i + 1] - textStarts[i]);
}

} // namespace Tarvel
