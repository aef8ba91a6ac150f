#include "Tarvel/PageArea/RenderScheduler.h"

#include "Platform/MemoryPressure.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace Tarvel {

// What a pool thread's finished render reaches back through: the scheduler, cleared
// on the main thread when it goes away.
struct RenderScheduler::Shared
{
    RenderScheduler *owner = nullptr;
};

// One render handed to the pool. The main thread may take it over before a pool
// thread starts it, or wait for the thread that runs it.
struct RenderScheduler::Job
{
    enum class State { queued, running, finished, taken };

    Pending pending;
    quint64 generation = 0;
    std::mutex mutex;
    std::condition_variable finished;
    State state = State::queued;
    std::shared_ptr<const PageSnapshot> result;
    bool delivered = false; // main thread only
};

RenderScheduler::RenderScheduler(Scheduler &scheduler, QThreadPool *pool, QObject *parent)
    : QObject(parent),
      m_scheduler(scheduler),
      m_pool(pool ? pool : QThreadPool::globalInstance()),
      m_render([](const QByteArray &bytes, qint64 revision, const PageRenderSettings &settings,
                  const std::shared_ptr<const PageSnapshot> &previous) {
          std::shared_ptr<const PageSnapshot> snapshot = PageSnapshot::render(bytes, revision, settings, previous);
          // What the render built and dropped on its way: its thread keeps none of it.
          MemoryPressure::releaseThreadFreedMemory();
          return snapshot;
      }),
      m_shared(std::make_shared<Shared>(Shared{this}))
{
}

RenderScheduler::~RenderScheduler()
{
    m_shared->owner = nullptr;
}

void RenderScheduler::request(const RenderKey &key, const QByteArray &bytes, const PageRenderSettings &settings)
{
    ++m_generation;
    m_settle.cancel();
    m_pending.reset();
    // A kept render stands only while its links still resolve as they would now.
    if (auto snapshot = m_recent.find(key); snapshot && snapshot->isCurrentFor(settings)) {
        noteLatest(key, snapshot);
        Q_EMIT rendered(key, std::move(snapshot));
        return;
    }
    // The render of another page, or of another style, starts from nothing.
    const bool samePage = m_latest && m_latestKey.page == key.page && m_latestKey.style == key.style
        && m_latestKey.revision < key.revision;
    m_pending = Pending{key, bytes, settings, samePage ? m_latest : nullptr};
    m_settle = m_scheduler.after(settleDelay, [this] { start(); });
}

void RenderScheduler::renderAtOnce(const RenderKey &key, const QByteArray &bytes, const PageRenderSettings &settings)
{
    ++m_generation;
    m_settle.cancel();
    m_pending.reset();
    launch(Pending{key, bytes, settings, nullptr});
}

void RenderScheduler::cancel()
{
    ++m_generation;
    m_settle.cancel();
    m_pending.reset();
}

bool RenderScheduler::isPending() const
{
    return m_pending.has_value() || m_inFlight > 0;
}

void RenderScheduler::start()
{
    if (!m_pending)
        return;
    Pending job = std::move(*m_pending);
    m_pending.reset();
    launch(std::move(job));
}

void RenderScheduler::launch(Pending pending)
{
    ++m_inFlight;
    auto job = std::make_shared<Job>();
    job->pending = std::move(pending);
    job->generation = m_generation;
    m_running = job;
    std::weak_ptr<Shared> shared = m_shared;
    RenderFunction render = m_render;
    m_pool->start([job, shared, render] {
        {
            const std::lock_guard lock(job->mutex);
            if (job->state != Job::State::queued)
                return; // the main thread took it
            job->state = Job::State::running;
        }
        const Pending &p = job->pending;
        std::shared_ptr<const PageSnapshot> snapshot = render(p.bytes, p.key.revision, p.settings, p.previous);
        {
            const std::lock_guard lock(job->mutex);
            job->result = snapshot;
            job->state = Job::State::finished;
        }
        job->finished.notify_all();
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [job, snapshot = std::move(snapshot), shared]() mutable {
                const auto alive = shared.lock();
                if (RenderScheduler *owner = alive ? alive->owner : nullptr)
                    owner->deliver(*job, snapshot);
                // The job's hold on the render it started from (and this one's) may be the
                // last on a whole page's parse, blocks and text, whose freeing takes tens
                // of milliseconds: it is let go on a pool thread, where renders are made.
                QThreadPool::globalInstance()->start([job = std::move(job), snapshot = std::move(snapshot)]() mutable {
                    snapshot.reset();
                    job.reset();
                });
            },
            Qt::QueuedConnection);
    });
}

std::shared_ptr<const PageSnapshot> RenderScheduler::finishNow(const RenderKey &key)
{
    const std::shared_ptr<Job> job = m_running;
    if (!job || job->delivered || job->generation != m_generation || !(job->pending.key == key))
        return nullptr;
    std::shared_ptr<const PageSnapshot> snapshot;
    bool here = false;
    {
        std::unique_lock lock(job->mutex);
        if (job->state == Job::State::queued) {
            job->state = Job::State::taken;
            here = true;
        } else {
            job->finished.wait(lock, [&] { return job->state == Job::State::finished; });
            snapshot = job->result;
        }
    }
    if (here) {
        const Pending &p = job->pending;
        snapshot = m_render(p.bytes, p.key.revision, p.settings, p.previous);
    }
    deliver(*job, snapshot);
    return snapshot;
}

void RenderScheduler::deliver(Job &job, std::shared_ptr<const PageSnapshot> snapshot)
{
    if (job.delivered)
        return;
    job.delivered = true;
    --m_inFlight;
    if (m_running.get() == &job)
        m_running.reset();
    m_recent.insert(job.pending.key, snapshot);
    if (job.generation == m_generation && snapshot) {
        noteLatest(job.pending.key, snapshot);
        Q_EMIT rendered(job.pending.key, snapshot);
    }
}

std::shared_ptr<const PageSnapshot> RenderScheduler::latestBefore(const RenderKey &key) const
{
    const bool samePage = m_latest && m_latestKey.page == key.page && m_latestKey.style == key.style
        && m_latestKey.revision <= key.revision;
    return samePage ? m_latest : nullptr;
}

void RenderScheduler::noteLatest(const RenderKey &key, const std::shared_ptr<const PageSnapshot> &snapshot)
{
    m_latestKey = key;
    m_latest = snapshot;
}

} // namespace Tarvel
