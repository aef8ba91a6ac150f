#pragma once

#include "App/View/GuideWindowTest.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Tarvel/Commands/CommandID.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/PageArea/View/PageAreaView.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace Tarvel::Testing {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void saveScreenshot(QWidget *window, const QString &name)
{
    if (const QString folder = qEnvironmentVariable("TARVEL_SCREENSHOTS"); !folder.isEmpty())
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// The Guide's Home page holding a table, opened in the program's own window (menu bar
// included) on a manual clock; the page file's bytes read after the autosave.
class TablePageWindowTest : public GuideWindowTest
{
protected:
    TableAttachmentView *openPage(const QByteArray &bytes)
    {
        writeText(page(QStringLiteral("README.md")), bytes);
        Application::Options options;
        options.services.documents.clock = &clock;
        options.services.documents.scheduler = &scheduler;
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        app = std::make_unique<Application>(std::move(options));
        window = launchOnGuide();
        if (!window)
            return nullptr;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        auto *area = window->findChild<PageAreaView *>();
        view = area ? area->visualView() : nullptr;
        TableAttachmentView *table = nullptr;
        waitForCondition([&] {
            table = view ? view->findChild<TableAttachmentView *>() : nullptr;
            return table && table->isVisible();
        });
        return table;
    }

    // The page file once the autosave has written something other than before.
    QByteArray saved(const QByteArray &before)
    {
        const QString file = page(QStringLiteral("README.md"));
        waitForCondition([&] {
            scheduler.advance(PageDocument::autosaveDelay);
            return readFile(file) != before;
        });
        return readFile(file);
    }

    // The menu bar's item for a command, in the menu or one of its submenus, checked
    // afresh as when the menus open.
    QAction *menuItem(const QString &name, CommandID id)
    {
        auto *menu = window->menuBar()->findChild<QMenu *>(QStringLiteral("menu:") + name);
        if (!menu)
            return nullptr;
        Q_EMIT menu->aboutToShow();
        QList<QAction *> actions = menu->actions();
        for (QAction *entry : menu->actions())
            if (entry->menu()) {
                Q_EMIT entry->menu()->aboutToShow();
                actions += entry->menu()->actions();
            }
        for (QAction *action : actions)
            if (action->objectName() == QStringLiteral("command:") + id.name())
                return action;
        return nullptr;
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    DocumentationWindow *window = nullptr;
    PageTextView *view = nullptr;
};

} // namespace Tarvel::Testing
