/*
 * Tests how a page shown in an on-screen widget is laid out and scrolled, how its attachment views
 * are released and rebuilt, how the rest of a page is laid out in slices, and in what order nested
 * widgets are listed. The Shown helper renders markdown bytes, shows them and runs the pending
 * events, so a test starts from a settled page. Tests then resize the view or move its scroll bar
 * and read the result through PageViewport or the view. The slice test builds its view by hand,
 * because the completion object is created before the page is shown.
 */
#include "Preview/View/PageViewport.h"
#include "Preview/View/ViewTree.h"

#include "Platform/Clock.h"
#include "Preview/View/LayoutCompletion.h"
#include "Preview/View/PageLayout.h"

#include "Preview/Host/OffscreenViews.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/PageTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
namespace A = PageAttribute;

// Two different viewports are in reach of a test: viewport() gives the PageViewport under test,
// while page.view.viewport() is the inner widget of the Qt scroll area.
struct Shown
{
    Shown(const QByteArray &bytes, int width, int height = 500) : host(bytes)
    {
        view.setHost(&host);
        view.resize(width, height);
        // Qualified because PageTextView's own show(), which takes a snapshot, hides
        // QWidget::show() by name.
        view.QWidget::show();
        view.show(host.renderCurrent(), PageStyle{}, false);
        QApplication::processEvents();
    }
    PageViewport &viewport() { return PageViewport::of(&view); }

    // Declared before the view and so destroyed after it, since the view is given a pointer to
    // this host.
    MemoryPageHost host;
    PageTextView view;
};

// The lengths differ so that a new width wraps each paragraph in its own way: paragraph 0 repeats
// the word 10 times, paragraph 5 45 times (35 + 10) and paragraph 6 12 times (42 % 40 + 10). The
// colon after the number lets a search hit exactly one paragraph.
QByteArray paragraphs(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += "Paragraph " + QByteArray::number(i) + ":";
        for (int word = 0; word < 10 + (i * 7) % 40; ++word)
            bytes += " words";
        bytes += ".\n\n";
    }
    return bytes;
}

TEST(PageViewport, TheColumnIsCentredAndAtMost760Wide)
{
    for (const int width : {300, 1000}) {
        Shown page("# Title\n\nSome text of the page.\n", width);
        const QMargins margins = page.view.columnMargins();
        // The column's margins are taken out of the viewport's width, so adding them back gives
        // the full width that PageColumn::of() divides up.
        const double available = page.view.viewport()->width() + margins.left() + margins.right();
        const PageColumn expected = PageColumn::of(available);
        EXPECT_EQ(page.viewport().column(), expected) << width;
        // Where the first line's text starts and how wide it may run, in the widget.
        const QRectF first = page.view.document()->documentLayout()->blockBoundingRect(page.view.document()->begin());
        EXPECT_NEAR(page.view.viewport()->x() + first.left(), expected.x, 1) << width;
        EXPECT_NEAR(first.width(), expected.width, 1) << width;
        EXPECT_NEAR(first.top(), expected.top, 1) << width;
    }
    Shown wide("Text.\n", 1000);
    EXPECT_EQ(wide.viewport().column().width, 760);
    Shown narrow("Text.\n", 300);
    EXPECT_EQ(narrow.viewport().column().width, 200);
}

TEST(PageViewport, TheAnchorHoldsDuringAResize)
{
    Shown page(paragraphs(150), 1000);
    PageViewport &viewport = page.viewport();
    page.view.verticalScrollBar()->setValue(page.view.verticalScrollBar()->maximum() / 2);
    const auto before = viewport.topScrollAnchor();
    ASSERT_TRUE(before);
    // At offset 0 the loop below would prove little, since the top of a page stays at the top
    // anyway.
    ASSERT_GT(before->sourceOffset, 0);
    for (const int width : {900, 700, 520, 400, 820}) {
        page.view.resize(width, 500);
        QApplication::processEvents();
        const auto now = viewport.topScrollAnchor();
        ASSERT_TRUE(now) << width;
        EXPECT_EQ(now->sourceOffset, before->sourceOffset) << width;
        // The fraction gets some slack because rewrapping changes the paragraph's height; the
        // source offset has to match exactly.
        EXPECT_NEAR(now->fraction, before->fraction, 0.15) << width;
    }
    // Only width changes take an anchor; the top of the page stays at the top.
    Shown top(paragraphs(60), 1000);
    top.view.resize(600, 500);
    QApplication::processEvents();
    EXPECT_FALSE(top.viewport().resizeAnchor());
    EXPECT_EQ(top.view.verticalScrollBar()->value(), 0);
}

TEST(PageViewport, ScrollRoutinesMeetAtTheSameSourceOffset)
{
    const QByteArray bytes = paragraphs(120);
    Shown page(bytes, 800);
    PageViewport &viewport = page.viewport();
    const qsizetype target = bytes.indexOf("Paragraph 70:");
    viewport.scrollToSourceOffset(target);
    EXPECT_EQ(viewport.topSourceOffset(), target);
    // The first character scrolls to the very top.
    viewport.scrollToCharacter(0);
    EXPECT_EQ(page.view.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(viewport.topSourceOffset()) << "the probe falls in the space above the first line";
    const auto extent = viewport.verticalExtentOfCharacters(0, 5);
    ASSERT_TRUE(extent);
    EXPECT_LT(extent->first, extent->second);
}

TEST(PageViewport, TheFortyFirstOffscreenHostedViewIsReleasedAndRebuiltOnReturn)
{
    QByteArray bytes;
    for (int i = 0; i < 70; ++i)
        bytes += "Before " + QByteArray::number(i) + ".\n\n![Picture " + QByteArray::number(i) + "](missing" +
                 QByteArray::number(i) + ".png)\n\n";
    Shown page(bytes, 800, 400);
    const AttributedText &text = page.view.cycle().text();
    std::vector<const PageAttachment *> attachments;
    for (const AttributedText::Span &span : text.spans(A::attachment)) {
        if (auto attachment = text.object<PageAttachment>(A::attachment, span.start))
            attachments.push_back(attachment.get());
    }
    ASSERT_EQ(attachments.size(), 70u);
    const auto liveViews = [&] {
        return std::count_if(attachments.begin(), attachments.end(),
                             [&](const PageAttachment *attachment) { return page.view.hostedView(attachment); });
    };
    auto &views = page.view.offscreenViews();
    EXPECT_LE(views.offscreen().size(), size_t(OffscreenViews::keptLimit));
    EXPECT_LE(liveViews(), OffscreenViews::keptLimit + views.placed().size());
    ASSERT_TRUE(page.view.hostedView(attachments.front()));
    EXPECT_TRUE(page.view.hostedView(attachments.front())->isVisible());

    QScrollBar *bar = page.view.verticalScrollBar();
    // Steps of 150 are shorter than the 400 high view, so pictures pass through it instead of
    // being jumped over. A maximum of 1000 would end the loop at 900, hence the separate move to
    // the end afterwards.
    for (int value = 0; value <= bar->maximum(); value += 150) {
        bar->setValue(value);
        page.view.placeAttachmentViews();
    }
    bar->setValue(bar->maximum());
    page.view.placeAttachmentViews();
    EXPECT_EQ(page.view.hostedView(attachments.front()), nullptr) << "scrolled far away: released";
    EXPECT_LE(views.offscreen().size(), size_t(OffscreenViews::keptLimit));
    EXPECT_LE(liveViews(), OffscreenViews::keptLimit + views.placed().size());
    ASSERT_TRUE(page.view.hostedView(attachments.back()));
    EXPECT_TRUE(page.view.hostedView(attachments.back())->isVisible());

    bar->setValue(0);
    page.view.placeAttachmentViews();
    ASSERT_TRUE(page.view.hostedView(attachments.front())) << "rebuilt on return";
    EXPECT_TRUE(page.view.hostedView(attachments.front())->isVisible());
    EXPECT_TRUE(views.placed().contains(attachments.front()));
}

// A clock that moves a millisecond each time it is read.
class TickingClock final : public Clock
{
public:
    // Time passes by reads and not by the machine's speed: the first call returns 1, the second 2,
    // so a slice reaches its deadline after a number of reads. now() reports the count without
    // advancing it.
    qint64 monotonicMilliseconds() const override { return ++m_now; }
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_now); }

private:
    mutable qint64 m_now = 0;
};

TEST(LayoutCompletion, LaysTheRestOfThePageOutInSlices)
{
    MemoryPageHost host(paragraphs(300));
    PageTextView view;
    view.setHost(&host);
    view.resize(800, 400);
    view.QWidget::show();
    TickingClock clock;
    // A second clock drives the pauses between slices, so the ticking inside a slice does not make
    // the scheduler's next task due.
    ManualClock schedulerClock;
    ManualScheduler scheduler(schedulerClock);
    auto *completion = new LayoutCompletion(&view, clock, scheduler);
    view.show(host.renderCurrent(), PageStyle{}, false);
    // A block laid out in the background is measured; its own lines come when asked for.
    const auto laidOut = [&](const QTextBlock &block) {
        const QTextLayout *lines = PageLayout::ownLines(block);
        return lines && lines->lineCount() > 0;
    };
    ASSERT_TRUE(completion->isRunning());
    ASSERT_FALSE(laidOut(view.document()->lastBlock())) << "only the first viewport is laid out at first";

    int slices = 0;
    // The limit of 1000 turns a layout that does not finish into a failed check instead of a hang.
    while (completion->isRunning() && slices < 1000) {
        scheduler.advance(LayoutCompletion::pauseMilliseconds);
        ++slices;
    }
    EXPECT_FALSE(completion->isRunning());
    EXPECT_GT(slices, 10) << "each slice stops at its deadline";
    EXPECT_TRUE(laidOut(view.document()->lastBlock()));

    // Hidden, the view pauses; a new show starts over.
    view.hide();
    view.show(host.renderCurrent(), PageStyle{}, false);
    EXPECT_TRUE(completion->isRunning());
    // Still running, yet nothing is queued: the next slice is scheduled once the widget is visible
    // again.
    EXPECT_EQ(scheduler.pendingCount(), 0);
    view.QWidget::show();
    EXPECT_EQ(scheduler.pendingCount(), 1);
}

// The child c comes before e because the children of b are listed before its next sibling; level
// by level the order would be b, e, c. The null entry is skipped, and d, a second root, follows
// the whole tree of a.
TEST(ViewTree, EachViewIsFollowedByItsDescendantsDepthFirstInChildOrder)
{
    QWidget a, d;
    auto *b = new QWidget(&a);
    auto *c = new QWidget(b);
    auto *e = new QWidget(&a);
    const QList<QWidget *> expected{&a, b, c, e, &d};
    EXPECT_EQ(viewsWithDescendants({&a, nullptr, &d}), expected);
}

} // namespace
} // namespace Tarvel
