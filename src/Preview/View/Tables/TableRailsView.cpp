/*
 * Draws the row and column handles around a table, follows presses and drags on them and offers
 * the same handles to assistive technologies. The table's geometry and contents are fetched
 * through the Surface callbacks at each use, and results leave through onSelect, onInsert, onMove,
 * onMoveStep and onRowMenu. A left press on a segment selects its line at once and fills m_press;
 * mouse moves and a timer then feed dragStep, and finish ends the press with a move, a row menu or
 * nothing. While m_press is set the view holds the mouse and filters the application's key events.
 */
#include "Preview/View/Tables/TableRailsView.h"

#include "Preview/View/DragAutoscroll.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace Tarvel {

namespace {

using Tag = TableLineSelection::Tag;
using TableRails::railWidth;

constexpr double dragThreshold = 3;
constexpr int periodicDelay = 100;
constexpr int periodicInterval = 50;

// One segment for assistive technologies: a button that selects its line, with
// actions that move it by one place.
class SegmentAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    SegmentAccessible(TableRailsView *rails, TableLineSelection line) : m_rails(rails), m_line(line) {}

    bool isValid() const override { return !m_rails.isNull(); }
    // A segment has no QObject of its own. It is therefore registered with Qt directly and found
    // again by its id, not through an object.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_rails.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name && m_rails ? m_rails->segmentLabel(m_line) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    // Given in screen coordinates and looked up afresh by line, so it follows scrolling; a line
    // that is no longer among the segments has an empty rectangle. Rounding goes outwards: a
    // segment from 10.4 to 20.6 covers 10 to 21.
    QRect rect() const override
    {
        const std::optional<QRectF> frame = segmentRect();
        if (!frame)
            return QRect();
        const QRect aligned = frame->toAlignedRect();
        return QRect(m_rails->mapToGlobal(aligned.topLeft()), aligned.size());
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Assistive technologies reach the actions through this cast; without it a segment would
        // have a name but could not be operated.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        if (m_line.tag == Tag::row)
            names << TableRailsView::tr("Move Up") << TableRailsView::tr("Move Down");
        else if (m_line.tag == Tag::column)
            names << TableRailsView::tr("Move Left") << TableRailsView::tr("Move Right");
        return names;
    }
    QString localizedActionDescription(const QString &name) const override { return name; }
    void doAction(const QString &name) override
    {
        if (!m_rails)
            return;
        if (name == pressAction()) {
            if (m_rails->onSelect)
                m_rails->onSelect(m_line);
            return;
        }
        // The position in the list carries the direction: 1 moves by -1 and 2 by +1, for rows and
        // columns alike. actionNames must keep the backward move ahead of the forward one. An
        // unknown name gives -1 and does nothing.
        const QStringList names = actionNames();
        const qsizetype index = names.indexOf(name);
        if (index >= 1 && m_rails->onMoveStep)
            m_rails->onMoveStep(m_line, index == 1 ? -1 : 1);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    const TableLineSelection &line() const { return m_line; }

private:
    std::optional<QRectF> segmentRect() const
    {
        const std::optional<TableRails::Geometry> geometry = m_rails ? m_rails->railsGeometry() : std::nullopt;
        if (!geometry)
            return std::nullopt;
        for (const TableRails::Segment &segment : geometry->segments())
            if (segment.line == m_line)
                return segment.rect;
        return std::nullopt;
    }

    QPointer<TableRailsView> m_rails;
    TableLineSelection m_line;
};

// The accessible parent of the segments. Its children follow the current geometry, while the
// interfaces made for them are kept by line until this object goes.
class RailsAccessible final : public QAccessibleWidget
{
public:
    explicit RailsAccessible(TableRailsView *rails) : QAccessibleWidget(rails, QAccessible::Grouping) {}
    ~RailsAccessible() override
    {
        // Registering handed the interfaces to Qt, so they are released by id and not with delete.
        for (QAccessible::Id id : std::as_const(m_segments))
            QAccessible::deleteAccessibleInterface(id);
    }

    TableRailsView *rails() const { return static_cast<TableRailsView *>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? TableRailsView::tr("Table rows and columns") : QAccessibleWidget::text(kind);
    }
    int childCount() const override { return int(lines().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<TableLineSelection> shown = lines();
        if (index < 0 || index >= shown.size())
            return nullptr;
        const TableLineSelection &line = shown[index];
        // Keyed by line and not by index, so a line keeps its interface when its place among the
        // segments changes. The hash is mutable because this const call fills it.
        auto found = m_segments.constFind(line);
        if (found == m_segments.constEnd())
            found = m_segments.insert(line, QAccessible::registerAccessibleInterface(new SegmentAccessible(rails(), line)));
        return QAccessible::accessibleInterface(*found);
    }
    // Finds only children that child() has already made. A known line that is no longer shown also
    // gives -1, from the lookup in the current lines.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = m_segments.cbegin(); it != m_segments.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return int(lines().indexOf(it.key()));
        return -1;
    }

private:
    QList<TableLineSelection> lines() const
    {
        QList<TableLineSelection> result;
        if (const std::optional<TableRails::Geometry> geometry = rails()->railsGeometry())
            for (const TableRails::Segment &segment : geometry->segments())
                result.append(segment.line);
        return result;
    }

    mutable QHash<TableLineSelection, QAccessible::Id> m_segments;
};

// Qt asks with the class name from the meta-object, namespace included, so the string has to match
// it exactly. Null for other classes lets Qt go on to its other factories.
QAccessibleInterface *railsFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Tarvel::TableRailsView"))
        if (auto *rails = qobject_cast<TableRailsView *>(object))
            return new RailsAccessible(rails);
    return nullptr;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

TableRailsView::TableRailsView(QWidget *parent) : QWidget(parent)
{
    // A static initializer runs once, so the factory is installed a single time however many views
    // are made.
    static const bool installed = [] {
        QAccessible::installFactory(railsFactory);
        return true;
    }();
    (void)installed;
    // Nothing is filled behind the drawing, which keeps the table visible through the view when a
    // press lifts the mask.
    setAttribute(Qt::WA_NoSystemBackground);
    // Hovering needs moves that arrive with no button held.
    setMouseTracking(true);
    m_autoscroll = new DragAutoscroll(this);
    m_periodic.setSingleShot(false);
    // Repeats the drag step under a resting pointer, so a dragged column keeps scrolling at the
    // edge. The first wait is longer: start uses 100 ms and each tick sets 50, which puts the
    // ticks at about 100, 150 and 200 ms.
    connect(&m_periodic, &QTimer::timeout, this, [this] {
        m_periodic.setInterval(periodicInterval);
        dragStep();
    });
    updateHitRegion();
}

TableRailsView::~TableRailsView()
{
    if (m_press)
        QApplication::instance()->removeEventFilter(this);
}

// Neither repaints nor checks the dot against the new surface; the caller has to follow up with
// refresh.
void TableRailsView::setSurface(Surface surface)
{
    m_surface = std::move(surface);
}

std::optional<TableRails::Geometry> TableRailsView::railsGeometry() const
{
    return m_surface.geometry ? m_surface.geometry() : std::nullopt;
}

void TableRailsView::setSelection(std::optional<TableLineSelection> selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    update();
}

void TableRailsView::refresh()
{
    // A dot the current geometry no longer offers is dropped, since it would stand for an
    // insertion at a place that is gone.
    if (m_dot && !(railsGeometry() && railsGeometry()->dots().contains(*m_dot)))
        setDot(std::nullopt);
    updateHitRegion();
    update();
}

// Joins the text of all runs, so a header made of "Unit" and " price" reads "Unit price". A
// missing table or a column out of range gives an empty string, on which the callers fall back to
// the column's number.
QString TableRailsView::headerText(const std::optional<RenderBlock::Table> &table, qint64 column)
{
    if (!table || column < 0 || column >= table->header.size())
        return QString();
    QString text;
    for (const InlineRun &run : table->header[column])
        text += run.text;
    return text;
}

// Rows already count from 1 because the header is 0, while columns count from 0 and are shifted.
// Row 1 reads "Select Row 1", and a column with index 1 and no header text reads "Select Column
// 2".
QString TableRailsView::segmentLabel(const TableLineSelection &line) const
{
    switch (line.tag) {
    case Tag::row:
        return line.index == 0 ? tr("Select Header Row") : tr("Select Row %1").arg(line.index);
    case Tag::column: {
        const QString name = headerText(m_surface.table ? m_surface.table() : std::nullopt, line.index);
        return name.isEmpty() ? tr("Select Column %1").arg(line.index + 1) : tr("Select Column %1").arg(name);
    }
    case Tag::cells: return QString();
    }
    return QString();
}

QString TableRailsView::selectionAnnouncement(const TableLineSelection &line,
                                              const std::optional<RenderBlock::Table> &table)
{
    switch (line.tag) {
    case Tag::row: return line.index == 0 ? tr("Header row selected") : tr("Row %1 selected").arg(line.index);
    case Tag::column: {
        const QString name = headerText(table, line.index);
        return name.isEmpty() ? tr("Column %1 selected").arg(line.index + 1) : tr("Column %1 selected").arg(name);
    }
    // Only the columns are shifted by one: rows 1 to 3 and columns 0 to 2 read "Cells from row 1,
    // column 1 to row 3, column 3 selected". The header would be announced as row 0.
    case Tag::cells: {
        const auto [top, bottom] = line.cells.rowSpan();
        const auto [left, right] = line.cells.columnSpan();
        return tr("Cells from row %1, column %2 to row %3, column %4 selected")
            .arg(top)
            .arg(left + 1)
            .arg(bottom)
            .arg(right + 1);
    }
    }
    return QString();
}

void TableRailsView::updateHitRegion()
{
    // While a press is followed the whole view draws (the ghost crosses the table);
    // otherwise only the two strips and the dot take the pointer, and clicks over
    // the table reach it.
    if (m_press) {
        clearMask();
        return;
    }
    const int strip = int(railWidth);
    QRegion region(QRect(0, 0, width(), strip));
    region += QRect(0, 0, strip, height());
    // Has to cover the circle of radius 7 that paintEvent draws. A dot centred at (50, 10) opens a
    // square of 16 from (42, 2), one pixel more on each side than the circle, so that its smoothed
    // edge is not cut off.
    if (m_dot)
        region += QRectF(m_dot->center - QPointF(7, 7), QSizeF(14, 14)).toAlignedRect().adjusted(-1, -1, 1, 1);
    setMask(region);
}

// The mask must change along with the dot: without it a new dot would be clipped wherever it
// leaves the strips and would get no clicks there.
void TableRailsView::setDot(std::optional<TableRails::Dot> dot)
{
    if (m_dot == dot)
        return;
    m_dot = dot;
    updateHitRegion();
    update();
}

void TableRailsView::hover(QPointF point)
{
    const std::optional<TableRails::Geometry> geometry = railsGeometry();
    std::optional<TableRails::Dot> dot = geometry ? geometry->dotAt(point) : std::nullopt;
    std::optional<TableLineSelection> hovered;
    // A dot takes precedence over the segment under it, as it does for a press, so the two are not
    // highlighted together.
    if (!dot && geometry)
        if (const std::optional<Segment> segment = geometry->segmentAt(point))
            hovered = segment->line;
    setDot(dot);
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
    if (dot || hovered)
        setCursor(Qt::ArrowCursor);
    else
        unsetCursor();
}

void TableRailsView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setDot(std::nullopt);
    if (m_hovered) {
        m_hovered.reset();
        update();
    }
}

void TableRailsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The strips in the mask are cut from the view's size and would keep their old length
    // otherwise.
    updateHitRegion();
}

void TableRailsView::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    const std::optional<TableRails::Geometry> geometry = railsGeometry();
    if (m_press) {
        // Other buttons while a press is followed belong to it too.
        event->accept();
        return;
    }
    if (!geometry) {
        event->ignore();
        return;
    }
    const std::optional<TableRails::Dot> dot = geometry->dotAt(point);
    const std::optional<Segment> segment = geometry->segmentAt(point);
    if (!dot && !segment) {
        // Nothing of the rails here: the click goes to the page beneath.
        event->ignore();
        return;
    }
    event->accept();
    // A left click on a dot goes the same way as a right click or a left click with the Meta
    // modifier, because contextualClick also carries out the insertion.
    if (event->button() == Qt::RightButton
        || (event->button() == Qt::LeftButton && (dot || (event->modifiers() & Qt::MetaModifier)))) {
        contextualClick(point);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A left press on a dot has returned above, so segment holds a value from here on. onSelect
    // runs foreign code that may delete this view; the guard keeps the lines after it from
    // touching a dead object.
    const QPointer<TableRailsView> self(this);
    if (onSelect)
        onSelect(segment->line);
    if (!self)
        return;
    // Set before the mask is updated, because updateHitRegion opens the whole view only while a
    // press exists. The segment's rectangle is kept for placing the row menu at the release.
    m_press = Press{segment->line, segment->rect, point, point};
    updateHitRegion();
    // Installed on the application because the keyboard focus may be in another widget; the mouse
    // is grabbed so that moves and the release arrive from outside the view too.
    QApplication::instance()->installEventFilter(this);
    grabMouse();
}

void TableRailsView::contextualClick(QPointF point)
{
    const std::optional<TableRails::Geometry> geometry = railsGeometry();
    if (!geometry)
        return;
    if (const std::optional<TableRails::Dot> dot = geometry->dotAt(point)) {
        // Removed first, since the insertion changes the table the dot was placed on.
        setDot(std::nullopt);
        if (onInsert)
            onInsert(dot->insertion);
        return;
    }
    const std::optional<Segment> segment = geometry->segmentAt(point);
    if (!segment)
        return;
    const QPointer<TableRailsView> self(this);
    if (onSelect)
        onSelect(segment->line);
    if (self && segment->line.tag == Tag::row && onRowMenu)
        onRowMenu(segment->line.index, segment->rect);
}

void TableRailsView::contextMenuEvent(QContextMenuEvent *event)
{
    // A right-click on the rails was handled by its press; elsewhere the page's menu.
    const std::optional<TableRails::Geometry> geometry = railsGeometry();
    const QPointF point = event->pos();
    if (geometry && (geometry->dotAt(point) || geometry->segmentAt(point)))
        event->accept();
    else
        event->ignore();
}

void TableRailsView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_press) {
        hover(event->position());
        return;
    }
    event->accept();
    if (m_press->cancelled)
        return;
    m_press->pointer = event->position();
    dragStep();
}

// Runs for each mouse move and each timer tick and works everything out anew, as the table can
// scroll under a pointer that stands still.
void TableRailsView::dragStep()
{
    if (!m_press || m_press->cancelled)
        return;
    Press &press = *m_press;
    if (!press.started) {
        // The header row is never dragged: its press waits for the release.
        if (!TableRails::Geometry::canDrag(press.line))
            return;
        const QPointF moved = press.pointer - press.origin;
        // The distance has to exceed the threshold of 3: a move by 2 and 2 (about 2.8) still
        // counts as a click, one by 3 and 1 (about 3.2) starts the drag.
        if (std::hypot(moved.x(), moved.y()) <= dragThreshold)
            return;
        press.started = true;
        m_periodic.start(periodicDelay);
        m_autoscroll->start(this);
    }
    if (press.line.tag == Tag::column && m_surface.scrollHorizontally) {
        if (const double dx = TableRails::Geometry::columnAutoscroll(press.pointer.x(), width()); dx != 0)
            m_surface.scrollHorizontally(dx);
    }
    // The scroll may have taken the rails away.
    if (!m_press)
        return;
    // Read after the scroll, which shifts the columns; the ghost and the drop place would
    // otherwise belong to the earlier position.
    const std::optional<TableRails::Geometry> geometry = railsGeometry();
    const std::optional<QRectF> ghost = geometry ? geometry->ghost(press.line, press.pointer) : std::nullopt;
    const std::optional<TableRails::Drop> drop = geometry ? geometry->dropAt(press.line, press.pointer) : std::nullopt;
    const std::optional<QRectF> indicator = drop ? std::optional(drop->indicator) : std::nullopt;
    // Overwritten at each step, so leaving the last valid place also takes back its target and a
    // release there moves nothing.
    press.target = drop ? drop->target : std::nullopt;
    if (ghost != m_ghost || indicator != m_indicator) {
        m_ghost = ghost;
        m_indicator = indicator;
        update();
    }
}

// The press itself is kept, and with it the grab and the key filter. finish later finds it both
// started and cancelled, so neither a move nor a row menu follows.
void TableRailsView::cancelDrag()
{
    if (!m_press || !m_press->started || m_press->cancelled)
        return;
    // Nothing moves; the rest of the press up to the release is swallowed.
    m_press->cancelled = true;
    m_press->target.reset();
    m_periodic.stop();
    m_autoscroll->stop();
    if (m_ghost || m_indicator) {
        m_ghost.reset();
        m_indicator.reset();
        update();
    }
}

bool TableRailsView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_press && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        // Keys belong to the press while it lasts: Escape cancels a started drag,
        // every other key (and Escape before the drag starts) is dropped.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting a ShortcutOverride makes Qt deliver the key as a normal press instead of
        // triggering a shortcut. Escape therefore acts on the KeyPress alone and is handled once.
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape)
            cancelDrag();
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TableRailsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_press) {
        event->ignore();
        return;
    }
    event->accept();
    // Letting go of another button does not end the press; only the left one that began it does.
    if (event->button() != Qt::LeftButton)
        return;
    finish(true);
}

void TableRailsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden view must not keep the mouse and the keys, so the press ends here as if nothing had
    // been dropped.
    if (m_press)
        finish(false);
}

void TableRailsView::finish(bool released)
{
    if (!m_press)
        return;
    // Emptied before anything else, so that a nested call, such as one from a hide during a
    // callback, returns at the check above. The copy serves the rest of the method.
    const Press press = *std::exchange(m_press, std::nullopt);
    QApplication::instance()->removeEventFilter(this);
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    m_periodic.stop();
    m_autoscroll->stop();
    if (m_ghost || m_indicator) {
        m_ghost.reset();
        m_indicator.reset();
        update();
    }
    // With m_press empty this puts the mask back to the strips and the dot, and clicks reach the
    // table again.
    updateHitRegion();
    if (!released)
        return;
    if (press.started) {
        // The callbacks come last and use only the local copy, so no member is read after them and
        // the view may be gone when they return.
        if (!press.cancelled && press.target && onMove)
            onMove(press.line, *press.target);
        return;
    }
    // A press that never became a drag is a click. For a row, the header included, it opens the
    // menu; a column was already selected by the press and needs nothing more.
    if (press.line.tag == Tag::row && onRowMenu)
        onRowMenu(press.line.index, press.segment);
}

void TableRailsView::paintEvent(QPaintEvent *)
{
    const std::optional<TableRails::Geometry> geometry = railsGeometry();
    if (!geometry)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The application's accent: the page view around the rails clears its own
    // highlight brush to draw its selection tint instead.
    const QColor accent = QApplication::palette(this).color(QPalette::Highlight);
    const QColor label = palette().color(QPalette::Text);
    // The selected line keeps the accent even under the pointer, as selection is tested before
    // hover.
    for (const Segment &segment : geometry->segments()) {
        QColor fill = withAlpha(label, 0.12);
        if (segment.line == m_selection)
            fill = accent;
        else if (segment.line == m_hovered)
            fill = withAlpha(label, 0.3);
        painter.setBrush(fill);
        painter.drawRoundedRect(segment.rect, 3, 3);
    }
    // The ghost, the indicator and the dot follow the segments in this order, so each is drawn
    // over what came before.
    if (m_ghost) {
        painter.setBrush(withAlpha(accent, 0.12));
        painter.drawRoundedRect(*m_ghost, 4, 4);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(accent, 0.5), 1));
        // A pen of width 1 straddles its path. Moving the path in by half a pixel keeps the
        // outline inside the ghost: at a left edge of 10 it covers 10 to 11.
        painter.drawRoundedRect(m_ghost->adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.setPen(Qt::NoPen);
    }
    if (m_indicator) {
        painter.setBrush(accent);
        painter.drawRoundedRect(*m_indicator, 1, 1);
    }
    if (m_dot) {
        painter.setBrush(accent);
        painter.drawEllipse(m_dot->center, 7, 7);
        // The plus, white and bold.
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = m_dot->center;
        // Each arm reaches 3.5 from the centre, so the plus is 7 long, half the diameter of its
        // circle.
        painter.drawLine(c - QPointF(3.5, 0), c + QPointF(3.5, 0));
        painter.drawLine(c - QPointF(0, 3.5), c + QPointF(0, 3.5));
    }
}

} // namespace Tarvel
