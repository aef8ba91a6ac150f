#pragma once

#include <QPointF>

namespace Tarvel {

// A press that becomes either a click or a drag: the press/move/release state
// machine of the block handle and of media drags. Movement of more than `slop`
// from the press point starts the drag; Escape (cancel) ends a press or drag with
// nothing done. Pure logic: the widget feeds it its events.
class PressDrag
{
public:
    enum class State { idle, pressed, dragging };
    enum class Moved { ignored, started, dragged };
    enum class Released { none, click, drop };

    explicit PressDrag(double slop = 3.0) : m_slop(slop) {}

    State state() const { return m_state; }
    bool active() const { return m_state != State::idle; }
    bool dragging() const { return m_state == State::dragging; }
    QPointF start() const { return m_start; }
    QPointF last() const { return m_last; }

    void press(QPointF point);
    Moved move(QPointF point);
    // Release: a click when the press never became a drag, a drop when it did.
    Released release(QPointF point);
    // Escape or a lost grab: true when a drag was under way (it is undone).
    bool cancel();

private:
    double m_slop;
    State m_state = State::idle;
    QPointF m_start;
    QPointF m_last;
};

} // namespace Tarvel
