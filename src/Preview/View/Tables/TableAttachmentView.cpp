/*
 * Shows one table inside a page, scrolled sideways when it is wider than its room and then topped
 * by a caption bar. One measured layout feeds four canvases: the whole grid in a scroll area, and
 * floating copies of the header, first column and corner laid over it. Changes of content, column
 * width or widget size end in layoutParts(), which places the parts and then the floating copies;
 * table and layout have to be replaced together before it runs. Mouse events of the canvases go
 * through cellMouse() to the owner's callbacks, wheel events through routeWheel() to the table or
 * the page.
 */
#include "Preview/View/Tables/TableAttachmentView.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/View/DragAutoscroll.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/CellImages.h"
#include "Preview/View/Tables/TableAccessible.h"
#include "Preview/View/Tables/CellText.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace Tarvel {

namespace {

constexpr double cornerRadius = 8;

// The sideways scroller: wheel events go through the table's axis lock.
class TableScrollArea final : public QScrollArea
{
public:
    TableScrollArea(TableAttachmentView *table, QWidget *parent) : QScrollArea(parent), m_table(table)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The grid is as tall as the table and shown at full height, so vertical movement belongs
        // to the page.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
    }

protected:
    // The base class is not called, so the wheel moves the table only when routeWheel() decides
    // so.
    void wheelEvent(QWheelEvent *event) override { m_table->routeWheel(event); }

private:
    // Null in the instance sidewaysBarHeight() builds to measure its scroll bar. That one is never
    // shown, so no wheel event reaches it.
    TableAttachmentView *m_table;
};

} // namespace

TableBarView::TableBarView(QWidget *parent) : QWidget(parent)
{
    m_caption = new QLabel(this);
    QFont small = font();
    // setPointSizeF needs a size above zero, which the lower bound ensures. A 10 point font
    // becomes 9.
    small.setPointSizeF(std::max(1.0, small.pointSizeF() * 0.9));
    m_caption->setFont(small);
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    m_pageWidth = new QToolButton(this);
    m_pageWidth->setCheckable(true);
    m_pageWidth->setAutoRaise(true);
    m_pageWidth->setFont(small);
    m_expand = new QToolButton(this);
    m_expand->setAutoRaise(true);
    m_expand->setFont(small);
    m_expand->setText(tr("Expand"));
    m_expand->setToolTip(tr("Expand Table (Ctrl+Alt+Return) — the table alone across the whole window"));
    m_expand->hide();
    // A checkable button has already toggled itself when clicked arrives, so the check mark is
    // first put back to the known state. The button changes for good only through setPageWidth().
    connect(m_pageWidth, &QToolButton::clicked, this, [this] {
        // The host flips the setting and sets it back here.
        m_pageWidth->setChecked(m_isPageWidth);
        if (onTogglePageWidth)
            onTogglePageWidth();
    });
    connect(m_expand, &QToolButton::clicked, this, [this] {
        if (onExpand)
            onExpand();
    });
    // setPageWidth() returns early when the value is unchanged. Starting from the opposite value
    // makes this first call set the button's text and tooltip.
    m_isPageWidth = true;
    setPageWidth(false);
}

void TableBarView::setPageWidth(bool on)
{
    if (m_isPageWidth == on)
        return;
    m_isPageWidth = on;
    m_pageWidth->setChecked(on);
    m_pageWidth->setText(on ? tr("Text Width") : tr("Page Width"));
    m_pageWidth->setToolTip(on ? tr("Back to the width of the text")
                               : tr("Widen this table to the page area — remembered for this table on this computer"));
    // The two texts differ in length, so the button's size and the room left for the caption
    // change with them.
    place();
}

void TableBarView::setExpandable(bool expandable)
{
    m_expand->setVisible(expandable);
    place();
}

void TableBarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Works from the right edge inwards and leaves the caption the rest. In a bar 400 wide, with
// Expand 60 and the width button 80, Expand starts at 340, the other at 254, and the caption may
// reach 238.
void TableBarView::place()
{
    const int h = height();
    int right = width();
    for (QToolButton *button : {m_expand, m_pageWidth}) {
        // isVisibleTo asks whether the button would show if the bar did, so the buttons are placed
        // correctly even while the bar itself is hidden.
        if (!button->isVisibleTo(this))
            continue;
        const QSize size = button->sizeHint();
        right -= size.width();
        button->setGeometry(right, (h - size.height()) / 2, size.width(), size.height());
        right -= 6;
    }
    const QSize caption = m_caption->sizeHint();
    const int room = std::max(0, right - 10);
    m_caption->setGeometry(0, (h - caption.height()) / 2, std::min(caption.width(), room), caption.height());
}

TableAttachmentView::TableAttachmentView(const RenderBlock::Table &table, OpenLink openLink, double zoom,
                                         QWidget *parent)
    : QWidget(parent), m_table(table), m_openLink(std::move(openLink)), m_zoom(zoom)
{
    TableAccessible::install();
    // Has to precede the canvases, which are constructed from the measured layout.
    measure();
    m_bar = new TableBarView(this);
    m_bar->hide();
    // Reads the view's callback at the moment of the click, so the owner may set or replace it
    // after construction.
    m_bar->onTogglePageWidth = [this] {
        if (onTogglePageWidth)
            onTogglePageWidth();
    };
    m_tableArea = new QWidget(this);
    m_scrollArea = new TableScrollArea(this, m_tableArea);
    // Made without a parent because setWidget() below takes ownership. The floating canvases are
    // children of the table area instead, so they stay put while the grid scrolls under them.
    m_grid = new TableRowsCanvas(TableRowsCanvas::Part::all, m_table, m_layout);
    m_scrollArea->setWidget(m_grid);
    m_firstColumn = new TableRowsCanvas(TableRowsCanvas::Part::firstColumn, m_table, m_layout, m_tableArea);
    m_firstColumn->hide();
    m_stickyHeader = new TableRowsCanvas(TableRowsCanvas::Part::header, m_table, m_layout, m_tableArea);
    m_stickyHeader->hide();
    m_stickyCorner = new TableRowsCanvas(TableRowsCanvas::Part::corner, m_table, m_layout, m_tableArea);
    m_stickyCorner->hide();
    m_border = new TableBorderView(cornerRadius, m_tableArea);
    const auto follow = [this](const RenderLink &link, Qt::KeyboardModifiers modifiers) {
        if (m_openLink)
            m_openLink(link, modifiers);
    };
    // The floating copies answer the mouse like the grid. Each handler captures its canvas,
    // because the point it receives is in that canvas's coordinates.
    for (TableRowsCanvas *canvas : {m_grid, m_firstColumn, m_stickyHeader, m_stickyCorner}) {
        canvas->openLink = follow;
        canvas->onCellMouse = [this, canvas](TableRowsCanvas::Press phase, QPointF point, QMouseEvent *event) {
            return cellMouse(*canvas, phase, point, event);
        };
    }
    // The floating parts are not moved by the scroll area, so each sideways scroll has to place
    // them again.
    connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateFrozenColumn(); });
    // A picture of a cell became ready: the table is measured again and the page
    // lays it out anew.
    connect(&CellImages::shared(), &CellImages::drawn, this, [this](const QUrl &url) {
        // The signal comes from an object shared by all tables; measuring again is needed only
        // where the picture occurs.
        if (!showsPicture(url))
            return;
        remeasure();
        relayoutInPage();
    });
    setAccessibleName(accessibleLabel());
    layoutParts();
}

TableAttachmentView::~TableAttachmentView() = default;

void TableAttachmentView::setSelectsText(bool selects)
{
    for (TableRowsCanvas *canvas : {m_grid, m_firstColumn, m_stickyHeader, m_stickyCorner})
        canvas->setSelectsText(selects);
}

TableAttachmentView *TableAttachmentView::forPage(const PageAttachment &attachment, QWidget *parent)
{
    // The page is expected two levels up: the parent is its viewport and the viewport's parent the
    // page itself. With no parent or another widget there, the pointer is null and links do
    // nothing; the same holds once the page is destroyed.
    QPointer<PageTextView> page = parent ? qobject_cast<PageTextView *>(parent->parentWidget()) : nullptr;
    auto openLink = [page](const RenderLink &link, Qt::KeyboardModifiers modifiers) {
        if (page)
            page->followLink(link, modifiers);
    };
    return new TableAttachmentView(attachment.content.table, openLink, attachment.style.zoom, parent);
}

// Takes a point in this view's coordinates and returns the cell with its frame in the same
// coordinates. Points outside the table area, such as on the caption bar, give none.
std::optional<std::pair<TableCellPosition, QRectF>> TableAttachmentView::cellUnder(QPoint point) const
{
    const QRect area(m_tableArea->mapTo(this, QPoint(0, 0)), m_tableArea->size());
    if (!area.contains(point))
        return std::nullopt;
    // The floating header and first column lie over the grid.
    for (const TableRowsCanvas *canvas : {m_stickyHeader, m_firstColumn, m_grid}) {
        if (!canvas || !canvas->isVisibleTo(this))
            continue;
        const QPoint at = canvas->mapFrom(this, point);
        if (!canvas->rect().contains(at))
            continue;
        if (const std::optional<TableCellPosition> cell = canvas->cellAt(at)) {
            const QRectF frame = canvas->cellFrame(cell->row, cell->column);
            // Cut to the visible area: a cell scrolled halfway past the edge yields only the half
            // that shows.
            return std::pair{*cell, frame.translated(canvas->mapTo(this, QPoint(0, 0))).intersected(QRectF(area))};
        }
        // The first canvas under the point decides. Going on would find a grid cell hidden beneath
        // the floating one.
        return std::nullopt;
    }
    return std::nullopt;
}

// Turns a mouse event on one canvas into a cell and calls the matching callback. Without
// onCellPressed it takes no event at all.
bool TableAttachmentView::cellMouse(TableRowsCanvas &canvas, TableRowsCanvas::Press phase, QPointF point,
                                    QMouseEvent *event)
{
    if (!onCellPressed)
        return false;
    // The pointer held one point inside the table shown, so that a drag past an edge
    // keeps the range at the cells along it.
    const QRectF shown = QRectF(canvas.mapFrom(m_tableArea, QPoint(0, 0)), QSizeF(m_tableArea->size()))
                             .intersected(QRectF(QPointF(0, 0), canvas.contentSize()))
                             .adjusted(1, 1, -1, -1);
    // The one-pixel inset can turn a tiny area inside out, and std::clamp below requires its lower
    // bound not to exceed the upper.
    if (shown.isEmpty())
        return false;
    // Tested on the real pointer position, before it is held inside the table. In an area 200
    // high, y = 205 still extends the cell range, while y = 209 goes to onCellDraggedBeyond in
    // window coordinates.
    if (phase == TableRowsCanvas::Press::drag && onCellDraggedBeyond) {
        const double y = canvas.mapTo(m_tableArea, point.toPoint()).y();
        if (y < -8 || y > m_tableArea->height() + 8) {
            onCellDraggedBeyond(canvas.mapTo(window(), point.toPoint()));
            return true;
        }
    }
    const QPointF held(std::clamp(point.x(), shown.left(), shown.right()),
                       std::clamp(point.y(), shown.top(), shown.bottom()));
    const std::optional<TableCellPosition> cell = canvas.cellAt(held);
    // With no cell found, a press is declined, but a drag or release still counts as taken.
    if (!cell)
        return phase != TableRowsCanvas::Press::down;
    switch (phase) {
    case TableRowsCanvas::Press::down:
        onCellPressed(*cell, event->modifiers() & Qt::ShiftModifier);
        // Made at the first press and kept for later ones; each press starts it with the canvas
        // that was pressed.
        if (!m_autoscroll)
            m_autoscroll = new DragAutoscroll(this);
        m_autoscroll->start(&canvas);
        break;
    case TableRowsCanvas::Press::drag:
        if (onCellDragged)
            onCellDragged(*cell);
        break;
    case TableRowsCanvas::Press::up:
        if (m_autoscroll)
            m_autoscroll->stop();
        // The cell comes from the held point, but the position passed along is where the pointer
        // really is, in window coordinates.
        if (onCellReleased)
            onCellReleased(*cell, canvas.mapTo(window(), point.toPoint()));
        break;
    }
    return true;
}

void TableAttachmentView::refresh(const PageAttachment &attachment)
{
    // Read before setTable() replaces the layout that sizeHint() is computed from. An edit that
    // keeps the size then costs the page no new layout.
    const QSize before = sizeHint();
    setTable(attachment.content.table);
    if (sizeHint() != before)
        relayoutInPage();
}

void TableAttachmentView::relayoutInPage()
{
    // After the refresh or show that is running: the page lays the character out again.
    QPointer<TableAttachmentView> self = this;
    // This view is the timer's context object, so the call is dropped if the view is destroyed
    // first. The page is searched for when the timer fires, and a view outside any PageTextView
    // does nothing.
    QTimer::singleShot(0, this, [self] {
        for (QWidget *up = self ? self->parentWidget() : nullptr; up; up = up->parentWidget()) {
            if (auto *page = qobject_cast<PageTextView *>(up)) {
                page->hostedViewResized(self);
                return;
            }
        }
    });
}

bool TableAttachmentView::showsPicture(const QUrl &url) const
{
    const auto holds = [&](const QList<InlineRun> &cell) {
        return std::any_of(cell.cbegin(), cell.cend(), [&](const InlineRun &run) { return run.image && *run.image == url; });
    };
    if (std::any_of(m_table.header.cbegin(), m_table.header.cend(), holds))
        return true;
    for (const auto &row : m_table.rows)
        if (std::any_of(row.cbegin(), row.cend(), holds))
            return true;
    return false;
}

// Fills m_measures along with the layout; setTable() later passes them on so that a changed table
// can reuse them.
void TableAttachmentView::measure()
{
    m_layout = TableLayout::measure(m_table, 0, true, m_zoom, FontCellTextMeasurer::shared(), &m_measures);
}

void TableAttachmentView::setTable(const RenderBlock::Table &table)
{
    if (table.alignments == m_table.alignments && table.header == m_table.header && table.rows == m_table.rows)
        return;
    // Only the rows an edit changed are measured again.
    m_layout = TableLayout::remeasure(m_table, m_layout, m_measures, table, 0, true, m_zoom,
                                      FontCellTextMeasurer::shared());
    // Assigned only now because remeasure() takes the old table, its layout and its measures
    // together with the new table.
    m_table = table;
    showMeasured();
}

// Measures everything again for an unchanged table, as when a picture becomes ready. setTable()
// would return early there, since the cells compare equal.
void TableAttachmentView::remeasure()
{
    measure();
    showMeasured();
}

void TableAttachmentView::showMeasured()
{
    for (TableRowsCanvas *canvas : {m_grid, m_firstColumn, m_stickyHeader, m_stickyCorner})
        canvas->setTable(m_table, m_layout);
    setAccessibleName(accessibleLabel());
    // sizeHint() follows the layout, so a layout manager around the view has to be told to ask
    // again.
    updateGeometry();
    layoutParts();
}

void TableAttachmentView::setColumnWidth(double width)
{
    // Changes of up to half a pixel are ignored, except between zero and a real width: going from
    // 0 to 0.4 still passes, because overflows() treats zero as no limit.
    if (std::abs(width - m_columnWidth) <= 0.5 && (width == 0) == (m_columnWidth == 0))
        return;
    m_columnWidth = width;
    layoutParts();
}

void TableAttachmentView::setPageWidth(bool on)
{
    m_isPageWidth = on;
    m_bar->setPageWidth(on);
}

void TableAttachmentView::setOnExpand(std::function<void()> expand)
{
    // An empty function also hides the Expand button.
    m_bar->onExpand = expand;
    m_bar->setExpandable(bool(expand));
}

// Counts the header as a row, in line with the accessible table's rowCount(). The visible caption
// counts body rows only, so 3 body rows read as 4 here and 3 there.
QString TableAttachmentView::accessibleLabel() const
{
    return tr("Table, %1, %2")
        .arg(tr("%n rows", nullptr, int(m_table.rows.size() + 1)), tr("%n columns", nullptr, int(m_table.header.size())));
}

bool TableAttachmentView::overflows(double width) const
{
    return width > 0 && m_layout.tableWidth() > width + 0.5;
}

int TableAttachmentView::heightForWidth(int width) const
{
    return heightFor(m_layout, width, m_scrollArea->horizontalScrollBar()->sizeHint().height());
}

// Shared by heightForWidth() and sizeFor(), so a height reckoned before the view exists matches
// the one the view reports. A table 700 wide and 120.2 tall needs 121 at width 700; at width 600
// the space for the caption bar and the scroll bar's height are added before rounding up.
int TableAttachmentView::heightFor(const TableLayout &layout, int width, int sidewaysBar)
{
    const bool overflow = width > 0 && layout.tableWidth() > width + 0.5;
    return int(std::ceil((overflow ? barSpace : 0) + layout.tableHeight() + (overflow ? sidewaysBar : 0)));
}

int TableAttachmentView::sidewaysBarHeight(QWidget *parent)
{
    // Kept per style, because the scroll bar's height depends on it and a whole scroll area has to
    // be built to learn it.
    static QHash<const QStyle *, int> heights;
    const QStyle *style = parent ? parent->style() : QApplication::style();
    if (const auto found = heights.constFind(style); found != heights.constEnd())
        return *found;
    // A scroll area's own bar, as the view's is.
    const TableScrollArea area(nullptr, parent);
    const int height = area.horizontalScrollBar()->sizeHint().height();
    heights.insert(style, height);
    return height;
}

QSize TableAttachmentView::sizeFor(const PageAttachment &attachment, QWidget *parent, int width)
{
    const TableLayout layout = TableLayout::measure(attachment.content.table, 0, true, attachment.style.zoom,
                                                    FontCellTextMeasurer::shared());
    // Without a width there is nothing to overflow, so the natural size is returned, as in
    // sizeHint().
    if (width <= 0)
        return QSize(int(std::ceil(layout.tableWidth())), int(std::ceil(layout.tableHeight())));
    return QSize(width, heightFor(layout, width, sidewaysBarHeight(parent)));
}

QSize TableAttachmentView::sizeHint() const
{
    return QSize(int(std::ceil(m_layout.tableWidth())), int(std::ceil(m_layout.tableHeight())));
}

// Widens the column's frame about its centre, up to the table's width or the view's width less a
// margin. A column at x = 200, 600 wide, in a view of 1000 with a table of 1200 gets width 904 at
// x = 48.
QRectF TableAttachmentView::pageWidthFrame(const QRectF &column, double tableWidth, double viewWidth)
{
    if (column.width() <= 0 || tableWidth <= column.width() + 0.5)
        return column;
    const double available = viewWidth - (viewWidth < 820 ? 56 : 96);
    // The column is the lower bound: in a view of 640 the available 584 would be narrower than a
    // column of 600, so 600 stays.
    const double width = std::max(column.width(), std::min(available, tableWidth));
    return QRectF(column.center().x() - width / 2, column.y(), width, column.height());
}

QString TableAttachmentView::caption(qsizetype columns, qsizetype rows, bool scrolls)
{
    QString text = tr("%n columns", nullptr, int(columns)) + QStringLiteral(" · ") + tr("%n rows", nullptr, int(rows));
    if (scrolls)
        text += tr(" · scroll sideways");
    return text;
}

QString TableAttachmentView::caption() const
{
    return caption(m_layout.columnCount(), m_table.rows.size(), scrollsSideways());
}

// Compares with the room the table really has, unlike overflows(), which takes the column width it
// is given. A table of 800 for a column of 600 overflows, but does not scroll once its area is
// widened to 800.
bool TableAttachmentView::scrollsSideways() const
{
    return m_layout.tableWidth() > m_tableArea->width() + 0.5;
}

double TableAttachmentView::horizontalOffset() const
{
    return m_scrollArea->horizontalScrollBar()->value();
}

// A positive dx brings columns further right into view. The result is clamped to the bar's range,
// so overshooting stops at the edge.
void TableAttachmentView::scrollHorizontally(double dx)
{
    if (!scrollsSideways())
        return;
    QScrollBar *bar = m_scrollArea->horizontalScrollBar();
    const int value = std::clamp(int(std::lround(bar->value() + dx)), bar->minimum(), bar->maximum());
    if (value != bar->value())
        bar->setValue(value);
}

void TableAttachmentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void TableAttachmentView::layoutParts()
{
    const double total = m_layout.tableWidth();
    const double tableHeight = m_layout.tableHeight();
    const bool overflow = overflows(m_columnWidth);
    // Never wider than the table, so a narrow table gets a box of its own width, not one across
    // the whole view.
    const int shown = int(std::ceil(std::min(double(width()), total)));
    m_bar->setVisible(overflow);
    m_bar->setGeometry(0, 0, shown, int(barHeight));
    // Separate from overflow: that one decides on the caption bar by the column width, this one on
    // the scroll bar by the width actually shown. A table widened far enough has the first without
    // the second.
    const bool scrolls = total > shown + 0.5;
    const int barExtent = scrolls ? m_scrollArea->horizontalScrollBar()->sizeHint().height() : 0;
    m_tableArea->setGeometry(0, overflow ? int(barSpace) : 0, shown, int(std::ceil(tableHeight)) + barExtent);
    m_scrollArea->setGeometry(m_tableArea->rect());
    m_grid->setFixedSize(int(std::ceil(total)), int(std::ceil(tableHeight)));
    // Only as tall as the table, so the outline leaves out the scroll bar beneath it.
    m_border->setGeometry(0, 0, shown, int(std::ceil(tableHeight)));
    m_border->raise();
    const QString text = caption();
    if (m_bar->captionField()->text() != text) {
        m_bar->captionField()->setText(text);
        m_bar->captionField()->adjustSize();
    }
    // Comes last because it reads the table area's size and position and the scroll offset.
    updateFrozenColumn();
}

void TableAttachmentView::updateFrozenColumn()
{
    const bool overflow = scrollsSideways() && m_layout.columnCount() > 0;
    if (overflow)
        m_firstColumn->setGeometry(0, 0, int(std::ceil(m_layout.columnWidths.first())),
                                   int(std::ceil(m_layout.tableHeight())));
    // At offset zero the real first column is in place, so the copy appears only once the grid has
    // moved.
    m_firstColumn->setVisible(overflow && horizontalOffset() > 0.5);
    // Has to follow the line above: the corner is shown only while the first column is. The border
    // is raised afterwards, because the header and corner raise themselves.
    placeStickyHeader();
    m_border->raise();
}

void TableAttachmentView::setVisibleTop(double top)
{
    if (top == m_visibleTop)
        return;
    m_visibleTop = top;
    placeStickyHeader();
}

void TableAttachmentView::placeStickyHeader()
{
    // How far the visible top lies below the table's own top; the caption bar above the table is
    // taken off.
    const double offset = m_visibleTop - m_tableArea->y();
    const double last = m_layout.rowHeights.isEmpty() ? 0 : m_layout.rowHeights.last();
    // The furthest the header may travel without covering the last row. With a table 300 tall, a
    // header of 30 and a last row of 40, it is 230: an offset of 100 puts the header at 100, an
    // offset of 260 holds it at 230, ending where the last row begins.
    const double room = m_layout.tableHeight() - m_layout.headerHeight - last;
    // Only while the page has scrolled into the table: resting on the real header
    // the floating copy would show nothing new.
    if (offset <= 0 || room <= 0) {
        m_stickyHeader->hide();
        m_stickyCorner->hide();
        return;
    }
    const int y = int(std::lround(std::min(offset, room)));
    const int headerHeight = int(std::ceil(m_layout.headerHeight));
    // The copy is as wide as the whole table, so it is shifted left by the scroll offset to keep
    // its titles over their columns. The table area cuts off the rest.
    m_stickyHeader->setGeometry(int(-horizontalOffset()), y, int(std::ceil(m_layout.tableWidth())), headerHeight);
    m_stickyHeader->show();
    m_stickyHeader->raise();
    const bool corner = m_firstColumn->isVisible() && m_layout.columnCount() > 0;
    if (corner) {
        m_stickyCorner->setGeometry(0, y, int(std::ceil(m_layout.columnWidths.first())), headerHeight);
        // Raised after the header, because it has to lie over both the header and the first column
        // where they cross.
        m_stickyCorner->raise();
    }
    m_stickyCorner->setVisible(corner);
}

// Paints the table as it is scrolled now: the visible part of the grid, the frozen first column if
// it shows, and the outline. The caption bar and the floating header are not drawn.
void TableAttachmentView::paintTable(QPainter &painter) const
{
    const QRectF area(m_tableArea->geometry().topLeft(), QSizeF(m_tableArea->width(), m_layout.tableHeight()));
    const double offset = horizontalOffset();
    painter.save();
    painter.translate(area.topLeft());
    // Set before the shift by the scroll offset, so the clip stays on the visible area while the
    // grid moves beneath it.
    painter.setClipRect(QRectF(QPointF(0, 0), area.size()));
    painter.translate(-offset, 0);
    m_grid->paint(painter, QRectF(offset, 0, area.width(), area.height()));
    // Undoes the shift, since the first column and the outline do not scroll.
    painter.translate(offset, 0);
    if (m_firstColumn->isVisibleTo(this))
        m_firstColumn->paint(painter, QRectF(QPointF(0, 0), QSizeF(m_firstColumn->size())));
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = palette().color(QPalette::Text);
    line.setAlphaF(0.16f);
    painter.setPen(QPen(line, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel line is centred on its path, so the half-pixel inset keeps all of it inside the
    // area.
    painter.drawRoundedRect(QRectF(QPointF(0, 0), area.size()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                            cornerRadius);
    painter.restore();
}

void TableAttachmentView::wheelEvent(QWheelEvent *event)
{
    routeWheel(event);
}

void TableAttachmentView::routeWheel(QWheelEvent *event)
{
    const QPointF delta = scrollDelta(event->pixelDelta(), event->angleDelta());
    // Copies all the event's fields, because the event itself is gone after this handler while the
    // router may keep a wheel step for later.
    const HeldWheel held{mapFromGlobal(event->globalPosition()), event->globalPosition(), event->pixelDelta(),
                         event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                         event->inverted(), event->source()};
    const auto delivery =
        m_router.route(held, ScrollAxisLock::Facts::of(event->phase()), scrollsSideways(), delta.x(), delta.y());
    // Accepted whatever the route, or Qt would offer the event to the parent widgets as well and
    // the page could scroll twice.
    event->accept();
    for (const HeldWheel &wheel : delivery.events) {
        // One call may deliver several held events, handled in order. The sign is turned because a
        // positive wheel delta means moving back towards the left, which lowers the scroll value.
        if (delivery.route == ScrollAxisLock::Route::table)
            scrollHorizontally(-scrollDelta(wheel.pixelDelta, wheel.angleDelta).x());
        else if (delivery.route == ScrollAxisLock::Route::page)
            deliverToPage(wheel);
    }
}

void TableAttachmentView::deliverToPage(const HeldWheel &wheel)
{
    // The viewport of the nearest scroll area around the table.
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        // The search starts at the parent, so the table's own scroll area, a child of this view,
        // cannot be picked and send the event round in a circle.
        auto *area = qobject_cast<QAbstractScrollArea *>(widget);
        if (!area)
            continue;
        QWidget *target = area->viewport();
        // The local position is worked out anew for the target; the other values pass unchanged.
        // sendEvent() returns only after delivery, so a copy on the stack suffices.
        QWheelEvent copy(target->mapFromGlobal(wheel.globalPosition), wheel.globalPosition, wheel.pixelDelta,
                         wheel.angleDelta, wheel.buttons, wheel.modifiers, wheel.phase, wheel.inverted,
                         wheel.source);
        QCoreApplication::sendEvent(target, &copy);
        return;
    }
}

} // namespace Tarvel
