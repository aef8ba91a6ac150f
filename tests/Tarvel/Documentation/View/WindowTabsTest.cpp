/*
 * Runs the whole application to check how documentation windows are grouped as tabs, switched,
 * closed, saved in the session and restored. A lone window has no tab host; one appears when a
 * second tab is opened and goes away with its last tab. Tests call start() first, then launch, and
 * wait on conditions because tabs, pages and closings settle through the event loop. Tabs are
 * compared by the ids in their window routes, which survive a restart where pointers do not.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Tarvel/Main/Application.h"
#include "Tarvel/App/View/WindowTabHost.h"
#include "Tarvel/Commands/CommandID.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Preview/Render/RenderLink.h"
#include "Tarvel/Sidebar/View/SidebarModel.h"
#include "Tarvel/Sidebar/View/SidebarView.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QAction>
#include <QPointer>
#include <QSettings>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

class WindowTabsTest : public GuideWindowTest
{
protected:
    void SetUp() override
    {
        GuideWindowTest::SetUp();
        // Written before a test starts the application, so that tabs can show three different
        // pages.
        writeText(page(QStringLiteral("topics/alpha.md")), "# Alpha\n\nFirst topic.\n");
    }

    // Each call uses the same state location and settings, so a second start after quitting finds
    // the session the first one left. The settings object is only lent to the application; the
    // fixture keeps it.
    void start()
    {
        Application::Options options;
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        app = std::make_unique<Application>(std::move(options));
    }

    // The documentation window of the host's tab at `index`.
    static DocumentationWindow *tabAt(WindowTabHost *host, int index)
    {
        // Gives null both for a null host and for a tab that is not a documentation window.
        return host ? qobject_cast<DocumentationWindow *>(host->tab(index)) : nullptr;
    }

    // Opens `pageID` as a new tab of `window` and waits until the tab shows it.
    DocumentationWindow *openTab(DocumentationWindow *window, const QString &pageID)
    {
        window->openPageElsewhere(pageID, OpenTarget::tab);
        DocumentationWindow *opened = nullptr;
        waitForCondition([&] {
            WindowTabHost *host = WindowTabHost::hostOf(window);
            opened = host ? qobject_cast<DocumentationWindow *>(host->currentTab()) : nullptr;
            // Until the new tab takes over, the current tab can still be the window that asked, so
            // being a different window is part of the condition.
            return opened != window && shows(opened, pageID);
        });
        // Null tells the caller that no host appeared or that the asking window is still the tab
        // shown.
        return opened != window ? opened : nullptr;
    }

    // Ids from left to right, or an empty list without a host. Each tab has to be a documentation
    // window, as its route is read without a check.
    QList<QUuid> tabIDs(WindowTabHost *host) const
    {
        QList<QUuid> ids;
        for (int index = 0; host && index < host->count(); ++index)
            ids.append(tabAt(host, index)->route().id);
        return ids;
    }
};

TEST_F(WindowTabsTest, ANewTabJoinsItsWindowsTabBarAndTheSessionKeepsThemInOneGroup)
{
    start();
    DocumentationWindow *first = launchOnGuide();
    ASSERT_NE(first, nullptr);
    // One window alone stands without a host, so the bar checked below comes from opening the
    // second tab.
    EXPECT_EQ(WindowTabHost::hostOf(first), nullptr);

    DocumentationWindow *second = openTab(first, QStringLiteral("install.md"));
    ASSERT_NE(second, nullptr);
    WindowTabHost *host = WindowTabHost::hostOf(first);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(WindowTabHost::hostOf(second), host);
    EXPECT_TRUE(host->isWindow() && host->isVisible());
    EXPECT_EQ(tabIDs(host), (QList<QUuid>{first->route().id, second->route().id}));
    EXPECT_TRUE(host->tabBar()->isVisible());
    // The new tab shows the page in the window's mode; the first tab keeps its page.
    EXPECT_EQ(second->presentation()->mode(), first->presentation()->mode());
    EXPECT_TRUE(shows(first, QStringLiteral("README.md")));
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Install"));
    EXPECT_EQ(host->tabBar()->tabText(0), QStringLiteral("Home"));
    EXPECT_EQ(host->tabBar()->tabText(1), QStringLiteral("Install"));

    // A third tab opens right after the window that asked for it.
    DocumentationWindow *third = openTab(first, QStringLiteral("topics/alpha.md"));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(tabIDs(host), (QList<QUuid>{first->route().id, third->route().id, second->route().id}));

    const SessionFile session = app->model().captureSession();
    // This has to stop the test on failure, because the third entry is read by index further down.
    ASSERT_EQ(session.windows.size(), 3);
    QList<QUuid> order;
    for (const WindowState &state : session.windows) {
        // Comparing with the first window's group is enough, since the group's own value does not
        // matter, only that all three share it.
        EXPECT_EQ(state.tabGroup, session.windows.first().tabGroup);
        order.append(state.route.id);
    }
    EXPECT_EQ(order, tabIDs(host));
    // Tab indexes count from 0, so the last of three tabs has index 2.
    EXPECT_EQ(session.windows[2].tabIndex, 2);

    // "Open in New Window" stays a window of its own.
    first->openPageElsewhere(QStringLiteral("install.md"), OpenTarget::window);
    ASSERT_TRUE(waitForCondition([&] {
        // Windows held as tabs are not found under this name, which the restore test below also
        // relies on, so a match is the separate window.
        auto *alone = qobject_cast<DocumentationWindow *>(visibleWindow(QStringLiteral("documentationWindow")));
        return alone && shows(alone, QStringLiteral("install.md"));
    }));
    // The separate window must not have joined the bar, which still holds the three tabs.
    EXPECT_EQ(host->count(), 3);

    // Ctrl-click on a sidebar row opens its page in a new tab too.
    auto *sidebar = first->findChild<SidebarView *>();
    ASSERT_NE(sidebar, nullptr);
    const QModelIndex install = sidebar->sidebarModel().indexOfID(QStringLiteral("install.md"));
    ASSERT_TRUE(install.isValid());
    // The first tab has to be the one shown, or its sidebar would be hidden when the click
    // arrives. Scrolling then brings the row into the viewport, so that its rectangle is a point
    // that can be clicked.
    host->setCurrentTab(first);
    sidebar->scrollTo(install);
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, Qt::ControlModifier, sidebar->visualRect(install).center());
    ASSERT_TRUE(waitForCondition([&] { return host->count() == 4; }));
    // The new tab goes right after the first: [first, third, second] becomes [first, new, third,
    // second].
    EXPECT_EQ(host->indexOf(host->currentTab()), 1);
    EXPECT_TRUE(shows(first, QStringLiteral("README.md")));
    // The tab count grows before the page is shown, so the content needs a wait of its own.
    ASSERT_TRUE(waitForCondition([&] {
        return shows(qobject_cast<DocumentationWindow *>(host->currentTab()), QStringLiteral("install.md"));
    }));

    // A tab whose parent window has gone opens as a window of its own.
    const WindowRoute orphan{QUuid::createUuid(), first->route().folder, QStringLiteral("topics/alpha.md"), std::nullopt};
    app->windows().openTab(orphan, QUuid::createUuid());
    // The window is found under the id its route carried, so opening it keeps the id it was given.
    QWidget *opened = app->windows().window(orphan.id);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isWindow());
    EXPECT_EQ(WindowTabHost::hostOf(opened), nullptr);
    EXPECT_EQ(host->count(), 4);
}

TEST_F(WindowTabsTest, TabCommandsSwitchAroundAndClosingTabsEndsTheHostWithTheLast)
{
    start();
    DocumentationWindow *first = launchOnGuide();
    ASSERT_NE(first, nullptr);
    DocumentationWindow *second = openTab(first, QStringLiteral("install.md"));
    ASSERT_NE(second, nullptr);
    // A guarded pointer turns null when the host is deleted, which the final wait depends on; a
    // plain pointer would dangle.
    QPointer<WindowTabHost> host = WindowTabHost::hostOf(first);
    ASSERT_TRUE(host);

    // Next and previous wrap around at either end; the host's title follows the tab shown.
    const struct
    {
        CommandID command;
        QWidget *shown;
        QString title;
    } steps[] = {
        {CommandID::nextTab, first, QStringLiteral("Home")},
        {CommandID::nextTab, second, QStringLiteral("Install")},
        {CommandID::previousTab, first, QStringLiteral("Home")},
        {CommandID::previousTab, second, QStringLiteral("Install")},
    };
    // The second tab is current at the start, having been opened last. With two tabs, next wraps
    // from index 1 to 0 and then goes to 1; previous goes to 0 and then wraps to 1.
    for (const auto &step : steps) {
        // The command is looked up anew at each step in the window then shown, as each window has
        // its own actions.
        auto *window = qobject_cast<DocumentationWindow *>(host->currentTab());
        QAction *action = window->findChild<QAction *>(QStringLiteral("command:") + step.command.name());
        ASSERT_NE(action, nullptr) << step.command.name().toStdString();
        action->trigger();
        EXPECT_EQ(host->currentTab(), step.shown);
        EXPECT_EQ(host->windowTitle(), step.title);
        EXPECT_TRUE(step.shown->isVisible());
    }

    // A tab's close button closes only that tab's window; the bar hides with one tab left.
    QPointer<DocumentationWindow> closing = second;
    // Emitting the signal stands in for a click on the close button of the tab at index 1, the
    // second window. The window is deleted later, through the event loop, so the next line waits
    // for the guarded pointer to clear.
    Q_EMIT host->tabBar()->tabCloseRequested(1);
    ASSERT_TRUE(waitForCondition([&] { return !closing; }));
    EXPECT_EQ(host->count(), 1);
    EXPECT_FALSE(host->tabBar()->isVisible());
    EXPECT_EQ(host->currentTab(), first);
    // The application's model has to drop the closed window as well, or the next session would
    // bring it back.
    EXPECT_EQ(app->model().windows().size(), 1);

    // The host goes with its last tab.
    QPointer<DocumentationWindow> last = first;
    first->close();
    // Both have to go: the window just closed and the host that held it.
    ASSERT_TRUE(waitForCondition([&] { return !last && !host; }));
}

TEST_F(WindowTabsTest, AFollowedPageLinkOpensInATabOrWindowByItsModifiers)
{
    start();
    DocumentationWindow *first = launchOnGuide();
    ASSERT_NE(first, nullptr);
    auto *area = first->findChild<PageAreaView *>();
    ASSERT_NE(area, nullptr);
    RenderLink link;
    link.destination = QStringLiteral("install.md");
    link.target = RenderLink::Target::page(QStringLiteral("install.md"));
    // The page view hands over Ctrl only where Ctrl is not what follows the link.
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        int tabs;    // tabs of the first window's bar afterwards (0: no bar)
        int windows; // documentation windows afterwards
    } cases[] = {
        {Qt::ControlModifier, 2, 2},
        {Qt::AltModifier, 2, 3},
        {Qt::ControlModifier | Qt::ShiftModifier, 2, 4},
        {Qt::ControlModifier | Qt::AltModifier, 2, 5},
    };
    // The counts add up, because nothing is closed between cases. From one window, Ctrl adds a tab
    // (bar 2, windows 2); Alt, Ctrl+Shift and Ctrl+Alt each add a separate window, giving 3, 4 and
    // 5 while the bar stays at 2.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        area->linkOpener().follow(link, c.modifiers);
        ASSERT_TRUE(waitForCondition([&] { return int(app->windows().documentationWindows().size()) == c.windows; }));
        WindowTabHost *host = WindowTabHost::hostOf(first);
        EXPECT_EQ(host ? host->count() : 0, c.tabs);
        // Opening the link elsewhere must leave the first window on its own page.
        EXPECT_EQ(first->navigation()->selection(), QStringLiteral("README.md"));
    }
    // Without a modifier the window itself goes to the page.
    area->linkOpener().follow(link, Qt::NoModifier);
    // No wait is needed here: the selection has changed by the time the call returns.
    EXPECT_EQ(first->navigation()->selection(), QStringLiteral("install.md"));
}

TEST_F(WindowTabsTest, RestoredTabsComeBackInOneTabBarInTheirSavedOrder)
{
    start();
    DocumentationWindow *first = launchOnGuide();
    ASSERT_NE(first, nullptr);
    DocumentationWindow *second = openTab(first, QStringLiteral("install.md"));
    ASSERT_NE(second, nullptr);
    // Opened from the second tab, not the first, so the order is simply first, second, third.
    DocumentationWindow *third = openTab(second, QStringLiteral("topics/alpha.md"));
    ASSERT_NE(third, nullptr);
    const QList<QUuid> saved = tabIDs(WindowTabHost::hostOf(first));
    ASSERT_EQ(saved.size(), 3);
    // Without this wrapper a fatal failure inside the helper would leave only the helper. The
    // window pointers above are not to be used from here on; only the copied ids carry over.
    ASSERT_NO_FATAL_FAILURE(quitAndTearDown());

    start();
    app->launch(std::nullopt);
    WindowTabHost *host = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        host = qobject_cast<WindowTabHost *>(visibleWindow(QStringLiteral("windowTabHost")));
        return host && host->count() == 3;
    }));
    EXPECT_EQ(tabIDs(host), saved);
    // No tab may also come back as a loose window beside the bar.
    EXPECT_EQ(visibleWindow(QStringLiteral("documentationWindow")), nullptr);
    // The last tab was the one shown at quitting; its page loads after the tab exists, hence the
    // wait.
    ASSERT_TRUE(waitForCondition([&] { return shows(tabAt(host, 2), QStringLiteral("topics/alpha.md")); }));
}

} // namespace
} // namespace Tarvel
