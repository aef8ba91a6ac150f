#include "Platform/CancelToken.h"
#include "Platform/ParallelFor.h"
#include "Platform/SerialExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace Tarvel;

TEST(SerialExecutor, RunsJobsInPostedOrderOnOneThread)
{
    SerialExecutor executor(QStringLiteral("test"));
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
    QFuture<int> sum = executor.run([&] { return int(order.size()); });
    EXPECT_EQ(sum.result(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(SerialExecutor, DestructorRunsQueuedJobs)
{
    std::atomic<int> ran = 0;
    {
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
