#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Tarvel {

// Words of the page banners that depend on time.
namespace BannerTexts {

// "just now" for an unknown date, one less than a minute old or one in the future;
// else how long ago in the largest whole unit: minutes, hours, days, weeks, calendar
// months or years.
QString relativeTimeText(const std::optional<QDateTime> &date, const QDateTime &now);

// The conflict banner's message for a file that changed at modified.
QString conflictMessage(const std::optional<QDateTime> &modified, const QDateTime &now);

} // namespace BannerTexts

} // namespace Tarvel
