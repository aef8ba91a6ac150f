/*
 * Computes the column's place from the view width and header height.
 */
#include "Preview/Host/PageColumn.h"

#include <algorithm>

namespace Tarvel {

PageColumn PageColumn::of(double viewWidth, double headerHeight)
{
    PageColumn column;
    // A 700 wide view gives 596 at x 52; 250 gives 200 at 25.
    column.width = std::min(std::max(viewWidth - 2 * edgeSpace, minimumWidth), maximumWidth);
    column.x = std::max((viewWidth - column.width) / 2, 0.0);
    column.top = headerHeight > 0 ? headerHeight + headerGap + topSpace : topSpace;
    return column;
}

double PageColumn::rightMargin(double viewWidth) const
{
    return std::max(viewWidth - x - width, 0.0);
}

} // namespace Tarvel
