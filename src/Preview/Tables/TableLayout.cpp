#include "Preview/Tables/TableLayout.h"

#include "Platform/SoftAssert.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Tables/CellTextMeasurer.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace Tarvel {

namespace {

double sumOf(const QList<double> &values, qsizetype count)
{
    return std::accumulate(values.cbegin(), values.cbegin() + std::clamp<qsizetype>(count, 0, values.size()), 0.0);
}

} // namespace

double TableLayout::tableWidth() const
{
    return sumOf(columnWidths, columnWidths.size());
}

double TableLayout::tableHeight() const
{
    return headerHeight + sumOf(rowHeights, rowHeights.size());
}

double TableLayout::columnLeft(qsizetype column) const
{
    return sumOf(columnWidths, column);
}

double TableLayout::rowTop(qsizetype index) const
{
    return headerHeight + sumOf(rowHeights, index);
}

namespace {

// The font of a cell run and the attributes that carry it, looked up once per style
// and size: a big table measures its cells' texts by the tens of thousands.
struct RunFont
{
    double size = -1;
    FontDescriptor font;
    AttributedText::Attributes attributes;
};

const RunFont &runFont(double fontSize, bool code, bool bold, bool italic)
{
    thread_local std::array<RunFont, 8> fonts;
    RunFont &entry = fonts[size_t((code ? 1 : 0) | (bold ? 2 : 0) | (italic ? 4 : 0))];
    if (entry.size != fontSize) {
        const double weight = bold ? FontWeight::semibold : FontWeight::regular;
        FontDescriptor font = code ? FontCache::monospacedFont(0.9 * fontSize, weight)
                                   : FontCache::systemFont(fontSize, weight);
        if (italic)
            font = FontCache::resized(FontCache::withTraits(font, font.traits | FontDescriptor::italicTrait), fontSize);
        entry.size = fontSize;
        entry.font = font;
        entry.attributes = {{PageAttribute::font, font}};
    }
    return entry;
}

} // namespace

AttributedText TableLayout::cellString(const QList<InlineRun> &runs, bool header, double fontSize,
                                       const CellTextMeasurer *images)
{
    AttributedText text;
    for (const InlineRun &run : runs) {
        const RunFont &style = runFont(fontSize, run.style.contains(InlineRun::Style::code),
                                       header || run.style.contains(InlineRun::Style::strong),
                                       run.style.contains(InlineRun::Style::emphasis));
        const FontDescriptor &font = style.font;
        if (run.image && images && images->imageSize(*run.image, fontSize)) {
            text.append(QString(QChar(0xFFFC)), {{PageAttribute::font, font}, {cellImage, run.image->toString()}});
            continue;
        }
        if (!run.text.contains(QChar(0x2028))) {
            text.append(run.text, style.attributes);
            continue;
        }
        QString shown = run.text;
        shown.replace(QChar(0x2028), u'\n');
        text.append(shown, style.attributes);
    }
    return text;
}

TableLayout TableLayout::measure(const RenderBlock::Table &table, double fitWidth, bool naturalWidths, double zoom,
                                 const CellTextMeasurer &measurer)
{
    const double fontSize = 14 * zoom;
    TableLayout layout;
    layout.horizontalPadding = 12 * zoom;
    layout.verticalPadding = 7 * zoom;
    const double padding = 2 * layout.horizontalPadding + 2;

    qsizetype columns = table.header.size();
    for (const auto &row : table.rows)
        columns = std::max(columns, row.size());
    layout.columnWidths = QList<double>(columns, 60 * zoom);

    // Each cell's text is built once for its width and again for its height, so
    // that no more than one is held at a time.
    QList<double> headerNatural(columns, 0.0);
    for (qsizetype column = 0; column < table.header.size(); ++column) {
        headerNatural[column] = measurer.naturalWidth(cellString(table.header[column], true, fontSize, &measurer));
        layout.columnWidths[column] = std::max(layout.columnWidths[column], std::ceil(headerNatural[column]) + padding);
    }
    // The body cells' natural widths, in reading order, for the heights below. A cell
    // whose cheap bound fits its column as wide as it is so far keeps the bound: it
    // cannot widen the column, and below it fits one line whenever the bound does.
    QList<double> bodyNatural;
    for (const auto &row : table.rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            const AttributedText text = cellString(row[column], false, fontSize, &measurer);
            const std::optional<double> bound = measurer.naturalWidthBound(text);
            const double width = bound && std::ceil(*bound) + padding <= std::min(layout.columnWidths[column], 360 * zoom)
                                     ? *bound
                                     : measurer.naturalWidth(text);
            bodyNatural.append(width);
            layout.columnWidths[column] = std::max(layout.columnWidths[column], std::ceil(width) + padding);
        }
    }
    for (double &width : layout.columnWidths)
        width = std::min(width, 360 * zoom);

    const double total = sumOf(layout.columnWidths, columns);
    if (!naturalWidths && total > 0 && total < fitWidth) {
        double fitted = 0;
        for (double &width : layout.columnWidths) {
            width = std::floor(fitWidth / total * width);
            fitted += width;
        }
        layout.columnWidths.last() += fitWidth - fitted;
    }

    layout.headerLabelWidths.reserve(columns);
    for (qsizetype column = 0; column < columns; ++column)
        layout.headerLabelWidths.append(
            std::min(layout.columnWidths[column], std::ceil(headerNatural[column]) + padding));

    const double lineFloor = std::ceil(1.25 * fontSize);
    // A text that fits its width on one line is as tall as any other one-line text in
    // the same fonts: that height is measured once per set of fonts.
    QHash<quint32, double> oneLineHeights;
    auto cellHeight = [&](const QList<InlineRun> &runs, bool header, double natural, double width) {
        std::optional<quint32> fonts = runs.isEmpty() ? 1u : 0u;
        for (const InlineRun &run : runs) {
            if (run.image || run.text.contains(QChar(0x2028)) || run.text.contains(u'\n') || natural > width) {
                fonts.reset();
                break;
            }
            const bool code = run.style.contains(InlineRun::Style::code);
            const bool bold = header || run.style.contains(InlineRun::Style::strong);
            const bool italic = run.style.contains(InlineRun::Style::emphasis);
            *fonts |= 2u << ((code ? 1 : 0) | (bold ? 2 : 0) | (italic ? 4 : 0));
            if (!run.text.isEmpty())
                *fonts |= 1u << 10; // an empty text may measure otherwise
        }
        if (fonts) {
            if (const auto known = oneLineHeights.constFind(*fonts); known != oneLineHeights.cend())
                return *known;
        }
        const double height = std::ceil(measurer.height(cellString(runs, header, fontSize, &measurer), width));
        if (fonts)
            oneLineHeights.insert(*fonts, height);
        return height;
    };
    qsizetype natural = 0;
    auto rowHeight = [&](const QList<QList<InlineRun>> &cells, const QList<double> &naturalWidths, bool header) {
        double tallest = 0;
        for (qsizetype column = 0; column < cells.size() && column < columns; ++column) {
            const double width = layout.columnWidths[column] - 2 * layout.horizontalPadding;
            tallest = std::max(tallest, cellHeight(cells[column], header, naturalWidths[natural + column], width));
        }
        return 2 * layout.verticalPadding + std::max(tallest, lineFloor) + 1;
    };
    layout.headerHeight = rowHeight(table.header, headerNatural, true);
    layout.rowHeights.reserve(table.rows.size());
    for (const auto &row : table.rows) {
        layout.rowHeights.append(rowHeight(row, bodyNatural, false));
        natural += row.size();
    }
    return layout;
}

QList<double> TableLayout::headerLabelOffsets(bool frozenFirstColumn, const QList<double> &columnWidths,
                                              const QList<double> &headerLabelWidths, double visibleLeft)
{
    const qsizetype first = frozenFirstColumn ? 1 : 0;
    QList<double> offsets;
    offsets.reserve(columnWidths.size());
    double left = 0;
    for (qsizetype column = 0; column < columnWidths.size(); ++column) {
        double offset = 0;
        if (column >= first && visibleLeft > left) {
            const double room = columnWidths[column] - headerLabelWidths.value(column, columnWidths[column]);
            offset = std::max(0.0, std::min(room, visibleLeft - left));
        }
        offsets.append(offset);
        left += columnWidths[column];
    }
    return offsets;
}

RenderBlock::Table shifted(const RenderBlock::Table &table, qint64 offset, qint64 delta)
{
    auto shiftRuns = [&](QList<InlineRun> runs) {
        for (InlineRun &run : runs) {
            if (!run.container || run.container->byteRange.start < offset)
                continue;
            ByteRange moved;
            const ByteRange range = run.container->byteRange;
            bool overflow = __builtin_add_overflow(range.start, delta, &moved.start);
            overflow = __builtin_add_overflow(range.end, delta, &moved.end) || overflow;
            TARVEL_ASSERT(!overflow, continue);
            TextContainer &container = run.container.edit();
            container.byteRange = moved;
            container.blockRange = moved;
        }
        return runs;
    };
    RenderBlock::Table result;
    result.alignments = table.alignments;
    result.header.reserve(table.header.size());
    for (const QList<InlineRun> &cell : table.header)
        result.header.append(shiftRuns(cell));
    result.rows.reserve(table.rows.size());
    for (const auto &row : table.rows) {
        QList<QList<InlineRun>> cells;
        cells.reserve(row.size());
        for (const QList<InlineRun> &cell : row)
            cells.append(shiftRuns(cell));
        result.rows.append(std::move(cells));
    }
    return result;
}

std::optional<TableCellPosition> TableAreaGeometry::cellAt(QPointF point) const
{
    const double y = point.y();
    if (y < 0 || y >= layout.tableHeight())
        return std::nullopt;
    qsizetype row = 0;
    if (y >= layout.headerHeight) {
        double bottom = layout.headerHeight;
        for (qsizetype index = 0; index < layout.rowHeights.size(); ++index) {
            bottom += layout.rowHeights[index];
            if (bottom > y) {
                row = index + 1;
                break;
            }
        }
    }
    const double x = point.x();
    const bool onFrozen = frozenFirstColumn && !layout.columnWidths.isEmpty() && x < layout.columnWidths[0];
    const double contentX = onFrozen || (!frozenFirstColumn && x < 0) ? x : x + scrollX;
    double right = 0;
    for (qsizetype column = 0; column < layout.columnWidths.size(); ++column) {
        right += layout.columnWidths[column];
        if (right > contentX)
            return TableCellPosition{row, column};
    }
    return std::nullopt;
}

std::optional<QRectF> TableAreaGeometry::cellFrame(qsizetype row, qsizetype column) const
{
    if (row < 0 || column < 0 || column >= layout.columnCount() || row > layout.rowHeights.size())
        return std::nullopt;
    const double x = column == 0 && frozenFirstColumn ? 0 : layout.columnLeft(column) - scrollX;
    const double width = layout.columnWidths[column];
    if (row == 0)
        return QRectF(x, 0, width, layout.headerHeight);
    return QRectF(x, layout.rowTop(row - 1) + 1, width, layout.rowHeights[row - 1] - 1);
}

} // namespace Tarvel
