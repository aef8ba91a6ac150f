#pragma once

#include "Preview/Render/RenderBlock.h"
#include "Preview/Tables/ScrollAxisLock.h"
#include "Preview/Tables/TableLayout.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QWheelEvent;

namespace Tarvel {

class DragAutoscroll;
class PageAttachment;

// The caption and buttons above a table wider than the text column.
class TableBarView : public QWidget
{
    Q_OBJECT
public:
    explicit TableBarView(QWidget *parent = nullptr);

    QLabel *captionField() const { return m_caption; }
    QToolButton *pageWidthButton() const { return m_pageWidth; }
    QToolButton *expandButton() const { return m_expand; }
    void setPageWidth(bool on);
    bool isPageWidth() const { return m_isPageWidth; }
    // Expanding is offered only where the page has somewhere to expand the table to.
    void setExpandable(bool expandable);

    std::function<void()> onTogglePageWidth;
    std::function<void()> onExpand;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QLabel *m_caption = nullptr;
    QToolButton *m_pageWidth = nullptr;
    QToolButton *m_expand = nullptr;
    bool m_isPageWidth = false;
};

// One table shown inside the page: the bar above a table wider than the column, the
// cells drawn by canvases over one measured layout, sideways scrolling of a wide
// table with the first column kept in view, and links in cells. Wheel and touchpad
// gestures are split between the table and the page by an axis lock.
class TableAttachmentView : public QWidget
{
    Q_OBJECT
public:
    using OpenLink = std::function<void(const RenderLink &link, Qt::KeyboardModifiers modifiers)>;

    static constexpr double barHeight = 30;
    static constexpr double barSpace = 36;

    TableAttachmentView(const RenderBlock::Table &table, OpenLink openLink, double zoom, QWidget *parent = nullptr);
    ~TableAttachmentView() override;

    // The view of a table attachment of the page view whose viewport is parent; its
    // links follow the page's rules.
    static TableAttachmentView *forPage(const PageAttachment &attachment, QWidget *parent);
    // The attachment was refreshed: a new table lays the page out again.
    void refresh(const PageAttachment &attachment);

    // A new table value; nothing happens when it equals the shown one.
    void setTable(const RenderBlock::Table &table);
    // Measures the current table again (its cells' pictures changed).
    void remeasure();
    const RenderBlock::Table &table() const { return m_table; }
    const TableLayout &tableLayout() const { return m_layout; }

    // The width of the page's text column; 0 until the page places the view.
    void setColumnWidth(double width);
    double columnWidth() const { return m_columnWidth; }
    void setPageWidth(bool on);
    bool isPageWidth() const { return m_isPageWidth; }
    // Unset hides the bar's expand button.
    void setOnExpand(std::function<void()> expand);
    std::function<void()> onTogglePageWidth;

    // What the page lays out: the table's height, with the bar and the sideways
    // scroll bar when the table is wider than width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // Both as a view of the attachment made under parent has them, from the table's
    // layout alone (no view is made): the height at width, else (width 0) the hint.
    static QSize sizeFor(const PageAttachment &attachment, QWidget *parent, int width);

    // The frame of a widened table: when the table needs more than the column, as
    // wide as it needs up to the view's width less 56 (below 820) or 96, around the
    // column's centre; the column's frame otherwise.
    static QRectF pageWidthFrame(const QRectF &column, double tableWidth, double viewWidth);

    // "4 columns · 12 rows · scroll sideways"
    static QString caption(qsizetype columns, qsizetype rows, bool scrolls);
    QString caption() const;
    // "Table, 5 rows, 3 columns": the header counted among the rows.
    QString accessibleLabel() const;
    TableBarView *bar() const { return m_bar; }
    QWidget *tableArea() const { return m_tableArea; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    TableRowsCanvas *grid() const { return m_grid; }
    TableRowsCanvas *frozenColumn() const { return m_firstColumn; }
    double horizontalOffset() const;
    // Scrolls sideways by dx, within the table.
    void scrollHorizontally(double dx);
    // Whether the table is wider than what it shows.
    bool scrollsSideways() const;

    // Where the page's visible area starts, in this view's coordinates: the header
    // row floats there while the page scrolls through the table, and rests on the
    // table once only the last row is left below it.
    void setVisibleTop(double top);
    TableRowsCanvas *stickyHeader() const { return m_stickyHeader; }

    // Draws the shown part of the table with the view's origin at (0, 0) as vectors
    // and text, for a printer or a PDF.
    void paintTable(QPainter &painter) const;

    // Read only: a click on a cell lays a reader over its text (see TableRowsCanvas).
    void setSelectsText(bool selects);

    // The cell shown at a point of this view and its frame in this view; none where
    // no cell shows (the bar, beyond the last column).
    std::optional<std::pair<TableCellPosition, QRectF>> cellUnder(QPoint point) const;
    // A wheel event over the table: the table scrolls sideways or the page scrolls.
    void routeWheel(QWheelEvent *event);

    // Presses in the cells, unset for a table that cannot be edited: a press (extends:
    // with Shift), the cells a drag passes (the pointer held one point inside the
    // shown table) and the release with its point in window coordinates.
    std::function<void(TableCellPosition cell, bool extends)> onCellPressed;
    std::function<void(TableCellPosition cell)> onCellDragged;
    std::function<void(TableCellPosition cell, QPoint windowPoint)> onCellReleased;
    // A drag from a cell more than 8 points above or below the table shown, in place
    // of onCellDragged.
    std::function<void(QPoint windowPoint)> onCellDraggedBeyond;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct HeldWheel
    {
        QPointF position;
        QPointF globalPosition;
        QPoint pixelDelta;
        QPoint angleDelta;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        Qt::ScrollPhase phase = Qt::NoScrollPhase;
        bool inverted = false;
        Qt::MouseEventSource source = Qt::MouseEventNotSynthesized;
    };

    bool cellMouse(TableRowsCanvas &canvas, TableRowsCanvas::Press phase, QPointF point, QMouseEvent *event);
    void measure();
    // The canvases, accessible name and geometry follow the measured table.
    void showMeasured();
    void relayoutInPage();
    bool showsPicture(const QUrl &url) const;
    void layoutParts();
    void updateFrozenColumn();
    void placeStickyHeader();
    bool overflows(double width) const;
    static int heightFor(const TableLayout &layout, int width, int sidewaysBar);
    // The height of the sideways scroll bar under a table too wide for its column.
    static int sidewaysBarHeight(QWidget *parent);
    void deliverToPage(const HeldWheel &wheel);

    RenderBlock::Table m_table;
    OpenLink m_openLink;
    double m_zoom = 1;
    TableLayout m_layout;
    TableMeasures m_measures;
    TableBarView *m_bar = nullptr;
    QWidget *m_tableArea = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    TableRowsCanvas *m_grid = nullptr;
    TableRowsCanvas *m_firstColumn = nullptr;
    TableRowsCanvas *m_stickyHeader = nullptr;
    TableRowsCanvas *m_stickyCorner = nullptr;
    double m_visibleTop = -1e9;
    QWidget *m_border = nullptr;
    double m_columnWidth = 0;
    bool m_isPageWidth = false;
    ScrollRouter<HeldWheel> m_router;
    // Scrolls the page while a cell selection is dragged past its edge.
    DragAutoscroll *m_autoscroll = nullptr;
};

} // namespace Tarvel
