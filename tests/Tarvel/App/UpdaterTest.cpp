/*
 * Tests the update check in two halves: turning the bytes of a feed into a result, and deciding
 * when a fetch may start. The first half runs a table through UpdateCheckResult::fromFeed without
 * any network. The second drives an Updater with a fetcher that only stores the callback, so the
 * test chooses when a reply arrives and can look at the state in between. After each change to the
 * feed setting it calls refresh before it looks at the updater again.
 */
#include "Tarvel/App/Updater.h"
#include "Tarvel/State/JsonSettingsFormat.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Kind = UpdateCheckResult::Kind;

TEST(UpdaterTest, FeedsAreReadStrictlyAndVersionsCompareByNumber)
{
    struct Case
    {
        const char *name;
        QByteArray feed;
        const char *running;
        Kind expected;
    };
    // Two rows are chosen so that comparing versions as text would give the opposite answer:
    // "1.10" sorts before "1.9" and "0.9" after "0.10", though 10 is greater than 9. In the last
    // row the padding alone is maxFeedBytes long, so the feed as a whole is over the limit; it is
    // otherwise well formed and newer, which leaves its size as the reason to fail.
    const Case cases[] = {
        {"newer", R"({"version": "0.2", "page": "https://tarvel.example/releases/0.2"})", "0.1", Kind::available},
        {"numbers, not text", R"({"version": "1.10", "page": "https://tarvel.example/r"})", "1.9", Kind::available},
        {"same", R"({"version": "0.1", "page": "https://tarvel.example/r"})", "0.1", Kind::upToDate},
        {"older", R"({"version": "0.9", "page": "https://tarvel.example/r"})", "0.10", Kind::upToDate},
        {"page not https", R"({"version": "9", "page": "http://tarvel.example/r"})", "0.1", Kind::failed},
        {"page a local file", R"({"version": "9", "page": "file:///usr/bin/env"})", "0.1", Kind::failed},
        {"version not text", R"({"version": 2, "page": "https://tarvel.example/r"})", "0.1", Kind::failed},
        {"not an object", R"(["0.2"])", "0.1", Kind::failed},
        {"not JSON", "<rss/>", "0.1", Kind::failed},
        {"too large", "{\"version\": \"9\", \"page\": \"https://tarvel.example/r\", \"pad\": \""
                          + QByteArray(Updater::maxFeedBytes, 'x') + "\"}",
         "0.1", Kind::failed},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const UpdateCheckResult result = UpdateCheckResult::fromFeed(test.feed, QString::fromLatin1(test.running));
        EXPECT_EQ(result.kind, test.expected);
        if (result.kind == Kind::available) {
            EXPECT_EQ(result.page.scheme(), QStringLiteral("https"));
        }
        if (result.kind == Kind::failed) {
            EXPECT_FALSE(result.message.isEmpty());
        }
    }
}

class ScriptedFetcher final : public UpdateFeedFetching
{
public:
    void fetch(const QUrl &feed, std::function<void(const std::optional<QByteArray> &, const QString &)> done) override
    {
        asked.append(feed);
        // The check stays in progress until the test calls this; a later fetch replaces it.
        pending = std::move(done);
    }
    QList<QUrl> asked;
    std::function<void(const std::optional<QByteArray> &, const QString &)> pending;
};

TEST(UpdaterTest, ChecksOnlyWithAnHttpsFeedAndOneAtATime)
{
    QTemporaryDir folder;
    auto settings = openSettingsFile(folder.filePath(QStringLiteral("settings.json")));
    ScriptedFetcher fetcher;
    Updater updater(settings.get(), &fetcher, QStringLiteral("0.1"));
    std::optional<UpdateCheckResult> result;
    QObject::connect(&updater, &Updater::checked, [&](const UpdateCheckResult &r) { result = r; });

    // Off by default, and a plain-http feed keeps it off.
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_FALSE(updater.automaticChecks());
    settings->setValue(Updater::feedURLKey, QStringLiteral("http://tarvel.example/feed.json"));
    updater.refresh();
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates());
    EXPECT_TRUE(fetcher.asked.isEmpty());

    settings->setValue(Updater::feedURLKey, QStringLiteral("https://tarvel.example/feed.json"));
    updater.refresh();
    ASSERT_TRUE(updater.canCheckForUpdates());
    updater.checkForUpdates();
    // Comes while the first check is unanswered, so the fetcher must still have been asked only
    // once.
    updater.checkForUpdates();
    EXPECT_EQ(fetcher.asked, QList<QUrl>{QUrl(QStringLiteral("https://tarvel.example/feed.json"))});
    EXPECT_FALSE(updater.canCheckForUpdates());

    fetcher.pending(QByteArray(R"({"version": "0.3", "page": "https://tarvel.example/0.3"})"), {});
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (UpdateCheckResult{Kind::available, QStringLiteral("0.3"),
                                          QUrl(QStringLiteral("https://tarvel.example/0.3")), {}}));
    EXPECT_TRUE(updater.canCheckForUpdates());

    updater.checkForUpdates();
    // No bytes and an error text stand for a failed fetch; the text has to reach the user's
    // message.
    fetcher.pending(std::nullopt, QStringLiteral("Host not found"));
    EXPECT_EQ(result->kind, Kind::failed);
    EXPECT_TRUE(result->message.contains(QStringLiteral("Host not found")));
}

} // namespace
} // namespace Tarvel
