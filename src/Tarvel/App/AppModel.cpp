/*
 * Keeps the state that the whole application shares: the open folders, the recent ones, the
 * windows and the session on disk. An open goes from openFolder through performOpen to a scan,
 * whose handler registers the folder and ends in finishOpen; until then m_inflight holds it by
 * resolved path, so that later requests can join it. Windows report that they appear, change and
 * disappear, and captureSession turns those records into the session that writeSession queues. The
 * last window of a folder to disappear closes the folder. What the constructor restores from disk
 * is handed out piece by piece, and the take and claim methods give each piece once.
 */
#include "Tarvel/App/AppModel.h"

#include "Tarvel/App/QuitFlow.h"

#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Inspector/OutlineCollapse.h"
#include "Tarvel/State/StarredPages.h"
#include "Tarvel/State/TableWidths.h"
#include "Workspace/DocumentationWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Tarvel {

// One running open of a resolved folder path, shared by every caller that asks for it.
struct AppModel::Open
{
    QUrl url;
    QString path;
    // Shown while opening: the name from the recent folders when the path is listed there,
    // otherwise the folder's own file name.
    QString name;
    bool interactive = false;
    CancelToken cancel;
    // What startAccess returned. When the open fails or is cancelled, access is stopped only if
    // this is true; on success the duty passes to the OpenFolder.
    bool accessStarted = false;
    QList<OpenDone> waiting; // the starter first, then the joiners
    std::shared_ptr<DocumentationWorkspace> workspace;
    ScheduledTimer welcomeTimer;
};

// Without a state directory the starred pages, table widths and outline state get no file path.
// The recent folders must be loaded and shortened before the launch plan is made, since the plan
// is built from them along with the saved windows and the startup setting.
AppModel::AppModel(AppStateLocation location, QSettings *defaults, std::optional<QString> domain,
                   TreeScanner::Options scanOptions, Services services, QObject *parent)
    : QObject(parent)
    , m_location(std::move(location))
    , m_scanOptions(std::move(scanOptions))
    , m_services(std::move(services))
    , m_settings(std::make_unique<AppSettings>(defaults, std::move(domain)))
    , m_starred(std::make_unique<StarredPages>(m_location.directory.isEmpty()
                                                   ? std::nullopt
                                                   : std::optional(m_location.filePath(
                                                         AppStateLocation::starredFileName))))
    , m_tableWidths(std::make_unique<TableWidths>(
          m_location.directory.isEmpty()
              ? std::nullopt
              : std::optional(m_location.filePath(AppStateLocation::tableWidthsFileName))))
    , m_outlineCollapse(std::make_unique<OutlineCollapse>(
          m_location.directory.isEmpty()
              ? std::nullopt
              : std::optional(m_location.filePath(AppStateLocation::outlineCollapseFileName))))
    , m_sessionWrites(std::make_unique<SerialExecutor>(QStringLiteral("Session writes")))
{
    RecentFolders recent = RecentFolders::load(m_location.filePath(AppStateLocation::recentFoldersFileName));
    if (recent.entries.size() > RecentFolders::limit)
        recent.entries.resize(RecentFolders::limit);
    m_recent = std::move(recent);

    const SessionFile session = SessionFile::read(m_location);
    m_plan = LaunchPlan::make(session.windows, m_recent, m_settings->startup());
    m_unclaimedLaunchWindows = m_plan.windows;
    m_restoredStates = m_plan.restoredStates;
    m_restoredFrames = m_plan.restoredFrames;

    QPointer<AppModel> self(this);
    m_settings->setOnScanOptionsChange([self] {
        if (self)
            self->applyScanOptions();
    });
}

// Cancels the waiting save and the running scans first, then lets the queued session writes
// finish, and stops the open folders last.
AppModel::~AppModel()
{
    m_pendingSave.cancel();
    for (const auto &[id, open] : m_inflight.asKeyValueRange()) {
        Q_UNUSED(id);
        open->cancel.cancel();
    }
    m_sessionWrites.reset(); // runs the queued writes
    for (auto &[id, folder] : m_openFolders) {
        Q_UNUSED(id);
        folder->stop();
    }
}

// A clock given in the services takes precedence over the system's; scheduler() chooses in the
// same way.
Clock &AppModel::clock() const
{
    return m_services.clock ? *m_services.clock : Clock::system();
}

Scheduler &AppModel::scheduler() const
{
    return m_services.scheduler ? *m_services.scheduler : Scheduler::mainThread();
}

// Returns null when no folder with this id is open. The pointer stays valid only until closeFolder
// has run and control is back in the event loop.
OpenFolder *AppModel::openFolder(const DocumentationID &id) const
{
    const auto found = m_openFolders.find(id.rawValue);
    return found == m_openFolders.end() ? nullptr : found->second;
}

void AppModel::setIsWelcomeVisible(bool visible)
{
    if (m_isWelcomeVisible == visible)
        return;
    m_isWelcomeVisible = visible;
    Q_EMIT isWelcomeVisibleChanged();
}

// The attachments folder name and the title limit come from the options given at construction; the
// settings decide the rest.
TreeScanner::Options AppModel::effectiveScanOptions() const
{
    TreeScanner::Options options = m_settings->scanOptions(m_scanOptions.attachmentsFolderName,
                                                           m_scanOptions.titleReadLimit);
    return options;
}

std::optional<QUrl> AppModel::takePendingLaunchFolder()
{
    return std::exchange(m_pendingLaunchFolder, std::nullopt);
}

// Gives one spelling per folder, so that openFolder can tell equal folders by comparing strings: a
// symbolic link and its target give the same path. canonicalFilePath() is empty for a path that
// does not exist, and then the cleaned absolute path serves, which lets the scan report the error.
QString AppModel::resolvedPath(const QUrl &url)
{
    const QString cleaned = QDir::cleanPath(QDir(url.toLocalFile()).absolutePath());
    const QString canonical = QFileInfo(cleaned).canonicalFilePath();
    return canonical.isEmpty() ? cleaned : canonical;
}

QString AppModel::openFailureMessage(const FileError &error)
{
    switch (error.code) {
    case ENOENT:
        return tr("The folder doesn’t exist. It may have been moved, renamed or deleted.");
    case ENOTDIR:
        return tr("This is a file, not a folder. Choose the folder that holds your pages.");
    case EACCES:
    case EPERM:
        return tr("You don’t have permission to read this folder.");
    case ELOOP:
        return tr("The folder’s path has too many symbolic links.");
    case EIO:
        return tr("The disk reported an error while the folder was read.");
    default:
        // strerror() gives text in the system's local encoding, hence fromLocal8Bit.
        return tr("The folder couldn’t be read (%1).").arg(QString::fromLocal8Bit(std::strerror(error.code)));
    }
}

void AppModel::setOpenState(const OpenState &state)
{
    if (m_openState == state)
        return;
    m_openState = state;
    Q_EMIT openStateChanged();
}

// Ends in one of three ways: a folder already open is answered at once, before this returns; a
// path already being opened is joined; otherwise a new open starts. Joining returns before
// cancelInteractiveOpen, so asking again for the folder that is being opened does not cancel it.
void AppModel::openFolder(const QUrl &url, WindowOpening *opener, bool interactive, OpenDone done)
{
    const QString path = resolvedPath(url);
    for (const auto &[id, folder] : m_openFolders) {
        if (resolvedPath(folder->url()) == path) {
            done(OpenResult::alreadyOpen(DocumentationID{id}));
            return;
        }
    }
    if (const auto running = m_inflight.find(path); running != m_inflight.end()) {
        (*running)->waiting.append([done = std::move(done)](const OpenResult &result) {
            // Only the caller that started the open is told "opened"; those who joined get
            // "already open" with the same id. Failure and cancellation are passed on unchanged.
            done(result.kind == OpenResult::Kind::opened ? OpenResult::alreadyOpen(*result.folder) : result);
        });
        return;
    }
    // There is at most one interactive open, as m_openState can describe only one. The earlier one
    // must be cancelled before the new one sets its state.
    if (interactive)
        cancelInteractiveOpen();

    auto open = std::make_shared<Open>();
    open->url = url;
    open->path = path;
    open->interactive = interactive;
    open->waiting.append(std::move(done));
    open->name = QFileInfo(path).fileName();
    for (const RecentFolder &entry : m_recent.entries) {
        if (entry.path == path) {
            open->name = entry.name;
            break;
        }
    }
    // Registered before the scan starts, so that a further request for this path finds it and
    // joins.
    m_inflight.insert(path, open);

    if (interactive) {
        m_interactiveOpen = open;
        setOpenState(OpenState::opening(open->name, 0));
        // Shows the welcome window only if the open is still running after the delay and the
        // window is not visible yet. The opener is held as a plain pointer, so it must outlive the
        // timer, which finishOpen and cancelInteractiveOpen cancel.
        if (opener) {
            QPointer<AppModel> self(this);
            open->welcomeTimer = scheduler().after(welcomeDuringOpenDelay, [self, opener] {
                if (self && self->m_openState.kind == OpenState::Kind::opening && !self->m_isWelcomeVisible)
                    opener->showWelcome();
            });
        }
    }
    performOpen(open);
}

// Starts access to the folder and scans it. The handler below treats the outcomes in the order
// cancelled, failed, opened, and each path ends in finishOpen, so that the waiting callers get an
// answer.
void AppModel::performOpen(const std::shared_ptr<Open> &open)
{
    FolderAccess &access = m_services.folderAccess ? *m_services.folderAccess : m_standardAccess;
    open->accessStarted = access.startAccess(open->url.toLocalFile());
    open->workspace = std::make_shared<DocumentationWorkspace>(open->url, effectiveScanOptions());

    QPointer<AppModel> self(this);
    // Progress messages hold the open weakly, so one still in the event queue does not keep a
    // finished open alive.
    std::weak_ptr<Open> weakOpen = open;
    TreeScanner::Progress progress = [self, weakOpen](int count) {
        if (count % progressStep != 0)
            return;
        // Queued to the application object, so the model is looked at on the main thread whichever
        // thread the scan counts on.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, weakOpen, count] {
                const std::shared_ptr<Open> running = weakOpen.lock();
                if (self && running)
                    self->reportProgress(running, count);
            },
            Qt::QueuedConnection);
    };

    whenFinished(this, open->workspace->scan(progress, open->cancel),
                 [this, open](std::optional<TreeScanner::ScanResult> result) {
        FolderAccess &access = m_services.folderAccess ? *m_services.folderAccess : m_standardAccess;
        std::optional<FileError> failure;
        // A token cancelled after the scan had delivered its tree still counts as cancelled, so no
        // folder opens that the user has already given up.
        bool cancelled = !result || std::holds_alternative<TreeScanner::Cancelled>(*result) || open->cancel.isCancelled();
        if (!cancelled) {
            if (const auto *error = std::get_if<FileError>(&*result))
                failure = *error;
        }
        std::optional<RecentFolder> entry;
        if (!cancelled && !failure) {
            const auto &tree = std::get<DocumentationTree>(*result);
            // Recording the folder among the recent ones can fail too, and that fails the whole
            // open, because the entry supplies the folder's id.
            FileResult<RecentFolder> recorded = m_recent.record(open->url, tree.displayName(), clock().now());
            if (const auto *error = std::get_if<FileError>(&recorded))
                failure = *error;
            else
                entry = std::get<RecentFolder>(recorded);
        }

        if (cancelled || failure) {
            if (m_pagesFound.remove(open->path) > 0)
                Q_EMIT pagesFoundChanged();
            if (open->accessStarted)
                access.stopAccess(open->url.toLocalFile());
            if (cancelled) {
                // The state is reset only if this is still the current interactive open. When a
                // newer one has replaced it, m_openState already describes that one.
                if (open->interactive && m_interactiveOpen == open && m_openState.kind == OpenState::Kind::opening)
                    setOpenState(OpenState::idle());
                finishOpen(open, OpenResult::cancelled());
                return;
            }
            // No test against m_interactiveOpen is needed here: a replaced open had its token
            // cancelled and took the branch above.
            if (open->interactive) {
                const QString folderName = QFileInfo(QDir::cleanPath(open->url.toLocalFile())).fileName();
                if (failure->isPermissionDenied())
                    setOpenState(OpenState::denied(folderName, open->url));
                else
                    setOpenState(OpenState::failed(folderName, openFailureMessage(*failure)));
            }
            finishOpen(open, OpenResult::failed());
            return;
        }

        Q_EMIT recentChanged();
        saveRecent();
        // An open folder has the same id as its recent entry. openRecent, isKnownFolder and
        // clearRecents rely on this when they look up one by the other.
        const DocumentationID id{entry->id};
        OpenFolderServices services;
        services.documents = m_services.documents;
        services.scheduler = m_services.scheduler;
        // From here on the OpenFolder carries the started access, and closeFolder stops it.
        auto *folder = new OpenFolder(id, open->url, open->workspace, std::get<DocumentationTree>(*result),
                                      open->accessStarted, services, this);
        // Registered before the signal and before finishOpen, so that whoever is told about the id
        // can look the folder up.
        m_openFolders[id.rawValue] = folder;
        Q_EMIT openFoldersChanged();
        folder->start();
        if (open->interactive && m_interactiveOpen == open)
            setOpenState(OpenState::idle());
        if (m_pagesFound.remove(open->path) > 0)
            Q_EMIT pagesFoundChanged();
        finishOpen(open, OpenResult::opened(id));
    });
}

// Clears the bookkeeping before it calls anyone: a callback may ask for the same path again, and
// must then start a new open instead of joining this finished one.
void AppModel::finishOpen(const std::shared_ptr<Open> &open, const OpenResult &result)
{
    open->welcomeTimer.cancel();
    // Compared by identity, so that only this open's own entry is removed.
    if (m_inflight.value(open->path) == open)
        m_inflight.remove(open->path);
    if (m_interactiveOpen == open)
        m_interactiveOpen.reset();
    // Taken out of the open first, so that the loop walks a list that no callback can change.
    const QList<OpenDone> waiting = std::exchange(open->waiting, {});
    for (const OpenDone &done : waiting)
        done(result);
}

// Runs from the event queue, so it may come late. The shown count changes only for an open state
// with this name and only upwards: after 200, a late 100 is ignored.
void AppModel::reportProgress(const std::shared_ptr<Open> &open, int count)
{
    if (open->interactive && m_openState.kind == OpenState::Kind::opening && m_openState.name == open->name
        && m_openState.pagesFound < count)
        setOpenState(OpenState::opening(open->name, count));
    if (!m_inflight.contains(open->path))
        return; // the open ended meanwhile
    m_pagesFound.insert(open->path, count);
    Q_EMIT pagesFoundChanged();
}

// A folder that is already open is answered with "opened", not "already open". Others are opened
// without the interactive state, so progress shows only in m_pagesFound.
void AppModel::openRecent(const DocumentationID &id, OpenDone done)
{
    if (m_openFolders.contains(id.rawValue)) {
        done(OpenResult::opened(id));
        return;
    }
    const RecentFolders::Resolution resolution = m_recent.resolve(id.rawValue);
    if (resolution.kind != RecentFolders::Resolution::Kind::available) {
        done(OpenResult::missing());
        return;
    }
    openFolder(resolution.url, nullptr, false, std::move(done));
}

// Returns the shown state to idle at once, without waiting for the scan to stop. The open's
// callers are told later, when the scan's handler reaches finishOpen.
void AppModel::cancelInteractiveOpen()
{
    if (const std::shared_ptr<Open> open = std::exchange(m_interactiveOpen, nullptr)) {
        open->cancel.cancel();
        open->welcomeTimer.cancel();
    }
    if (m_openState.kind == OpenState::Kind::opening)
        setOpenState(OpenState::idle());
}

void AppModel::dismissOpenError()
{
    // Only the two error states are dismissed, so a running open keeps its state.
    if (m_openState.kind == OpenState::Kind::denied || m_openState.kind == OpenState::Kind::failed)
        setOpenState(OpenState::idle());
}

void AppModel::reportOpenFailure(const QString &folderName, const QString &message)
{
    setOpenState(OpenState::failed(folderName, message));
}

void AppModel::saveRecent()
{
    RecentFolders::save(m_location.filePath(AppStateLocation::recentFoldersFileName), m_recent);
}

void AppModel::forgetRecent(const DocumentationID &id)
{
    m_recent.remove(id.rawValue);
    Q_EMIT recentChanged();
    saveRecent();
}

void AppModel::relocateRecent(const DocumentationID &id, const QUrl &folder)
{
    m_recent.refreshBookmark(id.rawValue, folder);
    Q_EMIT recentChanged();
    saveRecent();
}

// Scans the new place while the folder goes on working at the old one, and moves it only when the
// scan gave a tree. The id is looked up again after the scan because a closed folder is deleted
// later than it is unregistered, so a pointer that is not null does not prove that the folder is
// still open.
void AppModel::relocateFolder(const DocumentationID &id, const QUrl &url, std::function<void(bool moved)> done)
{
    QPointer<OpenFolder> folder = openFolder(id);
    if (!folder) {
        done(false);
        return;
    }
    FolderAccess &access = m_services.folderAccess ? *m_services.folderAccess : m_standardAccess;
    const bool accessStarted = access.startAccess(url.toLocalFile());
    auto workspace = std::make_shared<DocumentationWorkspace>(url, effectiveScanOptions());
    whenFinished(this, workspace->scan(), [this, id, url, folder, workspace, accessStarted,
                                           done = std::move(done)](const std::optional<TreeScanner::ScanResult> &result) {
        FolderAccess &access = m_services.folderAccess ? *m_services.folderAccess : m_standardAccess;
        const DocumentationTree *tree = result ? std::get_if<DocumentationTree>(&*result) : nullptr;
        // The folder may have closed while its new place was scanned.
        if (!tree || !folder || openFolder(id) != folder) {
            if (accessStarted)
                access.stopAccess(url.toLocalFile());
            done(false);
            return;
        }
        // Read before relocate() gives the folder its new place, since the old values are needed
        // afterwards to stop access to the old one.
        const QUrl oldURL = folder->url();
        const bool oldStopsAccess = folder->stopsAccessOnClose();
        whenFinished(this, folder->relocate(url, workspace, *tree, accessStarted),
                     [this, id, url, oldURL, oldStopsAccess, done] {
                         FolderAccess &access =
                             m_services.folderAccess ? *m_services.folderAccess : m_standardAccess;
                         // Access to the old place ends only once the move has finished. The
                         // recent entry follows under the same id, and the caller is told last.
                         if (oldStopsAccess)
                             access.stopAccess(oldURL.toLocalFile());
                         relocateRecent(id, url);
                         done(true);
                     });
    });
}

// Entries of open folders stay, because those folders go on using the entries' ids.
void AppModel::clearRecents()
{
    QSet<QUuid> open;
    for (const auto &[id, folder] : m_openFolders) {
        Q_UNUSED(folder);
        open.insert(id);
    }
    m_recent.keepOnly(open);
    Q_EMIT recentChanged();
    saveRecent();
}

bool AppModel::isKnownFolder(const DocumentationID &id) const
{
    return m_openFolders.contains(id.rawValue) || m_recent.entry(id.rawValue).has_value();
}

// The most recently activated window decides. A window that was never activated counts from the
// time it appeared, which windowAppeared stores.
std::optional<WindowRoute> AppModel::latestRouteForFolder(const DocumentationID &id) const
{
    const WindowRecord *latest = nullptr;
    for (const WindowRecord &record : m_windows) {
        if (record.route.folder == id && (!latest || record.lastActivated > latest->lastActivated))
            latest = &record;
    }
    return latest ? std::optional(latest->route) : std::nullopt;
}

void AppModel::applyScanOptions()
{
    const TreeScanner::Options options = effectiveScanOptions();
    for (const auto &[id, folder] : m_openFolders) {
        Q_UNUSED(id);
        folder->workspace()->updateOptions(options);
    }
}

// Flushes the folders one after another: each finished flush calls next with the following index,
// and the promise finishes after the last. The folders are held as QPointers because one may be
// deleted between two steps; it is then skipped. With no open folder the returned future is
// already finished.
QFuture<void> AppModel::flushAll()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QList<QPointer<OpenFolder>> folders;
    for (const auto &[id, folder] : m_openFolders) {
        Q_UNUSED(id);
        folders.append(folder);
    }
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    *next = [this, folders, promise, next](qsizetype index) {
        while (index < folders.size() && !folders[index])
            ++index;
        if (index >= folders.size()) {
            promise->finish();
            *next = nullptr; // breaks the cycle
            return;
        }
        whenFinished(this, folders[index]->documents().flushAll(), [next, index] {
            if (*next)
                (*next)(index + 1);
        });
    };
    (*next)(0);
    return promise->future();
}

QList<std::shared_ptr<PageDocument>> AppModel::unsavedDocuments() const
{
    QList<std::shared_ptr<PageDocument>> documents;
    for (const auto &[id, folder] : m_openFolders) {
        Q_UNUSED(id);
        documents += folder->documents().unsavedDocuments();
    }
    return documents;
}

QString AppModel::pageTitle(const PageDocument &document) const
{
    for (const auto &[id, folder] : m_openFolders) {
        Q_UNUSED(id);
        // Compares the document itself and not only its page id, so that a page with an equal id
        // in another folder is not taken for it.
        if (folder->documents().document(document.pageID()).get() != &document)
            continue;
        const DocumentationTree &tree = folder->tree();
        // The home page bears the name of the whole documentation. A document found in no folder
        // or tree falls back to its file name.
        if (tree.home() && tree.home()->id == document.pageID())
            return tree.displayName();
        if (const std::optional<TreeNode> node = tree.node(document.pageID()))
            return node->title;
    }
    return UnsavedPagesAlert::fileNameTitle(document);
}

// Stops the folder before access to its files ends. deleteLater() keeps the object alive for
// callers still on the stack, while openFolder(id) already returns null.
void AppModel::closeFolder(OpenFolder *folder)
{
    FolderAccess &access = m_services.folderAccess ? *m_services.folderAccess : m_standardAccess;
    folder->stop();
    if (folder->stopsAccessOnClose())
        access.stopAccess(folder->url().toLocalFile());
    m_openFolders.erase(folder->id().rawValue);
    folder->deleteLater();
    Q_EMIT openFoldersChanged();
}

// Window records and the session.

void AppModel::windowAppeared(const WindowRoute &route)
{
    // A repeated report for the same window is ignored; counting it twice would keep the folder
    // open after its last window has gone.
    if (m_windows.contains(route.id))
        return;
    // The growing counter records the order of appearance, by which captureSession sorts the
    // windows.
    m_windows.insert(route.id, WindowRecord{route, clock().now(), ++m_appearCounter});
    if (OpenFolder *folder = openFolder(route.folder))
        ++folder->windowCount;
    Q_EMIT windowsChanged();
    writeSession(false);
}

void AppModel::windowDisappeared(const WindowRoute &route)
{
    // Windows that go away while the application quits keep their records, so the session still
    // lists them for the next launch.
    if (m_isTerminating)
        return;
    if (m_windows.remove(route.id) == 0)
        return;
    Q_EMIT windowsChanged();
    OpenFolder *folder = openFolder(route.folder);
    if (!folder)
        return;
    m_windowStates.remove(route.id);
    writeSession(false);
    // The folder lives as long as its windows: when the count reaches 0 it is closed. The session
    // has been written by then.
    if (--folder->windowCount <= 0)
        closeFolder(folder);
}

void AppModel::windowActivated(const QUuid &windowID)
{
    const auto found = m_windows.find(windowID);
    if (found == m_windows.end())
        return;
    found->lastActivated = clock().now();
    m_activeWindow = windowID;
}

// Reports from unknown windows and reports that change nothing are ignored. windowsChanged is
// emitted only when the route differs, so a change in the rest of the state costs just a save.
void AppModel::windowStateChanged(const WindowState &state)
{
    const QUuid id = state.route.id;
    const auto record = m_windows.find(id);
    if (record == m_windows.end())
        return;
    if (const auto known = m_windowStates.constFind(id); known != m_windowStates.cend() && *known == state)
        return;
    m_windowStates.insert(id, state);
    if (record->route != state.route) {
        record->route = state.route;
        Q_EMIT windowsChanged();
    }
    QPointer<AppModel> self(this);
    // Waits instead of writing at once, as such changes can follow each other quickly. The write
    // is then asynchronous and does not hold up the caller.
    m_pendingSave = scheduler().after(sessionDebounce, [self] {
        if (self)
            self->writeSession(true);
    });
}

std::optional<WindowState> AppModel::restoredState(const QUuid &windowID) const
{
    const auto found = m_restoredStates.constFind(windowID);
    return found == m_restoredStates.cend() ? std::nullopt : std::optional(*found);
}

void AppModel::takeRestoredState(const QUuid &windowID)
{
    const auto found = m_restoredStates.constFind(windowID);
    if (found == m_restoredStates.cend())
        return;
    // The width outlives the restored state, so that captureSession can still save it when the
    // window has not yet shown its sidebar.
    if (found->sidebarWidth)
        m_lastSidebarWidths.insert(windowID, *found->sidebarWidth);
    m_restoredStates.erase(found);
}

std::optional<QString> AppModel::takeRestoredFrame(const QUuid &windowID)
{
    const auto found = m_restoredFrames.constFind(windowID);
    if (found == m_restoredFrames.cend())
        return std::nullopt;
    // Copied before the erase, which makes the iterator invalid.
    QString frame = *found;
    m_restoredFrames.erase(found);
    return frame;
}

// Drops the restored states of one folder and writes the session at once. Windows that are already
// recorded are not touched.
void AppModel::forgetRestoredWindows(const DocumentationID &folder)
{
    m_restoredStates.removeIf([&](const auto &entry) { return entry.value().route.folder == folder; });
    writeSession(false);
}

// Gives the planned windows to the first caller only. Those that routeForNewWindow has already
// handed out are no longer in the list, so no planned window opens twice.
QList<WindowRoute> AppModel::claimLaunchWindows()
{
    if (m_launchPlanHandled)
        return {};
    m_launchPlanHandled = true;
    QList<WindowRoute> routes;
    for (const WindowState &state : std::exchange(m_unclaimedLaunchWindows, {}))
        routes.append(state.route);
    return routes;
}

// A window created before the plan is claimed takes the next planned route. After that, a new
// window shows what the current one shows, under an id of its own; with no current window it gets
// a fresh folder id.
WindowRoute AppModel::routeForNewWindow()
{
    if (!m_unclaimedLaunchWindows.isEmpty())
        return m_unclaimedLaunchWindows.takeFirst().route;
    WindowRoute route;
    if (const std::optional<WindowRoute> current = currentRoute())
        route = *current;
    else
        route.folder = DocumentationID{QUuid::createUuid()};
    route.id = QUuid::createUuid();
    return route;
}

// Prefers the active window and otherwise takes the one activated last. Windows whose folder is
// not open do not count.
std::optional<WindowRoute> AppModel::currentRoute() const
{
    const WindowRecord *latest = nullptr;
    for (const WindowRecord &record : m_windows) {
        if (!m_openFolders.contains(record.route.folder.rawValue))
            continue;
        if (m_placements && !m_placements(record.route.id))
            continue; // its window is gone
        if (m_activeWindow && record.route.id == *m_activeWindow)
            return record.route;
        if (!latest || record.lastActivated > latest->lastActivated)
            latest = &record;
    }
    return latest ? std::optional(latest->route) : std::nullopt;
}

// Restored windows rule the welcome window out, whatever the settings say. Without them the
// startup choice decides first, then the separate setting.
bool AppModel::shouldShowWelcomeAtLaunch() const
{
    if (!m_plan.windows.isEmpty())
        return false;
    if (m_settings->startup() == AppSettings::Startup::welcome)
        return true;
    return m_settings->showWelcomeOnLaunch();
}

// Only the last window of a folder can be held back by unsaved pages, since closing it closes the
// folder. While another window shows the same folder, the result is empty.
QList<std::shared_ptr<PageDocument>> AppModel::documentsBlockingClose(const QUuid &windowID) const
{
    const auto record = m_windows.constFind(windowID);
    if (record == m_windows.cend())
        return {};
    OpenFolder *folder = openFolder(record->route.folder);
    if (!folder)
        return {};
    for (const WindowRecord &other : m_windows) {
        if (other.route.id != windowID && other.route.folder == record->route.folder)
            return {};
    }
    return folder->documents().unsavedDocuments();
}

void AppModel::setPendingTabParent(const QUuid &windowID, const QUuid &parentID)
{
    m_pendingTabParents.insert(windowID, parentID);
}

std::optional<QUuid> AppModel::takePendingTabParent(const QUuid &windowID)
{
    const auto found = m_pendingTabParents.constFind(windowID);
    if (found == m_pendingTabParents.cend())
        return std::nullopt;
    const QUuid parent = *found;
    m_pendingTabParents.erase(found);
    return parent;
}

// Finds the saved tab group of the window and passes on which of its other members are already
// placed. A window in no group, or alone in its group, stands by itself.
TabRegrouping::Placement AppModel::restoredTabPlacement(const QUuid &windowID, const QSet<QUuid> &placed) const
{
    for (const QList<QUuid> &group : m_plan.restoredGroups) {
        if (!group.contains(windowID))
            continue;
        if (group.size() < 2)
            return TabRegrouping::Standalone{};
        QSet<QUuid> open;
        for (const QUuid &member : group) {
            if (member != windowID && placed.contains(member))
                open.insert(member);
        }
        return TabRegrouping::placement(windowID, group, open);
    }
    return TabRegrouping::Standalone{};
}

SessionFile AppModel::captureSession()
{
    QList<WindowRecord> records = m_windows.values();
    // The records are keyed by window id, so their order of appearance has to be restored before
    // groups are numbered.
    std::sort(records.begin(), records.end(),
              [](const WindowRecord &a, const WindowRecord &b) { return a.order < b.order; });
    QHash<quintptr, qint64> groups;
    qint64 nextGroup = 0;
    SessionFile session;
    for (const WindowRecord &record : records) {
        const QUuid id = record.route.id;
        WindowState state = m_windowStates.value(id, WindowState{});
        // The record's route replaces the one in the saved state, which is empty when the window
        // has not reported any state yet.
        state.route = record.route;
        const std::optional<WindowPlacement> placement = m_placements ? m_placements(id) : std::nullopt;
        if (placement) {
            state.frame = placement->frame;
            // Widths of 1 or less, as a hidden sidebar has, are not remembered. A sidebar that was
            // 240 wide and is now 0 is therefore saved as 240.
            if (placement->sidebarWidth && *placement->sidebarWidth > 1)
                m_lastSidebarWidths.insert(id, *placement->sidebarWidth);
            if (const auto width = m_lastSidebarWidths.constFind(id); width != m_lastSidebarWidths.cend())
                state.sidebarWidth = *width;
        }
        // Windows with the same tab bar share a group, numbered when its first window is met. If A
        // has bar 7 and index 1, B no bar, and C bar 7 and index 0, then A and C get group 0 and B
        // gets 1; the final sort gives C, A, B.
        if (placement && placement->tabBar != 0 && placement->tabBarSize > 1) {
            if (!groups.contains(placement->tabBar))
                groups.insert(placement->tabBar, nextGroup++);
            state.tabGroup = groups.value(placement->tabBar);
            state.tabIndex = std::max(placement->tabIndex, 0);
        } else {
            state.tabGroup = nextGroup++;
            state.tabIndex = 0;
        }
        session.windows.append(state);
    }
    // Stable, so that windows with equal group and index stay in the order in which they appeared.
    std::stable_sort(session.windows.begin(), session.windows.end(), [](const WindowState &a, const WindowState &b) {
        return a.tabGroup != b.tabGroup ? a.tabGroup < b.tabGroup : a.tabIndex < b.tabIndex;
    });
    return session;
}

// Captures the session on the calling thread, so the queued job works on finished bytes and not on
// the model. When no JSON can be made, nothing is written and the old file stays.
void AppModel::writeSession(bool async)
{
    // This write covers whatever the waiting save would have stored.
    m_pendingSave.cancel();
    const SessionFile session = captureSession();
    const std::optional<QByteArray> bytes = SessionFile::jsonData(session.version, session.windows);
    if (!bytes)
        return;
    const QString path = m_location.filePath(AppStateLocation::sessionFileName);
    auto job = [path, bytes = *bytes] { writeStateFile(path, bytes); };
    if (async) {
        m_sessionWrites->post(job);
    } else {
        // The synchronous write goes through the same queue and then waits for it, so an older
        // asynchronous write cannot land after this one and replace newer data.
        m_sessionWrites->post(job);
        m_sessionWrites->waitForIdle();
    }
}

} // namespace Tarvel
