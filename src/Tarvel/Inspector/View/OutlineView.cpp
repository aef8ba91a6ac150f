/*
 * Shows a page's headings as a filterable list in which the user can jump, collapse and move
 * sections. The view works on its own copy of the owner's Inputs; ownerChanged replaces that copy
 * on each inputsChanged and then either moves the highlight or rebuilds the items. OutlineList
 * turns mouse, key and drop events into calls on the view, which hands them to the OutlinePanel
 * together with the copy and does not alter headings or collapsed state itself. The item data
 * roles tie the parts together: rebuild writes them, the delegate paints from them and the list's
 * hit tests read them.
 */
#include "Tarvel/Inspector/View/OutlineView.h"

#include "Platform/UnicodeText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <limits>

namespace Tarvel {

namespace {

constexpr int rowRole = OutlineView::rowRole;
constexpr int relativeLevelRole = OutlineView::relativeLevelRole;
constexpr int levelRole = OutlineView::levelRole;
constexpr int hasChildrenRole = OutlineView::hasChildrenRole;
constexpr int expandedRole = OutlineView::expandedRole;
constexpr int highlightedRole = OutlineView::highlightedRole;
constexpr int dropTargetRole = OutlineView::dropTargetRole;

constexpr int rowHeight = 26;
// Height of the extra last item that rebuild adds when sections can be moved. It carries row -1,
// and a negative row marks it throughout this code.
constexpr int endZoneHeight = 28;
constexpr int indentStep = 14;
constexpr int chevronWidth = 16;
constexpr int leadingInset = 4;

// Painting and the hit tests share this, so the click target stays where the mark is drawn. It
// spans the full row height. At relative level 2 and a left edge of 0 it starts at 4 + 2 * 14 = 32
// and is 16 wide.
QRect chevronRect(const QRect &itemRect, int relativeLevel)
{
    return QRect(itemRect.left() + leadingInset + relativeLevel * indentStep, itemRect.top(), chevronWidth,
                 itemRect.height());
}

// Parses a dropped row number: an optional sign, then decimal digits only.
std::optional<qsizetype> droppedRow(const QString &text)
{
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    // Empty text and a lone sign hold no digits and are refused here.
    if (at == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Tests for overflow before multiplying, because signed overflow is undefined. With value
        // 922337203685477580 the digit 7 still passes, as (max - 7) / 10 equals value, while the
        // digit 8 gives a limit one lower and is refused.
        if (value > (std::numeric_limits<qint64>::max() - (c.unicode() - u'0')) / 10)
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    // A negative number is a valid parse; acceptSectionDrop turns it down by its range check.
    return negative ? -value : value;
}

// Paints a row from its data roles alone and keeps no state, so changing a role with setData is
// enough to have the row redrawn.
class OutlineRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool endZone = index.data(rowRole).toInt() < 0;
        return QSize(option.rect.width(), endZone ? endZoneHeight : rowHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Leaves 8 pixels free on the right, matching the list's left viewport margin. The list
        // trims the same amount in its hit tests.
        const QRect rect = option.rect.adjusted(0, 0, -8, 0);
        const QPalette &palette = option.palette;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Comes before the end zone's early return so that the end zone shows the drop line too.
        if (index.data(dropTargetRole).toBool()) {
            painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 2), palette.color(QPalette::Highlight));
        }
        if (index.data(rowRole).toInt() < 0) {
            painter->restore();
            return;
        }
        const bool highlighted = index.data(highlightedRole).toBool();
        if (highlighted) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect), 7, 7);
            painter->fillPath(path, palette.color(QPalette::Highlight));
        }
        const int relativeLevel = index.data(relativeLevelRole).toInt();
        const QRect chevron = chevronRect(rect, relativeLevel);
        if (index.data(hasChildrenRole).toBool()) {
            QColor colour = highlighted ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::PlaceholderText);
            if (highlighted)
                colour.setAlphaF(0.85);
            painter->setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF centre = QRectF(chevron).center();
            QPolygonF mark;
            // An expanded heading gets a mark pointing down, a collapsed one a mark pointing
            // right.
            if (index.data(expandedRole).toBool())
                mark << centre + QPointF(-3.5, -1.75) << centre + QPointF(0, 1.75) << centre + QPointF(3.5, -1.75);
            else
                mark << centre + QPointF(-1.75, -3.5) << centre + QPointF(1.75, 0) << centre + QPointF(-1.75, 3.5);
            painter->drawPolyline(mark);
        }
        QFont font = option.font;
        // Set before the text is measured: bold is wider, so eliding with the plain font's metrics
        // could let the text run past its rectangle.
        font.setBold(highlighted || index.data(levelRole).toInt() == 1);
        painter->setFont(font);
        painter->setPen(highlighted ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
        // The chevron's width is kept free even on rows without one, so headings of the same level
        // line up. At relative level 1 and a left edge of 0 the chevron covers 18 to 33 and the
        // text starts at 36.
        const QRect textRect(chevron.right() + 3, rect.top(), rect.right() - chevron.right() - 3, rect.height());
        const QString text =
            QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        painter->restore();
    }
};

} // namespace

// The rows: clicks choose or toggle, keys walk, and a row of level 2 or more is moved
// by pressing it, moving past the drag distance and releasing it over another row
// or the end zone (a press, move and release gesture within the list). Text dropped
// from elsewhere is taken as a row number as well.
class OutlineList final : public QListWidget
{
public:
    explicit OutlineList(OutlineView *view)
        : QListWidget(view)
        , m_view(view)
    {
        // The widget's own selection stays off, because the highlighted row comes from
        // highlightedRole, which the view sets.
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::StrongFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setSpacing(0);
        setMouseTracking(true);
        setItemDelegate(new OutlineRowDelegate(this));
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        setViewportMargins(8, 0, 0, 12);
    }

    // Empty during a plain press; the row is reported only once the pointer has passed the drag
    // distance.
    std::optional<qsizetype> draggedRow() const { return m_dragging ? m_pressRow : std::nullopt; }

protected:
    // A press on a row only records it, since whether it means a choice or a move is known at the
    // release. The chevron is the exception and acts at once.
    void mousePressEvent(QMouseEvent *event) override
    {
        setFocus(Qt::MouseFocusReason);
        m_pressRow.reset();
        m_dragging = false;
        QListWidgetItem *item = itemAt(event->position().toPoint());
        // Other buttons, empty space and the end zone go to the base class. m_pressRow stays
        // empty, so the move and release that follow go there as well.
        if (event->button() != Qt::LeftButton || !item || item->data(rowRole).toInt() < 0) {
            QListWidget::mousePressEvent(event);
            return;
        }
        const qsizetype row = item->data(rowRole).toInt();
        const QRect rect = visualItemRect(item).adjusted(0, 0, -8, 0);
        if (item->data(hasChildrenRole).toBool()
            && chevronRect(rect, item->data(relativeLevelRole).toInt()).contains(event->position().toPoint())) {
            // Alt-click is often taken by the window manager; Shift-click does the same.
            m_view->toggle(row, event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier));
            event->accept();
            return;
        }
        // Kept as a row number and not as an item pointer, because a rebuild during the gesture
        // deletes the items. The chevron branch returns before this, so its release does not also
        // choose the row.
        m_pressRow = row;
        m_pressPoint = event->position().toPoint();
        m_pressDraggable = item->flags().testFlag(Qt::ItemIsDragEnabled);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressRow) {
            QListWidget::mouseMoveEvent(event);
            return;
        }
        const QPoint point = event->position().toPoint();
        // The distance is the sum of both axes: with a drag distance of 10, moving 6 across and 4
        // down starts the drag. Once started it lasts until the release, even if the pointer comes
        // back to where it began.
        if (!m_dragging && m_pressDraggable
            && (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            // The grab keeps the moves coming here when the pointer leaves the list, and
            // mouseReleaseEvent has to end it.
            viewport()->grabMouse(Qt::ClosedHandCursor);
        }
        if (m_dragging)
            markDropTarget(dropTargetAt(point));
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_pressRow) {
            QListWidget::mouseReleaseEvent(event);
            return;
        }
        // The gesture is copied and cleared before anything is done with it, so draggedRow is
        // already empty while the view handles the move.
        const qsizetype row = *m_pressRow;
        const bool dragging = m_dragging;
        m_pressRow.reset();
        m_dragging = false;
        if (dragging) {
            viewport()->releaseMouse();
            markDropTarget(nullptr);
            if (QListWidgetItem *target = dropTargetAt(event->position().toPoint())) {
                const int targetRow = target->data(rowRole).toInt();
                // Packs the row as text so that a move within the list passes the same checks as a
                // drop from elsewhere. The target -1 of the end zone becomes nullopt. dragData
                // hands over ownership, hence the unique_ptr.
                std::unique_ptr<QMimeData> data(OutlineView::dragData(row));
                m_view->acceptSectionDrop(data.get(), targetRow < 0 ? std::nullopt : std::optional<qsizetype>(targetRow));
            }
        } else if (QListWidgetItem *item = itemAt(event->position().toPoint());
                   item && item->data(rowRole).toInt() == row) {
            // Reached only if the release is over the row that was pressed, so sliding off a row
            // before letting go cancels the choice.
            m_view->choose(row);
        }
        event->accept();
    }

    // Qt delivers the second press of a quick pair as a double click. Treating it as a press makes
    // two fast clicks on a chevron toggle twice.
    void mouseDoubleClickEvent(QMouseEvent *event) override { mousePressEvent(event); }

    void keyPressEvent(QKeyEvent *event) override
    {
        // The view goes first, because the base class would use the arrow keys to move its own
        // current item, which is not the highlight.
        if (m_view->handleTreeKey(event))
            return;
        QListWidget::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent *event) override { m_view->showContextMenu(event->pos()); }

    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            QListWidgetItem *item = itemAt(help->pos());
            if (item && item->data(rowRole).toInt() >= 0) {
                const QRect rect = visualItemRect(item).adjusted(0, 0, -8, 0);
                const bool onChevron = item->data(hasChildrenRole).toBool()
                                       && chevronRect(rect, item->data(relativeLevelRole).toInt()).contains(help->pos());
                const QString tip = onChevron ? (item->data(expandedRole).toBool()
                                                     ? OutlineView::tr("Alt-click to collapse every heading at this level")
                                                     : OutlineView::tr("Alt-click to expand every heading at this level"))
                                              : OutlineView::tr("Go to “%1”").arg(item->data(Qt::DisplayRole).toString());
                // Passing the row's rectangle makes Qt hide the tip once the pointer leaves the
                // row.
                QToolTip::showText(help->globalPos(), tip, viewport(), rect);
                return true;
            }
        }
        return QListWidget::viewportEvent(event);
    }

    void dragEnterEvent(QDragEnterEvent *event) override { dragMoveEvent(event); }

    void dragMoveEvent(QDragMoveEvent *event) override
    {
        // Only the presence of text is checked while hovering; whether it is a usable row number
        // is decided at the drop.
        QListWidgetItem *target = dropTargetAt(event->position().toPoint());
        if (target && event->mimeData()->hasText()) {
            markDropTarget(target);
            // Reporting a copy tells the source of the drag that it should keep its text.
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            markDropTarget(nullptr);
            event->ignore();
        }
    }

    void dragLeaveEvent(QDragLeaveEvent *event) override
    {
        markDropTarget(nullptr);
        event->accept();
    }

    void dropEvent(QDropEvent *event) override
    {
        markDropTarget(nullptr);
        QListWidgetItem *target = dropTargetAt(event->position().toPoint());
        // Read before acceptSectionDrop, which may lead to a rebuild that deletes the target item.
        // The 0 is a filler that is not used, as the condition below tests target first.
        const int targetRow = target ? target->data(rowRole).toInt() : 0;
        if (target
            && m_view->acceptSectionDrop(event->mimeData(),
                                         targetRow < 0 ? std::nullopt : std::optional<qsizetype>(targetRow))) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

private:
    // The drop flag is set in rebuild: when moves are allowed, rows of level 2 or more and the end
    // zone have it, and level 1 rows do not.
    QListWidgetItem *dropTargetAt(const QPoint &point) const
    {
        QListWidgetItem *item = itemAt(point);
        return item && item->flags().testFlag(Qt::ItemIsDropEnabled) ? item : nullptr;
    }

    // Marks one item and unmarks the rest; nullptr clears them all. Comparing first avoids a
    // change signal and repaint for rows that stay the same.
    void markDropTarget(QListWidgetItem *target)
    {
        for (int i = 0; i < count(); ++i) {
            QListWidgetItem *each = item(i);
            const bool marked = each == target;
            if (each->data(dropTargetRole).toBool() != marked)
                each->setData(dropTargetRole, marked);
        }
    }

    OutlineView *m_view;
    // Set from a left press on a row, outside its chevron, until the release. The press point, the
    // draggable flag and m_dragging have a meaning only while it is set.
    std::optional<qsizetype> m_pressRow;
    QPoint m_pressPoint;
    bool m_pressDraggable = false;
    bool m_dragging = false;
};

OutlineView::OutlineView(OutlinePanel *owner, QWidget *parent)
    : QWidget(parent)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("outlineView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("outlineFilter"));
    m_filter->setPlaceholderText(tr("Filter headings"));
    m_filter->setAccessibleName(tr("Filter headings"));
    m_filter->setClearButtonEnabled(true);
    // Lets eventFilter see the Down key before the line edit does.
    m_filter->installEventFilter(this);
    auto *filterRow = new QVBoxLayout;
    filterRow->setContentsMargins(12, 0, 12, 8);
    filterRow->addWidget(m_filter);
    layout->addLayout(filterRow);

    m_list = new OutlineList(this);
    m_list->setObjectName(QStringLiteral("outlineList"));
    m_list->setAccessibleName(tr("Outline"));
    layout->addWidget(m_list, 1);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("outlineMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_message->setContentsMargins(16, 8, 16, 0);
    m_message->setForegroundRole(QPalette::PlaceholderText);
    // The message and the list have the same stretch, and rebuild shows one and hides the other,
    // so the visible one takes the space.
    layout->addWidget(m_message, 1);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    m_help = new QLabel(tr("Click to jump · ↑↓ and ↩ from the keyboard · Ctrl+[ returns · drag a heading to move its "
                           "whole section"),
                        this);
    m_help->setWordWrap(true);
    m_help->setContentsMargins(14, 8, 14, 8);
    m_help->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_help->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_help->setFont(small);
    layout->addWidget(m_help);

    connect(m_filter, &QLineEdit::textChanged, this, &OutlineView::rebuild);
    if (m_owner) {
        connect(m_owner, &OutlinePanel::inputsChanged, this, &OutlineView::ownerChanged);
        // Taken before the first rebuild, which draws from this copy. Later copies are made in
        // ownerChanged.
        m_inputs = m_owner->inputs();
    }
    rebuild();
}

OutlineView::~OutlineView() = default;

QListWidget *OutlineView::list() const
{
    return m_list;
}

// Text that trims to nothing counts as no filter, so typing only spaces leaves the normal outline
// in place.
bool OutlineView::isFiltering() const
{
    return !UnicodeText::trimmedHorizontal(m_filter->text()).isEmpty();
}

// Returns indices into outline.entries, not item positions. The collapsed set plays no part while
// filtering, so a match under a collapsed heading is still found.
QList<qsizetype> OutlineView::visibleRows() const
{
    if (isFiltering())
        return m_inputs.outline.matchingIndices(m_filter->text());
    return m_inputs.outline.visibleIndices(m_inputs.collapsed);
}

// The row reached by keyboard wins over the chosen one, and that over the page's current heading.
// With current 3 and chosen 5 the result is 5 until the chosen row is dropped.
std::optional<qsizetype> OutlineView::highlightedRow() const
{
    if (m_keyboardRow)
        return m_keyboardRow;
    if (m_chosenRow)
        return m_chosenRow;
    return m_inputs.current;
}

// Rows and items differ as soon as something is hidden: with rows 0, 1 and 4 shown, row 4 is item
// 2. A hidden row gives -1.
int OutlineView::itemOfRow(qsizetype row) const
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(rowRole).toInt() == row)
            return i;
    }
    return -1;
}

// The caller owns the returned object.
QMimeData *OutlineView::dragData(qsizetype row)
{
    auto *data = new QMimeData;
    data->setText(QString::number(row));
    return data;
}

// Returns true once the move has been passed to the owner, which does not say that the section has
// moved. An empty target stands for the end zone.
bool OutlineView::acceptSectionDrop(const QMimeData *data, std::optional<qsizetype> target)
{
    if (!data || !data->hasText() || !m_owner)
        return false;
    const std::optional<qsizetype> source = droppedRow(data->text());
    // The text can come from anywhere, so the number is checked against the present headings: with
    // 12 of them, 0 to 11 pass and 12 is refused.
    if (!source || *source < 0 || *source >= m_inputs.outline.entries.size())
        return false;
    if (target && *target == *source)
        return false;
    m_owner->moveSection(m_inputs, *source, target);
    return true;
}

void OutlineView::ownerChanged()
{
    if (!m_owner)
        return;
    // The old copy is kept to find out what changed, since the signal itself does not tell.
    const OutlinePanel::Inputs previous = m_inputs;
    m_inputs = m_owner->inputs();
    if (m_inputs.current != previous.current) {
        m_keyboardRow.reset();
        // A jump scrolls the page, and the current heading may change on the way. Holding the
        // chosen row for this time keeps the highlight from wandering off it; a change after that
        // hands the highlight back to the page.
        if (!m_chosenAt.isValid() || m_chosenAt.elapsed() > chosenHoldMilliseconds)
            m_chosenRow.reset();
    }
    // The value matters only by being different from before; each change asks for the focus once.
    if (m_inputs.filterRequest != previous.filterRequest)
        m_filter->setFocus(Qt::ShortcutFocusReason);
    const std::optional<qint64> jumpID = m_inputs.jump ? std::optional(m_inputs.jump->id) : std::nullopt;
    const std::optional<qint64> previousJumpID = previous.jump ? std::optional(previous.jump->id) : std::nullopt;
    // Comparing ids makes a jump count once, although it may still be in the inputs at later
    // signals. Without this, each scroll update would set the highlight back to the jump's target.
    if (jumpID && jumpID != previousJumpID && m_inputs.jump->anchor) {
        const QList<PageOutline::Entry> &entries = m_inputs.outline.entries;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // The first heading with this slug is taken. If none matches, the chosen row stays as
            // it was.
            if (entries[i].slug == *m_inputs.jump->anchor) {
                m_chosenRow = i;
                m_chosenAt.start();
                m_keyboardRow.reset();
                break;
            }
        }
    }
    // The page's scrolling moves only the highlight; the rows are made again only
    // when the headings, the collapsed ones or the moves allowed change.
    if (m_inputs.outline == previous.outline && m_inputs.collapsed == previous.collapsed
        && m_inputs.canMoveSections == previous.canMoveSections)
        refreshHighlight();
    else
        rebuild();
}

// Makes all items again from m_inputs and the filter text. It runs on each edit of the filter and
// when ownerChanged finds that more than the highlight has changed.
void OutlineView::rebuild()
{
    const PageOutline &outline = m_inputs.outline;
    const QList<qsizetype> rows = visibleRows();
    if (outline.isEmpty() || rows.isEmpty()) {
        m_message->setText(outline.isEmpty()
                               ? tr("No headings — use Ctrl+Alt+1–4 to add one.")
                               : tr("No headings match “%1”.").arg(UnicodeText::trimmedHorizontal(m_filter->text())));
        m_message->show();
        m_list->hide();
        m_list->clear();
        // Forgetting the highlight makes the next list with rows scroll to it again.
        m_shownHighlight.reset();
        return;
    }
    m_message->hide();
    m_list->show();
    // Read before clear, which empties the list and loses the position, and put back once the new
    // items are in.
    const int scroll = m_list->verticalScrollBar()->value();
    const std::optional<qsizetype> highlighted = highlightedRow();
    const bool movable = m_inputs.canMoveSections;
    m_list->clear();
    for (qsizetype row : rows) {
        const PageOutline::Entry &entry = outline.entries[row];
        auto *item = new QListWidgetItem(entry.text.isEmpty() ? tr("Untitled") : entry.text);
        item->setData(rowRole, int(row));
        item->setData(relativeLevelRole, int(outline.relativeLevel(row)));
        item->setData(levelRole, int(entry.level));
        // A filtered list ignores the collapsed state, so its rows get no chevron and the hit
        // tests find none to toggle.
        item->setData(hasChildrenRole, !isFiltering() && outline.hasChildren(row));
        item->setData(expandedRole, !m_inputs.collapsed.contains(entry.slug));
        item->setData(highlightedRole, highlighted == row);
        item->setData(Qt::AccessibleDescriptionRole, tr("Level %1").arg(entry.level));
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        // A level 1 heading can neither be dragged nor serve as a drop target.
        if (movable && entry.level >= 2)
            flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        item->setFlags(flags);
        m_list->addItem(item);
    }
    if (movable) {
        auto *endZone = new QListWidgetItem;
        endZone->setData(rowRole, -1);
        endZone->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
        m_list->addItem(endZone);
    }
    m_list->verticalScrollBar()->setValue(scroll);
    // Scrolling only when the highlight has changed keeps the list still when a heading is
    // collapsed or the filter is edited.
    if (highlighted != m_shownHighlight) {
        m_shownHighlight = highlighted;
        scrollToHighlight();
    }
}

// Updates the existing items without remaking them. When the highlight goes from row 3 to row 5,
// only those two items are written.
void OutlineView::refreshHighlight()
{
    const std::optional<qsizetype> highlighted = highlightedRow();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        const bool on = highlighted && item->data(rowRole).toInt() == *highlighted;
        if (item->data(highlightedRole).toBool() != on)
            item->setData(highlightedRole, on);
    }
    if (highlighted != m_shownHighlight) {
        m_shownHighlight = highlighted;
        scrollToHighlight();
    }
}

void OutlineView::scrollToHighlight()
{
    if (!m_shownHighlight)
        return;
    const int item = itemOfRow(*m_shownHighlight);
    // A highlighted row hidden by the filter or a collapsed heading has no item, and the list then
    // stays where it is.
    if (item >= 0)
        m_list->scrollToItem(m_list->item(item), QAbstractItemView::PositionAtCenter);
}

// Sets the highlight and starts the hold time before asking for the jump, so that changes of the
// current heading caused by the jump already find the row held.
void OutlineView::choose(qsizetype row)
{
    m_keyboardRow.reset();
    m_chosenRow = row;
    m_chosenAt.start();
    refreshHighlight();
    if (m_owner)
        m_owner->jumpToEntry(m_inputs, row);
}

// Nothing is redrawn here; the chevron turns when the owner reports a new collapsed set.
void OutlineView::toggle(qsizetype row, bool allAtLevel)
{
    if (m_owner)
        m_owner->toggleCollapse(m_inputs, row, allAtLevel);
}

// Returns true when the key is used up, and false to let the list's base class have it. Arrow keys
// move only m_keyboardRow; the page does not jump until Return or Enter.
bool OutlineView::handleTreeKey(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        m_filter->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    // Keypad arrows carry the keypad modifier and must still work; any other modifier leaves the
    // key to the base class.
    if (event->modifiers() & ~(Qt::KeypadModifier))
        return false;
    const QList<qsizetype> rows = visibleRows();
    const std::optional<qsizetype> row = highlightedRow();
    // The place among the shown rows, or -1 if nothing is highlighted or the highlighted row is
    // hidden. Down then starts at the first row and Up at the last.
    const qsizetype position = row ? rows.indexOf(*row) : -1;
    const PageOutline &outline = m_inputs.outline;
    const bool known = row && *row >= 0 && *row < outline.entries.size();
    switch (event->key()) {
    case Qt::Key_Down:
        if (position < 0)
            m_keyboardRow = rows.isEmpty() ? std::nullopt : std::optional(rows.first());
        else
            m_keyboardRow = rows[std::min(position + 1, rows.size() - 1)];
        break;
    case Qt::Key_Up:
        if (position < 0)
            m_keyboardRow = rows.isEmpty() ? std::nullopt : std::optional(rows.last());
        else
            m_keyboardRow = rows[std::max<qsizetype>(position - 1, 0)];
        break;
    case Qt::Key_Right:
        if (!known)
            return true;
        // Right first expands a collapsed heading, and on an expanded one steps to its first
        // child, which is the next entry.
        if (outline.hasChildren(*row) && m_inputs.collapsed.contains(outline.entries[*row].slug))
            toggle(*row, false);
        else if (outline.hasChildren(*row))
            m_keyboardRow = *row + 1;
        break;
    case Qt::Key_Left:
        if (!known)
            return true;
        // Left collapses an expanded heading with children; otherwise it goes to the parent. A
        // heading without a parent keeps the highlight.
        if (outline.hasChildren(*row) && !m_inputs.collapsed.contains(outline.entries[*row].slug))
            toggle(*row, false);
        else if (outline.entries[*row].parent)
            m_keyboardRow = *outline.entries[*row].parent;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (known)
            choose(*row);
        // The key is consumed even when no row is highlighted.
        return true;
    default:
        return false;
    }
    refreshHighlight();
    return true;
}

void OutlineView::showContextMenu(const QPoint &position)
{
    // The position is in viewport coordinates, as itemAt expects, and is mapped to the screen from
    // the viewport further down.
    QListWidgetItem *item = m_list->itemAt(position);
    if (!item || !m_owner || !m_inputs.canMoveSections)
        return;
    const int row = item->data(rowRole).toInt();
    if (row < 0 || item->data(levelRole).toInt() < 2)
        return;
    auto *menu = new QMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *up = menu->addAction(tr("Move Section Up"));
    QAction *down = menu->addAction(tr("Move Section Down"));
    QPointer<OutlineView> self(this);
    // The row number belongs to the outline as it was when the menu opened. m_inputs may be
    // replaced while the menu is up, so the actions send this copy along with the row.
    const OutlinePanel::Inputs drawn = m_inputs;
    connect(up, &QAction::triggered, this, [self, drawn, row] {
        if (self && self->m_owner)
            self->m_owner->stepSection(drawn, row, -1);
    });
    connect(down, &QAction::triggered, this, [self, drawn, row] {
        if (self && self->m_owner)
            self->m_owner->stepSection(drawn, row, +1);
    });
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

bool OutlineView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Down leaves the filter for the first shown row, ready for Return. Returning true keeps
        // the key from the line edit; other keys reach it as usual.
        if (key->key() == Qt::Key_Down && !(key->modifiers() & ~Qt::KeypadModifier)) {
            const QList<qsizetype> rows = visibleRows();
            m_keyboardRow = rows.isEmpty() ? std::nullopt : std::optional(rows.first());
            m_list->setFocus(Qt::TabFocusReason);
            refreshHighlight();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Tarvel
