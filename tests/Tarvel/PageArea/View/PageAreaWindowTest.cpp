#include "App/View/GuideWindowTest.h"

#include "Preview/View/PageTextView.h"
#include "Preview/View/PageViewport.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceTextView.h"
#include "Tarvel/Commands/CommandID.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/Inspector/View/ExpandedTableOverlay.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/State/AppSettings.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray longPage()
{
    QByteArray page = "# Long Read\n\n";
    for (int n = 0; n < 400; ++n)
        page += "Paragraph " + QByteArray::number(n) + " goes on with a few more words.\n\n";
    return page;
}

// The number of the paragraph of longPage() an offset lies in.
int paragraphAt(qint64 offset)
{
    static const QByteArray page = longPage();
    const qsizetype start = page.lastIndexOf("Paragraph ", std::max<qint64>(offset, 0) + 10);
    return start < 0 ? -1 : page.mid(start + 10, 4).split(' ').value(0).toInt();
}

// The real window over the guide folder, driven by its shortcuts, with the page area
// of the program (rendered page and source editor).
class PageAreaWindowTest : public GuideWindowTest
{
protected:
    void SetUp() override
    {
        GuideWindowTest::SetUp();
        writeText(page(QStringLiteral("long.md")), longPage());
    }

    // Launches on the guide, or with restoring true on the last session's windows.
    DocumentationWindow *launch(bool restoring = false)
    {
        Application::Options options;
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        options.windowFactory = std::make_unique<DocumentationWindowMaker>(nullptr, std::make_shared<EditorColumns>());
        app = std::make_unique<Application>(std::move(options));
        DocumentationWindow *window = nullptr;
        if (restoring) {
            app->launch(std::nullopt);
            waitForCondition([&] {
                window = qobject_cast<DocumentationWindow *>(visibleWindow(QStringLiteral("documentationWindow")));
                return window && window->shownDocument();
            });
        } else {
            window = launchOnGuide();
        }
        if (!window)
            return nullptr;
        window->resize(1400, 850);
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        return window;
    }

    static PageAreaView *area(DocumentationWindow *window) { return window->findChild<PageAreaView *>(); }
    static bool showsSplit(PageAreaView *pages)
    {
        return pages->sourceView()->isVisible() && pages->visualView()->isVisible();
    }

    // Presses the command's shortcut in the window, as the user does.
    static void press(DocumentationWindow *window, CommandID::Case id)
    {
        QAction *action = window->commandAction(id);
        ASSERT_NE(action, nullptr);
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keySequence(target, action->shortcut());
        for (int round = 0; round < 4; ++round)
            QApplication::processEvents();
    }

    bool open(DocumentationWindow *window, const QString &pageID)
    {
        window->navigation()->navigate(pageID);
        return waitForCondition([&] { return shows(window, pageID); });
    }

    static void settle()
    {
        for (int round = 0; round < 8; ++round)
            QApplication::processEvents();
    }
};

TEST_F(PageAreaWindowTest, TheSplitBelongsToMarkdownModeAndTheOtherModesShowOnePage)
{
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(open(window, QStringLiteral("install.md")));
    PageAreaView *pages = area(window);
    ASSERT_NE(pages, nullptr);

    press(window, CommandID::markdown);
    press(window, CommandID::sideBySide);
    ASSERT_TRUE(showsSplit(pages));
    EXPECT_TRUE(pages->scrollTogetherSwitch()->isVisible());

    // Visual and preview show the rendered page alone; the preference stays for later.
    for (const CommandID::Case mode : {CommandID::visual, CommandID::preview}) {
        press(window, mode);
        EXPECT_FALSE(showsSplit(pages));
        EXPECT_FALSE(pages->sourceView()->isVisible());
        EXPECT_TRUE(pages->visualView()->isVisible());
        EXPECT_TRUE(window->presentation()->isSideBySide());
    }
    // Preview is read: typing there changes nothing.
    pages->visualView()->setFocus();
    QTest::keyClicks(pages->visualView(), QStringLiteral("zz"));
    EXPECT_EQ(window->shownDocument()->bytes(), installBytes);

    // Back in Markdown the split returns, and only its source takes typing.
    press(window, CommandID::markdown);
    ASSERT_TRUE(showsSplit(pages));
    pages->visualView()->setFocus();
    QTest::keyClicks(pages->visualView(), QStringLiteral("zz"));
    EXPECT_EQ(window->shownDocument()->bytes(), installBytes);
    SourceTextView *source = pages->sourceView()->textView();
    source->setFocus();
    source->placeCaret(2);
    QTest::keyClicks(source, QStringLiteral("How to "));
    EXPECT_EQ(window->shownDocument()->bytes(), "# How to Install\n\nRun the installer.\n");
    // The window's own way out: the same command switches the split off.
    press(window, CommandID::sideBySide);
    EXPECT_FALSE(showsSplit(pages));
    ASSERT_TRUE(waitForCondition(
        [&] { return readFile(page(QStringLiteral("install.md"))) == "# How to Install\n\nRun the installer.\n"; },
        5000));
}

TEST_F(PageAreaWindowTest, TheReadingPlaceSurvivesModeSwitchesHistoryAndARestart)
{
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(open(window, QStringLiteral("long.md")));
    PageAreaView *pages = area(window);
    const QByteArray bytes = longPage();
    settle();

    // Read down to paragraph 250 of the rendered page, then look at its Markdown.
    PageViewport::of(pages->visualView()).scrollToSourceOffset(bytes.indexOf("Paragraph 250 "));
    ASSERT_TRUE(waitForCondition([&] {
        return window->presentation()->currentSourceOffset()
            && paragraphAt(*window->presentation()->currentSourceOffset()) == 250;
    }));
    press(window, CommandID::markdown);
    settle();
    SourceTextView *source = pages->sourceView()->textView();
    EXPECT_NEAR(paragraphAt(source->topByteOffset()), 250, 1);

    // Read on in the source to paragraph 300 and go back to the rendered page.
    source->scrollByteOffsetToTop(bytes.indexOf("Paragraph 300 "));
    settle();
    press(window, CommandID::visual);
    settle();
    const std::optional<qsizetype> top = PageViewport::of(pages->visualView()).topSourceOffset();
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(paragraphAt(*top), 300, 1);

    // A jump to the top records the place; Back returns to it.
    ASSERT_TRUE(waitForCondition([&] {
        return window->presentation()->topSourceOffset && paragraphAt(*window->presentation()->topSourceOffset) >= 299;
    }));
    window->navigation()->jump(std::nullopt, 0, window->presentation()->topSourceOffset, false);
    ASSERT_TRUE(waitForCondition([&] { return !window->navigation()->jumpRequest().has_value(); }));
    settle();
    EXPECT_LT(paragraphAt(PageViewport::of(pages->visualView()).topSourceOffset().value_or(0)), 5);
    ASSERT_FALSE(window->navigation()->backStack().isEmpty());
    press(window, CommandID::back);
    ASSERT_TRUE(waitForCondition([&] { return !window->navigation()->jumpRequest().has_value(); }));
    settle();
    EXPECT_NEAR(paragraphAt(PageViewport::of(pages->visualView()).topSourceOffset().value_or(0)), 300, 1);

    // The next launch opens the page where it was being read.
    ASSERT_TRUE(waitForCondition([&] {
        return window->presentation()->currentSourceOffset()
            && paragraphAt(*window->presentation()->currentSourceOffset()) >= 299;
    }));
    QTest::qWait(50);
    ASSERT_NO_FATAL_FAILURE(quitAndTearDown());
    window = launch(true);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitForCondition([&] { return shows(window, QStringLiteral("long.md")); }));
    ASSERT_TRUE(waitForCondition([&] { return !window->navigation()->jumpRequest().has_value(); }));
    settle();
    EXPECT_NEAR(paragraphAt(PageViewport::of(area(window)->visualView()).topSourceOffset().value_or(0)), 300, 1);
}

TEST_F(PageAreaWindowTest, APageThatIsNotUtf8OpensAsItsSourceAndOnlyTheTypedBytesChange)
{
    const QByteArray latin = "# Caf\xe9\n\nMen\xfc of the day.\n";
    writeText(page(QStringLiteral("latin.md")), latin);
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(open(window, QStringLiteral("latin.md")));
    PageAreaView *pages = area(window);
    settle();
    EXPECT_TRUE(pages->sourceView()->isVisible());
    EXPECT_FALSE(pages->visualView()->isVisible());
    EXPECT_TRUE(pages->sourceView()->isShowingUnreadableBytes());
    bool bannerShown = false;
    for (QLabel *label : pages->sourceView()->findChildren<QLabel *>())
        bannerShown = bannerShown || (label->isVisible() && label->text().startsWith(QStringLiteral("This file isn’t valid UTF-8")));
    EXPECT_TRUE(bannerShown);

    SourceTextView *source = pages->sourceView()->textView();
    source->setFocus();
    source->placeCaret(latin.indexOf(" of the day"));
    QTest::keyClicks(source, QStringLiteral(" and drinks"));
    const QByteArray expected = "# Caf\xe9\n\nMen\xfc and drinks of the day.\n";
    EXPECT_EQ(window->shownDocument()->bytes(), expected);
    ASSERT_TRUE(waitForCondition([&] { return readFile(page(QStringLiteral("latin.md"))) == expected; }, 5000));
}

TEST_F(PageAreaWindowTest, APageNestedTooDeepToReadRenderedOpensInMarkdownAndSaysWhy)
{
    const QByteArray deep = "# Deep\n\n" + QByteArray("- ").repeated(100000) + "bottom\n\nAfter the list.\n";
    writeText(page(QStringLiteral("deep.md")), deep);
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(open(window, QStringLiteral("deep.md")));
    PageAreaView *pages = area(window);
    settle();
    EXPECT_TRUE(pages->sourceView()->isVisible());
    EXPECT_FALSE(pages->visualView()->isVisible());
    auto *banner = pages->findChild<QLabel *>(QStringLiteral("pageAreaReadOnlyBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->text().contains(QStringLiteral("too deep to show as a page"))) << banner->text().toStdString();
    EXPECT_TRUE(pages->sourceView()->textView()->toPlainText().endsWith(QStringLiteral("After the list.\n")));

    // Its source is edited as any page's.
    SourceTextView *source = pages->sourceView()->textView();
    source->setFocus();
    source->placeCaret(deep.indexOf("After"));
    QTest::keyClicks(source, QStringLiteral("Text "));
    EXPECT_EQ(window->shownDocument()->bytes(), QByteArray(deep).insert(deep.indexOf("After"), "Text "));
    // Another page shows rendered again, the banner gone.
    ASSERT_TRUE(open(window, QStringLiteral("install.md")));
    settle();
    EXPECT_TRUE(pages->visualView()->isVisible());
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(PageAreaWindowTest, NewWindowsOpenInTheDefaultModeAndRestoredOnesKeepTheirOwn)
{
    AppSettings(settings.get(), QStringLiteral("tarvel")).setDefaultMode(EditorMode::markdown);
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->presentation()->mode(), EditorMode::markdown);
    EXPECT_TRUE(area(window)->sourceView()->isVisible());
    EXPECT_FALSE(area(window)->visualView()->isVisible());
    press(window, CommandID::preview);
    ASSERT_EQ(window->presentation()->mode(), EditorMode::preview);
    ASSERT_NO_FATAL_FAILURE(quitAndTearDown());

    window = launch(true);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->presentation()->mode(), EditorMode::preview);
}

// A long page opened in Markdown mode: its rendered view, not shown, is not written
// while the source is typed in, only once the source is left alone; the keys go into
// the source, the bytes reach the disk, and switching to the rendered page (before
// that pause or after it) shows the page with what was typed.
TEST_F(PageAreaWindowTest, ALongPageTypedInMarkdownShowsTheTypedTextWhenSwitchedToVisual)
{
    QByteArray bytes = "# Big Read\n\n";
    for (int n = 0; n < 4000; ++n)
        bytes += "Paragraph " + QByteArray::number(n) + " goes on with a few more words.\n\n";
    for (const QString &name : {QStringLiteral("big1.md"), QStringLiteral("big2.md")})
        writeText(page(name), bytes);
    AppSettings(settings.get(), QStringLiteral("tarvel")).setDefaultMode(EditorMode::markdown);
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    PageAreaView *pages = area(window);
    const auto visualHolds = [&](const QString &text) {
        return pages->visualView()->cycle().text().string().contains(text)
            || pages->visualView()->document()->toPlainText().contains(text);
    };
    for (const bool leftAlone : {false, true}) {
        SCOPED_TRACE(leftAlone ? "switched after a pause" : "switched at once");
        const QString name = leftAlone ? QStringLiteral("big2.md") : QStringLiteral("big1.md");
        // what is typed differs from page to page: the view of the page before stays
        const QString typed = leftAlone ? QStringLiteral(" and later") : QStringLiteral(" and beyond");
        if (window->presentation()->mode() != EditorMode::markdown)
            press(window, CommandID::markdown);
        ASSERT_TRUE(open(window, name));
        settle();
        ASSERT_TRUE(pages->sourceView()->isVisible());
        EXPECT_FALSE(pages->visualView()->isVisible());
        EXPECT_FALSE(visualHolds(QStringLiteral("Paragraph 3000 goes on")));

        // Typed deep in the page, in two places far apart.
        SourceTextView *source = pages->sourceView()->textView();
        source->setFocus();
        const qsizetype deep = bytes.indexOf("Paragraph 3000 ") + 14;
        source->placeCaret(deep);
        QTest::keyClicks(source, typed);
        source->placeCaret(bytes.indexOf("Paragraph 10 ") + 12);
        QTest::keyClicks(source, QStringLiteral(" early"));
        QByteArray expected = bytes;
        expected.insert(deep, typed.toUtf8());
        expected.insert(bytes.indexOf("Paragraph 10 ") + 12, " early");
        EXPECT_EQ(window->shownDocument()->bytes(), expected);
        EXPECT_FALSE(visualHolds(QStringLiteral("Paragraph 3000") + typed));
        ASSERT_TRUE(waitForCondition([&] { return readFile(page(name)) == expected; }, 5000));
        if (leftAlone)
            EXPECT_TRUE(waitForCondition([&] { return visualHolds(QStringLiteral("Paragraph 3000") + typed); }, 10000));

        press(window, CommandID::visual);
        settle();
        ASSERT_TRUE(pages->visualView()->isVisible());
        pages->visualView()->completeMirror();
        const QString shown = pages->visualView()->document()->toPlainText();
        EXPECT_TRUE(shown.contains(QStringLiteral("Paragraph 3000") + typed + QStringLiteral(" goes on")));
        EXPECT_TRUE(shown.contains(QStringLiteral("Paragraph 10 early goes on")));
        EXPECT_TRUE(shown.contains(QStringLiteral("Paragraph 3999 goes on")));
        // The rendered page edits the page from here.
        const qsizetype at = shown.indexOf(QStringLiteral("Paragraph 3999 goes on")) + 14;
        QTextCursor cursor = pages->visualView()->textCursor();
        cursor.setPosition(int(at));
        pages->visualView()->setTextCursor(cursor);
        pages->visualView()->setFocus();
        QTest::keyClicks(pages->visualView(), QStringLiteral("!"));
        expected.insert(expected.indexOf("Paragraph 3999 ") + 14, "!");
        EXPECT_EQ(window->shownDocument()->bytes(), expected);
    }
}

// A long page opened in Markdown mode whose hidden rendered view is being written:
// while keys come into the source no slice of that writing runs, between bursts it
// goes on, and a switch right after continuous typing shows what was typed, with
// the bytes on disk.
TEST_F(PageAreaWindowTest, ALongPageTypedInMarkdownContinuouslyShowsTheTypedTextWhenSwitchedAtOnce)
{
    QByteArray bytes = "# Huge Read\n\n";
    for (int n = 0; n < 12000; ++n)
        bytes += "Paragraph " + QByteArray::number(n) + " goes on with a few more words.\n\n";
    writeText(page(QStringLiteral("huge.md")), bytes);
    AppSettings(settings.get(), QStringLiteral("tarvel")).setDefaultMode(EditorMode::markdown);
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(open(window, QStringLiteral("huge.md")));
    PageAreaView *pages = area(window);
    // What of the page the hidden view holds: its text and its document.
    const auto written = [&] {
        return std::pair{pages->visualView()->cycle().text().length(), pages->visualView()->document()->characterCount()};
    };
    ASSERT_TRUE(waitForCondition([&] { return written().second > 1000; }, 20000));

    SourceTextView *source = pages->sourceView()->textView();
    source->setFocus();
    QByteArray expected = bytes;
    // Returns what the hidden view held once the first key was in.
    const auto typeAt = [&](const QByteArray &before, const QString &text) {
        const qsizetype at = expected.indexOf(before) + before.size();
        source->placeCaret(at);
        QTest::keyClick(source, text.at(0).toLatin1());
        const auto held = written();
        // a key every 40 ms: the source is never left alone meanwhile
        QTest::keyClicks(source, text.mid(1), Qt::NoModifier, 40);
        expected.insert(at, text.toUtf8());
        return held;
    };
    const bool wasComplete = pages->visualView()->isMirrorComplete();
    const auto before = typeAt("Paragraph 9000", QStringLiteral(" and on"));
    EXPECT_EQ(window->shownDocument()->bytes(), expected);
    if (!wasComplete) {
        EXPECT_EQ(written(), before);
        // Left alone, the view is written on.
        EXPECT_TRUE(waitForCondition([&] { return written() != before; }, 5000));
    }

    typeAt("Paragraph 11999", QStringLiteral(" at last"));
    press(window, CommandID::visual);
    ASSERT_TRUE(pages->visualView()->isVisible());
    pages->visualView()->completeMirror();
    const QString shown = pages->visualView()->document()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Paragraph 9000 and on goes on")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Paragraph 11999 at last goes on")));
    EXPECT_EQ(window->shownDocument()->bytes(), expected);
    EXPECT_TRUE(waitForCondition([&] { return readFile(page(QStringLiteral("huge.md"))) == expected; }, 5000));
}

// The table at the source's caret (what Expand Table acts on) is found on a page
// opened in Markdown mode, whose rendered view is not written.
TEST_F(PageAreaWindowTest, TheTableAtTheSourceCaretIsCurrentOnAPageOpenedInMarkdown)
{
    const QByteArray bytes = "# Tables\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nBetween.\n\n"
                             "| c | d |\n|---|---|\n| 3 | 4 |\n\nAfter.\n";
    writeText(page(QStringLiteral("tables.md")), bytes);
    AppSettings(settings.get(), QStringLiteral("tarvel")).setDefaultMode(EditorMode::markdown);
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(open(window, QStringLiteral("tables.md")));
    SourceTextView *source = area(window)->sourceView()->textView();
    source->setFocus();
    const struct
    {
        QByteArray before;
        std::optional<qint64> table;
    } rows[] = {{"| 3 |", 1}, {"Between", std::nullopt}, {"| 1 |", 0}};
    for (const auto &row : rows) {
        source->placeCaret(bytes.indexOf(row.before) + 2);
        EXPECT_TRUE(waitForCondition([&] { return ExpandedTableOverlay::tableAtCaret(*area(window)) == row.table; }))
            << row.before.constData();
    }
}

TEST_F(PageAreaWindowTest, APageTooLargeToOpenSaysSoInsteadOfShowingNothing)
{
    {
        QFile big(page(QStringLiteral("big.md")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray(1023, 'x') + '\n';
        for (qint64 written = 0; written <= CoordinatedPageWriter::maximumPageSize; written += line.size())
            big.write(line);
    }
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    window->navigation()->navigate(QStringLiteral("big.md"));
    QLabel *message = area(window)->unreadableLabel();
    ASSERT_TRUE(waitForCondition([&] { return message->isVisible(); }));
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("This page can’t be read.")));
    EXPECT_TRUE(message->text().contains(QStringLiteral("larger than the 64"))) << message->text().toStdString();

    // Another page shows as usual afterwards.
    ASSERT_TRUE(open(window, QStringLiteral("install.md")));
    EXPECT_FALSE(message->isVisible());
    EXPECT_TRUE(area(window)->visualView()->isVisible());
}

} // namespace
} // namespace Tarvel
