#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QWidget;

namespace Tarvel {

class Clock;

// Scrolls the page under a drag held past the top or bottom of its visible part,
// faster the further the pointer is beyond the edge, and after each step posts a
// mouse move at the pointer to the view where the drag happens, so that the drag
// goes on over the revealed content while the mouse stands still. Ticks 60 times a
// second until stopped or until the left button is up. Lengths in pixels; only
// vertical scrolling. Main thread only.
class DragAutoscroll final : public QObject
{
    Q_OBJECT
public:
    explicit DragAutoscroll(QObject *parent = nullptr);
    DragAutoscroll(const Clock &clock, QObject *parent);

    // Starts (or starts again) for the view; the scroll area is the nearest one
    // around it that scrolls vertically.
    void start(QWidget *view);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // One timer period.
    void tick();

    // Points per second for a pointer d points beyond the visible edge (negative:
    // above): grows by 18 per point from 120, at most 4000, with the sign of d.
    static double speed(double overshoot);
    // The scroll origin after a tick of `elapsed` seconds (counted at most 0.1) for
    // a pointer at y, all in the scrolled content's coordinates, with the visible
    // part from `top` for `height` and `largest` the largest origin; none when the
    // pointer is within the visible part or the origin would move by less than 0.25.
    static std::optional<double> scrolledOrigin(double y, double top, double height, double largest, double elapsed);

    // Where the pointer is (global) and which buttons are held; the platform's by
    // default.
    std::function<QPoint()> pointer;
    std::function<Qt::MouseButtons()> buttons;

private:
    QAbstractScrollArea *scrollArea() const;

    const Clock &m_clock;
    QTimer m_timer;
    QPointer<QWidget> m_view;
    qint64 m_last = 0;
};

} // namespace Tarvel
