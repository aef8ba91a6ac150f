/*
 * Exercises editing in the rendered page: typing, lists, code blocks, renaming, attachments and
 * tables. A test hands Markdown to open(), which writes README.md and launches the window, then
 * places the caret by searching the rendered text and sends keys, clicks, pastes or drops. Results
 * are read at once from the document's bytes, or from the file through saved(). Delayed work runs
 * on a manual scheduler, so a test has to advance it wherever it expects an autosave or a
 * recolouring, while rendering and file copying are waited for by polling.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/AttachmentPlaceholderView.h"
#include "Preview/View/CodeHeader.h"
#include "Preview/View/PageDecorations.h"
#include "Preview/View/PageLayout.h"
#include "Preview/View/PageAttachmentAdding.h"
#include "Preview/View/PageLayout.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRowsCanvas.h"
#include "Tarvel/Commands/CommandID.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/Menus/View/EditingActions.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Sidebar/View/SidebarModel.h"
#include "Tarvel/Sidebar/View/SidebarView.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// A file that is missing or can't be opened reads as empty, so polling loops may call this before
// the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gestures of the rendered page in the real window: keys and clicks in, the page
// file's bytes checked after the autosave.
class PageGestures : public GuideWindowTest
{
protected:
    // Writes README.md before the launch and selects no page, as this is the one the window shows
    // first. Null comes back as soon as one step fails, which is why the tests check the result
    // before using it or the window. A second call in one test needs a fresh fixture.
    PageTextView *open(const QByteArray &bytes)
    {
        writeText(page(QStringLiteral("README.md")), bytes);
        initial = bytes;
        AppModelServices services;
        services.documents.clock = &clock;
        services.documents.scheduler = &scheduler;
        window = launchWithEditorColumns(std::move(services));
        if (!window)
            return nullptr;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        auto *area = window->findChild<PageAreaView *>();
        PageTextView *view = area ? area->visualView() : nullptr;
        // A line break in the text means that the render has got past the first block, not that
        // the whole page is in. The long page tests rely on getting the view back at this early
        // point.
        if (!view || !waitForCondition([&] { return view->cycle().text().string().contains(u'\n'); }))
            return nullptr;
        view->setFocus();
        return view;
    }

    // Puts the caret a number of characters after the start of the first match in the rendered
    // text; "information" with 11 is right after that word. The index is used unchanged as a
    // position in the view's document, so the two have to agree up to there. A failed search ends
    // only this helper, not the test.
    static void caretAt(PageTextView *view, const QString &needle, qsizetype offset)
    {
        const qsizetype index = view->cycle().text().string().indexOf(needle);
        ASSERT_GE(index, 0) << needle.toStdString();
        QTextCursor cursor(view->document());
        cursor.setPosition(int(index + offset));
        view->setTextCursor(cursor);
    }

    // Selects from the start of the first match of one string to the end of the first match of the
    // other. Both searches begin at the top of the page, so each string has to be the first of its
    // kind, and the second has to come after the first.
    static void select(PageTextView *view, const QString &from, const QString &to)
    {
        const QString &text = view->cycle().text().string();
        const qsizetype start = text.indexOf(from);
        const qsizetype end = text.indexOf(to);
        ASSERT_GE(start, 0);
        ASSERT_GE(end, 0);
        QTextCursor cursor(view->document());
        cursor.setPosition(int(start));
        cursor.setPosition(int(end + to.size()), QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }

    // Finds the box by its link attribute, not by its character: the first position whose link is
    // a string beginning with "tarvel-task:". It then clicks the viewport there, as a user would,
    // instead of calling the code that toggles.
    static void clickFirstTaskBox(PageTextView *view)
    {
        const AttributedText &text = view->cycle().text();
        qsizetype box = -1;
        for (qsizetype i = 0; i < text.length() && box < 0; ++i) {
            const AttributeValue *link = text.attribute(PageAttribute::link, i);
            if (link && std::holds_alternative<QString>(*link)
                && std::get<QString>(*link).startsWith(QLatin1String("tarvel-task:")))
                box = i;
        }
        ASSERT_GE(box, 0);
        QTextCursor at(view->document());
        at.setPosition(int(box));
        QTextCursor next(view->document());
        next.setPosition(int(box + 1));
        const QRect left = view->cursorRect(at);
        const QRect right = view->cursorRect(next);
        // The box spans from the caret before it to the caret after it, and the click goes to the
        // middle. With edges at 20 and 36 that is 28. If the second caret isn't to the right, as
        // after a line wrap, a width of 4 is assumed and the click lands at 22.
        const QPoint point((left.left() + std::max(right.left(), left.left() + 4)) / 2, left.center().y());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
    }

    // The page file after the autosave.
    QByteArray saved()
    {
        // The bytes compared with are those given to open() and aren't updated here. Once the file
        // differs from them, another call returns without waiting, so a test that needs a second
        // save has to poll for its content itself.
        scheduler.advance(PageDocument::autosaveDelay);
        const QString file = page(QStringLiteral("README.md"));
        waitForCondition([&] { return readFile(file) != initial; });
        return readFile(file);
    }

    ManualClock clock;
    // Initialized from the clock, so these two members can't change places.
    ManualScheduler scheduler{clock};
    DocumentationWindow *window = nullptr;
    // What open() wrote last: the mark by which saved() recognizes a change, and the expected
    // content in tests where nothing may change.
    QByteArray initial;
};

TEST_F(PageGestures, TypingInAQuoteKeepsItsAutolink)
{
    PageTextView *view = open("# Tool\n\n> More information: <https://example.org/x>.\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("information"), 11);
    QTest::keyClicks(view, QStringLiteral(" typed"));
    EXPECT_EQ(saved(), "# Tool\n\n> More information typed: <https://example.org/x>.\n");
}

// 8,000 paragraphs between "First paragraph." and "The end.": long enough that its
// whole render cannot be in before the window is shown, even on a fast machine.
QByteArray longPage()
{
    QByteArray bytes = "# Long\n\nFirst paragraph.\n\n";
    // The numbers run from 0 to 7999, so each paragraph can be found by its own start. Searches
    // include the word after the number: "Paragraph 799 with" can't match inside "Paragraph 7999
    // with", as "Paragraph 799" would.
    for (int n = 0; n < 8000; ++n)
        bytes += "Paragraph " + QByteArray::number(n) + " with *a few* words of text.\n\n";
    return bytes + "The end.\n";
}

// A long page opened shows its first screen before the rest is rendered: text typed
// there at once goes in without waiting, is saved, and the whole page comes in with it.
TEST_F(PageGestures, TypingInALongPageJustOpenedGoesInAtOnceAndIsSaved)
{
    const QByteArray bytes = longPage();
    PageTextView *view = open(bytes);
    ASSERT_NE(view, nullptr);
    // Without this the test would prove nothing, as keys typed into a page already rendered whole
    // have nothing to wait for.
    ASSERT_FALSE(view->cycle().text().string().contains(u"The end.")) << "the long page was rendered whole at once";
    caretAt(view, QStringLiteral("First"), 0);
    QTest::keyClicks(view, QStringLiteral("Typed "));
    EXPECT_FALSE(view->cycle().text().string().contains(u"The end.")) << "the keys waited for the whole render";
    QByteArray expected = bytes;
    expected.replace("First paragraph.", "Typed First paragraph.");
    EXPECT_EQ(saved(), expected);
    ASSERT_TRUE(waitForCondition([&] { return view->cycle().text().string().contains(u"The end."); }));
    EXPECT_TRUE(view->cycle().text().string().contains(u"Typed First paragraph."));
    // The view's own document may lag behind the rendered text. It is brought up to date first,
    // and then the two have to agree character for character, or later keys would land at the
    // wrong place.
    view->completeMirror();
    EXPECT_EQ(view->toPlainText().replace(QChar::ParagraphSeparator, u'\n'), view->cycle().text().string());
}

// The whole render of a long page goes into its view in slices after its start: a key
// typed between two slices goes in at once, and the part that comes in after it
// stands for its bytes moved by the key, so that a key typed there lands right too.
TEST_F(PageGestures, KeysTypedWhileALongPageComesInLandAtTheirBytes)
{
    const QByteArray bytes = longPage();
    PageTextView *view = open(bytes);
    ASSERT_NE(view, nullptr);
    // Catches the stretch in which the cycle holds only part of the page. The next check makes
    // sure that the far paragraph isn't in yet, so the first keys are really typed before it
    // arrives.
    ASSERT_TRUE(waitForCondition([&] { return !view->cycle().holdsWholePage(); }))
        << "the whole render did not come in in slices";
    ASSERT_FALSE(view->cycle().text().string().contains(u"Paragraph 7999 with"));
    caretAt(view, QStringLiteral("First"), 0);
    QTest::keyClicks(view, QStringLiteral("Typed "));
    EXPECT_FALSE(view->cycle().holdsWholePage()) << "the keys waited for the rest of the page";
    // A click far down takes the rest in at once, before the page is rendered again.
    view->completeMirror();
    ASSERT_TRUE(view->cycle().holdsWholePage());
    // Ten characters is the length of "Paragraph ", so "late " goes in just before the number.
    // This paragraph came in after the first typing, and its place in the file has moved by the
    // six bytes of "Typed ".
    caretAt(view, QStringLiteral("Paragraph 7999 with"), 10);
    QTest::keyClicks(view, QStringLiteral("late "));
    QByteArray expected = bytes;
    expected.replace("First paragraph.", "Typed First paragraph.");
    expected.replace("Paragraph 7999 with", "Paragraph late 7999 with");
    EXPECT_EQ(saved(), expected);
    ASSERT_TRUE(waitForCondition([&] {
        return view->isMirrorComplete() && view->cycle().text().string().contains(u"Paragraph late 7999 with");
    }));
    EXPECT_TRUE(view->cycle().text().string().contains(u"Typed First paragraph."));
    view->completeMirror();
    EXPECT_EQ(view->toPlainText().replace(QChar::ParagraphSeparator, u'\n'), view->cycle().text().string());
}

// The rest of a long page is written into its view ahead of its layout, which follows
// in slices of its own. Where the page is written but not laid out yet, the caret moved
// down from the last laid-out paragraph goes to the start of the next one, as a whole
// layout puts it, and keys typed there and in a paragraph further down land at their bytes.
TEST_F(PageGestures, KeysTypedWhereThePageIsWrittenButNotLaidOutLandAtTheirBytes)
{
    const QByteArray bytes = longPage();
    PageTextView *view = open(bytes);
    ASSERT_NE(view, nullptr);
    auto *layout = qobject_cast<PageLayout *>(view->document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    // Where the layout stands when the poll succeeds differs from run to run, so the test reads
    // the numbers of the paragraphs it meets and builds its expected bytes from them.
    const QRegularExpression numbered(QStringLiteral("^Paragraph (\\d+) with"));
    // Gives -1 for a block that isn't one of the numbered paragraphs. A block number outside the
    // document does the same, as Qt returns an invalid block with empty text for it.
    const auto number = [&](int block) {
        const QRegularExpressionMatch match = numbered.match(view->document()->findBlockByNumber(block).text());
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    // The last laid-out paragraph, and one further down, written but not laid out.
    int last = -1;
    int further = -1;
    // Waits for a moment when text is already written below the laid-out part. With 50 blocks laid
    // out it looks at blocks 49, 48 and 47 for a numbered paragraph, and takes block 56 as the one
    // further down if the document has more than 58.
    ASSERT_TRUE(waitForCondition([&] {
        const int laidOut = layout->laidOutBlocks();
        for (int block = laidOut - 1; block > laidOut - 4 && block >= 0 && last < 0; --block)
            last = number(block) >= 0 ? block : -1;
        further = laidOut + 8 < view->document()->blockCount() ? laidOut + 6 : -1;
        const bool ahead = !view->isMirrorComplete() && last >= 0 && number(further) >= 0;
        // Forgets the paragraph found in a pass that failed. The loop above searches only while
        // there is none, so otherwise a later pass would keep a block far above the new edge of
        // the layout.
        if (!ahead)
            last = -1;
        return ahead;
    })) << "the page was never written ahead of its layout";
    const int lastNumber = number(last);
    const int furtherNumber = number(further);
    // The paragraphs are numbered without gaps, so the one below has the next number. The check
    // after this keeps the two edits in different paragraphs, as the expected bytes are built by
    // two separate replacements.
    const int next = lastNumber + 1;
    ASSERT_LT(next, furtherNumber);

    // A cursor made from a block stands at its start, so Down has to lead to the start of the next
    // paragraph. The position is compared before more keys are typed, since these would move it.
    QTextCursor cursor(view->document()->findBlockByNumber(last));
    view->setTextCursor(cursor);
    QTest::keyClick(view, Qt::Key_Down);
    const QString nextStart = QStringLiteral("Paragraph %1 with").arg(next);
    EXPECT_EQ(view->textCursor().position(), int(view->cycle().text().string().indexOf(nextStart)))
        << "the caret went elsewhere than the start of the next paragraph";
    QTest::keyClicks(view, QStringLiteral("Down "));
    caretAt(view, QStringLiteral("Paragraph %1 with").arg(furtherNumber), 10);
    QTest::keyClicks(view, QStringLiteral("late "));

    QByteArray expected = bytes;
    const QByteArray nextBytes = nextStart.toUtf8();
    expected.replace(nextBytes, "Down " + nextBytes);
    const QByteArray furtherBytes = "Paragraph " + QByteArray::number(furtherNumber) + " with";
    expected.replace(furtherBytes, "Paragraph late " + QByteArray::number(furtherNumber) + " with");
    EXPECT_EQ(saved(), expected);
    // Both have to hold before the final comparison: the view's document complete and the cycle
    // holding the whole page, not just its first slices.
    ASSERT_TRUE(waitForCondition([&] { return view->isMirrorComplete() && view->cycle().holdsWholePage(); }));
    view->completeMirror();
    EXPECT_EQ(view->toPlainText().replace(QChar::ParagraphSeparator, u'\n'), view->cycle().text().string());
}

TEST_F(PageGestures, TypedMarkdownBecomesAListAndAHeading)
{
    PageTextView *view = open("# Notes\n\nfirst\n\nsecond\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("first"), 0);
    QTest::keyClicks(view, QStringLiteral("- "));
    // Searched for again after the first shortcut, because turning "first" into a list item can
    // shift everything below it.
    caretAt(view, QStringLiteral("second"), 0);
    QTest::keyClicks(view, QStringLiteral("## "));
    EXPECT_EQ(saved(), "# Notes\n\n- first\n\n## second\n");
}

// The shortcuts typed into an empty paragraph opened with Return, and the text after them.
TEST_F(PageGestures, TypedMarkdownInAnOpenedParagraphTakesTheTextTypedAfterIt)
{
    const struct
    {
        const char *typed;
        QByteArray saved;
    } cases[] = {
        {"## Sub heading", "# Notes\n\nfirst\n\n## Sub heading\n\n* item\n"},
        {"> said", "# Notes\n\nfirst\n\n> said\n\n* item\n"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.typed);
        PageTextView *view = open("# Notes\n\nfirst\n\n* item\n");
        ASSERT_NE(view, nullptr);
        caretAt(view, QStringLiteral("first"), 5);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, QString::fromUtf8(row.typed));
        EXPECT_EQ(saved(), row.saved);
        // Each row needs its own folder and window, so the fixture is taken down and set up again
        // within the test. The view belongs to the old window and can't be used past this point.
        // After the last row the new fixture is left for the framework's own teardown.
        TearDown();
        SetUp();
    }
}

TEST_F(PageGestures, BackspaceAfterAHeadingShowsWhatItSaves)
{
    PageTextView *view = open("# Notes\n\n## Configuration\n\nThis enables\nit.\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("This"), 0);
    QTest::keyClick(view, Qt::Key_Backspace);
    // A heading takes one line of source, so the paragraph's line break has to become a space when
    // the two are joined: "enables\nit." is saved as "enables it.".
    EXPECT_EQ(saved(), "# Notes\n\n## ConfigurationThis enables it.\n");
    // The shown text is the saved page's.
    const auto rendered = PageSnapshot::render(readFile(page(QStringLiteral("README.md"))), 0, {});
    // Compares the edited view with a fresh render of the saved file. This catches an edit that
    // writes the right bytes but leaves something else on the screen, such as the old line break.
    EXPECT_EQ(view->cycle().text().string(), rendered->pageText.string.string());
}

TEST_F(PageGestures, ClickingATaskBoxTogglesIt)
{
    PageTextView *view = open("# Tasks\n\n- [ ] write\n- [x] read\n");
    ASSERT_NE(view, nullptr);
    clickFirstTaskBox(view);
    EXPECT_EQ(saved(), "# Tasks\n\n- [x] write\n- [x] read\n");
}

// Typing above a task list moves its boxes' bytes; the click still toggles the box's
// own mark.
TEST_F(PageGestures, ClickingATaskBoxAfterTypingAboveItTogglesThatBox)
{
    PageTextView *view = open("# Tasks\n\nAbove\n\n- [ ] write\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("Above"), 5);
    QTest::keyClicks(view, QStringLiteral(" more"));
    clickFirstTaskBox(view);
    EXPECT_EQ(saved(), "# Tasks\n\nAbove more\n\n- [x] write\n");
}

TEST_F(PageGestures, DeletingASelectionAcrossBlocksJoinsWhatIsLeft)
{
    PageTextView *view = open("# Notes\n\nKeep this part\n\n- drop\n- also dropped\n\nand this end.\n");
    ASSERT_NE(view, nullptr);
    // The selection starts at "part" and ends after "and ", with both list items in between. What
    // is left is "Keep this " and "this end.", joined into one paragraph.
    select(view, QStringLiteral("part"), QStringLiteral("and "));
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(saved(), "# Notes\n\nKeep this this end.\n");
}

TEST_F(PageGestures, ShiftTabThenTabGivesTheNestedItemBack)
{
    const QByteArray bytes = "# List\n\n- Parent\n    * Nested new\n    * Sibling\n";
    PageTextView *view = open(bytes);
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("Nested"), 3);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    caretAt(view, QStringLiteral("Nested"), 3);
    QTest::keyClick(view, Qt::Key_Tab);
    // The two keys cancel out, so the file may never differ from its first content, and saved()
    // would wait for a change in vain. The document's bytes are compared instead, with the "*"
    // marker and the four spaces back in place.
    scheduler.advance(PageDocument::autosaveDelay);
    QApplication::processEvents();
    EXPECT_EQ(window->shownDocument()->bytes(), bytes);
}

TEST_F(PageGestures, ShiftTabThenTabGivesATwoSpaceItemBack)
{
    const QByteArray bytes = "# List\n\n- Parent\n  - Nested new\n  - Sibling\n";
    PageTextView *view = open(bytes);
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("Nested"), 3);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    // The sibling keeps its two spaces and so hangs under the moved item for the moment. Tab then
    // has to give back the exact source without the caret being placed again.
    ASSERT_EQ(window->shownDocument()->bytes(), "# List\n\n- Parent\n- Nested new\n  - Sibling\n");
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(window->shownDocument()->bytes(), bytes);
}

TEST_F(PageGestures, ATitleThatNoLongerMatchesItsFileOffersTheRename)
{
    PageTextView *view = open("# Field Guide\n\nSee [Install](install.md).\n");
    ASSERT_NE(view, nullptr);
    window->navigation()->navigate(QStringLiteral("install.md"));
    auto *area = window->findChild<PageAreaView *>();
    // Waits for the page's own text as well as for its selection, since the view may still show
    // the page before it. The view is then fetched again instead of relying on the one open()
    // returned.
    ASSERT_TRUE(waitForCondition([&] {
        return shows(window, QStringLiteral("install.md")) && area->visualView()
            && area->visualView()->cycle().text().string().startsWith(QStringLiteral("Install\n"));
    }));
    view = area->visualView();
    view->setFocus();
    QApplication::processEvents();
    // Looked up on every call, because the note need not exist until the title differs from the
    // file name. A missing note counts as not shown.
    const auto titleNote = [&] { return view->findChild<QAbstractButton *>(QStringLiteral("titleNote")); };
    const auto noteShown = [&] { return titleNote() && titleNote()->isVisible(); };
    EXPECT_FALSE(noteShown()) << "the title still gives the file's name";

    // Seven characters is the end of "Install", so the title becomes "Installing" while the file
    // is still install.md.
    caretAt(view, QStringLiteral("Install"), 7);
    QTest::keyClicks(view, QStringLiteral("ing"));
    ASSERT_TRUE(waitForCondition(noteShown));
    QAbstractButton *note = titleNote();
    EXPECT_EQ(note->text(), QStringLiteral("Rename File and Update Links…"));
    EXPECT_EQ(note->toolTip(), QStringLiteral("The title no longer matches the file name"));
    // Under the title, at the text's left edge.
    QTextCursor title(view->document());
    title.setPosition(0);
    const QRect titleRect = view->cursorRect(title);
    EXPECT_GE(note->geometry().top(), titleRect.bottom());
    EXPECT_LE(std::abs(note->geometry().left() - titleRect.left()), 4);
    scheduler.advance(PageDocument::autosaveDelay);
    ASSERT_TRUE(waitForCondition([&] { return readFile(page(QStringLiteral("install.md"))).startsWith("# Installing\n"); }));
    // The folder's tree reads the saved title.
    auto *sidebar = window->findChild<SidebarView *>();
    ASSERT_NE(sidebar, nullptr);
    // The search covers all levels of the tree and stops at the first exact match. An empty result
    // gives an invalid index, so the poll simply goes on until the row has its new title.
    ASSERT_TRUE(waitForCondition([&] {
        const SidebarModel &rows = sidebar->sidebarModel();
        return rows.match(rows.index(0, 0), Qt::DisplayRole, QStringLiteral("Installing"), 1,
                          Qt::MatchExactly | Qt::MatchRecursive)
            .value(0)
            .isValid();
    }));

    QTest::mouseClick(note, Qt::LeftButton);
    QDialog *sheet = nullptr;
    QPushButton *confirm = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        sheet = window->findChild<QDialog *>(QStringLiteral("renameSheet"));
        confirm = sheet ? sheet->findChild<QPushButton *>(QStringLiteral("renameConfirm")) : nullptr;
        return sheet && sheet->isVisible() && confirm && confirm->isEnabled();
    }));
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The scheduler is advanced on every pass, not once before the wait: work that the rename
    // schedules only later would otherwise never come due.
    ASSERT_TRUE(waitForCondition([&] {
        scheduler.advance(PageDocument::autosaveDelay);
        return QFileInfo::exists(page(QStringLiteral("installing.md"))) && !QFileInfo::exists(page(QStringLiteral("install.md")));
    }));
    EXPECT_TRUE(readFile(page(QStringLiteral("installing.md"))).startsWith("# Installing\n"));
    // The page linking to it follows the new name.
    EXPECT_TRUE(waitForCondition([&] {
        scheduler.advance(PageDocument::autosaveDelay);
        return readFile(page(QStringLiteral("README.md"))) == "# Field Guide\n\nSee [Install](installing.md).\n";
    })) << readFile(page(QStringLiteral("README.md"))).toStdString();
    EXPECT_TRUE(waitForCondition([&] { return !noteShown(); })) << "the names agree again";

    // A page in preview offers no rename from its title.
    caretAt(view, QStringLiteral("Installing"), 10);
    QTest::keyClicks(view, QStringLiteral(" Now"));
    ASSERT_TRUE(waitForCondition(noteShown));
    window->presentation()->setMode(EditorMode::preview);
    EXPECT_TRUE(waitForCondition([&] { return !noteShown(); }));
}

TEST_F(PageGestures, AKeyThatChangesNothingSaysSo)
{
    PageTextView *view = open("# Code\n\n```\nlet x = 1;\n```\n");
    ASSERT_NE(view, nullptr);
    auto *bar = window->findChild<QStatusBar *>();
    ASSERT_NE(bar, nullptr);
    caretAt(view, QStringLiteral("let"), 1);
    // Shift-Tab on a code line without indentation.
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(bar->currentMessage().isEmpty());
    // Compared in the document, as there is no save to wait for when nothing changed.
    EXPECT_EQ(window->shownDocument()->bytes(), initial);
}

TEST_F(PageGestures, APageInPreviewShowsNoBlockHandles)
{
    PageTextView *view = open("# Look\n\nA paragraph to point at.\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("paragraph"), 0);
    const QPoint point = view->cursorRect().center();
    QTest::mouseMove(view->viewport(), point);
    QMouseEvent move(QEvent::MouseMove, point, view->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    // The handle has to come up in the editing mode first. That proves that the hover reaches the
    // block, so the hidden controls below are due to the preview mode.
    ASSERT_TRUE(view->findChild<QWidget *>(QStringLiteral("blockHandle"))->isVisible());
    window->presentation()->setMode(EditorMode::preview);
    QApplication::processEvents();
    for (const char *name : {"blockHandle", "insertBelow"}) {
        auto *control = view->findChild<QWidget *>(QLatin1String(name));
        // The controls are hidden, not removed: a missing widget fails here, so that a renamed
        // control can't pass for a hidden one.
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->isVisible()) << name;
    }
}

TEST_F(PageGestures, TypingInACodeBlockWritesOnlyItsBytes)
{
    PageTextView *view = open("# Tool\n\n- step\n\n  ```sh\n  echo hi\n  ```\n\nafter\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("echo hi"), 7);
    // Return keeps the block's indentation inside the list item.
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("ls -l"));
    // The second edit goes into a line above the one just typed. The caret stands after "echo",
    // which gives "echo! hi", and the new line below has to stay as it was.
    caretAt(view, QStringLiteral("echo hi"), 4);
    QTest::keyClicks(view, QStringLiteral("!"));
    // The two spaces before "ls -l" weren't typed. They belong to the list item in the source, and
    // without them the line would no longer stand inside the item's fence.
    EXPECT_EQ(saved(), "# Tool\n\n- step\n\n  ```sh\n  echo! hi\n  ls -l\n  ```\n\nafter\n");
    EXPECT_EQ(window->shownDocument()->undoManager().undoActionName(), QStringLiteral("Typing"));
}

// Code typed in a block is coloured as the code rendered with it, once the typing
// pauses: a comment typed at a line's end is drawn as the comment already there.
TEST_F(PageGestures, CodeTypedInABlockTakesItsColoursWhenTheTypingPauses)
{
    PageTextView *view = open("# Tool\n\n```js\nlet a = 1;\nlet b = 2; // old\n```\n\nafter\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("1;"), 2);
    QTest::keyClicks(view, QStringLiteral(" // new"));
    EXPECT_EQ(saved(), "# Tool\n\n```js\nlet a = 1; // new\nlet b = 2; // old\n```\n\nafter\n");
    // Reads the colour kept with the rendered text, while drawnAt() below reads the one in the
    // view's document. Text that isn't found, or has no colour, gives no value, so the test first
    // makes sure that the old comment has one.
    const auto colourAt = [&](const QString &needle) -> std::optional<Color> {
        const qsizetype index = view->cycle().text().string().indexOf(needle);
        const Color *colour = index < 0 ? nullptr : view->cycle().text().value<Color>(PageAttribute::foregroundColor, index);
        return colour ? std::optional(*colour) : std::nullopt;
    };
    const auto drawnAt = [&](const QString &needle) {
        view->completeMirror();
        QTextCursor cursor(view->document());
        // Qt gives the format of the character before the cursor, so the cursor has to go one past
        // the start of the match to read its first character.
        cursor.setPosition(int(view->cycle().text().string().indexOf(needle)) + 1);
        return cursor.charFormat().foreground().color();
    };
    ASSERT_TRUE(colourAt(QStringLiteral("// old")));
    // The old comment has to differ from plain code. If both had one colour, the later comparison
    // would hold without any recolouring.
    ASSERT_NE(colourAt(QStringLiteral("// old")), colourAt(QStringLiteral("let a")));
    EXPECT_TRUE(waitForCondition([&] {
        // The recolouring waits for a pause in the typing, and time passes only when the scheduler
        // is advanced, so each pass moves it on.
        scheduler.advance(1000);
        return colourAt(QStringLiteral("// new")) == colourAt(QStringLiteral("// old"));
    }));
    EXPECT_EQ(drawnAt(QStringLiteral("// new")), drawnAt(QStringLiteral("// old")));
    // The caret stays after the typed text, and typing goes on there.
    QTest::keyClicks(view, QStringLiteral("er"));
    EXPECT_EQ(window->shownDocument()->bytes().toStdString(), "# Tool\n\n```js\nlet a = 1; // newer\nlet b = 2; // old\n```\n\nafter\n");
}

// A Return typed at the end of a code line shows one new line, not a blank one too.
TEST_F(PageGestures, ReturnAtTheEndOfACodeLineShowsOneNewLine)
{
    PageTextView *view = open("# Tool\n\n```bash\nsudo ./tools/fw.sh\n```\n\n```bash\nfirst line\nsecond line\n```\n\nafter\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("fw.sh"), 5);
    QTest::keyClicks(view, QStringLiteral(" --now"));
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("echo done"));
    EXPECT_EQ(saved(), "# Tool\n\n```bash\nsudo ./tools/fw.sh --now\necho done\n```\n\n```bash\nfirst line\nsecond line\n```\n\nafter\n");
    view->completeMirror();
    QApplication::processEvents();
    EXPECT_EQ(view->toPlainText().replace(QChar::ParagraphSeparator, u'\n'), view->cycle().text().string());
    // As drawn: the typed line stands from the line above it as the lines of a code
    // block rendered so do.
    const QAbstractTextDocumentLayout *layout = view->document()->documentLayout();
    // The distance between the tops of the blocks holding the two strings, each taken at its first
    // match in the document. An extra blank line, or wrong spacing, between them makes it larger.
    const auto gap = [&](const QString &above, const QString &below) {
        const QTextBlock first = view->document()->find(above).block();
        const QTextBlock second = view->document()->find(below).block();
        return layout->blockBoundingRect(second).top() - layout->blockBoundingRect(first).top();
    };
    EXPECT_NEAR(gap(QStringLiteral("--now"), QStringLiteral("echo done")),
                gap(QStringLiteral("first line"), QStringLiteral("second line")), 0.5);
    // Remembered from the last line of this block to the first line of the next. After the
    // Backspace the joined line is the last one and has to stand at the same distance, or the
    // block would have lost or gained space at its end.
    const double toNextBlock = gap(QStringLiteral("echo done"), QStringLiteral("first line"));
    // Backspace at the start of the new line joins it back: the block ends as before.
    caretAt(view, QStringLiteral("echo done"), 0);
    QTest::keyClick(view, Qt::Key_Backspace);
    const QString file = page(QStringLiteral("README.md"));
    // The file already differs from its first content after the earlier save, so saved() wouldn't
    // wait for this one. The loop looks for the joined text instead.
    waitForCondition([&] {
        scheduler.advance(PageDocument::autosaveDelay);
        return readFile(file).contains("--nowecho");
    });
    EXPECT_EQ(readFile(file).toStdString(), "# Tool\n\n```bash\nsudo ./tools/fw.sh --nowecho done\n```\n\n```bash\nfirst "
                                            "line\nsecond line\n```\n\nafter\n");
    QApplication::processEvents();
    EXPECT_NEAR(gap(QStringLiteral("--nowecho"), QStringLiteral("first line")), toNextBlock, 0.5);
}

// Keys typed in the sidebar select its rows, which opens their pages: the page shown
// takes none of them, in either mode.
TEST_F(PageGestures, KeysTypedInTheSidebarNeverReachThePagesTheyOpen)
{
    ASSERT_NE(open("# Home\n\nWelcome.\n"), nullptr);
    auto *tree = window->findChild<QTreeView *>(QStringLiteral("sidebarTree"));
    ASSERT_NE(tree, nullptr);
    auto *area = window->findChild<PageAreaView *>();
    ASSERT_NE(area, nullptr);
    // Asks the page area which document it holds, and so turns true as soon as the page is shown,
    // before later event passes have run.
    const auto shows = [&](const QString &pageID) { return area->document() && area->document()->pageID() == pageID; };
    for (const bool markdown : {true, false}) {
        SCOPED_TRACE(markdown ? "markdown" : "visual");
        window->commandAction(markdown ? CommandID::markdown : CommandID::visual)->trigger();
        tree->setFocus();
        // As a user types: the first letter of a word picks a row, and the letters after
        // it are already waiting when its page is shown. Event passes go one at a time
        // until then, so that what the showing queues (the sidebar's taking the keyboard
        // back, say) has not run when the next letter comes.
        const std::pair<QString, QString> words[] = {{QStringLiteral("Install"), QStringLiteral("install.md")},
                                                     {QStringLiteral("Home"), QStringLiteral("README.md")}};
        for (const auto &[word, pageID] : words) {
            SCOPED_TRACE(word.toStdString());
            QTest::qWait(QApplication::keyboardInputInterval() + 100); // a new type-to-select search
            // Keys go to whichever widget has the focus, as real ones do. If opening a page took
            // the focus from the tree, the rest of the word would land in that page and show up in
            // its bytes.
            QTest::keyClicks(QApplication::focusWidget(), word.left(1));
            QDeadlineTimer deadline(5000);
            while (!shows(pageID) && !deadline.hasExpired())
                QCoreApplication::processEvents();
            ASSERT_TRUE(shows(pageID));
            QTest::keyClicks(QApplication::focusWidget(), word.mid(1));
        }
        // The document is waited for before its bytes are read. By then the focus has to be on the
        // tree or on one of its descendants.
        ASSERT_TRUE(waitForCondition([&] { return window->shownDocument() != nullptr; }));
        EXPECT_TRUE(QApplication::focusWidget() == tree || tree->isAncestorOf(QApplication::focusWidget()));
        const std::shared_ptr<PageDocument> shown = window->shownDocument();
        EXPECT_EQ(shown->bytes(), shown->pageID() == QStringLiteral("install.md") ? installBytes
                                                                                 : QByteArray("# Home\n\nWelcome.\n"));
    }
    // Lets any autosave run before the files are read. A letter that got into a page would
    // otherwise still be in memory, and the files would look untouched.
    scheduler.advance(PageDocument::autosaveDelay);
    QApplication::processEvents();
    EXPECT_EQ(readFile(page(QStringLiteral("install.md"))), installBytes);
    EXPECT_EQ(readFile(page(QStringLiteral("README.md"))), "# Home\n\nWelcome.\n");
}

TEST_F(PageGestures, InsertCodeBlockPutsAFenceAfterTheCaretsBlock)
{
    PageTextView *view = open("# Tool\n\nintro\n\nlast\n");
    ASSERT_NE(view, nullptr);
    // The caret is in the middle of the word, after "in". The fence still has to go below the
    // whole paragraph and not split it.
    caretAt(view, QStringLiteral("intro"), 2);
    // Insert ▸ Code Block: the menu item's message to the focused editor.
    ASSERT_TRUE(EditingActions::send(window, EditingActions::selector(CommandID(CommandID::codeBlock))));
    EXPECT_EQ(window->shownDocument()->undoManager().undoActionName(), QStringLiteral("Code Block"));
    // Typed without placing the caret, so the text reaches the fence only if the command left the
    // caret inside it.
    QTest::keyClicks(view, QStringLiteral("x = 1"));
    EXPECT_EQ(saved(), "# Tool\n\nintro\n\n```\nx = 1\n```\n\nlast\n");
}

TEST_F(PageGestures, InsertCodeBlockInAnOpenedParagraphTakesItsPlace)
{
    PageTextView *view = open("# Tool\n\nintro\n\nlast\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("intro"), 5);
    QTest::keyClick(view, Qt::Key_Return);
    // The new paragraph is still empty, so the fence replaces it, and the saved page is the same
    // as when the command is used from within "intro".
    ASSERT_TRUE(EditingActions::send(window, EditingActions::selector(CommandID(CommandID::codeBlock))));
    QTest::keyClicks(view, QStringLiteral("x = 1"));
    EXPECT_EQ(saved(), "# Tool\n\nintro\n\n```\nx = 1\n```\n\nlast\n");
}

TEST_F(PageGestures, TheCodeHeaderCopiesTheCodeAndPicksTheLanguage)
{
    PageTextView *view = open("# Tool\n\n```js\nlet a = 1;\n```\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("let"), 1);
    CodeHeaderView *header = nullptr;
    // The header is a child of the viewport that may appear only some time after the caret enters
    // the code, so it is looked up until its language button is visible.
    ASSERT_TRUE(waitForCondition([&] {
        header = view->viewport()->findChild<CodeHeaderView *>();
        return header && header->languageButton()->isVisible();
    }));
    EXPECT_EQ(header->languageButton()->text(), QStringLiteral("JavaScript ▾"));

    QTest::mouseClick(header->copyButton(), Qt::LeftButton);
    // The code alone is copied: neither the fence lines nor the line break before the closing
    // fence.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("let a = 1;"));
    EXPECT_TRUE(header->copied());

    QTest::mouseClick(header->languageButton(), Qt::LeftButton);
    LanguagePicker *picker = header->picker();
    ASSERT_NE(picker, nullptr);
    // The filter needs only the start of the name. Return takes the match, which is written after
    // the fence as "python" while the button shows "Python ▾".
    QTest::keyClicks(picker->filterField(), QStringLiteral("pyth"));
    QTest::keyClick(picker->filterField(), Qt::Key_Return);
    const std::shared_ptr<PageDocument> document = window->shownDocument();
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Language"));
    EXPECT_EQ(saved(), "# Tool\n\n```python\nlet a = 1;\n```\n");
    // The header shows the new language, and copies code typed after it was made.
    caretAt(view, QStringLiteral("1;"), 1);
    QTest::keyClicks(view, QStringLiteral("0"));
    // Fetched anew, as changing the language may give the block another header. Waiting for the
    // new label keeps the next click from reaching one that still stands for the old state.
    ASSERT_TRUE(waitForCondition([&] {
        header = view->viewport()->findChild<CodeHeaderView *>();
        return header && header->languageButton()->text() == QStringLiteral("Python ▾");
    }));
    QTest::mouseClick(header->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("let a = 10;"));

    // One undo step gives the old word back.
    view->setFocus();
    // The first undo takes back the typed "0", and the second the change of language, which is one
    // step by itself. The focus was returned to the page before this, so that the keys reach it
    // and not a header button.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->bytes(), "# Tool\n\n```js\nlet a = 1;\n```\n");
}

TEST_F(PageGestures, ShowLineNumbersNumbersTheCodeLinesOfEveryPageAndStays)
{
    PageTextView *view = open("# Tool\n\n```sh\nmake\nmake test\nmake install\n```\n");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->decorations().lineNumbers().isEmpty());
    caretAt(view, QStringLiteral("make test"), 1);
    CodeHeaderView *header = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        header = view->viewport()->findChild<CodeHeaderView *>();
        return header && header->languageButton()->isVisible();
    }));
    QTest::mouseClick(header->languageButton(), Qt::LeftButton);
    LanguagePicker *picker = header->picker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->lineNumbers()->isEnabled());
    // The left edge of the first code line, in the viewport's coordinates. The line break in the
    // search string is needed to tell that line from "make test" and "make install".
    const auto codeLeft = [&] {
        QTextCursor cursor(view->document());
        cursor.setPosition(int(view->cycle().text().string().indexOf(QStringLiteral("make\n"))));
        return view->cursorRect(cursor).left();
    };
    const int textLeft = codeLeft();
    QTest::mouseClick(picker->lineNumbers(), Qt::LeftButton);

    EXPECT_TRUE(window->model().settings().codeLineNumbers());
    // The numbers come after the setting has taken effect on the page, so they are waited for:
    // three code lines, three numbers.
    ASSERT_TRUE(waitForCondition([&] { return view->decorations().lineNumbers().size() == 3; }));
    const auto &numbers = view->decorations().lineNumbers();
    EXPECT_EQ(numbers[0].text, QStringLiteral("1"));
    EXPECT_EQ(numbers[2].text, QStringLiteral("3"));
    // The numbers share one right edge, so that numbers of different widths would line up, and
    // their height grows from line to line.
    EXPECT_DOUBLE_EQ(numbers[0].end.x(), numbers[2].end.x());
    EXPECT_LT(numbers[0].end.y(), numbers[1].end.y());
    // The code moved right to make room for the gutter; the bytes stayed as they were.
    EXPECT_GT(codeLeft(), textLeft + 20);
    // The numbers are placed in the document's coordinates, while the code's edge is measured in
    // the viewport. The scroll offset is taken off to compare the two.
    EXPECT_LT(numbers[0].end.x() - view->horizontalScrollBar()->value(), codeLeft() + 1);
    EXPECT_EQ(window->shownDocument()->bytes(), initial);

    // The page's new header opens the picker again, showing the new state; switched
    // off from there.
    ASSERT_TRUE(waitForCondition([&] {
        header = view->viewport()->findChild<CodeHeaderView *>();
        return header && header->picker() && header->picker()->isVisible();
    }));
    picker = header->picker();
    EXPECT_TRUE(picker->lineNumbers()->isChecked());
    QTest::mouseClick(picker->lineNumbers(), Qt::LeftButton);
    EXPECT_FALSE(window->model().settings().codeLineNumbers());
    ASSERT_TRUE(waitForCondition([&] { return view->decorations().lineNumbers().isEmpty(); }));
}

// The one folder under "assets" that the adder made for the Home page.
QString homeAssets(const QString &root)
{
    // Gives the path relative to the guide's root. None or more than one folder gives an empty
    // string, so a test whose files were spread over several folders fails on its expected links.
    const QStringList folders = QDir(root + QStringLiteral("/assets")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return folders.size() == 1 ? QStringLiteral("assets/") + folders.front() : QString();
}

bool linksAll(PageTextView *view, int count)
{
    // Counts the links into the assets folder in the document's bytes, with plain links and
    // pictures alike, as both contain "](assets/". The count has to match exactly, so a link too
    // many fails as well. A view without a host counts as having none.
    const QByteArray bytes = view->cycle().host() ? view->cycle().host()->documentBytes() : QByteArray();
    return bytes.count("](assets/") == count;
}

TEST_F(PageGestures, APastedPictureIsCopiedIntoTheAssetsFolderAndLinked)
{
    PageTextView *view = open("# Guide\n\nIntro text.\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("Intro"), 2);
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    // The picture is encoded once into this buffer, and the same bytes go to the clipboard. The
    // copied file can then be compared byte for byte, which a second encoding might not allow.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The clipboard takes ownership of the data, so it is created on the heap and not deleted
    // here.
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitForCondition([&] { return linksAll(view, 1); }));
    const QString folder = homeAssets(home.path(QStringLiteral("Guide")));
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^assets/home-[a-z0-9]{6}$")).match(folder).hasMatch()) << folder.toStdString();
    // The last part of the folder's name varies, so the name is read from the disk and built into
    // the expected bytes. The picture gets a paragraph below the one with the caret and doesn't
    // split "Intro text.".
    EXPECT_EQ(saved(), "# Guide\n\nIntro text.\n\n![home-01](" + folder.toUtf8() + "/home-01.png)\n\nLast.\n");
    EXPECT_EQ(readFile(page(folder + QStringLiteral("/home-01.png"))), png);
    // The new picture is the selection.
    EXPECT_EQ(view->textCursor().selectionEnd() - view->textCursor().selectionStart(), 1);
}

TEST_F(PageGestures, ThreeFilesDroppedOnThePageBecomeThreeParagraphsInOrder)
{
    PageTextView *view = open("# Guide\n\nIntro text.\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    // A folder of its own outside the guide, so the files have to be copied in before they can be
    // linked. It lasts until the end of the test and removes itself.
    QTemporaryDir outside;
    QList<QUrl> files;
    for (const char *name : {"chart.png", "notes.txt", "report.pdf"}) {
        const QString path = QDir(outside.path()).filePath(QString::fromLatin1(name));
        writeText(path, QByteArray("bytes of ") + name);
        files.append(QUrl::fromLocalFile(path));
    }
    const QTextBlock intro = view->document()->findBlock(int(view->cycle().text().string().indexOf(QStringLiteral("Intro"))));
    const QRectF frame = view->document()->documentLayout()->blockBoundingRect(intro);
    // Two pixels above the paragraph's lower edge, where a drop counts as going after it. Block
    // rectangles are in the document's coordinates, so the scroll offset is taken off to reach the
    // viewport.
    const QPointF lowerHalf(frame.center().x(), frame.bottom() - 2 - view->verticalScrollBar()->value());
    QMimeData data;
    data.setUrls(files);
    // A drag enters a widget before it can be dropped there, so both events are sent, and the
    // first has to be accepted.
    QDragEnterEvent enter(lowerHalf.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(lowerHalf, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    ASSERT_TRUE(waitForCondition([&] { return linksAll(view, 3); }));
    const QByteArray folder = homeAssets(home.path(QStringLiteral("Guide"))).toUtf8();
    // The file's kind decides its form: chart.png becomes a picture named without its extension,
    // while the other two become plain links with their full file names. The order is that of the
    // dropped list.
    EXPECT_EQ(saved(), "# Guide\n\nIntro text.\n\n![chart](" + folder + "/chart.png)\n\n[notes.txt](" + folder
                           + "/notes.txt)\n\n[report.pdf](" + folder + "/report.pdf)\n\nLast.\n");
    for (const char *name : {"chart.png", "notes.txt", "report.pdf"})
        EXPECT_EQ(readFile(page(QString::fromUtf8(folder) + u'/' + QString::fromLatin1(name))),
                  QByteArray("bytes of ") + name);
}

TEST_F(PageGestures, InsertImageFromTheMenuAddsTheChosenFileAtTheCaret)
{
    PageTextView *view = open("# Guide\n\nIntro text.\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    QTemporaryDir outside;
    const QString chosen = QDir(outside.path()).filePath(QStringLiteral("photo.jpg"));
    writeText(chosen, "jpeg bytes");
    auto *adding = view->findChild<PageAttachmentAdding *>();
    ASSERT_NE(adding, nullptr);
    // Stays empty until the panel is asked for, so the later check tells a panel that never opened
    // from one that was opened for any kind of file.
    std::optional<bool> imagesOnly;
    // Stands in for the file dialog, which a test can't operate, and answers at once with the
    // chosen file. It refers to variables of this test and may be called only while they exist.
    adding->setOpenPanel([&](QWidget *, bool images, std::function<void(QList<QUrl>)> done) {
        imagesOnly = images;
        done({QUrl::fromLocalFile(chosen)});
    });
    caretAt(view, QStringLiteral("Last"), 1);
    // What Insert ▸ Image… sends to the window's focused editor.
    ASSERT_TRUE(EditingActions::send(window, EditingActions::selector(CommandID(CommandID::image))));
    ASSERT_TRUE(waitForCondition([&] { return linksAll(view, 1); }));
    EXPECT_EQ(imagesOnly, true);
    const QByteArray folder = homeAssets(home.path(QStringLiteral("Guide"))).toUtf8();
    // With the caret inside "Last." the picture follows that paragraph and becomes the new end of
    // the page.
    EXPECT_EQ(saved(), "# Guide\n\nIntro text.\n\nLast.\n\n![photo](" + folder + "/photo.jpg)\n");
}

TEST_F(PageGestures, ABigFileShowsItsProgressAndCancelLeavesNothing)
{
    PageTextView *view = open("# Guide\n\nIntro text.\n");
    ASSERT_NE(view, nullptr);
    QTemporaryDir outside;
    const QString big = QDir(outside.path()).filePath(QStringLiteral("big.iso"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only the length is set, and no content is written. The file is large enough for the copy
        // to be seen under way, and its 1,000,000,000 bytes are the "1000 MB" in the message,
        // counted with a million bytes to the megabyte.
        ASSERT_TRUE(file.resize(1000LL * 1000 * 1000));
    }
    auto *adding = view->findChild<PageAttachmentAdding *>();
    ASSERT_NE(adding, nullptr);
    adding->addFiles({QUrl::fromLocalFile(big)}, 0, false);
    AttachmentPlaceholderView *row = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        // An empty list gives null here, so the poll can run before the row exists. A value above
        // zero shows that copying has begun, which makes the cancel below one in the middle of a
        // copy.
        row = adding->placeholderViews().value(0);
        return row && row->progressBar()->isVisible() && row->progressBar()->value() > 0;
    }));
    EXPECT_TRUE(row->message().startsWith(QStringLiteral("Copying big.iso\u2026 ")));
    EXPECT_TRUE(row->message().endsWith(QStringLiteral(" of 1000 MB"))) << row->message().toStdString();
    ASSERT_EQ(row->buttons().size(), 1);
    QTest::mouseClick(row->buttons().front(), Qt::LeftButton);
    // Cancelling makes the adder idle at once, while the row and the partial file may take longer
    // to go. Those two are therefore polled for.
    EXPECT_TRUE(adding->adder().isIdle());
    ASSERT_TRUE(waitForCondition([&] { return adding->placeholderViews().isEmpty(); }));
    const QString folder = homeAssets(home.path(QStringLiteral("Guide")));
    // The copier removes its partial file once it stops.
    ASSERT_TRUE(waitForCondition([&] {
        // No folder at all is as good as an empty one. Hidden and system entries are listed too,
        // so that a partial file with such a name isn't missed.
        return folder.isEmpty()
            || QDir(page(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    }));
    EXPECT_EQ(view->cycle().host()->documentBytes(), "# Guide\n\nIntro text.\n");
}

TEST_F(PageGestures, SpreadsheetRowsPastedIntoAParagraphBecomeATable)
{
    PageTextView *view = open("# Guide\n\nIntro text.\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    caretAt(view, QStringLiteral("Intro"), 2);
    // What a spreadsheet program offers: tabbed plain text, a cell holding a "|".
    auto *data = new QMimeData;
    data->setText(QStringLiteral("Name\tSize\nlogo.png\t12 KB\na|b\t3 KB\n"));
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    // The first line becomes the header and the other two become rows. The "|" in a cell is
    // written as "\|", since it would otherwise end the cell and give the row a third column.
    EXPECT_EQ(saved(), "# Guide\n\nIntro text.\n\n| Name | Size |\n| --- | --- |\n| logo.png | 12 KB |\n"
                       "| a\\|b | 3 KB |\n\nLast.\n");
    // The last pasted cell is open for editing.
    const std::optional<TableController::EditedCell> edited = view->tableController().editedCell();
    ASSERT_TRUE(edited.has_value());
    // Rows are counted from the header as 0, so row 2 is the "a|b" line, and column 1 is its "3
    // KB".
    EXPECT_EQ(edited->cell, (TableCellPosition{2, 1}));
}

TEST_F(PageGestures, AFileDroppedOnATableCellGoesIntoThatCell)
{
    PageTextView *view = open("# Guide\n\n| Item | Picture |\n| --- | --- |\n| Logo | |\n| Icon | old |\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    QTemporaryDir outside;
    const QString path = QDir(outside.path()).filePath(QStringLiteral("logo.png"));
    writeText(path, "picture bytes");
    TableAttachmentView *table = nullptr;
    // The table's widget comes after the text, and its cells have usable places only once the grid
    // has a width, so both are waited for before a cell's frame is read.
    ASSERT_TRUE(waitForCondition([&] {
        table = view->viewport()->findChild<TableAttachmentView *>();
        return table && table->isVisible() && table->grid()->width() > 0;
    }));
    // The middle of the "Picture" cell of the Logo row (row 1, column 1).
    const QRectF cell = table->grid()->cellFrame(1, 1);
    // The cell's frame is in the grid's coordinates, while the drag events go to the page's
    // viewport, so the point is mapped from one to the other.
    const QPoint point = table->grid()->mapTo(view->viewport(), cell.center().toPoint());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    auto *adding = view->findChild<PageAttachmentAdding *>();
    ASSERT_NE(adding, nullptr);
    ASSERT_TRUE(waitForCondition([&] { return adding->adder().isIdle(); }));
    const QByteArray folder = homeAssets(home.path(QStringLiteral("Guide"))).toUtf8();
    // The cell was empty and now holds the picture alone. The row stays on one line, and no new
    // paragraph appears outside the table.
    EXPECT_EQ(saved(), "# Guide\n\n| Item | Picture |\n| --- | --- |\n| Logo | ![logo](" + folder
                           + "/logo.png) |\n| Icon | old |\n\nLast.\n");
    EXPECT_EQ(readFile(page(QString::fromUtf8(folder) + QStringLiteral("/logo.png"))), "picture bytes");
}

TEST_F(PageGestures, APlaceholderTakesARowOfItsOwnAndGivesItBack)
{
    PageTextView *view = open("# Guide\n\nIntro text.\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    QTemporaryDir outside;
    const QString big = QDir(outside.path()).filePath(QStringLiteral("big.iso"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(1000LL * 1000 * 1000));
    }
    // The block's rectangle, moved by the scroll offset into the viewport's coordinates, so that
    // it can be compared with the geometry of the placeholder row.
    const auto blockRect = [&](const QString &needle) {
        const QTextBlock block = view->document()->findBlock(int(view->cycle().text().string().indexOf(needle)));
        return view->document()->documentLayout()->blockBoundingRect(block).translated(
            0, -view->verticalScrollBar()->value());
    };
    auto *adding = view->findChild<PageAttachmentAdding *>();
    ASSERT_NE(adding, nullptr);
    // Below the paragraph its link will follow, or above the first block for the
    // page's start: the text after the row moves down for it.
    struct Case
    {
        qsizetype offset;
        const char *before; // the block above the row, none at the start
        const char *after;
    };
    // The offsets count bytes of the Markdown. The first is 7 for "# Guide", 2 line breaks and 11
    // for "Intro text.", 20 in all, which is the end of that paragraph. The second is the very
    // start of the page, where there is no block above to compare with.
    for (const Case &c : {Case{QByteArray("# Guide\n\nIntro text.").size(), "Intro", "Last"}, Case{0, nullptr, "Guide"}}) {
        const QString after = QString::fromLatin1(c.after);
        const double afterTop = blockRect(after).top();
        adding->addFiles({QUrl::fromLocalFile(big)}, c.offset, false);
        AttachmentPlaceholderView *row = nullptr;
        ASSERT_TRUE(waitForCondition([&] {
            row = adding->placeholderViews().value(0);
            return row && row->isVisible();
        }));
        if (c.before)
            EXPECT_GE(row->geometry().top(), blockRect(QString::fromLatin1(c.before)).bottom()) << c.after;
        EXPECT_LE(row->geometry().bottom(), blockRect(after).top()) << c.after;
        // The text has to move by more than the row's own height, so the row gets space of its own
        // instead of covering what follows.
        EXPECT_GT(blockRect(after).top(), afterTop + row->height()) << c.after;
        QTest::mouseClick(row->buttons().front(), Qt::LeftButton);
        ASSERT_TRUE(waitForCondition([&] { return adding->placeholderViews().isEmpty(); }));
        // Exact equality is meant: after the cancel no part of the reserved space may be left. It
        // also lets the second case start from an unchanged layout.
        EXPECT_EQ(blockRect(after).top(), afterTop) << c.after;
    }
}

TEST_F(PageGestures, InsertImageWithACellOpenAddsTheFileToThatCell)
{
    PageTextView *view = open("# Guide\n\n| Item | Picture |\n| --- | --- |\n| Logo | old |\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    QTemporaryDir outside;
    const QString chosen = QDir(outside.path()).filePath(QStringLiteral("logo.png"));
    writeText(chosen, "picture bytes");
    auto *adding = view->findChild<PageAttachmentAdding *>();
    ASSERT_NE(adding, nullptr);
    adding->setOpenPanel([&](QWidget *, bool, std::function<void(QList<QUrl>)> done) {
        done({QUrl::fromLocalFile(chosen)});
    });
    TableAttachmentView *table = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        table = view->viewport()->findChild<TableAttachmentView *>();
        return table && table->isVisible() && table->grid()->width() > 0;
    }));
    const QRectF cell = table->grid()->cellFrame(1, 1);
    // The click opens an editor on the cell, and the command is sent only after that editor
    // exists. Sent earlier, it would go to the page and not to the cell.
    QTest::mouseClick(table->grid(), Qt::LeftButton, {}, cell.center().toPoint());
    ASSERT_TRUE(waitForCondition([&] { return view->tableController().cellEditor() != nullptr; }));
    // What Insert ▸ Image… sends to the window's focused editor: the cell's.
    ASSERT_TRUE(EditingActions::send(window, EditingActions::selector(CommandID(CommandID::image))));
    // The copy has to be finished and the cell's editor closed before the file is read. The
    // picture then follows the cell's text after a space, as "old ![logo]".
    ASSERT_TRUE(waitForCondition([&] { return adding->adder().isIdle() && !view->tableController().cellEditor(); }));
    const QByteArray folder = homeAssets(home.path(QStringLiteral("Guide"))).toUtf8();
    EXPECT_EQ(saved(), "# Guide\n\n| Item | Picture |\n| --- | --- |\n| Logo | old ![logo](" + folder
                           + "/logo.png) |\n\nLast.\n");
    EXPECT_EQ(readFile(page(QString::fromUtf8(folder) + QStringLiteral("/logo.png"))), "picture bytes");
}

TEST_F(PageGestures, APasteThatWouldMakeAHugeTableAsksFirst)
{
    const QByteArray initialBytes = "# Guide\n\n| A | B |\n| --- | --- |\n| x | y |\n";
    PageTextView *view = open(initialBytes);
    ASSERT_NE(view, nullptr);
    TableAttachmentView *table = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        table = view->viewport()->findChild<TableAttachmentView *>();
        return table && table->isVisible() && table->grid()->width() > 0;
    }));
    QStringList wide;
    // 1001 columns, numbered from 0 to 1000. The text pasted below has two such lines, far beyond
    // the two columns of the table on the page.
    for (int column = 0; column < 1001; ++column)
        wide.append(QString::number(column));
    // Refusing comes first, as it has to leave the page untouched, and the accepting pass can then
    // start from the same table and cell.
    for (const bool accept : {false, true}) {
        QTest::mouseClick(table->grid(), Qt::LeftButton, {}, table->grid()->cellFrame(1, 0).center().toPoint());
        ASSERT_TRUE(waitForCondition([&] { return view->tableController().cellEditor() != nullptr; }));
        auto *data = new QMimeData;
        data->setText(wide.join(u'\t') + u'\n' + wide.join(u'\t'));
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(view->tableController().cellEditor(), Qt::Key_V, Qt::ControlModifier);
        QMessageBox *box = nullptr;
        // The key press returns while the question is still open, so the box is found by polling.
        // Nothing may have been written by then, which the check after this confirms.
        ASSERT_TRUE(waitForCondition([&] {
            box = window->findChild<QMessageBox *>();
            return box && box->isVisible();
        }));
        EXPECT_EQ(view->cycle().host()->documentBytes(), initialBytes);
        QAbstractButton *button = nullptr;
        for (QAbstractButton *candidate : box->buttons()) {
            // The button is chosen by its role, so the test doesn't depend on the labels or on the
            // order of the buttons.
            if (box->buttonRole(candidate) == (accept ? QMessageBox::AcceptRole : QMessageBox::RejectRole))
                button = candidate;
        }
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        if (!accept) {
            QApplication::processEvents();
            EXPECT_EQ(view->cycle().host()->documentBytes(), initialBytes);
            continue;
        }
        const QByteArray bytes = saved();
        const QList<QByteArray> lines = bytes.split('\n');
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines[2].count('|'), 1002);
        EXPECT_TRUE(lines[4].startsWith("| 0 | 1 | 2 |"));
    }
}

TEST_F(PageGestures, AFileDroppedOnAnOpenCellEditorGoesIntoItsCell)
{
    PageTextView *view = open("# Guide\n\n| Item | Picture |\n| --- | --- |\n| Logo | old |\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    QTemporaryDir outside;
    const QString path = QDir(outside.path()).filePath(QStringLiteral("logo.png"));
    writeText(path, "picture bytes");
    TableAttachmentView *table = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        table = view->viewport()->findChild<TableAttachmentView *>();
        return table && table->isVisible() && table->grid()->width() > 0;
    }));
    QTest::mouseClick(table->grid(), Qt::LeftButton, {}, table->grid()->cellFrame(1, 1).center().toPoint());
    PageTextView *editor = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (editor = view->tableController().cellEditor()) != nullptr; }));
    // An open cell has a text view of its own lying over the table. The events go to that view's
    // viewport and use its coordinates, not those of the page.
    const QPoint point = editor->viewport()->rect().center();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    auto *adding = view->findChild<PageAttachmentAdding *>();
    // The adder belongs to the page's view and not to the cell's editor. As in the menu's case,
    // the cell has its new text once the editor is gone.
    ASSERT_TRUE(waitForCondition([&] { return adding->adder().isIdle() && !view->tableController().cellEditor(); }));
    const QByteArray folder = homeAssets(home.path(QStringLiteral("Guide"))).toUtf8();
    EXPECT_EQ(saved(), "# Guide\n\n| Item | Picture |\n| --- | --- |\n| Logo | old ![logo](" + folder
                           + "/logo.png) |\n\nLast.\n");
}

TEST_F(PageGestures, AnImageCopiedFromThePageAndPastedInAnOpenCellGoesIntoIt)
{
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // Saved into the guide itself before the page is opened, so the link in the Markdown leads to
    // a real picture.
    ASSERT_TRUE(picture.save(page(QStringLiteral("logo.png")), "PNG"));
    PageTextView *view =
        open("# Guide\n\n![logo](logo.png)\n\n| Item | Picture |\n| --- | --- |\n| Logo | old |\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    // The picture alone selected, then copied.
    const qsizetype image = view->cycle().text().string().indexOf(QChar(PageAttachment::character));
    ASSERT_GE(image, 0);
    QTextCursor cursor(view->document());
    cursor.setPosition(int(image));
    cursor.setPosition(int(image + 1), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // The copy has to offer the picture as a file address too, which is what makes this paste look
    // like one of a file from elsewhere.
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasUrls());
    TableAttachmentView *table = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        table = view->viewport()->findChild<TableAttachmentView *>();
        return table && table->isVisible() && table->grid()->width() > 0;
    }));
    QTest::mouseClick(table->grid(), Qt::LeftButton, {}, table->grid()->cellFrame(1, 1).center().toPoint());
    PageTextView *editor = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (editor = view->tableController().cellEditor()) != nullptr; }));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // The pasted link still names logo.png, the file already in the guide, and not a new copy
    // under the assets folder.
    EXPECT_EQ(saved(), "# Guide\n\n![logo](logo.png)\n\n| Item | Picture |\n| --- | --- |\n| Logo | old ![logo](logo.png) |"
                       "\n\nLast.\n");
    // Nothing closed the cell explicitly, so its editor has to be gone by the time the page is
    // saved.
    EXPECT_EQ(view->tableController().cellEditor(), nullptr);
}

} // namespace
} // namespace Tarvel
