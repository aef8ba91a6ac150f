#pragma once

#include <QFuture>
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

} // namespace Tarvel
