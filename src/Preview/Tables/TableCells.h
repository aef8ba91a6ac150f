#pragma once

#include <QHashFunctions>
#include <QtGlobal>

#include <algorithm>
#include <ostream>
#include <utility>

namespace Tarvel {

// One cell of a table. Row 0 is the header row, row r >= 1 body row r - 1; columns
// count from 0.
struct TableCellPosition
{
    qint64 row = 0;
    qint64 column = 0;
    friend bool operator==(const TableCellPosition &, const TableCellPosition &) = default;
};

// The rectangle spanned by the cell where a range selection started (anchor) and
// the cell that moves (focus), both corners included, in whichever order they lie.
struct TableCellRange
{
    TableCellPosition anchor;
    TableCellPosition focus;

    // (smaller, larger)
    std::pair<qint64, qint64> rowSpan() const { return std::minmax(anchor.row, focus.row); }
    std::pair<qint64, qint64> columnSpan() const { return std::minmax(anchor.column, focus.column); }
    TableCellPosition topLeft() const { return {rowSpan().first, columnSpan().first}; }
    // The number of cells; an overflow is a programming error and gives 0.
    qint64 cellCount() const;
    bool contains(const TableCellPosition &position) const
    {
        const auto [top, bottom] = rowSpan();
        const auto [left, right] = columnSpan();
        return position.row >= top && position.row <= bottom && position.column >= left && position.column <= right;
    }

    friend bool operator==(const TableCellRange &, const TableCellRange &) = default;
};

// A selected whole row (0 = header), whole column or rectangle of cells.
struct TableLineSelection
{
    enum class Tag { row, column, cells };
    Tag tag = Tag::row;
    qint64 index = 0; // row or column
    TableCellRange cells;

    static TableLineSelection row(qint64 row) { return {Tag::row, row, {}}; }
    static TableLineSelection column(qint64 column) { return {Tag::column, column, {}}; }
    static TableLineSelection cellRange(TableCellRange range) { return {Tag::cells, 0, range}; }

    // The payload of the other tags takes no part.
    friend bool operator==(const TableLineSelection &a, const TableLineSelection &b)
    {
        return a.tag == b.tag && (a.tag == Tag::cells ? a.cells == b.cells : a.index == b.index);
    }
};

inline qint64 TableCellRange::cellCount() const
{
    const auto [top, bottom] = rowSpan();
    const auto [left, right] = columnSpan();
    qint64 rows = 0, columns = 0, count = 0;
    if (__builtin_sub_overflow(bottom, top, &rows) || __builtin_add_overflow(rows, 1, &rows)
        || __builtin_sub_overflow(right, left, &columns) || __builtin_add_overflow(columns, 1, &columns)
        || __builtin_mul_overflow(rows, columns, &count)) {
        Q_ASSERT_X(false, "TableCellRange::cellCount", "overflow");
        return 0;
    }
    return count;
}

inline size_t qHash(const TableCellPosition &position, size_t seed = 0)
{
    return qHashMulti(seed, position.row, position.column);
}

inline size_t qHash(const TableCellRange &range, size_t seed = 0)
{
    return qHashMulti(seed, range.anchor.row, range.anchor.column, range.focus.row, range.focus.column);
}

inline size_t qHash(const TableLineSelection &selection, size_t seed = 0)
{
    const int tag = int(selection.tag);
    return selection.tag == TableLineSelection::Tag::cells ? qHashMulti(seed, tag, selection.cells)
                                                           : qHashMulti(seed, tag, selection.index);
}

inline void PrintTo(const TableCellPosition &position, std::ostream *out)
{
    *out << '(' << position.row << ", " << position.column << ')';
}

} // namespace Tarvel
