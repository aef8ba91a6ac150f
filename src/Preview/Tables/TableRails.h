#pragma once

#include "Preview/Tables/TableCells.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace Tarvel {

// The geometry of the row and column rails beside a table: the segments that select
// and drag rows and columns, the "+" dots on the borders between them and where a
// dragged row or column would land. Rails coordinates are the table area's shifted
// by railWidth on both axes: the column rail is the strip above the table, the row
// rail the strip left of it. Rows and columns are those the table shows.
namespace TableRails {

constexpr double railWidth = 14;

// Where a "+" dot inserts: under row `index` (0: under the header), or a new column
// that takes index `index` (the column count: after the last).
struct Insertion
{
    enum class Axis { row, column };
    Axis axis = Axis::row;
    qint64 index = 0;

    static Insertion rowBelow(qint64 row) { return {Axis::row, row}; }
    static Insertion columnAt(qint64 column) { return {Axis::column, column}; }
    friend bool operator==(const Insertion &, const Insertion &) = default;
};

struct Segment
{
    TableLineSelection line; // a row or a column
    QRectF rect;
    friend bool operator==(const Segment &, const Segment &) = default;
};

struct Dot
{
    Insertion insertion;
    QPointF center;
    friend bool operator==(const Dot &, const Dot &) = default;
};

// A drop position: the line drawn there and the index the dragged line takes
// (none when dropping there moves nothing).
struct Drop
{
    QRectF indicator;
    std::optional<qint64> target;
    friend bool operator==(const Drop &, const Drop &) = default;
};

// What the rails read of their table, in table-area coordinates: the header cells
// F(0, c), the first cells of every row F(r, 0) (none for a cell without a frame),
// the visible table area, the width of a frozen first column and the height of a
// pinned header row.
struct Geometry
{
    QList<std::optional<QRectF>> headerCells;
    QList<std::optional<QRectF>> rowCells;
    QRectF bounds;
    double frozenColumnWidth = 0;
    double pinnedHeaderHeight = 0;

    qsizetype columnCount() const { return headerCells.size(); }
    qsizetype bodyRowCount() const { return std::max<qsizetype>(0, rowCells.size() - 1); }

    // Columns from the left, then rows from the header down.
    QList<Segment> segments() const;
    // Column borders from the left, then row borders from the top.
    QList<Dot> dots() const;
    std::optional<Dot> dotAt(QPointF point) const;
    std::optional<Segment> segmentAt(QPointF point) const;
    // None for the header row, a cell range or a line without borders.
    std::optional<Drop> dropAt(const TableLineSelection &line, QPointF point) const;
    // The floating copy of a dragged line at the pointer; none without its cell.
    std::optional<QRectF> ghost(const TableLineSelection &line, QPointF pointer) const;
    // Only a column or a body row can be dragged.
    static bool canDrag(const TableLineSelection &line);
    // Sideways scroll of a column drag at the pointer x in rails of a width: -12
    // near the left edge, +12 near the right one, else 0.
    static double columnAutoscroll(double x, double railsWidth);
};

} // namespace TableRails

} // namespace Tarvel
