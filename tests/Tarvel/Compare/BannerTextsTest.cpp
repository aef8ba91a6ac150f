/*
 * Pins the wording of relative times and of the conflict banner in BannerTexts. The current time
 * is passed in as an argument, so the results do not depend on the clock.
 */
#include "Tarvel/Compare/BannerTexts.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

TEST(BannerTexts, RelativeTimeSaysJustNowForUnderAMinuteAndTheFuture)
{
    // A fixed time in UTC has no daylight saving shifts, so addDays(-1) is exactly 24 hours.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Units round down: 59 * 60 + 59 = 3599 seconds is one short of an hour and gives 59 minutes.
    // Months follow the calendar: a month less a day is 30 days here, which still reads as 4
    // weeks.
    struct Case
    {
        const char *name;
        std::optional<QDateTime> date;
        QString expected;
    } const cases[] = {
        {"unknown", std::nullopt, "just now"},
        {"59 seconds", now.addSecs(-59), "just now"},
        {"in the future", now.addSecs(3600), "just now"},
        {"60 seconds", now.addSecs(-60), "1 minute ago"},
        {"59 minutes", now.addSecs(-59 * 60 - 59), "59 minutes ago"},
        {"one hour", now.addSecs(-3600), "1 hour ago"},
        {"two hours", now.addSecs(-2 * 3600 - 5), "2 hours ago"},
        {"one day", now.addDays(-1), "1 day ago"},
        {"three days", now.addDays(-3), "3 days ago"},
        {"one week", now.addDays(-7), "1 week ago"},
        {"three weeks", now.addDays(-21), "3 weeks ago"},
        {"a day short of a month", now.addMonths(-1).addDays(1), "4 weeks ago"},
        {"one month", now.addMonths(-1), "1 month ago"},
        {"eleven months", now.addMonths(-11), "11 months ago"},
        {"one year", now.addYears(-1), "1 year ago"},
        {"three years", now.addYears(-3).addDays(-40), "3 years ago"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(BannerTexts::relativeTimeText(test.date, now), test.expected);
    }
    // An unknown date reads as "just now" inside the message too.
    EXPECT_EQ(BannerTexts::conflictMessage(std::nullopt, now),
              QStringLiteral("Another app (for example a Git pull) updated the file just now. Autosave is paused for "
                             "this page; your edits are kept in this window until you choose."));
}

} // namespace
} // namespace Tarvel
