/*
 * Keeps a thin bar blinking over a scroll area and repaints only where it was and where it is. The
 * restart method sets the shown state and the timer, each timeout flips that state, and both end
 * in refresh, which only requests an update. The bar is drawn later, when the view calls paint,
 * which also records the rectangle that the next refresh has to erase.
 */
#include "SourceEditor/StandardCaret.h"

#include <QAbstractScrollArea>
#include <QPainter>

#include <cmath>

namespace Tarvel {

StandardCaret::StandardCaret(QAbstractScrollArea *view, Source source)
    : QObject(view), m_view(view), m_source(std::move(source))
{
    m_timer.setInterval(blinkIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_shown = !m_shown;
        refresh();
    });
}

bool StandardCaret::isActive() const
{
    if (!m_view)
        return false;
    return (assumesActive || m_view->hasFocus()) && m_source.isInteractive() && !m_source.hasSelection();
}

QRectF StandardCaret::barRect() const
{
    if (!m_view)
        return {};
    const QRect cursor = m_source.cursorRect();
    // Centred on the platform's caret, edges on whole device pixels.
    const double ratio = m_view->devicePixelRatioF();
    const auto toPixel = [ratio](double value) { return std::round(value * ratio) / ratio; };
    // A cursor of width 0 at 10 gives 9.25, floored to 9; the right edge, 10.5, then rounds to 11
    // at ratio 1 and stays at 2.
    const double left = std::floor(cursor.left() + (cursor.width() - width) / 2);
    return QRectF(QPointF(toPixel(left), toPixel(cursor.top())),
                  QPointF(toPixel(left + width), toPixel(cursor.top() + cursor.height())));
}

void StandardCaret::restart()
{
    if (!isActive()) {
        m_timer.stop();
        m_shown = false;
    } else {
        m_shown = true;
        // Starting a running timer begins its interval again, so the bar stays visible for a full
        // period after each caret move.
        m_timer.start();
    }
    refresh();
}

void StandardCaret::refresh()
{
    if (!m_view)
        return;
    // Where the bar was and where it is now.
    m_view->viewport()->update(m_painted.toAlignedRect().adjusted(-1, -1, 1, 1));
    m_view->viewport()->update(barRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

void StandardCaret::paint(QPainter &painter)
{
    if (!m_view)
        return;
    m_painted = barRect();
    if (isShown())
        painter.fillRect(m_painted, m_view->palette().color(QPalette::Text));
}

} // namespace Tarvel
