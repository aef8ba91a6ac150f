/*
 * Keeps a scanned documentation tree current and queues events about it for a reader. Public
 * operations become jobs on one executor thread, which alone touches State after construction, so
 * State has no lock; the event stream and the title cache of a running scan are used by several
 * threads and have their own. While watching, a separate thread takes batches from the
 * FolderWatcher, posts each to the executor and waits for it before taking the next. A batch leads
 * to a rescan, which replaces the stored tree only when the new one differs.
 */
#include "Workspace/DocumentationWorkspace.h"

#include "Platform/FolderWatcher.h"

#include <QFile>
#include <QSet>

#include <sys/stat.h>
#include <thread>

namespace Tarvel {

// --- Event stream ---------------------------------------------------------------

std::optional<DocumentationWorkspace::Event> DocumentationWorkspace::EventStream::next(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The predicate is tested before sleeping and after each wake-up, so an event queued earlier
    // returns at once. After finish() the remaining events are still handed out one by one;
    // nullopt comes only when the queue is empty.
    m_ready.wait_for(lock, timeout, [this] { return !m_events.empty() || m_finished; });
    if (m_events.empty())
        return std::nullopt;
    Event event = std::move(m_events.front());
    m_events.pop_front();
    return event;
}

bool DocumentationWorkspace::EventStream::hasEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_finished && m_events.empty();
}

void DocumentationWorkspace::EventStream::setNotifier(std::function<void()> notifier)
{
    std::lock_guard lock(m_mutex);
    m_notifier = std::move(notifier);
}

void DocumentationWorkspace::EventStream::push(const Event &event)
{
    std::function<void()> notifier;
    {
        std::lock_guard lock(m_mutex);
        // Events pushed after the end are dropped, so once hasEnded() is true it stays true.
        if (m_finished)
            return;
        m_events.push_back(event);
        // Copied here and called after the lock is released, so that the notifier may itself call
        // next() or setNotifier(), which lock the same mutex. A notifier replaced in between can
        // therefore still get this one call.
        notifier = m_notifier;
    }
    m_ready.notify_all();
    if (notifier)
        notifier();
}

void DocumentationWorkspace::EventStream::finish()
{
    std::function<void()> notifier;
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so a reader cannot test the flag, miss the change and then sleep
        // through the notification.
        m_finished = true;
        notifier = m_notifier;
    }
    m_ready.notify_all();
    if (notifier)
        notifier();
}

// --- State ----------------------------------------------------------------------

namespace {

// The title cache of one scan, shared by the scanner's reading threads.
struct SharedTitleCache
{
    std::mutex lock;
    DocumentationWorkspace::TitleCache cache;
    // Keys requested during this scan; they decide which cache entries survive it.
    QSet<QString> seen;
};

// Size and modification time of a file, compared with a cached title's values to decide whether
// the file must be read again.
struct FileStamp
{
    qint64 size = -1;
    qint64 modificationDate = DocumentationWorkspace::CachedTitle::noModificationDate;
};

std::variant<FileStamp, FileError> stampOf(const QUrl &url)
{
    struct stat info;
    // stat follows symbolic links, so a linked page is stamped with its target's size and time.
    if (::stat(QFile::encodeName(url.toLocalFile()).constData(), &info) != 0)
        return FileError::fromErrno(errno);
    // Seconds and nanoseconds join into one number: 2 s and 5 ns give 2,000,000,005.
    return FileStamp{qint64(info.st_size),
                     qint64(info.st_mtim.tv_sec) * 1'000'000'000 + qint64(info.st_mtim.tv_nsec)};
}

} // namespace

// Cancels the watch task and wakes it wherever it waits.
struct DocumentationWorkspace::WatchTask
{
    // Held through a shared_ptr by the task, its thread and the posted jobs, so a job that runs
    // after the WatchTask is destroyed still finds its mutex and counter.
    struct Control
    {
        std::mutex mutex;
        std::condition_variable wake;
        CancelToken cancel;
        // Number of posted batch jobs that have finished, including those skipped because of
        // cancellation.
        quint64 handled = 0;
    };
    std::shared_ptr<Control> control = std::make_shared<Control>();
    std::thread thread;

    void cancelAndJoin()
    {
        {
            // The wait in the watch thread tests the token under this mutex. Cancelling under it
            // too means the thread either sees the flag or is already asleep when the notification
            // comes.
            std::lock_guard lock(control->mutex);
            control->cancel.cancel();
        }
        control->wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

struct DocumentationWorkspace::State
{
    TreeScanner::Options options;
    std::optional<DocumentationTree> tree;
    TitleCache titleCache;
    std::unique_ptr<FolderWatcher> watcher;
    std::unique_ptr<WatchTask> watchTask;

    TreeScanner::ScanResult scanTree(const QUrl &rootURL, const TreeScanner::Progress &progress,
                                     const CancelToken &cancel)
    {
        // The scan works on a copy of the title cache. The member is replaced only after a scan
        // that yields a tree, so a failed or cancelled one leaves the earlier titles in place.
        auto shared = std::make_shared<SharedTitleCache>();
        shared->cache = titleCache;
        const int limit = options.titleReadLimit;
        const TreeScanner::TitleProvider provider = [shared, limit](const QUrl &url, const QString &key)
            -> TreeScanner::TitleOutcome {
            std::optional<CachedTitle> cached;
            {
                // Locked only around the table access: stat and the title read happen outside, so
                // reading threads do not hold each other up on disk access.
                std::lock_guard guard(shared->lock);
                // Recorded before the file is examined, so a file that cannot be read this time
                // keeps its old entry.
                shared->seen.insert(key);
                const auto found = shared->cache.constFind(key);
                if (found != shared->cache.cend())
                    cached = *found;
            }
            // Taken before the title is read. If the file changes during the read, the older stamp
            // is stored, and the next scan sees a difference and reads again.
            const auto stamp = stampOf(url);
            if (const auto *error = std::get_if<FileError>(&stamp))
                return *error;
            const FileStamp &now = std::get<FileStamp>(stamp);
            // An absent title is a valid cached answer too, so an unchanged file without a title
            // is not read again.
            if (cached && cached->size == now.size && cached->modificationDate == now.modificationDate)
                return cached->title;
            TreeScanner::TitleOutcome outcome = TreeScanner::readTitle(url, limit);
            const auto *title = std::get_if<std::optional<QString>>(&outcome);
            // Outcomes that carry no title result, such as errors, are passed on without being
            // cached, so the next scan tries again.
            if (!title)
                return outcome;
            std::lock_guard guard(shared->lock);
            shared->cache.insert(key, CachedTitle{now.size, now.modificationDate, *title});
            return *title;
        };
        TreeScanner::ScanResult result = TreeScanner(options).scan(rootURL, provider, progress, cancel);
        if (std::holds_alternative<DocumentationTree>(result)) {
            std::lock_guard guard(shared->lock);
            // Drops entries for files this scan did not ask about; otherwise titles of deleted or
            // renamed files would pile up.
            shared->cache.removeIf([&](const auto &entry) { return !shared->seen.contains(entry.key()); });
            titleCache = std::move(shared->cache);
        }
        return result;
    }

    // False when the scan was cancelled.
    bool rescan(const QUrl &rootURL, EventStream &events, const CancelToken &cancel)
    {
        TreeScanner::ScanResult result = scanTree(rootURL, {}, cancel);
        if (std::holds_alternative<TreeScanner::Cancelled>(result))
            return false;
        // The last good tree stays stored when a scan fails.
        if (std::holds_alternative<FileError>(result)) {
            events.push(Event::rootUnavailable());
            return true;
        }
        DocumentationTree &scanned = std::get<DocumentationTree>(result);
        if (tree && *tree == scanned)
            return true; // the stored tree keeps the lookups it has built
        tree = scanned;
        events.push(Event::changedTree(scanned));
        return true;
    }

    void handleBatch(const QUrl &rootURL, EventStream &events, bool rootChanged, const CancelToken &cancel)
    {
        struct stat info;
        // lstat looks at the root entry itself: a link whose target is gone still passes here and
        // goes on to the scan.
        if (rootChanged && ::lstat(QFile::encodeName(rootURL.toLocalFile()).constData(), &info) != 0) {
            events.push(Event::rootUnavailable());
            return;
        }
        const std::optional<DocumentationTree> remembered = tree;
        if (!rescan(rootURL, events, cancel))
            return;
        // An equal tree can still mean that page text was edited, since the tree need not show it.
        // A differing tree was already announced by rescan.
        if (tree == remembered)
            events.push(Event::filesChanged());
    }

    void stopWatching()
    {
        // The watch thread may be blocked in nextBatch(), which the task's own wake-up does not
        // reach, so the watcher is stopped before the thread is joined.
        if (watcher)
            watcher->stop(); // joins the watcher's thread: no callback after this
        // This runs on the executor, for which the watch thread may be waiting to handle a batch.
        // Cancelling ends that wait; a bare join would block both threads for good.
        if (watchTask)
            watchTask->cancelAndJoin();
        // The watch thread uses a raw pointer to the watcher, so the watcher is destroyed only
        // after the join.
        watchTask.reset();
        watcher.reset();
    }
};

// --- Workspace ------------------------------------------------------------------

DocumentationWorkspace::DocumentationWorkspace(const QUrl &rootURL, const TreeScanner::Options &options,
                                               std::chrono::milliseconds watchLatency)
    : m_rootURL(rootURL)
    , m_watchLatency(watchLatency)
    , m_events(std::make_shared<EventStream>())
    , m_state(std::make_shared<State>())
    , m_executor(std::make_unique<SerialExecutor>(QStringLiteral("DocumentationWorkspace")))
{
    m_state->options = options;
}

DocumentationWorkspace::~DocumentationWorkspace()
{
    // No QFuture wait here: waiting needs Qt's global thread pool, which is gone when
    // the last reference dies after the application object.
    m_executor->post([state = m_state] { state->stopWatching(); });
    m_executor.reset(); // runs what is still queued, then joins
    // Comes after the executor has drained, because queued jobs may still push events and the
    // stream refuses them once finished.
    m_events->finish();
}

// Like the two getters below, copies the value on the executor, so the result reflects the
// operations queued before it.
QFuture<TreeScanner::Options> DocumentationWorkspace::options()
{
    return m_executor->run([state = m_state] { return state->options; });
}

QFuture<std::optional<DocumentationTree>> DocumentationWorkspace::tree()
{
    return m_executor->run([state = m_state] { return state->tree; });
}

QFuture<DocumentationWorkspace::TitleCache> DocumentationWorkspace::titleCache()
{
    return m_executor->run([state = m_state] { return state->titleCache; });
}

QFuture<TreeScanner::ScanResult> DocumentationWorkspace::scan(TreeScanner::Progress progress, CancelToken cancel)
{
    return m_executor->run([state = m_state, root = m_rootURL, progress, cancel] {
        TreeScanner::ScanResult result = state->scanTree(root, progress, cancel);
        // The stored tree becomes the baseline that the next rescan compares with.
        if (const auto *scanned = std::get_if<DocumentationTree>(&result))
            state->tree = *scanned;
        return result;
    });
}

QFuture<void> DocumentationWorkspace::updateOptions(const TreeScanner::Options &options)
{
    return m_executor->run([state = m_state, events = m_events, root = m_rootURL, options] {
        if (state->options == options)
            return;
        // Stored before the rescan because scanTree reads the options from State.
        state->options = options;
        state->rescan(root, *events, {});
    });
}

QFuture<void> DocumentationWorkspace::rescan(CancelToken cancel)
{
    return m_executor->run([state = m_state, events = m_events, root = m_rootURL, cancel] {
        state->rescan(root, *events, cancel);
    });
}

QFuture<std::optional<DocumentationTree>> DocumentationWorkspace::refresh()
{
    return m_executor->run([state = m_state, events = m_events, root = m_rootURL] {
        state->rescan(root, *events, {});
        // After a failed scan this is the previous tree; it is absent only if no scan has yet
        // produced one.
        return state->tree;
    });
}

QFuture<void> DocumentationWorkspace::handleBatch(bool rootChanged, CancelToken cancel)
{
    return m_executor->run([state = m_state, events = m_events, root = m_rootURL, rootChanged, cancel] {
        state->handleBatch(root, *events, rootChanged, cancel);
    });
}

QFuture<void> DocumentationWorkspace::startWatching()
{
    return m_executor->run([this] {
        State &state = *m_state;
        // A second call while watching does nothing. After a failed start the watcher is reset, so
        // a later call tries again.
        if (state.watcher)
            return;
        state.watcher = std::make_unique<FolderWatcher>(m_rootURL.toLocalFile(), m_watchLatency);
        if (const int error = state.watcher->startError()) {
            state.watcher.reset();
            m_events->push(Event::watchUnavailable(error));
            return;
        }
        state.watchTask = std::make_unique<WatchTask>();
        FolderWatcher *watcher = state.watcher.get();
        std::shared_ptr<WatchTask::Control> control = state.watchTask->control;
        // The task runs off the workspace's thread and enters it once per batch,
        // waiting until the batch is handled (or the task is cancelled). It never
        // outlives the workspace: stopping watching joins it.
        SerialExecutor *executor = m_executor.get();
        // State owns the task, so a strong reference held by its thread would keep State alive
        // through itself.
        std::weak_ptr<State> weakState = m_state;
        std::weak_ptr<EventStream> weakEvents = m_events;
        const QUrl root = m_rootURL;
        state.watchTask->thread = std::thread([watcher, control, executor, weakState, weakEvents, root] {
            while (std::optional<FolderWatcher::Batch> batch = watcher->nextBatch()) {
                quint64 expected;
                {
                    std::lock_guard lock(control->mutex);
                    if (control->cancel.isCancelled())
                        return;
                    // Only one batch is in flight at a time, so its job brings the counter to
                    // exactly this value: with 2 handled, the third batch waits for 3.
                    expected = control->handled + 1;
                }
                executor->post([control, weakState, weakEvents, root, rootChanged = batch->rootChanged] {
                    const std::shared_ptr<State> state = weakState.lock();
                    const std::shared_ptr<EventStream> events = weakEvents.lock();
                    // A job still queued when watching stops finds the token cancelled and starts
                    // no scan.
                    if (state && events && !control->cancel.isCancelled())
                        state->handleBatch(root, *events, rootChanged, control->cancel);
                    {
                        // Counted even when the work was skipped, since the watch thread waits for
                        // this number.
                        std::lock_guard lock(control->mutex);
                        ++control->handled;
                    }
                    control->wake.notify_all();
                });
                std::unique_lock lock(control->mutex);
                // If the job finished before this point the condition already holds and the thread
                // does not sleep.
                control->wake.wait(lock, [&] { return control->handled >= expected || control->cancel.isCancelled(); });
                if (control->cancel.isCancelled())
                    return;
            }
        });
    });
}

QFuture<void> DocumentationWorkspace::stopWatching()
{
    // Does nothing when no watcher exists; afterwards startWatching() can set up a new one.
    return m_executor->run([state = m_state] { state->stopWatching(); });
}

} // namespace Tarvel
