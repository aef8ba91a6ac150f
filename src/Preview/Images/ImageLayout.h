#pragma once

#include "Preview/Images/ImageMarkdown.h"

#include <QRectF>
#include <QSizeF>

namespace Tarvel {

// Where an image block's picture and caption stand inside its view (top-left origin).
struct ImageLayout
{
    QRectF picture;
    QRectF caption; // empty without a caption band

    struct Input
    {
        ImageMarkdown::Width width;
        QSizeF bounds;        // the view's size
        QSizeF natural;       // the picture's size; empty when not loaded
        bool captionBand = false;
        bool inRow = false;
        bool leading = false; // aligned to the leading edge (inside a list item)
        double zoom = 1;
    };

    // The width rule: percent of the area, pixels, or the natural width, never wider
    // than the area; a picture in a row fills its cell less 12z. Centred unless
    // leading outside a row. The caption band (26z) lies under the picture.
    static ImageLayout compute(const Input &input);
    // The height the view needs for a width: picture at its display size plus the band.
    static double heightFor(const Input &input);
};

} // namespace Tarvel
