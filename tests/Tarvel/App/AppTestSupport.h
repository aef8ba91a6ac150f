/*
 * Gives application tests a real model over temporary folders, so state, settings and pages exist
 * on disk only while one test runs. SetUp prepares the application object and the settings file
 * but builds no model; a test calls makeModel, or assigns model itself, before it uses open, which
 * dereferences the pointer. The model gets raw pointers to the fixture's clock, scheduler and
 * settings, so it has to be destroyed before them.
 */
#pragma once

#include "Documents/PageDocumentTestSupport.h"
#include "StateTestSupport.h"

#include "Tarvel/App/AppModel.h"
#include "Tarvel/State/JsonSettingsFormat.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace Tarvel::Testing {

// Makes the parent folders first, because opening a file for writing does not create them. A
// failed open is a fatal failure that returns from this helper only; the caller runs on.
inline void writeTextFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A window opener that records what the model asked of it.
class RecordingOpener final : public WindowOpening
{
public:
    void openWindow(const WindowRoute &route) override { opened.append(route); }
    void bringForward(const WindowRoute &route) override { broughtForward.append(route); }
    void showWelcome() override { ++welcomeShown; }

    QList<WindowRoute> opened;
    QList<WindowRoute> broughtForward;
    int welcomeShown = 0;
};

// An application model over a temporary state folder and settings file, with
// manual timers; documentation folders go in `folders`.
class AppModelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(state.isValid());
        ASSERT_TRUE(folders.isValid());
        defaults = openSettingsFile(state.filePath(QStringLiteral("settings.json")));
    }

    void TearDown() override
    {
        // The model goes first, while the settings and timers it points to still exist.
        model.reset();
        drainEvents();
    }

    AppStateLocation location() const { return {state.filePath(QStringLiteral("Tarvel"))}; }

    AppModel &makeModel()
    {
        AppModel::Services services;
        services.clock = &clock;
        services.scheduler = &scheduler;
        model = std::make_unique<AppModel>(location(), defaults.get(), QStringLiteral("tarvel"),
                                           TreeScanner::Options{}, services);
        return *model;
    }

    // A documentation folder with one page.
    QString makeFolder(const QString &name)
    {
        const QString path = folders.filePath(name);
        writeTextFile(path + QStringLiteral("/README.md"), "# " + name.toUtf8() + "\n");
        return path;
    }

    // Turns the callback into a return value by waiting until it has run. On a timeout the test
    // fails and the caller gets a cancelled result.
    AppModel::OpenResult open(const QString &path, bool interactive = true, WindowOpening *opener = nullptr)
    {
        std::optional<AppModel::OpenResult> result;
        model->openFolder(QUrl::fromLocalFile(path), opener, interactive,
                          [&](const AppModel::OpenResult &r) { result = r; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(AppModel::OpenResult::cancelled());
    }

    QTemporaryDir state;
    QTemporaryDir folders;
    std::unique_ptr<QSettings> defaults;
    ManualClock clock;
    // Built from clock, so it must stay declared after it.
    ManualScheduler scheduler{clock};
    std::unique_ptr<AppModel> model;
};

} // namespace Tarvel::Testing
