/*
 * Pins down the numbers a preview table is laid out with: column widths, row heights, header
 * labels, hit testing and cell frames. The fixtures feed short strings through a fake measurer
 * with round glyph sizes, so expected values can be worked out by hand. TableLayout::measure()
 * turns a table and that measurer into sizes, and TableAreaGeometry maps points to cells and cells
 * to frames from such sizes. The closing tests cover shifting byte ranges and comparing cell
 * ranges and line selections.
 */
#include "Preview/PageText/PageText.h"
#include "Preview/Tables/CellTextMeasurer.h"
#include "Preview/Tables/TableLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tarvel;

namespace {

// Every character is one point wide per 14 points of font size; a line is 17 points
// tall at 14 points; text wraps at any character.
class GridMeasurer : public CellTextMeasurer
{
public:
    double naturalWidth(const AttributedText &text) const override
    {
        // An empty text splits into one empty line, so its width is 0 and the layout adds only its
        // own padding and minimum.
        double widest = 0;
        for (const QString &line : text.string().split(u'\n'))
            widest = std::max(widest, double(line.size()) * unit(text));
        return widest;
    }
    double height(const AttributedText &text, double width) const override
    {
        // Each line counts at least once, so an empty text is still one line tall. 500 characters
        // in a width of 336 give ceil(1.49) = 2 lines.
        double lines = 0;
        for (const QString &line : text.string().split(u'\n'))
            lines += std::max(1.0, std::ceil(line.size() * unit(text) / width));
        return lines * lineHeight(text) * unit(text);
    }
    // Code lines are taller: 20 points at 14.
    static double lineHeight(const AttributedText &text)
    {
        // A single monospaced character makes every line of the text 20 tall, not just the line it
        // stands on.
        for (qsizetype i = 0; i < text.length(); ++i) {
            const auto *font = text.value<FontDescriptor>(PageAttribute::font, i);
            if (font && font->family == QLatin1String("monospaced"))
                return 20;
        }
        return 17;
    }

private:
    static double unit(const AttributedText &text)
    {
        // The scale comes from the first character's font alone, 28 points giving 2. An empty text
        // has no index 0 to read, so it gets 1.
        const auto *font = text.isEmpty() ? nullptr : text.value<FontDescriptor>(PageAttribute::font, 0);
        return font ? font->pointSize / 14 : 1;
    }
};

QList<InlineRun> runs(const QString &text, qint64 style = 0)
{
    return {InlineRun(text, InlineRun::Style{style})};
}

// Every cell gets exactly one run, even for empty text, and a body row may have more cells than
// the header.
RenderBlock::Table tableOf(const QStringList &header, const QList<QStringList> &body)
{
    RenderBlock::Table table;
    for (const QString &text : header)
        table.header.append(runs(text));
    for (const QStringList &row : body) {
        QList<QList<InlineRun>> cells;
        for (const QString &text : row)
            cells.append(runs(text));
        table.rows.append(cells);
    }
    return table;
}

QString chars(qsizetype count)
{
    return QString(count, u'x');
}

TEST(TableLayout, Measure_RowsColumnsAndClamps)
{
    const GridMeasurer measurer;
    struct Row
    {
        const char *name;
        RenderBlock::Table table;
        double zoom;
        QList<double> widths;
        QList<double> rowHeights;
        double headerHeight;
        QList<double> labelWidths;
    };
    // A width is the widest line plus 24 of padding and 2 more, held between 60 and 360: 74
    // characters give 100, one gives 27 and so 60, and 500 stop at 360. Header labels skip the
    // minimum, hence 26 for an empty one. Zoom scales the padding and the minimum but not the
    // extra 2, so an empty label at zoom 2 is 48 + 2 = 50.
    const Row rows[] = {
        {"Empty", {}, 1, {}, {}, 33, {}},
        {"EmptyCellsAreSixtyWide", tableOf({"", ""}, {{"", ""}}), 1, {60, 60}, {33}, 33, {26, 26}},
        {"TextWidthPlusPadding", tableOf({chars(74)}, {{chars(10)}}), 1, {100}, {33}, 33, {100}},
        {"LongTextCappedAndWraps", tableOf({"h"}, {{chars(500)}}), 1, {360}, {14 + 34 + 1}, 33, {27}},
        {"BodyWiderThanHeader", tableOf({"a", "b"}, {{"1", "2", "3"}}), 1, {60, 60, 60}, {33}, 33, {27, 27, 26}},
        {"LineBreaksMeasureWidestLine", tableOf({"h"}, {{chars(80) + QChar(0x2028) + chars(3)}}), 1, {106},
         {14 + 34 + 1}, 33, {27}},
        {"Zoomed", tableOf({""}, {}), 2, {120}, {}, 2 * 14 + 35 + 1, {50}},
    };
    for (const Row &row : rows) {
        // A fit width of 0 together with natural widths keeps stretching out of these cases.
        const TableLayout layout = TableLayout::measure(row.table, 0, true, row.zoom, measurer);
        EXPECT_EQ(layout.columnWidths, row.widths) << row.name;
        EXPECT_EQ(layout.rowHeights, row.rowHeights) << row.name;
        EXPECT_EQ(layout.headerHeight, row.headerHeight) << row.name;
        EXPECT_EQ(layout.headerLabelWidths, row.labelWidths) << row.name;
        EXPECT_EQ(layout.horizontalPadding, 12 * row.zoom) << row.name;
        EXPECT_EQ(layout.verticalPadding, 7 * row.zoom) << row.name;
    }
}

TEST(TableLayout, Heights_EachRowByItsOwnFonts)
{
    const GridMeasurer measurer;
    RenderBlock::Table table = tableOf({"h"}, {{"plain"}, {""}, {"code"}, {"plain"}, {"x"}});
    // The plain "a " comes first because the measurer scales by the first character's font; code
    // alone would be scaled by its own smaller font. One code run is then enough to make the row
    // 14 + 20 + 1 = 35.
    table.rows[2][0] = {InlineRun(QStringLiteral("a "), {}), InlineRun(QStringLiteral("code"), {InlineRun::Style::code})};
    table.rows[4][0] = runs(chars(400));
    const TableLayout layout = TableLayout::measure(table, 0, true, 1, measurer);
    // A plain line would add up to 14 + 17 + 1 = 32 but is expected at 33, the same as an empty
    // cell. The 400 characters wrap to two lines in the capped column.
    EXPECT_EQ(layout.rowHeights, (QList<double>{33, 33, 35, 33, 14 + 2 * 17 + 1}));
}

TEST(TableLayout, Fit_WidensInProportionNeverNarrows)
{
    const GridMeasurer measurer;
    // The natural widths are 74 + 26 = 100 and 174 + 26 = 200, 300 in all.
    const RenderBlock::Table table = tableOf({chars(74), chars(174)}, {});
    struct Row
    {
        double fitWidth;
        bool naturalWidths;
        QList<double> widths;
    };
    // Filling 400 scales both columns by 4/3, and 133.3 and 266.7 round to 133 and 267. A fit
    // width at or below 300 changes nothing, and neither does 400 when natural widths are asked
    // for.
    const Row rows[] = {
        {400, false, {133, 267}},
        {300, false, {100, 200}},
        {250, false, {100, 200}},
        {400, true, {100, 200}},
        {0, false, {100, 200}},
    };
    for (const Row &row : rows) {
        const TableLayout layout = TableLayout::measure(table, row.fitWidth, row.naturalWidths, 1, measurer);
        EXPECT_EQ(layout.columnWidths, row.widths) << row.fitWidth << " natural " << row.naturalWidths;
        // Labels keep their own width however far the column is stretched.
        EXPECT_EQ(layout.headerLabelWidths, (QList<double>{100, 200}));
    }
}

TEST(TableLayout, CellString_FontsByStyle)
{
    // The runs start at 0, 5, 9, 13 and 15, which are the indices probed below. The line separator
    // in the last run has to come out as a newline.
    const QList<InlineRun> cell{InlineRun(QStringLiteral("plain"), {}),
                                InlineRun(QStringLiteral("bold"), {InlineRun::Style::strong}),
                                InlineRun(QStringLiteral("code"), {InlineRun::Style::code}),
                                InlineRun(QStringLiteral("it"), {InlineRun::Style::code | InlineRun::Style::emphasis}),
                                InlineRun(QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"), {})};
    const AttributedText body = TableLayout::cellString(cell, false, 20);
    EXPECT_EQ(body.string(), QStringLiteral("plainboldcodeita\nb"));
    // The result is dereferenced unchecked, so the index must lie on text that carries a font.
    auto fontAt = [&](const AttributedText &text, qsizetype index) {
        return *text.value<FontDescriptor>(PageAttribute::font, index);
    };
    EXPECT_EQ(fontAt(body, 0).family, QStringLiteral("system"));
    EXPECT_EQ(fontAt(body, 0).pointSize, 20);
    EXPECT_EQ(fontAt(body, 0).weight, 0);
    EXPECT_EQ(fontAt(body, 5).weight, 0.3);
    EXPECT_EQ(fontAt(body, 9).family, QStringLiteral("monospaced"));
    EXPECT_EQ(fontAt(body, 9).pointSize, 18);
    EXPECT_EQ(fontAt(body, 13).pointSize, 20) << "italic code is made at the full size";
    EXPECT_TRUE(fontAt(body, 13).traits & FontDescriptor::italicTrait);

    // In a header every run is bold, so even the plain and code runs get the weight of strong
    // text.
    const AttributedText header = TableLayout::cellString(cell, true, 14);
    EXPECT_EQ(fontAt(header, 0).weight, 0.3);
    EXPECT_EQ(fontAt(header, 9).weight, 0.3);
}

TEST(TableLayout, HeaderLabelOffsets_FollowTheVisibleEdge)
{
    const QList<double> widths{100, 150};
    const QList<double> labels{60, 80};
    // The second column starts at 100, so an edge at 130 pushes its label by 30. At 300 the push
    // would be 200, but the label stops at 150 - 80 = 70, flush with the column's end. The first
    // label stays at 0 because its column is frozen.
    EXPECT_EQ(TableLayout::headerLabelOffsets(true, widths, labels, 130), (QList<double>{0, 30}));
    EXPECT_EQ(TableLayout::headerLabelOffsets(true, widths, labels, 300), (QList<double>{0, 70}));
    // Without freezing the first label moves too, while a column that starts beyond the edge keeps
    // its label at 0.
    EXPECT_EQ(TableLayout::headerLabelOffsets(false, widths, labels, 30), (QList<double>{30, 0}));
    EXPECT_EQ(TableLayout::headerLabelOffsets(false, widths, labels, 0), (QList<double>{0, 0}));
}

TEST(TableLayout, CellGeometry_HitsAndFrames)
{
    TableLayout layout;
    layout.columnWidths = {100, 150, 80};
    layout.rowHeights = {33, 50};
    layout.headerHeight = 40;
    // Row tops are 0, 40 and 73 and the table ends at 123; column edges are 0, 100, 250 and 330.
    const double height = 40 + 33 + 50;
    const TableAreaGeometry plain{layout, false, 0};
    const TableAreaGeometry scrolled{layout, true, 120};

    struct Hit
    {
        const TableAreaGeometry &geometry;
        QPointF point;
        std::optional<TableCellPosition> cell;
    };
    // Each row and column owns its starting edge but not its end, so y 73 is already row 2 and x
    // 330 is outside. A point left of the table still counts as column 0, whereas one above it
    // hits nothing.
    const Hit hits[] = {
        {plain, {10, 0}, TableCellPosition{0, 0}},
        {plain, {10, 40}, TableCellPosition{1, 0}},
        {plain, {10, 72.5}, TableCellPosition{1, 0}},
        {plain, {10, 73}, TableCellPosition{2, 0}},
        {plain, {10, height}, std::nullopt},
        {plain, {10, -1}, std::nullopt},
        {plain, {-5, 10}, TableCellPosition{0, 0}},
        {plain, {329.5, 10}, TableCellPosition{0, 2}},
        {plain, {330, 10}, std::nullopt},
        {scrolled, {50, 10}, TableCellPosition{0, 0}},  // on the frozen column
        {scrolled, {100, 10}, TableCellPosition{0, 1}}, // 220 in the grid
        {scrolled, {130, 10}, TableCellPosition{0, 2}}, // 250 in the grid
        {scrolled, {210, 10}, std::nullopt},
    };
    for (const Hit &hit : hits)
        EXPECT_EQ(hit.geometry.cellAt(hit.point), hit.cell) << hit.point.x() << "," << hit.point.y();

    EXPECT_EQ(plain.cellFrame(0, 1), QRectF(100, 0, 150, 40));
    // A body cell's frame leaves out the first point of its row: row 1 starts at 40 and is 33
    // tall, so the frame starts at 41 and is 32 tall.
    EXPECT_EQ(plain.cellFrame(1, 2), QRectF(250, 41, 80, 32));
    EXPECT_EQ(plain.cellFrame(2, 0), QRectF(0, 74, 100, 49));
    EXPECT_EQ(scrolled.cellFrame(2, 0), QRectF(0, 74, 100, 49));
    // The frozen column stays at 0 while the others move with the scroll: 100 - 120 = -20.
    EXPECT_EQ(scrolled.cellFrame(1, 1), QRectF(-20, 41, 150, 32));
    // Rows and columns past the last one have no frame.
    EXPECT_FALSE(plain.cellFrame(0, 3));
    EXPECT_FALSE(plain.cellFrame(3, 0));
}

TEST(TableLayout, Shifted_MovesContainersFromTheOffset)
{
    RenderBlock::Table table = tableOf({"h"}, {{"after", "before", "none"}});
    table.alignments = {RenderBlock::Table::Alignment::center};
    auto contain = [](QList<InlineRun> &cell, ByteRange range) {
        for (InlineRun &run : cell)
            run.container = TextContainer(range, TextContainer::Kind::of(TextContainer::Kind::Tag::cell), QString(),
                                          false, ByteRange{0, 500});
    };
    // One range starts exactly at the offset of 100 and must move; the other ends before it and
    // must stay.
    contain(table.rows[0][0], {100, 110});
    contain(table.rows[0][1], {90, 99});
    const RenderBlock::Table moved = shifted(table, 100, 5);
    EXPECT_EQ(moved.alignments, table.alignments);
    EXPECT_EQ(moved.rows[0][0][0].container->byteRange, (ByteRange{105, 115}));
    // A moved container's block range becomes its new byte range, while the container that stays
    // keeps 0 to 500.
    EXPECT_EQ(moved.rows[0][0][0].container->blockRange, (ByteRange{105, 115}));
    EXPECT_EQ(moved.rows[0][1][0].container->byteRange, (ByteRange{90, 99}));
    EXPECT_EQ(moved.rows[0][1][0].container->blockRange, (ByteRange{0, 500}));
    EXPECT_FALSE(moved.rows[0][2][0].container);
    EXPECT_EQ(table.rows[0][0][0].container->byteRange, (ByteRange{100, 110})) << "the original stays";
    EXPECT_EQ(moved, table) << "runs compare by what they show";
}

TEST(TableCells, RangeAndSelectionValues)
{
    // The corners are given bottom right first, so the range has to order them itself: rows 1 to 3
    // by columns 2 to 4 make 9 cells.
    const TableCellRange range{{3, 4}, {1, 2}};
    EXPECT_EQ(range.topLeft(), (TableCellPosition{1, 2}));
    EXPECT_EQ(range.cellCount(), 9);
    EXPECT_TRUE(range.contains({2, 3}));
    EXPECT_FALSE(range.contains({0, 3}));
    // A row and a column with the same index must differ in both equality and hash, so the index
    // alone can't stand for a selection.
    EXPECT_NE(TableLineSelection::row(2), TableLineSelection::column(2));
    EXPECT_EQ(TableLineSelection::cellRange(range), TableLineSelection::cellRange(range));
    EXPECT_NE(qHash(TableLineSelection::row(2)), qHash(TableLineSelection::column(2)));
}

} // namespace
