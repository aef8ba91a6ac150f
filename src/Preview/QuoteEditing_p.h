#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/MarkdownBlock.h"

#include <QByteArray>

#include <algorithm>

// Small byte and block tests shared by the quote rules.
namespace Tarvel::QuoteEditing::Detail {

inline bool isQuoteBlock(const MarkdownBlock &block)
{
    return block.kind.tag == MarkdownBlock::Kind::Tag::quote || block.kind.tag == MarkdownBlock::Kind::Tag::alert;
}

// Both ends included.
inline bool holds(const ByteRange &range, qsizetype offset) { return range.start <= offset && offset <= range.end; }

// Just after the nearest "\n" or "\r" before offset, or 0.
inline qsizetype lineStartBefore(qsizetype offset, const QByteArray &bytes)
{
    qsizetype start = std::clamp<qsizetype>(offset, 0, bytes.size());
    while (start > 0 && bytes[start - 1] != '\n' && bytes[start - 1] != '\r')
        --start;
    return start;
}

} // namespace Tarvel::QuoteEditing::Detail
