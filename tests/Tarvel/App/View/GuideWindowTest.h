#pragma once

#include "App/View/ViewTestSupport.h"

#include "Tarvel/Main/Application.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/Documents/PageDocument.h"

#include <QApplication>
#include <QSettings>

#include <memory>
#include <optional>

namespace Tarvel::Testing {

// A program home with a small documentation folder "Guide" (a Home page, an install
// page and, as the test writes them, more pages) and the application started on it.
class GuideWindowTest : public ::testing::Test
{
protected:
    static inline const QByteArray homeBytes = "# Field Guide\n\nWelcome.\n";
    static inline const QByteArray installBytes = "# Install\n\nRun the installer.\n";

    void SetUp() override
    {
        settings = openSettingsFile(home.path(QStringLiteral("config/Tarvel/Tarvel.json")));
        writeText(page(QStringLiteral("README.md")), homeBytes);
        writeText(page(QStringLiteral("install.md")), installBytes);
    }

    void TearDown() override
    {
        app.reset();
        for (QWidget *widget : QApplication::topLevelWidgets())
            delete widget;
        QApplication::processEvents();
    }

    QString page(const QString &relative) const { return home.path(QStringLiteral("Guide/") + relative); }

    static bool shows(const DocumentationWindow *window, const QString &pageID)
    {
        return window && window->shownDocument() && window->shownDocument()->pageID() == pageID;
    }

    // Launches on the folder and waits for its window to show the Home page.
    DocumentationWindow *launchOnGuide()
    {
        app->launch(home.path(QStringLiteral("Guide")));
        DocumentationWindow *window = nullptr;
        const bool shown = waitForCondition([&] {
            window = qobject_cast<DocumentationWindow *>(visibleWindow(QStringLiteral("documentationWindow")));
            return shows(window, QStringLiteral("README.md"));
        });
        return shown ? window : nullptr;
    }

    // Starts the application with the services given and the editor columns' window
    // maker (no menu bar), then launches on the folder as launchOnGuide does.
    DocumentationWindow *launchWithEditorColumns(AppModelServices services = {})
    {
        Application::Options options;
        options.services = std::move(services);
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        options.windowFactory = std::make_unique<DocumentationWindowMaker>(nullptr, std::make_shared<EditorColumns>());
        app = std::make_unique<Application>(std::move(options));
        return launchOnGuide();
    }

    // Quits through the application, which must agree, and ends it as the program would.
    void quitAndTearDown()
    {
        std::optional<bool> quitting;
        QObject::connect(app.get(), &Application::quitAnswered, [&](bool answer) { quitting = answer; });
        app->requestQuit();
        ASSERT_TRUE(waitForCondition([&] { return quitting.has_value(); }));
        ASSERT_TRUE(*quitting);
        TearDown();
    }

    ProgramHome home;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Application> app;
};

} // namespace Tarvel::Testing
