#include "Preview/Tables/TableLayout.h"

#include "Platform/SoftAssert.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Tables/CellTextMeasurer.h"

#include <algorithm>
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

AttributedText TableLayout::cellString(const QList<InlineRun> &runs, bool header, double fontSize)
{
    AttributedText text;
    for (const InlineRun &run : runs) {
        const bool code = run.style.contains(InlineRun::Style::code);
        const double weight =
            header || run.style.contains(InlineRun::Style::strong) ? FontWeight::semibold : FontWeight::regular;
        FontDescriptor font = code ? FontCache::monospacedFont(0.9 * fontSize, weight)
                                   : FontCache::systemFont(fontSize, weight);
        if (run.style.contains(InlineRun::Style::emphasis))
            font = FontCache::resized(FontCache::withTraits(font, font.traits | FontDescriptor::italicTrait), fontSize);
        QString shown = run.text;
        shown.replace(QChar(0x2028), u'\n');
        text.append(shown, {{PageAttribute::font, font}});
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

    QList<AttributedText> headerTexts;
    QList<double> headerNatural(columns, 0.0);
    for (qsizetype column = 0; column < table.header.size(); ++column) {
        headerTexts.append(cellString(table.header[column], true, fontSize));
        headerNatural[column] = measurer.naturalWidth(headerTexts.last());
        layout.columnWidths[column] = std::max(layout.columnWidths[column], std::ceil(headerNatural[column]) + padding);
    }
    QList<QList<AttributedText>> bodyTexts;
    bodyTexts.reserve(table.rows.size());
    for (const auto &row : table.rows) {
        QList<AttributedText> texts;
        texts.reserve(row.size());
        for (qsizetype column = 0; column < row.size(); ++column) {
            texts.append(cellString(row[column], false, fontSize));
            const double width = measurer.naturalWidth(texts.last());
            layout.columnWidths[column] = std::max(layout.columnWidths[column], std::ceil(width) + padding);
        }
        bodyTexts.append(std::move(texts));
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
    auto tallest = [&](const QList<AttributedText> &texts) {
        double height = 0;
        for (qsizetype column = 0; column < texts.size() && column < columns; ++column) {
            const double width = layout.columnWidths[column] - 2 * layout.horizontalPadding;
            height = std::max(height, std::ceil(measurer.height(texts[column], width)));
        }
        return height;
    };
    layout.headerHeight = 2 * layout.verticalPadding + std::max(tallest(headerTexts), lineFloor) + 1;
    layout.rowHeights.reserve(bodyTexts.size());
    for (const QList<AttributedText> &texts : bodyTexts)
        layout.rowHeights.append(2 * layout.verticalPadding + std::max(tallest(texts), lineFloor) + 1);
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
