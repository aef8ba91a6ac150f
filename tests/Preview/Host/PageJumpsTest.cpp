/*
 * Checks two parts of scroll control: a gate that lets a requested jump through once, and a
 * reporter that gathers a burst of scrolling into one report. The gate goes by the id it took
 * last; the reporter runs on a clock moved by hand, so its times are exact.
 */
#include "Preview/Host/PageJumps.h"

#include "Platform/Clock.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Decision = JumpGate::Decision;

TEST(JumpGate, TakesEachIdOnceAndOnlyOnAMatchedPage)
{
    JumpGate gate;
    const PageJump jump{7, QStringLiteral("install"), 120, true};
    EXPECT_EQ(gate.decide(std::nullopt, true), Decision::none);
    // Waiting must leave the id unhandled, or the jump would be ignored once its own page is
    // shown.
    EXPECT_EQ(gate.decide(jump, false), Decision::wait) << "the previous page is still shown";
    EXPECT_FALSE(gate.handled());
    EXPECT_EQ(gate.decide(jump, true), Decision::take);
    EXPECT_EQ(gate.decide(jump, true), Decision::ignore);
    PageJump changed = jump;
    changed.sourceOffset = 5;
    changed.anchor.reset();
    EXPECT_EQ(gate.decide(changed, true), Decision::ignore) << "the id alone decides";
    changed.id = 8;
    EXPECT_EQ(gate.decide(changed, true), Decision::take);
    EXPECT_EQ(gate.handled(), 8);
}

TEST(ScrollReports, ManyChangesWithinATenthOfASecondGiveOneReportOfTheLastPosition)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    ScrollReports reports(scheduler);
    qsizetype position = 0;
    std::vector<qsizetype> reported;
    reports.setRead([&]() -> std::optional<qsizetype> { return position; });
    reports.setReport([&](qsizetype offset) { reported.push_back(offset); });

    // Changes come at 0, 10 and so on to 80 ms. The first sets the due time and later ones do not
    // move it, so the report comes at 100 ms and not at 180.
    for (int step = 0; step < 9; ++step) {
        position = 100 * step;
        reports.changed();
        scheduler.advance(10);
    }
    EXPECT_EQ(reported, std::vector<qsizetype>{}) << "90 ms in: nothing yet";
    // Set without a call to changed: the position is read when the report falls due, not when the
    // change came in.
    position = 950;
    scheduler.advance(10);
    EXPECT_EQ(reported, std::vector<qsizetype>{950});
    EXPECT_FALSE(reports.pending());

    reports.changed();
    position = 2000;
    scheduler.advance(100);
    EXPECT_EQ(reported, (std::vector<qsizetype>{950, 2000}));

    // No position at the top (past the end of the text): no report.
    reports.setRead([]() -> std::optional<qsizetype> { return std::nullopt; });
    reports.changed();
    scheduler.advance(100);
    EXPECT_EQ(reported.size(), 2u);
}

} // namespace
} // namespace Tarvel
