/*
 * Drives the slash menu of a page view with simulated keys and clicks, then checks the page bytes,
 * the caret, the focus and the recent list. The fixture sets a PageTextView over a MemoryPageHost;
 * a slash typed in the page reaches the insert menu through the onInsertMenu hook, and later keys
 * go to the field inside the menu's popover. Results are read from host->bytes, which holds the
 * page as edited. The recent list is reached through static calls and outlives a view, so it is
 * reset before and after each test.
 */
#include "Preview/View/Links/InsertMenuController.h"

#include "Preview/Links/InsertMenuModel.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/Links/InsertMenuView.h"
#include "Preview/View/Links/LinkPopover.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

// A page view on screen over "Intro", its caret in a new empty paragraph below, with
// the insert menu hooked up as the page area does.
class InsertMenuControllerTest : public testing::Test
{
protected:
    // The hook and the beep player are in place before the first key press, so the Return typed at
    // the end already runs with both. The caret is recorded last, once that Return has moved it
    // into the new paragraph.
    void SetUp() override
    {
        InsertMenu::resetRecent();
        host = std::make_unique<MemoryPageHost>(QByteArray("Intro\n"));
        view = std::make_unique<PageTextView>();
        view->setHost(host.get());
        const auto snapshot = host->renderCurrent();
        view->cycle().setEditStyle(snapshot->editStyle);
        view->hooks().onInsertMenu = [this](int at) { view->insertMenu().show(at); };
        view->resize(700, 500);
        // Qualified because the view's own show, which takes a snapshot, hides the one from
        // QWidget.
        view->QWidget::show();
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        view->show(snapshot, PageStyle{}, false);
        QApplication::processEvents();
        PageSound::setPlayer([this] { ++beeps; });
        QTextCursor cursor(view->document());
        // "Intro" has five letters, so index + 5 is the end of the paragraph. The index comes from
        // the cycle's text and is used as a document position, so the two must count characters
        // alike.
        cursor.setPosition(int(view->cycle().text().string().indexOf(u"Intro"_qs) + 5));
        view->setTextCursor(cursor);
        QTest::keyClick(view.get(), Qt::Key_Return);
        caret = view->textCursor().position();
    }

    void TearDown() override
    {
        // The player captures the fixture and would outlive it if left set. The view goes next,
        // while the host it points to still exists.
        PageSound::setPlayer({});
        view.reset();
        InsertMenu::resetRecent();
        QApplication::processEvents();
    }

    InsertMenuView *menu() const
    {
        // Null when no popover is open or when its content is of another type, so a test can tell
        // a closed menu from an open one.
        LinkPopover *popover = view->insertMenu().popover();
        return popover ? qobject_cast<InsertMenuView *>(popover->content()) : nullptr;
    }

    // Types "/" in the page, then the rest into the menu's field.
    void typeSlash(const QString &rest = {})
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        QTest::keyClicks(view.get(), u"/"_qs);
        ASSERT_NE(menu(), nullptr);
        ASSERT_TRUE(menu()->isVisible());
        if (!rest.isEmpty())
            QTest::keyClicks(menu()->field(), rest);
    }

    std::unique_ptr<MemoryPageHost> host;
    std::unique_ptr<PageTextView> view;
    int caret = 0;
    int beeps = 0;
};

TEST_F(InsertMenuControllerTest, SlashOpensTheMenuWithoutTypingIntoThePage)
{
    const QByteArray before = host->bytes;
    typeSlash(u"ta"_qs);
    // The field starts with the slash itself, so typing "ta" gives "/ta" while the page stays as
    // it was.
    EXPECT_EQ(menu()->field()->text(), u"/ta"_qs);
    EXPECT_EQ(host->bytes, before);
    EXPECT_EQ(view->insertMenu().caret(), caret);
}

struct ChoiceCase
{
    const char *name;
    QString typed;
    QByteArray expected; // the page after Return
};

class InsertMenuChoice : public InsertMenuControllerTest, public testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(InsertMenuChoice, ReturnRunsTheHighlightedBlockAtTheCaret)
{
    typeSlash(GetParam().typed);
    // The menu has to be open still, even for a query without a match, as Return is sent to its
    // field.
    QTest::keyClick(menu()->field(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(host->bytes, GetParam().expected);
    EXPECT_EQ(view->insertMenu().model(), nullptr);
    EXPECT_EQ(beeps, 0);
}

// "ta" matches both the task list and the table, and the task list is highlighted first; one more
// letter, "tab", picks the table. With "zzz" nothing can be inserted, so the slash and the query
// become page text, without a beep.
INSTANTIATE_TEST_SUITE_P(
    Blocks, InsertMenuChoice,
    testing::Values(
        ChoiceCase{"Table", u"tab"_qs,
                   "Intro\n\n| Column 1 | Column 2 | Column 3 |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |\n"},
        ChoiceCase{"TaskListComesBeforeTable", u"ta"_qs, "Intro\n\n- [ ] \n"},
        ChoiceCase{"CodeBlock", u"code"_qs, "Intro\n\n```\n```\n"},
        ChoiceCase{"NoteCallout", u"note"_qs, "Intro\n\n> [!NOTE]\n"},
        ChoiceCase{"NothingMatchesTypesTheQuery", u"zzz"_qs, "Intro\n\n/zzz\n"}),
    [](const testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

TEST_F(InsertMenuControllerTest, ChosenBlockHeadsTheRecentList)
{
    typeSlash(u"quote"_qs);
    QTest::keyClick(menu()->field(), Qt::Key_Return);
    // The chosen id goes to the front of three. The other two are there only because SetUp reset
    // the list.
    EXPECT_EQ(InsertMenu::recentIDs(), (QStringList{u"quote"_qs, u"table"_qs, u"note"_qs}));
}

TEST_F(InsertMenuControllerTest, BackspaceOverTheSlashClosesAndTypesNothing)
{
    const QByteArray before = host->bytes;
    typeSlash();
    QTest::keyClick(menu()->field(), Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_EQ(view->insertMenu().model(), nullptr);
    EXPECT_EQ(host->bytes, before);
    EXPECT_EQ(view->textCursor().position(), caret);
    EXPECT_EQ(view->window()->focusWidget(), view.get());
}

TEST_F(InsertMenuControllerTest, EscapeKeepsTheSlashInThePageAndOpensNoNewMenu)
{
    typeSlash();
    QTest::keyClick(menu()->field(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(view->insertMenu().model(), nullptr);
    // The slash put back on Escape must not act like a typed one, or the menu would open again at
    // once.
    EXPECT_EQ(host->bytes, QByteArray("Intro\n\n/\n"));
    EXPECT_EQ(view->insertMenu().popover(), nullptr);
}

TEST_F(InsertMenuControllerTest, ReplacingTheWholeFieldClosesAndTypesTheText)
{
    typeSlash();
    // Selecting all includes the slash, so "x" replaces it and the field no longer holds a menu
    // query. The page gets "x" alone.
    menu()->field()->selectAll();
    QTest::keyClicks(menu()->field(), u"x"_qs);
    QApplication::processEvents();
    EXPECT_EQ(view->insertMenu().model(), nullptr);
    EXPECT_EQ(host->bytes, QByteArray("Intro\n\nx\n"));
}

TEST_F(InsertMenuControllerTest, ArrowsStopAtTheEndsAndAClickInsertsTheRow)
{
    typeSlash(u"h"_qs);
    InsertMenuModel *model = view->insertMenu().model();
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(menu()->field(), Qt::Key_Down);
    // Eight presses pass the last of the five rows, and the highlight stays on index 4 instead of
    // wrapping to the top. One press up then gives index 3, the divider.
    EXPECT_EQ(model->highlighted(), 4);
    QTest::keyClick(menu()->field(), Qt::Key_Up);
    EXPECT_EQ(model->highlightedItem()->id, u"divider"_qs);
    // The sum is 160 + 78 + 8 = 246.
    EXPECT_EQ(menu()->listHeight(), 5 * 32 + 3 * 26 + 8);
    // Divider is the fourth row.
    QTest::mouseClick(menu()->rows(), Qt::LeftButton, {}, menu()->rowRect(3).center());
    QApplication::processEvents();
    EXPECT_EQ(host->bytes, QByteArray("Intro\n\n---\n"));
    EXPECT_EQ(InsertMenu::recentIDs().first(), u"divider"_qs);
}

TEST_F(InsertMenuControllerTest, SlashAfterTextIsTypedNotAMenu)
{
    // The slash follows a letter, so the paragraph is no longer empty and both characters go to
    // the page.
    QTest::keyClicks(view.get(), u"a/"_qs);
    EXPECT_EQ(view->insertMenu().popover(), nullptr);
    EXPECT_EQ(host->bytes, QByteArray("Intro\n\na/\n"));
}

} // namespace
} // namespace Tarvel
