/*
 * Runs posted jobs one at a time on a thread of its own. Callers and loop() share the queue and
 * two flags under one mutex: m_wake tells the worker of a job or of stopping, m_idle tells waiters
 * that the queue has drained.
 */
#include "Platform/SerialExecutor.h"

#include <pthread.h>

namespace Tarvel {

SerialExecutor::SerialExecutor(QString name)
    : m_name(std::move(name))
{
    m_thread = std::thread([this] { loop(); });
    if (!m_name.isEmpty())
        pthread_setname_np(m_thread.native_handle(), m_name.left(15).toUtf8().constData());
}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialExecutor::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialExecutor::waitForIdle()
{
    // The worker would wait for itself forever, since m_busy stays set while its job runs.
    if (isCurrentThread())
        return;
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void SerialExecutor::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // An empty queue gets here only when stopping, so jobs still queued run first.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
        }
        // Runs unlocked, so that a job can post another.
        job();
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
            if (m_jobs.empty())
                m_idle.notify_all();
        }
    }
}

} // namespace Tarvel
