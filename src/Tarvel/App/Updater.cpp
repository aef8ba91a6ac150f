/*
 * Checks a small JSON feed for a newer version and reports the outcome as one result.
 * checkForUpdates takes the address from the settings, hands it to the fetcher and turns the reply
 * into a result through fromFeed, which compares the versions. One check runs at a time: m_running
 * blocks a second, and m_canCheck mirrors whether a check could start, with a signal when that
 * changes.
 */
#include "Tarvel/App/Updater.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>

namespace Tarvel {

namespace {

// Splits a version into alternating runs of digits and other text: "1.10b2" gives 1, ".", 10, "b",
// 2. Separators are parts too.
QList<std::variant<qint64, QString>> versionParts(const QString &version)
{
    QList<std::variant<qint64, QString>> parts;
    qsizetype i = 0;
    while (i < version.size()) {
        const qsizetype start = i;
        const bool digits = version[i].isDigit();
        while (i < version.size() && version[i].isDigit() == digits)
            ++i;
        const QString run = version.mid(start, i - start);
        if (digits) {
            bool ok = false;
            // Eighteen digits always fit a qint64, so a longer run is cut to its first 18. A run
            // that does not convert counts as 0.
            const qint64 value = run.left(18).toLongLong(&ok);
            parts.append(ok ? value : 0);
        } else {
            parts.append(run);
        }
    }
    return parts;
}

} // namespace

// The first differing part decides: for 1.10 against 1.9, the parts 1 and "." are equal and 10
// beats 9. If one version runs out first, it is the lower, so 1.4 comes before 1.4.0.
int Updater::compareVersions(const QString &a, const QString &b)
{
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        const auto &x = left[i];
        const auto &y = right[i];
        if (x.index() != y.index())
            return x.index() == 0 ? 1 : -1; // a number outranks text at the same place
        if (x != y) {
            if (x.index() == 0)
                return std::get<qint64>(x) < std::get<qint64>(y) ? -1 : 1;
            return std::get<QString>(x).compare(std::get<QString>(y)) < 0 ? -1 : 1;
        }
    }
    return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

UpdateCheckResult UpdateCheckResult::fromFeed(const QByteArray &bytes, const QString &runningVersion)
{
    const QString unreadable = tr("The update information couldn’t be read.");
    // Refused by size before any parsing; exactly maxFeedBytes still passes.
    if (bytes.size() > Updater::maxFeedBytes)
        return failure(unreadable);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failure(unreadable);
    const QJsonObject feed = document.object();
    const QJsonValue version = feed.value(QLatin1String("version"));
    const QJsonValue page = feed.value(QLatin1String("page"));
    if (!version.isString() || version.toString().trimmed().isEmpty() || !page.isString())
        return failure(unreadable);
    const QUrl pageURL(page.toString(), QUrl::StrictMode);
    if (!pageURL.isValid() || pageURL.scheme() != QLatin1String("https") || pageURL.host().isEmpty())
        return failure(unreadable);
    const QString newest = version.toString().trimmed();
    // A feed that names an equal or older version counts as up to date.
    if (Updater::compareVersions(newest, runningVersion) <= 0)
        return {Kind::upToDate, {}, {}, {}};
    return {Kind::available, newest, pageURL, {}};
}

Updater::Updater(QSettings *settings, UpdateFeedFetching *fetcher, QString runningVersion, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_fetcher(fetcher)
    , m_runningVersion(std::move(runningVersion))
{
    // Set directly rather than through setCanCheck, as nobody can be connected yet to hear the
    // signal.
    m_canCheck = feedURL().has_value();
}

std::optional<QUrl> Updater::feedURL() const
{
    const QVariant value = m_settings->value(feedURLKey);
    // A value of another type counts as no address, just like one that is not https or lacks a
    // host.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QUrl url(value.toString().trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool Updater::automaticChecks() const
{
    const QVariant value = m_settings->value(automaticChecksKey);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void Updater::setAutomaticChecks(bool on)
{
    if (automaticChecks() == on)
        return;
    m_settings->setValue(automaticChecksKey, on);
    Q_EMIT automaticChecksChanged();
}

void Updater::refresh()
{
    setCanCheck(!m_running && feedURL().has_value());
}

void Updater::setCanCheck(bool can)
{
    if (m_canCheck == can)
        return;
    m_canCheck = can;
    Q_EMIT canCheckForUpdatesChanged();
}

void Updater::checkForUpdates()
{
    const std::optional<QUrl> feed = feedURL();
    if (m_running || !feed || !m_fetcher)
        return;
    // Set before fetch, so that a fetcher answering at once finds the state its reply resets.
    m_running = true;
    setCanCheck(false);
    QPointer<Updater> self(this);
    m_fetcher->fetch(*feed, [self](const std::optional<QByteArray> &bytes, const QString &error) {
        if (!self)
            return;
        // Reset before refresh, which reads it, and before checked is emitted, so that a slot can
        // start the next check. refresh also reads the address again, which may have been removed
        // meanwhile.
        self->m_running = false;
        self->refresh();
        const UpdateCheckResult result =
            bytes ? UpdateCheckResult::fromFeed(*bytes, self->m_runningVersion)
                  : UpdateCheckResult::failure(tr("The update site couldn’t be reached: %1").arg(error));
        Q_EMIT self->checked(result);
    });
}

QString Updater::versionLabel(const QString &version)
{
    return tr("Tarvel %1").arg(version);
}

} // namespace Tarvel
