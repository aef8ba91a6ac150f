#pragma once

namespace Tarvel {

// The text column of a page view: at most 760 wide, centred, 52 clear of each edge
// when the view allows, never under 200 (then it starts at 0 and overhangs). The
// text starts 28 below the top, or 8 below a header that stands 28 below the top.
// Device-independent pixels.
struct PageColumn
{
    static constexpr double maximumWidth = 760;
    static constexpr double minimumWidth = 200;
    static constexpr double edgeSpace = 52;
    static constexpr double topSpace = 28;
    static constexpr double headerGap = 8;

    double width = 0;
    double x = 0;
    double top = topSpace;

    static PageColumn of(double viewWidth, double headerHeight = 0);
    // The margin right of the column in a view of that width (never negative).
    double rightMargin(double viewWidth) const;

    friend bool operator==(const PageColumn &, const PageColumn &) = default;
};

} // namespace Tarvel
