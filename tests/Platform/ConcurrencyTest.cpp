/*
 * Exercises the threading helpers: jobs queued on one thread, a loop spread over indexes, a shared
 * cancel flag and the delivery of a future's result to an object. The checks rest on waiting
 * points, such as a blocking result, the end of a scope or an idle pool, before the test thread
 * reads what jobs wrote. Delivery to a context also needs this thread's event loop, which the
 * helpers below create and run by hand.
 */
#include "Platform/CancelToken.h"
#include "Platform/FutureJob.h"
#include "Platform/ParallelFor.h"
#include "Platform/SerialExecutor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace Tarvel;

TEST(SerialExecutor, RunsJobsInPostedOrderOnOneThread)
{
    SerialExecutor executor(QStringLiteral("test"));
    // No lock guards this vector: jobs touch it on one thread, and the test reads it after the
    // result below has arrived.
    std::vector<int> order;
    std::thread::id first;
    for (int i = 0; i < 100; ++i) {
        executor.post([&, i] {
            if (i == 0)
                first = std::this_thread::get_id();
            EXPECT_EQ(std::this_thread::get_id(), first);
            order.push_back(i);
        });
    }
    // Queued behind the 100 posts, so its result proves that they have all run.
    QFuture<int> sum = executor.run([&] { return int(order.size()); });
    EXPECT_EQ(sum.result(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(SerialExecutor, DestructorRunsQueuedJobs)
{
    std::atomic<int> ran = 0;
    {
        // The inner scope ends the executor before the count is read, while the counter its jobs
        // refer to is still alive.
        SerialExecutor executor;
        for (int i = 0; i < 50; ++i)
            executor.post([&] { ++ran; });
    }
    EXPECT_EQ(ran, 50);
}

TEST(ParallelFor, VisitsEveryIndexOnce)
{
    std::vector<std::atomic<int>> hits(10'000);
    parallelFor(hits.size(), [&](std::size_t i) { ++hits[i]; });
    for (const auto &h : hits)
        ASSERT_EQ(h.load(), 1);
}

TEST(ParallelFor, NestedCallsFinish)
{
    std::atomic<int> total = 0;
    // Each of the 64 outer calls waits for an inner loop. If waiting calls could use up the
    // workers, this would hang instead of failing.
    parallelFor(64, [&](std::size_t) { parallelFor(64, [&](std::size_t) { ++total; }); });
    EXPECT_EQ(total, 64 * 64);
}

TEST(CancelToken, CopiesShareOneFlag)
{
    CancelToken token;
    const CancelToken copy = token;
    EXPECT_FALSE(copy.isCancelled());
    token.cancel();
    EXPECT_TRUE(copy.isCancelled());
}

namespace {

void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        // The application keeps referring to argc and argv for its whole life, so they are static.
        static int argc = 1;
        static char name[] = "TestPlatform";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// Runs for the full time even when idle, so that an unwanted late call has a chance to show.
void spinEvents(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

// A result reaches its context on the context's thread; a context gone before the job
// ends hears nothing and nothing is delivered to it; a future without a result calls
// nothing.
TEST(WhenReady, CallsTheContextOnlyWhileItLives)
{
    ensureApplication();
    QThreadPool pool;
    {
        auto context = std::make_unique<QObject>();
        int got = 0;
        std::thread::id on;
        whenReady(runOnPool(pool, [] { return 42; }), context.get(), [&](int value) {
            got = value;
            on = std::this_thread::get_id();
        });
        // This ends the job only; the callback still needs the event loop below.
        pool.waitForDone();
        spinEvents(50);
        EXPECT_EQ(got, 42);
        EXPECT_EQ(on, std::this_thread::get_id());
    }
    {
        // Holds the job back until the context has been destroyed.
        QSemaphore gate;
        auto context = std::make_unique<QObject>();
        bool called = false;
        whenReady(runOnPool(pool, [&gate] {
                      gate.acquire();
                      return 1;
                  }),
                  context.get(), [&](int) { called = true; });
        context.reset(); // gone while the job runs
        gate.release();
        pool.waitForDone();
        spinEvents(50);
        EXPECT_FALSE(called);
    }
    {
        auto context = std::make_unique<QObject>();
        QPromise<int> promise;
        QFuture<int> future = promise.future();
        promise.start();
        bool called = false;
        whenReady(future, context.get(), [&](int) { called = true; });
        // Cancelled before it finishes, the future ends without a result.
        promise.future().cancel();
        promise.finish();
        spinEvents(50);
        EXPECT_FALSE(called);
    }
}
