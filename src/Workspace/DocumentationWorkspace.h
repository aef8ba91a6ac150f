#pragma once

#include "Platform/CancelToken.h"
#include "Platform/SerialExecutor.h"
#include "Workspace/DocumentationTree.h"
#include "Workspace/TreeScanner.h"

#include <QFuture>
#include <QHash>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace Tarvel {

// The background service behind one open documentation folder: holds the scan
// options and the current tree, rescans with a title cache that lives from one scan
// to the next, owns the folder watcher and reports through `events`. Every operation
// runs on the workspace's own thread, one at a time, and is awaited via its future.
class DocumentationWorkspace
{
public:
    struct Event
    {
        // watchUnavailable: the folder watcher could not start, so changes on disk
        // go unseen until the next rescan; `watchError` says why.
        enum class Kind { tree, rootUnavailable, filesChanged, watchUnavailable };
        Kind kind = Kind::filesChanged;
        std::optional<DocumentationTree> tree; // only for `tree`
        int watchError = 0;                    // errno, only for `watchUnavailable`

        static Event changedTree(const DocumentationTree &tree) { return {Kind::tree, tree}; }
        static Event rootUnavailable() { return {Kind::rootUnavailable, std::nullopt}; }
        static Event filesChanged() { return {Kind::filesChanged, std::nullopt}; }
        static Event watchUnavailable(int error) { return {Kind::watchUnavailable, std::nullopt, error}; }
        friend bool operator==(const Event &, const Event &) = default;
    };

    // Unbounded, read by one reader from any thread; ends when the workspace goes.
    class EventStream
    {
    public:
        // The next event, waiting up to timeout; absent on timeout or at the end.
        std::optional<Event> next(std::chrono::milliseconds timeout);
        bool hasEnded() const;
        // Called (on the workspace's thread) after each event is queued and at the
        // end; a reader on another thread hops over with a queued call and drains.
        void setNotifier(std::function<void()> notifier);

    private:
        friend class DocumentationWorkspace;
        void push(const Event &event);
        void finish();

        mutable std::mutex m_mutex;
        std::condition_variable m_ready;
        std::deque<Event> m_events;
        bool m_finished = false;
        std::function<void()> m_notifier;
    };

    struct CachedTitle
    {
        qint64 size = -1;                            // bytes; -1 when unknown
        qint64 modificationDate = noModificationDate; // nanoseconds since the epoch
        std::optional<QString> title;

        static constexpr qint64 noModificationDate = std::numeric_limits<qint64>::min();
        friend bool operator==(const CachedTitle &, const CachedTitle &) = default;
    };
    using TitleCache = QHash<QString, CachedTitle>;

    DocumentationWorkspace(const QUrl &rootURL, const TreeScanner::Options &options,
                           std::chrono::milliseconds watchLatency = std::chrono::milliseconds(300));
    ~DocumentationWorkspace();
    DocumentationWorkspace(const DocumentationWorkspace &) = delete;
    DocumentationWorkspace &operator=(const DocumentationWorkspace &) = delete;

    const QUrl &rootURL() const { return m_rootURL; }
    // Shared, so that a reader keeps the stream and sees its end after the workspace.
    std::shared_ptr<EventStream> events() const { return m_events; }

    QFuture<TreeScanner::Options> options();
    QFuture<std::optional<DocumentationTree>> tree();
    QFuture<TitleCache> titleCache();

    // Scans and stores the tree; yields no event. The progress callback runs on the
    // workspace's thread.
    QFuture<TreeScanner::ScanResult> scan(TreeScanner::Progress progress = {}, CancelToken cancel = {});
    // Rescans unless the options are equal to the current ones.
    QFuture<void> updateOptions(const TreeScanner::Options &options);
    // Yields `tree` when the tree changed (or none was stored), `rootUnavailable` when
    // the scan failed; a cancelled scan is silent.
    QFuture<void> rescan(CancelToken cancel = {});
    QFuture<std::optional<DocumentationTree>> refresh();
    // A watcher that cannot start yields `watchUnavailable`.
    QFuture<void> startWatching();
    QFuture<void> stopWatching();
    // What the watch task runs for each batch of the watcher.
    QFuture<void> handleBatch(bool rootChanged, CancelToken cancel = {});

private:
    struct State;
    struct WatchTask;

    const QUrl m_rootURL;
    std::chrono::milliseconds m_watchLatency;
    std::shared_ptr<EventStream> m_events;
    std::shared_ptr<State> m_state; // touched only on the executor
    std::unique_ptr<SerialExecutor> m_executor;
};

} // namespace Tarvel
