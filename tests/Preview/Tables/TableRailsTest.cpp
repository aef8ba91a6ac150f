#include "Preview/Tables/TableRails.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using TableRails::Drop;
using TableRails::Geometry;
using TableRails::Insertion;
using L = TableLineSelection;

// A table of `columns` columns 100 wide and `rows` body rows 20 high under a header
// 30 high, the whole of it visible unless the bounds say otherwise.
Geometry table(int columns, int rows, std::optional<QRectF> bounds = std::nullopt)
{
    Geometry geometry;
    for (int c = 0; c < columns; ++c)
        geometry.headerCells.append(QRectF(c * 100, 0, 100, 30));
    geometry.rowCells.append(QRectF(0, 0, 100, 30));
    for (int r = 0; r < rows; ++r)
        geometry.rowCells.append(QRectF(0, 30 + r * 20 + 1, 100, 19));
    geometry.bounds = bounds.value_or(QRectF(0, 0, columns * 100, 30 + rows * 20));
    return geometry;
}

TEST(TableRails, AWholeVisibleTableHasADotOnEveryBorderAndASegmentPerLine)
{
    const Geometry geometry = table(3, 5);
    int columnDots = 0, rowDots = 0;
    for (const auto &dot : geometry.dots())
        (dot.insertion.axis == Insertion::Axis::column ? columnDots : rowDots) += 1;
    EXPECT_EQ(columnDots, 4);
    EXPECT_EQ(rowDots, 6);
    EXPECT_EQ(geometry.dots().at(3).insertion, Insertion::columnAt(3));
    EXPECT_EQ(geometry.dots().at(3).center, QPointF(314, 8));
    const auto segments = geometry.segments();
    ASSERT_EQ(segments.size(), 3 + 6);
    EXPECT_EQ(segments[0], (TableRails::Segment{L::column(0), QRectF(15, 5, 98, 6)}));
    // A body row's bar starts a point above its cell, over the separator.
    EXPECT_EQ(segments[4], (TableRails::Segment{L::row(1), QRectF(5, 45, 6, 18)}));
}

TEST(TableRails, AColumnScrolledAlmostOutOfViewLosesItsSegment)
{
    // Column 0 shows 4 points, column 1 five.
    Geometry geometry = table(3, 1, QRectF(0, 0, 104, 50));
    geometry.headerCells = {QRectF(-96, 0, 100, 30), QRectF(4, 0, 100, 30), QRectF(104, 0, 100, 30)};
    geometry.bounds = QRectF(0, 0, 9, 50);
    const auto segments = geometry.segments();
    ASSERT_FALSE(segments.isEmpty());
    EXPECT_EQ(segments[0].line, L::column(1));
    EXPECT_DOUBLE_EQ(segments[0].rect.width(), 3);
}

TEST(TableRails, AFrozenColumnAndPinnedHeaderClipTheOthersButNotThemselves)
{
    Geometry geometry = table(3, 3);
    geometry.headerCells[1] = QRectF(60, 0, 100, 30); // half under the frozen column
    geometry.frozenColumnWidth = 100;
    geometry.rowCells[1] = QRectF(0, 20, 100, 19); // under the pinned header
    geometry.pinnedHeaderHeight = 30;
    const auto segments = geometry.segments();
    EXPECT_EQ(segments[0].rect, QRectF(15, 5, 98, 6));
    EXPECT_EQ(segments[1].rect, QRectF(115, 5, 58, 6));
    EXPECT_EQ(segments[3].rect, QRectF(5, 15, 6, 28)); // the header row
    EXPECT_EQ(segments[4].rect, QRectF(5, 45, 6, 7)); // row 1 from the header's bottom
}

TEST(TableRails, ADotIsHitAlongTheRailOnlyInsideItsStrip)
{
    const Geometry geometry = table(2, 2);
    EXPECT_EQ(geometry.dotAt(QPointF(118, 8))->insertion, Insertion::columnAt(1));
    EXPECT_FALSE(geometry.dotAt(QPointF(118, 1)).has_value());
    EXPECT_EQ(geometry.dotAt(QPointF(8, 48))->insertion, Insertion::rowBelow(0));
    // Between the dots the segment takes the point.
    EXPECT_FALSE(geometry.dotAt(QPointF(60, 8)).has_value());
    EXPECT_EQ(geometry.segmentAt(QPointF(60, 8))->line, L::column(0));
}

struct DropCase
{
    const char *name;
    L line;
    QPointF pointer;
    std::optional<qint64> target;
};

class RailsDrops : public testing::TestWithParam<DropCase>
{
};

TEST_P(RailsDrops, TheNearestBorderGivesTheIndexTheLineTakes)
{
    const std::optional<Drop> drop = table(4, 5).dropAt(GetParam().line, GetParam().pointer);
    if (GetParam().line == L::row(0)) {
        EXPECT_FALSE(drop.has_value());
        return;
    }
    ASSERT_TRUE(drop.has_value());
    EXPECT_EQ(drop->target, GetParam().target);
}

// Rows: border k at 14 + top of row k - 1 (row 1 at 44, row 2 at 64, …), border 6 at 144.
// Columns: border i at 14 + 100 i.
INSTANTIATE_TEST_SUITE_P(
    Cases, RailsDrops,
    testing::Values(DropCase{"Row2AboveRow1", L::row(2), {8, 44}, 1},
                    DropCase{"Row2BelowTheLastRow", L::row(2), {8, 150}, 5},
                    DropCase{"Row2OnItsOwnTopBorder", L::row(2), {8, 64}, std::nullopt},
                    DropCase{"Row2OnItsOwnBottomBorder", L::row(2), {8, 84}, std::nullopt},
                    DropCase{"Row2BetweenRows3And4", L::row(2), {8, 100}, 3},
                    DropCase{"HeaderRowNeverDrops", L::row(0), {8, 44}, std::nullopt},
                    DropCase{"Column0ToTheEnd", L::column(0), {420, 8}, 3},
                    DropCase{"Column3ToTheStart", L::column(3), {10, 8}, 0},
                    // Halfway between borders 1 and 2: the left one wins.
                    DropCase{"EqualDistanceTakesTheLeftBorder", L::column(3), {164, 8}, 1}),
    [](const testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

TEST(TableRails, TheGhostFollowsThePointerAlongTheDragAxis)
{
    const Geometry geometry = table(2, 3);
    EXPECT_EQ(geometry.ghost(L::row(2), QPointF(8, 70)), QRectF(14, 60.5, 200, 19));
    EXPECT_EQ(geometry.ghost(L::column(1), QPointF(150, 8)), QRectF(100, 14, 100, 90));
    EXPECT_DOUBLE_EQ(Geometry::columnAutoscroll(37, 300), -12);
    EXPECT_DOUBLE_EQ(Geometry::columnAutoscroll(200, 300), 0);
    EXPECT_DOUBLE_EQ(Geometry::columnAutoscroll(277, 300), 12);
}

} // namespace
} // namespace Tarvel
