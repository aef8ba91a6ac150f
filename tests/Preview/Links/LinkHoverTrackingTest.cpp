#include "Preview/Links/LinkHoverTracking.h"

#include "Platform/Clock.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Range = PageEditing::CharacterRange;

// The tracking with a card that records what it was asked to do and opens or
// closes as the page view's link editor would.
class LinkHoverTrackingTest : public testing::Test
{
protected:
    LinkHoverTrackingTest()
        : tracking(scheduler, {[this](Range range) {
                                   shown.push_back(range);
                                   tracking.cardOpened(range);
                               },
                               [this](const RenderLink &link, const QString &text, const QRect &) {
                                   cellsShown.push_back(link.destination + u'|' + text);
                                   tracking.cardOpened({-1, 0});
                               },
                               [this] {
                                   ++closeChecks;
                                   if (!pointerInCard)
                                       tracking.cardClosed();
                               }})
    {
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    LinkHoverTracking tracking;
    std::vector<Range> shown;
    std::vector<QString> cellsShown;
    int closeChecks = 0;
    bool pointerInCard = false;
};

const Range link{10, 4};
const Range other{30, 6};

TEST_F(LinkHoverTrackingTest, ACardOpensOnlyAfterTheDelay)
{
    tracking.setHovered(link);
    scheduler.advance(LinkHoverTracking::hoverDelay - 1);
    EXPECT_TRUE(shown.empty());
    // Passing on to another link starts the wait again.
    tracking.setHovered(other);
    scheduler.advance(LinkHoverTracking::hoverDelay - 1);
    tracking.setHovered(std::nullopt);
    scheduler.advance(2 * LinkHoverTracking::hoverDelay);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(closeChecks, 0); // no card was up to close

    tracking.setHovered(link);
    scheduler.advance(LinkHoverTracking::hoverDelay);
    EXPECT_EQ(shown, (std::vector<Range>{link}));
    EXPECT_TRUE(tracking.cardShown());
}

TEST_F(LinkHoverTrackingTest, LeavingTheLinkClosesTheCardUnlessThePointerIsInIt)
{
    tracking.setHovered(link);
    scheduler.advance(LinkHoverTracking::hoverDelay);
    ASSERT_TRUE(tracking.cardShown());

    // Into the card: the check keeps it.
    pointerInCard = true;
    tracking.setHovered(std::nullopt);
    scheduler.advance(LinkHoverTracking::closeDelay - 1);
    EXPECT_EQ(closeChecks, 0);
    scheduler.advance(1);
    EXPECT_EQ(closeChecks, 1);
    EXPECT_TRUE(tracking.cardShown());
    // Back on plain text: the hovered value is already none, so no second check.
    tracking.setHovered(std::nullopt);
    scheduler.advance(LinkHoverTracking::closeDelay);
    EXPECT_EQ(closeChecks, 1);

    // Over the link again, then off to plain text: closed after the wait.
    tracking.setHovered(link);
    EXPECT_FALSE(tracking.isPending()); // its card is up: nothing to wait for
    pointerInCard = false;
    tracking.setHovered(std::nullopt);
    scheduler.advance(LinkHoverTracking::closeDelay);
    EXPECT_EQ(closeChecks, 2);
    EXPECT_FALSE(tracking.cardShown());
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(LinkHoverTrackingTest, ComingBackBeforeTheCheckKeepsTheCard)
{
    tracking.setHovered(link);
    scheduler.advance(LinkHoverTracking::hoverDelay);
    tracking.setHovered(std::nullopt);
    scheduler.advance(LinkHoverTracking::closeDelay / 2);
    tracking.setHovered(link);
    scheduler.advance(LinkHoverTracking::closeDelay + LinkHoverTracking::hoverDelay);
    EXPECT_EQ(closeChecks, 0);
    EXPECT_TRUE(tracking.cardShown());
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(LinkHoverTrackingTest, TableCellLinksHaveTheirOwnCard)
{
    const RenderLink cell{u"install.md"_qs, RenderLink::Target::page(u"install.md"_qs)};
    tracking.setHovered(link);
    tracking.hoverLink(cell, u"Install"_qs, QRect(1, 2, 3, 4));
    EXPECT_FALSE(tracking.hovered()); // the page link is no longer the hovered one
    scheduler.advance(LinkHoverTracking::hoverDelay);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(cellsShown, (std::vector<QString>{u"install.md|Install"_qs}));
    // The same cell link again starts nothing.
    tracking.hoverLink(cell, u"Install"_qs, QRect(1, 2, 3, 4));
    EXPECT_FALSE(tracking.isPending());

    tracking.hoverLink(std::nullopt, QString(), QRect());
    scheduler.advance(LinkHoverTracking::closeDelay);
    EXPECT_EQ(closeChecks, 1);
    EXPECT_FALSE(tracking.cardShown());
}

TEST_F(LinkHoverTrackingTest, ClosingTheCardCancelsThePendingStep)
{
    tracking.setHovered(link);
    scheduler.advance(LinkHoverTracking::hoverDelay);
    tracking.setHovered(other);
    tracking.cardClosed();
    scheduler.advance(LinkHoverTracking::hoverDelay);
    EXPECT_EQ(shown, (std::vector<Range>{link}));
    EXPECT_EQ(tracking.hovered(), other);
}

} // namespace
} // namespace Tarvel
