/*
 * Checks that scrolling one of two panes carries the other to the same place in the page, and that
 * this move does not come back as a scroll of its own. Two fake panes draw the same four source
 * offsets at different heights, so a place travels as an anchor plus a fraction of its block. A
 * scroll goes from userScroll() through paneDidScroll() to the other pane's scrollToAnchor(),
 * which reports in the same way. The tests then read the tops, the move counts and the placed
 * tops.
 */
#include "Tarvel/PageArea/ScrollSync.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tarvel {
namespace {

const QList<qsizetype> pageAnchors = {0, 40, 120, 300};

// A pane that draws the page's anchors at its own heights and, like a scroll bar,
// reports every change of its top at once (or, with late notices, only when the
// test delivers them).
class FakePane final : public ScrollSyncPane
{
public:
    FakePane(ScrollSync &sync, ScrollSync::Pane which, QList<double> blockTops, double end)
        : m_sync(sync), m_which(which), m_tops(std::move(blockTops)), m_end(end)
    {
    }

    QList<qsizetype> offsets = pageAnchors;
    bool reportsAtOnce = true;
    bool wholeUnits = false; // scrolls by whole lines, like the source view
    int moves = 0; // scrolls made by the synchronisation
    double top = 0;

    std::optional<double> scrollTop() const override { return top; }

    std::optional<ScrollAnchor> visibleTopAnchor(const QList<qsizetype> &anchors) const override
    {
        if (anchors.isEmpty())
            return std::nullopt;
        // Finds the last block whose top is at or above the scroll position. It walks m_tops and
        // not anchors, so the list passed in needs an entry for each block. With the source at 20,
        // the tops 0, 10, 30 and 50 give index 1 and the fraction (20 - 10) / (30 - 10) = 0.5.
        qsizetype index = 0;
        while (index + 1 < m_tops.size() && m_tops[index + 1] <= top)
            ++index;
        return ScrollAnchor(anchors[index], (top - m_tops[index]) / (bottom(index) - m_tops[index]));
    }

    void scrollToAnchor(const ScrollAnchor &anchor, const QList<qsizetype> &anchors) override
    {
        const qsizetype index = anchors.indexOf(anchor.sourceOffset);
        ASSERT_GE(index, 0);
        double y = m_tops[index] + anchor.fraction * (bottom(index) - m_tops[index]);
        if (wholeUnits)
            y = std::round(y);
        // Within half a unit nothing moves, nothing is counted and nothing is reported. Aligning
        // two panes that both stand at 0 therefore leaves moves at 0.
        if (std::abs(y - top) <= 0.5)
            return;
        // The new top has to be in place before the report, because paneDidScroll() may ask for
        // scrollTop() straight away.
        top = y;
        ++moves;
        if (reportsAtOnce)
            m_sync.paneDidScroll(m_which);
    }

    QList<qsizetype> anchorOffsets() const override { return offsets; }

    void userScroll(double y)
    {
        top = y;
        m_sync.paneDidScroll(m_which);
    }

private:
    // The last block has no successor, so its lower edge is m_end.
    double bottom(qsizetype index) const { return index + 1 < m_tops.size() ? m_tops[index + 1] : m_end; }

    ScrollSync &m_sync;
    ScrollSync::Pane m_which;
    QList<double> m_tops;
    double m_end;
};

// The source draws the anchors in lines; the preview draws them taller.
struct Panes
{
    // Declared before the panes, which keep a reference to it, so it is built first and destroyed
    // last.
    ScrollSync sync;
    std::shared_ptr<FakePane> source =
        std::make_shared<FakePane>(sync, ScrollSync::Pane::Source, QList<double>{0, 10, 30, 50}, 80);
    std::shared_ptr<FakePane> preview =
        std::make_shared<FakePane>(sync, ScrollSync::Pane::Preview, QList<double>{0, 100, 400, 700}, 1000);

    void attach()
    {
        source->wholeUnits = true;
        sync.attachSource(source);
        sync.attachPreview(preview);
    }
};

struct FollowCase
{
    const char *name;
    bool scrollSource;  // else the preview is scrolled
    double userTop;
    double expectedOtherTop;
};

class ScrollSyncFollowTest : public testing::TestWithParam<FollowCase>
{
};

TEST_P(ScrollSyncFollowTest, TheOtherPaneFollowsAndNothingBouncesBack)
{
    const FollowCase &c = GetParam();
    Panes panes;
    panes.attach();
    FakePane &scrolled = c.scrollSource ? *panes.source : *panes.preview;
    FakePane &follower = c.scrollSource ? *panes.preview : *panes.source;

    scrolled.userScroll(c.userTop);

    EXPECT_DOUBLE_EQ(follower.top, c.expectedOtherTop);
    EXPECT_EQ(follower.moves, 1);
    EXPECT_DOUBLE_EQ(scrolled.top, c.userTop);
    EXPECT_EQ(scrolled.moves, 0);
    EXPECT_FALSE(panes.sync.moving());
}

INSTANTIATE_TEST_SUITE_P(
    Panes, ScrollSyncFollowTest,
    testing::Values(FollowCase{"SourceHalfwayThroughSecondAnchor", true, 20, 250},
                    FollowCase{"SourceIntoLastAnchor", true, 65, 850},
                    FollowCase{"PreviewIntoThirdAnchor", false, 475, 35},
                    FollowCase{"PreviewThroughFirstAnchor", false, 50, 5},
                    // The source rounds to line 35, which stands for preview 475.
                    FollowCase{"PreviewBetweenSourceLines", false, 480, 35}),
    [](const testing::TestParamInfo<FollowCase> &info) { return info.param.name; });

TEST(ScrollSyncTest, LateNoticesWithinTheDeadBandAreTheSynchronisationsOwnMoves)
{
    Panes panes;
    panes.attach();
    panes.preview->reportsAtOnce = false;
    panes.source->reportsAtOnce = false;

    panes.source->userScroll(20);
    ASSERT_DOUBLE_EQ(panes.preview->top, 250);
    ASSERT_EQ(panes.sync.placed(ScrollSync::Pane::Preview), 250);

    // The notice of that move arrives after it, then a settling change under 0.5.
    panes.sync.paneDidScroll(ScrollSync::Pane::Preview);
    panes.preview->top = 250.4;
    panes.sync.paneDidScroll(ScrollSync::Pane::Preview);
    EXPECT_DOUBLE_EQ(panes.source->top, 20);
    EXPECT_EQ(panes.source->moves, 0);
    EXPECT_TRUE(panes.sync.placed(ScrollSync::Pane::Preview));

    // The user's own scroll of the preview is followed and forgets the placed top.
    panes.preview->userScroll(550);
    // Preview 550 is halfway from 400 to 700, so the source goes halfway from 30 to 50.
    EXPECT_DOUBLE_EQ(panes.source->top, 40);
    EXPECT_FALSE(panes.sync.placed(ScrollSync::Pane::Preview));
    EXPECT_EQ(panes.sync.placed(ScrollSync::Pane::Source), 40);
}

TEST(ScrollSyncTest, DisabledMovesNothingAndKeepsPlacedTops)
{
    Panes panes;
    panes.attach();
    panes.source->userScroll(20);
    panes.sync.setEnabled(false);

    panes.source->userScroll(60);
    panes.preview->userScroll(900);
    panes.sync.syncPreviewToSource();

    EXPECT_DOUBLE_EQ(panes.source->top, 60);
    EXPECT_DOUBLE_EQ(panes.preview->top, 900);
    EXPECT_EQ(panes.sync.placed(ScrollSync::Pane::Preview), 250);

    // Switched on again, the preview goes to the source's place.
    panes.sync.setEnabled(true);
    panes.sync.syncPreviewToSource();
    // Source 60 is a third of the way through the last block (10 / 30), so the preview belongs at
    // 700 + 300 / 3 = 800. A third is not exact in binary, hence the tolerance.
    EXPECT_NEAR(panes.preview->top, 800, 1e-9);
}

TEST(ScrollSyncTest, APreviewWithoutAnchorsWaitsForItsText)
{
    Panes panes;
    panes.preview->offsets.clear();
    panes.attach();

    panes.source->userScroll(20);
    EXPECT_DOUBLE_EQ(panes.preview->top, 0);
    EXPECT_DOUBLE_EQ(panes.source->top, 20);

    panes.preview->offsets = pageAnchors;
    panes.sync.previewDidShowText();
    EXPECT_DOUBLE_EQ(panes.preview->top, 250);
    EXPECT_DOUBLE_EQ(panes.source->top, 20);
}

TEST(ScrollSyncTest, AttachingAlignsThePreviewOnceAndAGonePaneStopsEverything)
{
    Panes panes;
    panes.source->top = 20;
    EXPECT_TRUE(panes.sync.attachSource(panes.source));
    EXPECT_DOUBLE_EQ(panes.preview->top, 0); // one pane: nothing to align
    EXPECT_TRUE(panes.sync.attachPreview(panes.preview));
    EXPECT_DOUBLE_EQ(panes.preview->top, 250);
    EXPECT_FALSE(panes.sync.attachSource(panes.source));
    EXPECT_FALSE(panes.sync.attachPreview(panes.preview));
    EXPECT_EQ(panes.preview->moves, 1);

    // The weak pointer shows that ScrollSync does not keep a pane alive: once the test lets go,
    // the preview is destroyed. The three calls after that must cope with the missing pane and
    // leave the source where it is.
    std::weak_ptr<FakePane> preview = panes.preview;
    panes.preview.reset();
    ASSERT_TRUE(preview.expired());
    panes.source->userScroll(65);
    panes.sync.syncSourceToPreview();
    panes.sync.paneDidScroll(ScrollSync::Pane::Preview);
    EXPECT_DOUBLE_EQ(panes.source->top, 65);
}

} // namespace
} // namespace Tarvel
