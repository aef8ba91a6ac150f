/*
 * Clamps an anchor's fraction and finds by binary search the anchor an offset falls under.
 */
#include "MarkdownCore/ScrollAnchor.h"

namespace Tarvel {

ScrollAnchor::ScrollAnchor(qsizetype sourceOffset, double fraction)
    : sourceOffset(sourceOffset), fraction(fraction <= 0 ? 0 : fraction > 1 ? 1 : fraction)
{
}

std::optional<qsizetype> ScrollAnchor::indexAtOrBefore(const QList<qsizetype> &offsets, qsizetype offset)
{
    if (offsets.isEmpty())
        return std::nullopt;
    if (offsets.size() == 1 || offset < offsets.first())
        return 0;
    qsizetype low = 0;
    qsizetype high = offsets.size() - 1;
    while (low < high) {
        // Rounded up so that low = middle makes progress: at low 0 and high 1, rounding down would
        // give 0 and could loop forever.
        const qsizetype middle = (low + high + 1) / 2;
        if (offset < offsets[middle])
            high = middle - 1;
        else
            low = middle;
    }
    return low;
}

} // namespace Tarvel
