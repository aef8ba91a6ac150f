/*
 * Hands out loop indexes through one shared atomic counter, from which the calling thread and pool
 * helpers draw until it reaches count. The caller then closes the shared state and waits for
 * helpers already counted as active. A helper that starts later finds it closed and leaves fn
 * alone.
 */
#include "Platform/ParallelFor.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace Tarvel {

namespace {
QThreadPool &pool()
{
    static QThreadPool *instance = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *instance;
}

struct Shared
{
    std::atomic<std::size_t> next{0};
    std::size_t count = 0;
    const std::function<void(std::size_t)> *fn = nullptr;
    std::mutex mutex;
    std::condition_variable done;
    int active = 0;
    bool closed = false; // set once the caller has finished; late helpers then do nothing

    void work()
    {
        for (;;) {
            // The atomic increment alone gives each index to one thread; the mutex later publishes
            // the helpers' writes to the caller.
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            (*fn)(i);
        }
    }
};
} // namespace

void parallelFor(std::size_t count, const std::function<void(std::size_t)> &fn)
{
    parallelFor(count, fn, pool().maxThreadCount());
}

void parallelFor(std::size_t count, const std::function<void(std::size_t)> &fn, int maxHelpers)
{
    if (count == 0)
        return;
    if (count == 1 || maxHelpers <= 0) {
        for (std::size_t i = 0; i < count; ++i)
            fn(i);
        return;
    }
    // Co-owned by the helpers, since a queued one may start after this call has returned.
    auto shared = std::make_shared<Shared>();
    shared->count = count;
    shared->fn = &fn;
    // The caller takes a share too: count 3 with ample threads starts 2 helpers.
    const int helpers =
        int(std::min({count - 1, std::size_t(pool().maxThreadCount()), std::size_t(maxHelpers)}));
    for (int k = 0; k < helpers; ++k) {
        pool().start([shared] {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->closed)
                    return;
                ++shared->active;
            }
            shared->work();
            std::lock_guard lock(shared->mutex);
            if (--shared->active == 0)
                shared->done.notify_all();
        });
    }
    shared->work();
    std::unique_lock lock(shared->mutex);
    // Every index is claimed by now, but helpers may still be running theirs through the pointer
    // to fn.
    shared->closed = true;
    shared->done.wait(lock, [&] { return shared->active == 0; });
}

} // namespace Tarvel
