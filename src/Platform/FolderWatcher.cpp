/*
 * Turns inotify events for a folder tree into batches that a reader takes with nextBatch. The
 * constructor sets up all watches on the caller's thread and starts the watching thread last, so
 * the descriptor maps need no lock. That thread sleeps in poll on the inotify descriptor and an
 * eventfd; readEvents keeps the maps in step with the tree and raises flags, and run decides when
 * they go out through send. The mutex guards just the waiting batch and the finished flag, which
 * finish sets to end the stream.
 */
#include "Platform/FolderWatcher.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel {

namespace {

constexpr uint32_t contentEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY;
// IN_ONLYDIR with IN_DONT_FOLLOW makes adding a watch fail when a folder has meanwhile been
// replaced by a file or a link.
constexpr uint32_t folderMask = contentEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW
    | IN_ONLYDIR | IN_EXCL_UNLINK;
constexpr uint32_t ancestorMask = IN_DELETE | IN_MOVED_FROM | IN_DONT_FOLLOW | IN_ONLYDIR;

// The root's real path: inotify watches the folder a link names only when it follows
// the link, and the folder's own watch never does. A root that cannot be resolved
// stays as given and fails to be watched.
QByteArray resolvedRoot(const QString &folder)
{
    QByteArray path = QFile::encodeName(folder);
    if (char *resolved = ::realpath(path.constData(), nullptr)) {
        path = resolved;
        std::free(resolved);
    }
    // A lone "/" is kept. "/a/b//" becomes "/a/b", so the last slash always precedes a component
    // name, as watchAncestors expects.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QByteArray child(const QByteArray &folder, const char *name)
{
    // Avoids "//name" below the file system root, since removeTree compares paths as plain text.
    return folder == "/" ? folder + name : folder + '/' + name;
}

} // namespace

FolderWatcher::FolderWatcher(const QString &folder, std::chrono::milliseconds latency)
    : m_root(resolvedRoot(folder))
    , m_latency(latency)
{
    // Non-blocking, so the read loop in readEvents ends once the queue is empty instead of
    // hanging.
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_inotify < 0 || m_wake < 0)
        m_startError = errno ? errno : EMFILE;
    else if ((m_rootWatch = ::inotify_add_watch(m_inotify, m_root.constData(), folderMask)) < 0)
        m_startError = errno ? errno : ENOTDIR;
    // Also true when a descriptor could not be created, because m_rootWatch is then still -1.
    if (m_rootWatch < 0) {
        finish(); // no batch will ever come
        return;
    }
    m_paths.insert(m_rootWatch, m_root);
    watchAncestors();
    // Needs the root's watch in place: a folder created during the walk is then listed, reported
    // or both.
    addTree(m_root);
    m_thread = std::thread([this] { run(); });
}

FolderWatcher::~FolderWatcher()
{
    // The thread uses both descriptors, so it must be joined before they are closed.
    stop();
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_wake >= 0)
        ::close(m_wake);
}

void FolderWatcher::stop()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        // Nothing reads the eventfd, so it stays readable and the thread sees it even if it was
        // not in poll at this moment.
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    finish();
}

std::optional<FolderWatcher::Batch> FolderWatcher::nextBatch()
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [this] { return m_pending || m_finished; });
    return std::exchange(m_pending, std::nullopt);
}

std::optional<FolderWatcher::Batch> FolderWatcher::nextBatch(std::chrono::milliseconds timeout, bool *ended)
{
    std::unique_lock lock(m_mutex);
    m_ready.wait_for(lock, timeout, [this] { return m_pending || m_finished; });
    // Must come before the exchange empties m_pending. With a batch waiting on a finished stream,
    // ended is false now and true on the next call.
    if (ended)
        *ended = !m_pending && m_finished;
    return std::exchange(m_pending, std::nullopt);
}

void FolderWatcher::send(const Batch &batch)
{
    std::lock_guard lock(m_mutex);
    if (m_finished)
        return;
    m_pending = batch; // newest only
    m_ready.notify_all();
}

void FolderWatcher::finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_ready.notify_all();
}

void FolderWatcher::watchAncestors()
{
    // inotify reports a move or removal of the watched folder itself, but not of a
    // folder on its path: watch each ancestor for its one child on the path.
    QByteArray path = m_root;
    // For "/srv/data/notes" this maps the watch on "/srv/data" to "notes", on "/srv" to "data" and
    // on "/" to "srv". A root of "/" has no ancestors.
    while (path.size() > 1) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray parent = slash == 0 ? QByteArray("/") : path.left(slash);
        const QByteArray name = path.mid(slash + 1);
        const int watch = ::inotify_add_watch(m_inotify, parent.constData(), ancestorMask);
        if (watch >= 0)
            m_ancestorChild.insert(watch, name);
        path = parent;
    }
}

void FolderWatcher::addWatch(const QByteArray &path)
{
    const int watch = ::inotify_add_watch(m_inotify, path.constData(), folderMask);
    // inotify returns the existing descriptor for a folder already watched, so inserting again
    // just refreshes its path.
    if (watch >= 0)
        m_paths.insert(watch, path);
    else if (errno == ENOSPC || errno == ENOMEM)
        m_missedFolders = true; // out of watches: reported with the next batch
}

void FolderWatcher::addTree(const QByteArray &path)
{
    // Iterative walk; links to folders are never followed (d_type / lstat).
    QList<QByteArray> pending{path};
    bool first = true;
    while (!pending.isEmpty()) {
        const QByteArray folder = pending.takeLast();
        // The starting folder is watched by the caller. Others are watched before they are listed,
        // so no subfolder made in between is missed.
        if (!first)
            addWatch(folder);
        first = false;
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            continue;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            // Some file systems don't report the entry type.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info;
                isFolder = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISDIR(info.st_mode);
            }
            if (isFolder)
                pending.append(child(folder, entry->d_name));
        }
        ::closedir(dir);
    }
}

void FolderWatcher::removeTree(const QByteArray &path)
{
    // The slash keeps the removal of "/a/b" from also taking "/a/bc".
    const QByteArray prefix = path + '/';
    for (auto it = m_paths.begin(); it != m_paths.end();) {
        if (it.key() != m_rootWatch && (it.value() == path || it.value().startsWith(prefix))) {
            ::inotify_rm_watch(m_inotify, it.key());
            it = m_paths.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatcher::readEvents(bool &relevant, bool &rootChanged)
{
    // Events are read in place through a cast, hence the alignment.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
        if (length <= 0)
            return; // EAGAIN: drained
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            // Advances before any continue below; the name's length varies from event to event.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            const char *name = event->len > 0 ? event->name : "";

            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: the reader rescans everything, and folders made
                // meanwhile get their watches now (watching a folder again is harmless).
                relevant = true;
                addTree(m_root);
                continue;
            }
            // Siblings of the path are ignored: with "/srv" watched for "data", deleting
            // "/srv/logs" changes nothing.
            if (const auto ancestor = m_ancestorChild.constFind(event->wd); ancestor != m_ancestorChild.cend()) {
                if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) && *ancestor == name)
                    rootChanged = true;
                continue;
            }
            if (event->wd == m_rootWatch && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                rootChanged = true;
                continue;
            }
            const auto folder = m_paths.constFind(event->wd);
            // The kernel sends this after a watch is gone, including those dropped by removeTree,
            // whose entry is already erased.
            if (event->mask & IN_IGNORED) {
                m_paths.remove(event->wd);
                continue;
            }
            if (event->mask & IN_UNMOUNT)
                relevant = true;
            if (folder == m_paths.cend())
                continue;
            if (event->mask & contentEvents)
                relevant = true;
            if (event->mask & IN_ISDIR) {
                // Built before the calls below change m_paths, which can invalidate the folder
                // iterator.
                const QByteArray path = child(*folder, name);
                if (event->mask & IN_MOVED_FROM)
                    removeTree(path);
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    // Watch first, then walk: subfolders made before the watch existed are found
                    // by the walk.
                    addWatch(path);
                    addTree(path);
                }
            }
        }
    }
}

void FolderWatcher::run()
{
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> lastDelivery;
    bool relevant = false;
    bool rootChanged = false;

    for (;;) {
        int timeout = -1;
        const bool gathered = relevant || rootChanged;
        if (gathered && lastDelivery) {
            const auto due = *lastDelivery + m_latency;
            // Clamped because a negative timeout would make poll wait forever. With a latency of
            // 300 ms and an event 100 ms after the last delivery, poll waits about 200 ms.
            timeout = int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  due - Clock::now()).count()));
        } else if (gathered) {
            timeout = 0;
        }
        pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            return;
        // Stopping wins over changes still gathered; they are not sent.
        if (fds[1].revents & POLLIN)
            return;
        if (fds[0].revents & POLLIN)
            readEvents(relevant, rootChanged);

        if (!relevant && !rootChanged)
            continue;
        const auto now = Clock::now();
        // The first event after a quiet period goes out at once; later ones wait
        // until the latency since the last delivery has passed.
        if (lastDelivery && now < *lastDelivery + m_latency)
            continue;
        // Unlike the two flags reset below, m_missedFolders stays set, so every later batch
        // repeats it.
        send({rootChanged, m_missedFolders});
        lastDelivery = now;
        relevant = false;
        rootChanged = false;
    }
}

} // namespace Tarvel
