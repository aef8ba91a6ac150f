#pragma once

#include "Preview/Render/RenderBlock.h"
#include "Preview/Tables/TableRails.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace Tarvel {

class DragAutoscroll;

// The row and column rails of a table: a transparent overlay over the table whose
// 14-point strips above and left of it hold one segment per visible column and
// row. A click on a segment selects its line, a drag of a column or body row moves
// it (started past 3 points, cancelled by Escape), a click on a "+" dot on a
// border inserts there, and a click on a row segment without a drag, a
// Meta-click or a right-click asks for the row menu. Over the table itself clicks
// pass through. Keeps no table data: the geometry is read afresh from `surface`
// at every use, and every gesture is reported through the callbacks. Rails
// coordinates are the widget's. Main thread only.
class TableRailsView final : public QWidget
{
    Q_OBJECT
public:
    using Insertion = TableRails::Insertion;
    using Segment = TableRails::Segment;

    // The table served; without geometry the rails show and report nothing.
    struct Surface
    {
        std::function<std::optional<TableRails::Geometry>()> geometry;
        std::function<std::optional<RenderBlock::Table>()> table;
        std::function<void(double dx)> scrollHorizontally;
    };

    explicit TableRailsView(QWidget *parent = nullptr);
    ~TableRailsView() override;

    void setSurface(Surface surface);
    std::optional<TableRails::Geometry> railsGeometry() const;
    void setSelection(std::optional<TableLineSelection> selection);
    const std::optional<TableLineSelection> &selection() const { return m_selection; }

    std::function<void(TableLineSelection line)> onSelect;
    std::function<void(Insertion insertion)> onInsert;
    std::function<void(qint64 row, QRectF segment)> onRowMenu;
    std::function<void(TableLineSelection line, qint64 target)> onMove;
    std::function<bool(TableLineSelection line, int step)> onMoveStep;

    const std::optional<QRectF> &dragGhost() const { return m_ghost; }
    const std::optional<QRectF> &dropIndicator() const { return m_indicator; }
    const std::optional<TableLineSelection> &hovered() const { return m_hovered; }
    const std::optional<TableRails::Dot> &dot() const { return m_dot; }
    bool isTracking() const { return m_press.has_value(); }

    // "Select Row 2", "Select Column Name", … for a segment's line.
    QString segmentLabel(const TableLineSelection &line) const;
    // "Row 2 selected", "Column Name selected", …
    static QString selectionAnnouncement(const TableLineSelection &line, const std::optional<RenderBlock::Table> &table);
    // The texts of the header cell's runs; empty beyond the header.
    static QString headerText(const std::optional<RenderBlock::Table> &table, qint64 column);

    // Redraws and places the hit regions again after the surface's geometry changed.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A press on a segment, followed until the release.
    struct Press
    {
        TableLineSelection line;
        QRectF segment;
        QPointF origin;
        QPointF pointer;
        bool started = false;
        bool cancelled = false;
        std::optional<qint64> target;
    };

    void contextualClick(QPointF point);
    void hover(QPointF point);
    void setDot(std::optional<TableRails::Dot> dot);
    void dragStep();
    void cancelDrag();
    // Ends the tracking: the move when one is due, then the row menu after a click.
    void finish(bool released);
    void updateHitRegion();

    Surface m_surface;
    std::optional<TableLineSelection> m_selection;
    std::optional<QRectF> m_ghost;
    std::optional<QRectF> m_indicator;
    std::optional<TableLineSelection> m_hovered;
    std::optional<TableRails::Dot> m_dot;
    std::optional<Press> m_press;
    QTimer m_periodic;
    DragAutoscroll *m_autoscroll = nullptr;
};

} // namespace Tarvel
