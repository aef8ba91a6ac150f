#include "App/View/ViewTestSupport.h"

#include "Tarvel/App/View/Application.h"
#include "Tarvel/App/View/WelcomeWindow.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"

#include <QLabel>
#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = openSettingsFile(home.path(QStringLiteral("config/Tarvel/Tarvel.json")));
        writeText(home.path(QStringLiteral("Guide/README.md")), "# Field Guide\n\nWelcome.\n");
        writeText(home.path(QStringLiteral("Guide/install.md")), "# Install\n");
    }

    void TearDown() override
    {
        app.reset();
        for (QWidget *widget : QApplication::topLevelWidgets())
            delete widget;
        QApplication::processEvents();
    }

    Application &start(const std::optional<QString> &folder, AppModelServices services = {})
    {
        Application::Options options;
        options.services = std::move(services);
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        app = std::make_unique<Application>(std::move(options));
        app->launch(folder);
        return *app;
    }

    ProgramHome home;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Application> app;
};

TEST_F(ApplicationTest, AFolderGivenAtLaunchOpensInADocumentationWindowAndIsRestoredNextTime)
{
    start(home.path(QStringLiteral("Guide")));
    ASSERT_TRUE(waitForCondition([] {
        QWidget *window = visibleWindow(QStringLiteral("documentationWindow"));
        return window && window->windowTitle() == QStringLiteral("Home");
    }));
    auto *tree = visibleWindow(QStringLiteral("documentationWindow"))->findChild<QTreeView *>(QStringLiteral("sidebarTree"));
    ASSERT_NE(tree, nullptr);
    // The sidebar's Pages group holds the Home page and the one top-level page.
    ASSERT_GE(tree->model()->rowCount(), 1);
    const QModelIndex pages = tree->model()->index(tree->model()->rowCount() - 1, 0);
    EXPECT_EQ(tree->model()->rowCount(pages), 2);
    EXPECT_EQ(app->model().openFolders().size(), 1u);

    // Quitting keeps the window for the next launch, which restores it without the
    // welcome window.
    std::optional<bool> quitting;
    QObject::connect(app.get(), &Application::quitAnswered, [&](bool answer) { quitting = answer; });
    app->requestQuit();
    ASSERT_TRUE(waitForCondition([&] { return quitting.has_value(); }));
    EXPECT_TRUE(*quitting);
    TearDown();

    start(std::nullopt);
    ASSERT_EQ(app->model().launchPlan().windows.size(), 1);
    ASSERT_TRUE(waitForCondition([] {
        QWidget *window = visibleWindow(QStringLiteral("documentationWindow"));
        return window && window->windowTitle() == QStringLiteral("Home");
    }));
    EXPECT_EQ(visibleWindow(QStringLiteral("welcomeWindow")), nullptr);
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
    welcome->setFolderChooser([gone](QWidget *, const QString &, auto chosen) { chosen(QUrl::fromLocalFile(gone)); });
    welcome->chooseAndOpenFolder();
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (alert = welcome->findChild<QMessageBox *>(QStringLiteral("openErrorAlert"))); }));
    EXPECT_EQ(alert->text(), QStringLiteral("Tarvel can’t open “Gone”"));
    EXPECT_EQ(alert->informativeText(), app->model().openState().message);
    alert->reject();
    EXPECT_EQ(app->model().openState(), AppModel::OpenState::idle());
    EXPECT_EQ(visibleWindow(QStringLiteral("documentationWindow")), nullptr);
}

// Reads pages from disk and refuses every write, so edited pages stay unsaved.
class RefusingWriter final : public PageWriting
{
public:
    QFuture<FileResult<QByteArray>> readPageBytes(const QUrl &url) override { return reader.readPageBytes(url); }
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
    document.result()->replace(0, 0, "Edited. ", QStringLiteral("Typing"), true);

    const QPointer<QWidget> guarded(window);
    for (const QString &answer : {QStringLiteral("Cancel"), QStringLiteral("Close Without Saving")}) {
        SCOPED_TRACE(answer.toStdString());
        window->close();
        QMessageBox *alert = nullptr;
        ASSERT_TRUE(waitForCondition([&] {
            alert = window->findChild<QMessageBox *>(QStringLiteral("unsavedPagesAlert"));
            return alert && alert->isVisible();
        }));
        EXPECT_EQ(alert->text(), QStringLiteral("“install” couldn’t be saved."));
        EXPECT_EQ(alert->informativeText(), QStringLiteral("If you close the window, your recent changes will be lost."));
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : alert->buttons()) {
            if (button->text() == answer)
                chosen = button;
        }
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(alert->defaultButton()->text(), QStringLiteral("Cancel"));
        chosen->click();
        QApplication::processEvents();
        if (answer == QStringLiteral("Cancel")) {
            EXPECT_TRUE(guarded && guarded->isVisible());
            EXPECT_EQ(app->model().openFolders().size(), 1u);
        }
    }
    ASSERT_TRUE(waitForCondition([&] { return guarded.isNull(); }));
    EXPECT_TRUE(app->model().openFolders().empty());
}

TEST_F(ApplicationTest, TheRussianLanguageSettingShowsTheEmbeddedRussianTexts)
{
    AppSettings(settings.get(), QStringLiteral("tarvel")).setLanguage(AppSettings::Language::ru);
    const AppSettings::Language shown = AppSettings::applyLanguage(
        AppSettings(settings.get(), QStringLiteral("tarvel")).language(), {QStringLiteral("en-US")},
        {QStringLiteral(":/i18n")});
    EXPECT_EQ(shown, AppSettings::Language::ru);
    start(std::nullopt);
    QWidget *welcome = visibleWindow(QStringLiteral("welcomeWindow"));
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->windowTitle(), QStringLiteral("Добро пожаловать в Tarvel"));
    EXPECT_EQ(UnsavedPagesAlert::make({nullptr, nullptr, nullptr}, true, [](const PageDocument &) { return QString(); })
                  .message,
              QStringLiteral("Не удалось сохранить 3 страницы."));
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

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
    while (line.isEmpty() && !deadline.hasExpired() && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        output += program.readAllStandardError();
        for (const QByteArray &candidate : output.split('\n')) {
            if (candidate.contains("first window exposed at "))
                line = candidate;
        }
    }
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(line.endsWith(": Home")) << output.constData();
}

} // namespace
} // namespace Tarvel
