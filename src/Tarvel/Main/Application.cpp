/*
 * Puts the program together and takes it from launch to its end. The constructor wires the model,
 * window manager, updater and menus, and launch() then applies the appearance and decides which
 * windows come up. Paths given at launch or handed over later meet in openGivenPath(). The end has
 * two routes: requestQuit() runs a flow that can be answered with no, while terminate() dismisses
 * that question and runs its own. m_quitRunning and m_terminating keep the two from overlapping.
 */
#include "Tarvel/Main/Application.h"

#include "Tarvel/App/FolderOpening.h"
#include "Tarvel/App/View/AppAppearance.h"
#include "Tarvel/App/View/SettingsWindow.h"
#include "Tarvel/App/View/WhatsNewWindow.h"
#include "Tarvel/App/WhatsNewCheck.h"
#include "Tarvel/App/QuitFlow.h"
#include "Tarvel/App/View/UpdateFeedFetcher.h"
#include "Tarvel/App/View/WelcomeWindow.h"
#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/Flows/View/SidebarFlows.h"
#include "Tarvel/Documentation/View/KeyboardShortcutsWindow.h"
#include "Tarvel/Folder/NotificationHub.h"
#include "Tarvel/Inspector/View/TableWindow.h"
#include "Preview/View/ImageCache.h"
#include "Tarvel/Menus/View/AppMenus.h"
#include "Tarvel/Printing/View/PagePrinting.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QDir>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

namespace Tarvel {

namespace {

TreeScanner::Options baseScanOptions()
{
    TreeScanner::Options options;
    options.showHidden = false;
    options.attachmentsFolderName = QStringLiteral("assets");
    options.titleReadLimit = 65536;
    options.sectionPageFiles = {QStringLiteral("README.md"), QStringLiteral("index.md")};
    return options;
}

} // namespace

// The order matters: the window manager holds on to the model, and the menus to both, so each is
// made after what it refers to. Notes, window factory and feed fetcher left empty in the options
// are replaced by the program's own.
Application::Application(Options options, QObject *parent)
    : QObject(parent)
    , m_model(std::make_unique<AppModel>(options.location, options.settings, QStringLiteral("tarvel"),
                                         baseScanOptions(), options.services))
{
    m_settings = options.settings;
    m_location = options.location;
    m_whatsNewNotes = options.whatsNewNotes ? std::move(options.whatsNewNotes) : &WhatsNewWindow::bundledNotes;
    std::unique_ptr<DocumentationWindowFactory> factory = std::move(options.windowFactory);
    if (!factory)
        factory = std::make_unique<DocumentationWindowMaker>(this, std::make_shared<EditorColumns>());
    m_appearance = std::make_unique<AppAppearance>(m_model->settings());
    m_windows = std::make_unique<WindowManager>(*m_model, std::move(factory));
    m_windows->setWelcomeFactory([this] { return makeWelcome(); });
    m_feedFetcher = options.feedFetcher ? std::move(options.feedFetcher) : std::make_unique<UpdateFeedFetcher>();
    // The updater gets a plain pointer, so the fetcher has to exist before it and stay in place
    // while the updater uses it.
    m_updater = std::make_unique<Updater>(options.settings, m_feedFetcher.get(), QCoreApplication::applicationVersion());
    connect(m_updater.get(), &Updater::checked, this, &Application::showUpdateResult);
    AppMenus::Services menuServices;
    // The new documentation is created from within the welcome window, so that is brought up first
    // and fetched afterwards. A window of another type is shown and nothing more happens.
    menuServices.newDocumentation = [this] {
        m_windows->showWelcome();
        if (auto *welcome = qobject_cast<WelcomeWindow *>(m_windows->welcomeWindow()))
            welcome->createDocumentation();
    };
    menuServices.openFolder = [this] { chooseAndOpenFolder(); };
    menuServices.quit = [this] { requestQuit(); };
    menuServices.extendHelp = [this](QMenu &help) { addUpdateItems(help); };
    menuServices.showSettings = [this] {
        SettingsWindow::showShared(*m_model, [this] {
            QuitFlow::relaunchRequested = true;
            requestQuit();
        });
    };
    menuServices.showWhatsNew = [this] {
        const QString version = QCoreApplication::applicationVersion();
        WhatsNewWindow::showShared(version.isEmpty() ? QStringLiteral("?") : version, m_whatsNewNotes);
    };
    m_menus = std::make_unique<AppMenus>(*m_model, *m_windows, std::move(menuServices));
    // Stateless; the menus act through the flows of the window they act on.
    static WindowPageFlows pageFlows;
    m_menus->setPageFlows(&pageFlows);
    m_menus->setPrinting(new PagePrinting(ImageCache::shared(), this));
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Qt would otherwise end the program itself when the last window closes, bypassing the
        // quit flow that lastWindowClosed() starts.
        app->setQuitOnLastWindowClosed(false);
        connect(app, &QGuiApplication::lastWindowClosed, this, &Application::lastWindowClosed);
        // Coming back to the program is when open folders look for what changed meanwhile.
        connect(app, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                NotificationHub::instance().postApplicationBecameActive();
        });
    }
}

Application::~Application()
{
    // The list is taken before the loop, as deleting a window can change what the manager reports.
    // The windows go while the model and the manager they refer to still exist.
    const QList<QWidget *> windows = m_windows->documentationWindows();
    m_model->setIsTerminating(true);
    for (QWidget *window : windows)
        delete window;
    // Deleted, not closed: closedByUser() is not sent, so the record of table windows stays as it
    // is for the next launch.
    for (QWidget *window : TableWindows::of(*m_model).windows())
        delete window;
    // Deleting a null pointer does nothing, so it does not matter whether a welcome window is
    // open.
    delete m_windows->welcomeWindow();
    m_windows.reset();
}

// Made without a parent; the window deletes itself on closing, and the manager calls this again
// when it needs another.
QWidget *Application::makeWelcome()
{
    auto *welcome = new WelcomeWindow(*m_model, *m_windows);
    welcome->setAttribute(Qt::WA_DeleteOnClose);
    return welcome;
}

void Application::chooseAndOpenFolder()
{
    QWidget *front = QApplication::activeWindow();
    // With no other window in front, the welcome window does the choosing and the opening.
    // Otherwise the chooser belongs to the front window, and the welcome window stays away unless
    // the opening is denied or fails.
    if (!front || front == m_windows->welcomeWindow()) {
        m_windows->showWelcome();
        if (auto *welcome = qobject_cast<WelcomeWindow *>(m_windows->welcomeWindow()))
            welcome->chooseAndOpenFolder();
        return;
    }
    QPointer<Application> self(this);
    // The answer comes through a callback, by which time this object may be gone, hence the
    // guarded pointer. An empty answer means that no folder was chosen.
    WelcomeWindow::standardFolderChooser()(front, {}, [self](const std::optional<QUrl> &folder) {
        if (!self || !folder)
            return;
        FolderOpening::openFolderInWindow(*self->m_model, *self->m_windows, *folder, [self](const AppModel::OpenResult &) {
            // Open errors are shown by the welcome window.
            using Kind = AppModel::OpenState::Kind;
            if (self && (self->m_model->openState().kind == Kind::denied || self->m_model->openState().kind == Kind::failed))
                self->m_windows->showWelcome();
        });
    });
}

void Application::launch(const std::optional<QString> &path)
{
    m_appearance->apply();
    checkWhatsNew(); // before the launch windows write any state
    // Waits five seconds so that the check does not compete with the launch. The updater is the
    // timer's context, so the check is dropped if the updater is destroyed first.
    if (m_updater->automaticChecks())
        QTimer::singleShot(5000, m_updater.get(), [this] { m_updater->checkForUpdates(); });
    if (!m_model->launchPlan().windows.isEmpty())
        m_windows->openWindow(m_model->routeForNewWindow());
    // The table windows open at the last quit come back with their folders.
    TableWindows::of(*m_model).restore();
    // A given path comes on top of the restored windows and rules out the welcome window here.
    // Without a path, the model's wish for a welcome window is asked first, and the last branch
    // catches a launch that would show no documentation window.
    if (path) {
        openGivenPath(*path);
    } else if (m_model->shouldShowWelcomeAtLaunch()) {
        m_windows->showWelcome();
    } else if (m_model->launchPlan().windows.isEmpty()) {
        // Nothing to restore and no welcome window wanted: the program still needs a
        // window to show, or it would run unseen.
        m_windows->showWelcome();
    }
}

void Application::checkWhatsNew()
{
    if (!m_settings)
        return;
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("?");
    // Called before the notes are looked up, so a version without notes goes through it too.
    // Whether state existed is asked here because the windows opened later in launch() would
    // create some.
    if (!WhatsNewCheck::recordLaunch(*m_settings, version, WhatsNewCheck::hadState(m_location)))
        return;
    const std::optional<QString> notes = m_whatsNewNotes(version);
    if (!notes)
        return;
    // A moment after the launch windows, so it comes up in front of them.
    QTimer::singleShot(1000, this, [version, text = *notes] {
        // The notes already fetched are passed along as a function that returns them for whatever
        // version it is asked, so they are not looked up a second time.
        WhatsNewWindow::showShared(version, [text](const QString &) { return std::optional<QString>(text); });
    });
}

void Application::openHandedOver(const QString &path)
{
    // An empty path asks for no folder, just for the program to come forward: the first
    // documentation window is raised, or the welcome window shown if there is none. raise()
    // changes the stacking and activateWindow() asks for the keyboard focus, so both are needed.
    if (path.isEmpty()) {
        const QList<QWidget *> shown = m_windows->documentationWindows();
        if (!shown.isEmpty()) {
            QWidget *frame = WindowManager::frameWindow(shown.first());
            frame->raise();
            frame->activateWindow();
        } else {
            m_windows->showWelcome();
        }
        return;
    }
    openGivenPath(path);
}

void Application::openGivenPath(const QString &path)
{
    // A path may name a page inside a folder, in which case the target holds both. Without a
    // target the path itself is taken as the folder, made absolute against the working directory:
    // "docs" in "/work" becomes "/work/docs".
    const std::optional<FolderOpening::LaunchTarget> target =
        FolderOpening::launchTarget(path, FolderOpening::knownFolders(*m_model));
    // A folder that is missing is opened all the same: the opening reports it.
    const QUrl folder = QUrl::fromLocalFile(target ? target->folder : QDir(path).absolutePath());
    // Noted before the opening starts, so that the page is known by the time the folder opens.
    if (target && target->page)
        FolderOpening::showPageOnOpening(folder, *target->page);
    FolderOpening::openFolderInWindow(*m_model, *m_windows, folder);
}

void Application::requestQuit()
{
    // A second request while the question is still up is ignored, so the user is not asked twice.
    if (m_quitRunning || m_terminating)
        return;
    m_quitRunning = true;
    QPointer<Application> self(this);
    QuitFlow::run(*m_model, m_quitPrompter, [self](bool quitting) {
        // Once terminate() has begun, an answer to the earlier question no longer counts.
        if (!self || self->m_terminating)
            return;
        // Released for both answers, so after a no the user can ask to quit again. The answer is
        // announced before quit() is called.
        self->m_quitRunning = false;
        Q_EMIT self->quitAnswered(quitting);
        if (quitting) {
            self->m_quitting = true;
            QCoreApplication::quit();
        }
    });
}

void Application::terminate()
{
    if (m_terminating)
        return;
    // Set before the prompter is dismissed, so that an answer arriving because of the dismissal is
    // ignored by the callback in requestQuit().
    m_terminating = true;
    m_quitPrompter.dismiss();
    QPointer<Application> self(this);
    // The list the flow delivers is passed on by terminated() before quit(), which gives listeners
    // a chance to use it while the program still runs.
    QuitFlow::terminate(*m_model, [self](const QStringList &copies) {
        if (!self)
            return;
        self->m_quitting = true;
        Q_EMIT self->terminated(copies);
        QCoreApplication::quit();
    });
}

void Application::lastWindowClosed()
{
    // Closing the last window ends the program, through the same flow as quitting.
    QTimer::singleShot(0, this, [this] {
        if (!m_quitting && QApplication::topLevelWidgets().size() > 0) {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible())
                    return;
            }
        }
        requestQuit();
    });
}

void Application::addMenus(QMainWindow &window)
{
    m_menus->addMenus(window);
}

void Application::addUpdateItems(QMenu &help)
{
    help.addSeparator();
    QAction *check = help.addAction(tr("Check for Updates…"));
    check->setObjectName(QStringLiteral("checkForUpdates"));
    check->setEnabled(m_updater->canCheckForUpdates());
    // The action is the context, so the connection ends when its menu is deleted.
    connect(m_updater.get(), &Updater::canCheckForUpdatesChanged, check,
            [this, check] { check->setEnabled(m_updater->canCheckForUpdates()); });
    // The updater refreshes each time the menu is about to open, so the item's state is current
    // when it is seen.
    connect(&help, &QMenu::aboutToShow, m_updater.get(), &Updater::refresh);
    connect(check, &QAction::triggered, m_updater.get(), &Updater::checkForUpdates);
}

void Application::showUpdateResult(const UpdateCheckResult &result)
{
    QWidget *parent = QApplication::activeWindow();
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("updateResult"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With no active window there is nothing to attach the box to, so it blocks the whole
    // program's windows instead of just one.
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Stays null except when an update is available, which is how the handler below tells that
    // there is a page to open.
    QPushButton *openPage = nullptr;
    switch (result.kind) {
    case UpdateCheckResult::Kind::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(tr("Tarvel is up to date."));
        box->setInformativeText(Updater::versionLabel(QCoreApplication::applicationVersion()));
        box->addButton(tr("OK"), QMessageBox::AcceptRole);
        break;
    case UpdateCheckResult::Kind::available:
        box->setIcon(QMessageBox::Information);
        box->setText(tr("Tarvel %1 is available.").arg(result.version));
        box->setInformativeText(tr("You have version %1. The new version’s page tells how to get it.")
                                    .arg(QCoreApplication::applicationVersion()));
        openPage = box->addButton(tr("Open the Page"), QMessageBox::AcceptRole);
        box->setDefaultButton(openPage);
        // Escape and closing the box count as "Later", so neither opens the page; Enter does,
        // through the default button.
        box->setEscapeButton(box->addButton(tr("Later"), QMessageBox::RejectRole));
        break;
    case UpdateCheckResult::Kind::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(tr("Tarvel couldn’t check for updates."));
        box->setInformativeText(result.message);
        box->addButton(tr("OK"), QMessageBox::AcceptRole);
        break;
    }
    // Copied because the result is a reference that may be gone when the user answers.
    const QUrl page = result.page;
    connect(box, &QMessageBox::finished, box, [box, openPage, page] {
        if (openPage && box->clickedButton() == openPage)
            QDesktopServices::openUrl(page); // the browser shows it; nothing is downloaded here
    });
    // Returns at once, unlike exec(), so the updater's signal is not held up while the box is
    // open. The box deletes itself on closing.
    box->open();
}

} // namespace Tarvel
