/*
 * Press arms the machine, moves past the slop turn the press into a drag, and release or cancel
 * returns it to idle while reporting what ended.
 */
#include "Preview/Pointer/PressDrag.h"

#include <QLineF>

namespace Tarvel {

void PressDrag::press(QPointF point)
{
    m_state = State::pressed;
    m_start = point;
    m_last = point;
}

PressDrag::Moved PressDrag::move(QPointF point)
{
    switch (m_state) {
    case State::idle: return Moved::ignored;
    case State::pressed:
        // Measured from the press point, so slow movement adds up; with a slop of 3, a distance of
        // exactly 3 is still a click.
        if (QLineF(m_start, point).length() <= m_slop)
            return Moved::ignored;
        m_state = State::dragging;
        m_last = point;
        return Moved::started;
    case State::dragging: m_last = point; return Moved::dragged;
    }
    return Moved::ignored;
}

PressDrag::Released PressDrag::release(QPointF point)
{
    // Kept because the call to move() below may change the state.
    const State was = m_state;
    if (was == State::pressed)
        move(point); // a release far from the press without moves between is still a drag
    const State now = m_state;
    m_state = State::idle;
    if (was == State::idle)
        return Released::none;
    if (now == State::dragging) {
        m_last = point;
        return Released::drop;
    }
    return Released::click;
}

bool PressDrag::cancel()
{
    const bool wasDragging = m_state == State::dragging;
    m_state = State::idle;
    return wasDragging;
}

} // namespace Tarvel
