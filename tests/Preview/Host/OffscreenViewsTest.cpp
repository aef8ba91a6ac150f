/*
 * Exercises the bookkeeping for views that a page keeps although they are not placed. finishPass
 * takes the set placed now and answers with the ids that left and the ids released. Passes run in
 * sequence on one Views object, since an outcome depends on the lists the earlier passes left
 * behind. At most forty idle views stay offscreen, and the oldest goes first.
 */
#include "Preview/Host/OffscreenViews.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Tarvel {
namespace {

using Id = OffscreenViews::Id;

// Attachments are stood in for by the addresses of an array's elements.
struct Views
{
    Id id(int index) const { return &items[index]; }
    QSet<Id> ids(int from, int to) const
    {
        QSet<Id> result;
        for (int i = from; i < to; ++i)
            result.insert(id(i));
        return result;
    }
    // The first lambda looks into busy when it is called, so an id inserted between two passes
    // counts from the next one. The other two answers are fixed.
    OffscreenViews::Probe probe() const
    {
        return {[this](Id id) { return busy.contains(id); }, [](Id) { return false; }, [](Id) { return true; }};
    }

    int items[100] = {};
    QSet<Id> busy;
    OffscreenViews views;
};

// Scrolling one attachment at a time: each pass places one, the previous leaves.
OffscreenViews::Outcome scrollThrough(Views &page, int from, int to)
{
    OffscreenViews::Outcome last;
    // One id per pass gives a definite order of leaving; several leaving together come from an
    // unordered QSet.
    for (int i = from; i < to; ++i)
        last = page.views.finishPass(page.ids(i, i + 1), page.probe());
    return last;
}

TEST(OffscreenViews, TheFortyFirstOffscreenViewIsReleased)
{
    Views page;
    // The last pass places 40, so 0 to 39 are offscreen, exactly forty. Placing 41 then sends 40
    // out as the forty-first.
    auto outcome = scrollThrough(page, 0, 41);
    EXPECT_TRUE(outcome.released.empty()) << "forty offscreen are kept";
    EXPECT_EQ(page.views.offscreen().size(), 40u);
    outcome = scrollThrough(page, 41, 42);
    EXPECT_EQ(outcome.released, std::vector<Id>{page.id(0)}) << "the oldest goes";
    EXPECT_EQ(page.views.offscreen().size(), 40u);
    EXPECT_EQ(page.views.offscreen().front(), page.id(1));
    EXPECT_EQ(page.views.placed(), page.ids(41, 42));

    // Many leaving at once still leave forty.
    page.views.finishPass(page.ids(50, 95), page.probe());
    // The 45 that leave join the forty already offscreen: 85 less 45 released is forty again.
    outcome = page.views.finishPass({}, page.probe());
    EXPECT_EQ(outcome.hidden.size(), 45u);
    EXPECT_EQ(outcome.released.size(), 45u);
    EXPECT_EQ(page.views.offscreen().size(), 40u);
}

TEST(OffscreenViews, AViewComingBackIsNoLongerOffscreen)
{
    Views page;
    page.views.finishPass(page.ids(0, 3), page.probe());
    page.views.finishPass(page.ids(3, 4), page.probe());
    EXPECT_EQ(page.views.offscreen().size(), 3u);
    page.views.finishPass(page.ids(1, 2), page.probe());
    EXPECT_EQ(page.views.offscreen().size(), 3u) << "0 and 2 stay offscreen, 3 left, 1 is back";
    EXPECT_EQ(std::count(page.views.offscreen().begin(), page.views.offscreen().end(), page.id(1)), 0);
}

TEST(OffscreenViews, ABusyViewStaysPlacedAndIsNeverReleased)
{
    Views page;
    page.views.finishPass(page.ids(0, 1), page.probe());
    page.busy.insert(page.id(0));
    page.views.finishPass(page.ids(1, 2), page.probe());
    EXPECT_TRUE(page.views.placed().contains(page.id(0))) << "a view being edited stays in the page";


    Views fresh;
    scrollThrough(fresh, 0, 41); // 0 to 39 offscreen, 40 placed
    fresh.busy.insert(fresh.id(0));
    const auto outcome = scrollThrough(fresh, 41, 42);
    EXPECT_TRUE(outcome.released.empty()) << "the busy oldest goes to the back instead";
    EXPECT_EQ(fresh.views.offscreen().back(), fresh.id(0));

    std::vector<Id> keptBusy;
    // Offscreen are 1 to 40 and the spared 0, and 41 is placed: 42 in all, less the busy one. Both
    // lists end empty, so the caller learns of the spared view through keptBusy.
    const auto released = fresh.views.dropAll([&](Id id) { return fresh.busy.contains(id); }, &keptBusy);
    EXPECT_EQ(keptBusy, std::vector<Id>{fresh.id(0)});
    EXPECT_EQ(released.size(), 41u);
    EXPECT_TRUE(fresh.views.offscreen().empty());
    EXPECT_TRUE(fresh.views.placed().isEmpty());
}

TEST(OffscreenViews, ViewsMadeOnlyForMeasuringAreBoundedToo)
{
    Views page;
    // Adding does not trim: a cut to forty here would leave 20 to 59, and placing 59 would then
    // leave 39. The pass takes 59 out first and cuts the other 59 afterwards, so 0 to 18 go.
    for (int i = 0; i < 60; ++i)
        page.views.madeOffscreen(page.id(i));
    page.views.finishPass(page.ids(59, 60), page.probe());
    EXPECT_EQ(page.views.offscreen().size(), 40u) << "59 measured and not placed, the oldest 19 released";
    EXPECT_EQ(page.views.offscreen().front(), page.id(19));
}

} // namespace
} // namespace Tarvel
