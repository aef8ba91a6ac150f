/*
 * Checks how wheel events are split between a wide table and the page around it. In a gesture with
 * phases the first events are held until the travel shows a direction, then handed over together,
 * and later ones follow the same route. Events without phases are decided one by one. The table of
 * cases runs through ScrollRouter, and the last tests call the lock and the delta function
 * directly.
 */
#include "Preview/Tables/ScrollAxisLock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tarvel;
using Route = ScrollAxisLock::Route;

namespace {

// One synthetic wheel event, numbered in arrival order.
struct Wheel
{
    Qt::ScrollPhase phase;
    double dx;
    double dy;
};

// Where each event went: (route, the events delivered with it).
struct Delivered
{
    Route route;
    QList<int> events;
    friend bool operator==(const Delivered &, const Delivered &) = default;
};

// GoogleTest finds this function through the argument's namespace and uses it in failure messages.
// A waiting route would print as "page", but the routing test never records one.
void PrintTo(const Delivered &delivered, std::ostream *out)
{
    *out << (delivered.route == Route::table ? "table" : "page") << " [";
    for (int event : delivered.events)
        *out << ' ' << event;
    *out << " ]";
}

struct RoutingCase
{
    const char *name;
    std::vector<Wheel> wheels;
    bool canScrollSideways;
    // The numbers are indexes into wheels, grouped as they were handed over.
    std::vector<Delivered> delivered;
};

constexpr auto none = Qt::NoScrollPhase;
constexpr auto begin = Qt::ScrollBegin;
constexpr auto update = Qt::ScrollUpdate;
constexpr auto end = Qt::ScrollEnd;
constexpr auto momentum = Qt::ScrollMomentum;

// In the first case a travel of (3, 0) still waits; event 2 makes it (3, 2), which decides for the
// table and releases 0, 1 and 2 together. Equal travel goes to the page, and so does a gesture
// that ends undecided. Momentum after the end keeps the route until the next begin.
const RoutingCase routingCases[] = {
    // Wayland and touchpads with phases: begin, updates, end.
    {"SidewaysGesture_HeldEventsReplayedToTable",
     {{begin, 0, 0}, {update, 3, 0}, {update, 0, 2}, {update, 5, 1}, {end, 0, 0}},
     true,
     {{Route::table, {0, 1, 2}}, {Route::table, {3}}, {Route::table, {4}}}},
    {"EvenTravel_PageTakesIt", {{begin, 0, 0}, {update, 2, 2}}, true, {{Route::page, {0, 1}}}},
    {"ShortGestureEnds_AllToPage", {{begin, 1, 0}, {update, 2, 0}, {end, 0, 0}}, true, {{Route::page, {0, 1, 2}}}},
    {"TableFits_SidewaysGoesToPage", {{begin, 0, 0}, {update, 6, 0}, {update, 6, 0}}, false,
     {{Route::page, {0, 1}}, {Route::page, {2}}}},
    {"MomentumFollowsTheLock", {{begin, 0, 0}, {update, 5, 0}, {end, 0, 0}, {momentum, 9, 1}, {momentum, 4, 0}},
     true,
     {{Route::table, {0, 1}}, {Route::table, {2}}, {Route::table, {3}}, {Route::table, {4}}}},
    {"MomentumWithoutLock_Page", {{momentum, 9, 0}}, true, {{Route::page, {0}}}},
    {"NextGestureDecidesAgain", {{begin, 0, 0}, {update, 5, 0}, {end, 0, 0}, {begin, 0, 0}, {update, 0, 5}}, true,
     {{Route::table, {0, 1}}, {Route::table, {2}}, {Route::page, {3, 4}}}},
    // X11 wheels and XInput2 scrolling: no phases, each event on its own.
    {"ClassicWheel_EachEventAlone", {{none, 3, 1}, {none, 1, 3}, {none, 3, 3}}, true,
     {{Route::table, {0}}, {Route::page, {1}}, {Route::page, {2}}}},
    {"ClassicWheel_TableFits", {{none, 3, 0}}, false, {{Route::page, {0}}}},
};

class ScrollRouting : public ::testing::TestWithParam<RoutingCase>
{
};

TEST_P(ScrollRouting, DeliversEveryEventOnceInOrder)
{
    const RoutingCase &row = GetParam();
    // One router takes the whole case, since the held events and the route live on between calls.
    ScrollRouter<int> router;
    std::vector<Delivered> delivered;
    for (int index = 0; index < int(row.wheels.size()); ++index) {
        const Wheel &wheel = row.wheels[size_t(index)];
        const auto delivery =
            router.route(index, ScrollAxisLock::Facts::of(wheel.phase), row.canScrollSideways, wheel.dx, wheel.dy);
        if (delivery.route == Route::wait) {
            EXPECT_TRUE(delivery.events.isEmpty());
            continue;
        }
        delivered.push_back({delivery.route, delivery.events});
    }
    EXPECT_EQ(delivered, row.delivered);
    // Each case ends decided or with an end event, so no event may be left behind.
    EXPECT_EQ(router.heldCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(ScrollAxisLock, ScrollRouting, ::testing::ValuesIn(routingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ScrollAxisLock, ClassicWheelLeavesTheLockAlone)
{
    ScrollAxisLock lock;
    EXPECT_EQ(lock.route(ScrollAxisLock::Facts::of(Qt::ScrollBegin), true, 1, 0), Route::wait);
    // The event without a phase goes to the page by its own delta. Its 9 is not added to the open
    // gesture, whose travel stays (1, 0).
    EXPECT_EQ(lock.route(ScrollAxisLock::Facts::of(Qt::NoScrollPhase), true, 0, 9), Route::page);
    EXPECT_FALSE(lock.locked);
    EXPECT_EQ(lock.travel, (ScrollAxisLock::Travel{1, 0}));
}

TEST(ScrollAxisLock, Deltas_PixelsFirstElseWheelAngle)
{
    EXPECT_EQ(scrollDelta(QPoint(3, -2), QPoint(0, 120)), QPointF(3, -2));
    // Without a pixel delta the wheel angle is divided by 8, so one notch of 120 gives 15.
    EXPECT_EQ(scrollDelta(QPoint(), QPoint(0, 120)), QPointF(0, 15));
}

} // namespace
