/*
 * Tests the layout rules of the window presentation without widgets: column widths, the toolbar's
 * form, focus mode, expanded tables and saved layouts. Most values derive from the window's width
 * and take effect when updateLayout() runs, so the fixture's resize() does both steps. Widths
 * reported by the columns settle only after a delay, stepped through on a manual scheduler. Focus
 * mode and an expanded table each take the columns away and give back the earlier layout when they
 * end.
 */
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Tarvel/State/SessionFile.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tarvel;
using Visibility = WindowPresentation::ColumnVisibility;
using Panel = WindowPresentation::Panel;

namespace {

class Layout : public testing::Test
{
protected:
    ManualClock clock;
    ManualScheduler scheduler{clock};
    WindowPresentation presentation{scheduler};

    // Writing windowWidth alone recomputes nothing. The update after it is what brings the form
    // and the room in line with the new width.
    void resize(double width)
    {
        presentation.windowWidth = width;
        presentation.updateLayout();
    }
};

TEST_F(Layout, InspectorIdealWidth_DependsOnWindowWidth)
{
    resize(1000);
    EXPECT_EQ(presentation.inspectorIdealWidth(), 240);
    resize(1100);
    EXPECT_EQ(presentation.inspectorIdealWidth(), 280);
}

TEST_F(Layout, PageAreaRoom_NeedsSevenHundredTwentyPoints)
{
    presentation.setPageInfoShown(true);
    // 1255 less 256 for the sidebar and 280 for the inspector leaves 719, one point short; 1256
    // leaves exactly 720, which is enough.
    resize(1255);
    EXPECT_EQ(presentation.pageAreaWidth(), 719);
    EXPECT_FALSE(presentation.hasSideBySideRoom());
    resize(1256);
    EXPECT_EQ(presentation.pageAreaWidth(), 720);
    EXPECT_TRUE(presentation.hasSideBySideRoom());
    // A hidden sidebar gives its width back to the page area.
    resize(1000);
    presentation.setColumnVisibility(Visibility::detailOnly);
    // Without the sidebar only the inspector's 240 comes off the 1000.
    EXPECT_EQ(presentation.pageAreaWidth(), 760);
    EXPECT_TRUE(presentation.hasSideBySideRoom());
}

// Every form needs 100 points more than the one below it; the window gives
// `available` = windowWidth - 256 - 280 to the toolbar.
struct HysteresisCase
{
    const char *name;
    ToolbarForm start;
    double available;
    ToolbarForm expected;
};

class ToolbarHysteresis : public testing::TestWithParam<HysteresisCase>
{
};

TEST_P(ToolbarHysteresis, WidensOnlyWithTwelveSparePoints)
{
    const HysteresisCase &row = GetParam();
    WindowPresentation presentation;
    // Fixed needs replace the real measures, so the expected forms do not depend on item widths.
    // Compact, for one, comes out at 700.
    presentation.toolbarWidthNeed = [](ToolbarForm form, const ToolbarContent &) { return 400.0 + 100 * int(form); };
    // Set by hand because the inspector's ideal width is 240 at a window width of 1000, and the
    // sums below count on 280 throughout.
    presentation.pageInfoWidth = 280;
    // Reach the start form from below or above the way a resizing user would.
    presentation.windowWidth = 536 + 400 + 100 * int(row.start) + 12;
    // Twelve points above its need are enough to widen into the start form. Compact, for example,
    // is reached with 712 available.
    presentation.updateLayout();
    // Back to the exact need, which keeps the form but leaves nothing to spare, so each row starts
    // from the edge.
    presentation.windowWidth = 536 + 400 + 100 * int(row.start);
    presentation.updateLayout();
    ASSERT_EQ(presentation.toolbarForm(), row.start);
    presentation.windowWidth = 536 + row.available;
    presentation.updateLayout();
    EXPECT_EQ(presentation.toolbarForm(), row.expected);
}

// Widening from tight to compact takes 700 + 12 = 712 points, so 711 is not enough. Narrowing has
// no such margin: 699.5 already drops compact. With 100 points not even minimal's 400 fit, and
// minimal is used all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolbarHysteresis,
    testing::Values(HysteresisCase{"GrowToExactNeed_KeepsForm", ToolbarForm::tight, 700, ToolbarForm::tight},
                    HysteresisCase{"GrowElevenMore_KeepsForm", ToolbarForm::tight, 711, ToolbarForm::tight},
                    HysteresisCase{"GrowTwelveMore_Widens", ToolbarForm::tight, 712, ToolbarForm::compact},
                    HysteresisCase{"GrowFarBeyond_JumpsToWidest", ToolbarForm::tight, 1000, ToolbarForm::labeled},
                    HysteresisCase{"ShrinkBelowNeed_Narrows", ToolbarForm::compact, 699.5, ToolbarForm::tight},
                    HysteresisCase{"StayAtOwnNeed_Keeps", ToolbarForm::compact, 700, ToolbarForm::compact},
                    HysteresisCase{"NothingFits_Minimal", ToolbarForm::narrow, 100, ToolbarForm::minimal}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Layout, InitialWindow_Has904PointsForTheToolbar)
{
    // labeled needs 253 + 240 + 113 + 268 + 18 = 892 with the default measures.
    EXPECT_EQ(toolbarWidthNeed(ToolbarForm::labeled, {}), 892);
    presentation.toolbarWidthNeed = [](ToolbarForm form, const ToolbarContent &) {
        return form == ToolbarForm::labeled ? 904.0 : 0.0;
    };
    // 1440 - 256 - 280 = 904 meets the need exactly. One point less leaves 903, and the form drops
    // to wide, whose need is 0 here.
    resize(1440);
    EXPECT_EQ(presentation.toolbarForm(), ToolbarForm::labeled);
    resize(1439);
    EXPECT_EQ(presentation.toolbarForm(), ToolbarForm::wide);
}

// One row: a toolbar form, the content it has to hold, and the width that must come out. The sums
// are written term by term to show which parts are counted.
struct NeedCase
{
    const char *name;
    ToolbarForm form;
    ToolbarContent content;
    double expected;
};

class ToolbarNeed : public testing::TestWithParam<NeedCase>
{
};

TEST_P(ToolbarNeed, SumsItemsAndGaps)
{
    // Round measures of 100 and 200 replace the defaults, which makes their share easy to spot in
    // the sums.
    EXPECT_EQ(toolbarWidthNeed(GetParam().form, GetParam().content, ToolbarMeasures{100, 200}), GetParam().expected);
}

// A gap is 9 points, and the last two widths of a row have none between them. So MinimalBare adds
// no gap, while the five widths of NarrowAll add three, 27 in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolbarNeed,
    testing::Values(NeedCase{"MinimalBare", ToolbarForm::minimal, {false, false}, 36 + 268},
                    NeedCase{"MinimalFormatting", ToolbarForm::minimal, {true, false}, 86 + 36 + 268 + 9},
                    NeedCase{"NarrowAll", ToolbarForm::narrow, {true, true}, 86 + 100 + 42 + 36 + 268 + 27},
                    NeedCase{"CompactFormatting", ToolbarForm::compact, {true, false}, 86 + 127 + 113 + 268 + 18},
                    NeedCase{"WideFormatting", ToolbarForm::wide, {true, false}, 253 + 127 + 113 + 268 + 18},
                    NeedCase{"LabeledAll", ToolbarForm::labeled, {true, true}, 253 + 100 + 200 + 113 + 268 + 27}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Layout, FocusMode_TakesTheColumnsAndGivesThemBack)
{
    presentation.setPageInfoShown(true);
    presentation.enterFocusMode();
    EXPECT_TRUE(presentation.isFocusMode());
    EXPECT_FALSE(presentation.isSidebarShown());
    EXPECT_FALSE(presentation.isPageInfoShown());

    // The user's commands and measured widths are refused while focus mode owns the columns.
    presentation.setColumnVisibility(Visibility::all);
    EXPECT_FALSE(presentation.isSidebarShown());
    resize(1800);
    presentation.settle(Panel::sidebar, 300);
    // Lets the whole delay pass, so a width that was merely postponed and not refused would show
    // up in the next check.
    scheduler.advance(WindowPresentation::settleDelayMilliseconds);
    EXPECT_EQ(presentation.sidebarWidth, 256);

    presentation.exitFocusMode();
    EXPECT_FALSE(presentation.isFocusMode());
    EXPECT_TRUE(presentation.isSidebarShown());
    EXPECT_TRUE(presentation.isPageInfoShown());
    // The snapshot is dropped once used. One left over would bring back an outdated layout later.
    EXPECT_FALSE(presentation.focusSnapshot);
}

TEST_F(Layout, TableExpandedInFocusMode_ClosesBackToFocusModeThenRestores)
{
    presentation.setColumnVisibility(Visibility::all);
    presentation.setPageInfoShown(true);
    presentation.enterFocusMode();
    presentation.expandTable(2);
    // Focus mode already holds the layout to return to. A second snapshot would record the hidden
    // columns as if the user had chosen them.
    EXPECT_FALSE(presentation.expandSnapshot);
    presentation.closeExpandedTable();
    EXPECT_TRUE(presentation.isFocusMode());
    // The table that was expanded stays the current one after closing.
    EXPECT_EQ(presentation.currentTable(), 2);
    presentation.exitFocusMode();
    EXPECT_TRUE(presentation.isSidebarShown());
    EXPECT_TRUE(presentation.isPageInfoShown());
}

TEST_F(Layout, FocusModeWhileTableExpanded_IsRefused)
{
    presentation.expandTable(0);
    // The expanded table already owns the columns, so focus mode may not take them over from it.
    presentation.enterFocusMode();
    EXPECT_FALSE(presentation.isFocusMode());
    presentation.togglePageInfo();
    EXPECT_EQ(presentation.inspectorTab(), WindowPresentation::InspectorTab::info);
    // The page info column stays hidden while the table is expanded, even when the user asks to
    // toggle it.
    EXPECT_FALSE(presentation.isPageInfoShown());
    presentation.closeExpandedTable();
    EXPECT_TRUE(presentation.isSidebarShown());
}

TEST_F(Layout, ExpandingAnotherTable_KeepsTheFirstSnapshotAndStartsAFreshModel)
{
    presentation.setPageInfoShown(true);
    presentation.expandTable(0);
    const auto firstModel = presentation.expandedTableModel();
    firstModel->setFilter(QStringLiteral("x"));
    presentation.setExpandedTableTitle(QStringLiteral("Prices"));
    presentation.expandTable(1);
    // The second table gets a model of its own, so the filter "x" typed for the first one does not
    // hide its rows.
    EXPECT_NE(presentation.expandedTableModel(), firstModel);
    EXPECT_TRUE(presentation.expandedTableModel()->filter().isEmpty());
    // The title "Prices" belonged to the first table and falls back to the default until a new one
    // is set.
    EXPECT_EQ(presentation.expandedTableTitle(), QStringLiteral("Table"));
    presentation.closeExpandedTable();
    // Page info was already hidden when the second table was expanded. A snapshot taken then would
    // have lost it; the first one brings it back.
    EXPECT_TRUE(presentation.isPageInfoShown());
}

TEST_F(Layout, OutlineCommands_UsePopoverInFocusMode)
{
    QSignalSpy popover(&presentation, &WindowPresentation::isOutlinePopoverShownChanged);
    QSignalSpy filter(&presentation, &WindowPresentation::outlineFilterRequestChanged);
    // Outside focus mode the outline lives in the page info column, so the command shows and hides
    // that column and leaves the popover alone.
    presentation.toggleOutline();
    EXPECT_TRUE(presentation.isPageInfoShown());
    presentation.toggleOutline();
    EXPECT_FALSE(presentation.isPageInfoShown());

    presentation.enterFocusMode();
    presentation.toggleOutline();
    presentation.toggleOutline();
    // One change for opening and one for closing. The two toggles before focus mode added none.
    EXPECT_EQ(popover.count(), 2);
    presentation.filterOutline();
    EXPECT_TRUE(presentation.isOutlinePopoverShown());
    EXPECT_EQ(filter.count(), 1);
    presentation.exitFocusMode();
    // Leaving focus mode does not close a popover that is open.
    EXPECT_TRUE(presentation.isOutlinePopoverShown());
}

// One row: a column, the width reported for it, and whether the presentation should take that
// width or keep the old one.
struct SettleCase
{
    const char *name;
    Panel panel;
    double width;
    bool taken;
};

class SettledWidth : public testing::TestWithParam<SettleCase>
{
};

TEST_P(SettledWidth, FollowsTheColumnsFloorAndOnePointRule)
{
    WindowPresentation presentation;
    presentation.setPageInfoShown(true);
    // The page info width is optional and starts out empty. It needs a value before it is read
    // through the pointer syntax below.
    presentation.pageInfoWidth = 250;
    const double before = GetParam().panel == Panel::sidebar ? presentation.sidebarWidth : *presentation.pageInfoWidth;
    // Applies the width directly, without the delay that settle() puts before it.
    presentation.applySettledWidth(GetParam().panel, GetParam().width);
    const double after = GetParam().panel == Panel::sidebar ? presentation.sidebarWidth : *presentation.pageInfoWidth;
    EXPECT_EQ(after, GetParam().taken ? GetParam().width : before);
}

// The sidebar takes 180 and up, the inspector 200 and up, and a change must be at least one point.
// From 256, a report of 256.6 is ignored and 257 is taken.
INSTANTIATE_TEST_SUITE_P(Cases, SettledWidth,
                         testing::Values(SettleCase{"SidebarBelowFloor", Panel::sidebar, 170, false},
                                         SettleCase{"SidebarAtFloor", Panel::sidebar, 180, true},
                                         SettleCase{"SidebarUnderOnePoint", Panel::sidebar, 256.6, false},
                                         SettleCase{"SidebarOnePoint", Panel::sidebar, 257, true},
                                         SettleCase{"InspectorBelowFloor", Panel::pageInfo, 199, false},
                                         SettleCase{"InspectorAtFloor", Panel::pageInfo, 200, true},
                                         SettleCase{"InspectorUnderOnePoint", Panel::pageInfo, 250.9, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Layout, HiddenColumns_IgnoreSettledWidths)
{
    // Page info is hidden at the start, so a width reported for it is no choice of the user and is
    // not stored.
    presentation.applySettledWidth(Panel::pageInfo, 300);
    EXPECT_FALSE(presentation.pageInfoWidth);
    presentation.setColumnVisibility(Visibility::detailOnly);
    presentation.applySettledWidth(Panel::sidebar, 300);
    EXPECT_EQ(presentation.sidebarWidth, 256);
}

TEST_F(Layout, WidthReportsWithinTheDebounce_GiveOneUpdateWithTheLastWidth)
{
    // Due at 300, but the second report at 200 moves that to 500. At 499 the old width still
    // stands, and at 500 the last report, 320, is taken.
    presentation.settle(Panel::sidebar, 300);
    scheduler.advance(200);
    presentation.settle(Panel::sidebar, 320);
    scheduler.advance(299);
    EXPECT_EQ(presentation.sidebarWidth, 256);
    scheduler.advance(1);
    EXPECT_EQ(presentation.sidebarWidth, 320);
    // The replaced wait leaves nothing behind in the scheduler.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(Layout, ReportsForTheTwoColumns_SettleIndependently)
{
    presentation.setPageInfoShown(true);
    presentation.settle(Panel::sidebar, 300);
    // Each column has a wait of its own. With one shared wait this report would cancel the
    // sidebar's 300.
    presentation.settle(Panel::pageInfo, 310);
    scheduler.advance(300);
    EXPECT_EQ(presentation.sidebarWidth, 300);
    EXPECT_EQ(presentation.pageInfoWidth, 310);
}

TEST(LayoutLifetime, PendingSettle_OfAGonePresentation_DoesNothing)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    {
        // The inner scope destroys the presentation while its report is still waiting; the
        // scheduler lives on.
        WindowPresentation presentation(scheduler);
        presentation.settle(Panel::sidebar, 300);
    }
    // Goes well past the delay. The waiting work must not touch the presentation that is gone.
    scheduler.advance(1000);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(Layout, SessionSavedInFocusMode_RestoresTheLayoutFromBefore)
{
    presentation.setColumnVisibility(Visibility::all);
    presentation.setPageInfoShown(true);
    presentation.enterFocusMode();
    // Both columns are hidden at this moment, yet the saved layout says they are shown: it comes
    // from before focus mode, so a restart does not lose them.
    const WindowPresentation::SavedLayout saved = presentation.savedLayout();
    EXPECT_EQ(saved, (WindowPresentation::SavedLayout{true, true}));

    WindowState state;
    state.isSideBySide = true;
    state.splitFraction = 0.9;
    state.sidebarVisible = saved.sidebarShown;
    state.pageInfoShown = saved.inspectorShown;

    WindowPresentation restored(scheduler);
    restored.restore(state);
    // Focus mode itself is not carried over; only the columns it had hidden come back.
    EXPECT_FALSE(restored.isFocusMode());
    EXPECT_TRUE(restored.isSidebarShown());
    EXPECT_TRUE(restored.isPageInfoShown());
    EXPECT_TRUE(restored.isSideBySide());
    // A saved split of 0.9 is brought down to 0.7 on restoring.
    EXPECT_EQ(restored.splitFraction(), 0.7);
}

TEST_F(Layout, GuardedSetters_UpdateLayoutOnlyOnChange)
{
    QSignalSpy room(&presentation, &WindowPresentation::hasSideBySideRoomChanged);
    QSignalSpy sidebar(&presentation, &WindowPresentation::columnVisibilityChanged);
    presentation.windowWidth = 1000; // written without an update, as the window might
    // The sidebar is already visible, so this call changes nothing and must not trigger an update.
    // An update would pick up the new width and change the room.
    presentation.setColumnVisibility(Visibility::all);
    EXPECT_EQ(room.count(), 0);
    // This is a real change, so the layout is computed again, now with the width written above.
    presentation.setPageInfoShown(true);
    EXPECT_EQ(room.count(), 1); // 1000 - 256 - 240 < 720
    EXPECT_EQ(sidebar.count(), 0);
}

} // namespace

namespace {

TEST_F(Layout, FilterPages_ShowsTheSidebarAndAsksForFocus)
{
    presentation.toggleSidebar();
    EXPECT_FALSE(presentation.isSidebarShown());
    presentation.filterPages();
    EXPECT_TRUE(presentation.isSidebarShown());
    // The request is a counter, not a flag, so asking twice in a row is still seen as two
    // requests.
    EXPECT_EQ(presentation.filterFocusRequest(), 1);
    // Focus mode keeps the sidebar; the request still goes out.
    presentation.toggleFocusMode();
    presentation.filterPages();
    EXPECT_FALSE(presentation.isSidebarShown());
    EXPECT_EQ(presentation.filterFocusRequest(), 2);
    presentation.toggleFocusMode();
    EXPECT_TRUE(presentation.isSidebarShown());
}

TEST_F(Layout, ExpandTableCommand_NeedsATableAtTheCaret)
{
    // No table is current, so the command has nothing to expand and does nothing.
    presentation.toggleExpandedTable();
    EXPECT_FALSE(presentation.expandedTable());
    presentation.setCurrentTable(3);
    presentation.toggleExpandedTable();
    EXPECT_EQ(presentation.expandedTable(), 3);
    presentation.toggleExpandedTable();
    EXPECT_FALSE(presentation.expandedTable());
    EXPECT_TRUE(presentation.isSidebarShown());
}

TEST_F(Layout, OpenTableInNewWindow_PrefersTheExpandedTableAndClosesIt)
{
    std::vector<qint64> opened;
    // Called before requestTableWindow is set, so this also shows that the missing callback does
    // no harm when there is no table.
    presentation.openTableInNewWindow(); // no table: nothing
    presentation.requestTableWindow = [&](qint64 ordinal) { opened.push_back(ordinal); };
    presentation.setCurrentTable(1);
    presentation.openTableInNewWindow();
    presentation.expandTable(4);
    // Table 4 is expanded while the caret's table becomes 5. The expanded one wins, which is why
    // the list below ends in 4.
    presentation.setCurrentTable(5);
    presentation.openTableInNewWindow();
    EXPECT_EQ(opened, (std::vector<qint64>{1, 4}));
    EXPECT_FALSE(presentation.expandedTable());
    // Opening the table in its own window closes the expanded view, and closing it brings the
    // sidebar back.
    EXPECT_TRUE(presentation.isSidebarShown());
}

} // namespace
