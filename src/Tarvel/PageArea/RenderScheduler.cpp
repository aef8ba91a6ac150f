#include "Tarvel/PageArea/RenderScheduler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace Tarvel {

// What a pool thread's finished render reaches back through: the scheduler, cleared
// on the main thread when it goes away.
struct RenderScheduler::Shared
{
    RenderScheduler *owner = nullptr;
};

RenderScheduler::RenderScheduler(Scheduler &scheduler, QThreadPool *pool, QObject *parent)
    : QObject(parent),
      m_scheduler(scheduler),
      m_pool(pool ? pool : QThreadPool::globalInstance()),
      m_render([](const QByteArray &bytes, qint64 revision, const PageRenderSettings &settings,
                  const std::shared_ptr<const PageSnapshot> &previous) {
          return PageSnapshot::render(bytes, revision, settings, previous);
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
    if (auto snapshot = m_recent.find(key)) {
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
    ++m_inFlight;
    const quint64 generation = m_generation;
    std::weak_ptr<Shared> shared = m_shared;
    RenderFunction render = m_render;
    m_pool->start([job = std::move(job), generation, shared, render] {
        std::shared_ptr<const PageSnapshot> snapshot = render(job.bytes, job.key.revision, job.settings, job.previous);
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [key = job.key, snapshot = std::move(snapshot), generation, shared] {
                const auto alive = shared.lock();
                RenderScheduler *owner = alive ? alive->owner : nullptr;
                if (!owner)
                    return;
                --owner->m_inFlight;
                owner->m_recent.insert(key, snapshot);
                if (generation == owner->m_generation && snapshot) {
                    owner->noteLatest(key, snapshot);
                    Q_EMIT owner->rendered(key, snapshot);
                }
            },
            Qt::QueuedConnection);
    });
}

void RenderScheduler::noteLatest(const RenderKey &key, const std::shared_ptr<const PageSnapshot> &snapshot)
{
    m_latestKey = key;
    m_latest = snapshot;
}

} // namespace Tarvel
