#pragma once

#include "Preview/Render/RenderBlock.h"
#include "Preview/Tables/CellTextMeasurer.h"

#include <QImage>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QUrl>

#include <memory>
#include <optional>

class QPainter;

namespace Tarvel {

// The text of one table cell as drawn: the table's base cell string with the page's
// colours, inline code backgrounds, strike and underline, links marked by range.
struct CellText
{
    struct Link
    {
        int start = 0;
        int length = 0;
        RenderLink link;
    };

    // A picture standing on the baseline, a fifth of the font size below it.
    struct Image
    {
        int position = 0;
        QUrl url;
        QSizeF size;
        double drop = 0;
        QImage picture;
    };

    QString text; // line breaks as line separators, as the text layout wants them
    QList<QTextLayout::FormatRange> formats;
    QList<Link> links;
    QList<Image> images;
    Qt::Alignment alignment = Qt::AlignLeft;

    static CellText of(const QList<InlineRun> &runs, bool header, RenderBlock::Table::Alignment alignment,
                       double fontSize, const QPalette &palette);

    // Laid out into width, lines one under the other from y 0, each with its leading.
    std::unique_ptr<QTextLayout> layout(double width) const;
    // Draws the laid-out text and its pictures with the text's origin at origin.
    void draw(QPainter &painter, const QTextLayout &layout, QPointF origin) const;
    // The character whose glyph, grown by `grow` on every side, holds the point
    // (relative to the text's origin).
    static std::optional<int> characterAt(const QTextLayout &layout, QPointF point, double grow);
    const Link *linkAt(int character) const;
    // Around the characters of a range, relative to the text's origin.
    static QRectF rangeRect(const QTextLayout &layout, int start, int length);
};

// Measures cell texts with the fonts the canvas draws them in.
class FontCellTextMeasurer final : public CellTextMeasurer
{
public:
    double naturalWidth(const AttributedText &text) const override;
    double height(const AttributedText &text, double width) const override;
    std::optional<QSizeF> imageSize(const QUrl &url, double fontSize) const override;
    std::optional<double> naturalWidthBound(const AttributedText &text) const override;
    std::optional<double> plainNaturalWidth(const CellRuns &cell) const override;

    static const FontCellTextMeasurer &shared();
};

} // namespace Tarvel
