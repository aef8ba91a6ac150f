/*
 * Drives the footer, alerts, prompts and sheets of the page operations as a user would, with
 * clicks and keys. The first tests build single widgets on bare windows, and the footer test uses
 * a clock moved by hand. The others start the whole application on a small folder, ask for an
 * operation through the sidebar, a window request, a menu command or keys, and then compare the
 * files on disk, the selection and the footer. Much of this finishes later in the event loop, so
 * the tests wait for a condition before they check a result.
 */
#include "App/View/ViewTestSupport.h"
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Tarvel/Main/Application.h"
#include "Tarvel/Commands/CommandID.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Flows/View/AttachmentPrompts.h"
#include "Tarvel/Flows/View/OperationFooter.h"
#include "Tarvel/Flows/View/PageOperationAlerts.h"
#include "Tarvel/Flows/View/MoveSheet.h"
#include "Tarvel/Flows/View/NewSectionSheet.h"
#include "Tarvel/Flows/View/RenameSheet.h"
#include "Tarvel/Flows/View/UnusedAttachmentsSheet.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Preview/View/PageTextView.h"
#include "Tarvel/Sidebar/View/SidebarModel.h"
#include "Tarvel/Sidebar/View/SidebarView.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace Tarvel {
namespace {

using namespace Testing;

// Each call makes a new id, so a message can be told from the one set before it.
PageOperations::Footer footer(const char *text)
{
    return {QUuid::createUuid(), QString::fromUtf8(text)};
}

// The whole label must match, including anything in brackets. The result is null when no button
// has it.
QAbstractButton *buttonTitled(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// Pictures are written only when the environment variable names a folder. No check depends on
// them, so a normal run skips this step.
void saveShot(QWidget *widget, const char *name)
{
    const QString folder = qEnvironmentVariable("TARVEL_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + u'/' + QString::fromUtf8(name) + QStringLiteral(".png"));
}

TEST(OperationFooter, EachMessageStaysSixSecondsAndUndoLeavesItToTheUndoStep)
{
    ManualClock clock;
    // Time moves only through advance(), so the limits below are exact and the test never really
    // waits.
    ManualScheduler scheduler{clock};
    WindowPresentation presentation(scheduler);
    // Locals are destroyed in reverse order, so the window and the footer it owns go before the
    // presentation and the scheduler the footer was given.
    QWidget window;
    window.resize(800, 600);
    int undos = 0;
    // The window is the parent and deletes the footer; the raw pointer is only for looking at it.
    auto *view = new OperationFooter(presentation, [&] { ++undos; }, scheduler, &window);
    window.show();
    EXPECT_FALSE(view->isVisible()) << "no message, no footer";

    presentation.setFooter(footer("Moved to Guide · 2 links updated"));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->text(), QStringLiteral("Moved to Guide · 2 links updated"));
    // The footer is a direct child, so its geometry is already in the window's coordinates and can
    // be compared with rect().
    EXPECT_LE(view->geometry().bottom(), window.rect().bottom()) << "inside the window, at its bottom";

    // The second message arrives when the first is four seconds old.
    scheduler.advance(4000);
    const PageOperations::Footer second = footer("Duplicated “Setup” · 0 links updated");
    presentation.setFooter(second);
    // Six seconds have now passed since the first message, so its timer is due, while the second
    // has been up for only two.
    scheduler.advance(2000);
    EXPECT_EQ(presentation.footer(), second) << "the first message's timer leaves a newer one alone";
    auto *undo = view->findChild<QPushButton *>(QStringLiteral("operationFooterUndo"));
    ASSERT_NE(undo, nullptr);
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(presentation.footer(), second) << "Undo does not clear the message itself";
    // 2000 and 3999 make 5999 ms for the second message, one short of its six seconds; the next
    // millisecond ends it.
    scheduler.advance(3999);
    EXPECT_TRUE(presentation.footer());
    scheduler.advance(1);
    EXPECT_FALSE(presentation.footer());
    EXPECT_FALSE(view->isVisible());
}

TEST(PageOperationAlerts, OpensWindowModalAndAnswersWithTheButtonAndTheCheckBox)
{
    QWidget window;
    window.show();
    PageOperationAlerts alerts(&window);
    std::optional<PageOperationAnswer> answer;
    // Of the flags after each title, the first makes the button destructive and the second makes
    // it the default. The empty last value means the alert has no check box.
    alerts.present({QStringLiteral("Move “Setup” to the Trash?"), QStringLiteral("You can restore it from the Trash."),
                    {{QStringLiteral("Move to Trash"), true, false, false}, {QStringLiteral("Cancel"), false, true, true}},
                    {}},
                   [&](PageOperationAnswer given) { answer = given; });
    auto *box = window.findChild<QMessageBox *>(QStringLiteral("pageOperationAlert"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible()) << "open() shows it without a nested loop";
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel")) << "Return cancels";
    EXPECT_EQ(box->buttonRole(buttonTitled(box, QStringLiteral("Move to Trash"))), QMessageBox::DestructiveRole);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(waitForCondition([&] { return answer.has_value(); }));
    // The answer is the position in the list passed in, so Cancel is 1 here, however the box lays
    // its buttons out.
    EXPECT_EQ(answer->button, 1);

    answer.reset();
    alerts.present({QStringLiteral("Add a child page to “Setup”?"), QString(),
                    {{QStringLiteral("Add Child Page"), false, true, false}, {QStringLiteral("Cancel"), false, false, true}},
                    QStringLiteral("Don't ask again")},
                   [&](PageOperationAnswer given) { answer = given; });
    // The box of the first question may still be a child of the window under the same name. It had
    // no check box, so asking for one makes sure the new box is found.
    ASSERT_TRUE(waitForCondition([&] {
        box = window.findChild<QMessageBox *>(QStringLiteral("pageOperationAlert"));
        return box && box->checkBox();
    }));
    box->checkBox()->setChecked(true);
    QTest::mouseClick(buttonTitled(box, QStringLiteral("Add Child Page")), Qt::LeftButton);
    ASSERT_TRUE(waitForCondition([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->button, 0);
    EXPECT_TRUE(answer->suppressed);
}

TEST(AttachmentPrompts, ResponsesPickTheChoiceInButtonOrderAndEverythingElseCancels)
{
    // The three responses from 1000 on follow the order of the buttons. Everything else must
    // cancel, including values just outside that range and the two ends of int, where an index
    // worked out by subtraction could overflow.
    const struct
    {
        int response;
        SameNameChoice choice;
    } rows[] = {
        {1000, SameNameChoice::keepBoth}, {1001, SameNameChoice::useExisting}, {1002, SameNameChoice::replace},
        {1003, SameNameChoice::cancel},   {999, SameNameChoice::cancel},       {0, SameNameChoice::cancel},
        {-1000, SameNameChoice::cancel},  {INT_MIN, SameNameChoice::cancel},   {INT_MAX, SameNameChoice::cancel},
    };
    for (const auto &row : rows) {
        // The loop shares one expectation, so the trace tells which row failed.
        SCOPED_TRACE(row.response);
        EXPECT_EQ(AttachmentPrompts::sameNameChoice(row.response), row.choice);
    }
}

// In the order of their responses, which is not the order the box lays them out in.
QStringList buttonTexts(const QMessageBox &box)
{
    QStringList texts;
    for (const QAbstractButton *button : AttachmentPrompts::orderedButtons(box))
        texts.append(button->text());
    return texts;
}

TEST(AttachmentPrompts, TextsCountThePagesThatUseTheFile)
{
    // None, one and several are the three cases in which the wording changes.
    const struct
    {
        int usedBy;
        const char *sameNameInfo;
        const char *replaceInfo;
    } rows[] = {
        {0, "No page uses the existing file.", "No page uses it now. The old file is moved to the Trash."},
        {1, "The existing file is used by 1 page.",
         "1 page uses it and will show the new file. The old file is moved to the Trash."},
        {3, "The existing file is used by 3 pages.",
         "3 pages use it and will show the new file. The old file is moved to the Trash."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.usedBy);
        // The alert is never shown or given a parent here, so the test has to own and delete it.
        std::unique_ptr<QMessageBox> sameName(
            AttachmentPrompts::sameNameAlert(QStringLiteral("photo.png"), QStringLiteral("photo 2.png"), row.usedBy));
        EXPECT_EQ(sameName->text(), QStringLiteral("photo.png already exists in this page’s attachments"));
        EXPECT_EQ(sameName->informativeText(), QString::fromUtf8(row.sameNameInfo));
        EXPECT_EQ(buttonTexts(*sameName), (QStringList{QStringLiteral("Keep Both (photo 2.png)"),
                                                       QStringLiteral("Use Existing File"), QStringLiteral("Replace…")}));
        // The default differs between the two alerts: here Return keeps both files, while in the
        // confirmation below it cancels.
        EXPECT_EQ(sameName->defaultButton()->text(), QStringLiteral("Keep Both (photo 2.png)"));

        std::unique_ptr<QMessageBox> replace(AttachmentPrompts::replaceAlert(QStringLiteral("photo.png"), row.usedBy));
        EXPECT_EQ(replace->text(), QStringLiteral("Replace “photo.png”?"));
        EXPECT_EQ(replace->informativeText(), QString::fromUtf8(row.replaceInfo));
        EXPECT_EQ(buttonTexts(*replace), (QStringList{QStringLiteral("Replace"), QStringLiteral("Cancel")}));
        EXPECT_EQ(replace->defaultButton()->text(), QStringLiteral("Cancel")) << "Return keeps the old file";
    }
}

TEST(AttachmentPrompts, AskOnTheMainWindowAndAnswerOnceWithTheClickedButton)
{
    QMainWindow main;
    main.show();
    ASSERT_EQ(AttachmentPrompts::windowForAlerts(), &main) << "the active window, else the shown main window";
    // An answered box can stay among the window's children for a while, so only a visible one
    // counts. The result is null when none is open.
    const auto shownAlert = [&](const QString &name) -> QMessageBox * {
        for (QMessageBox *box : main.findChildren<QMessageBox *>(name)) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    };

    // Each button of the name-clash question gives its own answer.
    const struct
    {
        const char *button;
        SameNameChoice choice;
    } clicks[] = {{"Keep Both (a 2.png)", SameNameChoice::keepBoth},
                  {"Use Existing File", SameNameChoice::useExisting},
                  {"Replace…", SameNameChoice::replace}};
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.button);
        // A list, not a single value, so that a second call of the callback would show up as a
        // second entry.
        QList<SameNameChoice> answers;
        AttachmentPrompts::askSameName(QStringLiteral("a.png"), QStringLiteral("a 2.png"), 2,
                                       [&](SameNameChoice choice) { answers.append(choice); });
        QMessageBox *box = shownAlert(QStringLiteral("sameNameAlert"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal) << "a sheet on the window";
        EXPECT_TRUE(answers.isEmpty()) << "the question waits for the user";
        QTest::mouseClick(buttonTitled(box, QString::fromUtf8(click.button)), Qt::LeftButton);
        ASSERT_TRUE(waitForCondition([&] { return !answers.isEmpty(); }));
        // Pending events run before the count is checked, so that an extra answer sent by the
        // closing box would have arrived.
        QApplication::processEvents();
        EXPECT_EQ(answers, QList<SameNameChoice>{click.choice});
    }

    // The sheet going away unanswered (its window closed) counts as Cancel.
    QList<SameNameChoice> answers;
    AttachmentPrompts::askSameName(QStringLiteral("a.png"), QStringLiteral("a 2.png"), 0,
                                   [&](SameNameChoice choice) { answers.append(choice); });
    // The box is deleted without a click. The answer is checked on the very next line with no
    // events run in between, so it has to come during the deletion.
    delete shownAlert(QStringLiteral("sameNameAlert"));
    EXPECT_EQ(answers, QList<SameNameChoice>{SameNameChoice::cancel});

    // One round clicks Replace and expects true; the other presses Escape, which must come back as
    // false rather than as no reply.
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing);
        QList<bool> replies;
        AttachmentPrompts::confirmReplace(QStringLiteral("a.png"), 1, [&](bool replace) { replies.append(replace); });
        QMessageBox *box = shownAlert(QStringLiteral("replaceAttachmentAlert"));
        ASSERT_NE(box, nullptr);
        if (replacing)
            QTest::mouseClick(buttonTitled(box, QStringLiteral("Replace")), Qt::LeftButton);
        else
            QTest::keyClick(box, Qt::Key_Escape);
        ASSERT_TRUE(waitForCondition([&] { return !replies.isEmpty(); }));
        QApplication::processEvents();
        EXPECT_EQ(replies, QList<bool>{replacing});
    }
}

TEST(AttachmentPrompts, WithoutAWindowTheAlertStandsAloneApplicationModal)
{
    std::optional<int> response;
    // The pointer is guarded because the box may be deleted once it is answered, and a plain
    // pointer would then dangle.
    QPointer<QMessageBox> alert = AttachmentPrompts::replaceAlert(QStringLiteral("a.png"), 0);
    // The null parent is the point of this test: with no window to attach to, the box must block
    // the whole application instead of one window.
    AttachmentPrompts::present(alert, [&](int given) { response = given; }, nullptr);
    ASSERT_TRUE(alert && alert->isVisible());
    EXPECT_EQ(alert->parentWidget(), nullptr);
    EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
    QTest::mouseClick(buttonTitled(alert, QStringLiteral("Cancel")), Qt::LeftButton);
    ASSERT_TRUE(waitForCondition([&] { return response.has_value(); }));
    // Cancel is the second button of this alert, so its response is one above the first.
    EXPECT_EQ(*response, AttachmentPrompts::firstButton + 1);
}

// Maps each file's path, relative to the root, to its bytes. Two equal maps therefore mean the
// same files with the same content, which is how the tests prove that an undo is complete. Empty
// folders don't appear in it.
QMap<QString, QByteArray> contents(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included, so one left behind by an operation would make the maps differ.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(root).relativeFilePath(path), file.readAll());
    }
    return files;
}

// The editor window with the real sidebar: row actions run the flows, the footer
// reports them and undoes them, and the Trash alert asks on the window.
class OperationFlowsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = openSettingsFile(home.path(QStringLiteral("config/Tarvel/Tarvel.json")));
        // The links here are what later counts rest on: install.md is reached once from README.md
        // and once from topics/alpha.md, the second time with a fragment. The topics folder has no
        // README.md, so it is a section without a page of its own.
        writeText(page("README.md"), "# Field Guide\n\nWelcome. See [Install](install.md).\n");
        writeText(page("install.md"), "# Install\n\nRun the installer.\n");
        writeText(page("topics/alpha.md"), "# Alpha\n\nFirst topic; [install it](../install.md#run) first.\n");
        Application::Options options;
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        // With menus, the application's own window maker gives each window its menu bar.
        if (!withMenus())
            options.windowFactory = std::make_unique<DocumentationWindowMaker>(nullptr, std::make_shared<EditorColumns>());
        // The pages and settings must exist before the launch. The application gets only a plain
        // pointer to the settings, which the fixture keeps.
        app = std::make_unique<Application>(std::move(options));
        app->launch(guide());
        // Launching returns before the page is there, so this waits for both the window and a
        // document in it; most tests use both at once.
        ASSERT_TRUE(waitForCondition([&] {
            window = qobject_cast<DocumentationWindow *>(visibleWindow(QStringLiteral("documentationWindow")));
            return window && window->shownDocument();
        }));
        window->resize(1100, 700);
        sidebar = window->findChild<SidebarView *>(QStringLiteral("sidebarTree"));
        ASSERT_NE(sidebar, nullptr);
    }

    void TearDown() override
    {
        // The application goes first, then the top-level widgets it left, then the events still
        // queued, so nothing carries over into the next test. The window and sidebar pointers must
        // not be used after this.
        app.reset();
        for (QWidget *widget : QApplication::topLevelWidgets())
            delete widget;
        QApplication::processEvents();
    }

    // Called from SetUp, which runs once the object is fully built, so an override in a derived
    // fixture takes effect.
    virtual bool withMenus() const { return false; }
    QString guide() const { return home.path(QStringLiteral("Guide")); }
    QString page(const char *relative) const { return guide() + u'/' + QString::fromUtf8(relative); }
    // A hidden footer counts as no text, so an empty result means that no message is on screen.
    QString footerText() const
    {
        auto *view = window->findChild<OperationFooter *>(QStringLiteral("operationFooter"));
        return view && view->isVisible() ? view->text() : QString();
    }

    // The sidebar row showing the title, anywhere in the tree.
    QModelIndex row(const QString &title) const
    {
        // The search starts at the first top-level row, goes through the children and stops at the
        // first hit. Without a hit, value(0) gives an invalid index, which callers test with
        // isValid(). With two equal titles only the first would be found.
        return sidebar->sidebarModel()
            .match(sidebar->sidebarModel().index(0, 0), Qt::DisplayRole, title, 1, Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    }
    // Keyboard focus may sit on an inner widget, so a descendant counts as well as the widget
    // itself.
    bool focusIn(QWidget *widget) const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == widget || widget->isAncestorOf(focus));
    }
    // Key and focus checks need the active window. The result tells whether that worked, so
    // callers assert it.
    bool activate()
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }
    // Opens the rename sheet of the page, types the title and confirms.
    void renameThroughTheSheet(const QString &page, const QString &title)
    {
        sidebar->callbacks().onPageOperation(WindowPresentation::PageRequest::Kind::rename, page);
        RenameSheet *sheet = nullptr;
        QPushButton *confirm = nullptr;
        // The confirm button becomes enabled later than the sheet is shown, so visibility alone is
        // not enough. A fatal failure in this helper ends only the helper, and the calling test
        // goes on.
        ASSERT_TRUE(waitForCondition([&] {
            sheet = window->findChild<RenameSheet *>(QStringLiteral("renameSheet"));
            confirm = sheet ? sheet->findChild<QPushButton *>(QStringLiteral("renameConfirm")) : nullptr;
            return sheet && sheet->isVisible() && confirm->isEnabled();
        }));
        auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("renameTitle"));
        // The field holds the current title; without the selection the typed text would be added
        // to it.
        field->selectAll();
        QTest::keyClicks(field, title);
        QTest::mouseClick(confirm, Qt::LeftButton);
        // The footer is the sign that the operation has finished. The helper must start with no
        // footer showing, or this wait would end at once.
        ASSERT_TRUE(waitForCondition([&] { return !footerText().isEmpty(); }));
    }

    ProgramHome home;
    // Declared before the application, so it is destroyed after it; the application keeps a plain
    // pointer to these settings.
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<Application> app;
    DocumentationWindow *window = nullptr;
    SidebarView *sidebar = nullptr;
};

TEST_F(OperationFlowsWindowTest, NewPage_TakesTheTypedTitleAtOnceAndGetsItsFileWhenTheCaretLeavesTheTitle)
{
    ASSERT_TRUE(activate());
    sidebar->setFocus();
    sidebar->callbacks().onNewPage(std::nullopt);
    const std::optional<QString> untitled = window->navigation()->selection();
    // A page without a file is known by an id with this prefix until it is saved.
    ASSERT_TRUE(untitled && untitled->startsWith(QStringLiteral("new-page:")));
    QWidget *pageArea = window->pageArea()->widget();
    ASSERT_TRUE(waitForCondition([&] { return focusIn(pageArea); })) << "the new page has the keyboard";

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Release Notes"));
    // Kept to compare later: when the page gets its file, the window must go on showing this same
    // object, not a freshly loaded one.
    const std::shared_ptr<PageDocument> document = window->shownDocument();
    ASSERT_TRUE(document);
    ASSERT_TRUE(waitForCondition([&] { return document->bytes().startsWith("# Release Notes"); }))
        << "typed into the title: " << document->bytes().constData();
    EXPECT_TRUE(waitForCondition([&] { return row(QStringLiteral("Release Notes")).isValid(); }))
        << "the sidebar row takes the title";
    // The document already holds the title at this point, so the missing file shows that saving
    // waits for the caret and not for the text.
    EXPECT_FALSE(QFileInfo::exists(page("release-notes.md"))) << "no file while the caret is in the title";
    saveShot(window, "flows-new-page-typed");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitForCondition([&] { return QFileInfo::exists(page("release-notes.md")); }))
        << "leaving the title creates the file at once";
    // The selection changes from the pending id to the file's name, which is made from the title:
    // "Release Notes" becomes release-notes.md.
    EXPECT_TRUE(waitForCondition([&] { return window->navigation()->selection() == QStringLiteral("release-notes.md"); }));
    EXPECT_EQ(window->shownDocument(), document) << "the typed page stays on screen";
    EXPECT_EQ(sidebar->currentIndex(), row(QStringLiteral("Release Notes")));
    QFile file(page("release-notes.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("# Release Notes"));
    file.close();

    // The Return that gave the page its file opened the body, and typing goes on there.
    ASSERT_TRUE(focusIn(pageArea)) << "the page keeps the keyboard when it gets its file";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("- first step"));
    // Return inside a list item starts the next one. Only "second" is typed, yet the expected
    // bytes have "- second".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("second"));
    const QByteArray expected("# Release Notes\n\n- first step\n- second\n");
    EXPECT_TRUE(waitForCondition([&] { return window->shownDocument()->bytes() == expected; }))
        << window->shownDocument()->bytes().constData();
    // Reads the file again on each try, since the document is saved some time after the typing.
    EXPECT_TRUE(waitForCondition([&] {
        QFile saved(page("release-notes.md"));
        return saved.open(QIODevice::ReadOnly) && saved.readAll() == expected;
    }, 5000)) << "the body typed after the title is saved";
}

// Runs on the same folder, but leaves the window factory unset so that the windows come with their
// menu bar.
class OperationFlowsMenuTest : public OperationFlowsWindowTest
{
protected:
    bool withMenus() const override { return true; }
};

// Keys as the window system delivers them, through the window's shortcuts: Ctrl+N, the
// title, Return into the body and the body itself all land on disk.
TEST_F(OperationFlowsMenuTest, NewPageByKeys_TitleReturnAndBodyAreTypedAndSaved)
{
    ASSERT_TRUE(activate());
    QWidget *pageArea = window->pageArea()->widget();
    // The new page is asked for while the keyboard is in the page area, so the shortcut has to
    // work from there.
    pageArea->setFocus();
    QWindow *handle = window->windowHandle();
    QTest::keyClick(handle, Qt::Key_N, Qt::ControlModifier);
    // Both conditions matter: the new page must be selected and the page must have the keyboard,
    // or the title typed next would go elsewhere.
    ASSERT_TRUE(waitForCondition([&] {
        const std::optional<QString> shown = window->navigation()->selection();
        return shown && shown->startsWith(QStringLiteral("new-page:")) && focusIn(pageArea);
    }));
    // Sends one char at a time, so the text must be plain ASCII; a character of several bytes
    // would arrive in pieces.
    const auto type = [handle](const char *text) {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(handle, *c);
    };
    // Pauses as a person leaves them: the page renders between the keys.
    type("Release Notes");
    QTest::qWait(600);
    QTest::keyClick(handle, Qt::Key_Return);
    QTest::qWait(600);
    type("- first step");
    const QByteArray expected("# Release Notes\n\n- first step\n");
    // Looks at the file rather than the document, so it passes only once the title and the body
    // are both saved.
    EXPECT_TRUE(waitForCondition([&] {
        QFile saved(page("release-notes.md"));
        return saved.open(QIODevice::ReadOnly) && saved.readAll() == expected;
    })) << (window->shownDocument() ? window->shownDocument()->bytes().constData() : "no page");
}

TEST_F(OperationFlowsMenuTest, UndoAndRedo_ReachTheOperationByMenuAndKeysWithItsName)
{
    ASSERT_TRUE(activate());
    const QMap<QString, QByteArray> before = contents(guide());
    window->navigation()->navigate(QStringLiteral("install.md"));
    renameThroughTheSheet(QStringLiteral("install.md"), QStringLiteral("Setup Guide"));
    const QMap<QString, QByteArray> renamed = contents(guide());
    // The two states must differ, or the comparisons after undo and redo would prove nothing.
    ASSERT_NE(renamed, before);

    QAction *undo = window->commandAction(CommandID::undo);
    QAction *redo = window->commandAction(CommandID::redo);
    ASSERT_TRUE(undo && redo);
    EXPECT_TRUE(waitForCondition([&] { return undo->isEnabled(); })) << "the page has no edits: the operation undoes";
    // The ampersand that marks a menu's access key is removed before the text is compared. The
    // name in the command is the new title, not the old one.
    EXPECT_TRUE(waitForCondition([&] { return undo->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Undo Rename “Setup Guide”")); }))
        << undo->text().toStdString();

    ASSERT_TRUE(activate()) << "back from the sheet";
    sidebar->setFocus();
    // Through the window, as the window system delivers keys: shortcuts are matched there.
    QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitForCondition([&] { return contents(guide()) == before; })) << "Ctrl+Z in the sidebar undoes it";
    EXPECT_TRUE(waitForCondition([&] { return redo->isEnabled() && redo->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Redo Rename")); }));

    // The undo was sent from the sidebar and the redo is sent from the page, so both places are
    // shown to reach the operation.
    window->pageArea()->widget()->setFocus();
    ASSERT_TRUE(focusIn(window->pageArea()->widget()));
    QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitForCondition([&] { return contents(guide()) == renamed; })) << "redo from the page";
}

TEST_F(OperationFlowsWindowTest, Rename_RewritesADefinitionUsedOnlyInCodeAndKeepsTheRenamedPageShownAndSelected)
{
    // The four spaces make the line a code block, so [setup] there is no link. Only the definition
    // at the end points to the page, and a search for links in use would miss it.
    writeText(page("topics/beta.md"), "# Beta\n\nExample:\n\n    see [setup] for details\n\n[setup]: ../install.md\n");
    // The row appears once the new file has been scanned; before that the rename might not know
    // the page.
    ASSERT_TRUE(waitForCondition([&] { return row(QStringLiteral("Beta")).isValid(); }));
    window->navigation()->navigate(QStringLiteral("install.md"));
    ASSERT_TRUE(waitForCondition([&] { return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("install.md"); }));
    const std::shared_ptr<PageDocument> shown = window->shownDocument();

    renameThroughTheSheet(QStringLiteral("install.md"), QStringLiteral("Setup Guide"));
    const QMap<QString, QByteArray> after = contents(guide());
    // The definition gets the new path, while the text in the code block stays as it was.
    EXPECT_EQ(after.value(QStringLiteral("topics/beta.md")),
              QByteArray("# Beta\n\nExample:\n\n    see [setup] for details\n\n[setup]: ../setup-guide.md\n"))
        << "nothing that reached the page dangles";
    EXPECT_EQ(window->navigation()->selection(), QStringLiteral("setup-guide.md"));
    ASSERT_TRUE(window->shownDocument());
    // Compares pointers: the document must be the same object under its new id, not a second one
    // loaded from the renamed file.
    EXPECT_EQ(window->shownDocument(), shown) << "the renamed page stays on screen";
    EXPECT_EQ(window->shownDocument()->pageID(), QStringLiteral("setup-guide.md"));
    EXPECT_TRUE(waitForCondition([&] { return sidebar->currentIndex() == row(QStringLiteral("Setup Guide")); }))
        << "and selected in the sidebar";
}

TEST_F(OperationFlowsWindowTest, MoveAndMoveBack_KeepThePageShownAndGiveBackEveryByte)
{
    const QMap<QString, QByteArray> before = contents(guide());
    window->navigation()->navigate(QStringLiteral("topics/alpha.md"));
    ASSERT_TRUE(waitForCondition([&] { return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("topics/alpha.md"); }));
    const std::shared_ptr<PageDocument> shown = window->shownDocument();
    const auto moveTo = [&](const QString &pageID, const QString &destination) {
        sidebar->callbacks().onPageOperation(WindowPresentation::PageRequest::Kind::move, pageID);
        MoveSheet *sheet = nullptr;
        // The sheet of the last move may still wait, hidden, to be deleted.
        ASSERT_TRUE(waitForCondition([&] {
            for (MoveSheet *shown : window->findChildren<MoveSheet *>(QStringLiteral("moveSheet"))) {
                if (shown->isVisible())
                    sheet = shown;
            }
            return sheet != nullptr;
        }));
        auto *filter = sheet->findChild<QLineEdit *>(QStringLiteral("moveFilter"));
        auto *confirm = sheet->findChild<QPushButton *>(QStringLiteral("moveConfirm"));
        // Up to four steps down and then up to four steps up reach either destination, wherever
        // the selection starts. The limit ends the search when the row can't be reached, and the
        // assertion after it then fails.
        for (int step = 0; step < 4 && sheet->selection() != destination; ++step)
            QTest::keyClick(filter, Qt::Key_Down);
        for (int step = 0; step < 4 && sheet->selection() != destination; ++step)
            QTest::keyClick(filter, Qt::Key_Up);
        ASSERT_EQ(sheet->selection(), destination);
        // Return is sent only once the move can be confirmed, which may be later than the
        // selection.
        ASSERT_TRUE(waitForCondition([&] { return confirm->isEnabled(); }));
        QTest::keyClick(filter, Qt::Key_Return);
    };
    // The empty destination is the top level.
    moveTo(QStringLiteral("topics/alpha.md"), QString());
    ASSERT_TRUE(waitForCondition([&] { return window->navigation()->selection() == QStringLiteral("alpha.md"); }))
        << "the moved page stays selected";
    EXPECT_EQ(window->shownDocument(), shown) << "and shown";
    // At the top level alpha.md lies beside install.md, so the link loses its ../ and keeps the
    // fragment #run.
    EXPECT_EQ(contents(guide()).value(QStringLiteral("alpha.md")),
              QByteArray("# Alpha\n\nFirst topic; [install it](install.md#run) first.\n"));

    // The first request must be gone before the next is made, since the window holds one at a
    // time.
    ASSERT_TRUE(waitForCondition([&] { return !window->presentation()->pageRequest(); }));
    moveTo(QStringLiteral("alpha.md"), QStringLiteral("topics"));
    ASSERT_TRUE(waitForCondition([&] { return window->navigation()->selection() == QStringLiteral("topics/alpha.md"); }));
    EXPECT_EQ(window->shownDocument(), shown);
    // The link gets its ../ back on the return trip, so the files must match the first state byte
    // for byte.
    EXPECT_TRUE(waitForCondition([&] { return contents(guide()) == before; })) << "the move and its reverse give the bytes back";
}

TEST_F(OperationFlowsWindowTest, SidebarKeys_F2RenamesAClickKeepsTheKeyboardAndARightClickKeepsThePage)
{
    ASSERT_TRUE(activate());
    const QModelIndex install = row(QStringLiteral("Install"));
    ASSERT_TRUE(install.isValid());
    // visualRect() is relative to the viewport, so the click has to be sent to the viewport and
    // not to the tree itself.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(install).center());
    ASSERT_TRUE(waitForCondition([&] { return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("install.md"); }));
    QApplication::processEvents();
    EXPECT_TRUE(waitForCondition([&] { return focusIn(sidebar); }, 1000)) << "the keyboard stays on the rows";

    // A row inside a collapsed section has no rectangle to click, so the section is opened first.
    sidebar->setExpanded(row(QStringLiteral("Topics")), true);
    const QModelIndex alpha = row(QStringLiteral("Alpha"));
    ASSERT_TRUE(alpha.isValid());
    QTest::mousePress(sidebar->viewport(), Qt::RightButton, {}, sidebar->visualRect(alpha).center());
    QTest::mouseRelease(sidebar->viewport(), Qt::RightButton, {}, sidebar->visualRect(alpha).center());
    QApplication::processEvents();
    EXPECT_EQ(window->navigation()->selection(), QStringLiteral("install.md")) << "a secondary click switches no page";
    // The secondary click may have opened a menu. It is closed here because an open popup would
    // take the F2 sent below.
    for (QWidget *menu : QApplication::topLevelWidgets()) {
        if (menu->inherits("QMenu"))
            menu->close();
    }

    sidebar->setFocus();
    QTest::keyClick(sidebar, Qt::Key_F2);
    EXPECT_TRUE(waitForCondition([&] {
        auto *sheet = window->findChild<RenameSheet *>(QStringLiteral("renameSheet"));
        return sheet && sheet->isVisible();
    })) << "F2 renames the selected row, as Return does";
    // The sheet must be about the page that is selected, not about the one that was clicked with
    // the secondary button.
    ASSERT_TRUE(window->presentation()->pageRequest());
    EXPECT_EQ(window->presentation()->pageRequest()->page, QStringLiteral("install.md"));
}

TEST_F(OperationFlowsWindowTest, SheetClosed_TheWindowTakesTheKeyboardBack)
{
    window->navigation()->navigate(QStringLiteral("install.md"));
    ASSERT_TRUE(waitForCondition([&] { return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("install.md"); }));
    ASSERT_TRUE(activate());
    sidebar->setFocus();
    // Opens the sheet with F2, closes it in the way passed in, and checks that both the active
    // window and the focused control are back. It runs twice, so each round also depends on the
    // one before having returned the focus.
    const auto closedSheet = [&](auto close) {
        QTest::keyClick(sidebar, Qt::Key_F2);
        RenameSheet *sheet = nullptr;
        EXPECT_TRUE(waitForCondition([&] {
            // A sheet closed earlier can still be a hidden child, so the visible one is picked.
            for (RenameSheet *shown : window->findChildren<RenameSheet *>(QStringLiteral("renameSheet"))) {
                if (shown->isVisible())
                    sheet = shown;
            }
            return sheet && QApplication::activeWindow() == sheet;
        }));
        if (!sheet)
            return;
        close(sheet);
        EXPECT_TRUE(waitForCondition([&] { return QApplication::activeWindow() == window && focusIn(sidebar); }, 2000))
            << "keys go to the window again, to the control that had them";
    };
    // Covers the two ways out: Escape gives up the rename, and Return in the field carries it out.
    closedSheet([](RenameSheet *sheet) { QTest::keyClick(sheet, Qt::Key_Escape); });
    closedSheet([](RenameSheet *sheet) {
        auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("renameTitle"));
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Setup"));
        ASSERT_TRUE(waitForCondition([&] { return sheet->findChild<QPushButton *>(QStringLiteral("renameConfirm"))->isEnabled(); }));
        QTest::keyClick(field, Qt::Key_Return);
    });
    // Shows that the second sheet was really confirmed: the title "Setup" gives the file setup.md.
    EXPECT_TRUE(waitForCondition([&] { return QFile::exists(page("setup.md")); }));
}

TEST_F(OperationFlowsWindowTest, FolderRenamedOutside_TheOpenPageFollowsItsFile)
{
    window->navigation()->navigate(QStringLiteral("topics/alpha.md"));
    ASSERT_TRUE(waitForCondition([&] { return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("topics/alpha.md"); }));
    const std::shared_ptr<PageDocument> shown = window->shownDocument();
    // Renames the folder directly on disk, so no flow of the application takes part and it has to
    // find out from the folder itself.
    ASSERT_TRUE(QDir(guide()).rename(QStringLiteral("topics"), QStringLiteral("subjects")));
    // The limit is long because the change has to be noticed first.
    ASSERT_TRUE(waitForCondition([&] { return window->navigation()->selection() == QStringLiteral("subjects/alpha.md"); }, 15000))
        << "the selection follows the page, not Home";
    EXPECT_EQ(window->shownDocument(), shown);
    EXPECT_EQ(shown->pageID(), QStringLiteral("subjects/alpha.md"));
}

TEST_F(OperationFlowsWindowTest, FolderRenamedOutside_LinksIntoItShowAsBrokenOnTheShownPageAndOnPagesShownAgain)
{
    // Two pages link to the same target: one will be on screen when the folder is renamed, the
    // other will have been shown before and left.
    writeText(page("links.md"), "# Links\n\nSee [Alpha](topics/alpha.md).\n");
    writeText(page("overview.md"), "# Overview\n\nStart with [Alpha](topics/alpha.md).\n");
    ASSERT_TRUE(waitForCondition([&] { return row(QStringLiteral("Overview")).isValid() && row(QStringLiteral("Links")).isValid(); }));
    auto *area = qobject_cast<PageAreaView *>(window->pageArea()->widget());
    ASSERT_NE(area, nullptr);
    // The target of the shown page's link to Alpha, once that page is on screen.
    const auto alphaTarget = [&](const QString &pageID) -> std::optional<RenderLink::Target::Tag> {
        // No value means that the page is not on screen, is not rendered yet or has no such link.
        // It equals neither tag, so a wait goes on instead of passing too early.
        PageTextView *view = area->visualView();
        if (!window->shownDocument() || window->shownDocument()->pageID() != pageID || !view
            || !view->cycle().pageText())
            return std::nullopt;
        for (const RenderLink &link : view->cycle().pageText()->links) {
            if (link.destination == QStringLiteral("topics/alpha.md"))
                return link.target.tag;
        }
        return std::nullopt;
    };
    using Tag = RenderLink::Target::Tag;
    window->navigation()->navigate(QStringLiteral("links.md"));
    // Both pages must first show the link as working, so that "broken" later is a change and not a
    // first result.
    ASSERT_TRUE(waitForCondition([&] { return alphaTarget(QStringLiteral("links.md")) == Tag::page; }));
    window->navigation()->navigate(QStringLiteral("overview.md"));
    ASSERT_TRUE(waitForCondition([&] { return alphaTarget(QStringLiteral("overview.md")) == Tag::page; }));

    ASSERT_TRUE(QDir(guide()).rename(QStringLiteral("topics"), QStringLiteral("subjects")));
    EXPECT_TRUE(waitForCondition([&] { return alphaTarget(QStringLiteral("overview.md")) == Tag::broken; }, 15000))
        << "the shown page marks the link that leads nowhere now";
    // Goes back to the page that was off screen during the rename; a render kept from the first
    // visit would still show the old target.
    window->navigation()->navigate(QStringLiteral("links.md"));
    EXPECT_TRUE(waitForCondition([&] { return alphaTarget(QStringLiteral("links.md")) == Tag::broken; }))
        << "so does a page shown before, whose render was kept";
    saveShot(window, "flows-links-into-renamed-folder");
}

// The file toggle starts as the Part's rule has it, from the title the page has now,
// whatever the tree has caught up with: the same on every open.
TEST_F(OperationFlowsWindowTest, RenameSheet_TheFileToggleStartsFromThePagesTitleAsItReadsNowOnEveryOpen)
{
    window->navigation()->navigate(QStringLiteral("install.md"));
    ASSERT_TRUE(waitForCondition([&] { return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("install.md"); }));
    const auto openSheet = [&]() -> RenameSheet * {
        sidebar->callbacks().onPageOperation(WindowPresentation::PageRequest::Kind::rename, QStringLiteral("install.md"));
        RenameSheet *sheet = nullptr;
        EXPECT_TRUE(waitForCondition([&] {
            for (RenameSheet *shown : window->findChildren<RenameSheet *>(QStringLiteral("renameSheet"))) {
                if (shown->isVisible())
                    sheet = shown;
            }
            return sheet != nullptr;
        }));
        return sheet;
    };
    // Reads the title field and the file toggle together, so that one comparison covers both.
    const auto state = [](RenameSheet *sheet) {
        return std::pair(sheet->findChild<QLineEdit *>(QStringLiteral("renameTitle"))->text(),
                         sheet->findChild<QCheckBox *>(QStringLiteral("renameFile"))->isChecked());
    };
    for (int open = 0; open < 2; ++open) {
        RenameSheet *sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        // The title "Install" gives the stem install, which the file has already, so the toggle
        // starts off. The second round shows that the first left nothing behind.
        EXPECT_EQ(state(sheet), std::pair(QStringLiteral("Install"), false)) << "open " << open;
        QTest::keyClick(sheet, Qt::Key_Escape);
    }

    // A title typed in the page, not yet saved or scanned.
    const std::shared_ptr<PageDocument> document = window->shownDocument();
    // Bytes 2 up to 9 are the word "Install" after "# ". The change is made in the open document,
    // so file and tree may still hold the old title.
    document->replace(2, 9, "Installing Tarvel", QStringLiteral("Typing"), true);
    for (int open = 0; open < 2; ++open) {
        RenameSheet *sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        // "Installing Tarvel" no longer fits install.md, so the toggle now starts on.
        EXPECT_EQ(state(sheet), std::pair(QStringLiteral("Installing Tarvel"), true)) << "open " << open;
        QTest::keyClick(sheet, Qt::Key_Escape);
        ASSERT_TRUE(waitForCondition([&] { return !window->presentation()->pageRequest(); }));
    }
}

TEST_F(OperationFlowsWindowTest, DuplicateFromTheRowMenu_ShowsTheFooterAndItsUndoPutsTheFolderBack)
{
    const QMap<QString, QByteArray> before = contents(guide());
    sidebar->callbacks().onPageOperation(WindowPresentation::PageRequest::Kind::duplicate, QStringLiteral("install.md"));
    ASSERT_TRUE(waitForCondition([&] { return footerText().startsWith(QStringLiteral("Duplicated “Install”")); }));
    const QMap<QString, QByteArray> after = contents(guide());
    // The paths present now but not before, which are the files the operation added.
    const QStringList added = QSet<QString>(after.keyBegin(), after.keyEnd())
                                  .subtract(QSet<QString>(before.keyBegin(), before.keyEnd()))
                                  .values();
    // The name of the copy is not fixed here; it only has to start like the original and be a
    // page.
    EXPECT_TRUE(std::any_of(added.begin(), added.end(), [](const QString &path) {
        return path.startsWith(QStringLiteral("install")) && path.endsWith(QStringLiteral(".md"));
    })) << "a copy of the page beside it";
    EXPECT_FALSE(window->presentation()->pageRequest()) << "the flow took the request";
    EXPECT_NE(window->navigation()->selection(), QStringLiteral("install.md")) << "the copy is selected";
    saveShot(window, "flows-duplicate-footer");

    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("operationFooterUndo")), Qt::LeftButton);
    // Comparing everything also proves that the copy is gone and that no other file was touched.
    ASSERT_TRUE(waitForCondition([&] { return contents(guide()) == before; }));
    EXPECT_TRUE(waitForCondition([&] { return footerText().isEmpty(); })) << "the undo step clears the footer";
}

TEST_F(OperationFlowsWindowTest, UndoCommandWithNothingToUndoOnThePage_UndoesTheLastOperationThenRedoes)
{
    const QMap<QString, QByteArray> before = contents(guide());
    // Sets the request on the window directly instead of going through the sidebar, which must
    // start the same flow.
    window->presentation()->setPageRequest(
        WindowPresentation::PageRequest{QUuid::createUuid(), WindowPresentation::PageRequest::Kind::duplicate,
                                        QStringLiteral("install.md")});
    ASSERT_TRUE(waitForCondition([&] { return !footerText().isEmpty(); }));
    const QMap<QString, QByteArray> duplicated = contents(guide());
    ASSERT_NE(duplicated, before);

    QAction *undo = window->commandAction(CommandID::undo);
    QAction *redo = window->commandAction(CommandID::redo);
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    // No text was typed in the page, so the undo command has nothing of the page's to take back
    // and goes to the file operation.
    undo->trigger();
    ASSERT_TRUE(waitForCondition([&] { return contents(guide()) == before; }));
    redo->trigger();
    // Redo must give the same files as the first run, including the name chosen for the copy.
    ASSERT_TRUE(waitForCondition([&] { return contents(guide()) == duplicated; }));
}

TEST_F(OperationFlowsWindowTest, NewPageFromTheSidebar_ShowsAnUntitledRowAndLeavingItEmptyDiscardsIt)
{
    const QMap<QString, QByteArray> before = contents(guide());
    sidebar->callbacks().onNewPage(std::nullopt);
    const std::optional<QString> untitled = window->navigation()->selection();
    ASSERT_TRUE(untitled && untitled->startsWith(QStringLiteral("new-page:")));
    auto untitledRow = [&] {
        return sidebar->sidebarModel()
            .match(sidebar->sidebarModel().index(0, 0), Qt::DisplayRole, QStringLiteral("Untitled"), 1,
                   Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    };
    EXPECT_TRUE(waitForCondition([&] { return untitledRow().isValid(); })) << "the pending page has a row";
    // Both sides come from the same search, so the wait before it matters: it rules out comparing
    // two invalid indexes.
    EXPECT_EQ(sidebar->currentIndex(), untitledRow()) << "and it is the selected row";
    saveShot(window, "flows-new-page");

    // Going to another page is what ends the untitled one, since nothing was typed into it.
    window->navigation()->navigate(QStringLiteral("install.md"));
    ASSERT_TRUE(waitForCondition([&] { return !untitledRow().isValid(); }));
    // The pending page must be gone from the navigation too, not just from the sidebar.
    EXPECT_FALSE(window->navigation()->newPageWithID(*untitled));
    EXPECT_EQ(contents(guide()), before) << "an empty page leaves no file";
}

TEST_F(OperationFlowsWindowTest, TrashFromTheRowMenu_AsksOnTheWindowAndMovesThePageToTheTrash)
{
    sidebar->callbacks().onPageOperation(WindowPresentation::PageRequest::Kind::trash, QStringLiteral("install.md"));
    QMessageBox *box = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        box = window->findChild<QMessageBox *>(QStringLiteral("pageOperationAlert"));
        return box && box->isVisible();
    }));
    EXPECT_EQ(box->text(), QStringLiteral("Move “Install” to the Trash?"));
    saveShot(box, "flows-trash-alert");
    QTest::mouseClick(buttonTitled(box, QStringLiteral("Move to Trash")), Qt::LeftButton);
    // Waits for the file to leave the folder first; the Trash, the footer and the sidebar are
    // looked at after that.
    ASSERT_TRUE(waitForCondition([&] { return !QFileInfo::exists(page("install.md")); }));
    // The Trash lies inside the test's own home directory, so the real one is not touched.
    EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("data/Trash/files/install.md"))));
    EXPECT_TRUE(waitForCondition([&] { return footerText() == QStringLiteral("Moved “Install” to the Trash"); }));
    EXPECT_FALSE(sidebar->sidebarModel().match(sidebar->sidebarModel().index(0, 0), Qt::DisplayRole,
                                               QStringLiteral("Install"), 1, Qt::MatchExactly | Qt::MatchRecursive)
                     .value(0)
                     .isValid())
        << "the sidebar drops the row";
}

TEST_F(OperationFlowsWindowTest, RenameThroughTheSheet_UpdatesEveryLinkAndTheFooterUndoRestoresEveryByte)
{
    const QMap<QString, QByteArray> before = contents(guide());
    sidebar->callbacks().onPageOperation(WindowPresentation::PageRequest::Kind::rename, QStringLiteral("install.md"));
    RenameSheet *sheet = nullptr;
    auto *confirm = static_cast<QPushButton *>(nullptr);
    // The button is looked up again on each try, because it exists only once the sheet does. Being
    // enabled is part of the condition, since that comes later than the sheet itself.
    ASSERT_TRUE(waitForCondition([&] {
        sheet = window->findChild<RenameSheet *>(QStringLiteral("renameSheet"));
        confirm = sheet ? sheet->findChild<QPushButton *>(QStringLiteral("renameConfirm")) : nullptr;
        return sheet && sheet->isVisible() && confirm->isEnabled();
    })) << "the sheet opens and is fed with the saved pages";
    EXPECT_TRUE(sheet->isModal());
    EXPECT_TRUE(window->presentation()->pageRequest()) << "the request stays while the sheet is open";

    auto *title = sheet->findChild<QLineEdit *>(QStringLiteral("renameTitle"));
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Setup Guide"));
    EXPECT_TRUE(sheet->findChild<QCheckBox *>(QStringLiteral("renameFile"))->isChecked())
        << "a title with another file name turns the file rename on";
    // The preview changes while the title is typed, before anything is renamed.
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("renameNamePreview"))->text(),
              QStringLiteral("install.md → setup-guide.md"));
    EXPECT_TRUE(sheet->findChild<QLabel *>(QStringLiteral("renameLinkingTitles"))->text().endsWith(QStringLiteral(", Alpha")));
    // The two pages are README.md and topics/alpha.md.
    EXPECT_EQ(sheet->findChild<QCheckBox *>(QStringLiteral("renameUpdateLinks"))->text(),
              QStringLiteral("Update links in 2 other pages"));
    saveShot(sheet, "flows-rename-sheet");

    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitForCondition([&] { return !footerText().isEmpty(); }));
    // The footer gives the new file name rather than the title, and counts one link in each of the
    // two pages.
    EXPECT_EQ(footerText(), QStringLiteral("Renamed to setup-guide.md · 2 links updated"));
    EXPECT_FALSE(window->presentation()->pageRequest());
    // The closed sheet may still exist as a hidden child, so it fails only if it is there and
    // visible.
    EXPECT_FALSE(window->findChild<RenameSheet *>(QStringLiteral("renameSheet")) &&
                 window->findChild<RenameSheet *>(QStringLiteral("renameSheet"))->isVisible());
    const QMap<QString, QByteArray> after = contents(guide());
    EXPECT_FALSE(after.contains(QStringLiteral("install.md")));
    // The rename changes the heading in the page as well as the file name.
    EXPECT_TRUE(after.value(QStringLiteral("setup-guide.md")).startsWith("# Setup Guide\n"));
    EXPECT_EQ(after.value(QStringLiteral("README.md")), QByteArray("# Field Guide\n\nWelcome. See [Install](setup-guide.md).\n"));
    // Only the path part of the link changes; its ../ and the fragment #run stay.
    EXPECT_EQ(after.value(QStringLiteral("topics/alpha.md")),
              QByteArray("# Alpha\n\nFirst topic; [install it](../setup-guide.md#run) first.\n"));

    // A single click must take back the file name, the heading and the links in both other pages.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("operationFooterUndo")), Qt::LeftButton);
    ASSERT_TRUE(waitForCondition([&] { return contents(guide()) == before; }))
        << "one undo step gives back the name, the title and both links";
}

TEST_F(OperationFlowsWindowTest, RenameSheetCancel_ClosesItAndChangesNothing)
{
    const QMap<QString, QByteArray> before = contents(guide());
    sidebar->callbacks().onPageOperation(WindowPresentation::PageRequest::Kind::rename, QStringLiteral("install.md"));
    RenameSheet *sheet = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        sheet = window->findChild<RenameSheet *>(QStringLiteral("renameSheet"));
        return sheet && sheet->isVisible();
    }));
    // Closing may delete the sheet. The guarded pointer then turns null, where the plain one could
    // no longer be read.
    const QPointer<RenameSheet> shown(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Checked straight after the key with no wait, so Escape has to clear the request at once.
    EXPECT_FALSE(window->presentation()->pageRequest());
    EXPECT_TRUE(!shown || !shown->isVisible()) << "clearing the request closes the sheet";
    EXPECT_EQ(contents(guide()), before);
}

TEST_F(OperationFlowsWindowTest, MoveSheet_ArrowsSkipTheCurrentLocationAndMoveRunsTheMove)
{
    sidebar->callbacks().onPageOperation(WindowPresentation::PageRequest::Kind::move, QStringLiteral("install.md"));
    MoveSheet *sheet = nullptr;
    QPushButton *confirm = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        sheet = window->findChild<MoveSheet *>(QStringLiteral("moveSheet"));
        return sheet && sheet->isVisible();
    }));
    confirm = sheet->findChild<QPushButton *>(QStringLiteral("moveConfirm"));
    auto *filter = sheet->findChild<QLineEdit *>(QStringLiteral("moveFilter"));
    EXPECT_FALSE(confirm->isEnabled()) << "nothing selected";
    // With nothing selected, Up takes the last allowed row. Only topics is allowed, because the
    // page is at the top level already, so the second Up has nowhere to go.
    QTest::keyClick(filter, Qt::Key_Up);
    EXPECT_EQ(sheet->selection(), QStringLiteral("topics")) << "the top level is where the page is: skipped";
    QTest::keyClick(filter, Qt::Key_Up);
    EXPECT_EQ(sheet->selection(), QStringLiteral("topics")) << "no wrap-around";
    EXPECT_TRUE(filter->text().isEmpty()) << "arrows never reach the field";
    ASSERT_TRUE(waitForCondition([&] { return confirm->isEnabled(); })) << "enabled once the pages are read";
    EXPECT_TRUE(sheet->findChild<QLabel *>(QStringLiteral("moveSummary"))->text().startsWith(QStringLiteral("Install moves into")));
    saveShot(sheet, "flows-move-sheet");

    // Return is pressed in the filter field, which has to confirm the move just as the button
    // would.
    QTest::keyClick(filter, Qt::Key_Return);
    ASSERT_TRUE(waitForCondition([&] { return QFileInfo::exists(page("topics/install.md")); }));
    EXPECT_FALSE(window->presentation()->pageRequest());
    // The file and the links to it are checked separately, because the page can be in its new
    // place before README.md is rewritten.
    EXPECT_TRUE(waitForCondition([&] { return contents(guide()).value(QStringLiteral("README.md")).contains("(topics/install.md)"); }));
}

TEST_F(OperationFlowsWindowTest, NewSectionSheet_CreatesTheTrimmedNameAndSelectsIt)
{
    // The request names the section in which the new one is created, by id and by title.
    window->presentation()->setNewSectionRequest(
        WindowPresentation::NewSectionRequest{QUuid::createUuid(), QStringLiteral("topics"), QStringLiteral("Topics")});
    NewSectionSheet *sheet = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        sheet = window->findChild<NewSectionSheet *>(QStringLiteral("newSectionSheet"));
        return sheet && sheet->isVisible();
    }));
    auto *name = sheet->findChild<QLineEdit *>(QStringLiteral("newSectionName"));
    auto *create = sheet->findChild<QPushButton *>(QStringLiteral("newSectionCreate"));
    QTest::keyClicks(name, QStringLiteral("   "));
    EXPECT_FALSE(create->isEnabled()) << "a blank name creates nothing";
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(window->presentation()->newSectionRequest()) << "Return on a blank name leaves the sheet up";
    // The three blanks typed before are still there, so the field now holds blanks on both sides
    // of "Field Notes".
    QTest::keyClicks(name, QStringLiteral("Field Notes  "));
    saveShot(sheet, "flows-new-section-sheet");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(window->presentation()->newSectionRequest());
    // The trimmed name gives the folder field-notes, created inside topics.
    ASSERT_TRUE(waitForCondition([&] { return window->navigation()->selection() == QStringLiteral("topics/field-notes"); }));
    // The new section gets its own page, whose heading keeps the name as typed, without the blanks
    // around it.
    EXPECT_EQ(contents(guide()).value(QStringLiteral("topics/field-notes/README.md")), QByteArray("# Field Notes\n"));
}

TEST_F(OperationFlowsWindowTest, UnusedAttachmentsSheet_MovesOnlyUnlinkedFilesAndUndoPutsThemBack)
{
    // Only used.png is linked, from install.md, so old.png is the one file the sheet may offer.
    // The rewritten page must be on disk before the request is made.
    writeText(page("assets/old.png"), "old");
    writeText(page("assets/used.png"), "used");
    writeText(page("install.md"), "# Install\n\n![Screen](assets/used.png)\n");
    // Taken after the three files are written, so the undo at the end is compared with this state
    // and not with the one from SetUp.
    const QMap<QString, QByteArray> before = contents(guide());
    window->presentation()->setPageRequest(WindowPresentation::PageRequest{
        QUuid::createUuid(), WindowPresentation::PageRequest::Kind::unusedAttachments, QString()});
    UnusedAttachmentsSheet *sheet = nullptr;
    QListWidget *list = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        sheet = window->findChild<UnusedAttachmentsSheet *>(QStringLiteral("unusedAttachmentsSheet"));
        list = sheet ? sheet->findChild<QListWidget *>(QStringLiteral("unusedFiles")) : nullptr;
        return list && list->isVisible();
    }));
    ASSERT_EQ(list->count(), 1) << "the linked file is not offered";
    // The item carries the path from the root of the documentation.
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("assets/old.png"));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    saveShot(sheet, "flows-unused-attachments");

    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("unusedMove")), Qt::LeftButton);
    // The file is kept in a subfolder of assets instead of being deleted, which is what lets undo
    // bring it back.
    ASSERT_TRUE(waitForCondition([&] { return QFileInfo::exists(page("assets/_unused/old.png")); }));
    EXPECT_TRUE(QFileInfo::exists(page("assets/used.png")));
    EXPECT_FALSE(QFileInfo::exists(page("assets/old.png")));
    // The Done button shows only after the move has run, so it is waited for before it is clicked.
    ASSERT_TRUE(waitForCondition([&] { return sheet->findChild<QPushButton *>(QStringLiteral("unusedDone"))->isVisible(); }));
    EXPECT_TRUE(window->presentation()->pageRequest()) << "the sheet stays up until Done";
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("unusedDone")), Qt::LeftButton);
    EXPECT_FALSE(window->presentation()->pageRequest());

    ASSERT_TRUE(waitForCondition([&] { return footerText() == QStringLiteral("Moved 1 files to Unused"); }));
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("operationFooterUndo")), Qt::LeftButton);
    // The comparison covers every file, so old.png must be back in its place with its bytes and
    // nothing may be left in _unused.
    ASSERT_TRUE(waitForCondition([&] { return contents(guide()) == before; })) << "undo puts the file back";
}

} // namespace
} // namespace Tarvel
