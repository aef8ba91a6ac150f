/*
 * Drives the "/" insert menu of a rendered page with simulated keys and compares the resulting
 * bytes. Each parameter set takes the same path: open() writes the page, launches a window on a
 * manual clock and scheduler and selects the page, the test types Return, "/", the query and
 * Return, and saved() advances the scheduler and reads the file back. The fixture keeps the window
 * and the scheduler between these steps, so open() has to succeed before anything else is used.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/Links/InsertMenu.h"
#include "Preview/View/Links/InsertMenuController.h"
#include "Preview/View/Links/InsertMenuView.h"
#include "Preview/View/Links/LinkPopover.h"
#include "Preview/View/PageTextView.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QFile>
#include <QLineEdit>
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

struct InsertCase
{
    // Becomes the suffix of the generated test name, so it has to be unique among the cases and
    // hold only letters, digits and underscores.
    const char *name;
    QString typed; // after the "/"
    QByteArray saved;
    QByteArray typedAfter; // the page once "x" is typed after the insert; empty: not typed
};

// The "/" menu in the rendered page of the real window: Return at the end of a
// paragraph, "/" and a query typed, Return; the page file's bytes checked after the
// autosave.
class InsertMenuGestures : public GuideWindowTest, public testing::WithParamInterface<InsertCase>
{
protected:
    static inline const QString pageID = QStringLiteral("intro.md");
    static inline const QByteArray initial = "# Intro\n\nFirst.\n";

    PageTextView *open()
    {
        InsertMenu::resetRecent();
        writeText(page(pageID), initial);
        AppModelServices services;
        services.documents.clock = &clock;
        services.documents.scheduler = &scheduler;
        window = launchWithEditorColumns(std::move(services));
        if (!window)
            return nullptr;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        window->navigation()->select(pageID);
        auto *area = window->findChild<PageAreaView *>();
        PageTextView *view = nullptr;
        if (!area || !waitForCondition([&] {
                // The page can be selected before its text is rendered, so both are polled. The
                // view is fetched again on each pass, and the last one found is what open()
                // returns.
                view = area->visualView();
                return shows(window, pageID) && view && view->cycle().text().string().contains(u"First."_qs);
            }))
            return nullptr;
        view->setFocus();
        return view;
    }

    static InsertMenuView *menu(PageTextView *view)
    {
        // A missing or hidden popover and one with other content all give null, so the test can
        // poll this until the menu is really up.
        LinkPopover *shown = view->insertMenu().popover();
        return shown && shown->isVisible() ? qobject_cast<InsertMenuView *>(shown->content()) : nullptr;
    }

    QByteArray saved()
    {
        // No autosave comes due until the manual scheduler is advanced. If the file never differs
        // from the initial bytes, these are returned and the caller's comparison fails on them.
        scheduler.advance(PageDocument::autosaveDelay);
        const QString file = page(pageID);
        waitForCondition([&] { return readFile(file) != initial; });
        return readFile(file);
    }

    ManualClock clock;
    // Built from the clock, which therefore has to be declared before it.
    ManualScheduler scheduler{clock};
    DocumentationWindow *window = nullptr;
};

TEST_P(InsertMenuGestures, SlashQueryAndReturnInAnEmptyParagraphInsertTheBlock)
{
    PageTextView *view = open();
    ASSERT_NE(view, nullptr);
    QTextCursor cursor(view->document());
    cursor.setPosition(int(view->cycle().text().string().indexOf(u"First."_qs) + 6));
    view->setTextCursor(cursor);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, u"/"_qs);
    InsertMenuView *shown = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (shown = menu(view)); }));
    QTest::keyClicks(shown->field(), GetParam().typed);
    QTest::keyClick(shown->field(), Qt::Key_Return);
    EXPECT_EQ(view->insertMenu().popover(), nullptr);
    EXPECT_EQ(saved(), GetParam().saved);
    if (GetParam().typedAfter.isEmpty())
        return;
    // The caret waits inside the new block.
    QTest::keyClicks(view, u"x"_qs);
    // Read from the document, since the scheduler isn't advanced again after the "x".
    EXPECT_EQ(view->cycle().host()->documentBytes(), GetParam().typedAfter);
}

// "zzz" matches no entry, so Return leaves the typed "/zzz" behind as an ordinary paragraph.
INSTANTIATE_TEST_SUITE_P(
    Blocks, InsertMenuGestures,
    testing::Values(
        InsertCase{"Table", u"tab"_qs,
                   "# Intro\n\nFirst.\n\n| Column 1 | Column 2 | Column 3 |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |\n"},
        InsertCase{"CodeBlock", u"code"_qs, "# Intro\n\nFirst.\n\n```\n```\n", "# Intro\n\nFirst.\n\n```\nx\n```\n"},
        InsertCase{"NoteCallout", u"note"_qs, "# Intro\n\nFirst.\n\n> [!NOTE]\n", "# Intro\n\nFirst.\n\n> [!NOTE]\n> x\n"},
        InsertCase{"NothingMatches", u"zzz"_qs, "# Intro\n\nFirst.\n\n/zzz\n"}),
    [](const testing::TestParamInfo<InsertCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvel
