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

} // namespace Tarvel::QuoteEditing::Detail
