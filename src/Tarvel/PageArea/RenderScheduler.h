#pragma once

#include "Platform/Scheduler.h"
#include "Tarvel/PageArea/RenderCache.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace Tarvel {

// Renders a page off the main thread once its edits pause. Each request bumps a
// generation; a render whose generation is no longer current when it finishes is
// dropped, never cancelled by force. Finished renders go into the recent renders and
// are delivered on the main thread by rendered(). A render starts from the latest
// render of the same page, so that only the blocks that changed are rendered again.
// The render settings' functions are called on a pool thread and must be safe there.
class RenderScheduler final : public QObject
{
    Q_OBJECT

public:
    using RenderFunction = std::function<std::shared_ptr<const PageSnapshot>(
        const QByteArray &bytes, qint64 revision, const PageRenderSettings &settings,
        const std::shared_ptr<const PageSnapshot> &previous)>;

    // How long requests must pause before the render starts, in milliseconds.
    static constexpr qint64 settleDelay = 120;

    // `scheduler` times the pause; `pool` runs the renders (the global pool when null).
    explicit RenderScheduler(Scheduler &scheduler = Scheduler::mainThread(), QThreadPool *pool = nullptr,
                             QObject *parent = nullptr);
    ~RenderScheduler() override;

    // For tests: the function that renders (PageSnapshot::render by default).
    void setRenderFunction(RenderFunction render) { m_render = std::move(render); }

    // Asks for the render of bytes at key. A recent render of the key is delivered at
    // once; otherwise the render starts after the settle delay unless asked again.
    void request(const RenderKey &key, const QByteArray &bytes, const PageRenderSettings &settings);
    // Starts the render of bytes at key now, without the settle delay (a page just
    // shown).
    void renderAtOnce(const RenderKey &key, const QByteArray &bytes, const PageRenderSettings &settings);
    // The render of key on its way and still current, finished on this thread now:
    // waited for while a pool thread runs it, run here when none has taken it yet.
    // rendered() delivers it before this returns, and never again. Null when no such
    // render is on its way.
    std::shared_ptr<const PageSnapshot> finishNow(const RenderKey &key);
    // Drops the waiting and running requests.
    void cancel();
    bool isPending() const;

    RenderCache &recent() { return m_recent; }
    // The render delivered last when it is of key's page and style and of no later
    // revision: what a render of key starts from. Null otherwise.
    std::shared_ptr<const PageSnapshot> latestBefore(const RenderKey &key) const;

Q_SIGNALS:
    void rendered(const Tarvel::RenderKey &key, std::shared_ptr<const Tarvel::PageSnapshot> snapshot);

private:
    struct Pending
    {
        RenderKey key;
        QByteArray bytes;
        PageRenderSettings settings;
        std::shared_ptr<const PageSnapshot> previous;
    };
    struct Shared;
    struct Job;

    void start();
    void launch(Pending pending);
    // Main thread: hands a finished job's render on, once.
    void deliver(Job &job, std::shared_ptr<const PageSnapshot> snapshot);
    void noteLatest(const RenderKey &key, const std::shared_ptr<const PageSnapshot> &snapshot);

    Scheduler &m_scheduler;
    QThreadPool *m_pool;
    RenderFunction m_render;
    RenderCache m_recent;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<Job> m_running; // the job started last
    std::optional<Pending> m_pending;
    RenderKey m_latestKey;
    std::shared_ptr<const PageSnapshot> m_latest;
    ScheduledTimer m_settle;
    quint64 m_generation = 0;
    int m_inFlight = 0;
};

} // namespace Tarvel
