/*
 * Shows one table in a scrolling box whose header stays at the top and whose first column can stay
 * at the left, and lets its cells be selected and edited. Four canvases share one table and
 * layout; scrolling moves them, while relayout gives them new content. Source rows count through
 * the whole table and shown rows through the filtered one, both with the header as 0: the
 * controller works in source rows, the drawing in shown rows. Presses on the canvases and on the
 * bare viewport meet in the same three cell handlers. A committed change is cut to the smallest
 * byte range, handed to the page and, where it renders at once, shown through setTable.
 */
#include "Preview/View/Tables/ExpandedTableView.h"

#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Tables/TableEditing.h"
#include "Preview/View/PageSound.h"
#include "Preview/Tables/SpreadsheetData.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/CellEditorFrame.h"
#include "Preview/View/Tables/CellText.h"
#include "Preview/View/Tables/ExpandedTableHost.h"
#include "Preview/View/Tables/TableAccessible.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace Tarvel {

namespace {

constexpr double boxRadius = 10;

double sum(const QList<double> &values)
{
    return std::accumulate(values.cbegin(), values.cend(), 0.0);
}

// To fit the window, the columns get the box's width less 2, the same 2 that fittingSize adds
// back, and never a negative width. At natural width the box has no say: the width passed is 0 and
// the flag is true.
TableLayout measureShown(const RenderBlock::Table &shown, const ExpandedTableView::Configuration &configuration,
                         double boxWidth)
{
    if (configuration.fitsToWindow)
        return TableLayout::measure(shown, std::max(boxWidth - 2, 0.0), false, configuration.zoom,
                                    FontCellTextMeasurer::shared());
    return TableLayout::measure(shown, 0, true, configuration.zoom, FontCellTextMeasurer::shared());
}

// The shadow the frozen first column casts on the columns sliding under it: a
// gradient strip painted in place, so scrolling never redraws an effect over the
// column's whole height.
class ColumnShadow final : public QWidget
{
public:
    // Hides QWidget::width() inside this class, so width in paintEvent is this constant.
    static constexpr int width = 8;
    // The strip lies over cells, and clicks on it must reach them.
    explicit ColumnShadow(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width, 0);
        gradient.setColorAt(0, QColor(0, 0, 0, 46));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

ExpandedTableView::ExpandedTableView(QWidget *parent)
    : QAbstractScrollArea(parent), m_host(std::make_unique<ExpandedTableHost>(*this))
{
    // The controller takes the host by reference, so the host is made earlier, in the initializer
    // list.
    m_controller = new TableController(*m_host, this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    // The canvases need a table and a layout from the start; an empty measured one serves until
    // the first configuration comes.
    const RenderBlock::Table empty;
    const TableLayout emptyLayout = TableLayout::measure(empty, 0, true, 1, FontCellTextMeasurer::shared());
    QWidget *box = viewport();
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Base);
    m_grid = new TableRowsCanvas(TableRowsCanvas::Part::all, empty, emptyLayout, box);
    m_firstColumn = new TableRowsCanvas(TableRowsCanvas::Part::firstColumn, empty, emptyLayout, box);
    m_header = new TableRowsCanvas(TableRowsCanvas::Part::header, empty, emptyLayout, box);
    m_corner = new TableRowsCanvas(TableRowsCanvas::Part::corner, empty, emptyLayout, box);
    m_shadow = new ColumnShadow(box);
    m_shadow->hide();
    m_firstColumn->hide();
    m_corner->hide();
    m_border = new TableBorderView(boxRadius, box);
    // Parent of the open cell's editor, which is cut off at this widget's edges. An empty
    // rectangle shows no editor at all.
    m_editorClip = new QWidget(box);
    m_editorClip->setGeometry(QRect());
    // Back to front, set once: scrolling only moves the parts.
    for (QWidget *part : std::initializer_list<QWidget *>{m_header, m_firstColumn, m_shadow, m_corner, m_editorClip, m_border})
        part->raise();
    QPointer<ExpandedTableView> self = this;
    for (TableRowsCanvas *canvas : {m_grid, m_header, m_firstColumn, m_corner}) {
        canvas->setStriped(true);
        canvas->setSelectsText(true);
        canvas->openLink = [self](const RenderLink &link, Qt::KeyboardModifiers) {
            if (self && self->openLink)
                self->openLink(link);
        };
        // A canvas gets the mouse events over it before the viewport does, so cell presses are
        // picked up by the filter.
        canvas->installEventFilter(this);
    }
    setAccessibleName(tr("Table, scrolls in both directions"));
    TableAccessible::install();
}

// Left to Qt, the controller would be deleted with the other children in the base class's
// destructor, when m_host has already been destroyed.
ExpandedTableView::~ExpandedTableView()
{
    // The controller asks its host, which goes with this view.
    delete m_controller;
    m_controller = nullptr;
}

void ExpandedTableView::setEditing(std::optional<ExpandedTableEditing> editing)
{
    // Only the step between read-only and editable needs the work below. New callbacks for a table
    // that is already editable are just stored, so an open cell stays open.
    const bool changed = editing.has_value() != m_editing.has_value();
    m_editing = std::move(editing);
    if (!changed)
        return;
    // Leaving editing closes the cell, drops the selection and forgets a press under way, which
    // would otherwise go on as a drag.
    if (!m_editing) {
        m_controller->endCellEditing(false);
        m_controller->clearLineSelection();
        m_pressed.reset();
    }
    // A read-only table lets its text be selected and copied; an editable one edits.
    for (TableRowsCanvas *canvas : {m_grid, m_header, m_firstColumn, m_corner})
        canvas->setSelectsText(!m_editing);
    // Only an editable table takes the keyboard focus, and only it keeps a margin at the top and
    // left for the rails.
    setFocusPolicy(m_editing ? Qt::StrongFocus : Qt::NoFocus);
    const int margin = m_editing ? railMargin : 0;
    setViewportMargins(margin, margin, 0, 0);
    m_controller->updateOverlays();
    reportEditingContext();
}

// Entry k - 1 of rows is the body index of shown row k, and the header takes number 0. With rows
// {2, 5, 7}, shown row 2 has body index 5 and is source row 6. Row 0 and numbers past the list
// come back unchanged.
qint64 ExpandedTableView::sourceRow(qint64 shownRow, const QList<qint64> &rows)
{
    if (shownRow >= 1 && shownRow <= rows.size())
        return rows[shownRow - 1] + 1;
    return shownRow;
}

// The way back from sourceRow, by binary search, so rows must be in ascending order. With {2, 5,
// 7}, source row 6 looks for 5 and gives shown row 2; source row 4 looks for 3, which the filter
// hides, and gives none.
std::optional<qint64> ExpandedTableView::shownRow(qint64 sourceRow, const QList<qint64> &rows)
{
    if (sourceRow < 1)
        return 0;
    const auto found = std::lower_bound(rows.cbegin(), rows.cend(), sourceRow - 1);
    if (found == rows.cend() || *found != sourceRow - 1)
        return std::nullopt;
    return qint64(found - rows.cbegin()) + 1;
}

qint64 ExpandedTableView::sourceRow(qint64 shown) const
{
    return m_configuration ? sourceRow(shown, m_configuration->rows) : shown;
}

std::optional<qint64> ExpandedTableView::shownRow(qint64 source) const
{
    // Without a configuration there is no filter, and both kinds of row number are the same.
    if (!m_configuration)
        return source;
    return shownRow(source, m_configuration->rows);
}

RenderBlock::Table ExpandedTableView::filteredTable(const Configuration &configuration)
{
    RenderBlock::Table shown;
    shown.alignments = configuration.table.alignments;
    shown.header = configuration.table.header;
    shown.rows.reserve(configuration.rows.size());
    // An index the table does not have is skipped. relayout skips the same ones when it picks the
    // heights, so rows and heights stay in step.
    for (qint64 row : configuration.rows)
        if (row >= 0 && row < configuration.table.rows.size())
            shown.rows.append(configuration.table.rows[row]);
    return shown;
}

// Adds 2 to the measured table each way: columns of 100 and 150 give a width of 252. A table
// without columns gets a width of 2.
QSizeF ExpandedTableView::fittingSize(const Configuration &configuration, double width)
{
    const TableLayout layout = measureShown(filteredTable(configuration), configuration, width);
    if (layout.columnCount() == 0)
        return {2, layout.headerHeight + sum(layout.rowHeights) + 2};
    return {sum(layout.columnWidths) + 2, sum(layout.rowHeights) + layout.headerHeight + 2};
}

void ExpandedTableView::apply(const Configuration &configuration)
{
    // A table given is rendered from the page as it is.
    m_pendingShifts.clear();
    // An equal configuration keeps the layout and the canvases as they are.
    if (m_configuration && *m_configuration == configuration)
        return;
    Configuration next = configuration;
    const std::shared_ptr<ExpandedTableModel> model = m_model.lock();
    // A new filter, zoom or width mode comes with rows that are already right. Only another table
    // calls for the kept rows to be carried over to it.
    if (m_configuration && model && m_configuration->table != configuration.table) {
        // The row of an open cell stays shown while its text changes.
        QList<qint64> touched;
        if (const std::optional<TableController::EditedCell> edited = m_controller->editedCell();
            edited && edited->cell.row >= 1)
            touched.append(edited->cell.row - 1);
        // The model keeps rows by body index, hence the 1 taken off the edited cell's row above.
        model->carryKeptRows(m_configuration->table, configuration.table.rows, touched);
        // The caller worked out its rows before the kept ones were carried over, so they are asked
        // for again.
        next.rows = model->visibleRows(configuration.table);
    }
    m_configuration = std::move(next);
    // The revision is noted and the layout made first, so that whatever the controller asks during
    // pageDidRender is answered for the new table.
    m_host->noteTableShown();
    relayout();
    m_controller->pageDidRender();
    reportEditingContext();
}

PageEditing::Context ExpandedTableView::tableContext() const
{
    PageEditing::Context context;
    context.inTable = true;
    if (m_configuration) {
        // The whole table, the header among its rows, whatever the filter hides.
        qsizetype columns = m_configuration->table.header.size();
        for (const auto &row : m_configuration->table.rows)
            columns = std::max(columns, row.size());
        context.tableColumns = columns;
        context.tableRows = m_configuration->table.rows.size() + 1;
    }
    // A selected line goes before an open cell, and the context names just one of them. The
    // controller itself is checked because this can be called while it is null.
    if (m_controller && m_controller->lineSelection())
        context.tableLine = m_controller->lineSelection()->line;
    else if (const std::optional<TableController::EditedCell> edited = m_controller ? m_controller->editedCell() : std::nullopt)
        context.tableCell = edited->cell;
    return context;
}

void ExpandedTableView::reportEditingContext()
{
    if (m_editing && m_editing->onContext)
        m_editing->onContext(tableContext());
}

// Swaps in a freshly rendered table under the same filter, widths and zoom. The indices in keeping
// count body rows from 0 and name rows the model is to keep showing although the filter may no
// longer match them.
void ExpandedTableView::setTable(const RenderBlock::Table &table, const QList<qint64> &keeping)
{
    m_pendingShifts.clear();
    if (!m_configuration)
        return;
    Configuration next = *m_configuration;
    // If the model is gone, the old row indices are used with the new table, and relayout leaves
    // out those it does not have.
    if (const std::shared_ptr<ExpandedTableModel> model = m_model.lock()) {
        model->carryKeptRows(m_configuration->table, table.rows, keeping);
        next.rows = model->visibleRows(table);
        model->noteRowsChanged();
    }
    next.table = table;
    m_configuration = std::move(next);
    m_host->noteTableShown();
    relayout();
    m_controller->pageDidRender();
    reportEditingContext();
}

void ExpandedTableView::relayout()
{
    if (!m_configuration)
        return;
    // Remembered so that resizeEvent can tell whether the width has really changed.
    m_laidOutWidth = viewport()->width();
    RenderBlock::Table shown = filteredTable(*m_configuration);
    // The whole table is measured once for its widths and zoom; a filter then only
    // picks the heights of its rows, so a keystroke costs the shown rows, not a
    // measurement, and the columns keep their widths while the filter changes.
    const double fitWidth = m_configuration->fitsToWindow ? std::max(m_laidOutWidth - 2, 0.0) : 0;
    // A measurement holds for one table, mode, zoom and fit width. At natural width the fit width
    // is 0 every time, so a resize does not count as a change. Freezing the first column changes
    // no widths and is not compared.
    const bool sameTable = m_measured && m_measured->fitsToWindow == m_configuration->fitsToWindow
                           && m_measured->zoom == m_configuration->zoom && m_measuredFitWidth == fitWidth
                           && m_measured->table == m_configuration->table;
    if (!sameTable || !m_wholeLayout) {
        m_wholeLayout = measureShown(m_configuration->table, *m_configuration, m_laidOutWidth);
        m_measured = Configuration{m_configuration->table, {}, m_configuration->fitsToWindow,
                                   m_configuration->freezesFirstColumn, m_configuration->zoom};
        m_measuredFitWidth = fitWidth;
        ++m_measureCount;
    }
    // The copy keeps the column widths and the header of the whole table; only the row heights are
    // picked anew. Heights {20, 40, 30} with rows {0, 2} become {20, 30}.
    TableLayout layout = *m_wholeLayout;
    layout.rowHeights.clear();
    layout.rowHeights.reserve(m_configuration->rows.size());
    for (qint64 row : m_configuration->rows)
        if (row >= 0 && row < m_wholeLayout->rowHeights.size())
            layout.rowHeights.append(m_wholeLayout->rowHeights[row]);
    m_layout = std::move(layout);
    m_shownTable = std::move(shown);
    for (TableRowsCanvas *canvas : {m_grid, m_header, m_firstColumn, m_corner}) {
        canvas->setTable(*m_shownTable, *m_layout);
        // The offsets belong to the former column widths. updateHeaderLabels, called from
        // placeParts below, works out new ones for the header.
        if (!canvas->headerLabelOffsets.isEmpty()) {
            canvas->headerLabelOffsets.clear();
            canvas->redrawTiles();
        }
    }
    syncCanvases();
    // The ranges come before the placing: a shorter table can lower the scroll position, and
    // placeParts reads it.
    updateScrollBars();
    placeParts();
}

void ExpandedTableView::updateScrollBars()
{
    if (!m_layout)
        return;
    const QSize box = viewport()->size();
    const double width = sum(m_layout->columnWidths);
    const double height = m_layout->headerHeight + sum(m_layout->rowHeights);
    // The range is what does not fit, rounded up: a table 900.4 wide in a box of 600 scrolls from
    // 0 to 301. When everything fits it is 0, and the bar goes away.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(width)) - box.width()));
    horizontalScrollBar()->setPageStep(box.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(height)) - box.height()));
    // The pinned header covers the top of the box, so a page is only the height left for the body;
    // a full box would jump over rows.
    verticalScrollBar()->setPageStep(std::max(1, box.height() - int(m_layout->headerHeight)));
    verticalScrollBar()->setSingleStep(20);
}

QPointF ExpandedTableView::scrollOrigin() const
{
    return {double(horizontalScrollBar()->value()), double(verticalScrollBar()->value())};
}

void ExpandedTableView::placeParts()
{
    const QRect box = viewport()->rect();
    m_border->setGeometry(box);
    // Without a layout there is nothing to place, and the editor's clip is emptied so that no
    // editor is left standing.
    if (!m_layout) {
        m_editorClip->setGeometry(QRect());
        return;
    }
    const QPointF origin = scrollOrigin();
    const int width = int(std::ceil(sum(m_layout->columnWidths)));
    const int header = int(std::ceil(m_layout->headerHeight));
    const int height = int(std::ceil(m_layout->headerHeight + sum(m_layout->rowHeights)));
    const int first = m_layout->columnCount() > 0 ? int(std::ceil(m_layout->columnWidths[0])) : 0;
    const int x = int(origin.x());
    const int y = int(origin.y());
    // Each part follows only the directions it scrolls in. Scrolled by 30 and 50, the grid goes to
    // (-30, -50), the header to (-30, 0) and the first column to (0, -50), while the corner stays
    // at the origin.
    m_grid->setGeometry(-x, -y, width, height);
    m_header->setGeometry(-x, 0, width, header);
    m_firstColumn->setGeometry(0, -y, first, height);
    m_corner->setGeometry(0, 0, first, header);
    // The frozen state comes first, because the header labels, the editor's clip and the rails all
    // ask for it.
    updateFrozenColumn();
    updateHeaderLabels();
    for (TableRowsCanvas *canvas : {m_grid, m_header, m_firstColumn, m_corner})
        canvas->updateTiles();
    placeEditor();
    // The rails follow the rows and columns as they scroll.
    if (m_controller)
        m_controller->updateOverlays();
}

void ExpandedTableView::updateFrozenColumn()
{
    if (!m_configuration || !m_layout)
        return;
    const double width = sum(m_layout->columnWidths);
    // Freezing takes effect only when the table is wider than the viewport; otherwise no column
    // slides under the first one. The half pixel keeps a rounding difference in the widths from
    // counting as wider.
    const bool frozen = m_configuration->freezesFirstColumn && width > viewport()->width() + 0.5;
    m_firstColumn->setVisible(frozen);
    m_corner->setVisible(frozen);
    m_shadow->setVisible(frozen);
    if (frozen && m_layout->columnCount() > 0)
        m_shadow->setGeometry(int(std::ceil(m_layout->columnWidths[0])), 0, ColumnShadow::width, viewport()->height());
}

// isHidden tells what setVisible was last given. isVisible would also be false while a parent is
// not yet shown, and the geometry worked out then would ignore the frozen column.
bool ExpandedTableView::isFirstColumnFrozen() const
{
    return !m_firstColumn->isHidden();
}

double ExpandedTableView::frozenColumnWidth() const
{
    if (!isFirstColumnFrozen() || !m_layout || m_layout->columnCount() == 0)
        return 0;
    return m_layout->columnWidths[0];
}

void ExpandedTableView::updateHeaderLabels()
{
    if (!m_layout || !m_shownTable)
        return;
    // The last argument is the x in the table where the free part of the viewport begins: with a
    // frozen column of 80 and a scroll of 40, that is 120.
    const QList<double> offsets =
        TableLayout::headerLabelOffsets(isFirstColumnFrozen(), m_layout->columnWidths, m_layout->headerLabelWidths,
                                        frozenColumnWidth() + scrollOrigin().x());
    // This runs on every scroll step, so the header is redrawn only when a label really moves.
    if (offsets != m_header->headerLabelOffsets) {
        m_header->headerLabelOffsets = offsets;
        m_header->redrawTiles();
    }
}

// Gives the canvases the open cell and the selection, both in shown rows, and redraws only a
// canvas where one of them has changed.
void ExpandedTableView::syncCanvases()
{
    for (TableRowsCanvas *canvas : {m_grid, m_header, m_firstColumn, m_corner}) {
        if (canvas->hiddenCell != m_editingCell || canvas->selection != m_lineSelection) {
            canvas->hiddenCell = m_editingCell;
            canvas->selection = m_lineSelection;
            canvas->redrawTiles();
        }
    }
}

std::optional<TableCellPosition> ExpandedTableView::cellAt(QPointF point) const
{
    if (!m_layout || !QRectF(viewport()->rect()).contains(point))
        return std::nullopt;
    const QPointF origin = scrollOrigin();
    qint64 row = 0;
    // The header does not scroll vertically, so a point within its height is in row 0 at any
    // scroll position.
    if (point.y() >= m_layout->headerHeight) {
        const double y = point.y() + origin.y();
        double bottom = m_layout->headerHeight;
        row = -1;
        // The first row whose bottom lies beyond the point is the one hit. With a header of 30 and
        // rows of 20, a y of 55 passes the bottom at 50, stops at 70 and gives row 2. Below the
        // last row there is no cell.
        for (qsizetype k = 0; k < m_layout->rowHeights.size(); ++k) {
            bottom += m_layout->rowHeights[k];
            if (bottom > y) {
                row = k + 1;
                break;
            }
        }
        if (row < 0)
            return std::nullopt;
    }
    // Over the frozen column the horizontal scroll does not count. With a first column of 80 and a
    // scroll of 200, a point at 50 stays 50 and hits column 0, while one at 90 becomes 290 in the
    // table.
    const double x = isFirstColumnFrozen() && m_layout->columnCount() > 0 && point.x() < m_layout->columnWidths[0]
                         ? point.x()
                         : point.x() + origin.x();
    double right = 0;
    for (qsizetype j = 0; j < m_layout->columnCount(); ++j) {
        right += m_layout->columnWidths[j];
        if (right > x)
            return TableCellPosition{row, j};
    }
    return std::nullopt;
}

std::optional<QRectF> ExpandedTableView::cellFrame(const TableCellPosition &cell) const
{
    // Row 0 is the header, so the number of body rows is itself a valid row, the last one.
    if (!m_layout || cell.column < 0 || cell.column >= m_layout->columnCount() || cell.row < 0
        || cell.row > m_layout->rowHeights.size())
        return std::nullopt;
    const QPointF origin = scrollOrigin();
    double x = 0;
    for (qsizetype j = 0; j < cell.column; ++j)
        x += m_layout->columnWidths[j];
    if (!(cell.column == 0 && isFirstColumnFrozen()))
        x -= origin.x();
    const double width = m_layout->columnWidths[cell.column];
    if (cell.row == 0)
        return QRectF(x, 0, width, m_layout->headerHeight);
    double y = m_layout->headerHeight;
    for (qsizetype k = 0; k < cell.row - 1; ++k)
        y += m_layout->rowHeights[k];
    // A body cell's frame starts 1 below the top of its row and is 1 shorter: a row of 20 gives a
    // frame of 19. railsGeometry uses the same numbers, and the two must change together.
    return QRectF(x, y + 1 - origin.y(), width, m_layout->rowHeights[cell.row - 1] - 1);
}

std::optional<TableRails::Geometry> ExpandedTableView::railsGeometry() const
{
    if (!m_layout || m_layout->columnCount() == 0)
        return std::nullopt;
    // The frames cellFrame gives, in one pass over the rows.
    const QPointF origin = scrollOrigin();
    const bool frozen = isFirstColumnFrozen();
    const double header = m_layout->headerHeight;
    TableRails::Geometry geometry;
    geometry.headerCells.reserve(m_layout->columnCount());
    double x = 0;
    // x runs in table coordinates, and the scroll is taken off in each frame. The frozen first
    // column is the exception and stays at 0.
    for (qsizetype j = 0; j < m_layout->columnCount(); ++j) {
        const double width = m_layout->columnWidths[j];
        geometry.headerCells.append(QRectF(j == 0 && frozen ? 0 : x - origin.x(), 0, width, header));
        x += width;
    }
    const double firstLeft = frozen ? 0 : -origin.x();
    const double firstWidth = m_layout->columnWidths[0];
    // The header's frame goes in first, so the index in rowCells is the shown row and there is one
    // frame more than body rows. Each one is the frame of the row's first cell.
    geometry.rowCells.reserve(m_layout->rowHeights.size() + 1);
    geometry.rowCells.append(QRectF(firstLeft, 0, firstWidth, header));
    double y = header;
    for (double height : m_layout->rowHeights) {
        geometry.rowCells.append(QRectF(firstLeft, y + 1 - origin.y(), firstWidth, height - 1));
        y += height;
    }
    geometry.bounds = QRectF(viewport()->rect());
    geometry.frozenColumnWidth = frozenColumnWidth();
    geometry.pinnedHeaderHeight = header;
    return geometry;
}

void ExpandedTableView::scrollHorizontally(double dx)
{
    if (!m_layout)
        return;
    horizontalScrollBar()->setValue(int(std::round(scrollOrigin().x() + dx)));
}

// Scrolls no further than it must: a cell already in full view leaves both positions alone, one
// cut off at an edge is brought just inside it.
void ExpandedTableView::scrollToCell(const TableCellPosition &cell)
{
    if (!m_layout)
        return;
    const QSizeF visible = viewport()->size();
    const double header = m_layout->headerHeight;
    double newY = scrollOrigin().y();
    if (cell.row >= 1 && cell.row <= m_layout->rowHeights.size()) {
        // top leaves out the header, which makes it the scroll position where the row touches the
        // pinned header; bottom includes it. With a header of 30 and rows of 20, row 3 has top 40
        // and bottom 90. Scrolled to 60 the view goes back to 40; at 0 in a box of height 70 it
        // goes on to 20.
        double top = 0;
        for (qsizetype k = 0; k < cell.row - 1; ++k)
            top += m_layout->rowHeights[k];
        const double bottom = header + top + m_layout->rowHeights[cell.row - 1];
        if (newY > top)
            newY = std::max(top, 0.0);
        else if (bottom > newY + visible.height())
            newY = std::min(header + sum(m_layout->rowHeights) - visible.height(), bottom - visible.height());
    }
    double newX = scrollOrigin().x();
    // A frozen first column is in view at any horizontal position, so a cell in it moves nothing
    // sideways.
    if (cell.column >= 0 && cell.column < m_layout->columnCount() && (cell.column > 0 || !isFirstColumnFrozen())) {
        double left = 0;
        for (qsizetype j = 0; j < cell.column; ++j)
            left += m_layout->columnWidths[j];
        // The frozen column covers the left edge, and the cell has to come out from under it: with
        // its left at 200 and 80 frozen, the position may be at most 120.
        const double frozen = frozenColumnWidth();
        const double right = left + m_layout->columnWidths[cell.column];
        if (newX > left - frozen)
            newX = std::max(left - frozen, 0.0);
        else if (right > newX + visible.width())
            newX = std::min(sum(m_layout->columnWidths) - visible.width(), right - visible.width());
    }
    horizontalScrollBar()->setValue(int(std::round(std::max(newX, 0.0))));
    verticalScrollBar()->setValue(int(std::round(std::max(newY, 0.0))));
}

void ExpandedTableView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // When the table fits the window, another width means other column widths and a full relayout,
    // which also sets the scroll bars and places the parts. In the other cases those two steps are
    // enough.
    if (m_configuration && m_configuration->fitsToWindow && std::abs(viewport()->width() - m_laidOutWidth) > 0.5) {
        relayout();
        return;
    }
    updateScrollBars();
    placeParts();
}

void ExpandedTableView::scrollContentsBy(int, int)
{
    placeParts();
}

// Finds the table in the page's text from one position inside it: the source start of the first
// run with a container, looked for in the header and then row by row. The shifts still waiting
// must be applied before this call, or the offset belongs to the page as it was; the host's
// functions do so. A table with no such run gives none.
std::optional<MarkdownTable> ExpandedTableView::markdownTable(const QByteArray &bytes) const
{
    if (!m_configuration)
        return std::nullopt;
    const RenderBlock::Table &table = m_configuration->table;
    // The start stored in a run does not include the shift its row carries; the sum of both is the
    // place in the page.
    const auto offsetOf = [](const QList<InlineRun> &cell, qint64 shift) -> std::optional<qsizetype> {
        if (!cell.isEmpty() && cell.first().container)
            return cell.first().container->byteRange.start + shift;
        return std::nullopt;
    };
    std::optional<qsizetype> offset;
    for (const QList<InlineRun> &cell : table.header)
        if (!offset)
            offset = offsetOf(cell, table.headerShift());
    for (qsizetype row = 0; row < table.rows.size() && !offset; ++row) {
        for (const QList<InlineRun> &cell : table.rows[row])
            if (!offset)
                offset = offsetOf(cell, table.rowShift(row));
    }
    if (!offset)
        return std::nullopt;
    return TableEditing::tableAt(*offset, bytes);
}

// Takes a cell in shown rows and gives the controller its source row. A read-only table, or a view
// without a table, answers with a beep and false.
bool ExpandedTableView::openCell(const TableCellPosition &shownCell)
{
    if (!m_editing || !m_shownTable) {
        PageSound::beep();
        return false;
    }
    // The cell is open already, so its editor is left as it is.
    if (m_editingCell == shownCell && m_cellEditor)
        return true;
    return m_controller->openCell(sourceRow(shownCell.row), shownCell.column, ordinal, std::nullopt, true);
}

PageTextView *ExpandedTableView::cellEditor() const
{
    return m_cellEditor ? m_cellEditor->editor() : nullptr;
}

bool ExpandedTableView::hasOpenCell() const
{
    return m_cellEditor && m_editingCell;
}

// Puts the controller's editor over a shown cell, or takes it away when the frame is null. An
// editor that is replaced is only hidden here, not deleted.
void ExpandedTableView::setCellEditor(CellEditorFrame *frame, std::optional<TableCellPosition> shownCell)
{
    if (m_cellEditor && m_cellEditor != frame)
        m_cellEditor->hide();
    // Worked out before the members are overwritten. The view scrolls only when the editor is new
    // or goes to another cell, so a repeated call for the same cell does not undo the user's
    // scrolling.
    const bool moved = frame && shownCell && (frame != m_cellEditor || shownCell != m_editingCell);
    m_cellEditor = frame;
    m_editingCell = frame ? shownCell : std::nullopt;
    if (frame && frame->parentWidget() != m_editorClip)
        frame->setParent(m_editorClip);
    // The property marks a frame whose editor already has this filter, so a frame that is used
    // again is not set up twice.
    if (frame && frame->property("tarvelExpandedKeys").isNull()) {
        frame->setProperty("tarvelExpandedKeys", true);
        frame->editor()->installEventFilter(this);
    }
    if (moved)
        scrollToCell(*shownCell);
    syncCanvases();
    placeEditor();
}

void ExpandedTableView::shiftTables(qint64 offset, qint64 delta)
{
    if (delta == 0 || !m_configuration)
        return;
    // Shifting copies the whole table: about 65 ms a keystroke on 10,000 rows
    // against 0.3 ms when it waits (the ExpandedTable benchmark's cell keystroke).
    // Most keystrokes are followed by a render that brings fresh ranges, so the
    // shift waits until the ranges are read.
    m_pendingShifts.append({offset, delta});
}

void ExpandedTableView::applyPendingShifts()
{
    if (m_pendingShifts.isEmpty())
        return;
    const QList<std::pair<qint64, qint64>> shifts = std::exchange(m_pendingShifts, {});
    if (!m_configuration)
        return;
    // The shifts go in the order in which they came, because each offset counts in the text left
    // by the edits before it.
    for (const auto &[offset, delta] : shifts) {
        m_configuration->table = shifted(m_configuration->table, offset, delta);
        if (m_shownTable)
            m_shownTable = shifted(*m_shownTable, offset, delta);
    }
    // What was measured is the same table still.
    if (m_measured)
        m_measured->table = m_configuration->table;
}

void ExpandedTableView::placeEditor()
{
    if (!m_cellEditor || !m_editingCell || !m_layout) {
        m_editorClip->setGeometry(QRect());
        return;
    }
    const std::optional<QRectF> frame = cellFrame(*m_editingCell);
    // The cell may no longer exist in the layout, for instance after a filter has left fewer rows;
    // the editor is then clipped to nothing.
    if (!frame) {
        m_editorClip->setGeometry(QRect());
        return;
    }
    // The clip is the pane that draws the cell: the header, the frozen column or the
    // scrolled body, so the editor is cut off where the cell's drawing would be.
    const double frozen = frozenColumnWidth();
    const double header = m_layout->headerHeight;
    const QSizeF box = viewport()->size();
    // With 80 frozen in a box 600 wide, a cell of the first column is clipped to 0 to 80 and one
    // of a later column to 80 to 600. With nothing frozen, frozen is 0 and either gets the whole
    // width.
    const bool firstFrozen = m_editingCell->column == 0 && isFirstColumnFrozen();
    const double left = m_editingCell->column == 0 ? 0 : frozen;
    const double width = firstFrozen ? frozen : box.width() - left;
    const QRectF clip = m_editingCell->row == 0 ? QRectF(left, 0, width, header)
                                                : QRectF(left, header, width, box.height() - header);
    const QRect clipRect = clip.toAlignedRect();
    if (m_editorClip->geometry() != clipRect)
        m_editorClip->setGeometry(clipRect);
    // In the clip's own whole-pixel coordinates, so the editor lies on the cell.
    m_cellEditor->placeOver(frame->translated(-QPointF(clipRect.topLeft())),
                            QSizeF(m_layout->horizontalPadding, m_layout->verticalPadding));
}

// Strips the head and tail both texts share and returns the range of base between them with the
// bytes to put there. Equal texts give an empty range at the end and no bytes. It compares bytes,
// so a cut may fall inside a multi-byte character, but putting the result into base still gives
// next exactly.
ExpandedTableView::Replacement ExpandedTableView::smallestChange(const QByteArray &base, const QByteArray &next)
{
    const qsizetype shorter = std::min(base.size(), next.size());
    qsizetype prefix = 0;
    while (prefix < shorter && base[prefix] == next[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The tail may not reach back into the head already matched. From "aa" to "aaa" the head takes
    // 2 and leaves 0 for the tail, so one "a" is inserted at 2; without the limit the range would
    // end before it starts.
    while (suffix < shorter - prefix && base[base.size() - 1 - suffix] == next[next.size() - 1 - suffix])
        ++suffix;
    return {prefix, base.size() - suffix, next.mid(prefix, next.size() - suffix - prefix)};
}

// Both byte arrays are whole page texts, before and after the change. The page hears of the edit
// and its revision is noted before the new table is rendered and shown.
void ExpandedTableView::commit(const QByteArray &newBytes, const QByteArray &base, const QString &actionName,
                               const QList<qint64> &keepingSourceRows)
{
    if (!m_editing || !m_editing->onEdit)
        return;
    const ExpandedTableEditing editing = *m_editing; // the callbacks may replace it
    const Replacement change = smallestChange(base, newBytes);
    m_host->noteEdited(editing.onEdit(ByteRange{change.start, change.end}, change.bytes, actionName, false));
    // Without an immediate render the old table stays until a new one is given.
    if (!editing.renderNow)
        return;
    if (const std::optional<RenderBlock::Table> table = editing.renderNow(newBytes)) {
        QList<qint64> keeping;
        // The header, row 0, cannot be filtered and is dropped; source row 3 becomes body index 2.
        for (qint64 row : keepingSourceRows)
            if (row >= 1)
                keeping.append(row - 1);
        setTable(*table, keeping);
    }
}

// True means the press is used up here. False lets it go on to the canvas or the open editor, as
// for a press with Ctrl. A press first forgets the one before, whatever comes of it.
bool ExpandedTableView::handleCellPress(QPointF viewportPoint, Qt::KeyboardModifiers modifiers)
{
    m_pressed.reset();
    if (!m_editing || (modifiers & Qt::ControlModifier))
        return false;
    const std::optional<TableCellPosition> cell = cellAt(viewportPoint);
    if (!cell)
        return false;
    // The selection and m_pressed are kept in source rows, so they still mean the same cell when
    // the filter shows other rows.
    const TableCellPosition source{sourceRow(cell->row), cell->column};
    if (modifiers & Qt::ShiftModifier) {
        // Shift-click: the range from the edited cell, or from the selected range's
        // anchor, to this cell; a drag goes on from that anchor.
        std::optional<TableCellPosition> anchor;
        const auto &selected = m_controller->lineSelection();
        if (const std::optional<TableController::EditedCell> edited = m_controller->editedCell())
            anchor = edited->cell;
        else if (selected && selected->line.tag == TableLineSelection::Tag::cells)
            anchor = selected->line.cells.anchor;
        // A Shift-click on the anchor itself makes no range and is treated as a plain press.
        if (anchor && *anchor != source) {
            m_controller->selectLine(TableLineSelection::cellRange({*anchor, source}), ordinal);
            m_pressed = *anchor;
            return true;
        }
    }
    // A press in the open cell is the editor's own.
    if (m_cellEditor && m_editingCell == cell)
        return false;
    // The press selects its cell; a drag grows the range, a release on the same cell
    // opens it.
    m_pressed = source;
    m_controller->selectLine(TableLineSelection::cellRange({source, source}), ordinal);
    return true;
}

std::optional<TableCellPosition> ExpandedTableView::heldCellAt(QPointF point) const
{
    if (!m_layout)
        return std::nullopt;
    // One point inside the shown table, so that a drag past an edge keeps the range
    // at the cells along it.
    const QPointF origin = scrollOrigin();
    // The bounds are the smaller of the viewport and the visible rest of the table, less 1 to land
    // inside the last cell. With a viewport of 600 and a table of 450 at scroll 0, a pointer at
    // 700 is taken back to 449, in the last column.
    const double right = std::min<double>(viewport()->width(), sum(m_layout->columnWidths) - origin.x()) - 1;
    const double bottom =
        std::min<double>(viewport()->height(), m_layout->headerHeight + sum(m_layout->rowHeights) - origin.y()) - 1;
    // std::clamp needs an upper bound no lower than the lower one; in less room than this there is
    // no cell to hold.
    if (right < 1 || bottom < 1)
        return std::nullopt;
    return cellAt({std::clamp(point.x(), 1.0, right), std::clamp(point.y(), 1.0, bottom)});
}

bool ExpandedTableView::handleCellDrag(QPointF viewportPoint)
{
    if (!m_pressed)
        return false;
    if (const std::optional<TableCellPosition> cell = heldCellAt(viewportPoint)) {
        const TableLineSelection range =
            TableLineSelection::cellRange({*m_pressed, {sourceRow(cell->row), cell->column}});
        const auto &selected = m_controller->lineSelection();
        // Many mouse moves fall in the same cell, and the controller hears only of a range that
        // differs.
        if (!selected || selected->line != range)
            m_controller->selectLine(range, ordinal);
    }
    return true;
}

bool ExpandedTableView::handleCellRelease(QPointF viewportPoint)
{
    if (!m_pressed)
        return false;
    // The press ends here whatever follows, and it is cleared before openCell can run other code.
    const TableCellPosition pressed = *std::exchange(m_pressed, std::nullopt);
    const std::optional<TableCellPosition> cell = heldCellAt(viewportPoint);
    // After a Shift-click m_pressed is the range's anchor, so a release at the other end opens
    // nothing. A drag that has come back to its first cell leaves a range of one cell and counts
    // as a click.
    const auto &selected = m_controller->lineSelection();
    // A click without a drag opens the cell.
    if (cell && TableCellPosition{sourceRow(cell->row), cell->column} == pressed && selected
        && selected->line == TableLineSelection::cellRange({pressed, pressed}))
        m_controller->openCell(pressed.row, pressed.column, ordinal,
                               viewport()->mapTo(window(), viewportPoint.toPoint()), false);
    return true;
}

// Turns the controller's selection from source rows into shown rows for the canvases. Columns need
// no change. A hidden row gives nothing to draw, and a cell range is drawn only when the rows of
// both its ends are shown.
void ExpandedTableView::showSourceSelection(const std::optional<TableLineSelection> &line)
{
    std::optional<TableLineSelection> shown;
    if (line) {
        switch (line->tag) {
        case TableLineSelection::Tag::column: shown = line; break;
        case TableLineSelection::Tag::row:
            if (const std::optional<qint64> row = shownRow(line->index))
                shown = TableLineSelection::row(*row);
            break;
        case TableLineSelection::Tag::cells: {
            const std::optional<qint64> anchor = shownRow(line->cells.anchor.row);
            const std::optional<qint64> focus = shownRow(line->cells.focus.row);
            if (anchor && focus)
                shown = TableLineSelection::cellRange(
                    {{*anchor, line->cells.anchor.column}, {*focus, line->cells.focus.column}});
            break;
        }
        }
    }
    if (shown == m_lineSelection)
        return;
    m_lineSelection = shown;
    syncCanvases();
}

bool ExpandedTableView::selectEditedLine(TableLineSelection::Tag tag)
{
    const std::optional<TableController::EditedCell> edited = m_controller->editedCell();
    if (!edited)
        return false;
    const TableCellPosition cell = edited->cell;
    return m_controller->selectLine(tag == TableLineSelection::Tag::row ? TableLineSelection::row(cell.row)
                                                                        : TableLineSelection::column(cell.column),
                                    ordinal);
}

// True means the command belonged to the table, even if all it could do was beep. False leaves it
// to the caller, as it does for each command of a read-only table.
bool ExpandedTableView::performCommand(const QByteArray &name)
{
    if (!m_editing)
        return false;
    using Tag = TableLineSelection::Tag;
    const auto &selected = m_controller->lineSelection();
    if (name == "copy" || name == "cut") {
        auto *data = new QMimeData;
        // Rows and columns are copied, not cut: only cells are emptied.
        const bool cuts = name == "cut";
        // The data is still owned here, so it has to be deleted on this path; the clipboard takes
        // it over only in setMimeData.
        if ((cuts && (!selected || selected->line.tag != Tag::cells)) || !m_controller->copySelectedLines(*data)) {
            delete data;
            PageSound::beep();
            return true;
        }
        // The copy is on the clipboard before the cells are emptied. The emptying goes the way of
        // the Delete key, so both have the same effect.
        QApplication::clipboard()->setMimeData(data);
        if (cuts)
            m_controller->handleSelectionKey(TableController::SelectionKey::deleteKey);
        return true;
    }
    if (name == "paste") {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        const std::optional<SpreadsheetData::Rows> rows = data ? SpreadsheetData::read(*data) : std::nullopt;
        if (!rows || !m_controller->pasteGrid(*rows))
            PageSound::beep();
        return true;
    }
    if (name == "selectTableRow" || name == "selectTableColumn") {
        if (!selectEditedLine(name == "selectTableRow" ? Tag::row : Tag::column))
            PageSound::beep();
        return true;
    }
    // With a cell open, a command acts on the cell's row or column.
    static const QByteArray rowCommands[] = {"insertRowAbove", "insertRowBelow", "deleteTableRow",
                                             "duplicateTableRow", "clearTableRow", "copyAsSpreadsheetData"};
    static const QByteArray columnCommands[] = {"insertColumnLeft", "insertColumnRight", "deleteTableColumn",
                                                "alignColumnLeft",  "alignColumnCenter", "alignColumnRight",
                                                "sortTableAscending"};
    // The two lists only serve to recognise a name; the controller gets the name alone and finds
    // the row or column itself.
    const bool rowCommand = std::find(std::begin(rowCommands), std::end(rowCommands), name) != std::end(rowCommands);
    const bool columnCommand =
        std::find(std::begin(columnCommands), std::end(columnCommands), name) != std::end(columnCommands);
    if (!rowCommand && !columnCommand && name != "deleteTable" && name != "moveColumnLeft"
        && name != "moveColumnRight" && name != "moveBlockUp" && name != "moveBlockDown")
        return false;
    if (!m_controller->performCommand(name))
        PageSound::beep();
    return true;
}

bool ExpandedTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<PageTextView *>(watched)) {
        // The keys that move between cells belong to the cell editor, not to the
        // window's shortcuts.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab
            || key == Qt::Key_Backtab) {
            // An accepted ShortcutOverride makes Qt deliver the key as a normal key press to the
            // focused widget instead of running a shortcut.
            event->accept();
            return true;
        }
    }
    // Presses, drags and releases in the four canvases; the cell editor handles its own.
    QWidget *canvas = nullptr;
    for (TableRowsCanvas *each : {m_grid, m_header, m_firstColumn, m_corner})
        if (watched == each)
            canvas = each;
    if (!canvas)
        return QAbstractScrollArea::eventFilter(watched, event);
    // Qt sends the second press of a double-click as an event of its own, and it has to count as a
    // press here too.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton
            && handleCellPress(canvas->mapTo(viewport(), mouse->position().toPoint()), mouse->modifiers()))
            return true;
    }
    // m_pressed is set only by a press in an editable table, so in a read-only one moves and
    // releases go on to the canvas, whose text can be selected.
    if ((event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) && m_pressed) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The canvas is moved by the scroll, so its own coordinates run through the table; the
        // handlers expect a point of the viewport.
        const QPointF point = canvas->mapTo(viewport(), mouse->position().toPoint());
        if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) && handleCellDrag(point))
            return true;
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton
            && handleCellRelease(point))
            return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Handles the same presses, drags and releases where no canvas lies under the pointer, such as the
// room below a short table. The positions are in viewport coordinates already and need no mapping.
bool ExpandedTableView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && handleCellPress(mouse->position(), mouse->modifiers()))
            return true;
    }
    if (event->type() == QEvent::MouseMove && m_pressed) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if ((mouse->buttons() & Qt::LeftButton) && handleCellDrag(mouse->position()))
            return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && m_pressed) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && handleCellRelease(mouse->position()))
            return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool ExpandedTableView::event(QEvent *event)
{
    // While lines are selected their keys are the table's, not the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && m_editing && m_controller->lineSelection()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste)
            || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            // Accepting here brings the key to keyPressEvent, which hands it to the controller or
            // runs the clipboard command.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ExpandedTableView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The table selected as a whole shows its rails.
    if (m_controller)
        m_controller->updateOverlays();
}

void ExpandedTableView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (m_controller)
        m_controller->updateOverlays();
}

// The order decides who gets a key: first the selected lines, then Escape, then undo and redo, and
// last the keys that would need a cell. So Escape closes nothing outside the table while the
// controller still has a use for it.
void ExpandedTableView::keyPressEvent(QKeyEvent *event)
{
    if (m_editing && m_controller->lineSelection()) {
        const QString text = event->text();
        // Printable text counts as typing only without Ctrl, Meta or Alt. Shift is not excluded,
        // since capitals need it.
        if (!text.isEmpty() && text.at(0).isPrint()
            && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))) {
            // Typing over a cell range writes into its anchor cell.
            if (!m_controller->typeIntoSelectedCell(text))
                PageSound::beep();
            return;
        }
        if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)
            || event->matches(QKeySequence::Paste)) {
            performCommand(event->matches(QKeySequence::Copy)  ? QByteArrayLiteral("copy")
                           : event->matches(QKeySequence::Cut) ? QByteArrayLiteral("cut")
                                                               : QByteArrayLiteral("paste"));
            return;
        }
        // A key the controller does not use falls through to the handling for a table without a
        // selection.
        if (m_controller->handleHostKey(event))
            return;
    }
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        event->accept();
        return;
    }
    // A read-only table handles Escape alone; other keys go to the base class.
    if (!m_editing) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        if (m_editing->onUndo)
            m_editing->onUndo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        if (m_editing->onRedo)
            m_editing->onRedo();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Nothing selected: the first header cell opens, the caret at its end.
        m_controller->openCell(0, 0, ordinal, std::nullopt, false);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        PageSound::beep(); // nothing is selected to move or clear
        return;
    default:
        break;
    }
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        PageSound::beep(); // typing needs a cell
        return;
    }
    // Keys without text that are not handled above end here, among them Page Up and Page Down,
    // which the base class turns into scrolling.
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace Tarvel

#include "ExpandedTableView.moc"
