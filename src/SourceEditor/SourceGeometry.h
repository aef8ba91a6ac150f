#pragma once

#include <QtGlobal>

namespace Tarvel::SourceGeometry {

// Margins and the text column of the source view, in device-independent pixels.
inline constexpr double insetWithNumbers = 60;
inline constexpr double insetWithoutNumbers = 20;
inline constexpr double maxTextWidth = 880;
inline constexpr double verticalInset = 24;
inline constexpr double numberGap = 12;
inline constexpr double numberFontFactor = 0.85;

// Left and right margin: the gutter's width, widened so that wrapped text keeps to a
// centred column of at most maxTextWidth.
inline double horizontalInset(bool showsLineNumbers, bool wrapsLines, double viewWidth)
{
    const double inset = showsLineNumbers ? insetWithNumbers : insetWithoutNumbers;
    if (!wrapsLines)
        return inset;
    return qMax(inset, (viewWidth - maxTextWidth) * 0.5);
}

// How far the visible top lies from an anchor's line towards the next anchor's line,
// clamped to 0 to 1; anchors less than a pixel apart measure in pixels instead.
inline double anchorFraction(double visibleTop, double anchorY, double nextY)
{
    const double span = nextY - anchorY;
    const double fraction = span > 1 ? (visibleTop - anchorY) / span : visibleTop - anchorY;
    return qBound(0.0, fraction, 1.0);
}

// The scroll position for an anchor and fraction, kept within the scrollable range.
inline double anchorTarget(double anchorY, double nextY, double fraction, double maximum)
{
    return qBound(0.0, anchorY + fraction * (nextY - anchorY), qMax(0.0, maximum));
}

} // namespace Tarvel::SourceGeometry
