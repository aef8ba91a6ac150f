#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>

#include <cmath>
#include <optional>
#include <utility>

namespace Tarvel {

// Decides, once per touchpad gesture, whether a scroll over a table scrolls the table
// sideways or the page around it: after 4 points of travel, or at the gesture's end.
// Wheel events without phases are decided one by one; momentum follows its gesture.
struct ScrollAxisLock
{
    enum class Route { wait, table, page };

    // What the decision reads of one wheel event.
    struct Facts
    {
        bool begins = false;   // the gesture starts
        bool ends = false;     // the gesture ends or is cancelled
        bool phased = false;   // from a device that reports gesture phases
        bool momentum = false; // coasting after the fingers left

        // Qt reports phases only where the platform has them (Wayland and some
        // touchpads begin, update and end; X11 wheels and XInput2 scrolling have none).
        static Facts of(Qt::ScrollPhase phase)
        {
            Facts facts;
            facts.begins = phase == Qt::ScrollBegin;
            facts.ends = phase == Qt::ScrollEnd;
            facts.momentum = phase == Qt::ScrollMomentum;
            facts.phased = phase != Qt::NoScrollPhase;
            return facts;
        }
    };

    struct Travel
    {
        double width = 0;
        double height = 0;
        friend bool operator==(const Travel &, const Travel &) = default;
    };

    static constexpr double decidingTravel = 4;

    std::optional<Route> locked; // table or page, once decided
    Travel travel;               // of the undecided gesture

    Route route(const Facts &facts, bool canScrollSideways, double dx, double dy)
    {
        if (!facts.phased)
            return canScrollSideways && std::abs(dy) < std::abs(dx) ? Route::table : Route::page;
        if (facts.begins) {
            locked.reset();
            travel = {};
        }
        if (locked)
            return *locked;
        if (facts.momentum)
            return Route::page;
        travel.width += std::abs(dx);
        travel.height += std::abs(dy);
        if (travel.width + travel.height >= decidingTravel) {
            locked = travel.width > travel.height && canScrollSideways ? Route::table : Route::page;
            return *locked;
        }
        if (facts.ends) {
            locked = Route::page;
            return Route::page;
        }
        return Route::wait;
    }
};

// The scroll deltas in points of a wheel event: the pixel deltas where the device
// gives them, else the wheel's angle (15 points a notch).
inline QPointF scrollDelta(QPoint pixelDelta, QPoint angleDelta)
{
    if (!pixelDelta.isNull())
        return QPointF(pixelDelta);
    return QPointF(angleDelta) / 8.0;
}

// The events of a scroll view over a table: held while the lock waits, then handed,
// in arrival order and followed by the deciding event, to the table or the page.
template<class Event>
class ScrollRouter
{
public:
    struct Delivery
    {
        ScrollAxisLock::Route route = ScrollAxisLock::Route::wait;
        QList<Event> events; // empty while waiting
    };

    Delivery route(Event event, const ScrollAxisLock::Facts &facts, bool canScrollSideways, double dx, double dy)
    {
        if (facts.begins)
            m_held.clear();
        const ScrollAxisLock::Route route = m_lock.route(facts, canScrollSideways, dx, dy);
        if (route == ScrollAxisLock::Route::wait) {
            m_held.append(std::move(event));
            return {route, {}};
        }
        Delivery delivery{route, std::exchange(m_held, {})};
        delivery.events.append(std::move(event));
        return delivery;
    }

    const ScrollAxisLock &lock() const { return m_lock; }
    qsizetype heldCount() const { return m_held.size(); }

private:
    ScrollAxisLock m_lock;
    QList<Event> m_held;
};

} // namespace Tarvel
