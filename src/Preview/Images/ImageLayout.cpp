/*
 * Computes where a picture and its caption go inside a view, and the height that view needs for
 * its width. Both functions take the width from displayWidth and reserve the same band, so a view
 * given the height from heightFor shows a loaded picture uncut.
 */
#include "Preview/Images/ImageLayout.h"

#include <algorithm>

namespace Tarvel {

namespace {

double displayWidth(const ImageLayout::Input &input, double area)
{
    // In a row the width setting is ignored: a cell of 200 at zoom 1 gives 188.
    if (input.inRow)
        return std::max(input.bounds.width() - 12 * input.zoom, 1.0);
    switch (input.width.tag) {
    case ImageMarkdown::Width::Tag::percent: return std::min(area, area * input.width.value / 100.0);
    case ImageMarkdown::Width::Tag::pixels: return std::min(area, input.width.value);
    case ImageMarkdown::Width::Tag::fit:
        return input.natural.width() > 0 ? std::min(area, input.natural.width()) : area;
    }
    return area;
}

} // namespace

ImageLayout ImageLayout::compute(const Input &input)
{
    const double z = input.zoom;
    const double width = input.bounds.width();
    const double band = input.captionBand ? 26 * z : 0;
    const double areaHeight = std::max(input.bounds.height() - band, 0.0);
    const double shown = std::max(0.0, displayWidth(input, width));
    // Keeps the proportions: 400 by 300 shown 200 wide is 150 high. Without a loaded picture the
    // whole area is used.
    const double height = input.natural.width() > 0 ? input.natural.height() * shown / input.natural.width() : areaHeight;
    const double x = input.leading && !input.inRow ? 0 : (width - shown) / 2;
    // Only the height is limited; the width stays.
    const double pictureHeight = std::min(areaHeight, height);
    ImageLayout layout;
    // The picture sits on the caption band, at the bottom of its area.
    layout.picture = QRectF(x, areaHeight - pictureHeight, shown, pictureHeight);
    if (band > 0) {
        const double captionHeight = std::max(band - 6, 0.0);
        layout.caption = QRectF(0, input.bounds.height() - 2 - captionHeight, width, captionHeight);
    }
    return layout;
}

double ImageLayout::heightFor(const Input &input)
{
    const double z = input.zoom;
    const double band = input.captionBand ? 26 * z : 0;
    const double shown = displayWidth(input, input.bounds.width());
    // A picture that is not loaded gets a placeholder height.
    if (input.natural.width() <= 0)
        return band + 90 * z;
    return band + std::max(1.0, input.natural.height() * shown / input.natural.width());
}

} // namespace Tarvel
