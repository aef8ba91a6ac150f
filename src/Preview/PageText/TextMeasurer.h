#pragma once

#include "Platform/AttributedText.h"

#include <memory>

namespace Tarvel {

// Lays text out for measures the page text needs; the view library installs one
// backed by real fonts. Main thread only.
class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;
    // Height of the typographic bounds of the first line of text laid out in a
    // container of the given width; 0 when there is no line.
    virtual double firstLineHeight(const AttributedText &text, double width) const = 0;
};

// The process-wide measurer; none installed means measures that need one are 0.
// Installing one forgets the measures taken with the earlier one.
void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);
std::shared_ptr<const TextMeasurer> textMeasurer();

} // namespace Tarvel
