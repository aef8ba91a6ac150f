/*
 * Paints the faint header bar and works out the quieter text colour and whole-pixel fonts that go
 * with it, keeping nothing between calls.
 */
#include "Preview/View/BlockChrome.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace Tarvel {

void paintHeaderBar(QWidget &bar)
{
    QPainter painter(&bar);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded above, square below, where the block's own fill goes on.
    const QRectF box = bar.rect();
    const double radius = 8;
    QPainterPath path;
    // The path starts and ends one pixel below the widget, so the fill is clipped there and meets
    // the block below without a softened edge.
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + radius);
    path.quadTo(box.topLeft(), QPointF(box.left() + radius, box.top()));
    path.lineTo(box.right() - radius, box.top());
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + radius));
    path.lineTo(box.right(), box.bottom() + 1);
    path.closeSubpath();
    QColor fill = bar.palette().color(QPalette::WindowText);
    fill.setAlphaF(0.05);
    painter.fillPath(path, fill);
}

QColor secondaryInk(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

QFont pixelSizedFont(QFont font, double pixels, QFont::Weight weight)
{
    // QFont needs a pixel size above zero: 12.6 becomes 13, while 0.3 rounds to 0 and is raised to
    // 1.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

} // namespace Tarvel
