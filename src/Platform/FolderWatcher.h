#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace Tarvel {

// Watches one folder and everything below it with inotify (one watch per folder, new
// folders watched as they appear, symbolic links below the folder never followed; the
// folder itself is watched at its resolved path, so a folder opened through a link
// is watched too) and turns the events
// into small batches. The first relevant event after a quiet period is delivered at
// once; later ones are gathered for `latency`. Batches are buffered newest-only: a
// reader finds at most one waiting. Creation, removal, moves and content changes are
// relevant; attribute, owner and extended-attribute changes are not.
class FolderWatcher
{
public:
    struct Batch
    {
        // The folder itself, or a folder on its path, was moved or removed.
        bool rootChanged = false;
        // Some folder below could not be watched (the system's watch limit was
        // reached), so changes inside it may go unreported.
        bool missedFolders = false;
        friend bool operator==(const Batch &, const Batch &) = default;
    };

    explicit FolderWatcher(const QString &folder,
                           std::chrono::milliseconds latency = std::chrono::milliseconds(300));
    ~FolderWatcher(); // stops
    FolderWatcher(const FolderWatcher &) = delete;
    FolderWatcher &operator=(const FolderWatcher &) = delete;

    // The errno with which watching could not start; 0 for a running watcher.
    int startError() const { return m_startError; }

    // Blocks until a batch is waiting or the stream has ended (absent). A watcher
    // that could not start ends at once.
    std::optional<Batch> nextBatch();
    // As nextBatch, giving up after timeout (absent also then); for tests.
    std::optional<Batch> nextBatch(std::chrono::milliseconds timeout, bool *ended = nullptr);

    // Stops watching for good: the watching thread is joined, no batch is sent after
    // it, and the reader reaches the end once it has taken a batch still waiting.
    void stop();

private:
    void run();
    void addTree(const QByteArray &path);
    void addWatch(const QByteArray &path);
    void removeTree(const QByteArray &path);
    void watchAncestors();
    void readEvents(bool &relevant, bool &rootChanged);
    void send(const Batch &batch);
    void finish();

    const QByteArray m_root; // resolved
    const std::chrono::milliseconds m_latency;
    int m_startError = 0;
    int m_inotify = -1;
    int m_wake = -1; // eventfd that stops the thread

    // Owned by the watching thread.
    QHash<int, QByteArray> m_paths;          // watch descriptor -> folder path
    QHash<int, QByteArray> m_ancestorChild;  // ancestor watch -> next path component
    int m_rootWatch = -1;
    bool m_missedFolders = false;

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::optional<Batch> m_pending;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace Tarvel
