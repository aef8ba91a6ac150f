#include "Tarvel/Compare/BannerTexts.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

TEST(BannerTexts, RelativeTimeSaysJustNowForUnderAMinuteAndTheFuture)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Case
    {
        const char *name;
        std::optional<QDateTime> date;
        QString expected;
    } const cases[] = {
        {"unknown", std::nullopt, "just now"},
        {"59 seconds", now.addSecs(-59), "just now"},
        {"in the future", now.addSecs(3600), "just now"},
        {"60 seconds", now.addSecs(-60), "1 minutes ago"},
        {"two hours", now.addSecs(-2 * 3600 - 5), "2 hours ago"},
        {"three days", now.addDays(-3), "3 days ago"},
        {"three weeks", now.addDays(-21), "3 weeks ago"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(BannerTexts::relativeTimeText(test.date, now), test.expected);
    }
    EXPECT_EQ(BannerTexts::conflictMessage(std::nullopt, now),
              QStringLiteral("Another app (for example a Git pull) updated the file just now. Autosave is paused for "
                             "this page; your edits are kept in this window until you choose."));
}

} // namespace
} // namespace Tarvel
