/*
 * Turns a drag held outside the viewport into steady scrolling. start() remembers the view and
 * arms the timer; each tick measures the time since the one before, asks scrolledOrigin() for the
 * new origin and moves the scroll bar, then posts a mouse move to the view. The run ends by itself
 * once the view is gone or hidden, no scroll area is found or the left button is up.
 */
#include "Preview/View/DragAutoscroll.h"

#include "Platform/Clock.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

namespace Tarvel {

DragAutoscroll::DragAutoscroll(QObject *parent) : DragAutoscroll(Clock::system(), parent) {}

DragAutoscroll::DragAutoscroll(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    pointer = [] { return QCursor::pos(); };
    buttons = [] { return QGuiApplication::mouseButtons(); };
    m_timer.setInterval(1000 / 60);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DragAutoscroll::tick);
    m_last = m_clock.monotonicMilliseconds();
}

void DragAutoscroll::start(QWidget *view)
{
    m_timer.stop();
    if (!QCoreApplication::instance())
        return;
    m_view = view;
    // Time that passed before the start must not count as scrolling time in the first tick.
    m_last = m_clock.monotonicMilliseconds();
    m_timer.start();
}

void DragAutoscroll::stop()
{
    m_timer.stop();
}

double DragAutoscroll::speed(double overshoot)
{
    // 10 pixels beyond the edge give 10 * 18 + 120 = 300 per second; the cap is reached at about
    // 216 pixels.
    const double magnitude = std::min(std::abs(overshoot) * 18 + 120, 4000.0);
    return overshoot < 0 ? -magnitude : magnitude;
}

std::optional<double> DragAutoscroll::scrolledOrigin(double y, double top, double height, double largest,
                                                     double elapsed)
{
    double overshoot = 0;
    if (y < top)
        overshoot = y - top;
    else if (y > top + height)
        overshoot = y - (top + height);
    if (overshoot == 0)
        return std::nullopt;
    // At 300 per second a tick of 0.016 s moves 4.8, so top 100 becomes 104.8. A tick that comes 2
    // s late counts as 0.1 s and moves 30, not 600.
    const double step = std::min(elapsed, 0.1) * speed(overshoot);
    // A negative largest counts as 0, so content shorter than the viewport stays at its start.
    const double target = std::min(std::max(top + step, 0.0), std::max(largest, 0.0));
    if (std::abs(target - top) < 0.25)
        return std::nullopt;
    return target;
}

QAbstractScrollArea *DragAutoscroll::scrollArea() const
{
    // A table's own sideways scroller does not scroll vertically: the page around it does.
    for (QWidget *widget = m_view; widget; widget = widget->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
            if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                return area;
    return nullptr;
}

void DragAutoscroll::tick()
{
    const qint64 now = m_clock.monotonicMilliseconds();
    const double elapsed = double(now - m_last) / 1000;
    m_last = now;
    QAbstractScrollArea *area = scrollArea();
    if (!m_view || !m_view->window() || !m_view->isVisible() || !area || !(buttons() & Qt::LeftButton)) {
        stop();
        return;
    }
    const QPoint global = pointer();
    QScrollBar *bar = area->verticalScrollBar();
    const double top = bar->value();
    const double y = area->viewport()->mapFromGlobal(global).y() + top;
    const std::optional<double> origin =
        scrolledOrigin(y, top, area->viewport()->height(), bar->maximum(), elapsed);
    if (!origin)
        return;
    // The bar holds whole pixels: 104.8 becomes 105, and a target that rounds to the present value
    // moves nothing.
    const int value = int(std::lround(*origin));
    if (value == bar->value())
        return;
    bar->setValue(value);
    QWidget *view = m_view;
    // The event queue owns the event once it is posted, so it must be on the heap and is not
    // deleted here.
    auto *moved = new QMouseEvent(QEvent::MouseMove, view->mapFromGlobal(QPointF(global)),
                                  view->window()->mapFromGlobal(QPointF(global)), QPointF(global), Qt::NoButton,
                                  Qt::LeftButton, QGuiApplication::keyboardModifiers());
    QCoreApplication::postEvent(view, moved);
}

} // namespace Tarvel
