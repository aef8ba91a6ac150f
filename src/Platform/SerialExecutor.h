#pragma once

#include "Platform/FutureJob.h"

#include <QFuture>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

namespace Tarvel {

// One worker thread that runs jobs in the order they were posted: the home of an
// object whose state only its own jobs touch. The destructor runs the jobs still
// queued and then joins the thread.
class SerialExecutor
{
public:
    explicit SerialExecutor(QString name = {});
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor &) = delete;
    SerialExecutor &operator=(const SerialExecutor &) = delete;

    void post(std::function<void()> job);

    // Runs fn on the worker and hands its result back through a future.
    template<typename Fn>
    auto run(Fn fn) -> QFuture<std::invoke_result_t<Fn>>
    {
        auto [future, job] = futureJob(std::move(fn));
        post(std::move(job));
        return future;
    }

    // Blocks until every job posted before the call has run.
    void waitForIdle();

    bool isCurrentThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    bool m_busy = false;
    QString m_name;
    std::thread m_thread;
};

} // namespace Tarvel
