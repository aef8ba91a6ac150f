/*
 * Tracks the block under the pointer and lets the user move, copy or delete it or open a paragraph
 * below it. Pointer events seen by the event filter lead to updateAt, which finds the block's
 * character range, keeps it in m_block and places the handle and the plus beside it. The handle
 * turns mouse events into callbacks that show the drop line, drop the block or open the menu. The
 * actions start from m_block, and those that change the page hand an edit to the view. Hiding the
 * controls clears m_block, so an action must read it first.
 */
#include "Preview/View/BlockControls.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/BlockDeletion.h"
#include "Preview/Editing/BlockMoves.h"
#include "Preview/Editing/PageReturn.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace Tarvel {

namespace A = PageAttribute;

// The handle.

BlockHandleView::BlockHandleView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("blockHandle"));
    setFixedSize(14, 22);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tr("Drag to move · click for block actions"));
    setAccessibleName(tr("Block actions — drag to move"));
}

void BlockHandleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::PlaceholderText));
    const QPointF centre = QRectF(rect()).center();
    // Around the centre (7, 11) of the 14 by 22 handle this puts dots at x 4.5 and 9.5 and at y 6,
    // 11 and 16.
    for (double dx : {-2.5, 2.5}) {
        for (double dy : {-5.0, 0.0, 5.0})
            painter.drawEllipse(centre + QPointF(dx, dy), 1.2, 1.2);
    }
}

void BlockHandleView::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // never reaches the page below
    if (event->button() != Qt::LeftButton || m_gesture.active())
        return;
    m_gesture.press(event->globalPosition());
    // The handle takes no focus, so Escape reaches keyPressEvent only through this grab.
    // endGesture gives the keyboard back.
    grabKeyboard();
}

void BlockHandleView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // The callbacks get points in the parent's coordinates. The parent here is the view, not its
    // viewport, so BlockControls subtracts the viewport's position before it uses them.
    const QPoint inParent = parentWidget() ? parentWidget()->mapFromGlobal(event->globalPosition().toPoint())
                                           : event->globalPosition().toPoint();
    switch (m_gesture.move(event->globalPosition())) {
    case PressDrag::Moved::started:
        setCursor(Qt::ClosedHandCursor);
        if (onDragStart)
            onDragStart(inParent);
        // The move that starts the drag is reported as a drag move too, so the drop line shows at
        // once instead of waiting for the next mouse event.
        if (onDragMove)
            onDragMove(inParent);
        break;
    case PressDrag::Moved::dragged:
        if (onDragMove)
            onDragMove(inParent);
        break;
    case PressDrag::Moved::ignored: break;
    }
}

void BlockHandleView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint inParent = parentWidget() ? parentWidget()->mapFromGlobal(event->globalPosition().toPoint())
                                           : event->globalPosition().toPoint();
    // The outcome is taken and the keyboard given back before a callback runs: a click opens a
    // menu that needs the keys, and a drop may change the page.
    const PressDrag::Released outcome = m_gesture.release(event->globalPosition());
    endGesture();
    if (outcome == PressDrag::Released::click && onClick)
        onClick();
    else if (outcome == PressDrag::Released::drop && onDrop)
        onDrop(inParent);
}

void BlockHandleView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_gesture.active()) {
        // The gesture is cancelled before the callback, so code run from onCancel finds it over
        // and the later mouse release is not taken for a drop.
        m_gesture.cancel();
        endGesture();
        if (onCancel)
            onCancel();
        event->accept();
        return;
    }
    event->ignore();
}

bool BlockHandleView::event(QEvent *event)
{
    // A grab lost to another window or a hidden handle ends the gesture as Escape does.
    if ((event->type() == QEvent::Hide || event->type() == QEvent::UngrabMouse) && m_gesture.active()) {
        m_gesture.cancel();
        endGesture();
        if (onCancel)
            onCancel();
    }
    // The event still goes on to QWidget, which calls the paint, mouse and key handlers above.
    // Returning early would silence them.
    return QWidget::event(event);
}

void BlockHandleView::endGesture()
{
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    setCursor(Qt::OpenHandCursor);
}

// The controls.

BlockControls::BlockControls(PageTextView *view)
    // The handle and the plus stand in the column's margin, which lies outside the
    // viewport once the column is centred: they belong to the view itself.
    : QObject(view), m_view(view), m_handle(new BlockHandleView(view)),
      m_insert(new QToolButton(view)), m_dropLine(new QWidget(view->viewport()))
{
    setObjectName(QStringLiteral("blockControls"));
    m_handle->hide();
    m_insert->setObjectName(QStringLiteral("insertBelow"));
    m_insert->setText(QStringLiteral("+"));
    // Current icon themes hold only the symbolic form; without either the "+" shows.
    QIcon plus = QIcon::fromTheme(QStringLiteral("list-add"));
    if (plus.isNull())
        plus = QIcon::fromTheme(QStringLiteral("list-add-symbolic"));
    m_insert->setIcon(plus);
    m_insert->setToolButtonStyle(plus.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    m_insert->setAutoRaise(true);
    m_insert->setFixedSize(22, 22);
    m_insert->setFocusPolicy(Qt::NoFocus);
    m_insert->setCursor(Qt::ArrowCursor);
    m_insert->setToolTip(tr("Insert block below"));
    m_insert->setAccessibleName(tr("Insert block below"));
    m_insert->hide();
    m_dropLine->setObjectName(QStringLiteral("blockDropLine"));
    // The line lies on the viewport near the pointer and must not take mouse events meant for the
    // page.
    m_dropLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropLine->setAutoFillBackground(true);
    m_dropLine->setBackgroundRole(QPalette::Window); // not the viewport's Base
    QPalette accent = m_dropLine->palette();
    // The view's own highlight is cleared for its selection tint.
    accent.setColor(QPalette::Window, QApplication::palette(view).color(QPalette::Active, QPalette::Highlight));
    m_dropLine->setPalette(accent);
    m_dropLine->hide();

    connect(m_insert, &QToolButton::clicked, this, &BlockControls::insertBelow);
    m_handle->onPress = [this] { showMenu(); };
    m_handle->onClick = [this] { showMenu(); };
    m_handle->onDragMove = [this](QPoint point) {
        // From the view's coordinates to the viewport's, which dropTargetAt expects and in which
        // the line, a child of the viewport, is placed.
        point -= m_view->viewport()->pos();
        // The line is 2 tall around the target height and as wide as the column, at least 40. A
        // viewport 700 wide with the column at 80 gives 540; one 100 wide with the column at 40
        // would give 20 and gets 40.
        if (const auto target = dropTargetAt(point.y())) {
            m_dropLine->setGeometry(int(columnLeft()), target->second - 1,
                                    std::max(40, int(m_view->viewport()->width() - 2 * columnLeft())), 2);
            m_dropLine->show();
            m_dropLine->raise();
        } else {
            m_dropLine->hide();
        }
    };
    m_handle->onDrop = [this](QPoint point) {
        m_dropLine->hide();
        drop(point - m_view->viewport()->pos());
    };
    m_handle->onCancel = [this] { m_dropLine->hide(); };
    // The viewport reports pointer moves, the view its change to read-only, and the handle and the
    // plus tell when the pointer leaves them.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    m_handle->installEventFilter(this);
    m_insert->installEventFilter(this);
}

// The column's left edge in viewport coordinates: a margin of 80 scrolled sideways by 30 gives 50.
double BlockControls::columnLeft() const
{
    return m_view->document()->documentMargin() - m_view->horizontalScrollBar()->value();
}

// Characters drawn from one block share a source offset, so the block is found by walking both
// ways from the index while the offset stays the same. If characters 10 to 24 share one and 24 is
// the line feed, index 17 gives location 10 and length 14, without the feed. Empty text, or a
// character with no source offset, gives no block.
std::optional<PageEditing::CharacterRange> BlockControls::blockRangeAt(qsizetype index) const
{
    const AttributedText &text = m_view->cycle().text();
    if (text.isEmpty())
        return std::nullopt;
    // An index past the text, such as a caret position after the last character, is taken as the
    // last character.
    index = std::clamp<qsizetype>(index, 0, text.length() - 1);
    const std::optional<qint64> offset = sourceOffsetAtCharacter(index, text);
    if (!offset)
        return std::nullopt;
    qsizetype start = index;
    while (start > 0 && sourceOffsetAtCharacter(start - 1, text) == offset)
        --start;
    qsizetype end = index;
    while (end + 1 < text.length() && sourceOffsetAtCharacter(end + 1, text) == offset)
        ++end;
    const qsizetype feed = text.string().indexOf(QLatin1Char('\n'), end);
    end = feed >= 0 ? feed : text.length() - 1;
    return PageEditing::CharacterRange{start, std::max<qsizetype>(0, end - start)};
}

void BlockControls::updateAt(QPoint point)
{
    // During a drag or with the menu open the controls stay on their block, though the pointer
    // passes over others.
    if (m_handle->gesture().active() || (m_menu && m_menu->isVisible()))
        return;
    if (!m_view->cycle().editable() || m_view->isReadOnly() || !m_view->host()) {
        hide();
        return;
    }
    // A pointer in the margin is moved one pixel into the column, so that it finds the line beside
    // it and the controls can be reached without losing the block.
    const int index = m_view->cursorForPosition(QPoint(std::max(point.x(), int(columnLeft()) + 1), point.y())).position();
    const std::optional<PageEditing::CharacterRange> block = blockRangeAt(index);
    if (!block) {
        hide();
        return;
    }
    // The block's first and last lines: the pointer must be within 4 of them.
    QTextCursor first(m_view->document());
    first.setPosition(int(block->location));
    QTextCursor last(m_view->document());
    // The document's last cursor position is characterCount() - 1, and setPosition refuses a place
    // beyond it.
    last.setPosition(int(std::min<qsizetype>(block->end(), m_view->document()->characterCount() - 1)));
    const QRect top = m_view->cursorRect(first);
    const QRect bottom = m_view->cursorRect(last);
    // cursorForPosition gives the nearest character even for a point far from the text, so the
    // height is checked here. A block from 100 to 139 accepts heights from 96 to 143.
    if (point.y() < top.top() - 4 || point.y() > bottom.bottom() + 4) {
        hide();
        return;
    }
    m_block = block;
    // Centred on the first line up to 28 tall, 3 below the top of taller lines.
    const int y = int(std::lround(top.top() + std::min(top.height() / 2.0, 14.0) - 11));
    const int column = int(columnLeft());
    // The controls are children of the view while the column and y are in viewport coordinates, so
    // the viewport's position is added. The handle, 14 wide, ends 6 before the column; the plus,
    // 22 wide, ends 2 before the handle.
    const QPoint origin = m_view->viewport()->pos();
    m_handle->move(origin + QPoint(column - 20, y));
    m_insert->move(origin + QPoint(column - 44, y));
    m_handle->show();
    m_insert->show();
    m_handle->raise();
    m_insert->raise();
}

// Clears the block along with the widgets, so a callback that comes later finds nothing to act on.
void BlockControls::hide()
{
    m_block.reset();
    m_handle->hide();
    m_insert->hide();
}

// Looked up in the current page text on each call, so m_block has to be a range of that same text.
std::optional<qsizetype> BlockControls::blockOffset() const
{
    if (!m_block)
        return std::nullopt;
    return sourceOffsetAtCharacter(m_block->location, m_view->cycle().text());
}

// With blocks drawn from 10 to 50 and from 60 to 100, the middles are 30 and 80. A height of 25
// gives the first block's offset and a line at 6, 45 gives the second's and a line at 56, and 90
// gives the end of the bytes and a line at 104. Without a host or text there is no target.
std::optional<std::pair<qsizetype, int>> BlockControls::dropTargetAt(int y) const
{
    const AttributedText &text = m_view->cycle().text();
    const PageHost *host = m_view->host();
    if (!host || text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = host->documentBytes();
    // Each block's first line: drop before the first block whose middle lies below y.
    std::optional<qint64> previous;
    int lastBottom = 0;
    // Neighbouring spans with the same offset belong to one block. The first of them is measured
    // and the rest are skipped, so no drop lands inside a block.
    for (const auto &span : text.spans(A::sourceOffset)) {
        const std::optional<qint64> offset = sourceOffsetAtCharacter(span.start, text);
        if (!offset || offset == previous)
            continue;
        previous = offset;
        QTextCursor start(m_view->document());
        start.setPosition(int(std::min<qsizetype>(span.start, m_view->document()->characterCount() - 1)));
        QTextCursor end(m_view->document());
        end.setPosition(int(std::min<qsizetype>(span.end, m_view->document()->characterCount() - 1)));
        const QRect top = m_view->cursorRect(start);
        const QRect bottom = m_view->cursorRect(end);
        if ((top.top() + bottom.bottom()) / 2 > y)
            return std::make_pair(qsizetype(*offset), top.top() - 4);
        lastBottom = bottom.bottom();
    }
    return std::make_pair(qsizetype(bytes.size()), lastBottom + 4);
}

void BlockControls::drop(QPoint point)
{
    const std::optional<qsizetype> offset = blockOffset();
    // The target is worked out again from the release point rather than read from the drop line.
    const auto target = dropTargetAt(point.y());
    PageHost *host = m_view->host();
    if (!offset || !target || !host)
        return;
    const QByteArray bytes = host->documentBytes();
    // The move may give no edit; the drop then leaves the page as it was, without the beep that
    // moveBy sounds.
    if (auto edit = BlockMoves::moveBlock(*offset, target->first, bytes, m_view->cycle().editStyle().lineEnding,
                                          std::nullopt))
        m_view->commit(*edit);
}

void BlockControls::showMenu()
{
    if (!m_block)
        return;
    // An earlier menu may still exist. Deleting it later rather than now is necessary because this
    // call may come from one of its own events.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(m_view);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu acts on the block it was opened for, wherever the pointer goes meanwhile.
    const PageEditing::CharacterRange block = *m_block;
    // The actions read m_block, which may have been cleared or set to another block since the menu
    // opened, so the copy is put back just before the action runs.
    auto on = [this, block](void (BlockControls::*action)()) {
        return [this, block, action] {
            m_block = block;
            (this->*action)();
        };
    };
    m_menu->addAction(tr("Move Up"), this, on(&BlockControls::moveUp));
    m_menu->addAction(tr("Move Down"), this, on(&BlockControls::moveDown));
    m_menu->addSeparator();
    m_menu->addAction(tr("Copy"), this, on(&BlockControls::copyBlock));
    m_menu->addAction(tr("Delete"), this, on(&BlockControls::deleteBlock));
    m_menu->popup(m_handle->mapToGlobal(QPoint(0, m_handle->height())));
}

void BlockControls::moveBy(int direction)
{
    const std::optional<qsizetype> offset = blockOffset();
    PageHost *host = m_view->host();
    if (!offset || !host)
        return;
    const QString name = direction < 0 ? tr("Move Up") : tr("Move Down");
    // The edit cycle's parse of the page, kept across keys, is not made again.
    const std::shared_ptr<const PageSnapshot> snapshot = m_view->cycle().currentSnapshot();
    // No edit means the block cannot go that way, and the beep says so.
    if (auto edit = BlockMoves::moveBlockBy(*offset, direction, *snapshot->document, std::nullopt, name))
        m_view->commit(*edit);
    else
        QApplication::beep();
}

// Copies the block's Markdown source, not the text as drawn. The range counts bytes, so the piece
// is cut out first and decoded from UTF-8 afterwards.
void BlockControls::copyBlock()
{
    const std::optional<qsizetype> offset = blockOffset();
    PageHost *host = m_view->host();
    if (!offset || !host || !m_block)
        return;
    const QByteArray bytes = host->documentBytes();
    const MarkdownDocument document(bytes);
    if (auto block = PageEditing::blockAtCharacter(m_view->cycle().text(), m_block->location, document))
        QApplication::clipboard()->setText(QString::fromUtf8(bytes.mid(block->range.start, block->range.size())));
}

void BlockControls::deleteBlock()
{
    PageHost *host = m_view->host();
    if (!host || !m_block)
        return;
    const QByteArray bytes = host->documentBytes();
    const MarkdownDocument document(bytes);
    const auto block = PageEditing::blockAtCharacter(m_view->cycle().text(), m_block->location, document);
    if (!block)
        return;
    // The block and the blank lines after it.
    qsizetype end = block->range.end;
    // Going past the line ends keeps the gap before the block from doubling. In "A\n\nB" with A at
    // bytes 0 to 1, the end moves to 3 and "B" is left.
    while (end < bytes.size() && (bytes.at(end) == '\n' || bytes.at(end) == '\r'))
        ++end;
    ListEditing::Edit edit;
    edit.bytes = bytes.left(block->range.start) + bytes.mid(end);
    // The caret goes where the block began, which is the page's end if nothing followed it.
    edit.caret = std::min<qsizetype>(block->range.start, edit.bytes.size());
    edit.actionName = tr("Delete");
    // The commit replaces the text m_block refers to, so the range is dropped first.
    hide();
    m_view->commit(edit);
}

void BlockControls::insertBelow()
{
    PageHost *host = m_view->host();
    if (!host || !m_block || !m_view->cycle().editable()) {
        QApplication::beep();
        return;
    }
    // A position in the page text, not in the bytes, and read before hide() clears m_block.
    const qsizetype end = m_block->end();
    const std::optional<PageEditing::Change> change = PageEditing::openParagraph(
        end, m_view->cycle().text(), host->documentBytes(), m_view->cycle().bodyTypingAttributes());
    if (!change) {
        QApplication::beep();
        return;
    }
    hide();
    // The plus takes no focus itself, so the view is given it for typing in the new paragraph.
    m_view->setFocus(Qt::OtherFocusReason);
    m_view->apply(*change);
    // Called after the change is applied, so the caret position passed on is the one in the
    // changed text.
    if (m_view->hooks().onInsertMenu)
        m_view->hooks().onInsertMenu(m_view->textCursor().position());
}

// The filter watches and returns false throughout, so the widgets still get their events.
bool BlockControls::eventFilter(QObject *watched, QEvent *event)
{
    // While the view is being destroyed (down to a plain widget) nothing is handled.
    if (!qobject_cast<PageTextView *>(static_cast<QObject *>(m_view)))
        return false;
    // A view that stops being editable (preview) shows no controls, not even those
    // left standing from before.
    if (watched == m_view && event->type() == QEvent::ReadOnlyChange && m_view->isReadOnly()
        && !m_handle->gesture().active())
        hide();
    const bool onControl = watched == m_handle || watched == m_insert;
    if (watched != m_view->viewport() && !onControl)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        // Positions over the handle or the plus are in that widget's own coordinates and would
        // point updateAt at the wrong line.
        if (onControl)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // With a button down the user is dragging in the page, for instance to select text, and
        // the controls stay where they are.
        if (mouse->buttons() == Qt::NoButton)
            updateAt(mouse->position().toPoint());
        break;
    }
    case QEvent::Leave:
        // The pointer may be on its way between the page and the handle or the plus;
        // the widget it enters hears of it after this one is left.
        QTimer::singleShot(0, this, [this] {
            // A drag takes the pointer off the handle and the menu takes it elsewhere, yet both
            // still need the block.
            if (!m_handle->gesture().active() && !(m_menu && m_menu->isVisible()) && !m_handle->underMouse()
                && !m_insert->underMouse() && !m_view->viewport()->underMouse())
                hide();
        });
        break;
    default: break;
    }
    return false;
}

} // namespace Tarvel
