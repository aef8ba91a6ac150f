#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QSettings;

namespace Tarvel {

// Fetches the bytes of an update feed; the window layer supplies the network.
class UpdateFeedFetching
{
public:
    virtual ~UpdateFeedFetching() = default;
    // At most maxFeedBytes; `done` gets the bytes or an error text, on the main thread.
    virtual void fetch(const QUrl &feed, std::function<void(const std::optional<QByteArray> &bytes,
                                                            const QString &error)> done) = 0;
};

// What a check found.
struct UpdateCheckResult
{
    Q_DECLARE_TR_FUNCTIONS(UpdateCheckResult)

public:
    enum class Kind { upToDate, available, failed };
    Kind kind = Kind::failed;
    QString version; // available: the newer version
    QUrl page;       // available: where the user can read about it and get it (https)
    QString message; // failed: in the user's words

    // The feed is one JSON object: {"version": "1.4", "page": "https://…"}. Anything
    // else, a page that is not https, or more than maxFeedBytes fails.
    static UpdateCheckResult fromFeed(const QByteArray &bytes, const QString &runningVersion);
    static UpdateCheckResult failure(const QString &message) { return {Kind::failed, {}, {}, message}; }

    friend bool operator==(const UpdateCheckResult &, const UpdateCheckResult &) = default;
};

// The update check: off until the user gives a feed address (the setting
// "updateFeedURL", https only). It reads a small version feed and tells the user
// when a newer version is out, with the page where it can be had. It never
// downloads or runs anything itself. Main thread only.
class Updater final : public QObject
{
    Q_OBJECT

public:
    static inline const QString feedURLKey = QStringLiteral("updateFeedURL");
    static inline const QString automaticChecksKey = QStringLiteral("updateAutomaticChecks");
    static constexpr qint64 maxFeedBytes = 64 * 1024;

    // `settings` and `fetcher` must outlive the updater.
    Updater(QSettings *settings, UpdateFeedFetching *fetcher, QString runningVersion, QObject *parent = nullptr);

    // The feed address when one is set and is https.
    std::optional<QUrl> feedURL() const;
    // A feed is set and no check runs.
    bool canCheckForUpdates() const { return m_canCheck; }
    bool automaticChecks() const;
    void setAutomaticChecks(bool on);
    // Re-reads the feed setting (after the settings changed).
    void refresh();

    // Starts a check; without a feed, or while one runs, nothing happens.
    void checkForUpdates();

    // "Tarvel 0.1": the version label of the settings and the about box.
    static QString versionLabel(const QString &version);
    // Numeric comparison: runs of digits compare by value (1.10 after 1.9).
    static int compareVersions(const QString &a, const QString &b);

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void automaticChecksChanged();
    void checked(const UpdateCheckResult &result);

private:
    void setCanCheck(bool can);

    QSettings *m_settings;
    UpdateFeedFetching *m_fetcher;
    QString m_runningVersion;
    bool m_running = false;
    bool m_canCheck = false;
};

} // namespace Tarvel
