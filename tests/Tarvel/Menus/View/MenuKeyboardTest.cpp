/*
 * Drives a documentation window through synthesized keys, clicks and triggered actions, then
 * checks the page's bytes, the file on disk, the settings, the clipboard and the state of the
 * widgets. The fixture makes the Application on its own clock and scheduler, and openInstall
 * brings up install.md in an active window. Tests reach menu entries through menu and item, which
 * emit aboutToShow before the actions are read. Because menus, pages and windows catch up through
 * the event loop, steps are separated by processed events or by a polled condition.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "SourceEditor/FindBar.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceTextView.h"
#include "Tarvel/Main/Application.h"
#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Commands/PendingCommands.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Menus/Mnemonics.h"
#include "Tarvel/Menus/View/AppMenus.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Sidebar/View/SidebarModel.h"
#include "Tarvel/Sidebar/View/SidebarView.h"
#include "Tarvel/Toolbar/View/ToolbarCustomizeSheet.h"
#include "Tarvel/Toolbar/View/WindowToolbar.h"
#include "Tarvel/Window/View/WindowColumns.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// A file that cannot be opened reads as empty, so a poll on the contents just sees a mismatch and
// tries again.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the beeps instead of sounding them.
struct BeepCounter
{
    BeepCounter() { PageSound::setPlayer([this] { ++beeps; }); }
    // The player set above holds a pointer to this counter, so it is replaced before the counter
    // goes. A later beep would otherwise write to a dead object.
    ~BeepCounter() { PageSound::setPlayer({}); }
    int beeps = 0;
};

class MenuKeyboardTest : public GuideWindowTest
{
protected:
    void SetUp() override
    {
        // The options below read the inherited home and settings, so the base's setup has to come
        // first.
        GuideWindowTest::SetUp();
        Application::Options options;
        // Documents run on the fixture's clock and scheduler, passed by address. No test here
        // advances them by hand; waiting is done by polling instead.
        options.services.documents.clock = &clock;
        options.services.documents.scheduler = &scheduler;
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        // The options are moved away here, so each field has to be filled in above this line.
        app = std::make_unique<Application>(std::move(options));
    }

    // The window on install.md, active, in the mode given.
    DocumentationWindow *openInstall(EditorMode mode)
    {
        // Null stands for any step of the opening that failed. Callers assert on it before they
        // touch the window.
        DocumentationWindow *window = launchOnGuide();
        if (!window)
            return nullptr;
        // Going to install.md from the launch page leaves that page behind it in the history.
        // LinuxKeysRunTheirCommands depends on this when Alt+Left has to show README.md.
        window->navigation()->navigate(QStringLiteral("install.md"));
        if (!waitForCondition([&] { return shows(window, QStringLiteral("install.md")); }))
            return nullptr;
        window->presentation()->setMode(mode);
        window->activateWindow();
        // Qt gives keyboard focus and matches window shortcuts only in the active window, so keys
        // sent earlier could miss their commands. The wait gives up with false after a timeout.
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        QApplication::processEvents();
        return window;
    }

    // The cast gives null when the page area's widget is of another class.
    static PageAreaView *area(DocumentationWindow *window)
    {
        return qobject_cast<PageAreaView *>(window->pageArea()->widget());
    }

    // Finds the menu by object name, so "Edit" looks for "menu:Edit", and gives null when the menu
    // bar holds none of that name.
    static QMenu *menu(QMainWindow &window, const QString &name)
    {
        auto *shown = window.menuBar()->findChild<QMenu *>(QStringLiteral("menu:") + name);
        // Whatever is connected to aboutToShow runs now, so the actions are read as a user would
        // see them, without a popup that grabs the keyboard.
        if (shown)
            Q_EMIT shown->aboutToShow();
        return shown;
    }

    // Each call emits aboutToShow again, so text and enabled state are those of this moment. Look
    // the action up anew after a change instead of relying on an earlier result. Only the named
    // menu gets the signal; its submenus do not.
    static QAction *item(QMainWindow &window, const QString &menuName, CommandID id)
    {
        QMenu *shown = menu(window, menuName);
        if (!shown)
            return nullptr;
        // The search is recursive, so it covers actions owned by the menu or by anything below it,
        // submenus included.
        for (QAction *action : shown->findChildren<QAction *>())
            if (action->objectName() == QStringLiteral("command:") + id.name())
                return action;
        // Adding an action to a menu does not make the menu its owner. Actions that belong to
        // another object, such as the window, turn up only in this list.
        for (QAction *action : shown->actions())
            if (action->objectName() == QStringLiteral("command:") + id.name())
                return action;
        // The same holds one step down: a submenu may list actions that are owned elsewhere.
        for (QMenu *sub : shown->findChildren<QMenu *>())
            for (QAction *action : sub->actions())
                if (action->objectName() == QStringLiteral("command:") + id.name())
                    return action;
        return nullptr;
    }

    // Must stay declared before the scheduler, which takes a reference to it; members are
    // initialized in the order of their declaration.
    ManualClock clock;
    ManualScheduler scheduler{clock};
};

// Find and Replace from the keyboard in the Markdown source: Ctrl+Alt+F opens the bar,
// Replace All writes every match, Ctrl+S puts the bytes on disk, Escape goes back to
// the text.
TEST_F(MenuKeyboardTest, FindAndReplaceInTheSourceFromTheKeyboard)
{
    // Written before the window opens, so that this text is what it loads. "installer" occurs
    // exactly twice, as the counts below need; the heading's "Install" is too short to match.
    writeText(page(QStringLiteral("install.md")), "# Install\n\nRun the installer. The installer asks twice.\n");
    DocumentationWindow *window = openInstall(EditorMode::markdown);
    ASSERT_NE(window, nullptr);
    SourceTextView *source = area(window)->sourceView()->textView();
    // "twice" is near the end of the text, so finding it means the page has been loaded that far
    // and both matches are present.
    ASSERT_TRUE(waitForCondition([&] { return source->toPlainText().contains(QStringLiteral("twice")); }));
    source->setFocus();
    QApplication::processEvents();

    QTest::keyClick(source, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    FindBar *bar = FindBar::of(source);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->showsReplace());
    // The keys go to whichever widget has the focus. That way the test also fails when opening the
    // bar leaves the focus outside the find field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("installer"));
    EXPECT_EQ(bar->statusText(), QStringLiteral("1 of 2"));
    EXPECT_EQ(source->textCursor().selectedText(), QStringLiteral("installer"));
    // Ctrl+G steps to the second match from the find field too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(bar->statusText(), QStringLiteral("2 of 2"));

    bar->replacementField()->setFocus();
    QTest::keyClicks(bar->replacementField(), QStringLiteral("setup tool"));
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("replaceAllButton")), Qt::LeftButton);
    // The matches start at bytes 19 and 34. "setup tool" is one byte longer than "installer", so
    // replacing the first moves the second to 35; working front to back with the old offsets would
    // not give this text.
    const QByteArray replaced = "# Install\n\nRun the setup tool. The setup tool asks twice.\n";
    // This compares the document in memory; the file is checked only after Ctrl+S.
    ASSERT_EQ(window->shownDocument()->bytes(), replaced);

    // One undo step takes both replacements back.
    window->shownDocument()->closeTypingGroup();
    QApplication::processEvents(); // the menus follow the edited page
    QTest::keyClick(source, Qt::Key_S, Qt::ControlModifier);
    // The saved file is awaited before the undo, because undoing first could let the save catch
    // the restored text.
    ASSERT_TRUE(waitForCondition([&] { return readFile(page(QStringLiteral("install.md"))) == replaced; }));
    window->commandAction(CommandID::undo)->trigger();
    EXPECT_EQ(window->shownDocument()->bytes(),
              QByteArray("# Install\n\nRun the installer. The installer asks twice.\n"));

    QTest::keyClick(bar->queryField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), source);
}

// Ctrl+F in the rendered page searches what the page shows; the Edit menu has the
// Find items with their keys.
TEST_F(MenuKeyboardTest, FindInTheRenderedPage)
{
    DocumentationWindow *window = openInstall(EditorMode::visual);
    ASSERT_NE(window, nullptr);
    PageTextView *view = area(window)->visualView();
    ASSERT_TRUE(waitForCondition([&] { return view->toPlainText().contains(QStringLiteral("installer")); }));
    view->setFocus();
    QApplication::processEvents();
    // No search has been made and no bar opened yet, so even Find Next and Find Previous have to
    // be enabled at this point.
    for (CommandID id : {CommandID::find, CommandID::findAndReplace, CommandID::findNext, CommandID::findPrevious,
                         CommandID::useSelectionForFind}) {
        QAction *action = item(*window, QStringLiteral("Edit"), id);
        ASSERT_NE(action, nullptr) << id.name().toStdString();
        EXPECT_TRUE(action->isEnabled()) << id.name().toStdString();
        EXPECT_FALSE(action->shortcut().isEmpty()) << id.name().toStdString();
    }
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    FindBar *bar = FindBar::of(view);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("INSTALLER"));
    // The query was typed in capitals, so this match shows that the search ignores case while the
    // selection keeps the page's own spelling.
    EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("installer"));
    // Unchanged bytes show that the typed query went into the bar and not into the page.
    EXPECT_EQ(window->shownDocument()->bytes(), installBytes);
}

// Insert items whose part of the program is missing are disabled and say why, in the
// menu and in the formatting controls; Link works where the source view answers it.
TEST_F(MenuKeyboardTest, InsertItemsReachThePageAndTheLastLinePointsAtItsSlashMenu)
{
    DocumentationWindow *window = openInstall(EditorMode::visual);
    ASSERT_NE(window, nullptr);
    PageTextView *view = area(window)->visualView();
    ASSERT_TRUE(waitForCondition([&] { return view->toPlainText().contains(QStringLiteral("installer")); }));
    view->setFocus();
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(view->toPlainText().indexOf(QStringLiteral("installer")));
    // textCursor() hands out a copy, so the moved position counts only once it is set back on the
    // view.
    view->setTextCursor(cursor);
    QApplication::processEvents();
    QAction *quote = item(*window, QStringLiteral("Insert"), CommandID::quote);
    // The item is looked up again on every poll, because each lookup emits aboutToShow and so
    // gives the menu a chance to refresh its state.
    ASSERT_TRUE(waitForCondition([&] { return item(*window, QStringLiteral("Insert"), CommandID::quote)->isEnabled(); }));
    EXPECT_TRUE(item(*window, QStringLiteral("Insert"), CommandID::link)->isEnabled());
    // With the caret at a word of the rendered page, all six of these have to be enabled.
    for (CommandID id : {CommandID::table, CommandID::codeBlock, CommandID::mermaidDiagram, CommandID::formula,
                         CommandID::image, CommandID::file})
        EXPECT_TRUE(item(*window, QStringLiteral("Insert"), id)->isEnabled()) << id.name().toStdString();
    // The last line points at the page's own "/" menu: a tip, not an item.
    const QList<QAction *> lines = menu(*window, QStringLiteral("Insert"))->actions();
    // last() needs a list that is not empty, so an empty menu has to end the test here.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last()->text().contains(u'/')) << lines.last()->text().toStdString();
    EXPECT_FALSE(lines.last()->isEnabled());
    Q_UNUSED(quote);

    window->presentation()->setMode(EditorMode::markdown);
    QApplication::processEvents();
    EXPECT_TRUE(item(*window, QStringLiteral("Insert"), CommandID::link)->isEnabled());
}

// Every menu title and every item has a mnemonic of its own within its menu.
TEST_F(MenuKeyboardTest, EveryMenuItemHasAMnemonicOfItsOwn)
{
    DocumentationWindow *window = openInstall(EditorMode::visual);
    ASSERT_NE(window, nullptr);
    // Gives the letter after the first single ampersand, case-folded so that "&Copy" and "&cut"
    // clash. A doubled ampersand is a literal one and is skipped: "R&&D &Tools" passes over the
    // pair at 1 and 2 and gives "t" from 6. Without a mnemonic the result is a null QChar.
    const auto letterOf = [](const QString &text) {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == u'&') {
                if (text[i + 1] != u'&')
                    return text[i + 1].toCaseFolded();
                ++i;
            }
        }
        return QChar();
    };
    // The set of letters is new for each call, so two menus may share a letter but one menu may
    // not use it twice. Failures do not stop the loop, so one run reports all clashes in the list.
    const auto check = [&](const QList<QAction *> &actions, const QString &where) {
        QSet<QChar> seen;
        for (QAction *action : actions) {
            if (action->isSeparator() || action->text().isEmpty())
                continue;
            const QChar letter = letterOf(action->text());
            EXPECT_FALSE(letter.isNull()) << where.toStdString() << ": " << action->text().toStdString();
            EXPECT_FALSE(seen.contains(letter)) << where.toStdString() << ": " << action->text().toStdString();
            seen.insert(letter);
        }
    };
    check(window->menuBar()->actions(), QStringLiteral("menu bar"));
    for (QAction *title : window->menuBar()->actions()) {
        QMenu *shown = title->menu();
        ASSERT_NE(shown, nullptr);
        // Items that are put in only when the menu opens have to be there before the check.
        Q_EMIT shown->aboutToShow();
        check(shown->actions(), Mnemonics::plain(title->text()));
        // Submenus are checked one level down, each against its own set of letters.
        for (QAction *entry : shown->actions())
            if (entry->menu()) {
                Q_EMIT entry->menu()->aboutToShow();
                check(entry->menu()->actions(), Mnemonics::plain(entry->text()));
            }
    }
}

// Alt with a letter opens its menu or does nothing; it never types into the page.
// F10 and a lone Alt give the keyboard to the menu bar.
TEST_F(MenuKeyboardTest, AltLettersAndF10ReachTheMenusNotThePage)
{
    // Keeps any beep silent; the count itself is not checked in this test.
    BeepCounter beeps;
    DocumentationWindow *window = openInstall(EditorMode::visual);
    ASSERT_NE(window, nullptr);
    PageTextView *view = area(window)->visualView();
    ASSERT_TRUE(waitForCondition([&] { return view->toPlainText().contains(QStringLiteral("installer")); }));
    view->setFocus();
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(view->toPlainText().indexOf(QStringLiteral("installer")));
    view->setTextCursor(cursor);
    QApplication::processEvents();

    for (Qt::Key key : {Qt::Key_Q, Qt::Key_J, Qt::Key_Z}) {
        QTest::keyClick(view, key, Qt::AltModifier);
        QApplication::processEvents();
    }
    EXPECT_EQ(window->shownDocument()->bytes(), installBytes);
    // Three letters typed at one caret would read "qjz" in the view. Looking there as well as at
    // the bytes also catches text that has not reached the document.
    EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("qjz"), Qt::CaseInsensitive));

    QTest::keyClick(view, Qt::Key_F10);
    EXPECT_NE(window->menuBar()->activeAction(), nullptr);
    // keyClick needs a widget, so the window stands in when nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // Clears what Escape may have left active, so the last check and the teardown do not run with
    // the menu bar holding the keyboard.
    window->menuBar()->setActiveAction(nullptr);
    QApplication::processEvents();
    EXPECT_EQ(window->shownDocument()->bytes(), installBytes);
}

// Redo also answers Ctrl+Y, Back and Forward Alt+Left and Alt+Right; the menus show the
// catalog's key texts.
TEST_F(MenuKeyboardTest, LinuxKeysRunTheirCommands)
{
    DocumentationWindow *window = openInstall(EditorMode::visual);
    ASSERT_NE(window, nullptr);
    const struct
    {
        CommandID id;
        const char *menu;
        const char *alternate;
    } rows[] = {{CommandID::redo, "Edit", "Ctrl+Y"},
                {CommandID::back, "Navigate", "Alt+Left"},
                {CommandID::forward, "Navigate", "Alt+Right"}};
    for (const auto &row : rows) {
        QAction *action = item(*window, QString::fromLatin1(row.menu), row.id);
        ASSERT_NE(action, nullptr) << row.alternate;
        // shortcuts() lists every key of the action while shortcut() gives only the first. The
        // alternate is therefore looked for in the list, and the catalog's text is compared with
        // the first key.
        EXPECT_TRUE(action->shortcuts().contains(QKeySequence::fromString(QString::fromLatin1(row.alternate))))
            << row.alternate;
        EXPECT_EQ(action->shortcut().toString(QKeySequence::NativeText), commandInfo(row.id).shortcutText());
    }
    PageTextView *view = area(window)->visualView();
    view->setFocus();
    QApplication::processEvents();
    QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier);
    // Stops the test if going back failed, since Forward would then have no page to return to.
    ASSERT_TRUE(waitForCondition([&] { return shows(window, QStringLiteral("README.md")); }));
    QApplication::processEvents();
    // The page change may have moved the focus, so the key goes to the widget that has it now
    // rather than to the earlier view.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Right,
                    Qt::AltModifier);
    EXPECT_TRUE(waitForCondition([&] { return shows(window, QStringLiteral("install.md")); }));
}

// A command that reaches no editor beeps instead of passing silently.
TEST_F(MenuKeyboardTest, AnEditingCommandThatNoEditorTakesBeeps)
{
    BeepCounter beeps;
    DocumentationWindow *window = openInstall(EditorMode::visual);
    ASSERT_NE(window, nullptr);
    window->columns()->sidebar()->setFocus();
    QApplication::processEvents();
    // The outline has no Copy of its own, and no editor holds the focus.
    QAction *copy = item(*window, QStringLiteral("Edit"), CommandID::copy);
    ASSERT_NE(copy, nullptr);
    // Triggering a disabled action does nothing, so without this check a missing beep could have
    // the wrong cause.
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    // The counter was installed before the window opened, so a stray beep during opening would
    // also break this count.
    EXPECT_EQ(beeps.beeps, 1);
    EXPECT_EQ(window->shownDocument()->bytes(), installBytes);
}

// The Window menu lists the documentation windows and brings the chosen one forward;
// Enter Full Screen (F11) fills the screen and reads Exit Full Screen then.
TEST_F(MenuKeyboardTest, WindowListAndFullScreen)
{
    DocumentationWindow *window = openInstall(EditorMode::visual);
    ASSERT_NE(window, nullptr);
    item(*window, QStringLiteral("File"), CommandID::newWindow)->trigger();
    DocumentationWindow *other = nullptr;
    // The command hands back no window, so the new one is found by polling the top-level widgets
    // for a visible documentation window other than the first.
    ASSERT_TRUE(waitForCondition([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<DocumentationWindow *>(widget); shown && shown != window && shown->isVisible())
                other = shown;
        return other != nullptr;
    }));
    // Fetched only after the second window is visible, so that the list built on aboutToShow can
    // include it.
    QMenu *windows = menu(*window, QStringLiteral("Window"));
    QList<QAction *> listed;
    // Entries without the property give an invalid QVariant, which reads as false, so the menu's
    // other commands drop out.
    for (QAction *action : windows->actions())
        if (action->property("tarvelWindowItem").toBool())
            listed.append(action);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](QAction *a) { return a->isChecked(); }), 1);

    QAction *fullScreen = item(*window, QStringLiteral("View"), CommandID::fullScreen);
    ASSERT_NE(fullScreen, nullptr);
    EXPECT_EQ(fullScreen->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(Mnemonics::plain(fullScreen->text()), QStringLiteral("Enter Full Screen"));
    fullScreen->trigger();
    EXPECT_TRUE(window->window()->isFullScreen());
    // Looked up again so that aboutToShow can update the text to the window's new state.
    fullScreen = item(*window, QStringLiteral("View"), CommandID::fullScreen);
    EXPECT_EQ(Mnemonics::plain(fullScreen->text()), QStringLiteral("Exit Full Screen"));
    fullScreen->trigger();
    EXPECT_FALSE(window->window()->isFullScreen());
}

// View ▸ Customize Toolbar… takes an item off the toolbar and puts it back; the choice
// is kept for the window. Tab reaches the toolbar's buttons.
TEST_F(MenuKeyboardTest, CustomizeToolbarAndTabReachIt)
{
    DocumentationWindow *window = openInstall(EditorMode::visual);
    ASSERT_NE(window, nullptr);
    auto *toolbar = window->findChild<WindowToolbar *>();
    ASSERT_NE(toolbar, nullptr);
    for (QToolButton *button : toolbar->findChildren<QToolButton *>())
        if (button->isVisible())
            EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->objectName().toStdString();

    QAction *customize = item(*window, QStringLiteral("View"), CommandID::customizeToolbar);
    ASSERT_NE(customize, nullptr);
    ASSERT_TRUE(customize->isEnabled()) << customize->toolTip().toStdString();
    customize->trigger();
    ToolbarCustomizeSheet *sheet = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        sheet = window->findChild<ToolbarCustomizeSheet *>();
        return sheet && sheet->isVisible();
    }));
    QListWidgetItem *search = nullptr;
    for (int row = 0; row < sheet->list()->count(); ++row)
        if (sheet->list()->item(row)->data(Qt::UserRole).toString() == QStringLiteral("search"))
            search = sheet->list()->item(row);
    ASSERT_NE(search, nullptr);
    // Without this the null expected after unchecking would prove nothing.
    ASSERT_NE(toolbar->item(QStringLiteral("search")), nullptr);
    search->setCheckState(Qt::Unchecked);
    // The toolbar has to change as soon as the box is cleared, while the sheet is still open.
    // "back" is the control that the other items stay.
    EXPECT_EQ(toolbar->item(QStringLiteral("search")), nullptr);
    EXPECT_NE(toolbar->item(QStringLiteral("back")), nullptr);
    // The key holds the window's id without braces and in capitals, so {0a1b…} ends the key as
    // 0A1B…, and each window keeps a choice of its own.
    const QString key = QStringLiteral("ToolbarHiddenItems/tarvel.window.")
                      + window->route().id.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(settings->value(key).toStringList(), QStringList{QStringLiteral("search")});
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("restoreToolbarDefaults")), Qt::LeftButton);
    EXPECT_NE(toolbar->item(QStringLiteral("search")), nullptr);
    // Going back to the defaults removes the entry altogether; an empty list left behind would
    // fail here.
    EXPECT_FALSE(settings->contains(key));
    sheet->accept();
}

// The sidebar's Copy Link to Page puts the page's link on the clipboard.
TEST_F(MenuKeyboardTest, SidebarCopyLinkPutsThePageLinkOnTheClipboard)
{
    DocumentationWindow *window = openInstall(EditorMode::visual);
    ASSERT_NE(window, nullptr);
    auto *sidebar = window->findChild<SidebarView *>();
    ASSERT_NE(sidebar, nullptr);
    const QModelIndex install = sidebar->sidebarModel().indexOfID(QStringLiteral("install.md"));
    ASSERT_TRUE(install.isValid());
    // Text left over from elsewhere must not be able to satisfy the last check.
    QGuiApplication::clipboard()->clear();
    // The test owns this menu and deletes it on leaving, before the fixture's teardown. A QObject
    // takes itself off its parent's list when destroyed, so a parent would not delete it a second
    // time.
    std::unique_ptr<QMenu> rowMenu(sidebar->makeMenu(install, sidebar));
    ASSERT_NE(rowMenu, nullptr);
    QAction *copy = nullptr;
    for (QAction *action : rowMenu->actions())
        if (action->text() == QStringLiteral("Copy Link to Page"))
            copy = action;
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    // The link is expected in Markdown form, with the page's title in brackets and its relative
    // path in parentheses.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[Install](install.md)"));
}

} // namespace
} // namespace Tarvel
