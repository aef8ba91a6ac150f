/*
 * Exercises the page area as a user would: a real widget is shown, keys are typed into its
 * rendered and source views, and the document's bytes are compared afterwards. The fixture holds
 * one WindowPresentation, through which tests change mode and layout, and one PageAreaView that
 * follows it. Pages go in through showPage(); edits run from either view into the PageDocument and
 * on to the other view. Rendering and some notices arrive later, so tests run events or wait on a
 * condition. A parameterised suite performs each action on a page still being written and on a
 * finished one and compares the outcomes.
 */
#include "Documents/PageDocumentTestSupport.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/PageInput.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/PageViewport.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/CompletionPopup.h"
#include "SourceEditor/SourceTextView.h"
#include "SourceEditor/TextOffsets.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Preview/View/SpellChecking.h"
#include "Tarvel/PageArea/View/PageLoadingView.h"
#include "Tarvel/State/AppSettings.h"
#include "Tarvel/State/JsonSettingsFormat.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QTemporaryDir>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace Tarvel {
namespace {

class PageAreaViewTest : public Testing::DocumentFixture
{
protected:
    void SetUp() override
    {
        Testing::DocumentFixture::SetUp();
        // The area gets a size and is really shown, because isVisible() is false for every child
        // of a hidden window and scrolling needs a layout.
        area.resize(1000, 700);
        area.show();
        QApplication::processEvents();
    }

    // Shows the bytes as a new document and runs the pending events once, which is not enough for
    // work that waits on a timer. Callers that check the bytes later keep the returned pointer.
    std::shared_ptr<PageDocument> open(const QByteArray &bytes)
    {
        auto document = makeDocument(bytes);
        area.showPage(document);
        QApplication::processEvents();
        return document;
    }

    qsizetype visualCaretIndex() const { return area.visualView()->textCursor().position(); }

    // Translates a byte offset of the Markdown into a position in the rendered text, using the
    // current edit cycle. The ASSERT leaves only this helper: for an offset with no rendered
    // counterpart the test is marked as failed but runs on, with the caret where it was.
    void placeVisualCaret(qint64 sourceOffset)
    {
        const PageEditCycle &cycle = area.visualView()->cycle();
        const auto index = characterIndexForSourceOffset(sourceOffset, cycle.editStyle(), cycle.text());
        ASSERT_TRUE(index.has_value());
        QTextCursor cursor = area.visualView()->textCursor();
        cursor.setPosition(int(*index));
        area.visualView()->setTextCursor(cursor);
    }

    QLabel *banner() const { return area.findChild<QLabel *>(QStringLiteral("pageAreaReadOnlyBanner")); }

    // Built before the area, which is handed a reference to it, and destroyed after it. Swapping
    // the two fields would build the area on a presentation that does not exist yet.
    WindowPresentation presentation{scheduler};
    PageAreaView area{presentation};
};

TEST_F(PageAreaViewTest, ModeFollowsThePresentation)
{
    open("# Title\n\nBody text.\n");
    EXPECT_TRUE(area.visualView()->isVisible());
    EXPECT_FALSE(area.sourceView()->isVisible());

    presentation.setMode(EditorMode::markdown);
    EXPECT_FALSE(area.visualView()->isVisible());
    EXPECT_TRUE(area.sourceView()->isVisible());

    presentation.setIsSideBySide(true);
    EXPECT_TRUE(area.visualView()->isVisible());
    EXPECT_TRUE(area.sourceView()->isVisible());

    area.showNoPage();
    EXPECT_FALSE(area.splitter()->isVisible());
}

TEST_F(PageAreaViewTest, SideBySideShowsOnlyInMarkdownModeWithRoomAndOnlyTheModesViewEdits)
{
    struct Case
    {
        const char *name;
        EditorMode mode;
        bool sideBySide;
        bool room;
        bool visual; // shown
        bool source; // shown
    };
    // The rows run in this order on one area and one document, so each starts from the state the
    // row before left behind. The last repeats the first, to show that a split seen in between
    // does not stay on in visual mode.
    const Case cases[] = {
        {"visual, split wanted", EditorMode::visual, true, true, true, false},
        {"preview, split wanted", EditorMode::preview, true, true, true, false},
        {"markdown beside its preview", EditorMode::markdown, true, true, true, true},
        {"markdown, window too narrow", EditorMode::markdown, true, false, false, true},
        {"markdown, split off", EditorMode::markdown, false, true, false, true},
        {"visual again after the split", EditorMode::visual, true, true, true, false},
    };
    auto document = open("# Title\n\nBody text.\n");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        presentation.windowWidth = test.room ? 1440 : 700;
        // The layout is updated after the width is set, so that hasSideBySideRoom() is worked out
        // from the new value. The assert stops the run if 1440 or 700 falls on the wrong side of
        // the limit, since the row would then check something else.
        presentation.updateLayout();
        ASSERT_EQ(presentation.hasSideBySideRoom(), test.room);
        presentation.setMode(test.mode);
        presentation.setIsSideBySide(test.sideBySide);
        QApplication::processEvents();

        EXPECT_EQ(area.visualView()->isVisible(), test.visual);
        EXPECT_EQ(area.sourceView()->isVisible(), test.source);
        EXPECT_EQ(area.scrollTogetherSwitch()->isVisible(), test.visual && test.source);
        // The rendered page takes typing in visual mode alone; the source wherever it shows.
        if (test.visual) {
            // The page grows from row to row, so each check compares the length before and after
            // the key instead of the whole contents. One ASCII letter is one byte; a preview must
            // add none, whether alone or beside the source.
            const qsizetype before = document->bytes().size();
            area.visualView()->setFocus();
            QTest::keyClicks(area.visualView(), QStringLiteral("v"));
            EXPECT_EQ(document->bytes().size() - before, test.mode == EditorMode::visual ? 1 : 0);
        }
        if (test.source) {
            const qsizetype before = document->bytes().size();
            area.sourceView()->textView()->setFocus();
            QTest::keyClicks(area.sourceView()->textView(), QStringLiteral("s"));
            EXPECT_EQ(document->bytes().size() - before, 1);
        }
        // The preference itself is never changed by the area.
        EXPECT_EQ(presentation.isSideBySide(), test.sideBySide);
    }
}

TEST_F(PageAreaViewTest, TheAreaFollowsTheApplicationSettings)
{
    QTemporaryDir folder;
    const std::unique_ptr<QSettings> store = openSettingsFile(folder.filePath(QStringLiteral("settings.json")));
    AppSettings settings(store.get(), QStringLiteral("tarvel"));
    // The values are set before the area gets the settings, so the first checks show that
    // setSettings() applies what is already there. Changes made afterwards are checked separately
    // further down.
    settings.setShowLineNumbers(false);
    settings.setWrapLongLines(false);
    settings.setAutoCloseBrackets(false);
    settings.setScrollTogether(false);
    settings.setCheckSpelling(false);
    area.setSettings(&settings);
    auto document = open("# Title\n\nSome wrds.\n");
    presentation.setMode(EditorMode::markdown);
    presentation.setIsSideBySide(true);

    const auto configuration = [&] { return area.sourceView()->configuration(); };
    EXPECT_FALSE(configuration().showsLineNumbers);
    EXPECT_FALSE(configuration().wrapsLines);
    EXPECT_FALSE(configuration().autoPairs);
    EXPECT_FALSE(area.scrollTogetherSwitch()->isChecked());
    EXPECT_FALSE(area.scrollSync().isEnabled());
    SourceTextView *source = area.sourceView()->textView();
    // This is byte 9, the start of the text line. With automatic closing off, the bracket stands
    // alone and the caret moves to 10, which is where the later [ goes in as a pair, giving
    // ([]Some.
    source->placeCaret(document->bytes().indexOf("Some"));
    source->setFocus();
    QTest::keyClicks(source, QStringLiteral("("));
    EXPECT_EQ(document->bytes(), "# Title\n\n(Some wrds.\n");

    // A change of a setting reaches the shown page at once.
    settings.setAutoCloseBrackets(true);
    settings.setShowLineNumbers(true);
    settings.setWrapLongLines(true);
    EXPECT_TRUE(configuration().showsLineNumbers);
    EXPECT_TRUE(configuration().wrapsLines);
    EXPECT_TRUE(source->autoPairs());
    QTest::keyClicks(source, QStringLiteral("["));
    EXPECT_EQ(document->bytes(), "# Title\n\n([]Some wrds.\n");

    // The switch over the preview is the setting itself.
    area.scrollTogetherSwitch()->click();
    EXPECT_TRUE(settings.scrollTogether());
    EXPECT_TRUE(area.scrollSync().isEnabled());
    settings.setScrollTogether(false);
    EXPECT_FALSE(area.scrollTogetherSwitch()->isChecked());
    EXPECT_FALSE(area.scrollSync().isEnabled());

    // Spelling marks come with the setting, once the dictionaries are loaded.
    presentation.setMode(EditorMode::visual);
    auto *spelling = area.visualView()->findChild<PageSpelling *>();
    ASSERT_NE(spelling, nullptr);
    settings.setCheckSpelling(true);
    // The result of the wait is not asserted, since a system may have no dictionaries. Whether one
    // came is noted before the setting goes off again, and the skip stands last so that the checks
    // before it have run in either case.
    Testing::waitUntil([&] { return spelling->checker() != nullptr; }, 8000);
    const bool dictionaries = spelling->checker() != nullptr;
    settings.setCheckSpelling(false);
    EXPECT_EQ(spelling->checker(), nullptr);
    if (!dictionaries)
        GTEST_SKIP() << "no spelling dictionaries on this system";
}

TEST_F(PageAreaViewTest, SwitchingModesKeepsTheCaretBySourceOffset)
{
    const QByteArray page = "# Title\n\nSome **bold** words here.\n";
    open(page);
    // Counted in bytes, the title with its blank line takes 9, the first word with its space 5 and
    // the bold word with its marks and space 9, so "words" starts at 23 and the caret goes to 25.
    // The modes must agree on this source offset, not on a position in their own text.
    const qint64 offset = page.indexOf("words") + 2;
    placeVisualCaret(offset);
    ASSERT_EQ(area.caretSourceOffset(), offset);

    presentation.setMode(EditorMode::markdown);
    EXPECT_EQ(area.sourceView()->textView()->caretByteOffset(), offset);
    EXPECT_EQ(area.caretSourceOffset(), offset);

    const qint64 moved = page.indexOf("Title") + 1;
    area.sourceView()->textView()->placeCaret(moved);
    presentation.setMode(EditorMode::visual);
    EXPECT_EQ(area.caretSourceOffset(), moved);
    // The caret is read a second time straight from the text cursor: not only the area's answer
    // but the rendered view itself must stand at source offset 3, one character into Title.
    const PageEditCycle &cycle = area.visualView()->cycle();
    EXPECT_EQ(sourceOffsetForCharacterIndex(visualCaretIndex(), cycle.editStyle(), cycle.text()), moved);
}

namespace {

QByteArray longPage(int paragraphs)
{
    QByteArray page = "# Title\n\n";
    for (int n = 0; n < paragraphs; ++n)
        page += "Paragraph " + QByteArray::number(n) + " with a few words of text to read.\n\n";
    return page;
}

// The number of the paragraph an offset of longPage lies in.
int paragraphAt(const QByteArray &page, qint64 offset)
{
    // Searching backward from ten bytes further on, the length of "Paragraph ", makes an offset in
    // the blank line before a paragraph count as that paragraph. An absent offset passed as -1 is
    // raised to 0; the first paragraph of longPage starts at byte 9, so the answer is then 0, and
    // a comparison with 250 or 120 still fails.
    const qsizetype start = page.lastIndexOf("Paragraph ", std::max<qint64>(offset, 0) + 10);
    // Four bytes hold a number of up to three digits and the space after it: for paragraph 250
    // they are "250 ", and the split keeps "250".
    return start < 0 ? -1 : page.mid(start + 10, 4).split(' ').value(0).toInt();
}

// Handling one event can post others, for layout or scrolling, so the queue is run several times.
// It does not sleep; anything behind a timer needs Testing::waitUntil().
void settle()
{
    for (int round = 0; round < 6; ++round)
        QApplication::processEvents();
}

} // namespace

TEST_F(PageAreaViewTest, SwitchingBetweenMarkdownAndTheRenderedPageKeepsTheReadingPlace)
{
    const QByteArray page = longPage(400);
    open(page);
    SourceTextView *source = area.sourceView()->textView();
    // Runs the round trip for both rendered modes on the same page. The caret is left in paragraph
    // 3 while the view is scrolled to 250, so the reading place can only come from the scroll
    // position and not from the caret.
    for (const EditorMode rendered : {EditorMode::visual, EditorMode::preview}) {
        SCOPED_TRACE(rendered == EditorMode::visual ? "visual" : "preview");
        presentation.setMode(rendered);
        settle();
        // Read on in the rendered page: the caret stays near the top of the page.
        placeVisualCaret(page.indexOf("Paragraph 3 ") + 2);
        // A long page is written into the view in steps. The rest is written here first, so that
        // the paragraph to scroll to is in the view.
        area.visualView()->completeMirror();
        PageViewport::of(area.visualView()).scrollToSourceOffset(page.indexOf("Paragraph 250 "));
        settle();
        ASSERT_EQ(paragraphAt(page, *PageViewport::of(area.visualView()).topSourceOffset()), 250);
        // The position reaches the window once the scrolling pauses.
        ASSERT_TRUE(Testing::waitUntil([&] {
            return presentation.currentSourceOffset() && paragraphAt(page, *presentation.currentSourceOffset()) == 250;
        }));

        presentation.setMode(EditorMode::markdown);
        settle();
        // One paragraph of tolerance, because the top edge of a view may cut through a paragraph
        // or the gap beside it.
        EXPECT_NEAR(paragraphAt(page, source->topByteOffset()), 250, 1);
        EXPECT_EQ(source->caretByteOffset(), page.indexOf("Paragraph 3 ") + 2);
        EXPECT_NEAR(paragraphAt(page, presentation.topSourceOffset.value_or(-1)), 250, 1);

        source->scrollByteOffsetToTop(page.indexOf("Paragraph 120 "));
        settle();
        presentation.setMode(rendered);
        settle();
        const std::optional<qsizetype> top = PageViewport::of(area.visualView()).topSourceOffset();
        ASSERT_TRUE(top.has_value());
        EXPECT_NEAR(paragraphAt(page, *top), 120, 1);
    }
}

TEST_F(PageAreaViewTest, AJumpInMarkdownModeScrollsTheSourceAndIsReportedOnce)
{
    const QByteArray page = longPage(300);
    auto document = open(page);
    presentation.setMode(EditorMode::markdown);
    settle();
    // Created before the jump is set, so that a report sent from within setJump() is counted too.
    QSignalSpy handled(&area, &PageAreaView::jumpHandled);
    area.setJump(PageJump{41, std::nullopt, page.indexOf("Paragraph 200 "), false}, document->pageID());
    settle();
    ASSERT_EQ(handled.count(), 1);
    EXPECT_EQ(handled.at(0).at(0).toLongLong(), 41);
    EXPECT_NEAR(paragraphAt(page, area.sourceView()->textView()->topByteOffset()), 200, 1);

    // A jump for a page shown later waits for it; in the source it is taken with the page.
    area.showNoPage();
    area.setJump(PageJump{42, std::nullopt, page.indexOf("Paragraph 90 "), false}, document->pageID());
    EXPECT_EQ(handled.count(), 1);
    area.showPage(document);
    settle();
    ASSERT_EQ(handled.count(), 2);
    EXPECT_NEAR(paragraphAt(page, area.sourceView()->textView()->topByteOffset()), 90, 1);
}

TEST_F(PageAreaViewTest, EditsOfEitherViewReachTheDocumentAndTheOtherView)
{
    auto document = open("# Title\n\nHello\n");

    placeVisualCaret(document->bytes().indexOf("Hello") + 5);
    area.visualView()->setFocus();
    QTest::keyClicks(area.visualView(), QStringLiteral("!!"));
    EXPECT_EQ(document->bytes(), "# Title\n\nHello!!\n");
    presentation.setMode(EditorMode::markdown);
    presentation.setIsSideBySide(true);
    ASSERT_TRUE(area.visualView()->isVisible() && area.sourceView()->isVisible());
    EXPECT_EQ(TextOffsets::editorText(document->bytes()), area.sourceView()->textView()->toPlainText());

    area.sourceView()->textView()->placeCaret(2);
    area.sourceView()->textView()->setFocus();
    QTest::keyClicks(area.sourceView()->textView(), QStringLiteral("My "));
    EXPECT_EQ(document->bytes(), "# My Title\n\nHello!!\n");
    // The rendered page follows once the typing pauses.
    ASSERT_TRUE(Testing::waitUntil(
        [&] { return area.visualView()->cycle().text().string().startsWith(QStringLiteral("My Title")); }));

    // Undo through the document reaches both views.
    document->undo();
    // One undo takes back all three characters of "My " and leaves the "!!" typed earlier in the
    // rendered page: a run of typing is one step, and the runs in the two views are separate
    // steps.
    EXPECT_EQ(document->bytes(), "# Title\n\nHello!!\n");
    EXPECT_EQ(TextOffsets::editorText(document->bytes()), area.sourceView()->textView()->toPlainText());
    // The source view is up to date as soon as undo() returns, while the rendered page is drawn
    // again later and has to be waited for.
    ASSERT_TRUE(Testing::waitUntil(
        [&] { return area.visualView()->cycle().text().string().startsWith(QStringLiteral("Title")); }));
}

TEST_F(PageAreaViewTest, APageOpenedAfterEditsOfAnotherIsShown)
{
    auto first = open("# First\n\nHello\n");
    placeVisualCaret(first->bytes().indexOf("Hello") + 5);
    area.visualView()->setFocus();
    QTest::keyClicks(area.visualView(), QStringLiteral("!!!"));
    ASSERT_EQ(first->bytes(), "# First\n\nHello!!!\n");

    // The second page's revisions start again below the first page's last edit.
    area.showPage(std::make_shared<PageDocument>(QStringLiteral("second.md"), QUrl::fromLocalFile(QStringLiteral("/pages/second.md")),
                                                 QByteArray("# Second\n\nOther\n"), environment()));
    QApplication::processEvents();
    // Judged by revision number alone, the second page would look like an older state of the
    // first, and the view would go on showing Hello!!!.
    EXPECT_TRUE(area.visualView()->cycle().text().string().startsWith(QStringLiteral("Second")));
    EXPECT_TRUE(area.visualView()->cycle().text().string().contains(QStringLiteral("Other")));
}

TEST_F(PageAreaViewTest, UndoKeysInTheRenderedPageStepThroughThePage)
{
    auto document = open("# Title\n\nHello\n");
    placeVisualCaret(document->bytes().indexOf("Hello") + 5);
    area.visualView()->setFocus();
    QTest::keyClicks(area.visualView(), QStringLiteral("!!"));
    ASSERT_EQ(document->bytes(), "# Title\n\nHello!!\n");

    // The two exclamation marks were typed as one run, so a single Ctrl+Z removes both. The
    // document changes at once; only the rendered text is waited for.
    QTest::keyClick(area.visualView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document->bytes(), "# Title\n\nHello\n");
    ASSERT_TRUE(Testing::waitUntil(
        [&] { return !area.visualView()->cycle().text().string().contains(QStringLiteral("Hello!!")); }));
    QTest::keyClick(area.visualView(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(document->bytes(), "# Title\n\nHello!!\n");
    ASSERT_TRUE(Testing::waitUntil(
        [&] { return area.visualView()->cycle().text().string().contains(QStringLiteral("Hello!!")); }));
    // The caret stands where the redone text begins.
    EXPECT_EQ(area.caretSourceOffset(), document->bytes().indexOf("!!"));
}

TEST_F(PageAreaViewTest, TheRenderedPageKnowsItsFolderAndPageForPastes)
{
    auto document = makeDocument("# Title\n\nHello\n", QStringLiteral("/pages/guide/page.md"));
    PageRenderSettings settings;
    settings.root = QUrl::fromLocalFile(QStringLiteral("/pages/"));
    area.showPage(document, settings);
    const auto &context = area.visualView()->input().attachmentContext();
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->rootPath, QStringLiteral("/pages"));
    EXPECT_EQ(context->pageID, document->pageID());
    // Shown again without settings, the same document has no root folder, so the context must be
    // dropped and not kept from the call before.
    area.showPage(document);
    EXPECT_FALSE(area.visualView()->input().attachmentContext().has_value());
}

TEST_F(PageAreaViewTest, ARecentPageComesBackInItsOwnViewAsItWasLeft)
{
    QByteArray long_ = "# Long\n\n";
    for (int n = 0; n < 120; ++n)
        long_ += "Paragraph " + QByteArray::number(n) + " with a few words of text.\n\n";
    auto first = open(long_);
    PageTextView *firstView = area.visualView();
    placeVisualCaret(first->bytes().indexOf("Paragraph 0") + 11);
    firstView->setFocus();
    QTest::keyClicks(firstView, QStringLiteral("!"));
    ASSERT_TRUE(first->bytes().contains("Paragraph 0! with"));
    firstView->verticalScrollBar()->setValue(firstView->verticalScrollBar()->maximum() / 2);
    const int scrolled = firstView->verticalScrollBar()->value();
    // A page too short to scroll would leave 0 here, and the later comparison of scroll positions
    // would hold without showing anything.
    ASSERT_GT(scrolled, 0);

    auto second = open("# Short\n\nAnother page.\n");
    PageTextView *secondView = area.visualView();
    ASSERT_NE(secondView, firstView);
    EXPECT_FALSE(firstView->isVisible());
    EXPECT_EQ(firstView->host(), nullptr); // a hidden page edits nothing

    // Back to the first page: its view, its own edit, its scroll position, nothing shown again.
    QSignalSpy shown(firstView, &PageTextView::textShown);
    area.showPage(first);
    QApplication::processEvents();
    EXPECT_EQ(area.visualView(), firstView);
    EXPECT_TRUE(firstView->isVisible());
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(firstView->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(firstView->cycle().text().string().contains(QStringLiteral("Paragraph 0! with")));
    EXPECT_EQ(firstView->host(), &area.record());

    // A page changed while another was shown comes back in its view with the change.
    area.showPage(second);
    // Replaces the six characters of "# Long" in the document while its view is hidden and has no
    // host. The spy from above is still counting, so the single textShown below belongs to this
    // change.
    first->replace(0, 6, "# Changed", QStringLiteral("Typing"), false);
    area.showPage(first);
    QApplication::processEvents();
    EXPECT_EQ(area.visualView(), firstView);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(firstView->cycle().text().string().startsWith(QStringLiteral("Changed")));

    // The same page opened in a new document is not the kept one.
    area.showPage(makeDocument(first->bytes()));
    QApplication::processEvents();
    // Views are kept for a document object and not for its contents: equal bytes in another
    // PageDocument must not bring back a kept view.
    EXPECT_NE(area.visualView(), firstView);
    EXPECT_NE(area.visualView(), secondView);

    // Nor is a recent render of another document under the same name and revision.
    auto other = makeDocument("# Other\n\nText of another version.\n");
    // Without equal revisions the check below would prove nothing. A stored render is found by
    // name, revision and zoom, and only when all of these agree could the text of the short page
    // be taken for this one.
    ASSERT_EQ(other->revision(), second->revision());
    area.showPage(other);
    QApplication::processEvents();
    EXPECT_TRUE(area.visualView()->cycle().text().string().startsWith(QStringLiteral("Other")));
}

TEST_F(PageAreaViewTest, AJumpScrollsItsPageToTheHeadingOnceAndWaitsForItsPage)
{
    QByteArray bytes = "# Long\n\n";
    for (int n = 0; n < 150; ++n)
        bytes += "Paragraph " + QByteArray::number(n) + " with a few words of text.\n\n";
    bytes += "## Far Heading\n\nThe end.\n";
    auto document = open(bytes);
    QScrollBar *bar = area.visualView()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    QSignalSpy handled(&area, &PageAreaView::jumpHandled);

    // A jump for a page not shown waits.
    area.setJump(PageJump{1, QStringLiteral("far-heading"), 0, false}, QStringLiteral("other.md"));
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(handled.count(), 0);

    area.setJump(PageJump{2, QStringLiteral("far-heading"), 0, false}, document->pageID());
    ASSERT_TRUE(Testing::waitUntil([&] { return handled.count() == 1; }));
    EXPECT_EQ(handled.first().first().toLongLong(), 2);
    EXPECT_GT(bar->value(), bar->maximum() / 2);

    // The same id again is not carried out a second time.
    bar->setValue(0);
    // The id decides whether a jump is new, not its target. The bar was put back to 0 so that a
    // repeated jump would show.
    area.setJump(PageJump{2, QStringLiteral("far-heading"), 0, false}, document->pageID());
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(handled.count(), 1);
}

// What an action arriving on a freshly shown long page left behind, as text.
struct EarlyAction
{
    // Also becomes the name of the test, so it may hold only letters, digits and underscores and
    // must be unique among the rows.
    const char *name;
    // Carries out the action and returns what it left behind. An empty result stands for failure
    // and is rejected by the test, so that two runs failing in this way do not pass as equal.
    std::function<QString(PageAreaView &area, WindowPresentation &presentation, PageDocument &document)> run;
};

// GoogleTest finds this through the namespace of the argument and prints the row's name in its
// messages, where otherwise the raw bytes of the struct would stand.
void PrintTo(const EarlyAction &row, std::ostream *out)
{
    *out << row.name;
}

// Uses the parameter interface and not TestWithParam, which would bring in testing::Test a second
// time beside the one the fixture already derives from.
class PageAreaEarlyActionTest : public PageAreaViewTest, public ::testing::WithParamInterface<EarlyAction>
{
protected:
    // Hides the free function of the same name. The page is long enough not to be written in one
    // go, its emphasis marks make source and rendered positions differ, and "The end." closes it,
    // so finding these words in a text shows that the whole page was rendered.
    static QByteArray longPage()
    {
        QByteArray bytes = "# Long\n\n";
        for (int n = 0; n < 600; ++n)
            bytes += "Paragraph " + QByteArray::number(n) + " with *a few* words of text.\n\n";
        return bytes + "## Far Heading\n\nThe end.\n";
    }

    // Shows a new document of the long page and runs the action at once: while the
    // view is still writing the page, or after it wrote all of it first.
    QString runOnNewPage(bool whole)
    {
        // A page of its own each time: no view or render of the other run is reused.
        const QString name = whole ? QStringLiteral("whole.md") : QStringLiteral("early.md");
        auto document = std::make_shared<PageDocument>(name, QUrl::fromLocalFile(QStringLiteral("/pages/") + name),
                                                       longPage(), environment());
        // The key has to equal the one under which the area looks for a render, with the zoom in
        // thousandths (1.0 becomes 1000). If the area did not find this snapshot, it would start
        // with a partial render and the check for "The end." below would fail.
        if (whole) {
            // Rendered whole before it is shown, as a page that comes back is.
            const RenderKey key{name, document->revision(), std::llround(presentation.zoom() * 1000)};
            // Rendered as the area renders an editable page: diagrams drawn, in their frames.
            PageRenderSettings settings;
            settings.style.drawsDiagrams = true;
            settings.style.diagramChrome = true;
            area.renderScheduler().recent().insert(key, PageSnapshot::render(document->bytes(), document->revision(), settings));
        }
        // In the early run no events are processed between showing the page and the action,
        // because that would give the view time to finish.
        area.showPage(document);
        PageTextView *view = area.visualView();
        if (whole) {
            EXPECT_TRUE(view->cycle().text().string().contains(QStringLiteral("The end.")));
            view->completeMirror();
            QApplication::processEvents();
        } else if (view->isMirrorComplete()) {
            // ADD_FAILURE() and not an ASSERT, which returns without a value and so cannot stand
            // in a function that returns a QString. Either message means that the early run met a
            // finished page and compared nothing of interest.
            ADD_FAILURE() << "the long page was written at once";
        } else if (view->cycle().text().string().contains(QStringLiteral("The end."))) {
            ADD_FAILURE() << "the long page was rendered whole at once";
        }
        const QString outcome = GetParam().run(area, presentation, *document);
        // Whatever happened, the view's document holds the view's text.
        view->completeMirror();
        // Compares the two copies of the text, the one in the widget and the one in the edit
        // cycle, after bringing the paragraph separators to line feeds.
        EXPECT_EQ(view->toPlainText().replace(QChar::ParagraphSeparator, u'\n'), view->cycle().text().string());
        // An action may leave the area in Markdown mode, and the second run has to start in the
        // same mode as the first.
        presentation.setMode(EditorMode::visual);
        return outcome;
    }
};

// Edits, jumps, finds and mode switches that reach a page before its view has written
// all of it give what they give on the whole page.
TEST_P(PageAreaEarlyActionTest, GivesWhatItGivesOnTheWholePage)
{
    const std::string early = runOnNewPage(false).toStdString();
    const std::string whole = runOnNewPage(true).toStdString();
    EXPECT_FALSE(early.empty());
    EXPECT_EQ(early, whole);
}

QString visualCaret(PageAreaView &area)
{
    const QTextCursor cursor = area.visualView()->textCursor();
    // Start and end are equal when nothing is selected: a caret behind the fifth character reads
    // 5-5, a selection of the first three reads 0-3.
    return QStringLiteral("%1-%2").arg(cursor.selectionStart()).arg(cursor.selectionEnd());
}

// Types text into the page's start; on a page still shown by its lead, the keys must
// not have waited for the whole render.
void typeIntoTheStart(PageAreaView &area, const QString &text)
{
    const auto whole = [&] { return area.visualView()->cycle().text().string().contains(u"The end."); };
    // Only a view that lacked the whole text before the keys is held to the check below. On the
    // finished page lead is false and the check does not apply.
    const bool lead = !whole();
    QTest::keyClicks(area.visualView(), text);
    if (lead && whole())
        ADD_FAILURE() << "a key typed in the lead waited for the whole render";
}

// The page as the view shows it once its renders have settled: the document's bytes,
// the view's text, the caret.
QString settledPage(PageAreaView &area, PageDocument &document)
{
    // Both conditions are needed: an edited page can still hold the last words from an earlier
    // render while a newer one is pending, and an idle scheduler alone does not show that the
    // whole text has reached the view.
    if (!Testing::waitUntil([&] {
            return !area.renderScheduler().isPending()
                && area.visualView()->cycle().text().string().contains(u"The end.");
        }))
        return QStringLiteral("the whole render never came");
    return QString::fromUtf8(document.bytes()) + area.visualView()->cycle().text().string() + visualCaret(area);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PageAreaEarlyActionTest,
    ::testing::Values(
        EarlyAction{"typingAtTheStart",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        area.visualView()->setFocus();
                        // Moving right first puts the letters behind the L of the heading, so its
                        // line becomes "# Lxyong".
                        QTest::keyClick(area.visualView(), Qt::Key_Right);
                        QTest::keyClicks(area.visualView(), QStringLiteral("xy"));
                        return QString::fromUtf8(document.bytes());
                    }},
        EarlyAction{"downArrowThenTyping",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        area.visualView()->setFocus();
                        QTest::keyClick(area.visualView(), Qt::Key_Down);
                        QTest::keyClicks(area.visualView(), QStringLiteral("a"));
                        return QString::fromUtf8(document.bytes().left(40)) + visualCaret(area);
                    }},
        EarlyAction{"typingBeforeAnyOtherKey",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        area.visualView()->setFocus();
                        // No key has placed the caret yet, so typing has to begin at the place
                        // where a newly shown page puts it.
                        QTest::keyClicks(area.visualView(), QStringLiteral("ab"));
                        return QString::fromUtf8(document.bytes()) + visualCaret(area);
                    }},
        EarlyAction{"typingThenTheWholeRenderArrives",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        area.visualView()->setFocus();
                        typeIntoTheStart(area, QStringLiteral("ab"));
                        return settledPage(area, document);
                    }},
        EarlyAction{"typingOnAndOffWhileTheWholeRenderComes",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        area.visualView()->setFocus();
                        typeIntoTheStart(area, QStringLiteral("a"));
                        // The pauses spread the four letters over different moments around the
                        // arrival of the whole render. None may be lost, doubled or put elsewhere
                        // when the partial text is exchanged for the whole one.
                        for (const int pause : {0, 30, 150, 5}) {
                            QTest::qWait(pause);
                            QTest::keyClicks(area.visualView(), QStringLiteral("b"));
                        }
                        QString page = settledPage(area, document);
                        // Typed on after the whole render came, the text goes on in place.
                        QTest::keyClicks(area.visualView(), QStringLiteral("c"));
                        // The outcome joins the state before the last letter with the state after
                        // it, so a difference in either one shows.
                        return page + settledPage(area, document);
                    }},
        EarlyAction{"typingThenReturn",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        area.visualView()->setFocus();
                        typeIntoTheStart(area, QStringLiteral("x"));
                        // Return splits the block being typed in, so the partial page has to take
                        // a change of its structure and not only of its text.
                        QTest::keyClick(area.visualView(), Qt::Key_Return);
                        typeIntoTheStart(area, QStringLiteral("y"));
                        return settledPage(area, document);
                    }},
        EarlyAction{"typingThenUndo",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        area.visualView()->setFocus();
                        typeIntoTheStart(area, QStringLiteral("xy"));
                        QTest::keyClick(area.visualView(), Qt::Key_Z, Qt::ControlModifier);
                        return settledPage(area, document);
                    }},
        EarlyAction{"typingThenFindingFarText",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        area.visualView()->setFocus();
                        typeIntoTheStart(area, QStringLiteral("q"));
                        // Paragraph 590 lies near the end of 600, so the search has to reach text
                        // that the view may not hold yet.
                        const bool found = area.visualView()->find(QStringLiteral("Paragraph 590 "));
                        return QString::number(found) + settledPage(area, document);
                    }},
        EarlyAction{"typingBeforeTheLastCharacter",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        area.visualView()->setFocus();
                        // Ctrl+End must reach the real end of the page and not the end of what has
                        // been written so far. One step to the left, the mark goes in before the
                        // full stop, giving "The end!.".
                        QTest::keyClick(area.visualView(), Qt::Key_End, Qt::ControlModifier);
                        QTest::keyClick(area.visualView(), Qt::Key_Left);
                        QTest::keyClicks(area.visualView(), QStringLiteral("!"));
                        return QString::fromUtf8(document.bytes().right(40)) + visualCaret(area);
                    }},
        EarlyAction{"jumpToAFarHeading",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        QSignalSpy handled(&area, &PageAreaView::jumpHandled);
                        static qint64 id = 100; // each jump is carried out once
                        // The static counter goes on over both runs, 101 for the first and 102 for
                        // the second. With a repeated id the area would ignore the second jump and
                        // the wait would run out.
                        area.setJump(PageJump{++id, QStringLiteral("far-heading"), 0, false}, document.pageID());
                        if (!Testing::waitUntil([&] { return handled.count() == 1; }))
                            return QString();
                        // The scroll value itself is compared, so the heading has to land at the
                        // same height in both runs.
                        return QString::number(area.visualView()->verticalScrollBar()->value());
                    }},
        EarlyAction{"findFarText",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &) {
                        const bool found = area.visualView()->find(QStringLiteral("Paragraph 590 "));
                        return QString::number(found) + visualCaret(area);
                    }},
        EarlyAction{"caretPlacedFarInTheSourceComesBack",
                    [](PageAreaView &area, WindowPresentation &presentation, PageDocument &document) {
                        presentation.setMode(EditorMode::markdown);
                        // Four bytes into the word, far down in the page. On the way back the
                        // rendered view must have enough of the page to put the caret there.
                        area.sourceView()->textView()->placeCaret(document.bytes().indexOf("Paragraph 580") + 4);
                        presentation.setMode(EditorMode::visual);
                        return QString::number(area.caretSourceOffset().value_or(-1)) + visualCaret(area);
                    }},
        EarlyAction{"selectAllAndType",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &document) {
                        area.visualView()->setFocus();
                        // The selection has to cover the whole page. Had it taken only the part
                        // written so far, the rest would still stand behind the z in the document.
                        QTest::keyClick(area.visualView(), Qt::Key_A, Qt::ControlModifier);
                        QTest::keyClicks(area.visualView(), QStringLiteral("z"));
                        return QString::fromUtf8(document.bytes()) + visualCaret(area);
                    }},
        EarlyAction{"selectAllAndCopyFromTheMenu",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &) {
                        // Emptied first, so that a copy which does nothing cannot pass with text
                        // that the other run put there.
                        QApplication::clipboard()->clear();
                        area.visualView()->performCommand("selectAll");
                        area.visualView()->performCommand("copy");
                        return QApplication::clipboard()->text() + visualCaret(area);
                    }},
        EarlyAction{"scrollToTheEnd",
                    [](PageAreaView &area, WindowPresentation &, PageDocument &) {
                        QScrollBar *bar = area.visualView()->verticalScrollBar();
                        // The maximum can grow while the page is still being written, so value and
                        // maximum are both read after the action. Asking for a value above 0 rules
                        // out a view that has nothing to scroll.
                        bar->triggerAction(QAbstractSlider::SliderToMaximum);
                        const bool atEnd = bar->value() == bar->maximum() && bar->value() > 0;
                        return QString::number(atEnd)
                            + QString::number(area.visualView()->cycle().text().string().endsWith(u"The end."));
                    }},
        EarlyAction{"sourceEditThenTypingAtTheEnd",
                    [](PageAreaView &area, WindowPresentation &presentation, PageDocument &document) {
                        presentation.setMode(EditorMode::markdown);
                        SourceTextView *source = area.sourceView()->textView();
                        // The source is edited while the rendered view is hidden and perhaps
                        // incomplete. Ctrl+End and the typed w must then work on the text that
                        // already holds the q.
                        source->placeCaret(document.bytes().indexOf("Paragraph 590"));
                        QTest::keyClicks(source, QStringLiteral("q"));
                        presentation.setMode(EditorMode::visual);
                        area.visualView()->setFocus();
                        QTest::keyClick(area.visualView(), Qt::Key_End, Qt::ControlModifier);
                        QTest::keyClicks(area.visualView(), QStringLiteral("w"));
                        return QString::fromUtf8(document.bytes().right(400)) + visualCaret(area);
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PageAreaViewTest, PageThatIsNotUtf8ShowsOnlyAsItsSourceAndIsEditedByteForByte)
{
    // In UTF-8 the byte E9 opens a sequence of three bytes and needs a continuation byte next. The
    // space that follows it makes the page invalid.
    const QByteArray bytes("caf\xe9 menu\n");
    auto document = open(bytes);

    EXPECT_FALSE(area.visualView()->isVisible());
    EXPECT_TRUE(area.sourceView()->isVisible());
    EXPECT_TRUE(area.sourceView()->isShowingUnreadableBytes());
    EXPECT_TRUE(area.visualView()->cycle().text().string().isEmpty()); // never rendered
    presentation.setMode(EditorMode::markdown);
    presentation.setIsSideBySide(true);
    EXPECT_FALSE(area.visualView()->isVisible());
    presentation.setMode(EditorMode::visual);
    EXPECT_TRUE(area.sourceView()->isVisible());

    // Typed text goes in where the caret is; the byte that is not UTF-8 stays itself.
    area.sourceView()->textView()->placeCaret(bytes.indexOf(" menu"));
    area.sourceView()->textView()->setFocus();
    QTest::keyClicks(area.sourceView()->textView(), QStringLiteral("s"));
    EXPECT_EQ(document->bytes(), QByteArray("caf\xe9s menu\n"));
    // Fixing the page does not switch its views while it is shown.
    area.sourceView()->textView()->placeCaret(4);
    // The caret at 4 is right behind the E9 at index 3, so Backspace removes that one byte. From
    // then on the page is valid UTF-8 and the mode is visual, yet the choice of views made when
    // the page was shown stays.
    QTest::keyClick(area.sourceView()->textView(), Qt::Key_Backspace);
    EXPECT_EQ(document->bytes(), QByteArray("cafs menu\n"));
    EXPECT_FALSE(area.visualView()->isVisible());
}

TEST_F(PageAreaViewTest, PageOutsideTheFolderIsReadOnlyUnderItsBanner)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString reason;
    };
    const Case cases[] = {
        {"outside the folder", QByteArray("linked page\n"), QStringLiteral("Linked from outside.")},
        {"outside the folder, not UTF-8", QByteArray("caf\xe9\n"), QStringLiteral("Linked from outside.")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        auto document = makeDocument(test.bytes);
        document->setReadOnlyReason(test.reason);
        area.showPage(document);
        QApplication::processEvents();

        ASSERT_TRUE(banner()->isVisible());
        EXPECT_EQ(banner()->text(), test.reason);
        area.visualView()->setFocus();
        // The keys are sent straight to each view, whether or not it is shown, so a hidden view
        // must leave the document alone too.
        QTest::keyClicks(area.visualView(), QStringLiteral("xyz"));
        presentation.setMode(EditorMode::markdown);
        QTest::keyClicks(area.sourceView()->textView(), QStringLiteral("xyz"));
        presentation.setMode(EditorMode::visual);
        EXPECT_EQ(document->bytes(), test.bytes);
    }

    open("fine\n");
    EXPECT_FALSE(banner()->isVisible());
}

TEST_F(PageAreaViewTest, DividerStopsAtItsClamps)
{
    presentation.setMode(EditorMode::markdown);
    presentation.setIsSideBySide(true);
    open("# Title\n");
    // Handle 0 of a QSplitter is always hidden; handle 1 is the one between the source and the
    // preview.
    QSplitterHandle *handle = area.splitter()->handle(1);
    ASSERT_NE(handle, nullptr);
    const auto sourceShare = [&] {
        const QList<int> sizes = area.splitter()->sizes();
        // Sizes are whole pixels and the panes share what the handle leaves, so the measured share
        // is compared within 0.01 while the stored fraction is checked more closely.
        return double(sizes[0]) / (sizes[0] + sizes[1]);
    };
    EXPECT_NEAR(sourceShare(), 0.5, 0.01);

    // Dragged far to the left, the divider stays at 30 % of the width.
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // The pointer moves by the full width of the area, far past the limit, so the result is the
    // clamp and not a measured distance.
    QTest::mouseMove(handle, start - QPoint(area.width(), 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start - QPoint(area.width(), 0));
    EXPECT_DOUBLE_EQ(presentation.splitFraction(), 0.3);
    EXPECT_NEAR(sourceShare(), 0.3, 0.01);

    // The keys step by 0.05 and stop at 70 %.
    for (int press = 0; press < 12; ++press)
        QTest::keyClick(handle, Qt::Key_Right);
    // Twelve steps of 0.05 would lead from 0.3 to 0.9. The limit is reached after eight, and the
    // other four must not add up behind it: a single step back gives 0.65 at once.
    EXPECT_DOUBLE_EQ(presentation.splitFraction(), 0.7);
    EXPECT_NEAR(sourceShare(), 0.7, 0.01);
    QTest::keyClick(handle, Qt::Key_Left);
    EXPECT_NEAR(presentation.splitFraction(), 0.65, 1e-9);
}

TEST_F(PageAreaViewTest, HeaderShowsThePagesPlace)
{
    PageLocation location;
    location.id = QStringLiteral("a/b/c/d/p.md");
    location.title = QStringLiteral("Page");
    location.breadcrumbs = {PageLocation::Crumb::documentation(QStringLiteral("Docs")),
                            PageLocation::Crumb::section(QStringLiteral("a"), QStringLiteral("A")),
                            PageLocation::Crumb::ellipsis(),
                            PageLocation::Crumb::section(QStringLiteral("a/b/c/d"), QStringLiteral("D"))};
    // The crumbs and the title are joined by ›, and the ellipsis crumb reads …. Without a location
    // the text is made from the page id, whose folders become the parts and whose .md ending is
    // dropped.
    EXPECT_EQ(PageAreaView::headerText(location, location.id), QStringLiteral("Docs › A › … › D › Page"));
    EXPECT_EQ(PageAreaView::headerText(std::nullopt, QStringLiteral("guide/setup/install.md")),
              QStringLiteral("guide › setup › install"));
    EXPECT_EQ(PageAreaView::headerText(std::nullopt, QStringLiteral("new-page:6F9619FF-8B86-D011-B42D-00C04FC964FF")),
              QStringLiteral("Untitled"));

    // The page's own location only: one for another id falls back to the page id.
    auto document = makeDocument("# Install\n");
    document->setPageID(QStringLiteral("guide/install.md"));
    area.showPage(document, {}, location);
    auto *header = area.findChild<QLabel *>(QStringLiteral("pageAreaHeader"));
    EXPECT_EQ(header->text(), QStringLiteral("guide › install"));
    location.id = QStringLiteral("guide/install.md");
    area.setLocation(location);
    EXPECT_EQ(header->text(), QStringLiteral("Docs › A › … › D › Page"));
}

TEST_F(PageAreaViewTest, SideBySidePanesScrollTogetherWhileSwitchedOn)
{
    QByteArray page = "# Title\n\n";
    for (int n = 0; n < 120; ++n)
        page += "Paragraph " + QByteArray::number(n) + " with a few words of text.\n\n";
    open(page);
    presentation.setMode(EditorMode::markdown);
    presentation.setIsSideBySide(true);
    for (int n = 0; n < 5; ++n)
        QApplication::processEvents();
    SourceTextView *source = area.sourceView()->textView();
    PageTextView *preview = area.visualView();
    const QList<qsizetype> anchors = PageViewport::of(preview).anchors().offsets();
    // About one anchor for each of the 120 paragraphs is needed. With only a handful, both panes
    // could name the same anchor while standing far apart.
    ASSERT_GT(anchors.size(), 100);

    source->verticalScrollBar()->setValue(source->verticalScrollBar()->maximum() / 2);
    const int sourceTop = source->verticalScrollBar()->value();
    // Both panes are asked for their top against the same anchors, so equal source offsets mean
    // the same block. The fractions within it are not compared.
    const auto sourceAnchor = source->visibleTopAnchor(anchors);
    const auto previewAnchor = PageViewport::of(preview).topScrollAnchor();
    ASSERT_TRUE(sourceAnchor && previewAnchor);
    EXPECT_GT(preview->verticalScrollBar()->value(), 0);
    EXPECT_EQ(previewAnchor->sourceOffset, sourceAnchor->sourceOffset);
    EXPECT_EQ(source->verticalScrollBar()->value(), sourceTop); // no bounce

    area.setScrollTogether(false);
    // This value is above 0 by the check before, so a preview still following the source to its
    // start would show as a change.
    const int previewTop = preview->verticalScrollBar()->value();
    source->verticalScrollBar()->setValue(0);
    EXPECT_EQ(preview->verticalScrollBar()->value(), previewTop);
}

TEST_F(PageAreaViewTest, LinkTargetsAreOfferedInTheSourceUntilAnotherPageIsShown)
{
    const std::shared_ptr<PageDocument> document = open("Text\n");
    presentation.setMode(EditorMode::markdown);
    QApplication::processEvents();
    LinkTargets targets;
    targets.pages = {{QStringLiteral("guide.md"), QStringLiteral("Guide"), QString(), QStringLiteral("../guide.md")}};
    targets.headings = {{QStringLiteral("guide.md"), QStringLiteral("Guide"), QStringLiteral("Setup"),
                         QStringLiteral("setup"), QStringLiteral("../guide.md#setup"), 1, 1}};
    area.setLinkTargets(targets);

    SourceTextView *source = area.sourceView()->textView();
    source->setFocus();
    QTextCursor cursor = source->textCursor();
    cursor.movePosition(QTextCursor::End);
    source->setTextCursor(cursor);
    // The typed part "set" fits the heading Setup and not the page Guide, so a single entry is
    // offered, and its path carries the fragment of the heading.
    QTest::keyClicks(source, QStringLiteral("[a](set"));
    ASSERT_TRUE(source->isCompletionShown());
    ASSERT_EQ(source->completionPopup()->items().size(), 1);
    EXPECT_EQ(source->completionPopup()->items().first().path, QStringLiteral("../guide.md#setup"));

    area.showPage(document); // the same page again keeps its targets
    EXPECT_EQ(area.linkTargets(), targets);
    // The paths of the targets are relative to the page they were made for, so they must not be
    // offered in the next one.
    area.showPage(std::make_shared<PageDocument>(QStringLiteral("other.md"),
                                                 QUrl::fromLocalFile(QStringLiteral("/pages/other.md")),
                                                 QByteArray("Other\n"), environment()));
    EXPECT_EQ(area.linkTargets(), LinkTargets());
}

TEST_F(PageAreaViewTest, CrumbsOfAKnownPlaceAreLinksAndTheEllipsisIsNot)
{
    PageLocation location;
    location.id = QStringLiteral("page.md");
    location.title = QStringLiteral("Page");
    location.breadcrumbs = {PageLocation::Crumb::documentation(QStringLiteral("Docs")),
                            PageLocation::Crumb::section(QStringLiteral("a"), QStringLiteral("A")),
                            PageLocation::Crumb::ellipsis(),
                            PageLocation::Crumb::section(QStringLiteral("a/b/c/d"), QStringLiteral("D"))};
    // The id of the location has to match the page id of the document. Otherwise the plain header
    // would stand in and the crumbs would stay hidden.
    area.showPage(makeDocument("Text\n"), {}, location);
    QApplication::processEvents();
    auto *crumbs = area.findChild<QWidget *>(QStringLiteral("pageBreadcrumbs"));
    ASSERT_NE(crumbs, nullptr);
    EXPECT_TRUE(crumbs->isVisible());
    EXPECT_FALSE(area.findChild<QLabel *>(QStringLiteral("pageAreaHeader"))->isVisible());

    QStringList links;
    for (QToolButton *button : crumbs->findChildren<QToolButton *>())
        links.append(button->text());
    EXPECT_EQ(links, (QStringList{QStringLiteral("Docs"), QStringLiteral("A"), QStringLiteral("D")}));

    std::optional<PageLocation::Crumb> clicked;
    QObject::connect(&area, &PageAreaView::crumbActivated,
                     [&](const PageLocation::Crumb &crumb, Qt::KeyboardModifiers) { clicked = crumb; });
    // The ellipsis has no button, so the third button belongs to the fourth crumb.
    crumbs->findChildren<QToolButton *>().at(2)->click();
    EXPECT_EQ(clicked, location.breadcrumbs[3]);

    // Without a location the plain header stands in.
    area.setLocation(std::nullopt);
    EXPECT_FALSE(crumbs->isVisible());
    EXPECT_TRUE(area.findChild<QLabel *>(QStringLiteral("pageAreaHeader"))->isVisible());
}

TEST_F(PageAreaViewTest, AnOpeningPageShowsTheLoadingViewUntilItsDocumentArrives)
{
    open("First\n");
    // The earlier page is let go as soon as loading starts, so document() is null until the next
    // showPage() and callers have to expect that.
    area.showLoading(QStringLiteral("Second"));
    EXPECT_TRUE(area.loadingView()->isVisible());
    EXPECT_EQ(area.document(), nullptr);
    EXPECT_FALSE(area.splitter()->isVisible());

    open("Second\n");
    EXPECT_FALSE(area.loadingView()->isVisible());
    EXPECT_TRUE(area.splitter()->isVisible());
    // isVisible() also depends on the parents, so the view's own state is checked as well.
    EXPECT_FALSE(area.loadingView()->isShown());
}

TEST_F(PageAreaViewTest, ASectionWithoutItsOwnPageListsItsEntries)
{
    TreeNode page;
    page.id = QStringLiteral("guide/install.md");
    page.title = QStringLiteral("Install");
    TreeNode folder;
    folder.id = QStringLiteral("guide/more");
    folder.kind = TreeNode::Kind::section;
    folder.title = QStringLiteral("More");
    PageLocation location;
    location.id = QStringLiteral("guide");
    location.title = QStringLiteral("Guide");
    location.breadcrumbs = {PageLocation::Crumb::documentation(QStringLiteral("Docs"))};
    location.index = QList<TreeNode>{page, folder};

    area.showSection(location);
    auto *index = area.findChild<QWidget *>(QStringLiteral("sectionIndex"));
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->isVisible());
    // There is one button for each entry, in the order of the list. A click reports the id of the
    // entry, and a folder is activated in the same way as a page.
    const QList<QToolButton *> rows = index->findChildren<QToolButton *>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->text(), QStringLiteral("Install"));
    QString activated;
    QObject::connect(&area, &PageAreaView::entryActivated,
                     [&](const QString &id, Qt::KeyboardModifiers) { activated = id; });
    rows[1]->click();
    EXPECT_EQ(activated, QStringLiteral("guide/more"));

    // An empty list still shows the index, now with a message that names the section. The old
    // buttons must be gone from the widget as soon as showSection() returns, so the pointers in
    // rows are not to be used after this.
    location.index = QList<TreeNode>();
    area.showSection(location);
    EXPECT_TRUE(index->findChildren<QToolButton *>().isEmpty());
    QStringList texts;
    for (QLabel *label : index->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("No pages in Guide yet")));

    open("Text\n");
    EXPECT_FALSE(index->isVisible());
}

} // namespace
} // namespace Tarvel
