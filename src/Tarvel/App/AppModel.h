#pragma once

#include "Platform/CancelToken.h"
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Platform/SerialExecutor.h"
#include "Tarvel/App/LaunchPlan.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/State/AppSettings.h"
#include "Tarvel/State/AppStateLocation.h"
#include "Tarvel/State/FolderAccess.h"
#include "Tarvel/State/SessionFile.h"
#include "Tarvel/State/TabRegrouping.h"
#include "Workspace/RecentFolders.h"
#include "Workspace/TreeScanner.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSettings;

namespace Tarvel {

class OutlineCollapse;
class StarredPages;
class TableWidths;

// What the model asks of the windowing layer: open a documentation window on a
// route, bring an existing one forward, show the welcome window.
class WindowOpening
{
public:
    virtual ~WindowOpening() = default;
    virtual void openWindow(const WindowRoute &route) = 0;
    virtual void bringForward(const WindowRoute &route) = 0;
    virtual void showWelcome() = 0;
};

// What the application model works with; tests put in their own clock and timers.
struct AppModelServices
{
    Clock *clock = nullptr;         // the system clock when null
    Scheduler *scheduler = nullptr; // main-thread timers when null
    FolderAccess *folderAccess = nullptr; // SecurityScopedFolderAccess when null
    PageDocument::Environment documents = PageDocument::Environment::standard();
};

// The one application-wide model: open folders, recent folders, the interactive
// open's progress and error, documentation window records, the launch plan and the
// session file. Main thread only; scans run on the workspaces' threads and session
// writes on a serial worker.
class AppModel final : public QObject
{
    Q_OBJECT

public:
    struct OpenResult
    {
        enum class Kind { opened, alreadyOpen, cancelled, failed, missing };
        Kind kind = Kind::failed;
        std::optional<DocumentationID> folder; // opened and alreadyOpen only

        static OpenResult opened(DocumentationID id) { return {Kind::opened, id}; }
        static OpenResult alreadyOpen(DocumentationID id) { return {Kind::alreadyOpen, id}; }
        static OpenResult cancelled() { return {Kind::cancelled, std::nullopt}; }
        static OpenResult failed() { return {Kind::failed, std::nullopt}; }
        static OpenResult missing() { return {Kind::missing, std::nullopt}; }
        friend bool operator==(const OpenResult &, const OpenResult &) = default;
    };

    // Progress or error of the current interactive open.
    struct OpenState
    {
        enum class Kind { idle, opening, denied, failed };
        Kind kind = Kind::idle;
        QString name;       // opening: the folder's display name; denied, failed: its last path component
        int pagesFound = 0; // opening only
        QUrl url;           // denied only
        QString message;    // failed only: the error in the user's words

        static OpenState idle() { return {}; }
        static OpenState opening(const QString &name, int pagesFound) { return {Kind::opening, name, pagesFound, {}, {}}; }
        static OpenState denied(const QString &name, const QUrl &url) { return {Kind::denied, name, 0, url, {}}; }
        static OpenState failed(const QString &name, const QString &message)
        {
            return {Kind::failed, name, 0, {}, message};
        }
        friend bool operator==(const OpenState &, const OpenState &) = default;
    };

    struct WindowRecord
    {
        WindowRoute route;
        QDateTime lastActivated;
        qint64 order = 0;
        friend bool operator==(const WindowRecord &, const WindowRecord &) = default;
    };

    // What a live window tells the session capture: its frame text and, when it
    // shares a tab bar with others, that bar's identity and its place in it.
    struct WindowPlacement
    {
        std::optional<QString> frame;
        std::optional<double> sidebarWidth; // the sidebar pane's width when shown
        quintptr tabBar = 0;                // 0 when alone
        int tabBarSize = 1;
        int tabIndex = 0;
    };
    using PlacementProvider = std::function<std::optional<WindowPlacement>(const QUuid &windowID)>;

    using Services = AppModelServices;

    using OpenDone = std::function<void(const OpenResult &)>;

    static constexpr qint64 sessionDebounce = 1000;     // milliseconds
    static constexpr qint64 welcomeDuringOpenDelay = 500; // milliseconds
    static constexpr int progressStep = 25;

    // Reads the state files of `location` (each optional) and works out the launch plan.
    AppModel(AppStateLocation location, QSettings *defaults, std::optional<QString> domain,
             TreeScanner::Options scanOptions, Services services = {}, QObject *parent = nullptr);
    ~AppModel() override;

    const AppStateLocation &location() const { return m_location; }
    AppSettings &settings() { return *m_settings; }
    // The starred pages of every folder ("starred.json" in the state folder), shared by
    // the menus and every window's sidebar.
    StarredPages &starredPages() const { return *m_starred; }
    // The tables widened to the page area ("table-widths.json" in the state folder).
    TableWidths &tableWidths() const { return *m_tableWidths; }
    // The collapsed outline headings of every folder ("outline-collapse.json").
    OutlineCollapse &outlineCollapse() const { return *m_outlineCollapse; }
    const RecentFolders &recent() const { return m_recent; }
    const OpenState &openState() const { return m_openState; }
    const QHash<QString, int> &pagesFound() const { return m_pagesFound; }
    const std::map<QUuid, OpenFolder *> &openFolders() const { return m_openFolders; }
    OpenFolder *openFolder(const DocumentationID &id) const;
    const LaunchPlan &launchPlan() const { return m_plan; }
    bool isWelcomeVisible() const { return m_isWelcomeVisible; }
    void setIsWelcomeVisible(bool visible);
    bool isTerminating() const { return m_isTerminating; }
    void setIsTerminating(bool terminating) { m_isTerminating = terminating; }
    // The scan options adjusted by the settings.
    TreeScanner::Options effectiveScanOptions() const;

    // A folder handed over at launch; the first window shown takes it.
    std::optional<QUrl> takePendingLaunchFolder();
    void setPendingLaunchFolder(const QUrl &url) { m_pendingLaunchFolder = url; }

    // Folder opening. `done` runs on the main thread, at once when the folder is
    // open already. Concurrent opens of one folder (compared by resolved path) share
    // one scan; the joiners get alreadyOpen. An interactive open owns openState and
    // cancels the interactive open before it; with an opener it shows the welcome
    // window when the scan takes longer than half a second.
    void openFolder(const QUrl &url, WindowOpening *opener, bool interactive, OpenDone done);
    void openRecent(const DocumentationID &id, OpenDone done);
    void cancelInteractiveOpen();
    void dismissOpenError();
    // Shows a failure of a flow around opening (creating the folder) as the open error.
    void reportOpenFailure(const QString &folderName, const QString &message);
    void forgetRecent(const DocumentationID &id);
    // Points a recent folder's entry at the folder's new place; its name stays.
    void relocateRecent(const DocumentationID &id, const QUrl &folder);
    // Moves the open folder `id` to its new place `url` once that place scans: its
    // documents follow, the access to the old place ends when the folder held it and the
    // recent entry points at the new place. `done` runs on the main thread with whether
    // it moved; a folder that is not open, or a place whose scan fails, changes nothing.
    void relocateFolder(const DocumentationID &id, const QUrl &url, std::function<void(bool moved)> done);
    void clearRecents();
    bool isKnownFolder(const DocumentationID &id) const;
    std::optional<WindowRoute> latestRouteForFolder(const DocumentationID &id) const;
    void applyScanOptions();
    // Flushes the page documents of every open folder, one folder after the other.
    QFuture<void> flushAll();
    // The documents that still need attention, folder after folder.
    QList<std::shared_ptr<PageDocument>> unsavedDocuments() const;
    // The document's title in the tree of the open folder that holds it; the file name
    // without its extension for a page the tree does not list.
    QString pageTitle(const PageDocument &document) const;

    // Window records and the session.
    const QHash<QUuid, WindowRecord> &windows() const { return m_windows; }
    void windowAppeared(const WindowRoute &route);
    void windowDisappeared(const WindowRoute &route);
    void windowActivated(const QUuid &windowID);
    void windowStateChanged(const WindowState &state);
    std::optional<WindowState> restoredState(const QUuid &windowID) const;
    void takeRestoredState(const QUuid &windowID);
    std::optional<QString> takeRestoredFrame(const QUuid &windowID);
    void forgetRestoredWindows(const DocumentationID &folder);
    // The restored plan windows not yet opened, taken all at once by the first window shown.
    QList<WindowRoute> claimLaunchWindows();
    WindowRoute routeForNewWindow();
    std::optional<WindowRoute> currentRoute() const;
    bool shouldShowWelcomeAtLaunch() const;
    QList<std::shared_ptr<PageDocument>> documentsBlockingClose(const QUuid &windowID) const;
    void setPlacementProvider(PlacementProvider provider) { m_placements = std::move(provider); }
    // Window tabs. A window opened as a new tab joins the tab bar of its parent
    // window; the entry is taken once, when the new window is placed.
    void setPendingTabParent(const QUuid &windowID, const QUuid &parentID);
    std::optional<QUuid> takePendingTabParent(const QUuid &windowID);
    // Where a restored window goes among the windows of its saved tab group that
    // are already placed (`placed`, its own id may be among them).
    TabRegrouping::Placement restoredTabPlacement(const QUuid &windowID, const QSet<QUuid> &placed) const;
    void setActiveWindow(std::optional<QUuid> windowID) { m_activeWindow = windowID; }
    SessionFile captureSession();
    void writeSession(bool async);
    bool hasPendingSave() const { return m_pendingSave.isActive(); }

    // The resolved path of a folder URL: cleaned, symbolic links resolved.
    static QString resolvedPath(const QUrl &url);
    // The scan failure in the user's words.
    static QString openFailureMessage(const FileError &error);

Q_SIGNALS:
    void recentChanged();
    void openStateChanged();
    void pagesFoundChanged();
    void openFoldersChanged();
    void windowsChanged();
    void isWelcomeVisibleChanged();

private:
    struct Open;

    Clock &clock() const;
    Scheduler &scheduler() const;
    void setOpenState(const OpenState &state);
    void performOpen(const std::shared_ptr<Open> &open);
    void finishOpen(const std::shared_ptr<Open> &open, const OpenResult &result);
    void reportProgress(const std::shared_ptr<Open> &open, int count);
    void saveRecent();
    void closeFolder(OpenFolder *folder);

    AppStateLocation m_location;
    TreeScanner::Options m_scanOptions;
    Services m_services;
    SecurityScopedFolderAccess m_standardAccess;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<StarredPages> m_starred;
    std::unique_ptr<TableWidths> m_tableWidths;
    std::unique_ptr<OutlineCollapse> m_outlineCollapse;
    RecentFolders m_recent;
    OpenState m_openState;
    QHash<QString, int> m_pagesFound;
    std::map<QUuid, OpenFolder *> m_openFolders;
    QHash<QString, std::shared_ptr<Open>> m_inflight;
    std::shared_ptr<Open> m_interactiveOpen;
    std::optional<QUrl> m_pendingLaunchFolder;
    bool m_isWelcomeVisible = false;
    bool m_isTerminating = false;

    LaunchPlan m_plan;
    QList<WindowState> m_unclaimedLaunchWindows;
    bool m_launchPlanHandled = false;
    QHash<QUuid, WindowState> m_restoredStates;
    QHash<QUuid, QString> m_restoredFrames;
    QHash<QUuid, WindowState> m_windowStates;
    QHash<QUuid, double> m_lastSidebarWidths;
    QHash<QUuid, WindowRecord> m_windows;
    qint64 m_appearCounter = 0;
    std::optional<QUuid> m_activeWindow;
    PlacementProvider m_placements;
    QHash<QUuid, QUuid> m_pendingTabParents;
    ScheduledTimer m_pendingSave;
    std::unique_ptr<SerialExecutor> m_sessionWrites;
};

} // namespace Tarvel
