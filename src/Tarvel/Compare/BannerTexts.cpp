#include "Tarvel/Compare/BannerTexts.h"

#include <QCoreApplication>

namespace Tarvel {
namespace BannerTexts {

QString relativeTimeText(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return QCoreApplication::translate("Tarvel::BannerTexts", "just now");
    const qint64 seconds = date->secsTo(now);
    if (seconds < 60)
        return QCoreApplication::translate("Tarvel::BannerTexts", "just now");
    const int minutes = int(seconds / 60);
    if (minutes < 60)
        return QCoreApplication::translate("Tarvel::BannerTexts", "%n minutes ago", nullptr, minutes);
    const int hours = minutes / 60;
    if (hours < 24)
        return QCoreApplication::translate("Tarvel::BannerTexts", "%n hours ago", nullptr, hours);
    const int days = hours / 24;
    const int weeks = days / 7;
    if (days < 7)
        return QCoreApplication::translate("Tarvel::BannerTexts", "%n days ago", nullptr, days);
    return QCoreApplication::translate("Tarvel::BannerTexts", "%n weeks ago", nullptr, weeks);
}

QString conflictMessage(const std::optional<QDateTime> &modified, const QDateTime &now)
{
    return QCoreApplication::translate("Tarvel::BannerTexts", "Another app (for example a Git pull) updated the file %1. Autosave is paused for this page; your edits "
              "are kept in this window until you choose.")
        .arg(relativeTimeText(modified, now));
}

} // namespace BannerTexts
} // namespace Tarvel
