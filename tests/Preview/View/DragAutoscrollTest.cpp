/*
 * Checks scrolling during a drag on two levels: the arithmetic that turns a pointer position and
 * an elapsed time into a new origin, and a DragAutoscroll that moves a real QScrollArea. The
 * second test advances a ManualClock and calls tick itself, with the pointer and the held buttons
 * supplied by lambdas, so the distance scrolled is exact.
 */
#include "Preview/View/DragAutoscroll.h"

#include "Platform/Clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

struct SpeedCase
{
    const char *name;
    double y;       // the pointer, in content coordinates
    double top;     // the visible part starts here, 500 high
    double largest; // the largest origin
    double elapsed;
    // Empty when the tick must leave the view alone: the pointer is inside or on an edge, or the
    // origin already stands at its limit.
    std::optional<double> origin;
};

class AutoscrollSteps : public testing::TestWithParam<SpeedCase>
{
};

TEST_P(AutoscrollSteps, TheOriginMovesFasterTheFurtherThePointerIsBeyondTheEdge)
{
    const SpeedCase &c = GetParam();
    const std::optional<double> origin = DragAutoscroll::scrolledOrigin(c.y, c.top, 500, c.largest, c.elapsed);
    // Asserted first, since the comparison below dereferences both optionals. FarBelowAfterAStall,
    // for one, gives 100 + 4000 * 0.1 = 500 although two seconds passed.
    ASSERT_EQ(origin.has_value(), c.origin.has_value());
    if (origin)
        EXPECT_NEAR(*origin, *c.origin, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoscrollSteps,
    testing::Values(
        // 10 below: 300 points a second, 5 points in a tick at 60 Hz.
        SpeedCase{"TenPointsBelow", 610, 100, 5000, 1.0 / 60, 105},
        SpeedCase{"TenPointsAbove", 90, 100, 5000, 1.0 / 60, 95},
        // 300 below: the cap of 4000, and a stall counts 0.1 s at most.
        SpeedCase{"FarBelowAfterAStall", 900, 100, 5000, 2.0, 500},
        SpeedCase{"OnTheEdge", 600, 100, 5000, 1.0 / 60, std::nullopt},
        SpeedCase{"Inside", 300, 100, 5000, 1.0 / 60, std::nullopt},
        SpeedCase{"AboveAtTheTop", -20, 0, 5000, 1.0 / 60, std::nullopt},
        SpeedCase{"BelowAtTheBottom", 1600, 1000, 1000, 1.0 / 60, std::nullopt},
        SpeedCase{"NearTheBottomStopsThere", 1600, 998, 1000, 1.0 / 60, 1000},
        SpeedCase{"ADocumentShorterThanTheView", 560, 0, 0, 1.0 / 60, std::nullopt}),
    [](const testing::TestParamInfo<SpeedCase> &info) { return std::string(info.param.name); });

TEST(DragAutoscroll, SpeedGrowsWithTheDistanceUpToTheCap)
{
    EXPECT_DOUBLE_EQ(DragAutoscroll::speed(10), 300);
    EXPECT_DOUBLE_EQ(DragAutoscroll::speed(-10), -300);
    EXPECT_DOUBLE_EQ(DragAutoscroll::speed(300), 4000);
}

// Counts the synthetic moves posted to it.
class MoveCounter final : public QWidget
{
public:
    using QWidget::QWidget;
    int moves = 0;
    QPointF last;

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        ++moves;
        last = event->position();
    }
};

TEST(DragAutoscroll, ATickBelowTheViewScrollsAndPostsADragUntilTheButtonIsUp)
{
    QScrollArea area;
    area.resize(300, 200);
    auto *content = new QWidget;
    content->resize(280, 2000);
    area.setWidget(content);
    auto *view = new MoveCounter(content);
    view->setGeometry(0, 0, 280, 2000);
    area.show();
    // Lets the layout settle, so that the viewport's height and the scroll range are real before
    // they are used.
    QApplication::processEvents();

    ManualClock clock;
    DragAutoscroll autoscroll(clock, nullptr);
    Qt::MouseButtons held = Qt::LeftButton;
    const QPoint below = area.viewport()->mapToGlobal(QPoint(50, area.viewport()->height() + 10));
    autoscroll.pointer = [&] { return below; };
    // Captured by reference: the change of held further down reaches the next tick.
    autoscroll.buttons = [&] { return held; };
    autoscroll.start(view);
    ASSERT_TRUE(autoscroll.isRunning());
    clock.advance(100);
    autoscroll.tick();
    // 300 points a second for 0.1 s.
    EXPECT_EQ(area.verticalScrollBar()->value(), 30);
    // The move is posted, not sent, and arrives with the event loop. Its position is compared
    // after the scroll, so it counts the 30 points the view has moved up.
    QApplication::processEvents();
    EXPECT_EQ(view->moves, 1);
    EXPECT_EQ(view->last, QPointF(view->mapFromGlobal(below)));

    held = Qt::NoButton;
    // The pointer is still below the view; the released button alone ends the run and leaves the
    // bar at 30.
    clock.advance(16);
    autoscroll.tick();
    EXPECT_FALSE(autoscroll.isRunning());
    EXPECT_EQ(area.verticalScrollBar()->value(), 30);
}

} // namespace
} // namespace Tarvel
