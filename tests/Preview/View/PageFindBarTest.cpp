/*
 * Drives a find bar attached to a page text view whose source bytes sit in an in-memory host.
 * Queries go in through the bar's query field, and the outcome is read from the view's selection
 * and the bar's status text. Replacements are checked one layer further down, in the host's bytes
 * and the edits reported to it. The page must be shown before the bar is attached, which the
 * fixture's constructor does.
 */
#include "Preview/View/PageFindBar.h"

#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/DocumentMirror.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/ShownPage.h"
#include "SourceEditor/FindBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

struct ShownPage
{
    explicit ShownPage(const QByteArray &bytes) : host(bytes)
    {
        Testing::showHostedPage(view, host);
        bar = PageFindBar::attach(&view);
    }
    QString shown() const { return DocumentMirror::plainText(*view.document()); }
    QString selected() const { return view.textCursor().selectedText(); }
    QPushButton *button(const char *name) const { return bar->findChild<QPushButton *>(QString::fromLatin1(name)); }

    // Declared before the view, so the view that shows this host is destroyed first.
    MemoryPageHost host;
    PageTextView view;
    FindBar *bar = nullptr;
};

// The page is searched as shown: no Markdown markers, and a match may run across styles.
TEST(PageFindBar, FindsTheShownTextNotTheMarkdown)
{
    ShownPage page("# Guide\n\nUse the **install** tool, then *install* again.\n");
    ASSERT_NE(page.bar, nullptr);
    page.bar->showFind();
    QTest::keyClicks(page.bar->queryField(), QStringLiteral("install"));
    EXPECT_EQ(page.selected(), QStringLiteral("install"));
    EXPECT_EQ(page.bar->statusText(), QStringLiteral("1 of 2"));
    // These characters stand in the source bytes but not in the shown text, so nothing matches.
    page.bar->queryField()->setText(QStringLiteral("**install"));
    EXPECT_EQ(page.bar->statusText(), QStringLiteral("No matches"));
    // The match starts in the bold run and ends in the plain text after it.
    page.bar->queryField()->setText(QStringLiteral("install tool"));
    EXPECT_EQ(page.bar->statusText(), QStringLiteral("1 of 1"));
    EXPECT_TRUE(page.host.reported.isEmpty());
}

// A replacement is typed over the match: the page reports byte edits of the source
// that keep the styling around it, and they are typing, which the history keeps as one step.
TEST(PageFindBar, ReplaceAllTypesOverEachMatchThroughThePagesEditPath)
{
    ShownPage page("# Notes\n\nThe cat sat. A **cat** ran.\n\n- cat food\n");
    page.bar->showFindAndReplace();
    page.bar->queryField()->setText(QStringLiteral("cat"));
    page.bar->replacementField()->setText(QStringLiteral("dog"));
    QTest::mouseClick(page.button("replaceAllButton"), Qt::LeftButton);
    EXPECT_EQ(page.host.bytes, QByteArray("# Notes\n\nThe dog sat. A **dog** ran.\n\n- dog food\n"));
    ASSERT_FALSE(page.host.reported.isEmpty());
    for (const MemoryPageHost::Reported &edit : page.host.reported)
        EXPECT_TRUE(edit.typing) << edit.actionName.toStdString();
    EXPECT_FALSE(page.shown().contains(QStringLiteral("cat")));
    EXPECT_EQ(page.bar->statusText(), QStringLiteral("3 replaced"));
}

// What the user types in the page while the bar is open is counted.
TEST(PageFindBar, TheCountFollowsTypingInThePage)
{
    ShownPage page("# Notes\n\nOne cat.\n");
    page.bar->showFind();
    QTest::keyClicks(page.bar->queryField(), QStringLiteral("cat"));
    ASSERT_EQ(page.bar->statusText(), QStringLiteral("1 of 1"));
    // The search left its match selected. Moving to the end drops that selection, so the typing
    // adds text instead of overwriting "cat".
    QTextCursor caret = page.view.textCursor();
    caret.movePosition(QTextCursor::End);
    page.view.setTextCursor(caret);
    page.view.setFocus();
    QTest::keyClicks(&page.view, QStringLiteral(" Two cats."));
    QApplication::processEvents();
    // The caret is no longer on a match, so the status gives a plain total, not a position such as
    // "1 of 2".
    EXPECT_EQ(page.bar->statusText(), QStringLiteral("2 matches"));
}

TEST(PageFindBar, AReadOnlyPageFindsButOffersNoReplacing)
{
    ShownPage page("# Notes\n\nA cat.\n");
    page.view.cycle().setEditable(false);
    page.view.setReadOnly(true);
    page.bar->showFindAndReplace();
    page.bar->queryField()->setText(QStringLiteral("cat"));
    EXPECT_EQ(page.selected(), QStringLiteral("cat"));
    EXPECT_FALSE(page.button("replaceButton")->isEnabled());
    // Called directly, because a click on a disabled button would never reach the replacing code.
    page.bar->replaceAllMatches();
    EXPECT_EQ(page.host.bytes, QByteArray("# Notes\n\nA cat.\n"));
}

} // namespace
} // namespace Tarvel
