/*
 * Checks that a delayed job runs once at its due time, and that a cancelled or dropped handle
 * keeps its job from running. Two tests drive a ManualScheduler over a ManualClock, so jobs run
 * inside advance() and no real time passes. The last one uses the main thread's scheduler and has
 * to pump the Qt event loop itself until the job fires.
 */
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>

#include <gtest/gtest.h>

using namespace Tarvel;

TEST(ManualScheduler, RunsDueJobsInTimeOrderWithTheClockAtTheirDueTime)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    QString log;
    std::vector<qint64> times;
    // Holds the handle made inside the first job: a handle that went out of scope there would
    // cancel its job, and the 'b' would be missing.
    std::vector<ScheduledTimer> chained;
    auto late = scheduler.after(300, [&] { log += QLatin1Char('c'); times.push_back(clock.monotonicMilliseconds()); });
    auto early = scheduler.after(100, [&] {
        log += QLatin1Char('a');
        times.push_back(clock.monotonicMilliseconds());
        // A job scheduled by a job runs in the same advance when it falls due.
        chained.push_back(scheduler.after(50, [&] { log += QLatin1Char('b'); times.push_back(clock.monotonicMilliseconds()); }));
    });
    // Runs 'a' at 100, which schedules 'b' for 100 + 50 = 150, still inside this advance; 'c' at
    // 300 stays one millisecond away.
    scheduler.advance(299);
    EXPECT_EQ(log, QStringLiteral("ab"));
    EXPECT_EQ(clock.monotonicMilliseconds(), 299);
    scheduler.advance(1);
    EXPECT_EQ(log, QStringLiteral("abc"));
    EXPECT_EQ(times, (std::vector<qint64>{100, 150, 300}));
    EXPECT_FALSE(late.isActive());
}

TEST(ManualScheduler, CancelledAndDestroyedHandlesNeverRun)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    int runs = 0;
    auto kept = scheduler.after(10, [&] { ++runs; });
    kept.cancel();
    { auto dropped = scheduler.after(10, [&] { ++runs; }); }
    auto replaced = scheduler.after(10, [&] { runs += 100; });
    // Assigning over a handle cancels the job it held; had that one run too, runs would end at
    // 101.
    replaced = scheduler.after(20, [&] { ++runs; });
    EXPECT_EQ(scheduler.pendingCount(), 1);
    scheduler.advance(1000);
    EXPECT_EQ(runs, 1);
}

TEST(MainThreadScheduler, FiresOnceAfterTheDelayUnlessCancelled)
{
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv, so they must live as long as the
        // application.
        static int argc = 1;
        static char name[] = "TestPlatform";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    int fired = 0;
    int cancelledRuns = 0;
    qint64 firedAfter = -1;
    auto timer = Scheduler::mainThread().after(30, [&] {
        ++fired;
        firedAfter = elapsed.elapsed();
    });
    auto cancelled = Scheduler::mainThread().after(10, [&] { ++cancelledRuns; });
    cancelled.cancel();
    QDeadlineTimer deadline(2000);
    while (fired == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_GE(firedAfter, 29);
    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_FALSE(timer.isActive());
}
