#pragma once

#include <QList>
#include <QSizeF>
#include <QUrl>

#include <optional>

namespace Tarvel {

class AttributedText;
struct InlineRun;

// One cell's text as TableLayout::cellString would build it, left unbuilt: its runs
// in the header's or the body's fonts at fontSize.
struct CellRuns
{
    const QList<InlineRun> &runs;
    bool header = false;
    double fontSize = 14;
};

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
    // The natural width of a cell's text, exactly as naturalWidth gives it for the
    // cell's cellString, when it is found from the runs without building that text
    // or shaping it; none otherwise. A table measures most cells this way.
    virtual std::optional<double> plainNaturalWidth(const CellRuns &) const { return std::nullopt; }
};

} // namespace Tarvel
