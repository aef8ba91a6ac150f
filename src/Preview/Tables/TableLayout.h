#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Render/RenderBlock.h"
#include "Preview/Tables/TableCells.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace Tarvel {

class CellTextMeasurer;

// What measuring a table learnt, kept to measure an edited copy of it: the header's
// and each body cell's natural width as the layout used it, and what each column
// needs before the width limit and fitting.
struct TableMeasures
{
    double zoom = 0;
    double fitWidth = 0;
    bool naturalWidths = true;
    QList<double> headerNatural;
    QList<double> needed;
    QList<QList<double>> bodyNatural; // per body row
};

// The geometry of one table at one zoom: every length in points, the zoom applied.
// Immutable once measured.
struct TableLayout
{
    QList<double> columnWidths;      // one per column
    QList<double> rowHeights;        // one per body row, the header not among them
    double headerHeight = 0;
    double horizontalPadding = 0;    // between a cell's side and its text
    double verticalPadding = 0;      // above and below a cell's text
    QList<double> headerLabelWidths; // what each header label needs, at most its column's width

    qsizetype columnCount() const { return columnWidths.size(); }
    double tableWidth() const;
    double tableHeight() const;
    double columnLeft(qsizetype column) const;
    // Of body row index (0-based).
    double rowTop(qsizetype index) const;

    // The columns are the larger of the header's and the widest body row's cell
    // count. naturalWidths false widens the columns in proportion until they fill
    // fitWidth; they are never narrowed.
    static TableLayout measure(const RenderBlock::Table &table, double fitWidth, bool naturalWidths, double zoom,
                               const CellTextMeasurer &measurer, TableMeasures *measures = nullptr);
    // The same layout as measure gives for table, found from the layout and measures
    // of the table before an edit: only the rows that changed are measured, the others
    // keep their heights while the column widths stay. measures become table's.
    static TableLayout remeasure(const RenderBlock::Table &before, const TableLayout &beforeLayout,
                                 TableMeasures &measures, const RenderBlock::Table &table, double fitWidth,
                                 bool naturalWidths, double zoom, const CellTextMeasurer &measurer);
    // The text of one cell as the table draws it at fontSize: each run's text (line
    // separators as line feeds) in the system font, code in the monospaced one at 0.9
    // of the size, semibold in the header and for strong runs, italic for emphasis. An
    // image run whose picture the measurer has ready is one object character carrying
    // the file's address under cellImage.
    static AttributedText cellString(const QList<InlineRun> &runs, bool header, double fontSize,
                                     const CellTextMeasurer *images = nullptr);
    static inline const QString cellImage = QStringLiteral("TarvelCellImage");
    // Which of the eight fonts of cellString a run is drawn in (by code, bold and
    // italic), and that font at fontSize.
    static int cellFontKind(const InlineRun &run, bool header);
    static const FontDescriptor &cellFont(int kind, double fontSize);
    // How far each header label slides right to stay in view while its column is
    // partly hidden left of visibleLeft, as far as the label still fits its column;
    // a shown frozen first column's label stays.
    static QList<double> headerLabelOffsets(bool frozenFirstColumn, const QList<double> &columnWidths,
                                            const QList<double> &headerLabelWidths, double visibleLeft);

    friend bool operator==(const TableLayout &, const TableLayout &) = default;
};

// The table with the source ranges of its cells' containers moved by delta bytes
// where they start at or after offset: what an edit elsewhere in the page did to
// them, without rendering the table again.
RenderBlock::Table shifted(const RenderBlock::Table &table, qint64 offset, qint64 delta);

// Cells and points of a table area as shown: y = 0 at the top of the header row,
// the scrolled grid at x = -scrollX, a shown frozen first column kept at x = 0.
struct TableAreaGeometry
{
    const TableLayout &layout;
    bool frozenFirstColumn = false;
    double scrollX = 0;

    std::optional<TableCellPosition> cellAt(QPointF point) const;
    // The top point of every body row lies outside its cell's frame.
    std::optional<QRectF> cellFrame(qsizetype row, qsizetype column) const;
};

} // namespace Tarvel
