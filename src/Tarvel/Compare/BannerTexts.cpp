/*
 * Phrases how long ago a file changed and places that phrase in the conflict banner's message. The
 * elapsed time is tested against growing units, with months and years measured on the calendar and
 * the shorter units from elapsed seconds. The current time is passed in, so the same arguments
 * give the same age under the same translations.
 */
#include "Tarvel/Compare/BannerTexts.h"

#include <QCoreApplication>

namespace Tarvel {
namespace BannerTexts {

namespace {

// Must equal the literal repeated in the QT_TRANSLATE_N_NOOP calls below: those mark the texts for
// extraction, and this one is used for the lookup.
constexpr char context[] = "Tarvel::BannerTexts";

// Picks the singular or plural source text itself, so English reads correctly even without a
// translation. The count still goes to translate(), which fills in %n and selects the plural form
// of the target language.
QString counted(int count, const char *one, const char *many)
{
    return QCoreApplication::translate(context, count == 1 ? one : many, nullptr, count);
}

// Whole calendar months from `from` to `to`.
int monthsBetween(const QDateTime &from, const QDateTime &to)
{
    // Compares only year and month at first, then takes one off if the last month is incomplete:
    // 20 January to 10 March gives 2, but 20 March lies after 10 March, so the result is 1.
    int months = (to.date().year() - from.date().year()) * 12 + to.date().month() - from.date().month();
    if (months > 0 && from.addMonths(months) > to)
        --months;
    return months;
}

} // namespace

QString relativeTimeText(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return QCoreApplication::translate(context, "just now");
    const qint64 seconds = date->secsTo(now);
    // A future date gives negative seconds, so this test catches it as well.
    if (seconds < 60)
        return QCoreApplication::translate(context, "just now");
    const int minutes = int(seconds / 60);
    if (minutes < 60)
        return counted(minutes, QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n minute ago"),
                       QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n minutes ago"));
    const int hours = minutes / 60;
    if (hours < 24)
        return counted(hours, QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n hour ago"),
                       QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n hours ago"));
    // Months are tested before days and weeks because their length varies. From 31 January to 28
    // February at the same hour counts as one month, since addMonths() clamps to the last day of
    // the month.
    const int months = monthsBetween(*date, now);
    if (months >= 12)
        return counted(months / 12, QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n year ago"),
                       QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n years ago"));
    if (months >= 1)
        return counted(months, QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n month ago"),
                       QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n months ago"));
    const int days = hours / 24;
    if (days < 7)
        return counted(days, QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n day ago"),
                       QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n days ago"));
    // Less than one calendar month remains here, so the result is 1 to 4 weeks: 20 days give 2.
    return counted(days / 7, QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n week ago"),
                   QT_TRANSLATE_N_NOOP("Tarvel::BannerTexts", "%n weeks ago"));
}

QString conflictMessage(const std::optional<QDateTime> &modified, const QDateTime &now)
{
    return QCoreApplication::translate(context, "Another app (for example a Git pull) updated the file %1. Autosave is paused for this page; your edits "
              "are kept in this window until you choose.")
        .arg(relativeTimeText(modified, now));
}

} // namespace BannerTexts
} // namespace Tarvel
