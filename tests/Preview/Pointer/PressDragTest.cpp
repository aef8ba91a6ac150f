/*
 * Checks how PressDrag tells a click from a drag. A gesture runs from press through moves to
 * release or cancel, and the object keeps its state between these calls, so their order matters.
 */
#include "Preview/Pointer/PressDrag.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tarvel;

namespace {

struct GestureCase
{
    const char *name;
    std::vector<QPointF> moves; // after a press at the origin
    QPointF release;
    PressDrag::Released outcome;
};

TEST(PressDrag, ClickUnderTheSlopAndDragBeyondIt)
{
    // The limit of 3 is inclusive: (3, 0) is still a click, (2, 2) is about 2.8 away and (4, 0) is
    // a drag. Once a drag has started, coming back to the origin does not make it a click again.
    const GestureCase cases[] = {
        {"still", {}, {0, 0}, PressDrag::Released::click},
        {"twoPixels", {{1, 1}, {2, 0}}, {2, 0}, PressDrag::Released::click},
        {"exactlyThree", {{3, 0}}, {3, 0}, PressDrag::Released::click},
        {"diagonalUnderThree", {{2, 2}}, {2, 2}, PressDrag::Released::click},
        {"fourPixels", {{4, 0}}, {4, 0}, PressDrag::Released::drop},
        {"wentAwayAndCameBack", {{0, 10}, {0, 0}}, {0, 0}, PressDrag::Released::drop},
        {"releasedFarWithoutMoves", {}, {0, 40}, PressDrag::Released::drop},
    };
    for (const GestureCase &c : cases) {
        PressDrag drag;
        drag.press({0, 0});
        for (QPointF point : c.moves)
            drag.move(point);
        // The release point counts as well, so a far release without a single move is a drop.
        EXPECT_EQ(drag.release(c.release), c.outcome) << c.name;
        EXPECT_FALSE(drag.active()) << c.name;
    }
}

TEST(PressDrag, ReportsTheStartOnceThenEachMove)
{
    PressDrag drag;
    drag.press({10, 10});
    EXPECT_EQ(drag.move({12, 10}), PressDrag::Moved::ignored);
    EXPECT_EQ(drag.move({10, 15}), PressDrag::Moved::started);
    EXPECT_EQ(drag.move({10, 16}), PressDrag::Moved::dragged);
    EXPECT_EQ(drag.last(), QPointF(10, 16));
    EXPECT_EQ(drag.start(), QPointF(10, 10));
}

TEST(PressDrag, EscapeEndsTheGestureWithNothingToDo)
{
    PressDrag drag;
    drag.press({0, 0});
    drag.move({0, 20});
    // A drag was under way, so cancel tells true; below, a press without movement gives false, yet
    // its release is swallowed too.
    EXPECT_TRUE(drag.cancel());
    // The release that follows Escape is neither a click nor a drop.
    EXPECT_EQ(drag.release({0, 20}), PressDrag::Released::none);
    EXPECT_EQ(drag.move({0, 30}), PressDrag::Moved::ignored);

    drag.press({0, 0});
    EXPECT_FALSE(drag.cancel());
    EXPECT_EQ(drag.release({0, 0}), PressDrag::Released::none);
}

} // namespace
