/*
 * Moves a hand-driven clock to check a loading view that waits before it appears. The fixture's
 * scheduler runs on that clock and the view on the scheduler, so advancing the scheduler stands in
 * for real waiting and the delay can be tested to the millisecond.
 */
#include "Tarvel/PageArea/View/PageLoadingView.h"

#include "Platform/Clock.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

class PageLoadingViewTest : public testing::Test
{
protected:
    // The order of these members matters: the scheduler is built from the clock and the view from
    // the scheduler.
    ManualClock clock;
    ManualScheduler scheduler{clock};
    PageLoadingView view{nullptr, scheduler};

    bool takesClicks() const { return !view.testAttribute(Qt::WA_TransparentForMouseEvents); }
};

TEST_F(PageLoadingViewTest, ShowsOnlyAfterTheDelayAndEachStartBeginsItAgain)
{
    view.start(QStringLiteral("Install"));
    scheduler.advance(PageLoadingView::delayMilliseconds - 1);
    EXPECT_FALSE(view.isShown());
    EXPECT_FALSE(takesClicks());

    // Another page during the delay waits its own full delay.
    view.start(QStringLiteral("Setup"));
    // The first start had 1 ms of its delay left, so the view would show here if the second start
    // had not replaced it.
    scheduler.advance(100);
    EXPECT_FALSE(view.isShown());
    scheduler.advance(PageLoadingView::delayMilliseconds - 100);
    EXPECT_TRUE(view.isShown());
    EXPECT_TRUE(takesClicks());
    EXPECT_EQ(view.text(), QStringLiteral("Opening “Setup”…"));

    // A page ready within the delay never shows it.
    view.start(QStringLiteral("Quick"));
    EXPECT_FALSE(view.isShown());
    view.stop();
    scheduler.advance(1000);
    EXPECT_FALSE(view.isShown());
}

TEST_F(PageLoadingViewTest, ALongTitleIsShortenedInTheMiddleButNamedWhole)
{
    view.resize(300, 200);
    const QString title = QStringLiteral("Beginning ") + QString(200, QLatin1Char('x')) + QStringLiteral(" ending");
    view.start(title);
    scheduler.advance(PageLoadingView::delayMilliseconds);

    const QLabel *label = view.findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Opening “Beg")));
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("ending”…")));
    EXPECT_TRUE(label->text().contains(QChar(0x2026)));
    // The label is cut to fit the 300-pixel view, while text() keeps the whole title.
    EXPECT_LT(label->text().size(), view.text().size());
    EXPECT_EQ(label->parentWidget()->accessibleName(), QStringLiteral("Opening ") + title);
}

} // namespace
} // namespace Tarvel
