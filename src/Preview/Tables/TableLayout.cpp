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

const RunFont &runFont(int kind, double fontSize)
{
    thread_local std::array<RunFont, 8> fonts;
    RunFont &entry = fonts[size_t(kind & 7)];
    if (entry.size != fontSize) {
        const bool code = kind & 1, bold = kind & 2, italic = kind & 4;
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

int TableLayout::cellFontKind(const InlineRun &run, bool header)
{
    return (run.style.contains(InlineRun::Style::code) ? 1 : 0)
         | (header || run.style.contains(InlineRun::Style::strong) ? 2 : 0)
         | (run.style.contains(InlineRun::Style::emphasis) ? 4 : 0);
}

const FontDescriptor &TableLayout::cellFont(int kind, double fontSize)
{
    return runFont(kind, fontSize).font;
}

AttributedText TableLayout::cellString(const QList<InlineRun> &runs, bool header, double fontSize,
                                       const CellTextMeasurer *images)
{
    AttributedText text;
    for (const InlineRun &run : runs) {
        const RunFont &style = runFont(cellFontKind(run, header), fontSize);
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

namespace {

// Cells that measure alike: the same texts in the same styles.
bool measuresAlike(const QList<InlineRun> &a, const QList<InlineRun> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const InlineRun &x, const InlineRun &y) {
        return x.style == y.style && x.text == y.text && !x.image && !y.image;
    });
}

// A row an edit kept shares its cells with the row before it: those measure alike
// unless a cell holds a picture, which the callers look for first.
bool rowsMeasureAlike(const QList<QList<InlineRun>> &a, const QList<QList<InlineRun>> &b)
{
    return (a.constData() == b.constData() && a.size() == b.size())
        || std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), measuresAlike);
}

// The steps of measuring a table at one zoom, shared by the whole measure and the
// measure of an edited copy.
struct Measuring
{
    Measuring(const CellTextMeasurer &measurer, double zoom)
        : measurer(measurer), zoom(zoom), fontSize(14 * zoom), padding(2 * 12 * zoom + 2),
          lineFloor(std::ceil(1.25 * 14 * zoom))
    {
        layout.horizontalPadding = 12 * zoom;
        layout.verticalPadding = 7 * zoom;
    }

    // A body cell's natural width as the layout uses it, widening needed (its column's
    // width so far). A cell whose cheap bound fits its column as wide as it is so far
    // keeps the bound: it cannot widen the column, and it fits one line whenever the
    // bound does. The columns come out the same in any order of the cells.
    // Most cells are measured from their runs, no text built for them.
    double bodyNatural(const QList<InlineRun> &cell, double &needed)
    {
        double width = 0;
        if (const std::optional<double> plain = measurer.plainNaturalWidth({cell, false, fontSize})) {
            width = *plain;
        } else {
            const AttributedText text = TableLayout::cellString(cell, false, fontSize, &measurer);
            const std::optional<double> bound = measurer.naturalWidthBound(text);
            width = bound && std::ceil(*bound) + padding <= std::min(needed, 360 * zoom) ? *bound
                                                                                          : exactWidth(cell, text);
        }
        needed = std::max(needed, std::ceil(width) + padding);
        return width;
    }

    double headerNatural(const QList<InlineRun> &cell)
    {
        if (const std::optional<double> plain = measurer.plainNaturalWidth({cell, true, fontSize}))
            return *plain;
        return measurer.naturalWidth(TableLayout::cellString(cell, true, fontSize, &measurer));
    }

    // The measurer's natural width of a cell's text that it shapes, each distinct
    // text of the table shaped once (texts repeat down a column: states, owners, kinds).
    double exactWidth(const QList<InlineRun> &cell, const AttributedText &text)
    {
        size_t hash = 0;
        for (const InlineRun &run : cell) {
            if (run.image)
                return measurer.naturalWidth(text);
            hash = qHashMulti(hash, run.style.rawValue, run.text);
        }
        const auto known = exactWidths.constFind(hash);
        if (known != exactWidths.cend() && measuresAlike(*known->first, cell))
            return known->second;
        const double width = measurer.naturalWidth(text);
        if (known == exactWidths.cend())
            exactWidths.insert(hash, {&cell, width});
        return width;
    }

    // The column widths from what each column needs: at most 360 points, and with
    // naturalWidths false widened in proportion until they fill fitWidth.
    void setWidths(const QList<double> &needed, const QList<double> &headerNatural, double fitWidth, bool naturalWidths)
    {
        layout.columnWidths = needed;
        for (double &width : layout.columnWidths)
            width = std::min(width, 360 * zoom);
        const double total = sumOf(layout.columnWidths, layout.columnWidths.size());
        if (!naturalWidths && total > 0 && total < fitWidth) {
            double fitted = 0;
            for (double &width : layout.columnWidths) {
                width = std::floor(fitWidth / total * width);
                fitted += width;
            }
            layout.columnWidths.last() += fitWidth - fitted;
        }
        layout.headerLabelWidths.clear();
        layout.headerLabelWidths.reserve(layout.columnWidths.size());
        for (qsizetype column = 0; column < layout.columnWidths.size(); ++column)
            layout.headerLabelWidths.append(
                std::min(layout.columnWidths[column], std::ceil(headerNatural.value(column)) + padding));
    }

    double cellHeight(const QList<InlineRun> &runs, bool header, double natural, double width)
    {
        // A text that fits its width on one line is as tall as any other one-line text
        // in the same fonts: that height is measured once per set of fonts.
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
        const double height = std::ceil(measurer.height(TableLayout::cellString(runs, header, fontSize, &measurer), width));
        if (fonts)
            oneLineHeights.insert(*fonts, height);
        return height;
    }

    double rowHeight(const QList<QList<InlineRun>> &cells, const QList<double> &naturals, bool header)
    {
        double tallest = 0;
        for (qsizetype column = 0; column < cells.size() && column < layout.columnWidths.size(); ++column) {
            const double width = layout.columnWidths[column] - 2 * layout.horizontalPadding;
            tallest = std::max(tallest, cellHeight(cells[column], header, naturals[column], width));
        }
        return 2 * layout.verticalPadding + std::max(tallest, lineFloor) + 1;
    }

    const CellTextMeasurer &measurer;
    const double zoom;
    const double fontSize;
    const double padding; // a cell's two side paddings and its rule
    const double lineFloor;
    TableLayout layout;
    QHash<quint32, double> oneLineHeights;
    QHash<size_t, std::pair<const QList<InlineRun> *, double>> exactWidths; // by the cell's hash
};

} // namespace

TableLayout TableLayout::measure(const RenderBlock::Table &table, double fitWidth, bool naturalWidths, double zoom,
                                 const CellTextMeasurer &measurer, TableMeasures *measures)
{
    Measuring measuring(measurer, zoom);

    qsizetype columns = table.header.size();
    for (const auto &row : table.rows)
        columns = std::max(columns, row.size());
    QList<double> needed(columns, 60 * zoom);

    // A cell's text that must be built is built once for its width and again for its
    // height, so that no more than one is held at a time.
    QList<double> headerNatural(columns, 0.0);
    for (qsizetype column = 0; column < table.header.size(); ++column) {
        headerNatural[column] = measuring.headerNatural(table.header[column]);
        needed[column] = std::max(needed[column], std::ceil(headerNatural[column]) + measuring.padding);
    }
    // The body cells' natural widths, row by row, for the heights below.
    QList<QList<double>> bodyNatural;
    bodyNatural.reserve(table.rows.size());
    for (const auto &row : table.rows) {
        QList<double> naturals;
        naturals.reserve(row.size());
        for (qsizetype column = 0; column < row.size(); ++column)
            naturals.append(measuring.bodyNatural(row[column], needed[column]));
        bodyNatural.append(std::move(naturals));
    }
    measuring.setWidths(needed, headerNatural, fitWidth, naturalWidths);

    TableLayout &layout = measuring.layout;
    layout.headerHeight = measuring.rowHeight(table.header, headerNatural, true);
    layout.rowHeights.reserve(table.rows.size());
    for (qsizetype index = 0; index < table.rows.size(); ++index)
        layout.rowHeights.append(measuring.rowHeight(table.rows[index], bodyNatural[index], false));
    if (measures)
        *measures = {zoom, fitWidth, naturalWidths, std::move(headerNatural), std::move(needed), std::move(bodyNatural)};
    return std::move(layout);
}

TableLayout TableLayout::remeasure(const RenderBlock::Table &before, const TableLayout &beforeLayout,
                                   TableMeasures &measures, const RenderBlock::Table &table, double fitWidth,
                                   bool naturalWidths, double zoom, const CellTextMeasurer &measurer)
{
    const auto whole = [&] { return measure(table, fitWidth, naturalWidths, zoom, measurer, &measures); };
    const auto hasImage = [](const QList<QList<InlineRun>> &cells) {
        return std::any_of(cells.cbegin(), cells.cend(), [](const QList<InlineRun> &cell) {
            return std::any_of(cell.cbegin(), cell.cend(), [](const InlineRun &run) { return bool(run.image); });
        });
    };
    // A picture measures by whether it is ready yet, which the measures do not know.
    qsizetype columns = table.header.size();
    for (const auto &row : table.rows)
        columns = std::max(columns, row.size());
    if (measures.zoom != zoom || measures.fitWidth != fitWidth || measures.naturalWidths != naturalWidths
        || measures.bodyNatural.size() != before.rows.size() || measures.needed.size() != columns
        || !rowsMeasureAlike(before.header, table.header) || hasImage(table.header))
        return whole();
    for (const auto &row : table.rows)
        if (hasImage(row))
            return whole();

    // The rows before and after the edit that measure as they did.
    const qsizetype oldCount = before.rows.size();
    const qsizetype newCount = table.rows.size();
    qsizetype kept = 0;
    while (kept < oldCount && kept < newCount && rowsMeasureAlike(before.rows[kept], table.rows[kept]))
        ++kept;
    qsizetype keptAfter = 0;
    while (keptAfter < oldCount - kept && keptAfter < newCount - kept
           && rowsMeasureAlike(before.rows[oldCount - 1 - keptAfter], table.rows[newCount - 1 - keptAfter]))
        ++keptAfter;

    Measuring measuring(measurer, zoom);
    QList<double> needed = measures.needed;
    // A column keeps what it needs only while no row that left could have set it: a
    // cell that measured at least as wide as its column needs may have been its widest.
    // Such a column needs again what its header and kept rows need. A kept width is
    // exact or a bound at least the exact one that was no wider than the column: the
    // widest kept width, measured exactly where it was a bound until the widest is
    // exact, is what a whole measure finds.
    const auto keptRow = [&](qsizetype index) { return index < kept || index >= oldCount - keptAfter; };
    const auto neededAgain = [&](qsizetype column) {
        const double base = std::max(60 * zoom, std::ceil(measures.headerNatural.value(column)) + measuring.padding);
        constexpr int exactMeasures = 8; // past these, the whole table is measured again
        for (int attempt = 0; attempt < exactMeasures; ++attempt) {
            qsizetype widest = -1;
            double most = base;
            for (qsizetype index = 0; index < oldCount; ++index) {
                const QList<double> &naturals = measures.bodyNatural[index];
                if (keptRow(index) && column < naturals.size() && std::ceil(naturals[column]) + measuring.padding > most) {
                    most = std::ceil(naturals[column]) + measuring.padding;
                    widest = index;
                }
            }
            if (widest < 0) {
                needed[column] = base;
                return true;
            }
            // Measured as a column of no width yet would: never a bound.
            double none = 0;
            const double exact = measuring.bodyNatural(before.rows[widest][column], none);
            if (std::ceil(exact) + measuring.padding >= most) {
                needed[column] = most;
                return true;
            }
            measures.bodyNatural[widest][column] = exact;
        }
        return false;
    };
    QList<bool> reopened(columns, false);
    for (qsizetype index = kept; index < oldCount - keptAfter; ++index) {
        const QList<double> &naturals = measures.bodyNatural[index];
        for (qsizetype column = 0; column < naturals.size(); ++column)
            if (std::ceil(naturals[column]) + measuring.padding >= measures.needed[column])
                reopened[column] = true;
    }
    for (qsizetype column = 0; column < columns; ++column) {
        if (reopened[column] && !neededAgain(column))
            return whole();
    }
    QList<QList<double>> added;
    added.reserve(newCount - kept - keptAfter);
    for (qsizetype index = kept; index < newCount - keptAfter; ++index) {
        const auto &row = table.rows[index];
        QList<double> naturals;
        naturals.reserve(row.size());
        for (qsizetype column = 0; column < row.size(); ++column)
            naturals.append(measuring.bodyNatural(row[column], needed[column]));
        added.append(std::move(naturals));
    }
    QList<QList<double>> &bodyNatural = measures.bodyNatural;
    bodyNatural.remove(kept, oldCount - kept - keptAfter);
    for (qsizetype index = 0; index < added.size(); ++index)
        bodyNatural.insert(kept + index, std::move(added[index]));
    measures.needed = needed;
    measuring.setWidths(needed, measures.headerNatural, fitWidth, naturalWidths);

    // A kept row keeps its height while each of its cells in a column whose width
    // changed fits that column on one line at both widths: a cell's height depends on
    // its column's width only where it wraps.
    TableLayout &layout = measuring.layout;
    const bool comparable = layout.columnWidths.size() == beforeLayout.columnWidths.size()
                         && beforeLayout.rowHeights.size() == oldCount;
    QList<std::pair<qsizetype, double>> changed; // a column and its narrower text width
    for (qsizetype column = 0; comparable && column < layout.columnWidths.size(); ++column) {
        if (layout.columnWidths[column] != beforeLayout.columnWidths[column])
            changed.append({column, std::min(layout.columnWidths[column], beforeLayout.columnWidths[column])
                                        - 2 * layout.horizontalPadding});
    }
    const auto keepsHeight = [&](qsizetype index) {
        const QList<double> &naturals = bodyNatural[index];
        return std::all_of(changed.cbegin(), changed.cend(), [&](const std::pair<qsizetype, double> &column) {
            return column.first >= naturals.size() || naturals[column.first] <= column.second;
        });
    };
    layout.headerHeight = comparable && changed.isEmpty()
                            ? beforeLayout.headerHeight
                            : measuring.rowHeight(table.header, measures.headerNatural, true);
    layout.rowHeights.reserve(newCount);
    for (qsizetype index = 0; index < newCount; ++index) {
        const bool keptBefore = index < kept, keptAfterEdit = index >= newCount - keptAfter;
        if (comparable && (keptBefore || keptAfterEdit) && keepsHeight(index))
            layout.rowHeights.append(beforeLayout.rowHeights[keptBefore ? index : index - newCount + oldCount]);
        else
            layout.rowHeights.append(measuring.rowHeight(table.rows[index], bodyNatural[index], false));
    }
    return std::move(layout);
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

RenderBlock::Table shifted(const RenderBlock::Table &given, qint64 offset, qint64 delta)
{
    const RenderBlock::Table table = given.placed();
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
