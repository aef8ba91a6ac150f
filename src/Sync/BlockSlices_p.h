#pragma once

#include "Sync/BlockMerge.h"

#include <QByteArray>
#include <QList>

#include <vector>

namespace Tarvel::BlockSlices {

// Offsets where a page may be cut so that each slice, parsed alone, gives exactly the
// top-level blocks that the whole page gives there: starts of lines that begin with an
// ASCII letter after a blank line (such a line can only open a paragraph, and every
// container the page has open there is closed by it), past any front matter. Of those,
// only the ones whose line hashes to 0 modulo spacing are taken, so that the cuts
// depend on the bytes around them alone and equal stretches of two versions fall into
// equal slices. A fenced code or HTML block left open across a cut is found once the
// slice before it is parsed (see units). None for a page that is not valid UTF-8, holds
// a NUL, a lone CR or a footnote ("[^": its definitions are matched across the page).
std::vector<qsizetype> cuts(const QByteArray &bytes, int spacing);

// BlockMerge::units(bytes), read without the library as far as the page holds only
// paragraphs of lines that begin with an ASCII letter, one-line "#" headings and fenced
// code blocks that close: such blocks open no container and close every block before
// them (a fence opens only where nothing is open). From the first other
// line at which nothing is open, the rest goes through the library; the whole page
// does when it is not valid UTF-8, holds a NUL or a lone CR, or when the rest could
// read differently alone (it opens with "---" or a byte-order mark).
QList<BlockMerge::Unit> scannedUnits(QByteArrayView bytes);

// BlockMerge::units of every page, each distinct slice among them parsed once and the
// slices on every core. Where the slice before a cut ends in a block that may run on
// past it (a fenced code block without its closing fence, an HTML block, anything but
// the kinds that a blank line and a paragraph close), the slices on both sides are
// parsed as one instead.
std::vector<QList<BlockMerge::Unit>> units(const std::vector<const QByteArray *> &pages, int spacing);

// The units of every page as units() gives them, with an id per unit: units of equal
// bytes have equal ids across all the pages, others different ones.
struct NumberedUnits
{
    std::vector<QList<BlockMerge::Unit>> units;
    std::vector<std::vector<int>> ids;
};
NumberedUnits numberedUnits(const std::vector<const QByteArray *> &pages, int spacing);

} // namespace Tarvel::BlockSlices
