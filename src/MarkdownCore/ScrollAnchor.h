#pragma once

#include <QList>

#include <optional>

namespace Tarvel {

// A position shared by the rendered and the source view of a page: a source anchor
// (UTF-8 byte offset) and how far past it the top of the visible area lies, as a
// fraction of the way to the next anchor.
struct ScrollAnchor
{
    qsizetype sourceOffset = 0;
    double fraction = 0; // 0 to 1

    ScrollAnchor() = default;
    // The fraction is clamped into 0 to 1.
    ScrollAnchor(qsizetype sourceOffset, double fraction);

    // The index of the last anchor at or before offset in ascending offsets; 0 before
    // the first; none for no anchors.
    static std::optional<qsizetype> indexAtOrBefore(const QList<qsizetype> &offsets, qsizetype offset);

    friend bool operator==(const ScrollAnchor &, const ScrollAnchor &) = default;
};

} // namespace Tarvel
