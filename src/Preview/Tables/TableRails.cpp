/*
 * Lays out the strips beside a table and answers pointer questions about them. Everything is
 * computed afresh from the cell frames and bounds in Geometry, with no state kept between calls.
 * The hit tests walk the lists that segments() and dots() build and take the first match, so the
 * order of those lists decides ties. A drag asks canDrag() through dropAt(), which picks the
 * nearest border and turns it into a target index. A cell without a frame yields no segment,
 * border or ghost.
 */
#include "Preview/Tables/TableRails.h"

#include <cmath>
#include <limits>

namespace Tarvel::TableRails {

using Tag = TableLineSelection::Tag;

QList<Segment> Geometry::segments() const
{
    QList<Segment> result;
    const QRectF &b = bounds;
    for (qsizetype c = 0; c < headerCells.size(); ++c) {
        if (!headerCells[c])
            continue;
        const QRectF &f = *headerCells[c];
        // Later columns are also clipped at the frozen column, which covers them when scrolled:
        // with bounds from 0 and a frozen width of 80, a column at 50 to 200 starts at 80.
        const double start = std::max(f.left(), b.left() + (c > 0 ? frozenColumnWidth : 0));
        const double end = std::min(b.right(), f.right());
        const double length = end - start;
        // The offset 15 is railWidth plus a gap of 1, and length - 2 leaves the same gap at the
        // far end: a column at 100 to 200 spans 114 to 214 in the rails and gets 115 to 213.
        // Columns scrolled out of view have a negative length and drop out here too.
        if (length > 4)
            result.append({TableLineSelection::column(c), QRectF(start + 15, 5, length - 2, 6)});
    }
    for (qsizetype r = 0; r < rowCells.size(); ++r) {
        if (!rowCells[r])
            continue;
        const QRectF &f = *rowCells[r];
        const double top = r > 0 ? f.top() - 1 : f.top();
        const double start = std::max(top, b.top() + (r > 0 ? pinnedHeaderHeight : 0));
        const double end = std::min(b.bottom(), f.bottom());
        const double length = end - start;
        if (length > 4)
            result.append({TableLineSelection::row(r), QRectF(5, start + 15, 6, length - 2)});
    }
    return result;
}

QList<Dot> Geometry::dots() const
{
    QList<Dot> result;
    const QRectF &b = bounds;
    const qsizetype columns = headerCells.size();
    // There is one border more than columns, so the last pass reuses the last cell and takes its
    // right edge: with 3 columns, i = 3 reads cell 2. Testing columns > 0 keeps an empty list from
    // being read at -1.
    for (qsizetype i = 0; i <= columns && columns > 0; ++i) {
        const std::optional<QRectF> &f = headerCells[std::min(i, columns - 1)];
        if (!f)
            continue;
        const double x = i < columns ? f->left() : f->right();
        // The half unit of tolerance keeps a border that lies on the visible edge despite
        // fractional frames. Borders under the frozen column get no dot.
        if (x >= b.left() + (i > 0 ? frozenColumnWidth : 0) - 0.5 && x <= b.right() + 0.5)
            result.append({Insertion::columnAt(i), QPointF(x + railWidth, 8)});
    }
    for (qsizetype r = 0; r < rowCells.size(); ++r) {
        if (!rowCells[r])
            continue;
        const double y = rowCells[r]->bottom();
        if (y >= b.top() + (r > 0 ? pinnedHeaderHeight : 0) - 0.5 && y <= b.bottom() + 0.5)
            result.append({Insertion::rowBelow(r), QPointF(8, y + railWidth)});
    }
    return result;
}

std::optional<Dot> Geometry::dotAt(QPointF p) const
{
    for (const Dot &dot : dots()) {
        if (dot.insertion.axis == Insertion::Axis::column) {
            if (std::abs(p.x() - dot.center.x()) <= 5 && p.y() >= 2 && p.y() <= 14)
                return dot;
        } else if (std::abs(p.y() - dot.center.y()) <= 5 && p.x() >= 2 && p.x() <= 14) {
            return dot;
        }
    }
    return std::nullopt;
}

std::optional<Segment> Geometry::segmentAt(QPointF p) const
{
    for (const Segment &segment : segments()) {
        // Neighbouring segments lie 2 apart, so their grown areas overlap: 115 to 213 and 215 to
        // 313 both contain 214, and the earlier one wins.
        const QRectF grown = segment.rect.adjusted(-2, -2, 2, 2);
        // Both edges inclusive, as a rectangle of the platform contains its edges.
        if (p.x() >= grown.left() && p.x() <= grown.right() && p.y() >= grown.top() && p.y() <= grown.bottom())
            return segment;
    }
    return std::nullopt;
}

bool Geometry::canDrag(const TableLineSelection &line)
{
    return line.tag == Tag::column || (line.tag == Tag::row && line.index >= 1);
}

std::optional<Drop> Geometry::dropAt(const TableLineSelection &line, QPointF p) const
{
    if (!canDrag(line))
        return std::nullopt;
    std::optional<qint64> best;
    double bestPosition = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    const auto consider = [&](qint64 border, double position, double pointer) {
        const double distance = std::abs(position - pointer);
        // Strictly nearer: on equal distance the earlier border stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = border;
            bestPosition = position;
        }
    };
    if (line.tag == Tag::column) {
        const qsizetype columns = headerCells.size();
        for (qsizetype i = 0; i <= columns && columns > 0; ++i) {
            const std::optional<QRectF> &f = headerCells[std::min(i, columns - 1)];
            if (!f)
                continue;
            const double x = railWidth + (i < columns ? f->left() : f->right());
            // The limit 13.5 is railWidth less half a unit, so a border scrolled off to the left
            // is no target.
            if (x < 13.5 || x > bounds.right() + railWidth + 0.5)
                continue;
            consider(i, x, p.x());
        }
    } else {
        const qsizetype bodyRows = bodyRowCount();
        // Border 1 lies under the header, the highest place a body row can take, and border
        // bodyRows + 1 is the bottom of the last row.
        for (qsizetype k = 1; k <= bodyRows + 1; ++k) {
            const std::optional<QRectF> &f = rowCells.value(std::min(k, bodyRows));
            if (!f)
                continue;
            const double y = railWidth + (k <= bodyRows ? f->top() - 1 : f->bottom());
            consider(k, y, p.y());
        }
    }
    if (!best)
        return std::nullopt;
    Drop drop;
    if (line.tag == Tag::column)
        drop.indicator = QRectF(bestPosition - 1, railWidth, 2, bounds.bottom());
    else
        drop.indicator = QRectF(railWidth, bestPosition - 1, bounds.right(), 2);
    const qint64 target = line.index < *best ? *best - 1 : *best;
    if (target != line.index)
        drop.target = target;
    return drop;
}

std::optional<QRectF> Geometry::ghost(const TableLineSelection &line, QPointF pointer) const
{
    if (line.tag == Tag::row) {
        const std::optional<QRectF> f = line.index >= 0 ? rowCells.value(line.index) : std::nullopt;
        if (!f)
            return std::nullopt;
        const double h = f->height();
        return QRectF(railWidth, pointer.y() - h / 2, bounds.right(), h);
    }
    if (line.tag == Tag::column) {
        const std::optional<QRectF> f = line.index >= 0 ? headerCells.value(line.index) : std::nullopt;
        if (!f)
            return std::nullopt;
        const double w = f->width();
        return QRectF(pointer.x() - w / 2, railWidth, w, bounds.bottom());
    }
    return std::nullopt;
}

double Geometry::columnAutoscroll(double x, double railsWidth)
{
    // The left edge is tested first, so it wins in rails narrower than 62, where both zones
    // overlap. At a width of 600, x = 30 gives -12 and x = 577 gives 12.
    if (x < 38)
        return -12;
    if (x > railsWidth - 24)
        return 12;
    return 0;
}

} // namespace Tarvel::TableRails
