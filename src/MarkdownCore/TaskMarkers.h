#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QList>

namespace Tarvel {

class MarkdownDocument;

namespace TaskMarkers {

// The one-byte range of the mark between "[" and "]" of every task item's checkbox,
// in document order; the items are the block parser's task items.
QList<ByteRange> ranges(const MarkdownDocument &document);

} // namespace TaskMarkers
} // namespace Tarvel
