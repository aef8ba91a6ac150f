/*
 * Tests how a window handle combines the content's minimum size with a floor of 900 by 600, and
 * how it lifts that floor for a while. FakeWindow reports every size change back to the handle,
 * including those the handle makes itself, so the handle must tell its own writes from the
 * content's requests. Suspensions end on a manual scheduler, which lets the tests look at the last
 * millisecond before a restore.
 */
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Tarvel/Window/WindowHandle.h"

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// A window that reports every change of its content minimum back to the handle, as
// the real window's observation does; `assignments` counts the handle's own writes.
class FakeWindow final : public MinimumSizeWindow
{
public:
    QSizeF contentMinSize() const override { return size; }
    void setContentMinSize(const QSizeF &newSize) override
    {
        // Stored before the report, because the handle may read contentMinSize() while it is being
        // told of the change.
        size = newSize;
        ++assignments;
        if (handle)
            handle->minimumDidChange();
    }
    // The content asks for a minimum of its own.
    void request(const QSizeF &newSize)
    {
        // Goes around setContentMinSize() so that `assignments` stays a count of the handle's
        // writes. The handle pointer must be set before this is called.
        size = newSize;
        handle->minimumDidChange();
    }

    QSizeF size;
    int assignments = 0;
    WindowHandle *handle = nullptr;
};

class Handle : public testing::Test
{
protected:
    void SetUp() override
    {
        // The pointer is set before bind(), so the very first write already echoes back into the
        // handle.
        window->handle = &handle;
        window->size = QSizeF(700, 500);
        handle.bind(window);
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    WindowHandle handle{scheduler};
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
};

struct FloorCase
{
    const char *name;
    QSizeF requested;
    QSizeF expected;
};

class MinimumFloor : public testing::TestWithParam<FloorCase>
{
};

TEST_P(MinimumFloor, CombinesContentRequestWithTheFloor)
{
    WindowHandle handle;
    auto window = std::make_shared<FakeWindow>();
    window->handle = &handle;
    window->size = GetParam().requested;
    handle.bind(window);
    EXPECT_EQ(window->size, GetParam().expected);
}

// Each dimension takes the larger of request and floor on its own: 1000 by 400 becomes 1000 by
// 600.
INSTANTIATE_TEST_SUITE_P(Cases, MinimumFloor,
                         testing::Values(FloorCase{"Smaller", {700, 500}, {900, 600}},
                                         FloorCase{"WiderLower", {1000, 400}, {1000, 600}},
                                         FloorCase{"Larger", {1200, 800}, {1200, 800}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Handle, OwnAssignment_EchoChangesNothing)
{
    EXPECT_EQ(window->size, QSizeF(900, 600));
    EXPECT_EQ(window->assignments, 1);
    // The echo of 900 by 600 must not be taken for a request of the content, or lifting the floor
    // later would have nothing smaller to go back to.
    EXPECT_EQ(handle.requestedMinimum(), QSizeF(700, 500));
}

TEST_F(Handle, OverlappingSuspensions_OnlyTheNewestRestores)
{
    // This suspension would end at 450. The next one starts at 200 and ends at 650, so the checks
    // fall at 450, 649 and 650.
    handle.suspendMinimumSize(450);
    EXPECT_EQ(window->size, QSizeF(700, 500));
    scheduler.advance(200);
    handle.suspendMinimumSize(450);
    scheduler.advance(250); // the first suspension's time is up
    EXPECT_EQ(window->size, QSizeF(700, 500));
    scheduler.advance(199);
    EXPECT_EQ(window->size, QSizeF(700, 500));
    scheduler.advance(1);
    EXPECT_EQ(window->size, QSizeF(900, 600));
    EXPECT_EQ(handle.suspension(), 0);
}

TEST_F(Handle, ContentRequestDuringSuspension_IsAppliedWhenItEnds)
{
    handle.sidebarWillToggle();
    window->request(QSizeF(1000, 300));
    EXPECT_EQ(window->size, QSizeF(1000, 300)); // not combined with the floor yet
    scheduler.advance(WindowHandle::sidebarToggleSuspension);
    // The request made meanwhile was remembered: its width of 1000 stays and its height of 300 is
    // raised to the floor.
    EXPECT_EQ(window->size, QSizeF(1000, 600));
}

TEST(HandleWithoutWindow, Suspension_DoesNothingAndKeepsTheToken)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    WindowHandle handle(scheduler);
    handle.suspendMinimumSize(450);
    // No window is bound, so no suspension is counted and the token stays at 0.
    EXPECT_EQ(handle.suspension(), 0);
    auto window = std::make_shared<FakeWindow>();
    window->handle = &handle;
    handle.bind(window);
    // The test held the only shared pointer. The handle does not keep the window alive and must
    // find it gone.
    window.reset(); // closed
    handle.suspendMinimumSize(450);
    EXPECT_EQ(handle.suspension(), 0);
    // A timer left behind here would later try to restore the size of a window that no longer
    // exists.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

} // namespace
