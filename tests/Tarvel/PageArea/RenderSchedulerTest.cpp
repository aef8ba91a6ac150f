#include "Documents/PageDocumentTestSupport.h"
#include "Tarvel/PageArea/RenderScheduler.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

class RenderSchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Testing::ensureApplication();
        renders->setRenderFunction([this](const QByteArray &bytes, qint64 revision, const PageRenderSettings &settings,
                                          const std::shared_ptr<const PageSnapshot> &previous) {
            ++entered;
            gate.acquire();
            gate.release();
            ++renderCount;
            startedFrom.push_back(previous ? previous->revision : -1);
            auto snapshot = std::make_shared<PageSnapshot>();
            snapshot->bytes = bytes;
            snapshot->revision = revision;
            // As a real render records what it was rendered with.
            snapshot->rendered = true;
            snapshot->settings = settings;
            return std::shared_ptr<const PageSnapshot>(snapshot);
        });
        QObject::connect(renders.get(), &RenderScheduler::rendered, renders.get(),
                         [this](const RenderKey &key, std::shared_ptr<const PageSnapshot> snapshot) {
                             delivered.push_back({key, std::move(snapshot)});
                         });
    }

    void TearDown() override
    {
        gate.release(8);
        renders.reset();
        pool.waitForDone();
    }

    static RenderKey key(qint64 revision, const QString &page = QStringLiteral("page.md"))
    {
        return {page, revision, 1000};
    }

    // Asks for a render and waits until it is delivered and its job has ended.
    void renderNow(const RenderKey &at, const QByteArray &bytes)
    {
        const size_t before = delivered.size();
        renders->request(at, bytes, {});
        scheduler.advance(RenderScheduler::settleDelay);
        ASSERT_TRUE(Testing::waitUntil([&] { return delivered.size() > before; }));
        pool.waitForDone();
        Testing::drainEvents();
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    QThreadPool pool;
    QSemaphore gate{1};
    std::atomic<int> entered = 0; // renders that began, held at the gate or not
    std::atomic<int> renderCount = 0;
    std::vector<qint64> startedFrom; // the previous render's revision per render, -1 for none
    std::unique_ptr<RenderScheduler> renders = std::make_unique<RenderScheduler>(scheduler, &pool);
    std::vector<std::pair<RenderKey, std::shared_ptr<const PageSnapshot>>> delivered;
};

TEST_F(RenderSchedulerTest, ThreeFastKeysGiveOneRender)
{
    renders->request(key(1), "a", {});
    scheduler.advance(RenderScheduler::settleDelay / 2);
    renders->request(key(2), "ab", {});
    scheduler.advance(RenderScheduler::settleDelay / 2);
    renders->request(key(3), "abc", {});
    EXPECT_EQ(renderCount, 0);

    scheduler.advance(RenderScheduler::settleDelay);
    ASSERT_TRUE(Testing::waitUntil([&] { return !delivered.empty(); }));
    pool.waitForDone();
    Testing::drainEvents();

    EXPECT_EQ(renderCount, 1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, key(3));
    EXPECT_EQ(delivered[0].second->bytes, "abc");
    EXPECT_FALSE(renders->isPending());
}

// A later revision of the page shown renders from the latest render of it; another
// page, or an older revision, from nothing.
TEST_F(RenderSchedulerTest, RendersFromTheLatestRenderOfTheSamePage)
{
    renderNow(key(1), "a");
    renderNow(key(2), "ab");
    renderNow(key(1, QStringLiteral("other.md")), "x");
    renderNow(key(3), "abc");
    renderNow(key(4, QStringLiteral("other.md")), "xy");
    EXPECT_EQ(startedFrom, (std::vector<qint64>{-1, 1, -1, -1, -1}));

    renderNow(key(5, QStringLiteral("other.md")), "xyz");
    EXPECT_EQ(startedFrom.back(), 4);
}

// A render delivered lets go of the render it started from and of itself (on a pool
// thread): once nothing else holds them, both are freed.
TEST_F(RenderSchedulerTest, ADeliveredRenderLetsGoOfWhatItStartedFrom)
{
    renderNow(key(1), "a");
    const std::weak_ptr<const PageSnapshot> first = delivered.back().second;
    renderNow(key(2), "ab");
    ASSERT_EQ(startedFrom.back(), 1);
    const std::weak_ptr<const PageSnapshot> second = delivered.back().second;
    renderNow(key(1, QStringLiteral("other.md")), "x");
    delivered.clear();
    renders->recent().clear();
    QThreadPool::globalInstance()->waitForDone();
    Testing::drainEvents();
    EXPECT_TRUE(first.expired()) << "the render started from is still held";
    EXPECT_TRUE(second.expired()) << "a delivered render is still held";
}

TEST_F(RenderSchedulerTest, RecentRenderIsDeliveredAtOnce)
{
    renders->request(key(1), "a", {});
    scheduler.advance(RenderScheduler::settleDelay);
    ASSERT_TRUE(Testing::waitUntil([&] { return !delivered.empty(); }));
    renders->request(key(1, QStringLiteral("other.md")), "b", {});
    scheduler.advance(RenderScheduler::settleDelay);
    ASSERT_TRUE(Testing::waitUntil([&] { return delivered.size() == 2; }));

    renders->request(key(1), "a", {});
    ASSERT_EQ(delivered.size(), 3u); // no settle delay, no pool
    EXPECT_EQ(delivered[2].second->bytes, "a");
    EXPECT_EQ(renderCount, 2);
}

TEST_F(RenderSchedulerTest, RenderOvertakenWhileRunningIsDroppedButKept)
{
    gate.acquire(); // holds the first render on its pool thread
    renders->request(key(1), "old", {});
    scheduler.advance(RenderScheduler::settleDelay);
    renders->request(key(2), "new", {});
    gate.release();
    scheduler.advance(RenderScheduler::settleDelay);
    ASSERT_TRUE(Testing::waitUntil([&] { return renderCount == 2 && !renders->isPending(); }));

    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, key(2));
    EXPECT_NE(renders->recent().find(key(1)), nullptr);
}

TEST_F(RenderSchedulerTest, SchedulerGoneBeforeItsRenderFinishes)
{
    gate.acquire();
    renders->request(key(1), "a", {});
    scheduler.advance(RenderScheduler::settleDelay);
    renders.reset();
    gate.release();
    pool.waitForDone();
    Testing::drainEvents();
    EXPECT_EQ(renderCount, 1);
    EXPECT_TRUE(delivered.empty());
}

// A page just shown renders at once; the main thread can finish that render itself,
// whether the pool has not started it yet or is running it, and it is delivered once.
TEST_F(RenderSchedulerTest, RenderAtOnceIsFinishedOnDemandAndDeliveredOnce)
{
    for (const bool poolRunsIt : {false, true}) {
        SCOPED_TRACE(poolRunsIt);
        delivered.clear();
        const RenderKey at = key(poolRunsIt ? 2 : 1);
        QSemaphore busy;
        std::optional<std::thread> opener;
        if (poolRunsIt) {
            gate.acquire(); // the pool thread waits in the render until another thread opens it
            opener.emplace([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                gate.release();
            });
        } else {
            pool.setMaxThreadCount(1);
            pool.start([&busy] { busy.acquire(); }); // the only thread is taken
        }
        renders->renderAtOnce(at, "abc", {});
        if (poolRunsIt) {
            // Held on its pool thread. No events are processed while waiting: they could
            // deliver the render before the main thread asks to finish it.
            QDeadlineTimer deadline(5000);
            while (entered != 2 && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(entered, 2);
        }
        const std::shared_ptr<const PageSnapshot> snapshot = renders->finishNow(at);
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(snapshot->bytes, "abc");
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].second, snapshot);
        EXPECT_EQ(renders->finishNow(at), nullptr); // delivered already

        busy.release();
        if (opener)
            opener->join();
        pool.waitForDone();
        Testing::drainEvents();
        EXPECT_EQ(delivered.size(), 1u);
        EXPECT_EQ(renders->recent().find(at), snapshot);
        EXPECT_FALSE(renders->isPending());
    }
    EXPECT_EQ(renderCount, 2);
}

// A request made since (the page was edited elsewhere) leaves nothing to finish.
TEST_F(RenderSchedulerTest, RenderAtOnceOvertakenIsNotFinished)
{
    gate.acquire();
    renders->renderAtOnce(key(1), "a", {});
    renders->request(key(2), "ab", {});
    EXPECT_EQ(renders->finishNow(key(1)), nullptr);
    gate.release();
    ASSERT_TRUE(Testing::waitUntil([&] { return renderCount == 1; }));
    pool.waitForDone();
    Testing::drainEvents();
    EXPECT_TRUE(delivered.empty());
}

} // namespace
} // namespace Tarvel
