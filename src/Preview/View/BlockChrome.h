#pragma once

#include <QColor>
#include <QFont>

class QPalette;
class QWidget;

namespace Tarvel {

// What the bars and strips around code and diagram blocks share.

// The bar of a block's header: rounded above, square below, in a faint fill of the
// window text colour.
void paintHeaderBar(QWidget &bar);
// The window text colour at 55 %: a header's or footer's quieter words.
QColor secondaryInk(const QPalette &palette);
// The font at a whole number of pixels (at least 1) in the weight.
QFont pixelSizedFont(QFont font, double pixels, QFont::Weight weight);

} // namespace Tarvel
