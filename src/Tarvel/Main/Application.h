#pragma once

#include "Tarvel/App/AppModel.h"
#include "Tarvel/App/Updater.h"
#include "Tarvel/App/View/InstanceChannel.h"
#include "Tarvel/App/View/AppActions.h"
#include "Tarvel/App/View/UnsavedPagesDialog.h"
#include "Tarvel/App/View/WindowManager.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMainWindow;
class QMenu;
class QSettings;

namespace Tarvel {

class AppAppearance;
class AppMenus;
class WelcomeWindow;

// The running program: the application model over the user's state folder and
// settings, the documentation and welcome windows, the menus, quitting, and the
// hand-over of folders from later processes.
class Application final : public QObject, public AppActions
{
    Q_OBJECT

public:
    struct Options
    {
        AppStateLocation location = AppStateLocation::standard();
        QSettings *settings = nullptr; // must outlive the application
        // Makes the documentation windows; DocumentationWindowMaker with plain columns when null.
        std::unique_ptr<DocumentationWindowFactory> windowFactory;
        // Clock, timers and page writer of the model; tests put in their own.
        AppModelServices services;
        // Reads the update feed; the network when null.
        std::unique_ptr<UpdateFeedFetching> feedFetcher;
        // The release notes of a version; the bundled notes when null.
        std::function<std::optional<QString>(const QString &version)> whatsNewNotes;
    };

    explicit Application(Options options, QObject *parent = nullptr);
    ~Application() override;

    // Applies the appearance setting, then shows the launch windows: the restored
    // session windows, the welcome window when it is due, and the folder or page given
    // on the command line.
    void launch(const std::optional<QString> &path);
    // A folder or page handed over by a later process (empty: just come forward).
    void openHandedOver(const QString &path);
    // Runs the quit flow; quits the application when it ends in quitting.
    void requestQuit();
    // Ends the program at the system's request, without asking: saves what can be
    // saved, keeps a copy of every other page, writes the session and quits. Also
    // while the quit warning is up, which goes unanswered.
    void terminate();

    AppModel &model() { return *m_model; }
    Updater &updater() { return *m_updater; }
    WindowManager &windows() { return *m_windows; }
    AppMenus &menus() { return *m_menus; }

    void addMenus(QMainWindow &window) override;

Q_SIGNALS:
    void quitAnswered(bool quitting);
    // terminate() ended; copies are the files that keep the pages it could not save.
    void terminated(const QStringList &copies);

private:
    QWidget *makeWelcome();
    // File ▸ Open Folder…: the chooser over the window in front; the welcome window
    // comes forward only when it is that window, there is none, or the open fails.
    void chooseAndOpenFolder();
    // A folder, or a page in a window on its documentation folder.
    void openGivenPath(const QString &path);
    void lastWindowClosed();
    void showUpdateResult(const UpdateCheckResult &result);
    void addUpdateItems(QMenu &help);
    void checkWhatsNew();

    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<WindowManager> m_windows;
    std::unique_ptr<UpdateFeedFetching> m_feedFetcher;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<AppMenus> m_menus;
    std::unique_ptr<AppAppearance> m_appearance;
    QSettings *m_settings = nullptr;
    AppStateLocation m_location;
    std::function<std::optional<QString>(const QString &version)> m_whatsNewNotes;
    UnsavedPagesDialog m_quitPrompter;
    bool m_quitting = false;
    bool m_quitRunning = false;
    bool m_terminating = false;
};

} // namespace Tarvel
