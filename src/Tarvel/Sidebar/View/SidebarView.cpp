/*
 * Shows the page tree and keeps it in step with the window's navigation in both directions: inputs
 * pass through the model into expansion, selection and reveal, while the user's clicks, keys and
 * folding are written back to WindowNavigation. m_isApplying tells the two apart, so that changes
 * made in code are not taken for the user's. Row drags run on a mouse grab in the viewport instead
 * of a QDrag, and the model judges where they may land. Menus, hover buttons and accessibility
 * actions start from the row's item and hand page operations to the callbacks.
 */
#include "Tarvel/Sidebar/View/SidebarView.h"

#include "Tarvel/Flows/PageOperationSubject.h"
#include "Tarvel/Menus/MenuRules.h"
#include "Tarvel/Sidebar/SidebarPageRules.h"
#include "Tarvel/Sidebar/View/ShowInFileManager.h"
#include "Tarvel/Sidebar/View/SidebarAccessible.h"
#include "Tarvel/Sidebar/View/SidebarDelegate.h"
#include "Tarvel/Sidebar/View/SidebarModel.h"
#include "Tarvel/State/StarredPages.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QGraphicsOpacityEffect>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace Tarvel {

// The reveal request current at construction counts as handled, so the first setInputs does not
// take the focus for it.
SidebarView::SidebarView(WindowNavigation &navigation, const SidebarPageRules &rules, QWidget *parent)
    : QTreeView(parent)
    , m_navigation(navigation)
    , m_rules(rules)
    , m_model(new SidebarModel(this))
    , m_delegate(new SidebarDelegate(this))
    , m_handledReveal(navigation.revealRequest())
{
    SidebarAccessible::install();
    setObjectName(QStringLiteral("TarvelSidebar"));
    setAccessibleName(tr("Pages"));
    setHeaderHidden(true);
    setIndentation(0); // the delegate indents, compressing deep rows
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setMouseTracking(true);
    setDragEnabled(false); // rows are dragged by the gesture below, inside this view only
    setFrameShape(QFrame::NoFrame);
    // The model keeps this address, not a copy, so the rules must live as long as the model can be
    // asked about drags.
    m_model->setPageRules(&m_rules);
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Move events arrive at the viewport, and the hover buttons need them while no mouse button is
    // held.
    viewport()->setMouseTracking(true);
    // Both signals also fire when code opens or closes a row; userExpanded drops those by testing
    // m_isApplying.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) { userExpanded(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) { userExpanded(index, false); });
    m_dragScroll.setInterval(dragScrollInterval);
    connect(&m_dragScroll, &QTimer::timeout, this, &SidebarView::scrollWhileDragging);
}

SidebarView::~SidebarView() = default;

// The model gets its own copy of onDrop because it allows no drag without a handler. Replacing the
// callbacks therefore has to go through here, or the two copies would differ.
void SidebarView::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
    m_model->setDropHandler(m_callbacks.onDrop);
}

void SidebarView::setInputs(const SidebarInputs &inputs)
{
    // Read before the model update, since a rebuild resets the rows and the selection with them.
    // Only the flag is used afterwards, not the item.
    const SidebarItem *before = selectedItem();
    const bool starredRowWasSelected = before && before->isStarredRow;
    const SidebarOutlineState::Update update = [&] {
        // The guard covers just the update and the signals a reset raises; the steps below set
        // their own where they need it.
        QScopedValueRollback applying(m_isApplying, true);
        return m_model->setInputs(inputs);
    }();
    if (update.rebuilt) {
        // The Pages group is always open; the Starred group unless the user closed it.
        QScopedValueRollback applying(m_isApplying, true);
        // While a filter is on, the user's closing of the Starred group is passed over so that its
        // rows can show. The saved choice itself stays as it was.
        if (m_model->state().isFiltered())
            expandRows(m_model->state().rowsToExpand({}, false));
        else
            expandRows(m_model->state().rowsToExpand({}, m_navigation.starredCollapsed()));
        // The open page's starred row stays the selected one across a rebuild.
        if (starredRowWasSelected && m_navigation.selection()) {
            // With this row selected, syncSelection finds the right page already shown and
            // returns, where it would otherwise pick the row filed under the plain page id. If the
            // page has no starred row any more, that is what happens.
            const SidebarItem *starred = m_model->state().rows().item(SidebarIDs::starredRow(*m_navigation.selection()));
            const QModelIndex index = m_model->indexOf(starred);
            if (starred && isExpanded(index.parent()))
                selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    m_delegate->setQuery(inputs.filter ? inputs.filter->query : QString());
    // The hovered index belonged to the old rows. The next mouse move or scroll works the hover
    // out again.
    if (update.rebuilt)
        m_delegate->setHover({}, false);
    // The order matters: selectPage leaves the selection alone when a parent is closed, so
    // sections must be opened first. The reveal comes last because it selects once more and then
    // takes the focus.
    applyExpansion();
    syncSelection();
    handleReveal();
    // An unavailable folder stays browsable, dimmed.
    if (inputs.unavailableReason.has_value() != bool(viewport()->graphicsEffect())) {
        if (inputs.unavailableReason) {
            // The effect's presence is the record of the dimmed state, so inputs that don't change
            // availability build nothing. The viewport owns the effect and deletes it when null is
            // set.
            auto *dim = new QGraphicsOpacityEffect(viewport());
            dim->setOpacity(0.5);
            viewport()->setGraphicsEffect(dim);
        } else {
            viewport()->setGraphicsEffect(nullptr);
        }
    }
}

// Only opens rows. The caller must hold m_isApplying, because each expand raises the signal that
// userExpanded listens to.
void SidebarView::expandRows(const QList<const SidebarItem *> &rows)
{
    for (const SidebarItem *item : rows)
        expand(m_model->indexOf(item));
}

void SidebarView::applyExpansion()
{
    const QSet<QString> &expanded = m_navigation.expanded();
    if (!m_model->state().needsExpansion(expanded))
        return;
    // Without the guard each collapse would reach userExpanded and rewrite the very set being
    // applied, which `expanded` may still refer to.
    QScopedValueRollback applying(m_isApplying, true);
    // Open the rows of the saved set whose parents are open, close every other section.
    const QList<const SidebarItem *> open = m_model->state().rowsToExpand(expanded, m_navigation.starredCollapsed());
    QSet<const SidebarItem *> keep(open.cbegin(), open.cend());
    // Goes down only through sections that stay open. If the set holds `a/b` but not `a`, then `a`
    // is collapsed and `a/b` is not visited.
    auto walk = [&](auto &&self, const QList<SidebarItem *> &items) -> void {
        for (const SidebarItem *item : items) {
            if (!item->isExpandable() || item->isGroup)
                continue;
            const QModelIndex index = m_model->indexOf(item);
            if (keep.contains(item)) {
                if (!isExpanded(index))
                    expand(index);
                self(self, item->children);
            } else if (isExpanded(index)) {
                collapse(index);
            }
        }
    };
    if (const SidebarItem *pages = m_model->state().rows().pagesGroup())
        walk(walk, pages->children);
    // Tells the state which set the rows now show, as userExpanded does after a change by the
    // user.
    m_model->state().expansionApplied(expanded);
}

// Asks for the selection and not the current index, because clearSelection leaves the current
// index where it was.
const SidebarItem *SidebarView::selectedItem() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->itemAt(rows.first());
}

// Compares page ids, not rows, so a starred row counts as showing its page and is not swapped for
// the page's row in the tree. When selectPage declines because a parent is closed, the mismatch
// remains and the next call tries again.
void SidebarView::syncSelection()
{
    const SidebarItem *selected = selectedItem();
    const std::optional<QString> shown = selected ? std::optional(selected->pageID) : std::nullopt;
    if (shown == m_navigation.selection())
        return;
    // A page opened from elsewhere (a new page, a link) may take the keyboard.
    m_rowClick.invalidate();
    QScopedValueRollback applying(m_isApplying, true);
    selectPage(m_navigation.selection());
}

// The caller must hold m_isApplying, or selecting the row would open the page a second time
// through selectionChanged. No page, or a page without a row, clears the selection.
void SidebarView::selectPage(const std::optional<QString> &page)
{
    const SidebarItem *item = page ? m_model->state().rows().item(*page) : nullptr;
    if (!item) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->indexOf(item);
    // QTreeView::scrollTo opens closed parents, which would undo the user's folding, so they are
    // ruled out before it is called.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        if (!isExpanded(up))
            return; // not shown: the selection stays
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

// Acts once for each new value of the request number; several requests made between two calls
// count as one. The page is selected again even if syncSelection just did so, which also scrolls
// it into view.
void SidebarView::handleReveal()
{
    if (m_navigation.revealRequest() == m_handledReveal)
        return;
    // Recorded before acting, so a nested call caused by the selection or focus change returns at
    // once.
    m_handledReveal = m_navigation.revealRequest();
    {
        QScopedValueRollback applying(m_isApplying, true);
        selectPage(m_navigation.selection());
    }
    setFocus(Qt::OtherFocusReason);
}

void SidebarView::userExpanded(const QModelIndex &index, bool expanded)
{
    if (m_isApplying)
        return;
    const SidebarItem *item = m_model->itemAt(index);
    if (!item)
        return;
    // The Starred group is remembered as a flag of its own and is not in the set of expanded ids.
    // The Pages group is not remembered at all.
    if (item->id == SidebarIDs::starred()) {
        m_navigation.setStarredCollapsed(!expanded);
        return;
    }
    if (item->isGroup)
        return;
    // Closing takes out this row's id alone. With `a` and `a/b` in the set, closing `a` leaves
    // `a/b`, so opening `a` again brings back the same two ids and the inner section with them.
    QSet<QString> set = m_navigation.expanded();
    if (expanded)
        set.insert(item->id);
    else
        set.remove(item->id);
    m_navigation.setExpanded(set);
    m_model->state().expansionApplied(set);
}

void SidebarView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // The base class goes first so that the rows are repainted for the selection even when the
    // change came from code and nothing is opened.
    QTreeView::selectionChanged(selected, deselected);
    if (m_isApplying)
        return;
    if (const SidebarItem *item = selectedItem()) {
        // Chosen here, by click or arrow key: the page opening keeps the keyboard off the rows.
        m_rowClick.start();
        // The timer above has to be running before this call, because opening the page can move
        // the focus at once and focusOutEvent reads the timer. m_keyDriven is true only while
        // keyPressEvent is passing a key on.
        m_navigation.openFromSidebar(item->pageID, m_keyDriven);
    }
}

void SidebarView::keyPressEvent(QKeyEvent *event)
{
    // During a drag the keyboard does nothing but cancel: Escape ends it without a drop, and other
    // keys are swallowed so that the selection can't move under the held row.
    if (m_rowDrag && m_rowDrag->started) {
        if (event->key() == Qt::Key_Escape)
            endDrag();
        return;
    }
    const SidebarItem *item = selectedItem();
    if (item && !item->isGroup && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Space) {
            m_navigation.navigate(item->pageID);
            return;
        }
        // Return renames, and so does F2, as in the desktop's file managers.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_F2) {
            // Renaming needs a folder that is available and a handler. The key is consumed either
            // way, so the base class does not act on it as well.
            if (m_model->state().unavailableReason() || !m_callbacks.onPageOperation)
                QApplication::beep();
            else
                m_callbacks.onPageOperation(WindowPresentation::PageRequest::Kind::rename, item->pageID);
            return;
        }
    }
    // The base class moves the selection inside this call, so selectionChanged sees the flag set
    // for arrow keys and clear for clicks.
    QScopedValueRollback keyDriven(m_keyDriven, true);
    QTreeView::keyPressEvent(event);
}

// The checks go from the smallest target to the whole row. One that uses up the press returns
// before the base class runs, since that would select the row and so open its page.
void SidebarView::mousePressEvent(QMouseEvent *event)
{
    // A secondary click opens the row's menu (contextMenuEvent) and leaves the
    // selection, and so the page shown, as it is.
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    const QPoint point = event->position().toPoint();
    const QModelIndex pressed = indexAt(point);
    const SidebarItem *item = m_model->itemAt(pressed);
    if (event->button() == Qt::LeftButton && pressed.isValid() && pressed == m_delegate->hoverIndex()) {
        // Buttons count only on the hovered row. The rectangle is as wide as the viewport, just as
        // in viewportEvent, so a click and a tooltip agree on where a button is.
        const QRect row(0, visualRect(pressed).top(), viewport()->width(), visualRect(pressed).height());
        switch (m_delegate->buttonAt(row, point)) {
        case SidebarDelegate::Button::add:
            // The press is used up even if no action applies by now, so that a click on the button
            // can't select the row.
            if (const std::function<void()> add = addAction(pressed))
                add();
            return;
        case SidebarDelegate::Button::more:
            popUpMenu(pressed, viewport()->mapToGlobal(SidebarDelegate::moreButtonRect(row).bottomLeft()));
            return;
        case SidebarDelegate::Button::none:
            break;
        }
    }
    if (event->button() == Qt::LeftButton && item && !item->isGroup && m_callbacks.openElsewhere) {
        // Ctrl+Shift opens a new window, Ctrl a new tab; the current page stays.
        if ((event->modifiers() & Qt::ControlModifier) && (event->modifiers() & Qt::ShiftModifier)) {
            m_callbacks.openElsewhere(item->pageID, OpenTarget::window);
            return;
        }
        if (event->modifiers() & Qt::ControlModifier) {
            m_callbacks.openElsewhere(item->pageID, OpenTarget::tab);
            return;
        }
    }
    // The Pages group is left out because it is always open. With a modifier held, a press on the
    // triangle is treated like one on the rest of the row.
    if (event->button() == Qt::LeftButton && item && item->isExpandable() && item->id != SidebarIDs::pages()
        && event->modifiers() == Qt::NoModifier) {
        const QRect rect = visualRect(pressed);
        if (SidebarDelegate::disclosureRect(rect, SidebarDelegate::levelOf(pressed)).contains(point)) {
            // Runs outside m_isApplying on purpose: the signal it raises reaches userExpanded,
            // which stores the change.
            setExpanded(pressed, !isExpanded(pressed));
            return;
        }
    }
    // This only arms a drag; mouseMoveEvent starts it once the pointer has gone far enough. The
    // page id is kept instead of an index, so a rebuild in between leaves nothing pointing at an
    // old row.
    if (event->button() == Qt::LeftButton && (m_model->flags(pressed) & Qt::ItemIsDragEnabled))
        m_rowDrag = RowDrag{item->pageID, point, false, {}, {}};
    if (item && item->isGroup && event->button() == Qt::LeftButton) {
        // Group rows are not selected; a click on the Starred group opens or closes it.
        if (item->id == SidebarIDs::starred())
            setExpanded(m_model->indexOf(item), !isExpanded(m_model->indexOf(item)));
        return;
    }
    // Pressing the row that is already selected raises no selectionChanged, so the timer has to be
    // started here too. It comes before the base class, which may open the page.
    if (event->button() == Qt::LeftButton && item)
        m_rowClick.start();
    QTreeView::mousePressEvent(event);
}

void SidebarView::focusOutEvent(QFocusEvent *event)
{
    QTreeView::focusOutEvent(event);
    // The page a click opened puts its caret in place without taking the keyboard: Up,
    // Down and Return keep working on the rows. A move of the user's own (a click, Tab,
    // another window) is left alone.
    constexpr qint64 openingTime = 2000;
    // Focus lost 300 ms after a row was chosen is taken back; at 2500 ms it is let go.
    // syncSelection invalidates the timer when the page came from elsewhere, and then the new page
    // may keep the keyboard.
    if (event->reason() == Qt::OtherFocusReason && m_rowClick.isValid() && m_rowClick.elapsed() < openingTime
        && isVisible()) {
        QPointer<SidebarView> self(this);
        // Waits for the event loop so that the focus change under way can finish first. Visibility
        // and the active window are tested again because either may have changed by then.
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible() && self->window()->isActiveWindow())
                self->setFocus(Qt::OtherFocusReason);
        });
    }
}

// Splits each row into a top edge, a middle and a bottom edge, meaning before, onto and after.
// `parent` and `row` follow the model's drop convention, with row -1 for onto.
SidebarView::DropPlace SidebarView::dropPlace(const QPoint &point) const
{
    DropPlace place;
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return place; // below the rows: no item
    const QRect rect = visualRect(index);
    // A quarter of the height, kept between 2 and 12 pixels. In a row 28 pixels high the margin is
    // 7: offsets 0 to 6 are before, 7 to 20 onto, and 21 to 27 after.
    const int margin = std::clamp(rect.height() / 4, 2, 12);
    const SidebarItem *item = m_model->itemAt(index);
    // A top-level row has no valid parent to insert into, so its whole height means onto.
    if (point.y() - rect.top() < margin && index.parent().isValid()) {
        place.parent = index.parent();
        place.row = index.row();
        // A height of 1 tells paintEvent to draw a line; a taller indicator is drawn as an
        // outline.
        place.indicator = QRect(rect.left(), rect.top(), rect.width(), 1);
    } else if (rect.bottom() - point.y() < margin && index.parent().isValid()) {
        // The gap under an open section lies above its first child, so a drop there goes in as
        // child 0 and not after the whole section.
        if (item->isExpandable() && isExpanded(index) && !item->children.isEmpty()) {
            place.parent = index;
            place.row = 0;
        } else {
            place.parent = index.parent();
            place.row = index.row() + 1;
        }
        place.indicator = QRect(rect.left(), rect.bottom(), rect.width(), 1);
    } else {
        place.parent = index;
        place.row = -1;
        place.indicator = rect.adjusted(0, 0, -1, -1);
    }
    return place;
}

// Packs the page id as the payload the model reads, so that dropFor can judge this drag although
// no QDrag exists. An empty result means that nothing can be dropped here.
std::optional<SidebarDrop> SidebarView::dropAt(const QPoint &viewportPoint, const QString &page, bool copy) const
{
    const DropPlace place = dropPlace(viewportPoint);
    QMimeData data;
    data.setData(QString::fromLatin1(SidebarDragging::mimeType), page.toUtf8());
    return m_model->dropFor(&data, copy ? Qt::CopyAction : Qt::MoveAction, place.row, place.parent);
}

// Needs m_rowDrag to be set. The point and modifiers are stored so that scrollWhileDragging can
// repeat the step while the pointer rests.
void SidebarView::moveDrag(const QPoint &point, Qt::KeyboardModifiers modifiers)
{
    m_rowDrag->lastPoint = point;
    m_rowDrag->modifiers = modifiers;
    // Near the top or bottom edge the rows scroll under the held row.
    if (dragScrollStep(point) != 0) {
        if (!m_dragScroll.isActive())
            m_dragScroll.start();
    } else {
        m_dragScroll.stop();
    }
    const DropPlace place = dropPlace(point);
    const std::optional<SidebarDrop> drop = dropAt(point, m_rowDrag->page, modifiers & Qt::ControlModifier);
    // dropPlace finds a place for any row, but its indicator is shown only if the model accepts
    // the drop.
    m_dropIndicator = drop ? place.indicator : QRect();
    // The cursor follows what the drop would do and not the Ctrl key, so it shows a copy only
    // where the model makes one.
    viewport()->setCursor(!drop ? Qt::ForbiddenCursor : drop->copy ? Qt::DragCopyCursor : Qt::DragMoveCursor);
    viewport()->update();
}

// Negative scrolls up, positive down, and the pull grows with distance. With a margin of 16, y = 6
// gives -5 and y = 15 gives -1, as the minimum of 1 applies. Points outside the viewport, which
// the mouse grab delivers, pull harder still: y = -20 gives -18.
int SidebarView::dragScrollStep(const QPoint &point) const
{
    const int margin = autoScrollMargin();
    const int height = viewport()->height();
    if (point.y() < margin)
        return -std::max(1, (margin - point.y()) / 2);
    if (point.y() >= height - margin)
        return std::max(1, (point.y() - (height - margin)) / 2);
    return 0;
}

void SidebarView::scrollWhileDragging()
{
    // A tick can still arrive after the drag is over or the pointer has left the edge; step 0 then
    // stops the timer.
    const int step = m_rowDrag && m_rowDrag->started ? dragScrollStep(m_rowDrag->lastPoint) : 0;
    if (step == 0) {
        m_dragScroll.stop();
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    // A step of 5 with a single step of 20 scrolls by 25. The minimum of 1 keeps the rows moving
    // when the division rounds down to 0.
    const int amount = std::max(1, std::abs(step) * bar->singleStep() / 4);
    bar->setValue(bar->value() + (step > 0 ? amount : -amount));
    // The drop place under the held pointer moved with the rows.
    moveDrag(m_rowDrag->lastPoint, m_rowDrag->modifiers);
}

// Serves armed and started drags alike. The grab and the cursor are given back only if the drag
// had started, so that must be read before m_rowDrag is reset. Nothing is dropped here.
void SidebarView::endDrag()
{
    m_dragScroll.stop();
    if (m_rowDrag && m_rowDrag->started) {
        viewport()->releaseMouse();
        viewport()->unsetCursor();
    }
    m_rowDrag.reset();
    m_delegate->setDragged({});
    m_dropIndicator = {};
    viewport()->update();
}

void SidebarView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_rowDrag && m_rowDrag->started && event->button() == Qt::LeftButton) {
        // Worked out before endDrag, which discards the page id. The handler is called after it,
        // so that it finds no drag in progress if it changes the rows.
        const std::optional<SidebarDrop> drop = dropAt(viewport()->mapFromGlobal(event->globalPosition().toPoint()),
                                                       m_rowDrag->page, event->modifiers() & Qt::ControlModifier);
        endDrag();
        if (drop && m_callbacks.onDrop)
            m_callbacks.onDrop(*drop);
        return;
    }
    // The press never became a drag, so the release goes on to the base class as an ordinary
    // click.
    m_rowDrag.reset();
    QTreeView::mouseReleaseEvent(event);
}

void SidebarView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    // The keyboard's place: a ring around the current row while the outline has the focus.
    if (hasFocus() && currentIndex().isValid()) {
        const QRect row = visualRect(currentIndex());
        // The current index may lie inside a closed section, where visualRect is not valid and no
        // ring is drawn.
        if (row.isValid()) {
            // `ring` must go out of scope before the drop indicator's painter opens, since only
            // one painter can be active on a widget at a time.
            QPainter ring(viewport());
            ring.setRenderHint(QPainter::Antialiasing);
            QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
            ring.setPen(QPen(colour, 2));
            ring.setBrush(Qt::NoBrush);
            ring.drawRoundedRect(QRectF(viewport()->rect().left() + 6, row.top() + 1, viewport()->width() - 12,
                                        row.height() - 2),
                                 6, 6);
        }
    }
    if (m_dropIndicator.isNull())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    if (m_dropIndicator.height() <= 1)
        painter.drawLine(m_dropIndicator.topLeft(), m_dropIndicator.topRight());
    else
        painter.drawRoundedRect(m_dropIndicator, 4, 4);
}

} // namespace Tarvel

namespace Tarvel {

// Returns an empty function when nothing can be added; updateHover uses that to decide about the
// button, and mousePressEvent runs the result at once. The closures hold a plain `this`, so they
// must not be kept beyond the view's life.
std::function<void()> SidebarView::addAction(const QModelIndex &index) const
{
    const SidebarItem *item = m_model->itemAt(index);
    const auto &tree = m_model->state().lastTree();
    if (!item || !tree || m_model->state().unavailableReason() || item->isStarredRow)
        return {};
    if (item->id == SidebarIDs::pages()) {
        if (m_callbacks.onNewPage)
            return [this] { m_callbacks.onNewPage(std::nullopt); };
        return {};
    }
    if (item->isGroup)
        return {};
    const QString page = item->pageID;
    // A section takes a new page straight through onNewPage, while a plain page needs the newChild
    // operation and the rules' consent. performMenuAction makes the same split.
    if (item->isSection()) {
        if (m_callbacks.onNewPage)
            return [this, page] { m_callbacks.onNewPage(page); };
        return {};
    }
    if (m_callbacks.onPageOperation && m_rules.canHaveChildPages(page, *tree))
        return [this, page] { m_callbacks.onPageOperation(WindowPresentation::PageRequest::Kind::newChild, page); };
    return {};
}

// Offers follow from which callbacks and stores are set, so a view without a handler can't promise
// its action. The Starred group gets no entries and therefore no menu.
QList<SidebarMenuEntry> SidebarView::menuEntries(const QModelIndex &index) const
{
    const SidebarItem *item = m_model->itemAt(index);
    const auto &tree = m_model->state().lastTree();
    if (!item || !tree)
        return {};
    SidebarMenuContext context;
    context.canNewPage = bool(m_callbacks.onNewPage);
    context.canNewSection = bool(m_callbacks.onNewSection);
    context.canPageOperation = bool(m_callbacks.onPageOperation);
    context.canStar = m_starredStore != nullptr;
    context.unavailableReason = m_model->state().unavailableReason();
    if (item->id == SidebarIDs::pages())
        return SidebarRowMenu::forPagesGroup(*tree, context);
    if (item->isGroup)
        return {};
    // Stars are looked up by the root folder's local path and the page id, the same pair that
    // toggleStarred writes.
    if (m_starredStore)
        context.isStarred = m_starredStore->pages(tree->rootURL().toLocalFile()).contains(item->pageID);
    return SidebarRowMenu::forRow(*item, *tree, m_rules, context);
}

// Offers the enabled menu entries, plus Move Up and Move Down, which give assistive tools a way to
// reorder without dragging.
QList<SidebarView::AccessibilityAction> SidebarView::accessibilityActions(const QModelIndex &index)
{
    QList<AccessibilityAction> actions;
    const SidebarItem *item = m_model->itemAt(index);
    const auto &tree = m_model->state().lastTree();
    if (!item || !tree)
        return actions;
    // The caller may hold the actions longer than the view exists; the guarded pointer then turns
    // them into no-ops.
    QPointer<SidebarView> self(this);
    for (const SidebarMenuEntry &entry : menuEntries(index)) {
        if (entry.isSeparator() || !entry.enabled)
            continue;
        actions.append({entry.title, [self, entry] {
                            if (self)
                                self->performMenuAction(entry);
                        }});
    }
    if (m_model->state().unavailableReason() || m_model->state().isFiltered() || !m_callbacks.onPageOperation
        || item->isStarredRow || item->isGroup)
        return actions;
    // The page's place among its folder's entries, as the move operations count it.
    const std::optional<SidebarPageRules::Subject> subject = m_rules.subject(item->pageID, *tree);
    if (!subject || subject->isHome)
        return actions;
    const QStringList entries = m_rules.folderOrder(subject->parent, *tree);
    // Folder entries are bare names, so `guide/setup` is looked up as `setup`; an id without a
    // slash is used whole.
    const qsizetype at = entries.indexOf(item->pageID.section(u'/', -1));
    if (at < 0)
        return actions;
    using Kind = WindowPresentation::PageRequest::Kind;
    const QString page = item->pageID;
    // The callback is tested again when the action runs, because setCallbacks may have replaced it
    // since the list was made.
    auto move = [self, page](Kind kind) {
        return [self, page, kind] {
            if (self && self->m_callbacks.onPageOperation)
                self->m_callbacks.onPageOperation(kind, page);
        };
    };
    // In a folder of three, the first entry gets only Move Down and the last only Move Up; a lone
    // entry gets neither.
    if (at > 0)
        actions.append({tr("Move Up"), move(Kind::moveUp)});
    if (at + 1 < entries.size())
        actions.append({tr("Move Down"), move(Kind::moveDown)});
    return actions;
}

// Returns null when the row has no entries, so callers must test for it. Each action captures its
// entry by value and outlives the list built here.
QMenu *SidebarView::makeMenu(const QModelIndex &index, QWidget *parent)
{
    const QList<SidebarMenuEntry> entries = menuEntries(index);
    if (entries.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    for (const SidebarMenuEntry &entry : entries) {
        if (entry.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(entry.title);
        action->setEnabled(entry.enabled);
        if (entry.toolTip)
            action->setToolTip(*entry.toolTip);
        // Shows the key that keyPressEvent handles for renaming.
        if (entry.action == SidebarMenuEntry::Action::rename)
            action->setShortcut(QKeySequence(Qt::Key_Return));
        else if (entry.shortcutText)
            action->setShortcut(QKeySequence::fromString(*entry.shortcutText, QKeySequence::NativeText));
        action->setShortcutContext(Qt::WidgetShortcut); // shown only; the window's menus own the keys
        QPointer<SidebarView> self(this);
        connect(action, &QAction::triggered, this, [self, entry] {
            if (self)
                self->performMenuAction(entry);
        });
    }
    return menu;
}

void SidebarView::popUpMenu(const QModelIndex &index, const QPoint &globalPoint)
{
    QMenu *menu = makeMenu(index, this);
    if (!menu)
        return;
    // popup() returns at once, so the menu can't be deleted here and has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The item can't be null here: menuEntries gives a missing item no entries, and makeMenu would
    // have returned null.
    const bool highlights = !m_model->itemAt(index)->isGroup;
    if (highlights)
        m_delegate->setMenuTarget(index);
    QPointer<SidebarView> self(this);
    // Also runs when the menu is dismissed without a choice, so the row does not stay highlighted.
    connect(menu, &QMenu::aboutToHide, this, [self] {
        if (!self)
            return;
        self->m_delegate->setMenuTarget({});
        self->viewport()->update();
    });
    menu->popup(globalPoint);
}

void SidebarView::contextMenuEvent(QContextMenuEvent *event)
{
    popUpMenu(indexAt(event->pos()), event->globalPos());
}

void SidebarView::performMenuAction(const SidebarMenuEntry &entry)
{
    using Action = SidebarMenuEntry::Action;
    using Kind = WindowPresentation::PageRequest::Kind;
    // The tree is read when the action runs, not when the menu was built, as the inputs may have
    // changed while it was open. A page that is gone leaves `node` empty, and the file actions
    // then do nothing.
    const auto &tree = m_model->state().lastTree();
    const QString &page = entry.page;
    const std::optional<TreeNode> node = tree ? tree->node(page) : std::nullopt;
    const bool isSection = node && node->kind == TreeNode::Kind::section;
    auto operation = [&](Kind kind) {
        if (m_callbacks.onPageOperation)
            m_callbacks.onPageOperation(kind, page);
    };
    switch (entry.action) {
    case Action::separator:
        return;
    case Action::openInNewTab:
    case Action::openInNewWindow:
        if (m_callbacks.openElsewhere)
            m_callbacks.openElsewhere(page, entry.action == Action::openInNewTab ? OpenTarget::tab : OpenTarget::window);
        return;
    case Action::newPageAtTopLevel:
        if (m_callbacks.onNewPage)
            m_callbacks.onNewPage(std::nullopt);
        return;
    case Action::newSectionAtTopLevel:
        if (m_callbacks.onNewSection)
            m_callbacks.onNewSection(std::nullopt);
        return;
    case Action::newChildPage:
        // Sections go to the creation callback and anything else to a page operation, as with the
        // hover button.
        if (isSection) {
            if (m_callbacks.onNewPage)
                m_callbacks.onNewPage(page);
        } else {
            operation(Kind::newChild);
        }
        return;
    case Action::newSectionInRow:
        if (isSection) {
            if (m_callbacks.onNewSection)
                m_callbacks.onNewSection(page);
        } else {
            operation(Kind::newChildSection);
        }
        return;
    case Action::toggleSectionPage: operation(Kind::sectionPage); return;
    case Action::toggleHomePage: operation(Kind::homePage); return;
    case Action::rename: operation(Kind::rename); return;
    case Action::duplicate: operation(Kind::duplicate); return;
    case Action::move: operation(Kind::move); return;
    case Action::trash: operation(Kind::trash); return;
    case Action::toggleStarred: {
        if (!m_starredStore || !tree)
            return;
        const QString folder = tree->rootURL().toLocalFile();
        // The store decides the direction at this moment, whatever the entry's title said when the
        // menu opened.
        if (m_starredStore->pages(folder).contains(page))
            m_starredStore->unstar(folder, page);
        else
            m_starredStore->star(folder, page);
        m_starredStore->save();
        return;
    }
    // The clipboard takes ownership of the data, hence release().
    case Action::copyLink:
        // The page's link as Markdown text and in the page-link format a paste reads;
        // nothing for an untitled page or a section without a page.
        if (tree)
            if (const std::optional<PageOperationSubject> subject = PageOperationFlow::subject(page, *tree))
                QGuiApplication::clipboard()->setMimeData(
                    MenuRules::pageLinkData(subject->title, subject->page.file).release());
        return;
    case Action::copyFilePath:
        if (node && node->fileURL)
            QGuiApplication::clipboard()->setText(node->fileURL->toLocalFile());
        return;
    case Action::showInFileManager:
        // A node without a file, such as a section with no page, is shown by its path under the
        // root: root `/docs` and page `guide` give `/docs/guide`.
        if (node && node->fileURL)
            showInFileManager(node->fileURL->toLocalFile(), this);
        else if (node && tree)
            showInFileManager(tree->rootURL().toLocalFile() + QLatin1Char('/') + page, this);
        return;
    }
}

void SidebarView::updateHover(const QPoint &point)
{
    // A pointer outside the viewport or an inactive window counts as no hover, which also removes
    // buttons left from before.
    const QModelIndex index = viewport()->rect().contains(point) && window()->isActiveWindow() ? indexAt(point)
                                                                                               : QModelIndex();
    const SidebarItem *item = m_model->itemAt(index);
    // Only page rows and the Pages group have buttons.
    const bool hasButtons = item && (!item->isGroup || item->id == SidebarIDs::pages());
    const QModelIndex hover = hasButtons ? index : QModelIndex();
    const bool hasAdd = hover.isValid() && bool(addAction(hover));
    // Moves within one row end here, so the viewport is repainted only when the hover passes to
    // another row or to none.
    if (QPersistentModelIndex(hover) == m_delegate->hoverIndex())
        return;
    m_delegate->setHover(hover, hasAdd);
    viewport()->update();
}

void SidebarView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (m_rowDrag && (event->buttons() & Qt::LeftButton)) {
        if (!m_rowDrag->started) {
            // The distance is horizontal plus vertical travel: with a threshold of 10, moving 5
            // and 4 is still a click, while 6 and 4 starts the drag. Returning early keeps the
            // base class from treating the move as a selection.
            if ((point - m_rowDrag->pressPoint).manhattanLength() < QApplication::startDragDistance())
                return;
            m_rowDrag->started = true;
            // The grab brings moves and the release here even from outside the view, which is why
            // positions are mapped from global coordinates.
            viewport()->grabMouse();
            m_delegate->setDragged(m_model->indexOfID(m_rowDrag->page));
        }
        moveDrag(viewport()->mapFromGlobal(event->globalPosition().toPoint()), event->modifiers());
        return;
    }
    // A drag is still recorded but the left button is up, so its release was not seen here; it is
    // dropped without effect.
    if (m_rowDrag)
        endDrag();
    updateHover(point);
    QTreeView::mouseMoveEvent(event);
}

void SidebarView::leaveEvent(QEvent *event)
{
    m_delegate->setHover({}, false);
    viewport()->update();
    QTreeView::leaveEvent(event);
}

void SidebarView::scrollContentsBy(int dx, int dy)
{
    // The base class must move the rows first, because updateHover asks which row is now under the
    // pointer.
    QTreeView::scrollContentsBy(dx, dy);
    // A row that scrolls under a resting pointer takes the hover.
    if (viewport()->underMouse())
        updateHover(viewport()->mapFromGlobal(QCursor::pos()));
}

bool SidebarView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        // Only the hovered row has buttons to explain. Elsewhere the event falls through to the
        // base class, which can show the row's own tooltip.
        if (index.isValid() && index == m_delegate->hoverIndex()) {
            const QRect row(0, visualRect(index).top(), viewport()->width(), visualRect(index).height());
            switch (m_delegate->buttonAt(row, help->pos())) {
            case SidebarDelegate::Button::add:
                QToolTip::showText(help->globalPos(), tr("New Page"), viewport());
                return true;
            case SidebarDelegate::Button::more:
                QToolTip::showText(help->globalPos(), tr("Page actions"), viewport());
                return true;
            case SidebarDelegate::Button::none:
                break;
            }
        }
    }
    return QTreeView::viewportEvent(event);
}

} // namespace Tarvel
