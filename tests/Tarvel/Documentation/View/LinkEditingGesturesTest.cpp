/*
 * Makes, cancels and changes links in a rendered page with simulated keys and mouse events. Each
 * test passes Markdown to open(), which writes it beside a second page to link to, launches the
 * window and waits until the link targets are known. The helpers then find the editor popover or
 * the hover card, and the outcome is read from the file through saved() or, where nothing may
 * change, from the document. Waiting for the targets matters: a search typed earlier would have no
 * pages or headings to find.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/View/Links/LinkEditor.h"
#include "Preview/View/Links/LinkEditorView.h"
#include "Preview/View/Links/LinkHoverCard.h"
#include "Preview/View/Links/LinkPopover.h"
#include "Preview/View/PageTextView.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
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

// Links made and changed in the rendered page of the real window: keys and clicks
// in, the page file's bytes checked after the autosave. The page edited lives in a
// section, so its links are written from its own folder.
class LinkGestures : public GuideWindowTest
{
protected:
    static inline const QString pageID = QStringLiteral("guide/intro.md");

    PageTextView *open(const QByteArray &bytes)
    {
        // Written before the launch, so that the page and its "Network Settings" heading are there
        // to be indexed as link targets.
        writeText(page(QStringLiteral("install.md")), "# Install\n\nRun the installer.\n\n## Network Settings\n\nPorts.\n");
        writeText(page(pageID), bytes);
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
        window->navigation()->select(pageID);
        auto *area = window->findChild<PageAreaView *>();
        if (!area || !waitForCondition([&] { return shows(window, pageID); }))
            return nullptr;
        PageTextView *view = nullptr;
        // The link targets arrive from the background once the folder's links are indexed.
        if (!waitForCondition([&] {
                view = area->visualView();
                return view && view->cycle().text().string().contains(u'\n')
                    && !view->linkTargets().pages.isEmpty() && !view->linkTargets().headings.isEmpty();
            }))
            return nullptr;
        view->setFocus();
        return view;
    }

    // Selects the first occurrence of the word in the rendered text. A failed assertion leaves
    // only this helper, and the calling test goes on with the selection it had.
    static void select(PageTextView *view, const QString &word)
    {
        const qsizetype at = view->cycle().text().string().indexOf(word);
        ASSERT_GE(at, 0) << word.toStdString();
        QTextCursor cursor(view->document());
        cursor.setPosition(int(at));
        cursor.setPosition(int(at + word.size()), QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }

    static LinkEditorView *popover(PageTextView *view)
    {
        // Null while the popover is missing, hidden or showing something other than the link
        // editor, which lets searchField() poll it.
        LinkPopover *shown = view->linkEditor().popover();
        return shown && shown->isVisible() ? qobject_cast<LinkEditorView *>(shown->content()) : nullptr;
    }

    static LinkPopover *hoverCard(PageTextView *view)
    {
        // Cards are found by object name among all the window's descendants, and a hidden one is
        // passed over, so null means that no card is on screen.
        for (LinkPopover *card : view->window()->findChildren<LinkPopover *>(QStringLiteral("linkHoverCard"))) {
            if (card->isVisible())
                return card;
        }
        return nullptr;
    }

    // The search field of the open popover, once it has the focus.
    static QLineEdit *searchField(PageTextView *view)
    {
        QLineEdit *field = nullptr;
        // The popover may open before its field takes the focus, and keys are sent only after
        // both. The result of the wait isn't used: null tells the caller that the last pass found
        // no open editor.
        waitForCondition([&] {
            LinkEditorView *shown = popover(view);
            field = shown ? shown->searchField() : nullptr;
            return field && field->hasFocus();
        });
        return field;
    }

    QByteArray saved()
    {
        scheduler.advance(PageDocument::autosaveDelay);
        const QString file = page(pageID);
        // Waits for the first content that differs from what open() wrote. A test that expects no
        // change can't use this and looks at the document instead.
        waitForCondition([&] { return readFile(file) != initial; });
        return readFile(file);
    }

    ManualClock clock;
    // Takes the clock in its initializer, so the clock has to be declared first.
    ManualScheduler scheduler{clock};
    DocumentationWindow *window = nullptr;
    QByteArray initial;
};

TEST_F(LinkGestures, CtrlKOnASelectedWordLinksItToTheChosenPage)
{
    PageTextView *view = open("# Intro\n\nRead the manual first.\n");
    ASSERT_NE(view, nullptr);
    select(view, QStringLiteral("manual"));
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    QLineEdit *field = searchField(view);
    ASSERT_NE(field, nullptr);
    // "inst" is enough to bring up install.md, and Return takes it. The selected word stays as the
    // link's text, and the target is written relative to the page's own folder, hence
    // "../install.md".
    QTest::keyClicks(field, QStringLiteral("inst"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(view->linkEditor().popover(), nullptr);
    EXPECT_EQ(saved(), "# Intro\n\nRead the [manual](../install.md) first.\n");
}

TEST_F(LinkGestures, TypedBracketsLinkAHeadingWithItsAnchor)
{
    PageTextView *view = open("# Intro\n\nSee  for ports.\n");
    ASSERT_NE(view, nullptr);
    // The source has two spaces after "See". Four characters on, the caret stands between them, so
    // the link that replaces the brackets keeps one space on either side.
    const qsizetype at = view->cycle().text().string().indexOf(QStringLiteral("See ")) + 4;
    QTextCursor cursor(view->document());
    cursor.setPosition(int(at));
    view->setTextCursor(cursor);
    QTest::keyClicks(view, QStringLiteral("[["));
    QLineEdit *field = searchField(view);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("network set"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(saved(), "# Intro\n\nSee [Network Settings](../install.md#network-settings) for ports.\n");
}

TEST_F(LinkGestures, EscapeLeavesThePageAndTheSelectionAsTheyWere)
{
    PageTextView *view = open("# Intro\n\nRead the manual first.\n");
    ASSERT_NE(view, nullptr);
    select(view, QStringLiteral("manual"));
    const QTextCursor before = view->textCursor();
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    QLineEdit *field = searchField(view);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("inst"));
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(waitForCondition([&] { return !view->linkEditor().popover(); }));
    EXPECT_EQ(view->textCursor().selectionStart(), before.selectionStart());
    EXPECT_EQ(view->textCursor().selectionEnd(), before.selectionEnd());
    // Gives a pending autosave its chance to run, so that an unwanted edit would be complete
    // before the bytes are compared.
    scheduler.advance(PageDocument::autosaveDelay);
    QApplication::processEvents();
    EXPECT_EQ(window->shownDocument()->bytes(), initial);
}

TEST_F(LinkGestures, HoveringALinkShowsItsCardWhoseEditOpensTheEditor)
{
    PageTextView *view = open("# Intro\n\nFirst [install it](../install.md) today.\n");
    ASSERT_NE(view, nullptr);
    const qsizetype at = view->cycle().text().string().indexOf(QStringLiteral("install it"));
    ASSERT_GE(at, 0);
    QTextCursor cursor(view->document());
    // Two characters into the link's text, so that the point lies over the link and not on its
    // edge.
    cursor.setPosition(int(at + 2));
    const QPoint point = view->cursorRect(cursor).center();
    QTest::mouseMove(view->viewport(), point);
    // Sent straight to the viewport, which so gets a move at this point whether or not the
    // simulated pointer caused one.
    QMouseEvent move(QEvent::MouseMove, point, view->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    LinkPopover *shown = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (shown = hoverCard(view)); }));
    auto *card = qobject_cast<LinkHoverCard *>(shown->content());
    ASSERT_NE(card, nullptr);
    QPushButton *edit = card->button(QStringLiteral("Edit Link"));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);

    // The editor searches for the link's new destination; the text stays.
    QLineEdit *field = searchField(view);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(hoverCard(view), nullptr);
    QTest::keyClicks(field, QStringLiteral("Field"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(saved(), "# Intro\n\nFirst [install it](../README.md) today.\n");
}

} // namespace
} // namespace Tarvel
