/*
 * Starts an Application on a test home and drives a documentation window over a guide folder with
 * clicks, keys, navigation calls and direct changes on disk, then checks the window, its open
 * document and the files. Each test calls start() before it launches a window, because start()
 * fixes the columns, services and scheduler that the Application is built with. Page loading,
 * folder checks and writes finish through the event loop, so their results are awaited with
 * waitForCondition(). The typing tests give the documents a manual clock and scheduler, so a test
 * decides when the autosave delay has passed.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/View/PageTextView.h"
#include "Tarvel/Main/Application.h"
#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Compare/View/CompareSession.h"
#include "Tarvel/Compare/View/CompareSheet.h"
#include "Tarvel/Compare/View/PageBanner.h"
#include "Tarvel/Documentation/View/DocumentationSwitcher.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Folder/NotificationHub.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Menus/View/AppMenus.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Palettes/PageFilter.h"
#include "Tarvel/Palettes/View/WindowPalettes.h"
#include "Tarvel/Sidebar/View/SidebarModel.h"
#include "Tarvel/Sidebar/View/SidebarView.h"
#include "Tarvel/State/StarredPages.h"
#include "Tarvel/Window/View/FilterPagesField.h"
#include "Tarvel/Window/View/WindowColumns.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// The page that SetUp() adds below the topics folder, which gives the sidebar a nested row to
// expand, filter and restore.
const QByteArray alphaBytes = "# Alpha\n\nFirst topic.\n";

// A page column that edits the shown document through its public API, as the real
// page area does: typed text becomes one replacement of the changed bytes.
class TypingPageArea final : public PageAreaColumn
{
public:
    // The edit belongs to its Qt parent; this object just points to it. The connection lasts as
    // long as the edit and calls back into this object, so the column has to be alive whenever the
    // text changes.
    explicit TypingPageArea(QWidget *parent)
        : m_edit(new QPlainTextEdit(parent))
    {
        m_edit->setObjectName(QStringLiteral("typingPageText"));
        QObject::connect(m_edit, &QPlainTextEdit::textChanged, m_edit, [this] { typed(); });
    }
    QWidget *widget() override { return m_edit; }
    // Expects a document, not null. It is stored before the text is set, so edits made afterwards
    // are compared with the page on show.
    void showPage(std::shared_ptr<PageDocument> document) override
    {
        m_document = std::move(document);
        // setPlainText() emits textChanged before it returns. The flag makes typed() ignore that
        // signal, so loading a page does not call replace() on its document.
        m_applying = true;
        m_edit->setPlainText(QString::fromUtf8(m_document->bytes()));
        m_applying = false;
    }
    // Drops the document before clearing the edit, so the emptied text is not taken for the user
    // deleting the whole page.
    void showNoPage() override
    {
        m_document.reset();
        m_applying = true;
        m_edit->clear();
        m_applying = false;
    }

private:
    // Finds the smallest changed span by trimming the common start and end. With "# Home" stored
    // and "Hi # Home" in the edit, prefix is 0 and suffix is 6, so the call is replace(0, 0, "Hi
    // "), a pure insertion at the front.
    void typed()
    {
        if (m_applying || !m_document)
            return;
        // Compared as UTF-8 because the document is edited by byte offsets; character positions in
        // the edit would differ as soon as the text holds a non-ASCII letter.
        const QByteArray now = m_edit->toPlainText().toUtf8();
        const QByteArray &old = m_document->bytes();
        qsizetype prefix = 0;
        while (prefix < now.size() && prefix < old.size() && now[prefix] == old[prefix])
            ++prefix;
        qsizetype suffix = 0;
        // The suffix may not reach into the prefix. When "aa" becomes "aaa", prefix is 2 and the
        // limit keeps suffix at 0, giving an insertion at 2; without the limit suffix would be 2
        // and the range would end before it starts.
        while (suffix < now.size() - prefix && suffix < old.size() - prefix
               && now[now.size() - 1 - suffix] == old[old.size() - 1 - suffix])
            ++suffix;
        // The second argument is the end offset of the replaced range in the old bytes, not its
        // length. An insertion has both offsets equal; a deletion passes empty new text.
        m_document->replace(prefix, old.size() - suffix, now.mid(prefix, now.size() - suffix - prefix),
                            QStringLiteral("Typing"), true);
    }

    QPlainTextEdit *m_edit;
    std::shared_ptr<PageDocument> m_document;
    // True while showPage() or showNoPage() changes the text, so typed() can tell a load from
    // typing.
    bool m_applying = false;
};

// Swaps in the typing page area and leaves the sidebar to the plain columns, so tests that use it
// type into an ordinary text edit inside an otherwise normal window.
class TypingColumns final : public FolderViewColumns
{
public:
    QWidget *makeSidebar(OpenFolder &folder, WindowNavigation &navigation, WindowPresentation &presentation,
                         QWidget *parent) override
    {
        return plain.makeSidebar(folder, navigation, presentation, parent);
    }
    std::unique_ptr<PageAreaColumn> makePageArea(OpenFolder &, WindowNavigation &, WindowPresentation &,
                                                 QWidget *parent) override
    {
        return std::make_unique<TypingPageArea>(parent);
    }
    PlainFolderViewColumns plain;
};

// True when `bytes` is `original` with `typed` inserted at one place.
bool holdsInsertion(const QByteArray &bytes, const QByteArray &original, const QByteArray &typed)
{
    // A shortcut: the comparisons below could not match at another length either.
    if (bytes.size() != original.size() + typed.size())
        return false;
    // Runs up to and including the end, so text typed after the last byte counts too. For "ab" and
    // "X" it accepts "Xab", "aXb" and "abX", which spares the tests from knowing where the caret
    // stood.
    for (qsizetype at = 0; at <= original.size(); ++at) {
        if (bytes == original.left(at) + typed + original.mid(at))
            return true;
    }
    return false;
}

// A file that is missing or cannot be opened reads as empty, the same as an empty file. That lets
// waiting conditions call it repeatedly while the file is being replaced.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Leaves the Application to start() instead of building it in SetUp(), so a test can still write
// files or prepare services first.
class DocumentationWindowTest : public GuideWindowTest
{
protected:
    void SetUp() override
    {
        GuideWindowTest::SetUp();
        // Written before the test body calls start(), so the first launch already finds the page
        // in the folder.
        writeText(page(QStringLiteral("topics/alpha.md")), alphaBytes);
    }

    // A second call uses the same state location and settings, which is how a test checks what
    // survives a restart. The new Application is built before the assignment releases an earlier
    // one, so the earlier one has to be torn down first.
    Application &start(std::shared_ptr<FolderViewColumns> columns = {}, AppModelServices services = {},
                       Scheduler *windowScheduler = nullptr)
    {
        Application::Options options;
        options.services = std::move(services);
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        // The Application gets a plain pointer; the fixture keeps the settings object.
        options.settings = settings.get();
        // The scheduler given here times the windows; the one inside the services times the
        // documents. A test can control either without the other. With no columns given, the page
        // appears as the read-only text that the opening test looks for.
        options.windowFactory = std::make_unique<DocumentationWindowMaker>(nullptr, std::move(columns), windowScheduler);
        app = std::make_unique<Application>(std::move(options));
        return *app;
    }

    // Searches the whole tree from its first row and stops at the first exact title. An unknown
    // title gives an invalid index, so callers that click the row check it first.
    static QModelIndex row(QTreeView &tree, const QString &title)
    {
        const QModelIndexList found = tree.model()->match(tree.model()->index(0, 0), Qt::DisplayRole, title, 1,
                                                          Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

    static void clickRow(QTreeView &tree, const QModelIndex &index)
    {
        // visualRect() is in viewport coordinates, so the row is scrolled into view and the click
        // is sent to the viewport. A row outside the visible part would otherwise be missed.
        tree.scrollTo(index);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(index).center());
    }
};

// Passes no columns, so the page is plain text and can be compared byte for byte with its file.
TEST_F(DocumentationWindowTest, OpeningShowsTheTreeAndChoosingARowShowsItsPage)
{
    start();
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    // The Home page is shown first; the title names it and the subtitle its place.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Home"));
    EXPECT_EQ(window->titles().subtitle, QStringLiteral("Field Guide"));
    auto *tree = window->findChild<QTreeView *>(QStringLiteral("sidebarTree"));
    ASSERT_NE(tree, nullptr);
    // The tree has to sit inside the sidebar column, not merely somewhere in the window.
    EXPECT_TRUE(window->columns()->sidebar()->isAncestorOf(tree));
    auto *text = window->findChild<QPlainTextEdit *>(QStringLiteral("pageText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText().toUtf8(), homeBytes);
    EXPECT_TRUE(text->isReadOnly());

    // Checked first, because an invalid index has an empty rectangle and the click would land on
    // some other spot.
    ASSERT_TRUE(row(*tree, QStringLiteral("Install")).isValid());
    clickRow(*tree, row(*tree, QStringLiteral("Install")));
    ASSERT_TRUE(waitForCondition([&] { return text->toPlainText().toUtf8() == installBytes; }));
    EXPECT_EQ(window->navigation()->selection(), QStringLiteral("install.md"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Install"));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("windowSubtitle"))->text(), window->titles().subtitle);

    // The catalog's shortcuts are the window's: back returns to Home, a mode switch
    // changes the window's mode.
    QAction *back = window->commandAction(CommandID::back);
    ASSERT_NE(back, nullptr);
    // The expected key sequence is built from its portable text, which does not vary with the
    // platform's or language's key names.
    EXPECT_EQ(back->shortcut(),
              QKeySequence(commandInfo(CommandID::back).shortcut->portableText(), QKeySequence::PortableText));
    back->trigger();
    ASSERT_TRUE(waitForCondition([&] { return text->toPlainText().toUtf8() == homeBytes; }));
    EXPECT_EQ(window->navigation()->selection(), QStringLiteral("README.md"));
    ASSERT_NE(window->commandAction(CommandID::markdown), nullptr);
    window->commandAction(CommandID::markdown)->trigger();
    EXPECT_EQ(window->presentation()->mode(), EditorMode::markdown);
}

// Navigating from Home to install.md leaves README.md as the one back entry. A single notice can
// then show that both the selection and the history are renamed.
TEST_F(DocumentationWindowTest, PagesMovedOutsideRenameTheWindowsHistoryOnlyForItsFolder)
{
    start();
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    window->navigation()->navigate(QStringLiteral("install.md"));
    ASSERT_EQ(window->navigation()->backStack().size(), 1);
    // Maps each old page ID to its new one.
    const QVariantMap moves{{QStringLiteral("README.md"), QStringLiteral("start.md")},
                            {QStringLiteral("install.md"), QStringLiteral("setup/install.md")}};
    struct Post
    {
        const char *name;
        QVariantMap userInfo;
        QString selection;
        QString back;
    };
    // The accepted notice stands last: it changes the selection and the history, and the two
    // refused ones expect them untouched.
    const Post posts[] = {
        {"another folder", {{NotificationHub::folderKey, QUuid::createUuid()}, {NotificationHub::movesKey, moves}},
         "install.md", "README.md"},
        {"moves of the wrong type",
         {{NotificationHub::folderKey, window->route().folder.rawValue}, {NotificationHub::movesKey, QStringLiteral("x")}},
         "install.md", "README.md"},
        {"this folder", {{NotificationHub::folderKey, window->route().folder.rawValue}, {NotificationHub::movesKey, moves}},
         "setup/install.md", "start.md"},
    };
    for (const Post &post : posts) {
        SCOPED_TRACE(post.name);
        // The checks follow without a wait, so the window has to handle the notice before the call
        // returns.
        NotificationHub::instance().postPagesMovedOutside(post.userInfo);
        EXPECT_EQ(window->navigation()->selection(), post.selection);
        // Renaming rewrites the entry in place; a size of 2 would mean the move had been recorded
        // as a visit.
        ASSERT_EQ(window->navigation()->backStack().size(), 1);
        EXPECT_EQ(window->navigation()->backStack().first().page, post.back);
    }
}

// Nothing has been typed, so the new bytes can replace the old ones without asking. A page with
// unsaved edits goes into conflict instead, as the compare test shows.
TEST_F(DocumentationWindowTest, APageChangedOnDiskWhileCleanIsShownAgain)
{
    start();
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    const QByteArray changed = "# Field Guide\n\nWelcome back.\n";
    writeText(page(QStringLiteral("README.md")), changed);
    auto *text = window->findChild<QPlainTextEdit *>(QStringLiteral("pageText"));
    // Waits for the document alone; the text view has to be in step with it by then, since it is
    // checked without a further wait.
    ASSERT_TRUE(waitForCondition([&] { return window->shownDocument()->bytes() == changed; }));
    EXPECT_EQ(text->toPlainText().toUtf8(), changed);
}

// A page link of the rendered page: a plain click only places the caret; Ctrl+click
// opens the linked page in the window.
TEST_F(DocumentationWindowTest, CtrlClickOnAPageLinkOpensThePage)
{
    start(std::make_shared<EditorColumns>());
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    const QByteArray linked = "# Field Guide\n\nRead the [install steps](install.md) first.\n";
    // The page is rewritten while it is already on show, so the test waits for the rendered text
    // to hold the link before measuring anything.
    writeText(page(QStringLiteral("README.md")), linked);
    auto *view = window->findChild<PageTextView *>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitForCondition([&] { return view->cycle().text().string().contains(QStringLiteral("install steps")); }));
    // Lets pending layout finish; a position measured before that could point beside the link.
    QApplication::processEvents();
    // Counted in the rendered text, not in the Markdown source, and then used as a cursor
    // position, so both have to number the characters alike.
    const int index = int(view->cycle().text().string().indexOf(QStringLiteral("steps")));
    QTextCursor cursor(view->document());
    cursor.setPosition(index);
    // The cursor rectangle is the thin caret before the "s" of "steps". Three pixels to the right
    // puts the click on the letter itself, inside the link.
    const QPoint point = view->cursorRect(cursor).center() + QPoint(3, 0);

    // The plain click comes first, because the Ctrl+click leaves the page and the measured point
    // would mean nothing afterwards.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QApplication::processEvents();
    EXPECT_EQ(window->navigation()->selection(), QStringLiteral("README.md"));
    // A click on a letter may place the caret on either side of it, so one position of difference
    // is allowed.
    EXPECT_NEAR(view->textCursor().position(), index, 1);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    ASSERT_TRUE(waitForCondition([&] { return window->navigation()->selection() == QStringLiteral("install.md"); }));
    // The selection changes before the document is open, and no document may be shown in between,
    // hence the null check and the second wait.
    ASSERT_TRUE(waitForCondition([&] {
        return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("install.md");
    }));
}

TEST_F(DocumentationWindowTest, ALinkToAHeadingOfAnotherPageOpensItScrolledToTheHeading)
{
    start(std::make_shared<EditorColumns>());
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    QByteArray install = "# Install\n\n";
    // The 150 paragraphs put the heading far below the first screen, so a page that did not scroll
    // cannot pass for one that did.
    for (int n = 0; n < 150; ++n)
        install += "Step " + QByteArray::number(n) + " of the long way round.\n\n";
    install += "## Last Step\n\nDone.\n";
    writeText(page(QStringLiteral("install.md")), install);

    // The anchor is the heading's text in lower case with a hyphen for the space: "Last Step"
    // becomes "last-step".
    window->navigation()->navigateAndJump(QStringLiteral("install.md"), 0, QStringLiteral("last-step"), std::nullopt);
    ASSERT_TRUE(waitForCondition([&] {
        return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("install.md");
    }));
    // The jump is carried out once the page shows, then the window forgets it.
    ASSERT_TRUE(waitForCondition([&] { return !window->navigation()->jumpRequest().has_value(); }));
    auto *area = window->findChild<PageAreaView *>();
    ASSERT_NE(area, nullptr);
    QScrollBar *bar = area->visualView()->verticalScrollBar();
    // Without the jump the bar would stay at 0. Half the range leaves room for different fonts and
    // window sizes, and a page short enough to fit fails as well, since 0 is not greater than 0.
    EXPECT_GT(bar->value(), bar->maximum() / 2);
}

// Time for the documents moves when a test calls scheduler.advance(), so a test can look at the
// file before, at or without the autosave.
class TypingTest : public DocumentationWindowTest
{
protected:
    // Returns null when no window comes up or it does not become active, and the caller asserts on
    // that: GoogleTest's ASSERT macros cannot be used in a function that returns a value.
    DocumentationWindow *typeIntoHome(const QString &typed,
                                      std::shared_ptr<FolderViewColumns> columns = std::make_shared<TypingColumns>())
    {
        AppModelServices services;
        services.documents.clock = &clock;
        services.documents.scheduler = &scheduler;
        start(std::move(columns), services);
        DocumentationWindow *window = launchOnGuide();
        if (!window)
            return nullptr;
        // Qt gives keyboard focus to a widget only in the active window, so activation is awaited
        // before setFocus().
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        window->pageArea()->widget()->setFocus();
        // The focus may have gone to a widget inside the page area. Keys go to the widget that
        // received it, and to the page area's own widget if there is none.
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClicks(focused ? focused : window->pageArea()->widget(), typed);
        return window;
    }

    // Declared before the scheduler, which is built with a reference to it; members are
    // initialised in the order of their declaration.
    ManualClock clock;
    ManualScheduler scheduler{clock};
};

TEST_F(TypingTest, TypedTextReachesThePageFileAfterTheAutosaveAndNothingElseChanges)
{
    DocumentationWindow *window = typeIntoHome(QStringLiteral("Hi "));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->shownDocument()->state(), PageDocumentState::unsaved());
    EXPECT_EQ(window->titles().subtitle, QStringLiteral("● Unsaved Changes"));
    // Gives a write that ignored the delay the chance to happen, so the unchanged file below means
    // something.
    QApplication::processEvents();
    EXPECT_EQ(readFile(page(QStringLiteral("README.md"))), homeBytes);

    // Advances by exactly the delay. The write may finish a little later, so the file is then
    // awaited.
    scheduler.advance(PageDocument::autosaveDelay);
    ASSERT_TRUE(waitForCondition([&] {
        // Besides finding the typed text, this requires all the other bytes of the page to be as
        // they were.
        return holdsInsertion(readFile(page(QStringLiteral("README.md"))), homeBytes, "Hi ");
    }));
    EXPECT_EQ(readFile(page(QStringLiteral("install.md"))), installBytes);
}

// The same through the editor's own page area: typed keys go through the rendered
// page's edit cycle into the document, and the autosave writes them.
TEST_F(TypingTest, TypingIntoTheRenderedPageReachesThePageFileAfterTheAutosave)
{
    DocumentationWindow *window = typeIntoHome(QStringLiteral("Hi "), std::make_shared<EditorColumns>());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->shownDocument()->state(), PageDocumentState::unsaved());
    QApplication::processEvents();
    EXPECT_EQ(readFile(page(QStringLiteral("README.md"))), homeBytes);

    scheduler.advance(PageDocument::autosaveDelay);
    ASSERT_TRUE(waitForCondition([&] {
        // The text has been through rendering and back, so this also shows that the Markdown
        // around the insertion was not rewritten on the way.
        return holdsInsertion(readFile(page(QStringLiteral("README.md"))), homeBytes, "Hi ");
    }));
    EXPECT_EQ(readFile(page(QStringLiteral("install.md"))), installBytes);
}

// The scheduler is not advanced here, so the autosave delay cannot have passed; the write has to
// come from leaving the page.
TEST_F(TypingTest, LeavingAPageWritesItWithoutWaitingForTheAutosave)
{
    DocumentationWindow *window = typeIntoHome(QStringLiteral("Note: "));
    ASSERT_NE(window, nullptr);
    window->navigation()->navigate(QStringLiteral("install.md"));
    // Looks for the edits in the page that was left, not in the one now selected.
    ASSERT_TRUE(waitForCondition([&] {
        return holdsInsertion(readFile(page(QStringLiteral("README.md"))), homeBytes, "Note: ");
    }));
    // The next page's document opens asynchronously.
    EXPECT_TRUE(waitForCondition([&] {
        return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("install.md");
    }));
}

TEST_F(DocumentationWindowTest, ModeAndExpandedSectionsComeBackWithTheWindow)
{
    start();
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    window->presentation()->setMode(EditorMode::markdown);
    window->navigation()->setExpanded({QStringLiteral("topics")});
    window->navigation()->navigate(QStringLiteral("topics/alpha.md"));
    // A failed assertion inside the helper would return from the helper alone; the macro makes it
    // end this test before a second Application is started.
    ASSERT_NO_FATAL_FAILURE(quitAndTearDown());

    // Uses the first run's state location and settings, and nothing here names the guide, so the
    // window, its page and its mode have to come from what was saved.
    start();
    app->launch(std::nullopt);
    ASSERT_TRUE(waitForCondition([&] {
        // The earlier pointer belongs to the first run and is replaced before it is used again.
        // The condition also waits for the document, which may open after the window becomes
        // visible.
        window = qobject_cast<DocumentationWindow *>(visibleWindow(QStringLiteral("documentationWindow")));
        return window && window->shownDocument();
    }));
    EXPECT_EQ(window->presentation()->mode(), EditorMode::markdown);
    EXPECT_TRUE(window->navigation()->expanded().contains(QStringLiteral("topics")));
    EXPECT_EQ(window->shownDocument()->pageID(), QStringLiteral("topics/alpha.md"));
    auto *tree = window->findChild<QTreeView *>(QStringLiteral("sidebarTree"));
    // The section is found as the parent of its page's row, so the test does not depend on the
    // title the section shows.
    EXPECT_TRUE(tree->isExpanded(row(*tree, QStringLiteral("Alpha")).parent()));
}

TEST_F(TypingTest, AnUnavailableFolderKeepsTheEditsAndOffersToSaveThemElsewhere)
{
    DocumentationWindow *window = typeIntoHome(QStringLiteral("Kept "));
    ASSERT_NE(window, nullptr);
    QList<QUrl> revealed;
    // Records the URLs handed over for revealing. The test picks the folder but not the name of
    // the saved file, so it learns the file's path from here.
    window->setRevealer([&](const QList<QUrl> &urls) { revealed = urls; });
    auto *banner = window->findChild<QWidget *>(QStringLiteral("folderBanner"));
    ASSERT_NE(banner, nullptr);
    // isVisibleTo() asks whether the banner would show along with the window, so the answer does
    // not depend on the window itself being on screen.
    EXPECT_FALSE(banner->isVisibleTo(window));

    const QString moved = home.path(QStringLiteral("Guide moved"));
    // The folder is renamed as a whole with the edits still unsaved, so from here on the
    // document's memory is where they live.
    ASSERT_TRUE(QDir().rename(home.path(QStringLiteral("Guide")), moved));
    ASSERT_TRUE(waitForCondition([&] { return window->titles().subtitle == QStringLiteral("⚠ Folder Unavailable"); }));
    EXPECT_TRUE(banner->isVisibleTo(window));
    EXPECT_EQ(banner->findChild<QLabel *>(QStringLiteral("folderBannerTitle"))->text(),
              QStringLiteral("“Field Guide” is no longer available."));
    EXPECT_EQ(window->presentation()->folderUnavailable(), QStringLiteral("“Field Guide” is unavailable"));
    EXPECT_EQ(window->shownDocument()->pageID(), QStringLiteral("README.md"));
    EXPECT_TRUE(holdsInsertion(window->shownDocument()->bytes(), homeBytes, "Kept "));

    const QString elsewhere = home.path(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    banner->findChild<QPushButton *>(QStringLiteral("saveElsewhereButton"))->click();
    auto *panel = window->findChild<QFileDialog *>(QStringLiteral("saveElsewherePanel"));
    ASSERT_NE(panel, nullptr);
    // selectFile() is given a folder, so the dialog first stands in its parent, where that folder
    // can be selected.
    panel->setDirectory(home.path(QString()));
    panel->selectFile(elsewhere);
    // QFileDialog declares accept() protected while QDialog has it public. The cast makes the call
    // possible, and being virtual it still runs the file dialog's version.
    static_cast<QDialog *>(panel)->accept();
    ASSERT_TRUE(waitForCondition([&] { return !revealed.isEmpty(); }));
    // The saved file has to hold the edited page from memory, since the original file is no longer
    // at its old path.
    EXPECT_TRUE(holdsInsertion(readFile(revealed.first().toLocalFile()), homeBytes, "Kept "));
    EXPECT_TRUE(revealed.first().toLocalFile().startsWith(elsewhere));

    // Back in its place, the folder is available again and the page shows its own state.
    ASSERT_TRUE(QDir().rename(moved, home.path(QStringLiteral("Guide"))));
    ASSERT_TRUE(waitForCondition([&] { return window->titles().subtitle != QStringLiteral("⚠ Folder Unavailable"); },
                                 15000));
    EXPECT_FALSE(banner->isVisibleTo(window));
    EXPECT_EQ(window->presentation()->folderUnavailable(), std::nullopt);
}

// Two tries, a wrong place and then the right one, show that a failed choice loses neither the
// edits nor the chance to choose again.
TEST_F(TypingTest, LocatingAMovedFolderFollowsItWithTheEditsKept)
{
    DocumentationWindow *window = typeIntoHome(QStringLiteral("Kept "));
    ASSERT_NE(window, nullptr);
    const QString moved = home.path(QStringLiteral("Guide moved"));
    ASSERT_TRUE(QDir().rename(home.path(QStringLiteral("Guide")), moved));
    ASSERT_TRUE(waitForCondition([&] { return window->titles().subtitle == QStringLiteral("⚠ Folder Unavailable"); }));
    auto *banner = window->findChild<QWidget *>(QStringLiteral("folderBanner"));
    auto *locate = banner->findChild<QPushButton *>(QStringLiteral("locateFolderButton"));
    ASSERT_NE(locate, nullptr);
    EXPECT_TRUE(locate->isVisibleTo(window));
    EXPECT_TRUE(window->announced().contains(
        QStringLiteral("Folder Unavailable. “Field Guide” is no longer available; edits are kept in this window.")))
        << window->announced().join(u'|').toStdString();

    // A place that is not there is refused; the window stays unavailable.
    auto choose = [&](const QString &place) {
        locate->click();
        auto *panel = window->findChild<QFileDialog *>(QStringLiteral("locateFolderPanel"));
        // On failure this leaves the lambda, not the test; the waits after each choose() then fail
        // in turn.
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Choose “Field Guide” at its new place."));
        // The first panel may still exist when the second opens. Clearing its name keeps the next
        // findChild() from returning the old one.
        panel->setObjectName(QString());
        panel->setDirectory(home.path(QString()));
        panel->selectFile(place);
        // Called by name because QFileDialog declares done() protected. It also goes past the
        // checks that accept() makes on the chosen path, so a place that does not exist still
        // reaches the window.
        QMetaObject::invokeMethod(panel, "done", Q_ARG(int, QDialog::Accepted));
    };
    choose(home.path(QStringLiteral("Nowhere")));
    ASSERT_TRUE(waitForCondition([&] { return window->findChild<QMessageBox *>(QStringLiteral("locateFailedAlert")); }));
    EXPECT_EQ(window->titles().subtitle, QStringLiteral("⚠ Folder Unavailable"));
    // Removes the box of the failed try before the panel is opened again.
    delete window->findChild<QMessageBox *>(QStringLiteral("locateFailedAlert"));

    choose(moved);
    ASSERT_TRUE(waitForCondition([&] { return window->titles().subtitle != QStringLiteral("⚠ Folder Unavailable"); }));
    EXPECT_FALSE(banner->isVisibleTo(window));
    EXPECT_EQ(window->shownDocument()->pageID(), QStringLiteral("README.md"));
    // The expected path is canonical, with symbolic links resolved, so the comparison also holds
    // where the test home is reached through a link.
    EXPECT_TRUE(window->shownDocument()->fileURL().toLocalFile().startsWith(QFileInfo(moved).canonicalFilePath()));
    EXPECT_TRUE(holdsInsertion(window->shownDocument()->bytes(), homeBytes, "Kept "));
    EXPECT_TRUE(window->announced().contains(QStringLiteral("“Field Guide” is available again.")))
        << window->announced().join(u'|').toStdString();
}

TEST_F(DocumentationWindowTest, TheSwitcherChecksItsOwnFolderDisablesGoneOnesAndOpensOthersElsewhere)
{
    start(std::make_shared<EditorColumns>());
    // Two more folders become recent; one of them then goes away.
    QHash<QString, QUuid> ids;
    for (const QString &name : {QStringLiteral("Other"), QStringLiteral("Gone")}) {
        writeText(home.path(name + QStringLiteral("/README.md")), "# " + name.toUtf8() + "\n");
        // Declared inside the loop and captured by reference, so the wait below has to end before
        // the round does.
        std::optional<AppModel::OpenResult> opened;
        app->model().openFolder(QUrl::fromLocalFile(home.path(name)), nullptr, false,
                                [&](const AppModel::OpenResult &result) { opened = result; });
        ASSERT_TRUE(waitForCondition([&] { return opened.has_value(); }));
        // A result can arrive without a folder; that would mean the open failed.
        ASSERT_TRUE(opened->folder.has_value());
        ids.insert(name, opened->folder->rawValue);
    }
    // Removed before the window exists, so the switcher's first check already finds it gone.
    ASSERT_TRUE(QDir(home.path(QStringLiteral("Gone"))).removeRecursively());

    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    auto *switcher = window->findChild<DocumentationSwitcher *>(QStringLiteral("documentationSwitcher"));
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->text(), QStringLiteral("Field Guide"));
    EXPECT_EQ(switcher->accessibleName(), QStringLiteral("Documentation: Field Guide"));
    // The check for missing folders runs on its own, so the menu is filled after its result is in.
    ASSERT_TRUE(waitForCondition([&] { return switcher->missing().contains(ids.value(QStringLiteral("Gone"))); }));
    EXPECT_EQ(switcher->missing().size(), 1);

    switcher->fillMenu();
    const QList<QAction *> actions = switcher->menu()->actions();
    const QList<RecentFolder> &entries = app->model().recent().entries;
    // With three entries there are five actions: folders at 0 to 2, the divider at 3 and "Open
    // Folder…" at 4.
    ASSERT_EQ(actions.size(), entries.size() + 2); // the entries, a divider and "Open Folder…"
    EXPECT_TRUE(actions[entries.size()]->isSeparator());
    EXPECT_EQ(actions.last()->text(), QStringLiteral("Open Folder…"));
    QAction *other = nullptr;
    // The menu lists the folders in the order of the recent entries, so one index serves both
    // lists.
    for (int i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name.toStdString());
        EXPECT_EQ(actions[i]->isChecked(), entries[i].id == window->route().folder.rawValue);
        EXPECT_EQ(actions[i]->isEnabled(), entries[i].id != ids.value(QStringLiteral("Gone")));
        if (entries[i].id == ids.value(QStringLiteral("Other")))
            other = actions[i];
        if (entries[i].id == window->route().folder.rawValue) {
            // A checkable action toggles itself when triggered, so the tick would go unless the
            // switcher keeps or restores it.
            actions[i]->trigger(); // the window's own folder: nothing happens
            EXPECT_TRUE(actions[i]->isChecked());
        }
    }
    ASSERT_NE(other, nullptr);

    // Another folder opens in a window of its own; this window keeps its folder.
    const DocumentationID guide = window->route().folder;
    other->trigger();
    // Triggering would likewise tick this entry, although this window still shows the guide.
    EXPECT_FALSE(other->isChecked());
    ASSERT_TRUE(waitForCondition([&] {
        // The new window's ID is not known here, so it is found among the top-level windows by the
        // folder on its route.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *shown = qobject_cast<DocumentationWindow *>(widget);
            if (shown && shown->isVisible() && shown->route().folder.rawValue == ids.value(QStringLiteral("Other")))
                return true;
        }
        return false;
    }));
    EXPECT_EQ(window->route().folder, guide);

    // A folder that goes after the check opens nothing when chosen, and is disabled from then on.
    writeText(home.path(QStringLiteral("Later/README.md")), "# Later\n");
    int checks = 0;
    // Connected before the folder is opened, so the check that the new entry starts is counted.
    QObject::connect(switcher, &DocumentationSwitcher::missingChecked, [&] { ++checks; });
    std::optional<AppModel::OpenResult> later;
    app->model().openFolder(QUrl::fromLocalFile(home.path(QStringLiteral("Later"))), nullptr, false,
                            [&](const AppModel::OpenResult &result) { later = result; });
    ASSERT_TRUE(waitForCondition([&] { return later.has_value() && later->folder.has_value(); }));
    const QUuid laterID = later->folder->rawValue;
    // The check that the new entry started ends before the folder goes.
    ASSERT_TRUE(waitForCondition([&] { return checks > 0; }));
    // The condition never holds, so this waits out the full limit. It lets further checks finish
    // while the folder exists; one that ended after the removal would disable the entry too early.
    waitForCondition([] { return false; }, 200);
    // The case depends on the switcher still believing that the folder is there.
    ASSERT_FALSE(switcher->missing().contains(laterID));
    ASSERT_TRUE(QDir(home.path(QStringLiteral("Later"))).removeRecursively());
    const int windowsBefore = int(app->windows().documentationWindows().size());
    // Filled again because the entry was added after the first filling.
    switcher->fillMenu();
    QAction *gone = nullptr;
    const QList<RecentFolder> &now = app->model().recent().entries;
    for (int i = 0; i < now.size(); ++i) {
        if (now[i].id == laterID)
            gone = switcher->menu()->actions()[i];
    }
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(gone->isEnabled());
    gone->trigger();
    // Choosing the entry has to discover the loss itself: it was enabled a moment ago and the menu
    // is not filled again.
    ASSERT_TRUE(waitForCondition([&] { return switcher->missing().contains(laterID); }));
    EXPECT_EQ(int(app->windows().documentationWindows().size()), windowsBefore);
    for (int i = 0; i < now.size(); ++i) {
        if (now[i].id == laterID) {
            EXPECT_FALSE(switcher->menu()->actions()[i]->isEnabled());
        }
    }
}

// The whole way of a page edited here while another app appends to its file before
// the autosave: the banner, the comparison, a choice per block, the combined version
// on disk, and Undo bringing back the user's own version.
TEST_F(TypingTest, APageChangedOnDiskWhileEditedIsCombinedThroughTheCompareSheet)
{
    // The typed text goes near the top and the other app's text at the end, with unchanged blocks
    // between them, so the two changes can be merged without a conflict.
    const QByteArray original = "# Field Guide\n\nWelcome.\n\n## Notes\n\nSome notes.\n";
    writeText(page(QStringLiteral("README.md")), original);
    DocumentationWindow *window = typeIntoHome(QStringLiteral("Hi "));
    ASSERT_NE(window, nullptr);
    // Holding the document keeps it alive through the comparison, so Undo can be tried on the same
    // one at the end.
    const std::shared_ptr<PageDocument> document = window->shownDocument();
    // A copy, because the document's bytes change when the combined version is saved.
    const QByteArray mine = document->bytes();
    ASSERT_TRUE(holdsInsertion(mine, original, "Hi "));
    PageBanner *banner = window->pageBanner();
    EXPECT_FALSE(banner->isVisibleTo(window)) << "unsaved edits alone show no banner";

    // Within the autosave delay (the scheduler is not advanced) another app appends.
    const QByteArray disk = original + "\nAdded by another app.\n";
    writeText(page(QStringLiteral("README.md")), disk);
    ASSERT_TRUE(waitForCondition([&] { return document->state().kind == PageDocumentState::Kind::conflict; }));
    EXPECT_TRUE(banner->isVisibleTo(window));
    EXPECT_EQ(banner->findChild<QLabel *>(QStringLiteral("pageBannerTitle"))->text(),
              QStringLiteral("This page changed on disk while you were editing"));
    // The whole delay passes, so an autosave that was still active would overwrite the other app's
    // text here.
    scheduler.advance(PageDocument::autosaveDelay);
    QApplication::processEvents();
    EXPECT_EQ(readFile(page(QStringLiteral("README.md"))), disk) << "autosave is paused in conflict";

    banner->findChild<QPushButton *>(QStringLiteral("compareButton"))->click();
    ASSERT_NE(window->compareSession(), nullptr);
    CompareSheet *sheet = window->compareSession()->sheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->model()->disk(), disk);
    EXPECT_EQ(sheet->model()->mine(), mine);
    ASSERT_EQ(sheet->model()->merge().conflicts.size(), 0);
    // One change comes from the typing and one from the disk, and both are ticked to begin with,
    // which is why the button offers the combined version.
    ASSERT_EQ(sheet->model()->merge().changes.size(), 2);
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("Save Combined Version"));

    // Per block: leaving out the disk's change offers my version; taking it back combines.
    QCheckBox *diskChange = nullptr;
    for (QFrame *row : sheet->findChildren<QFrame *>(QStringLiteral("changeRow"))) {
        // The ID's prefix tells which side a change comes from, so the test does not depend on the
        // order of the rows.
        const QString id = row->property("changeID").toString();
        if (id.startsWith(QStringLiteral("disk")))
            diskChange = row->findChild<QCheckBox *>(QStringLiteral("changeCheckBox"));
    }
    ASSERT_NE(diskChange, nullptr);
    // With the disk's change left out, what remains equals the user's version, and the button's
    // text follows.
    diskChange->click();
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("Save My Version"));
    QApplication::processEvents();
    // The rows are looked up again instead of reusing diskChange, so the test does not rely on the
    // old row widgets surviving the click.
    for (QFrame *row : sheet->findChildren<QFrame *>(QStringLiteral("changeRow"))) {
        if (row->property("changeID").toString().startsWith(QStringLiteral("disk")))
            row->findChild<QCheckBox *>(QStringLiteral("changeCheckBox"))->click();
    }
    ASSERT_EQ(sheet->primaryButton()->text(), QStringLiteral("Save Combined Version"));

    // A copy of my version may be kept first; the sheet stays open.
    sheet->findChild<QPushButton *>(QStringLiteral("saveMyVersionCopyButton"))->click();
    auto *panel = sheet->findChild<QFileDialog *>(QStringLiteral("saveCopyPanel"));
    ASSERT_NE(panel, nullptr);
    const QString copy = home.path(QStringLiteral("mine copy.md"));
    panel->selectFile(copy);
    static_cast<QDialog *>(panel)->accept();
    ASSERT_TRUE(waitForCondition([&] { return QFile::exists(copy); }));
    // The copy holds the user's text without the other app's line, although the sheet is set to
    // combine both.
    EXPECT_EQ(readFile(copy), mine);
    EXPECT_TRUE(sheet->isVisible());

    sheet->primaryButton()->click();
    EXPECT_TRUE(waitForCondition([&] { return window->compareSession() == nullptr; })) << "the sheet closes";
    const QByteArray combined = mine + "\nAdded by another app.\n";
    // Tests the expected value itself: seen from the disk's side, the combination has to be that
    // version plus the typed text.
    ASSERT_TRUE(holdsInsertion(combined, disk, "Hi "));
    ASSERT_TRUE(waitForCondition([&] { return readFile(page(QStringLiteral("README.md"))) == combined; }));
    EXPECT_EQ(document->bytes(), combined);
    ASSERT_TRUE(waitForCondition([&] { return !banner->isVisibleTo(window); }));

    // The combination went into the document as a single undo step, so one call removes the other
    // app's line and leaves the typed text in place.
    document->undo();
    EXPECT_EQ(document->bytes(), mine) << "one Undo brings back the user's version";
}

TEST_F(DocumentationWindowTest, AWindowForAFolderNeitherOpenNorRememberedClosesAfterThreeSeconds)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    // The scheduler goes to the windows, not to the documents, since the delay tested here belongs
    // to the window.
    start({}, {}, &scheduler);
    WindowRoute route;
    route.id = QUuid::createUuid();
    // A fresh random ID matches no folder that is open or remembered.
    route.folder = DocumentationID{QUuid::createUuid()};
    app->windows().openWindow(route);
    // Becomes null if the window is deleted on closing, so the conditions below can test it
    // without touching a dead object.
    QPointer<QWidget> window = app->windows().window(route.id);
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitForCondition([&] { return window->isVisible(); }));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarvel"));

    // Stops one step short of the limit; together with the advance by 1 below, this pins the
    // closing to the exact delay.
    scheduler.advance(DocumentationWindow::unknownFolderDelay - 1);
    QApplication::processEvents();
    EXPECT_TRUE(window && window->isVisible());
    scheduler.advance(1);
    ASSERT_TRUE(waitForCondition([&] { return !window || !window->isVisible(); }));
    // Closing the last window must not leave the user with nothing on screen.
    EXPECT_NE(visibleWindow(QStringLiteral("welcomeWindow")), nullptr);
}

// Every row title of the sidebar outline, depth first, group rows included.
QStringList sidebarTitles(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    QStringList titles;
    // The default invalid parent stands for the root. Children follow their parent directly, so a
    // section with two pages gives the section, the first page, then the second.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        titles.append(index.data(Qt::DisplayRole).toString());
        titles += sidebarTitles(model, index);
    }
    return titles;
}

TEST_F(DocumentationWindowTest, TypingInTheFilterFieldShowsOnlyMatchingRowsAndClearingRestoresThem)
{
    start(std::make_shared<EditorColumns>());
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    auto *sidebar = window->findChild<SidebarView *>(QStringLiteral("sidebarTree"));
    auto *field = window->findChild<FilterPagesField *>(QStringLiteral("filterPagesField"));
    ASSERT_NE(sidebar, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(window->columns()->sidebar()->isAncestorOf(field));
    // The same model serves throughout; filtering changes its rows, so each check reads the titles
    // afresh.
    const QAbstractItemModel &model = sidebar->sidebarModel();
    ASSERT_TRUE(waitForCondition([&] { return sidebarTitles(model).contains(QStringLiteral("Alpha")); }));
    // Kept as a list in order, so the comparison at the end covers the sequence and any repeated
    // titles as well as the names.
    const QStringList unfiltered = sidebarTitles(model);
    ASSERT_TRUE(unfiltered.contains(QStringLiteral("Install")));

    QTest::keyClicks(field->lineEdit(), QStringLiteral("alph"));
    // The query is set at once, while the tree may follow later and is therefore awaited.
    EXPECT_EQ(window->palettes()->filter()->query(), QStringLiteral("alph"));
    ASSERT_TRUE(waitForCondition([&] {
        const QStringList titles = sidebarTitles(model);
        return titles.contains(QStringLiteral("Alpha")) && !titles.contains(QStringLiteral("Install"));
    }));
    // The matching page's section stays around it; the unmatched Home page goes.
    EXPECT_FALSE(sidebarTitles(model).contains(QStringLiteral("Home")));
    // The match lies inside a section, so it can be seen only if the filter leaves that section
    // expanded.
    EXPECT_TRUE(sidebar->isExpanded(row(*sidebar, QStringLiteral("Alpha")).parent()));

    field->lineEdit()->clear();
    EXPECT_TRUE(window->palettes()->filter()->query().isEmpty());
    ASSERT_TRUE(waitForCondition([&] { return sidebarTitles(model) == unfiltered; }));

    // A query set on the window's filter shows in the field.
    window->palettes()->filter()->setQuery(QStringLiteral("inst"));
    EXPECT_EQ(field->query(), QStringLiteral("inst"));
}

TEST_F(DocumentationWindowTest, TheSidebarFollowsTheSharedStarredPagesAndTheFileNameSetting)
{
    start(std::make_shared<EditorColumns>());
    DocumentationWindow *window = launchOnGuide();
    ASSERT_NE(window, nullptr);
    auto *sidebar = window->findChild<SidebarView *>(QStringLiteral("sidebarTree"));
    ASSERT_NE(sidebar, nullptr);
    const QAbstractItemModel &model = sidebar->sidebarModel();
    ASSERT_TRUE(waitForCondition([&] { return sidebarTitles(model).contains(QStringLiteral("Install")); }));
    // Pins the starting count, so that 2 below can be read as one added row.
    EXPECT_EQ(sidebarTitles(model).count(QStringLiteral("Install")), 1);

    // Starred through the menus' store, the page gets its starred row as well.
    const QString folder = home.path(QStringLiteral("Guide"));
    // Stars are kept per folder path, with pages named by their ID within the folder.
    app->menus().starredPages().star(folder, QStringLiteral("install.md"));
    ASSERT_TRUE(waitForCondition([&] { return sidebarTitles(model).count(QStringLiteral("Install")) == 2; }));
    // A hit limit of -1 asks for all matches, where row() stops at the first.
    const QModelIndexList installRows =
        model.match(model.index(0, 0), Qt::DisplayRole, QStringLiteral("Install"), -1, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(installRows.size(), 2);
    // Two unequal booleans mean that exactly one of the rows is the starred one, whichever comes
    // first.
    EXPECT_NE(installRows[0].data(SidebarModel::IsStarredRowRole).toBool(),
              installRows[1].data(SidebarModel::IsStarredRowRole).toBool());

    // Unstarred from the sidebar's row menu, the shared store loses it too.
    const QModelIndex starredRow =
        installRows[0].data(SidebarModel::IsStarredRowRole).toBool() ? installRows[0] : installRows[1];
    bool toggled = false;
    // The entry is found by its action, not by its label. The flag catches a menu without such an
    // entry, for which the loop would simply do nothing.
    for (const SidebarMenuEntry &entry : sidebar->menuEntries(starredRow)) {
        if (entry.action == SidebarMenuEntry::Action::toggleStarred) {
            sidebar->performMenuAction(entry);
            toggled = true;
        }
    }
    ASSERT_TRUE(toggled);
    // Read without a wait, so the shared store has to be updated before the action returns; the
    // tree may follow later.
    EXPECT_TRUE(app->menus().starredPages().pages(folder).isEmpty());
    ASSERT_TRUE(waitForCondition([&] { return sidebarTitles(model).count(QStringLiteral("Install")) == 1; }));

    // With file extensions shown, pages read as their file names.
    app->model().settings().setShowFileExtensions(true);
    ASSERT_TRUE(waitForCondition([&] { return sidebarTitles(model).contains(QStringLiteral("install.md")); }));
    EXPECT_TRUE(sidebarTitles(model).contains(QStringLiteral("alpha.md")));
    EXPECT_FALSE(sidebarTitles(model).contains(QStringLiteral("Install")));
    // Turning the setting off again shows that the rows follow it both ways, without restarting or
    // reopening the window.
    app->model().settings().setShowFileExtensions(false);
    ASSERT_TRUE(waitForCondition([&] { return sidebarTitles(model).contains(QStringLiteral("Install")); }));
}

} // namespace
} // namespace Tarvel
