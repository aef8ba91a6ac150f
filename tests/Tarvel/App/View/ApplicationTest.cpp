/*
 * Runs the whole application on a small Guide folder and a settings file, both under a
 * ProgramHome, and checks what its windows show and what it leaves on disk. The fixture holds one
 * Application at a time: start() builds and launches it, and TearDown() ends it. A test that needs
 * a second run calls TearDown() itself and launches again, because the folder, the settings and
 * the data directory stay in place between the two. Most steps finish later through the event
 * loop, so the tests wait for a condition, such as a window's title, before they check anything.
 * Two tests start the real program as a child process instead, and one tries the unsaved-pages
 * dialog without any application.
 */
#include "App/View/ViewTestSupport.h"

#include "Tarvel/Main/Application.h"
#include "Tarvel/App/View/UnsavedPagesDialog.h"
#include "Tarvel/App/View/WelcomeWindow.h"
#include "Preview/View/PageTextView.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"
#include "Tarvel/Folder/NotificationHub.h"
#include "Tarvel/Folder/OpenFolder.h"

#include <QLabel>
#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBrowser>
#include <QPalette>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

#include <csignal>

namespace Tarvel {
namespace {

using namespace Testing;

// Holds what outlasts a single run, the home and the settings, apart from the application, which a
// test may end and make again. The application gets only a plain pointer to the settings, so it
// has to be gone before they are.
class ApplicationTest : public ::testing::Test
{
protected:
    // The README is the page the tests wait for under the window title "Home", while install.md is
    // the ordinary page that tests edit. Both are written anew for each test, so a test may change
    // or delete them.
    void SetUp() override
    {
        settings = openSettingsFile(home.path(QStringLiteral("config/Tarvel/Tarvel.json")));
        writeText(home.path(QStringLiteral("Guide/README.md")), "# Field Guide\n\nWelcome.\n");
        writeText(home.path(QStringLiteral("Guide/install.md")), "# Install\n");
    }

    // Also called in the middle of tests to end one run before the next. A second call after that
    // finds app already null, where reset() does nothing, so the framework's own call at the end
    // does no harm.
    void TearDown() override
    {
        app.reset();
        // The application goes first and only the windows that outlive it are deleted here. One
        // left over would be found by object name in the next run and taken for a window of that
        // run.
        for (QWidget *widget : QApplication::topLevelWidgets())
            delete widget;
        QApplication::processEvents();
    }

    // Without a folder the application decides itself what to show: the windows kept from the last
    // run or the welcome window. End a running application with TearDown() before calling this
    // again, since make_unique builds the new one before the assignment destroys the old one.
    Application &start(const std::optional<QString> &folder, AppModelServices services = {})
    {
        Application::Options options;
        options.services = std::move(services);
        // Every start in a test uses the same data directory, which is how a second run finds the
        // session and the recent folders of the first.
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        app = std::make_unique<Application>(std::move(options));
        app->launch(folder);
        return *app;
    }

    // Members are destroyed in reverse order, so app goes before the settings it points to, and
    // both go before the home. Keep this order when adding members.
    ProgramHome home;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Application> app;
};

TEST_F(ApplicationTest, AFolderGivenAtLaunchOpensInADocumentationWindowAndIsRestoredNextTime)
{
    start(home.path(QStringLiteral("Guide")));
    // The title is part of the condition, so the wait ends when the Home page is shown and not as
    // soon as some documentation window is visible.
    ASSERT_TRUE(waitForCondition([] {
        QWidget *window = visibleWindow(QStringLiteral("documentationWindow"));
        return window && window->windowTitle() == QStringLiteral("Home");
    }));
    auto *tree = visibleWindow(QStringLiteral("documentationWindow"))->findChild<QTreeView *>(QStringLiteral("sidebarTree"));
    ASSERT_NE(tree, nullptr);
    // The sidebar's Pages group holds the Home page and the one top-level page.
    ASSERT_GE(tree->model()->rowCount(), 1);
    // Pages is taken as the last top-level row, so groups listed before it do not matter. With one
    // row this is row 0; the check above rules out an empty model, which would give row -1.
    const QModelIndex pages = tree->model()->index(tree->model()->rowCount() - 1, 0);
    EXPECT_EQ(tree->model()->rowCount(pages), 2);
    EXPECT_EQ(app->model().openFolders().size(), 1u);

    // Quitting keeps the window for the next launch, which restores it without the
    // welcome window.
    std::optional<bool> quitting;
    // Connected before the quit is requested, so an answer given at once is not missed. The
    // optional keeps "no answer yet" apart from a refusal.
    QObject::connect(app.get(), &Application::quitAnswered, [&](bool answer) { quitting = answer; });
    app->requestQuit();
    ASSERT_TRUE(waitForCondition([&] { return quitting.has_value(); }));
    EXPECT_TRUE(*quitting);
    // Ends the first run by hand; the home and the settings remain for the second.
    TearDown();

    start(std::nullopt);
    ASSERT_EQ(app->model().launchPlan().windows.size(), 1);
    ASSERT_TRUE(waitForCondition([] {
        QWidget *window = visibleWindow(QStringLiteral("documentationWindow"));
        return window && window->windowTitle() == QStringLiteral("Home");
    }));
    EXPECT_EQ(visibleWindow(QStringLiteral("welcomeWindow")), nullptr);
}

// A site whose root holds no Home page or order file: only the open folder tells that
// its sections belong to it.
TEST_F(ApplicationTest, APageGivenAtLaunchOrHandedOverOpensAtThatPageInTheFolderAlreadyOpenOnIt)
{
    writeText(home.path(QStringLiteral("Site/alpha.md")), "# Alpha\n");
    writeText(home.path(QStringLiteral("Site/section/beta.md")), "# Beta\n");
    writeText(home.path(QStringLiteral("Site/section/gamma.md")), "# Gamma\n");
    // Searches all widgets by title instead of taking one window by object name, because a second
    // documentation window may be open and the lookup by name could return the wrong one.
    const auto shown = [](const QString &title) {
        return waitForCondition([&] {
            for (QWidget *widget : QApplication::allWidgets()) {
                if (widget->objectName() == QStringLiteral("documentationWindow") && widget->isVisible()
                    && widget->windowTitle() == title)
                    return true;
            }
            return false;
        });
    };
    start(home.path(QStringLiteral("Site/alpha.md")));
    ASSERT_TRUE(shown(QStringLiteral("Alpha")));
    ASSERT_EQ(app->model().openFolders().size(), 1u);
    EXPECT_EQ(app->model().openFolders().begin()->second->url(), QUrl::fromLocalFile(home.path(QStringLiteral("Site"))));

    // The folder holding beta.md is Site/section, so opening it in the way alpha.md was opened
    // would make a second open folder. The count must stay at 1 because Site, already open,
    // contains the page.
    app->openHandedOver(home.path(QStringLiteral("Site/section/beta.md")));
    EXPECT_TRUE(shown(QStringLiteral("Beta"))) << "a later start's page is shown, not only its folder";
    EXPECT_EQ(app->model().openFolders().size(), 1u) << "the section is not opened as documentation of its own";
}

TEST_F(ApplicationTest, FirstLaunchShowsTheWelcomeWindowAndAFailedOpenShowsItsError)
{
    start(std::nullopt);
    auto *welcome = qobject_cast<WelcomeWindow *>(visibleWindow(QStringLiteral("welcomeWindow")));
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->windowTitle(), QStringLiteral("Welcome to Tarvel"));
    EXPECT_TRUE(app->model().isWelcomeVisible());
    EXPECT_NE(welcome->findChild<QLabel *>(QStringLiteral("noRecent")), nullptr);

    const QString gone = home.path(QStringLiteral("Gone"));
    // Stands in for the file dialog: it answers at once with a folder that was never created, so
    // the open fails without any panel being shown.
    welcome->setFolderChooser([gone](QWidget *, const QString &, auto chosen) { chosen(QUrl::fromLocalFile(gone)); });
    welcome->chooseAndOpenFolder();
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (alert = welcome->findChild<QMessageBox *>(QStringLiteral("openErrorAlert"))); }));
    EXPECT_EQ(alert->text(), QStringLiteral("Tarvel can’t open “Gone”"));
    // Compared while the alert is still up, because dismissing it puts the open state back to idle
    // and the message would no longer be there to compare with.
    EXPECT_EQ(alert->informativeText(), app->model().openState().message);
    alert->reject();
    EXPECT_EQ(app->model().openState(), AppModel::OpenState::idle());
    EXPECT_EQ(visibleWindow(QStringLiteral("documentationWindow")), nullptr);
}

// File ▸ Open Folder… from a documentation window asks over that window; the welcome
// window stays where it is, and the folder's new window takes the keyboard.
TEST_F(ApplicationTest, OpenFolderFromADocumentationWindowAsksOverItAndTheNewWindowTakesTheKeyboard)
{
    writeText(home.path(QStringLiteral("Other/README.md")), "# Other Guide\n");
    start(home.path(QStringLiteral("Guide")));
    QWidget *first = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        first = visibleWindow(QStringLiteral("documentationWindow"));
        return first && first->windowTitle() == QStringLiteral("Home");
    }));
    first->activateWindow();
    // A shortcut is looked up for the active window, so the key must not be sent before the window
    // has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));

    QTest::keyClick(first->windowHandle(), Qt::Key_O, Qt::ControlModifier);
    QFileDialog *panel = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        // Searching among the children of the first window is itself the check that the panel
        // belongs to that window and not to the welcome window.
        panel = first->findChild<QFileDialog *>();
        return panel && panel->isVisible();
    })) << "the chooser opens over the window the keys were typed in";
    EXPECT_EQ(visibleWindow(QStringLiteral("welcomeWindow")), nullptr) << "and the welcome window stays away";
    EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir::home().canonicalPath());

    panel->selectFile(home.path(QStringLiteral("Other")));
    // QFileDialog declares accept() as protected while it is public in QDialog, hence the cast.
    // The call is virtual, so the file dialog's own version still runs and takes the selected
    // folder.
    static_cast<QDialog *>(panel)->accept();
    QWidget *second = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        // Both windows carry the same object name, so the new one is recognised by not being the
        // first.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != first && window->objectName() == QStringLiteral("documentationWindow") && window->isVisible())
                second = window;
        }
        return second != nullptr;
    }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(second)) << "the new window has the keyboard";
    EXPECT_EQ(visibleWindow(QStringLiteral("welcomeWindow")), nullptr);
}

TEST_F(ApplicationTest, TheWelcomeWindowsChoosersStartInTheHomeFolder)
{
    QTemporaryDir elsewhere;
    const QString working = QDir::currentPath();
    QDir::setCurrent(elsewhere.path()); // the program may be started from anywhere
    // Declared after the temporary directory and therefore run before its destructor: the process
    // leaves the directory before it is removed, and later tests get their working directory back.
    const auto scope = qScopeGuard([&] { QDir::setCurrent(working); });
    start(std::nullopt);
    auto *welcome = qobject_cast<WelcomeWindow *>(visibleWindow(QStringLiteral("welcomeWindow")));
    ASSERT_NE(welcome, nullptr);
    // Opening a folder and creating documentation each bring up a chooser of their own, and both
    // must start in the home folder even though the working directory is elsewhere.
    for (const auto &open : {std::function<void()>([&] { welcome->chooseAndOpenFolder(); }),
                             std::function<void()>([&] { welcome->createDocumentation(); })}) {
        open();
        QPointer<QFileDialog> panel = welcome->findChild<QFileDialog *>();
        ASSERT_TRUE(panel);
        EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir::home().canonicalPath());
        panel->reject();
        // Deferred deletions wait for an event loop, and none runs here, so they are delivered by
        // hand. Otherwise the rejected panel would still be a child of the window, and the second
        // round could find it instead of its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(panel.isNull());
    }
}

TEST_F(ApplicationTest, ARecentFolderGoneSinceTheWelcomeRowsWereMadeOpensNothingAndShowsAsMissing)
{
    // The folder becomes recent in one run; the next run starts on the welcome window.
    start(std::nullopt);
    std::optional<AppModel::OpenResult> opened;
    app->model().openFolder(QUrl::fromLocalFile(home.path(QStringLiteral("Guide"))), nullptr, false,
                            [&](const AppModel::OpenResult &result) { opened = result; });
    // A result alone is not enough: it must carry a folder, since only a folder that did open can
    // become the recent one the second run relies on.
    ASSERT_TRUE(waitForCondition([&] { return opened.has_value() && opened->folder.has_value(); }));
    TearDown();
    start(std::nullopt);
    auto *welcome = qobject_cast<WelcomeWindow *>(visibleWindow(QStringLiteral("welcomeWindow")));
    ASSERT_NE(welcome, nullptr);
    // Looks the row up again on every call, because the rows may be made anew when the folder
    // turns out to be missing and a kept pointer could then dangle.
    auto recentRow = [&]() -> QAbstractButton * {
        return welcome->findChild<QAbstractButton *>(QStringLiteral("recentRow"));
    };
    ASSERT_TRUE(waitForCondition([&] { return recentRow() != nullptr; }));
    ASSERT_FALSE(recentRow()->text().contains(QStringLiteral("Can’t find this folder")));

    // Removed only after the row has been seen without the missing-folder text, so the row is out
    // of date when clicked and the click itself has to notice.
    ASSERT_TRUE(QDir(home.path(QStringLiteral("Guide"))).removeRecursively());
    recentRow()->click();
    ASSERT_TRUE(waitForCondition([&] { return recentRow() && recentRow()->text().contains(QStringLiteral("Can’t find this folder")); }));
    EXPECT_EQ(visibleWindow(QStringLiteral("documentationWindow")), nullptr);
    // The missing row does nothing when clicked; it offers Locate… and Remove instead.
    recentRow()->click();
    // Gives an opening that the click might have started a chance to show before the check that no
    // window came up.
    QApplication::processEvents();
    EXPECT_EQ(visibleWindow(QStringLiteral("documentationWindow")), nullptr);
    QStringList buttons;
    for (QPushButton *button : welcome->findChildren<QPushButton *>())
        buttons.append(button->text());
    EXPECT_TRUE(buttons.contains(QStringLiteral("Locate…")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Remove")));
}

// Reads pages from disk and refuses every write, so edited pages stay unsaved.
class RefusingWriter final : public PageWriting
{
public:
    // Reading goes to the real reader, so pages load normally and only saving fails.
    QFuture<FileResult<QByteArray>> readPageBytes(const QUrl &url) override { return reader.readPageBytes(url); }
    // The future is already finished when returned, so the failure needs no waiting. The disk-full
    // reason is the one the alert's text has to name.
    QFuture<WriteResult> writePage(const QByteArray &, const QUrl &, const std::optional<QByteArray> &, bool) override
    {
        return QtFuture::makeReadyFuture(WriteResult::failed(SaveFailure::diskFull()));
    }
    CoordinatedPageWriter reader;
};

TEST_F(ApplicationTest, ClosingTheLastWindowOfAFolderWithAnUnsavedPageAsksFirst)
{
    AppModelServices services;
    services.documents.writer = std::make_shared<RefusingWriter>();
    start(home.path(QStringLiteral("Guide")), services);
    QWidget *window = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        window = visibleWindow(QStringLiteral("documentationWindow"));
        return window && window->windowTitle() == QStringLiteral("Home");
    }));
    OpenFolder *folder = app->model().openFolders().begin()->second;
    auto document = folder->documents().open(QStringLiteral("install.md"),
                                             QUrl::fromLocalFile(home.path(QStringLiteral("Guide/install.md"))));
    ASSERT_TRUE(waitForCondition([&] { return document.isFinished(); }));
    ASSERT_TRUE(document.result());
    // Replaces zero bytes at offset 0, which is an insertion: "# Install\n" becomes "Edited. #
    // Install\n". As the writer refuses every save, the document stays unsaved from here on.
    document.result()->replace(0, 0, "Edited. ", QStringLiteral("Typing"), true);

    // The last answer deletes the window, so its fate is followed through a guarded pointer, which
    // turns null by itself; the plain pointer must not be used after the loop.
    const QPointer<QWidget> guarded(window);
    const QString copy = home.path(QStringLiteral("install copy.md"));
    // The order matters: the first two answers leave the window open for another round, and only
    // the last one closes it.
    for (const QString &answer :
         {QStringLiteral("Save a Copy…"), QStringLiteral("Cancel"), QStringLiteral("Close Without Saving")}) {
        SCOPED_TRACE(answer.toStdString());
        window->close();
        QMessageBox *alert = nullptr;
        ASSERT_TRUE(waitForCondition([&] {
            alert = window->findChild<QMessageBox *>(QStringLiteral("unsavedPagesAlert"));
            return alert && alert->isVisible();
        }));
        EXPECT_EQ(alert->text(), QStringLiteral("“Install” couldn’t be saved.")) << "the page's title names it";
        EXPECT_EQ(alert->informativeText(), QStringLiteral("Tarvel couldn’t save this page because the disk is full. "
                                                           "If you close the window, your recent changes will be lost."));
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : alert->buttons()) {
            if (button->text() == answer)
                chosen = button;
        }
        ASSERT_NE(chosen, nullptr);
        // Cancel is the default, so pressing Return by habit does not throw the changes away.
        EXPECT_EQ(alert->defaultButton()->text(), QStringLiteral("Cancel"));
        chosen->click();
        QApplication::processEvents();
        if (answer == QStringLiteral("Save a Copy…")) {
            // The page's own save-a-copy panel, proposing its file name; the window stays.
            QFileDialog *panel = nullptr;
            ASSERT_TRUE(waitForCondition([&] {
                panel = window->findChild<QFileDialog *>(QStringLiteral("saveCopyPanel"));
                return panel && panel->isVisible();
            }));
            EXPECT_EQ(QFileInfo(panel->selectedFiles().value(0)).fileName(), QStringLiteral("install.md"));
            // The name field is what the panel answers with.
            panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(copy);
            static_cast<QDialog *>(panel)->accept();
            ASSERT_TRUE(waitForCondition([&] { return QFile::exists(copy); }));
            QFile written(copy);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QByteArray copied = written.readAll();
            // The copy holds the edited text even though the writer refuses every writePage call,
            // so a page that cannot be saved in place can still be rescued.
            EXPECT_EQ(copied, document.result()->bytes());
            EXPECT_TRUE(copied.startsWith("Edited. "));
        }
        if (answer != QStringLiteral("Close Without Saving")) {
            EXPECT_TRUE(guarded && guarded->isVisible());
            EXPECT_EQ(app->model().openFolders().size(), 1u);
        }
    }
    // The folder has no other window, so once this one is gone the model must have closed the
    // folder too.
    ASSERT_TRUE(waitForCondition([&] { return guarded.isNull(); }));
    EXPECT_TRUE(app->model().openFolders().empty());
}

// The session logging out sends SIGTERM, also while the quit warning waits for an
// answer: nothing is asked, the page that cannot be saved is kept as a copy, the
// session is written and the program ends.
TEST_F(ApplicationTest, TerminateWhileTheQuitWarningIsUpKeepsACopyAndEnds)
{
    AppModelServices services;
    services.documents.writer = std::make_shared<RefusingWriter>();
    start(home.path(QStringLiteral("Guide")), services);
    ASSERT_TRUE(waitForCondition([&] {
        QWidget *window = visibleWindow(QStringLiteral("documentationWindow"));
        return window && window->windowTitle() == QStringLiteral("Home");
    }));
    OpenFolder *folder = app->model().openFolders().begin()->second;
    auto document = folder->documents().open(QStringLiteral("install.md"),
                                             QUrl::fromLocalFile(home.path(QStringLiteral("Guide/install.md"))));
    ASSERT_TRUE(waitForCondition([&] { return document.isFinished(); }));
    ASSERT_TRUE(document.result());
    document.result()->replace(0, 0, "Edited. ", QStringLiteral("Typing"), true);

    // Must still be empty at the end: terminating has to get past the open warning without
    // counting as an answer to it. The list of copies, in contrast, arrives with the terminated
    // signal.
    std::optional<bool> answered;
    QObject::connect(app.get(), &Application::quitAnswered, [&](bool quitting) { answered = quitting; });
    std::optional<QStringList> copies;
    QObject::connect(app.get(), &Application::terminated, [&](const QStringList &written) { copies = written; });
    app->requestQuit();
    QPointer<QWidget> alert;
    ASSERT_TRUE(waitForCondition([&] {
        alert = visibleWindow(QStringLiteral("unsavedPagesAlert"));
        return !alert.isNull();
    }));
    const QString session = home.path(QStringLiteral("data/Tarvel/session.json"));
    // Deletes any session written so far, so the file read at the end can only come from the
    // termination.
    QFile::remove(session);

    app->terminate(); // what the program does on SIGTERM
    ASSERT_TRUE(waitForCondition([&] { return copies.has_value(); }));
    EXPECT_FALSE(answered.has_value()); // the warning went unanswered
    // Either outcome will do, the alert deleted or merely hidden, and the guarded pointer makes
    // both possible to check.
    EXPECT_TRUE(waitForCondition([&] { return alert.isNull() || !alert->isVisible(); }));
    ASSERT_EQ(copies->size(), 1);
    QFile copy(copies->first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "Edited. # Install\n");
    // The edit went only into the copy; the page in the folder must keep its old bytes.
    QFile page(home.path(QStringLiteral("Guide/install.md")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), "# Install\n");
    QFile written(session);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("\"route\""));
    EXPECT_TRUE(app->model().isTerminating());
}

// Coming back to the program makes the open folders look for what changed meanwhile.
TEST_F(ApplicationTest, OnlyBecomingActiveIsPostedForTheOpenFoldersToCheck)
{
    start(std::nullopt);
    // Created after the launch, so that signals the launch itself may have caused are not counted.
    QSignalSpy active(&NotificationHub::instance(), &NotificationHub::applicationBecameActive);
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    ASSERT_NE(gui, nullptr);
    // The signal is emitted by hand, so the test does not depend on a window system moving the
    // focus. Going inactive or hidden must post nothing; the one post may come only with the
    // active state below.
    for (const Qt::ApplicationState state : {Qt::ApplicationInactive, Qt::ApplicationHidden})
        Q_EMIT gui->applicationStateChanged(state);
    EXPECT_EQ(active.count(), 0);
    Q_EMIT gui->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(active.count(), 1);
}

// Quitting has no window to put the warning on: it stops the whole application.
TEST(UnsavedPagesDialogTest, WithoutAWindowTheWarningIsApplicationModal)
{
    UnsavedPagesDialog dialog;
    UnsavedPagesAlert alert;
    alert.message = QStringLiteral("“install” couldn’t be saved.");
    alert.saveCopyButton = QStringLiteral("Save a Copy…");
    alert.cancelButton = QStringLiteral("Cancel");
    alert.discardButton = QStringLiteral("Quit Without Saving");
    std::optional<UnsavedPagesPrompter::Choice> answer;
    // Returns while the box is still open and hands over the choice later through the callback,
    // which is why the answer is expected to be empty until a button is clicked.
    dialog.ask(alert, [&](UnsavedPagesPrompter::Choice choice) { answer = choice; });
    QMessageBox *box = qobject_cast<QMessageBox *>(visibleWindow(QStringLiteral("unsavedPagesAlert")));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(answer.has_value());
    box->defaultButton()->click();
    ASSERT_TRUE(waitForCondition([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, UnsavedPagesPrompter::Choice::cancel);
}

TEST_F(ApplicationTest, TheRussianLanguageSettingShowsTheEmbeddedRussianTexts)
{
    // The language is stored and applied before the application starts, so that the windows are
    // built with the Russian texts.
    AppSettings(settings.get(), QStringLiteral("tarvel")).setLanguage(AppSettings::Language::ru);
    // The system language passed in is English, so a Russian result shows that the stored setting
    // wins over it.
    const AppSettings::Language shown = AppSettings::applyLanguage(
        AppSettings(settings.get(), QStringLiteral("tarvel")).language(), {QStringLiteral("en-US")},
        {QStringLiteral(":/i18n")});
    EXPECT_EQ(shown, AppSettings::Language::ru);
    start(std::nullopt);
    QWidget *welcome = visibleWindow(QStringLiteral("welcomeWindow"));
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->windowTitle(), QStringLiteral("Добро пожаловать в Tarvel"));
    // Three pages need the Russian plural form used for 2 to 4, "страницы" and not "страниц". The
    // entries are null, so this relies on the message for several pages needing only their number.
    EXPECT_EQ(UnsavedPagesAlert::make({nullptr, nullptr, nullptr}, true, [](const PageDocument &) { return QString(); })
                  .message,
              QStringLiteral("Не удалось сохранить 3 страницы."));
    // Translators are installed for the whole process and would outlive the fixture, leaving later
    // tests to compare their English texts with Russian ones.
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// Checks the built program itself: it has to reach an exposed window and report the title "Home"
// at the end of its timing line on standard error.
TEST_F(ApplicationTest, TheProgramStartsOffscreenOnAFolderAndShowsItsTitle)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TARVEL_LAUNCH_TIMING"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TARVEL_PROGRAM), {home.path(QStringLiteral("Guide"))});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray output;
    QDeadlineTimer deadline(15000);
    QByteArray line;
    // Three things end the wait: the line was found, 15 seconds have passed, or the program is no
    // longer running, so that an early exit fails at once instead of using up the time.
    while (line.isEmpty() && !deadline.hasExpired() && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        output += program.readAllStandardError();
        // The output is collected across rounds and split afresh each time, because a single read
        // may hold only part of what was printed.
        for (const QByteArray &candidate : output.split('\n')) {
            if (candidate.contains("first window exposed at "))
                line = candidate;
        }
    }
    // The program would keep running with its window open, so it is killed; how it ends is not
    // checked here.
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(line.endsWith(": Home")) << output.constData();
}

// When the wait runs out, this returns whatever documentation window is visible by then, or null
// if there is none, so callers check for null before using it.
QWidget *shownHomeWindow()
{
    waitForCondition([] {
        QWidget *window = visibleWindow(QStringLiteral("documentationWindow"));
        return window && window->windowTitle() == QStringLiteral("Home");
    });
    return visibleWindow(QStringLiteral("documentationWindow"));
}

// The stored appearance is applied at launch; texts other than the three known
// ones leave the system's palette.
TEST_F(ApplicationTest, TheAppearanceSettingPicksThePaletteAtLaunch)
{
    // Taken before any start, while the palette is still the platform's own; the cases without a
    // fixed appearance are compared with it.
    const QPalette system = QApplication::palette();
    // "Dark" with a capital is among the unknown texts, so the comparison is sensitive to case. A
    // null text stands for a setting that is absent altogether.
    const struct
    {
        const char *stored;
        std::optional<bool> dark; // none: the system's palette
    } cases[] = {{"dark", true}, {"light", false}, {"system", std::nullopt}, {"Dark", std::nullopt}, {nullptr, std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        if (c.stored)
            settings->setValue(QStringLiteral("appearance"), QString::fromLatin1(c.stored));
        else
            settings->remove(QStringLiteral("appearance"));
        start(home.path(QStringLiteral("Guide")));
        QWidget *window = shownHomeWindow();
        ASSERT_NE(window, nullptr);
        const QColor base = window->palette().color(QPalette::Base);
        if (c.dark) {
            // Lightness runs from 0 to 255, so 128 splits dark from light. For "dark" a base below
            // 128 gives true and matches true; for "light" a base above it gives false and matches
            // false.
            EXPECT_EQ(base.lightness() < 128, *c.dark) << qPrintable(base.name());
            // The page's own text follows: light text on the dark palette.
            auto *page = window->findChild<PageTextView *>();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(waitForCondition([page] { return !page->document()->isEmpty(); }));
            // A cursor reports the format of the character before it, so it has to move past the
            // first character to read that character's colour. The wait above makes sure there is
            // one.
            QTextCursor cursor(page->document()->firstBlock());
            cursor.movePosition(QTextCursor::NextCharacter);
            const QColor shown = cursor.charFormat().foreground().color();
            EXPECT_EQ(shown.lightness() > 128, *c.dark) << qPrintable(shown.name());
        } else
            EXPECT_EQ(QApplication::palette(), system);
        TearDown();
        // The palette belongs to the whole process and survives the application, so it is put
        // back; otherwise the next case would start from the colours of this one.
        QApplication::setPalette(system);
    }
}

// A change of the setting while the program runs reaches the open windows at once,
// and "system" brings back the palette the platform gave.
TEST_F(ApplicationTest, AChangedAppearanceReachesTheOpenWindows)
{
    const QPalette system = QApplication::palette();
    Application &application = start(home.path(QStringLiteral("Guide")));
    QWidget *window = shownHomeWindow();
    ASSERT_NE(window, nullptr);
    AppSettings &appSettings = application.model().settings();
    // Changed through the running application's own settings object, since the point is that open
    // windows follow without a new launch.
    appSettings.setAppearance(AppSettings::Appearance::dark);
    QApplication::processEvents(); // the widgets learn of it from a posted event
    EXPECT_LT(window->palette().color(QPalette::Base).lightness(), 128);
    EXPECT_LT(window->palette().color(QPalette::Window).lightness(), 128);
    EXPECT_GT(window->palette().color(QPalette::WindowText).lightness(), 128);
    appSettings.setAppearance(AppSettings::Appearance::light);
    QApplication::processEvents();
    EXPECT_GT(window->palette().color(QPalette::Base).lightness(), 128);
    EXPECT_LT(window->palette().color(QPalette::Text).lightness(), 128);
    appSettings.setAppearance(AppSettings::Appearance::system);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::palette(), system);
    EXPECT_EQ(window->palette().color(QPalette::Base), system.color(QPalette::Base));
}

// After an update the notes of the running version come up a second after the
// launch windows, once; the next launch of the same version shows none.
TEST_F(ApplicationTest, TheNotesOfANewVersionOpenASecondAfterLaunchOnce)
{
    const QString running = QStringLiteral("2.0");
    // An older version than the one set below makes this launch look like the first after an
    // update.
    settings->setValue(QStringLiteral("lastLaunchedVersion"), QStringLiteral("0.0.1"));
    const QString savedVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    // The version is global to the process, so the guard puts it back even when an assertion
    // leaves the test early.
    const auto restoreVersion = qScopeGuard([savedVersion] { QCoreApplication::setApplicationVersion(savedVersion); });
    QStringList asked;
    // Records each version it is asked about. Both runs get a copy of this function, but the
    // copies share one list, so the list counts the requests of the two launches together.
    auto notes = [&asked](const QString &version) -> std::optional<QString> {
        asked.append(version);
        return QStringLiteral("# Faster launch\n\nWindows open sooner.");
    };
    // Built by hand because start() offers no way to pass the notes.
    Application::Options options;
    options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
    options.settings = settings.get();
    options.whatsNewNotes = notes;
    app = std::make_unique<Application>(std::move(options));
    QElapsedTimer clock;
    clock.start();
    app->launch(home.path(QStringLiteral("Guide")));
    ASSERT_TRUE(waitForCondition([] { return visibleWindow(QStringLiteral("whatsNewWindow")) != nullptr; }, 5000));
    // The clock starts before the launch, so the time measured includes the whole delay. Asking
    // for 900 ms instead of 1000 leaves room for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(asked, QStringList{running});
    // Storing the running version is what keeps the next launch quiet: it then finds 2.0 on both
    // sides.
    EXPECT_EQ(settings->value(QStringLiteral("lastLaunchedVersion")).toString(), running);
    auto *text = visibleWindow(QStringLiteral("whatsNewWindow"))->findChild<QTextBrowser *>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Windows open sooner.")));
    TearDown();

    Application::Options again;
    again.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
    again.settings = settings.get();
    again.whatsNewNotes = notes;
    app = std::make_unique<Application>(std::move(again));
    app->launch(home.path(QStringLiteral("Guide")));
    // Waits longer than the one-second delay, so notes that were due would be up by now. The
    // request count below, still 1, shows that they were not even asked for.
    QTest::qWait(1300);
    EXPECT_EQ(visibleWindow(QStringLiteral("whatsNewWindow")), nullptr);
    EXPECT_EQ(asked.size(), 1);
}

// Starts the real program offscreen on `folder` and waits until its first window is
// exposed; returns what it printed by then.
QByteArray startProgramUntilShown(QProcess &program, const QString &folder)
{
    // The child inherits this process's environment with two changes: it draws offscreen, so no
    // display is needed, and launch timing is turned on for the line awaited below.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TARVEL_LAUNCH_TIMING"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TARVEL_PROGRAM), {folder});
    if (!program.waitForStarted())
        return {};
    QByteArray output;
    QDeadlineTimer deadline(15000);
    // Also ends on the time limit or when the program exits, so the text returned may lack the
    // line; the caller has to check for it, and the program is normally still running on return.
    while (!output.contains("first window exposed at ") && !deadline.hasExpired()
           && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        output += program.readAllStandardError();
    }
    return output;
}

// A quit asked by the system goes through the quit flow: the program ends normally
// (not killed by the signal) after writing its session once more.
TEST_F(ApplicationTest, TerminateAndInterruptQuitThroughTheQuitFlow)
{
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        QProcess program;
        const QByteArray output = startProgramUntilShown(program, home.path(QStringLiteral("Guide")));
        ASSERT_TRUE(output.contains("first window exposed at ")) << output.constData();
        const QString session = home.path(QStringLiteral("data/Tarvel/session.json"));
        // The session already exists once the window is shown. Removing it means that a file found
        // after the signal was written while quitting.
        ASSERT_TRUE(QFile::exists(session));
        ASSERT_TRUE(QFile::remove(session));
        ::kill(pid_t(program.processId()), number);
        ASSERT_TRUE(program.waitForFinished(10000));
        // A process that dies from the signal itself is reported as a crash exit, so a normal exit
        // with code 0 shows that the program handled the signal and ended on its own.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        QFile written(session);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("\"route\"")); // the open window is kept
    }
}

} // namespace
} // namespace Tarvel
