#pragma once

#include <QSizeF>
#include <QUrl>

#include <optional>

namespace Tarvel {

class AttributedText;

// Lays out the text of a table cell for the table's measurements; the view library
// gives one backed by real fonts. Lengths in points. Main thread only.
class CellTextMeasurer
{
public:
    virtual ~CellTextMeasurer() = default;
    // The width of the text's widest line, its lines never wrapped.
    virtual double naturalWidth(const AttributedText &text) const = 0;
    // The height of the text wrapped into width, each line with its font's leading.
    virtual double height(const AttributedText &text, double width) const = 0;
    // The size a cell shows the picture file at, when its picture is ready; a
    // picture that is not stands in the cell as its alternative text.
    virtual std::optional<QSizeF> imageSize(const QUrl &, double /*fontSize*/) const { return std::nullopt; }
    // A width the text's natural width never exceeds, found without shaping it; none
    // when there is no such cheap bound. A table measures exactly only the cells whose
    // bound could widen their column or wrap their text.
    virtual std::optional<double> naturalWidthBound(const AttributedText &) const { return std::nullopt; }
};

} // namespace Tarvel
