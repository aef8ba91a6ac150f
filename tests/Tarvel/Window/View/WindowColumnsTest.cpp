/*
 * Tests how the three-column splitter and the window presentation keep each other up to date.
 * Commands on the presentation show and hide columns, while drags and resizes on the widget side
 * flow back into it. The same presentation and window handle share one manual scheduler, so the
 * settling of widths and the suspended minimum size can be stepped through exactly. The labels
 * stand in for the real sidebar, page and inspector.
 */
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Tarvel/Window/View/WidgetMinimumSize.h"
#include "Tarvel/Window/View/WindowColumns.h"
#include "Tarvel/Window/WindowHandle.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QApplication>
#include <QLabel>
#include <QSplitterHandle>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvel;
using Visibility = WindowPresentation::ColumnVisibility;

namespace {

class Columns : public testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(1440, 800);
        minimumSize = std::make_shared<WidgetMinimumSize>(&window, &handle);
        handle.bind(minimumSize);
        columns = new WindowColumns(&presentation, &handle, new QLabel(QStringLiteral("sidebar")),
                                    new QLabel(QStringLiteral("page")), new QLabel(QStringLiteral("inspector")),
                                    &window);
        // The window has no layout, so nothing else would give the columns the window's size.
        columns->resize(window.size());
        window.show();
        QApplication::processEvents();
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    WindowPresentation presentation{scheduler};
    WindowHandle handle{scheduler};
    QWidget window;
    std::shared_ptr<WidgetMinimumSize> minimumSize;
    WindowColumns *columns = nullptr;
};

TEST_F(Columns, VisibilityFollowsThePresentation)
{
    EXPECT_TRUE(columns->sidebar()->isVisible());
    EXPECT_FALSE(columns->inspector()->isVisible());
    presentation.togglePageInfo();
    EXPECT_TRUE(columns->inspector()->isVisible());
    presentation.enterFocusMode();
    EXPECT_FALSE(columns->sidebar()->isVisible());
    EXPECT_FALSE(columns->inspector()->isVisible());
    presentation.exitFocusMode();
    EXPECT_TRUE(columns->sidebar()->isVisible());
    EXPECT_TRUE(columns->inspector()->isVisible());
}

TEST_F(Columns, TogglingTheSidebar_LiftsTheMinimumSizeBriefly)
{
    EXPECT_EQ(window.minimumSize(), QSize(900, 600));
    presentation.setColumnVisibility(Visibility::detailOnly);
    EXPECT_EQ(handle.suspension(), 1);
    // The floor of 900 by 600 is lifted, and what remains is the content's own minimum, which is
    // zero here.
    EXPECT_EQ(window.minimumSize(), QSize(0, 0));
    scheduler.advance(WindowHandle::sidebarToggleSuspension);
    EXPECT_EQ(window.minimumSize(), QSize(900, 600));
}

TEST_F(Columns, DraggingTheSidebarShut_HidesItThroughThePresentation)
{
    // QSplitter numbers a handle by the widget to its right, so handle 1 lies between the sidebar
    // and the page.
    QSplitterHandle *divider = columns->handle(1);
    const QPoint start = divider->rect().center();
    QTest::mousePress(divider, Qt::LeftButton, Qt::NoModifier, start);
    // Moves in steps of 40 to well past the left edge, as a hand would, so the splitter sees the
    // sidebar shrink and then collapse.
    for (int x = start.x(); x > -300; x -= 40)
        QTest::mouseMove(divider, QPoint(x, start.y()));
    QTest::mouseRelease(divider, Qt::LeftButton, Qt::NoModifier, QPoint(-300, start.y()));
    EXPECT_FALSE(presentation.isSidebarShown());
    EXPECT_FALSE(columns->sidebar()->isVisible());
    EXPECT_GT(handle.suspension(), 0); // hiding it lifted the minimum size
}

TEST_F(Columns, DividerDrags_SettleOnceAfterTheLastMove)
{
    for (int width : {230, 250, 270}) {
        columns->setSizes({width, 1440 - width, 0});
        // setSizes() does not emit splitterMoved, so the test sends the signal a real drag would
        // give.
        Q_EMIT columns->splitterMoved(width, 1);
        scheduler.advance(100);
    }
    // 300 ms have passed since the first move but only 100 since the last. Each move restarts the
    // wait, so the old width still stands.
    EXPECT_EQ(presentation.sidebarWidth, 256);
    scheduler.advance(WindowPresentation::settleDelayMilliseconds);
    // Compared with the splitter's real sizes, not with 270, because it may adjust the widths it
    // was asked for.
    EXPECT_EQ(presentation.sidebarWidth, columns->sizes().value(0));
    EXPECT_NE(presentation.sidebarWidth, 256);
}

TEST_F(Columns, WindowWidth_DrivesTheLayout)
{
    presentation.setPageInfoShown(true);
    columns->resize(1000, 800);
    EXPECT_EQ(presentation.windowWidth, 1000);
    EXPECT_EQ(presentation.inspectorIdealWidth(), 240);
    // With the sidebar at 256 and the inspector at 240, a width of 1000 leaves the page 504
    // points, too few for two pages side by side.
    EXPECT_FALSE(presentation.hasSideBySideRoom());
}

} // namespace
