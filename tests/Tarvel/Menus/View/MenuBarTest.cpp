#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"
#include "Sidebar/SidebarTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceTextView.h"
#include "Tarvel/Main/Application.h"
#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Menus/MenuServices.h"
#include "Tarvel/Menus/Mnemonics.h"
#include "Tarvel/State/StarredPages.h"
#include "Tarvel/Menus/View/AppMenus.h"
#include "Preview/View/PageTextView.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/View/WindowColumns.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QClipboard>
#include <QMimeData>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QDir>
#include <QSettings>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;


QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MenuBarTest : public GuideWindowTest
{
protected:
    void SetUp() override
    {
        GuideWindowTest::SetUp();
        writeText(page(QStringLiteral("notes/first draft.md")), "# First [draft]\n");
        Application::Options options;
        options.services.documents.clock = &clock;
        options.services.documents.scheduler = &scheduler;
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        app = std::make_unique<Application>(std::move(options));
    }

    // The menu bar's item for a command, checked afresh as when its menu opens.
    static QAction *item(QMainWindow &window, const QString &menu, CommandID id)
    {
        auto *shown = window.menuBar()->findChild<QMenu *>(QStringLiteral("menu:") + menu);
        if (!shown)
            return nullptr;
        Q_EMIT shown->aboutToShow();
        for (QAction *action : shown->findChildren<QAction *>())
            if (action->objectName() == QStringLiteral("command:") + id.name())
                return action;
        for (QAction *action : shown->actions())
            if (action->objectName() == QStringLiteral("command:") + id.name())
                return action;
        return nullptr;
    }

    // The application goes in TearDown, before these.
    ManualClock clock;
    ManualScheduler scheduler{clock};
};

// Through the menu bar alone: a Format item in the Markdown source, Save, Undo, Back
// and the zoom steps of a fixture folder's window.
TEST_F(MenuBarTest, SaveUndoBackAndBoldWorkThroughTheMenuBar)
{
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    window->navigation()->navigate(QStringLiteral("install.md"));
    ASSERT_TRUE(waitForCondition([&] {
        return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("install.md");
    }));

    QAction *save = item(*window, QStringLiteral("File"), CommandID::save);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->toolTip(), QStringLiteral("Nothing to save"));
    // The window's own action is the menu's: one action, so its shortcut fires once.
    EXPECT_EQ(save, window->commandAction(CommandID::save));

    QAction *markdown = item(*window, QStringLiteral("View"), CommandID::markdown);
    ASSERT_NE(markdown, nullptr);
    markdown->trigger();
    ASSERT_EQ(window->presentation()->mode(), EditorMode::markdown);
    auto *area = qobject_cast<PageAreaView *>(window->pageArea()->widget());
    ASSERT_NE(area, nullptr);
    SourceTextView *source = area->sourceView()->textView();
    ASSERT_TRUE(waitForCondition([&] { return source->toPlainText().toUtf8() == installBytes; }));
    source->setFocus();
    QTextCursor cursor = source->textCursor();
    const int word = source->toPlainText().indexOf(QStringLiteral("installer"));
    cursor.setPosition(word);
    cursor.setPosition(word + 9, QTextCursor::KeepAnchor);
    source->setTextCursor(cursor);

    // Bold is a source command in Markdown mode; Code is not, and says so.
    QAction *code = item(*window, QStringLiteral("Format"), CommandID::code);
    ASSERT_NE(code, nullptr);
    EXPECT_FALSE(code->isEnabled());
    QAction *bold = item(*window, QStringLiteral("Format"), CommandID::bold);
    ASSERT_NE(bold, nullptr);
    ASSERT_TRUE(bold->isEnabled());
    bold->trigger();
    const QByteArray bolded = "# Install\n\nRun the **installer**.\n";
    ASSERT_EQ(window->shownDocument()->bytes(), bolded);

    save = item(*window, QStringLiteral("File"), CommandID::save);
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    ASSERT_TRUE(waitForCondition([&] { return readFile(page(QStringLiteral("install.md"))) == bolded; }));

    QAction *undo = item(*window, QStringLiteral("Edit"), CommandID::undo);
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(window->shownDocument()->bytes(), installBytes);
    // The items follow the document without a menu being opened, so their keys work.
    QApplication::processEvents();
    EXPECT_TRUE(window->commandAction(CommandID::redo)->isEnabled());
    EXPECT_TRUE(window->commandAction(CommandID::save)->isEnabled());

    QAction *back = item(*window, QStringLiteral("Navigate"), CommandID::back);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isEnabled());
    back->trigger();
    EXPECT_EQ(window->navigation()->selection(), QStringLiteral("README.md"));
    EXPECT_FALSE(item(*window, QStringLiteral("Navigate"), CommandID::back)->isEnabled());

    window->presentation()->setZoom(2.6);
    QAction *zoomIn = item(*window, QStringLiteral("View"), CommandID::zoomIn);
    ASSERT_TRUE(zoomIn->isEnabled());
    zoomIn->trigger();
    EXPECT_DOUBLE_EQ(window->presentation()->zoom(), 3.0);
    zoomIn = item(*window, QStringLiteral("View"), CommandID::zoomIn);
    EXPECT_FALSE(zoomIn->isEnabled());
    EXPECT_EQ(zoomIn->toolTip(), QStringLiteral("Largest size"));

    // For review: the window with its View menu open.
    const QString pictures = qEnvironmentVariable("TARVEL_SCREENSHOTS");
    if (!pictures.isEmpty()) {
        window->resize(1200, 800);
        auto *view = window->menuBar()->findChild<QMenu *>(QStringLiteral("menu:View"));
        view->popup(window->menuBar()->mapToGlobal(window->menuBar()->actionGeometry(view->menuAction()).bottomLeft()));
        QTest::qWait(200);
        QPixmap picture = window->grab();
        QPainter painter(&picture);
        painter.drawPixmap(window->mapFromGlobal(view->pos()), view->grab());
        painter.end();
        picture.save(QDir(pictures).filePath(QStringLiteral("menu-bar-view.png")));
        view->hide();
    }
}

// Page flows that only remember what they were asked.
class RecordingFlows final : public MenuPageFlows
{
public:
    const SidebarPageRules &rules() const override { return m_rules; }
    void startNewPage(const WindowContext &, const std::optional<QString> &section) override
    {
        started.append(section.value_or(QStringLiteral("(top)")));
    }
    QStringList started;

private:
    SidebarTest::TreePageRules m_rules;
};

// Move to Trash's keys delete text while the user types in the source; the item
// itself, chosen from the menu, asks the window for the trash flow.
// In the rendered page, Format and Edit items reach the page's own commands: Bold
// writes the Markdown, and Cut takes the selection away through the edit rules rather
// than the text edit's own cut.
TEST_F(MenuBarTest, FormatAndCutReachTheRenderedPage)
{
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    window->navigation()->navigate(QStringLiteral("install.md"));
    ASSERT_TRUE(waitForCondition([&] {
        return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("install.md");
    }));
    ASSERT_EQ(window->presentation()->mode(), EditorMode::visual);
    auto *area = qobject_cast<PageAreaView *>(window->pageArea()->widget());
    ASSERT_NE(area, nullptr);
    PageTextView *view = area->visualView();
    ASSERT_TRUE(waitForCondition([&] { return view->toPlainText().contains(QStringLiteral("installer")); }));
    view->setFocus();
    const auto select = [&](const QString &word) {
        QTextCursor cursor = view->textCursor();
        const int at = view->toPlainText().indexOf(word);
        cursor.setPosition(at);
        cursor.setPosition(at + int(word.size()), QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    };

    select(QStringLiteral("installer"));
    QAction *bold = item(*window, QStringLiteral("Format"), CommandID::bold);
    ASSERT_NE(bold, nullptr);
    ASSERT_TRUE(waitForCondition([&] {
        bold = item(*window, QStringLiteral("Format"), CommandID::bold);
        return bold->isEnabled();
    }));
    bold->trigger();
    ASSERT_EQ(window->shownDocument()->bytes(), QByteArray("# Install\n\nRun the **installer**.\n"));

    ASSERT_TRUE(waitForCondition([&] { return view->toPlainText().contains(QStringLiteral("Run the")); }));
    select(QStringLiteral("Run "));
    QAction *cut = item(*window, QStringLiteral("Edit"), CommandID::cut);
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(waitForCondition([&] {
        cut = item(*window, QStringLiteral("Edit"), CommandID::cut);
        return cut->isEnabled();
    }));
    cut->trigger();
    EXPECT_EQ(window->shownDocument()->bytes(), QByteArray("# Install\n\nthe **installer**.\n"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Run "));
    EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("Run ")));
}

TEST_F(MenuBarTest, TrashKeysInAnEditableSourceDoNotTrashThePage)
{
    RecordingFlows flows;
    app->menus().setPageFlows(&flows);
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    window->navigation()->navigate(QStringLiteral("install.md"));
    ASSERT_TRUE(waitForCondition([&] {
        return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("install.md");
    }));
    window->presentation()->setMode(EditorMode::markdown);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *area = qobject_cast<PageAreaView *>(window->pageArea()->widget());
    SourceTextView *source = area->sourceView()->textView();
    source->setFocus();
    QApplication::processEvents();
    QAction *trash = item(*window, QStringLiteral("File"), CommandID::moveToTrash);
    ASSERT_NE(trash, nullptr);
    ASSERT_TRUE(trash->isEnabled()) << trash->toolTip().toStdString();

    // Italic's keys reach the source once through the menu's action: twice would
    // take the marks away again.
    QTextCursor cursor = source->textCursor();
    const int word = source->toPlainText().indexOf(QStringLiteral("installer"));
    cursor.setPosition(word);
    cursor.setPosition(word + 9, QTextCursor::KeepAnchor);
    source->setTextCursor(cursor);
    QTest::keyClick(source, Qt::Key_I, Qt::ControlModifier);
    EXPECT_NE(window->shownDocument()->bytes(), installBytes);
    EXPECT_TRUE(window->shownDocument()->bytes() == "# Install\n\nRun the *installer*.\n"
                || window->shownDocument()->bytes() == "# Install\n\nRun the _installer_.\n")
        << window->shownDocument()->bytes().toStdString();

    // The window's flows take a trash request up at once and ask on the window.
    auto trashAlert = [&] {
        for (QMessageBox *box : window->findChildren<QMessageBox *>(QStringLiteral("pageOperationAlert"))) {
            if (box->isVisible())
                return box;
        }
        return static_cast<QMessageBox *>(nullptr);
    };
    QTest::keyClick(source, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_FALSE(window->presentation()->pageRequest().has_value());
    EXPECT_FALSE(waitForCondition([&] { return trashAlert() != nullptr; }, 300)) << "no trash request was posted";

    // The same keys with the sidebar focused post the request: the Trash question comes.
    window->columns()->sidebar()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitForCondition([&] { return trashAlert() != nullptr; }));
    EXPECT_EQ(trashAlert()->text(), QStringLiteral("Move “Install” to the Trash?"));
    trashAlert()->reject();
    EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("Guide/install.md"))));

    // New Page in a window showing a top-level page starts at the top level.
    item(*window, QStringLiteral("File"), CommandID::newPage)->trigger();
    EXPECT_EQ(flows.started, QStringList{QStringLiteral("(top)")});
    app->menus().setPageFlows(nullptr);
}

QStringList texts(QMenu *menu)
{
    QStringList shown;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            shown.append(Mnemonics::plain(action->text()));
    return shown;
}

QAction *titled(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (Mnemonics::plain(action->text()) == text)
            return action;
    return nullptr;
}

// The submenus built from the window's state, the copy items and Help's user guide.
TEST_F(MenuBarTest, SubmenusCopyItemsAndTheUserGuide)
{
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);

    // The window publishes the shown page's own headings.
    auto *sections = window->menuBar()->findChild<QMenu *>(QStringLiteral("menu:goToSection"));
    ASSERT_NE(sections, nullptr);
    EXPECT_TRUE(waitForCondition([&] {
        Q_EMIT sections->aboutToShow();
        return texts(sections) == QStringList{QStringLiteral("Field Guide")};
    }));

    PageOutline outline;
    outline.entries = {{2, QStringLiteral("Start"), QStringLiteral("start"), 0, std::nullopt},
                       {3, QStringLiteral("Steps"), QStringLiteral("steps"), 20, 0},
                       {4, QString(), QStringLiteral("empty"), 40, 1},
                       {3, QStringLiteral("End"), QStringLiteral("end"), 60, 0}};
    window->presentation()->publishOutline(outline, QStringLiteral("README.md"));
    Q_EMIT sections->aboutToShow();
    EXPECT_EQ(texts(sections), (QStringList{QStringLiteral("Start"), QStringLiteral("    Steps"),
                                            QStringLiteral("        Untitled"), QStringLiteral("    End")}));
    titled(sections, QStringLiteral("    Steps"))->trigger();
    ASSERT_TRUE(window->navigation()->jumpRequest().has_value());
    EXPECT_EQ(window->navigation()->jumpRequest()->anchor, QStringLiteral("steps"));
    EXPECT_EQ(window->navigation()->jumpRequest()->sourceOffset, 20);

    // Starred pages in starring order, Home by its own name, a page gone left out.
    auto *starred = window->menuBar()->findChild<QMenu *>(QStringLiteral("menu:starred"));
    ASSERT_NE(starred, nullptr);
    Q_EMIT starred->aboutToShow();
    EXPECT_EQ(texts(starred), QStringList{QStringLiteral("No Starred Pages")});
    const QString folder = home.path(QStringLiteral("Guide"));
    for (const char *id : {"install.md", "gone.md", "README.md"})
        app->menus().starredPages().star(folder, QString::fromLatin1(id));
    Q_EMIT starred->aboutToShow();
    EXPECT_EQ(texts(starred), (QStringList{QStringLiteral("Install"), QStringLiteral("Home")}));
    titled(starred, QStringLiteral("Install"))->trigger();
    EXPECT_EQ(window->navigation()->selection(), QStringLiteral("install.md"));

    // The path as it is, spaces and all; the link's brackets escaped, its spaced
    // destination in angle brackets, and the page link for a paste into a page.
    window->navigation()->navigate(QStringLiteral("notes/first draft.md"));
    item(*window, QStringLiteral("Edit"), CommandID::copyFilePath)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QFileInfo(page(QStringLiteral("notes/first draft.md"))).canonicalFilePath());
    QAction *copyLink = item(*window, QStringLiteral("Edit"), CommandID::copyLink);
    ASSERT_TRUE(copyLink->isEnabled()) << copyLink->toolTip().toStdString();
    copyLink->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[First \\[draft\\]](<notes/first draft.md>)"));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("application/x-tarvel-page-link")),
              QByteArray("notes/first draft.md\nFirst [draft]"));

    // Help opens a copy of the shipped guide in a window of its own.
    QAction *help = item(*window, QStringLiteral("Help"), CommandID::tarvelHelp);
    ASSERT_TRUE(help->isEnabled()) << help->toolTip().toStdString();
    help->trigger();
    const QString copy = home.path(QStringLiteral("data/Tarvel/User Guide/README.md"));
    EXPECT_TRUE(QFileInfo(copy).isFile());
    EXPECT_TRUE(waitForCondition([&] { return app->windows().documentationWindows().size() == 2; }));
}

// No two items of one window answer the same keys.
TEST_F(MenuBarTest, NoTwoActionsOfAWindowShareAShortcut)
{
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    QHash<QKeySequence, QString> seen;
    for (QAction *action : window->findChildren<QAction *>()) {
        // Context menus show their keys only; the window's menus own them.
        if (action->shortcutContext() == Qt::WidgetShortcut)
            continue;
        for (const QKeySequence &keys : action->shortcuts()) {
            const auto found = seen.constFind(keys);
            EXPECT_TRUE(found == seen.cend() || *found == action->objectName())
                << keys.toString().toStdString() << ": " << action->objectName().toStdString() << " and "
                << found->toStdString();
            seen.insert(keys, action->objectName());
        }
    }
    EXPECT_GT(seen.size(), 30);
}

} // namespace
} // namespace Tarvel
