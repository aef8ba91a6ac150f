#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <memory>
#include <optional>
#include <type_traits>

namespace Tarvel {

// Calls fn on context's thread once future has finished, unless context is gone by
// then. For a future with a result type, fn receives the result, or nothing when the
// future was cancelled without one.
template<typename T, typename Fn>
void whenFinished(QObject *context, const QFuture<T> &future, Fn fn)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, fn = std::move(fn)]() mutable {
        watcher->deleteLater();
        if constexpr (std::is_void_v<T>) {
            fn();
        } else {
            const QFuture<T> done = watcher->future();
            fn(done.resultCount() > 0 ? std::optional<T>(done.result()) : std::nullopt);
        }
    });
    watcher->setFuture(future);
}

// A copyable handle that finishes one QFuture<void> when called.
class Completion
{
public:
    Completion() : m_promise(std::make_shared<QPromise<void>>()) { m_promise->start(); }
    QFuture<void> future() const { return m_promise->future(); }
    void operator()() const { m_promise->finish(); }

private:
    std::shared_ptr<QPromise<void>> m_promise;
};

} // namespace Tarvel
