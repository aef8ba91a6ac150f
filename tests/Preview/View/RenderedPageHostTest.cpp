/*
 * Drives a RenderedPageHost through update(), which hands it a page value with a key, a rendered
 * text and callbacks, and checks which view is current, which views are kept and what is reported
 * back. Views are kept by page key, so a return to a page finds its old view and scroll position,
 * until too many pages or memory pressure release it. Fixture records the callbacks and owns a
 * manual clock, so the flash delay and the scroll reports move on when a test advances the
 * scheduler. Tests that expect a view to be gone call flushDeletes() first.
 */
#include "Preview/View/RenderedPageHost.h"

#include "Platform/Clock.h"
#include "Platform/MemoryPressure.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/PageViewport.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

// A host in a window, its pages rendered from bytes by the real render model.
struct Fixture
{
    Fixture() : scheduler(clock), host(nullptr, scheduler)
    {
        host.resize(800, 600);
        host.show();
    }
    std::shared_ptr<const PageSnapshot> render(const QByteArray &bytes) { return PageSnapshot::render(bytes, 0, document.settings); }
    // The callbacks write into this fixture's lists, so a value made here must not be used after
    // the fixture is gone.
    RenderedPage page(const QString &key, const QByteArray &bytes)
    {
        RenderedPage value;
        value.text = render(bytes);
        value.pageKey = key;
        value.onTextView = [this](PageTextView *view) { madeCurrent.append(view); };
        value.onTopSourceOffset = [this](qsizetype offset) { reported.append(offset); };
        return value;
    }
    // Shows the page of that key (rendered once per key) and lets it settle.
    PageTextView *show(const QString &key)
    {
        // page() renders anew on each call, so for a known key the first snapshot is put back. The
        // host then gets the identical text on a return to the page, which the test that expects
        // no second showing relies on.
        RenderedPage value = page(key, (QStringLiteral("# Page %1\n\nText of %1.\n").arg(key)).toUtf8());
        if (auto found = renders.constFind(key); found != renders.constEnd())
            value.text = *found;
        renders.insert(key, value.text);
        host.update(value);
        QApplication::processEvents();
        return host.currentView();
    }
    // deleteLater() only posts a DeferredDelete event, and processEvents() outside a running event
    // loop does not deliver it. Without this call a QPointer would still see the released view.
    static void flushDeletes() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The order matters: the scheduler takes the clock and the host takes the scheduler.
    // Destruction runs in reverse, so the host goes before both of them and before the document
    // its views may point to.
    ManualClock clock;
    ManualScheduler scheduler;
    MemoryPageHost document{QByteArray()};
    RenderedPageHost host;
    QHash<QString, std::shared_ptr<const PageSnapshot>> renders;
    QList<PageTextView *> madeCurrent;
    QList<qsizetype> reported;
};

TEST(RenderedPageHost, TheTenthPageEvictsTheFirstAndTheOthersComeBackAsTheyWere)
{
    Fixture fixture;
    QPointer<PageTextView> first = fixture.show(QStringLiteral("p0"));
    QList<QPointer<PageTextView>> views{first};
    // Pages p0 to p9 make ten views, one more than the nine that stay. The index in views equals
    // the page number.
    for (int i = 1; i < 10; ++i)
        views.append(fixture.show(QStringLiteral("p%1").arg(i)));
    Fixture::flushDeletes();
    EXPECT_TRUE(first.isNull()) << "the first page's view is released";
    EXPECT_EQ(fixture.host.keptViews().size(), 9);

    // A kept page comes back as its own view, shown as it was: no show again.
    QSignalSpy shows(views[4].data(), &PageTextView::textShown);
    EXPECT_EQ(fixture.show(QStringLiteral("p4")), views[4].data());
    EXPECT_EQ(shows.count(), 0);
    EXPECT_TRUE(views[4]->isVisible());
    EXPECT_FALSE(views[9]->isVisible()) << "only the current page's view is shown";

    // The first page gets a new view.
    PageTextView *again = fixture.show(QStringLiteral("p0"));
    EXPECT_FALSE(views.contains(again));
    // Ten first showings, the return to p4 and the return to p0.
    EXPECT_EQ(fixture.madeCurrent.size(), 12) << "once per page made current, never for a plain update";
}

TEST(RenderedPageHost, AViewMadeBeforeAnyPageTakesTheFirstPagesKey)
{
    Fixture fixture;
    // Neither key nor text is set, yet a view is made; it stays without a key until the first real
    // page claims it.
    fixture.host.update(RenderedPage{});
    PageTextView *early = fixture.host.currentView();
    ASSERT_TRUE(early);
    EXPECT_EQ(fixture.show(QStringLiteral("p0")), early);
    EXPECT_EQ(fixture.host.keptViews().size(), 1);
    EXPECT_EQ(fixture.host.keptView(QStringLiteral("p0")), early);
    EXPECT_EQ(fixture.host.keptView(std::nullopt), nullptr);
    // Once it has shown a page, another page gets a view of its own.
    EXPECT_NE(fixture.show(QStringLiteral("p1")), early);
    EXPECT_EQ(fixture.host.keptViews().size(), 2);
}

TEST(RenderedPageHost, KeepsTheScrollPositionOfAKeptPage)
{
    Fixture fixture;
    QByteArray longPage;
    for (int i = 0; i < 200; ++i)
        longPage += "Paragraph " + QByteArray::number(i) + " with some words to fill the line.\n\n";
    RenderedPage value = fixture.page(QStringLiteral("long"), longPage);
    fixture.host.update(value);
    QApplication::processEvents();
    PageTextView *view = fixture.host.currentView();
    view->verticalScrollBar()->setValue(900);
    fixture.show(QStringLiteral("short"));
    fixture.host.update(value);
    QApplication::processEvents();
    EXPECT_EQ(fixture.host.currentView(), view);
    EXPECT_EQ(view->verticalScrollBar()->value(), 900);

    // A new render of the same page: the same view, the scroll origin restored.
    value.text = fixture.render(longPage + "More.\n");
    fixture.host.update(value);
    QApplication::processEvents();
    EXPECT_EQ(fixture.host.currentView(), view);
    EXPECT_EQ(view->verticalScrollBar()->value(), 900);
}

// A render that writes the page anew (another zoom) keeps the page where it was
// scrolled to, whether the view writes a page in slices or at once.
TEST(RenderedPageHost, ANewZoomKeepsTheScrollPosition)
{
    QByteArray longPage;
    for (int i = 0; i < 600; ++i)
        longPage += "Paragraph " + QByteArray::number(i) + " with some words to fill the line.\n\n";
    for (const bool slices : {true, false}) {
        Fixture fixture;
        RenderedPage value = fixture.page(QStringLiteral("long"), longPage);
        fixture.host.update(value);
        PageTextView *view = fixture.host.currentView();
        // The whole page has to be written before scrolling: a scroll bar clamps setValue() to its
        // range, and the assertion below makes sure that 5000 was really reached.
        view->completeMirror();
        QApplication::processEvents();
        view->verticalScrollBar()->setValue(5000);
        ASSERT_EQ(view->verticalScrollBar()->value(), 5000);
        view->setMirrorsInSlices(slices);

        value.style.zoom = 1.2;
        value.text = fixture.render(longPage);
        fixture.host.update(value);
        // Checked before any event runs, so a jump to the top that is put right later would be
        // caught too. It is the bar's value that must stay, not the paragraph at the top.
        EXPECT_EQ(view->verticalScrollBar()->value(), 5000) << slices;
        QApplication::processEvents();
        EXPECT_EQ(view->verticalScrollBar()->value(), 5000) << slices;
    }
}

TEST(RenderedPageHost, TheMemoryTriggerTrimsToTheCurrentPage)
{
    Fixture fixture;
    for (int i = 0; i < 5; ++i)
        fixture.show(QStringLiteral("p%1").arg(i));
    PageTextView *current = fixture.host.currentView();
    // This has to be a view other than the current one, which belongs to p4; the QPointer turns
    // null when the view is deleted.
    QPointer<PageTextView> other = fixture.host.keptViews().front();
    MemoryPressure::instance().trigger(MemoryPressure::Level::warning);
    Fixture::flushDeletes();
    EXPECT_EQ(fixture.host.keptViews(), QList<PageTextView *>{current});
    EXPECT_TRUE(other.isNull());
    EXPECT_EQ(fixture.host.currentView(), current);
    EXPECT_TRUE(current->isVisible());
    EXPECT_NE(fixture.show(QStringLiteral("p0")), other.data());
}

TEST(RenderedPageHost, AnUpdateWithoutTextSwitchesNothingAndTakesNoJump)
{
    Fixture fixture;
    PageTextView *view = fixture.show(QStringLiteral("a"));
    RenderedPage value;
    value.pageKey = QStringLiteral("b");
    // The fields are the id, the anchor, the source offset and whether to flash. Without text the
    // jump is not taken, so no id is recorded as handled either.
    value.jump = PageJump{1, std::nullopt, 0, false};
    int handled = 0;
    value.onJumpHandled = [&](qint64) { ++handled; };
    fixture.host.update(value);
    QApplication::processEvents();
    EXPECT_EQ(fixture.host.currentView(), view);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(fixture.host.handledJump());
}

TEST(RenderedPageHost, AJumpIsTakenOnceTheRequestedPageIsShownAndNeverTwice)
{
    Fixture fixture;
    fixture.show(QStringLiteral("a"));
    QByteArray bytes = "# Top\n\n";
    for (int i = 0; i < 80; ++i)
        bytes += "Line " + QByteArray::number(i) + ".\n\n";
    bytes += "## Target\n\nEnd.\n";
    RenderedPage value = fixture.page(QStringLiteral("b"), bytes);
    QList<qint64> handled;
    value.onJumpHandled = [&](qint64 id) { handled.append(id); };
    value.jump = PageJump{5, QStringLiteral("target"), 0, true};
    QSignalSpy flashes(&fixture.host, &RenderedPageHost::flashRequested);

    // Asked while the old page is still shown (no text yet): it waits.
    RenderedPage early = value;
    early.text.reset();
    fixture.host.update(early);
    QApplication::processEvents();
    EXPECT_TRUE(handled.isEmpty());

    fixture.host.update(value);
    QApplication::processEvents();
    EXPECT_EQ(handled, QList<qint64>{5});
    PageTextView *view = fixture.host.currentView();
    EXPECT_GT(view->verticalScrollBar()->value(), 0) << "scrolled to the heading";
    EXPECT_EQ(flashes.count(), 0);
    fixture.scheduler.advance(RenderedPageHost::flashDelayMilliseconds);
    ASSERT_EQ(flashes.count(), 1);
    // Equals the jump's own sourceOffset, although the anchor decided where to scroll.
    EXPECT_EQ(flashes.front().front().value<qsizetype>(), 0);

    // The same id again, with other fields: ignored.
    value.jump->sourceOffset = 3;
    value.jump->anchor.reset();
    view->verticalScrollBar()->setValue(0);
    fixture.host.update(value);
    QApplication::processEvents();
    EXPECT_EQ(handled, QList<qint64>{5});
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}

// A jump that flashes tints the paragraph it landed on for a moment, then not.
TEST(RenderedPageHost, AFlashingJumpTintsItsParagraphUntilTheFadeEnds)
{
    Fixture fixture;
    fixture.show(QStringLiteral("a"));
    const QByteArray bytes = "# Top\n\nFirst.\n\n## Target\n\nEnd.\n";
    RenderedPage value = fixture.page(QStringLiteral("b"), bytes);
    // With no anchor the offset leads: 7 bytes for the title and its blank line plus 8 for the
    // first paragraph put the heading at 15.
    value.jump = PageJump{7, std::nullopt, bytes.indexOf("## Target"), true};
    fixture.host.update(value);
    QApplication::processEvents();
    PageTextView *view = fixture.host.currentView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isFlashing());
    fixture.scheduler.advance(RenderedPageHost::flashDelayMilliseconds);
    EXPECT_TRUE(view->isFlashing());
    // The flash began with the manual scheduler, but its end is waited for in real time, so the
    // event loop has to keep running here.
    QTest::qWait(1800);
    EXPECT_FALSE(view->isFlashing());
}

TEST(RenderedPageHost, ScrollReportsComeAtMostOncePerTenthOfASecondAndOnlyFromTheCurrentPage)
{
    Fixture fixture;
    QByteArray bytes;
    for (int i = 0; i < 150; ++i)
        bytes += "Paragraph " + QByteArray::number(i) + ".\n\n";
    RenderedPage value = fixture.page(QStringLiteral("long"), bytes);
    fixture.host.update(value);
    QApplication::processEvents();
    PageTextView *view = fixture.host.currentView();
    // The scrolls come at 0, 10, 20, 30 and 40 ms and the clock then stands at 50, inside the
    // first tenth of a second. At 110 one report is out, with the last position. A delay restarted
    // by each scroll would only be due at 140 and fail the check.
    for (int step = 1; step <= 5; ++step) {
        view->verticalScrollBar()->setValue(step * 200);
        fixture.scheduler.advance(10);
    }
    EXPECT_TRUE(fixture.reported.isEmpty());
    fixture.scheduler.advance(60);
    ASSERT_EQ(fixture.reported.size(), 1);
    EXPECT_EQ(fixture.reported.front(), PageViewport::of(view).topSourceOffset());
    EXPECT_GT(fixture.reported.front(), 0);

    // A kept page that is not current scrolls without a report.
    fixture.show(QStringLiteral("other"));
    fixture.reported.clear();
    view->verticalScrollBar()->setValue(0);
    fixture.scheduler.advance(200);
    EXPECT_TRUE(fixture.reported.isEmpty());
}

TEST(RenderedPageHost, AZeroWidthLeavesThePageViewItsWidth)
{
    Fixture fixture;
    PageTextView *view = fixture.show(QStringLiteral("a"));
    EXPECT_EQ(view->width(), 800);
    // A host squeezed to nothing does not pass the zero on, so the page keeps its layout; the next
    // real width is taken over at once.
    fixture.host.resize(0, 600);
    QApplication::processEvents();
    EXPECT_EQ(view->width(), 800);
    fixture.host.resize(500, 600);
    EXPECT_EQ(view->width(), 500);
}

TEST(RenderedPageHost, NotEditingMakesTheViewReadOnly)
{
    Fixture fixture;
    RenderedPage value = fixture.page(QStringLiteral("a"), "Text.\n");
    // Both updates carry the same key and text, so only the editing pointer differs. The view
    // takes it as its host and gives it up again when it is null.
    value.editing = &fixture.document;
    fixture.host.update(value);
    EXPECT_TRUE(fixture.host.currentView()->cycle().editable());
    EXPECT_EQ(fixture.host.currentView()->host(), &fixture.document);
    value.editing = nullptr;
    fixture.host.update(value);
    EXPECT_FALSE(fixture.host.currentView()->cycle().editable());
    EXPECT_TRUE(fixture.host.currentView()->isReadOnly());
    EXPECT_EQ(fixture.host.currentView()->host(), nullptr);
}

} // namespace
} // namespace Tarvel
