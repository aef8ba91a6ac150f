/*
 * A frameless window that holds one content widget and hangs under a rectangle of another widget.
 * showUnder() stores the anchor and places the window, and event() places it again whenever the
 * content changes its size. However it gets hidden, hideEvent() announces it once, unless
 * closeQuietly() was used, and then closes it, which deletes it.
 */
#include "Preview/View/Links/LinkPopover.h"

#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

// A Qt::Popup takes the input and closes on a press outside; the tooltip kind leaves focus and
// typing where they are.
Qt::WindowFlags flagsFor(LinkPopover::Behaviour behaviour)
{
    if (behaviour == LinkPopover::Behaviour::transient)
        return Qt::Popup | Qt::FramelessWindowHint;
    return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
}

} // namespace

LinkPopover::LinkPopover(Behaviour behaviour, QWidget *content, QWidget *parent)
    : QFrame(parent ? parent->window() : nullptr, flagsFor(behaviour)), m_behaviour(behaviour), m_content(content)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    if (behaviour == Behaviour::semiTransient) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    // Ties the window to its content's size hint, so a new pane resizes it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

void LinkPopover::showUnder(QWidget *view, const QRect &rect)
{
    m_anchorView = view;
    m_anchor = rect;
    // Comes before place(), which reads the window's width and height.
    adjustSize();
    place();
    show();
}

void LinkPopover::place()
{
    if (!m_anchorView)
        return;
    const QPoint below = m_anchorView->mapToGlobal(m_anchor.bottomLeft() + QPoint(0, 1));
    const QPoint above = m_anchorView->mapToGlobal(m_anchor.topLeft());
    QPoint at = below;
    if (const QScreen *screen = m_anchorView->screen()) {
        const QRect available = screen->availableGeometry();
        // With the screen ending at 799, a popover 150 high at y 701 would reach 851; it moves
        // above an anchor starting at 680, to 530. If neither side has room it stays below.
        if (below.y() + height() > available.bottom() && above.y() - height() >= available.top())
            at.setY(above.y() - height());
        // The inner maximum keeps the upper bound from falling under the lower one, which
        // std::clamp requires, when the popover is wider than the screen.
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - width())));
    }
    move(at);
}

void LinkPopover::closeQuietly()
{
    m_quiet = true;
    close();
}

bool LinkPopover::event(QEvent *event)
{
    // The content grew or shrank: the popover keeps its place under the anchor.
    if (event->type() == QEvent::Resize && isVisible() && m_anchorView) {
        const bool handled = QFrame::event(event);
        place();
        return handled;
    }
    return QFrame::event(event);
}

void LinkPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (!m_quiet) {
        // Set before the signal, so a handler that closes the popover can't cause a second one.
        m_quiet = true; // once
        Q_EMIT dismissed();
    }
    // A plain hide() doesn't trigger WA_DeleteOnClose; closing does.
    close();
}

} // namespace Tarvel
