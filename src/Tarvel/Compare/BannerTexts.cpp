#include "Tarvel/Compare/BannerTexts.h"

#include <QCoreApplication>

namespace Tarvel::BannerTexts {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Tarvel::BannerTexts", text);
}

} // namespace

QString relativeTimeText(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date)
        return tr("just now");
    const qint64 seconds = date->secsTo(now);
    if (seconds < 60)
        return tr("just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QCoreApplication::translate("Tarvel::BannerTexts", "%n minutes ago", nullptr, int(minutes));
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QCoreApplication::translate("Tarvel::BannerTexts", "%n hours ago", nullptr, int(hours));
    const qint64 days = hours / 24;
    if (days < 7)
        return QCoreApplication::translate("Tarvel::BannerTexts", "%n days ago", nullptr, int(days));
    return QCoreApplication::translate("Tarvel::BannerTexts", "%n weeks ago", nullptr, int(days / 7));
}

QString conflictMessage(const std::optional<QDateTime> &modified, const QDateTime &now)
{
    return tr("Another app (for example a Git pull) updated the file %1. Autosave is paused for this page; your edits "
              "are kept in this window until you choose.")
        .arg(relativeTimeText(modified, now));
}

} // namespace Tarvel::BannerTexts
