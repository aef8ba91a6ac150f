/*
 * Drives the settings window and the release notes through a started Application, the way a user
 * would: key presses, clicks and menu actions. Expectations are then read from three places: the
 * stored settings, the widgets, and the page in the documentation window. Controls are looked up
 * by object name, which for check boxes and pop-ups is the settings key they write. The order
 * inside a test is start(), then openSettings(), then the changes. Two plain tests cover the
 * choice lists and the bundled notes without any window.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Preview/View/PageTextView.h"
#include "Tarvel/App/SettingsRules.h"
#include "Tarvel/App/View/SettingsWindow.h"
#include "Tarvel/App/View/WhatsNewWindow.h"
#include "Tarvel/State/AppSettings.h"
#include "Workspace/RecentFolders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// The settings window and the release notes over the program started on "Guide".
class SettingsWindowTest : public GuideWindowTest
{
protected:
    // Starts the program on the fixture's data folder and settings object, so a second call in the
    // same test behaves like a restart that finds what the first run stored. The settings stay
    // owned by the fixture; Application gets a bare pointer. Returns null when the launch gave no
    // window, which callers assert on before going further.
    DocumentationWindow *start()
    {
        Application::Options options;
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        app = std::make_unique<Application>(std::move(options));
        DocumentationWindow *window = launchOnGuide();
        if (window) {
            window->activateWindow();
            QTest::qWaitForWindowActive(window);
        }
        return window;
    }

    // Goes through the keyboard shortcut, so the given window should be active first. The
    // assignment inside the condition keeps the window found by the last poll; on a timeout, or
    // when the named window is of another class, the result is null.
    SettingsWindow *openSettings(QWidget *window)
    {
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        SettingsWindow *shown = nullptr;
        waitForCondition([&] { return (shown = qobject_cast<SettingsWindow *>(visibleWindow(u"settingsWindow"_qs))); });
        return shown;
    }

    // True only if both halves of the change have arrived: a dark background from the palette and
    // light ink from the rendered text. A palette switched without a new render, say base
    // lightness 0 with ink lightness 0, still counts as not dark. A missing or empty page also
    // gives false, which lets callers poll this while the page loads.
    static bool pageLooksDark(QWidget *window)
    {
        auto *page = window->findChild<PageTextView *>();
        if (!page || page->document()->isEmpty())
            return false;
        // A body paragraph's text, drawn in the colour the render gave it.
        const int at = page->document()->toPlainText().indexOf(u"Welcome"_qs);
        if (at < 0)
            return false;
        QTextCursor cursor(page->document());
        // charFormat() describes the character before the cursor, so one step past the match reads
        // the format of the "W" itself.
        cursor.setPosition(at + 1);
        const QBrush ink = cursor.charFormat().foreground();
        // No brush means the format sets no colour of its own and the text is drawn in the
        // palette's text colour.
        const QColor shown = ink.style() == Qt::NoBrush ? page->palette().color(QPalette::Text) : ink.color();
        return page->palette().color(QPalette::Base).lightness() < 128 && shown.lightness() > 128;
    }

    void SetUp() override
    {
        GuideWindowTest::SetUp();
        systemPalette = QApplication::palette();
    }

    // The palette belongs to the QApplication, which outlives the single test, so a dark choice
    // would otherwise carry over into later ones. It is put back after the base teardown has had
    // its turn.
    void TearDown() override
    {
        GuideWindowTest::TearDown();
        QApplication::setPalette(systemPalette);
    }

    QPalette systemPalette;
};

TEST_F(SettingsWindowTest, CtrlCommaOpensSettingsWhoseDarkAppearanceShowsAtOnceAndAfterARestart)
{
    DocumentationWindow *window = start();
    ASSERT_NE(window, nullptr);
    // The page is on screen in light colours before the change.
    ASSERT_TRUE(waitForCondition([&] {
        auto *page = window->findChild<PageTextView *>();
        // Once the folder's links are indexed nothing else renders the page again.
        return page && page->document()->toPlainText().contains(u"Welcome"_qs) && !page->linkTargets().pages.isEmpty()
            && page->palette().color(QPalette::Base).lightness() > 128;
    }));
    // Gives work already queued time to finish while the page is light, so that the dark page seen
    // later is the result of the click.
    QTest::qWait(200);
    ASSERT_FALSE(pageLooksDark(window));
    SettingsWindow *shown = openSettings(window);
    ASSERT_NE(shown, nullptr);
    auto *dark = shown->findChild<QPushButton *>(u"dark"_qs);
    ASSERT_NE(dark, nullptr);
    // No apply step follows: the key is expected in the settings after one round of events, while
    // the page is polled because its render may take longer.
    QTest::mouseClick(dark, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(settings->value(AppSettings::appearanceKey).toString(), u"dark"_qs);
    EXPECT_TRUE(waitForCondition([&] { return pageLooksDark(window); }));
    // Ctrl+, again brings the same window forward.
    window->activateWindow();
    QTest::qWaitForWindowActive(window);
    EXPECT_EQ(openSettings(window), shown);

    // Ends the first run by hand so that start() can act as the restart. GoogleTest calls
    // TearDown() once more when the test is over, so it has to bear being run twice.
    TearDown();
    window = start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(waitForCondition([&] { return pageLooksDark(window); }));
}

// Tests both directions for each key: a click has to reach the stored value, and a changed stored
// value has to reach the box. Starting from the value found, rather than a fixed one, keeps the
// test independent of the defaults.
TEST_F(SettingsWindowTest, EveryToggleWritesItsKeyAndFollowsChangesMadeElsewhere)
{
    DocumentationWindow *window = start();
    ASSERT_NE(window, nullptr);
    SettingsWindow *shown = openSettings(window);
    ASSERT_NE(shown, nullptr);
    AppSettings &appSettings = app->model().settings();
    const QString keys[] = {AppSettings::showWelcomeOnLaunchKey, AppSettings::showFormattingControlsKey,
                            AppSettings::checkSpellingKey,       AppSettings::drawDiagramsKey,
                            AppSettings::showLineNumbersKey,     AppSettings::wrapLongLinesKey,
                            AppSettings::autoCloseBracketsKey,   AppSettings::scrollTogetherKey,
                            AppSettings::showFileExtensionsKey,  AppSettings::showHiddenFilesKey};
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        auto *box = shown->findChild<QCheckBox *>(key);
        ASSERT_NE(box, nullptr);
        // Climbs from the box through its parents to the page that the tab widget knows, and
        // brings that page forward. For the layers in between and above, indexOf gives -1 and
        // nothing happens.
        for (QWidget *tab = box->parentWidget(); tab; tab = tab->parentWidget()) {
            if (shown->tabs()->indexOf(tab) >= 0)
                shown->tabs()->setCurrentWidget(tab);
        }
        const bool before = box->isChecked();
        box->click();
        ASSERT_EQ(box->isChecked(), !before);
        EXPECT_EQ(settings->value(key).toBool(), !before);
        // Written elsewhere (the View menu, say): the box follows.
        settings->setValue(key, before);
        // The value went straight into the settings object, past the AppSettings setters, so the
        // signal that tells the window to read it again is sent by hand.
        Q_EMIT appSettings.settingChanged(key);
        EXPECT_EQ(box->isChecked(), before);
    }
    // The floating-toolbar row reads the formatting-controls setting.
    auto *floating = shown->findChild<QLabel *>(u"floatingToolbar"_qs);
    ASSERT_NE(floating, nullptr);
    appSettings.setShowFormattingControls(false);
    EXPECT_EQ(floating->text(), u"On while the formatting controls are hidden"_qs);
}

TEST_F(SettingsWindowTest, PopUpsAndTabsWriteTheirKeysAndTheWindowOpensOnTheLastTab)
{
    DocumentationWindow *window = start();
    ASSERT_NE(window, nullptr);
    SettingsWindow *shown = openSettings(window);
    ASSERT_NE(shown, nullptr);
    // Pairs an entry's position in the pop-up with the text stored for it. Reordering the entries
    // of a pop-up without its stored values breaks the match here.
    const struct
    {
        QString key;
        int index;
        QString stored;
    } cases[] = {{AppSettings::startupKey, 1, u"welcome"_qs},
                 {AppSettings::defaultModeKey, 2, u"preview"_qs},
                 {AppSettings::sectionPageOrderKey, 1, u"indexFirst"_qs}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        auto *popUp = shown->findChild<QComboBox *>(c.key);
        ASSERT_NE(popUp, nullptr);
        popUp->setCurrentIndex(c.index);
        // Qt sends activated for a user's choice, not for setCurrentIndex, so the test sends it
        // itself to stand in for the user.
        Q_EMIT popUp->activated(c.index);
        EXPECT_EQ(settings->value(c.key).toString(), c.stored);
        // Entry 0 differs from the indexes in the table (1, 2 and 1), so finding c.index again
        // afterwards proves that the pop-up read the stored value and did not just keep its
        // position.
        popUp->setCurrentIndex(0);
        Q_EMIT app->model().settings().settingChanged(c.key);
        EXPECT_EQ(popUp->currentIndex(), c.index);
    }

    // A language other than the running one offers the relaunch; the running one again takes it away.
    auto *language = shown->findChild<QComboBox *>(AppSettings::languagesKey);
    ASSERT_NE(language, nullptr);
    auto *relaunch = shown->findChild<QWidget *>(u"relaunchRow"_qs);
    ASSERT_NE(relaunch, nullptr);
    const AppSettings::Language running = AppSettings::runningLanguage();
    // Needs a language that is sure to differ: Russian gives English, and whatever else is running
    // gives Russian.
    const AppSettings::Language other =
        running == AppSettings::Language::ru ? AppSettings::Language::en : AppSettings::Language::ru;
    const int otherIndex = language->findData(int(other));
    language->setCurrentIndex(otherIndex);
    Q_EMIT language->activated(otherIndex);
    EXPECT_EQ(app->model().settings().language(), other);
    // isHidden() asks about the row itself, so the answer does not depend on which tab is in
    // front, as isVisible() would.
    EXPECT_FALSE(relaunch->isHidden());
    const int runningIndex = language->findData(int(running));
    language->setCurrentIndex(runningIndex);
    Q_EMIT language->activated(runningIndex);
    EXPECT_TRUE(relaunch->isHidden());

    // The tab is stored by name, "advanced" for index 3, and the window opened after the close has
    // to turn that name back into the same index.
    shown->tabs()->setCurrentIndex(3);
    EXPECT_EQ(settings->value(AppSettings::settingsTabKey).toString(), u"advanced"_qs);
    shown->close();
    QApplication::processEvents();
    window->activateWindow();
    QTest::qWaitForWindowActive(window);
    SettingsWindow *again = openSettings(window);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->tabs()->currentIndex(), 3);
}

// Beta is both open and recent and must be listed once, among the open folders. Names sort by
// character code, capitals first: "Zeta" comes before "beta". "Old" would sort before "Zeta" but
// stays last, because folders that are only recent follow the open ones.
TEST(SettingsRules, DocumentationChoicesListOpenFoldersByNameThenTheOtherRecentOnes)
{
    const QUuid alpha = QUuid::createUuid(), beta = QUuid::createUuid(), zeta = QUuid::createUuid();
    const QUuid old = QUuid::createUuid();
    RecentFolder recentBeta;
    recentBeta.id = beta;
    recentBeta.name = u"beta"_qs;
    RecentFolder recentOld;
    recentOld.id = old;
    recentOld.name = u"Old"_qs;
    const auto choices = SettingsRules::documentationChoices(
        {{beta, u"beta"_qs}, {alpha, u"Alpha"_qs}, {zeta, u"Zeta"_qs}}, {recentBeta, recentOld});
    QStringList names;
    for (const auto &choice : choices)
        names.append(choice.name);
    EXPECT_EQ(names, (QStringList{u"Alpha"_qs, u"Zeta"_qs, u"beta"_qs, u"Old"_qs}));
    // Without an id the first choice is named, and a listed id gives its own name. An id that is
    // not in the list, or an empty list, falls back to the neutral wording instead of an empty
    // name.
    EXPECT_EQ(SettingsRules::scopeName(choices, std::nullopt), u"Alpha"_qs);
    EXPECT_EQ(SettingsRules::scopeName(choices, old), u"Old"_qs);
    EXPECT_EQ(SettingsRules::scopeName(choices, QUuid::createUuid()), u"this documentation"_qs);
    EXPECT_EQ(SettingsRules::scopeName({}, std::nullopt), u"this documentation"_qs);
}

TEST_F(SettingsWindowTest, HelpWhatsNewOpensOneWindowWithThisVersionsNotesAndTheChangelog)
{
    const QString savedVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));
    // The version is global to the process. The guard puts it back even when a failed ASSERT
    // leaves the test early.
    const auto restoreVersion = qScopeGuard([savedVersion] { QCoreApplication::setApplicationVersion(savedVersion); });
    DocumentationWindow *window = start();
    ASSERT_NE(window, nullptr);
    QList<QUrl> opened;
    WhatsNewWindow::setURLOpener([&opened](const QUrl &url) { opened.append(url); });
    // The opener is global too and holds a reference to the local list. This guard is declared
    // after the list and so runs before the list is destroyed, leaving no dangling reference
    // behind.
    const auto restore = qScopeGuard([] { WhatsNewWindow::setURLOpener({}); });
    QAction *item = window->findChild<QAction *>(u"command:whatsNew"_qs);
    ASSERT_NE(item, nullptr);
    // Announces the menus as opening, as a real click on the menu bar would, before the item's
    // enabled state is read.
    for (QMenu *menu : window->menuBar()->findChildren<QMenu *>())
        Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(item->isEnabled()) << item->toolTip().toStdString();
    item->trigger();
    QWidget *notes = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (notes = visibleWindow(u"whatsNewWindow"_qs)); }));
    // Triggering the item again while the notes are open must reuse the window; the count below
    // would be 2 if another one had been made.
    item->trigger();
    QApplication::processEvents();
    int count = 0;
    // The comparison and the visibility test yield a bool, so each widget adds 0 or 1. Hidden
    // windows of the same name are left out.
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += widget->objectName() == u"whatsNewWindow"_qs && widget->isVisible();
    EXPECT_EQ(count, 1);
    auto *version = notes->findChild<QLabel *>(u"whatsNewVersion"_qs);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), u"Version "_qs + QStringLiteral(TARVEL_VERSION));
    auto *text = notes->findChild<QTextBrowser *>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains(u"Code blocks with a title"_qs));
    EXPECT_TRUE(text->toPlainText().contains(u"```js title=\"app.js\""_qs)) << text->toPlainText().toStdString();
    QPushButton *changelog = notes->findChild<QPushButton *>(u"whatsNewChangelog"_qs);
    ASSERT_NE(changelog, nullptr);
    QTest::mouseClick(changelog, Qt::LeftButton);
    // Comparing whole lists checks the number of calls as well as the address: one click, one
    // link, in the running language. Opening it must leave the notes on screen.
    EXPECT_EQ(opened, QList<QUrl>{WhatsNewWindow::changelogURL(AppSettings::runningLanguage() == AppSettings::Language::ru)});
    EXPECT_TRUE(notes->isVisible());
}

TEST(WhatsNewWindow, NotesAreBundledForThisVersionOnlyAndTheChangelogFollowsTheLanguage)
{
    const std::optional<QString> notes = WhatsNewWindow::bundledNotes(QStringLiteral(TARVEL_VERSION));
    ASSERT_TRUE(notes.has_value());
    EXPECT_TRUE(notes->contains(u"Links to headings in quotes and lists"_qs));
    EXPECT_FALSE(WhatsNewWindow::bundledNotes(u"?"_qs).has_value());
    // A longer version that merely begins with the bundled one must find nothing, so the lookup
    // has to match the whole version rather than a prefix.
    EXPECT_FALSE(WhatsNewWindow::bundledNotes(QStringLiteral(TARVEL_VERSION ".1")).has_value());
    EXPECT_TRUE(WhatsNewWindow::changelogURL(true).toString().endsWith(u"/ru/changelog/"_qs));
    EXPECT_TRUE(WhatsNewWindow::changelogURL(false).toString().endsWith(u"/en/changelog/"_qs));
}

} // namespace
} // namespace Tarvel
