#pragma once

#include "Platform/AttributedText.h"

#include <QList>

#include <memory>

namespace Tarvel {

struct BlockDecoration;

// The edges of the decorated boxes (callouts, quotes) of a page text: consecutive
// paragraphs that carry the same decoration object form one box. Character
// positions in UTF-16 units, lengths in points.
namespace DecorationSpacing {

struct Restyled
{
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const Restyled &, const Restyled &) = default;
};

// Marks the first and last paragraph of every box with "TarvelDecorationPosition"
// and sets the spacing at its edges: 4·zoom + padding·0.7 before the first,
// 16·zoom + padding·0.7 after the last, at most 8·zoom after the others. Code blocks
// take no part. Idempotent. Returns the paragraphs whose position or paragraph
// style changed, in text order.
QList<Restyled> update(AttributedText &text, double zoom);

// Sets "TarvelDecoration" over [location, location + length), or removes it when
// decoration is null; touches nothing when that range already holds exactly it.
// Returns whether the text changed.
bool setDecoration(AttributedText &text, const std::shared_ptr<BlockDecoration> &decoration, qsizetype location,
                   qsizetype length);

} // namespace DecorationSpacing

} // namespace Tarvel
