#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Tarvel {

// Wraps fn as a job that fulfils the returned future with fn's result when run.
template<typename Fn>
auto futureJob(Fn fn) -> std::pair<QFuture<std::invoke_result_t<Fn>>, std::function<void()>>
{
    using Result = std::invoke_result_t<Fn>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    std::function<void()> job = [promise, fn = std::move(fn)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            fn();
        } else {
            promise->addResult(fn());
        }
        promise->finish();
    };
    return {std::move(future), std::move(job)};
}

// Runs fn on pool and hands its result back through a future.
template<typename Fn>
auto runOnPool(QThreadPool &pool, Fn fn) -> QFuture<std::invoke_result_t<Fn>>
{
    auto [future, job] = futureJob(std::move(fn));
    pool.start(std::move(job));
    return future;
}

// Calls fn with the future's result on context's thread once it has one, unless
// context has gone first. QFuture::then with a context object posts the call to the
// context from the thread that finishes the future, which may be a context already
// destroyed; a watcher owned by the context goes with it, and nothing is posted to it.
template<typename T, typename Fn>
void whenReady(QFuture<T> future, QObject *context, Fn fn)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, fn = std::move(fn)]() mutable {
        watcher->deleteLater();
        const QFuture<T> done = watcher->future();
        if constexpr (std::is_void_v<T>) {
            if (!done.isCanceled())
                fn();
        } else if (done.resultCount() > 0) {
            fn(done.result());
        }
    });
    watcher->setFuture(std::move(future));
}

} // namespace Tarvel
