#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace Tarvel {

namespace ReadableText {
struct Block;
}

// A page's readable text blocks packed into two buffers: `text` holds every block's
// UTF-8 back to back, `folded` every folded block followed by a 0 byte, so that one
// byte search can reject a page and no word spans two blocks. Starts have one final
// entry more than there are blocks.
struct PackedBlocks
{
    QByteArray text;
    QByteArray folded;
    QList<std::int32_t> textStarts{0};
    QList<std::int32_t> foldedStarts{0};
    QList<std::int32_t> offsets;

    // Pages whose buffers would not fit 32-bit starts are packed without blocks.
    static constexpr qsizetype defaultLimit = 2'147'483'647;
    static PackedBlocks make(const QList<ReadableText::Block> &blocks, qsizetype limit = defaultLimit);

    qsizetype blockCount() const { return offsets.size(); }
    QByteArrayView foldedBlock(qsizetype i) const;
    QByteArrayView textBlock(qsizetype i) const;

    friend bool operator==(const PackedBlocks &, const PackedBlocks &) = default;
};

} // namespace Tarvel
