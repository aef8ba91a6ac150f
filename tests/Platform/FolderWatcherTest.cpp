/*
 * These tests make real changes in a temporary folder and check the batches a folder watcher then
 * hands out. The fixture builds a small tree first; a test starts a watcher on it, changes
 * something, and waits for a batch or for a stretch without one. Changes made before the watcher
 * starts belong to the setup, so the order of those steps matters. Between two checks a test
 * drains leftover batches, because one change can yield several and a late one would be taken for
 * the answer to the next change.
 */
#include "Platform/FolderWatcher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <thread>

using namespace Tarvel;
using namespace std::chrono_literals;

namespace {

// Handed to the watchers as their latency, and the unit of the sleeps further down. The quiet time
// is eight times as long (400 ms against 50 ms), so a batch still being gathered has time to show
// up before silence is concluded.
constexpr auto latency = 50ms;
constexpr auto patience = 3000ms; // upper bound for a batch that must come
constexpr auto quiet = 400ms;     // how long "no batch" is watched for

// Appends, so the first call on a path creates the file and a second one modifies it. The file is
// closed on return, which flushes the bytes to disk. A failed open ends only this helper, not the
// calling test, though the test is still marked as failed.
void write(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(bytes);
}

class FolderWatcherTest : public testing::Test
{
protected:
    QString path(const QString &relative) const { return m_dir.path() + QStringLiteral("/docs/") + relative; }
    QString root() const { return m_dir.path() + QStringLiteral("/docs"); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("guide")))); }

    std::optional<FolderWatcher::Batch> batch(FolderWatcher &watcher) { return watcher.nextBatch(patience); }
    // Costs the full quiet time when it succeeds. When it fails, it has already taken the batch it
    // found.
    bool silent(FolderWatcher &watcher) { return !watcher.nextBatch(quiet); }
    // Takes the batches of one burst until the folder has been quiet for a while.
    void drain(FolderWatcher &watcher)
    {
        while (watcher.nextBatch(quiet)) {
        }
    }

    // The watched folder is a subfolder of this one, so tests can rename the root itself or move
    // folders in and out without leaving the temporary folder.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(FolderWatcherTest, ReportsCreateModifyAndRemoveButNotAttributes)
{
    FolderWatcher watcher(root(), latency);
    write(path(QStringLiteral("guide/page.md")));
    EXPECT_EQ(batch(watcher), FolderWatcher::Batch{});
    write(path(QStringLiteral("guide/page.md")), "more");
    EXPECT_EQ(batch(watcher), FolderWatcher::Batch{});
    // Writing can be reported in more than one batch. Without this, a leftover of the second write
    // would break the silence expected after the mode change.
    drain(watcher);

    ::chmod(QFile::encodeName(path(QStringLiteral("guide/page.md"))).constData(), 0600);
    EXPECT_TRUE(silent(watcher));

    ASSERT_TRUE(QFile::remove(path(QStringLiteral("guide/page.md"))));
    EXPECT_EQ(batch(watcher), FolderWatcher::Batch{});
}

TEST_F(FolderWatcherTest, WatchesFoldersThatAppearAndForgetsFoldersThatLeave)
{
    FolderWatcher watcher(root(), latency);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("new/deep"))));
    ASSERT_TRUE(batch(watcher));
    drain(watcher);
    write(path(QStringLiteral("new/deep/page.md")));
    EXPECT_TRUE(batch(watcher));

    // Moved in from outside: its existing subfolders are watched too.
    const QString outside = m_dir.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/sub")));
    // A single rename brings in a folder that already has a subfolder, so nothing is created under
    // the root that would announce "sub" by itself.
    ASSERT_TRUE(QDir().rename(outside, path(QStringLiteral("moved-in"))));
    EXPECT_TRUE(batch(watcher));
    drain(watcher);
    write(path(QStringLiteral("moved-in/sub/page.md")));
    EXPECT_TRUE(batch(watcher));

    // Moved out: later changes inside it are not the folder's business.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("moved-in")), m_dir.path() + QStringLiteral("/gone")));
    EXPECT_TRUE(batch(watcher));
    drain(watcher);
    write(m_dir.path() + QStringLiteral("/gone/sub/page.md"));
    EXPECT_TRUE(silent(watcher));

    ASSERT_TRUE(QDir(path(QStringLiteral("new"))).removeRecursively());
    EXPECT_EQ(batch(watcher), FolderWatcher::Batch{});
}

TEST_F(FolderWatcherTest, RemovingOrMovingTheRootOrAnAncestorIsReported)
{
    {
        FolderWatcher watcher(root(), latency);
        ASSERT_TRUE(QDir().rename(root(), m_dir.path() + QStringLiteral("/renamed")));
        const auto moved = batch(watcher);
        ASSERT_TRUE(moved);
        EXPECT_TRUE(moved->rootChanged);
        // Puts the folder back under its old name, because the last part of this test watches
        // root() again.
        ASSERT_TRUE(QDir().rename(m_dir.path() + QStringLiteral("/renamed"), root()));
    }
    {
        // A folder on the root's path moves.
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + QStringLiteral("/outer/docs")));
        FolderWatcher watcher(m_dir.path() + QStringLiteral("/outer/docs"), latency);
        ASSERT_TRUE(QDir().rename(m_dir.path() + QStringLiteral("/outer"), m_dir.path() + QStringLiteral("/outer2")));
        const auto moved = batch(watcher);
        ASSERT_TRUE(moved);
        EXPECT_TRUE(moved->rootChanged);
    }
    // rm -rf: the contents go first (a batch of its own), then the root itself.
    FolderWatcher watcher(root(), latency);
    ASSERT_TRUE(QDir(root()).removeRecursively());
    bool rootChanged = false;
    // Batches without the flag are passed over. If the flagged one never comes, the wait runs out,
    // the loop ends on the empty result and the flag stays false, which fails the check below.
    while (const auto removed = batch(watcher)) {
        if ((rootChanged = removed->rootChanged))
            break;
    }
    EXPECT_TRUE(rootChanged);
}

TEST_F(FolderWatcherTest, UnreadBatchesCollapseToTheNewest)
{
    FolderWatcher watcher(root(), latency);
    write(path(QStringLiteral("a.md")));
    // Three latencies (150 ms) separate the writes, so they don't fall into one batch. The reader
    // takes nothing meanwhile, and after the second wait a single batch is left for both.
    std::this_thread::sleep_for(latency * 3);
    write(path(QStringLiteral("b.md")));
    std::this_thread::sleep_for(latency * 4);
    EXPECT_TRUE(watcher.nextBatch(0ms));
    EXPECT_FALSE(watcher.nextBatch(0ms));
}

TEST_F(FolderWatcherTest, StopEndsTheStreamAndAMissingFolderEndsAtOnce)
{
    FolderWatcher watcher(root(), latency);
    watcher.stop();
    write(path(QStringLiteral("after.md")));
    bool ended = false;
    // An empty result alone could also mean that the time ran out; the flag tells the end of the
    // stream apart from that.
    EXPECT_FALSE(watcher.nextBatch(quiet, &ended));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(watcher.nextBatch()); // returns at once: the stream has ended

    FolderWatcher missing(root() + QStringLiteral("/absent"), latency);
    EXPECT_FALSE(missing.nextBatch(0ms, &ended));
    EXPECT_TRUE(ended);
}

// The watch limit is lowered in a user namespace of its own (so nothing else on the
// machine is affected): the test runs itself again there.
TEST_F(FolderWatcherTest, RunningOutOfWatchesIsReported)
{
    if (qEnvironmentVariableIsSet("TARVEL_WATCH_LIMIT_CHILD")) {
        // With the root, "guide" and "many", these eight make eleven folders, more than the limit
        // of 8 set by the parent run.
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("many/f%1").arg(i))));
        FolderWatcher watcher(root(), latency);
        write(path(QStringLiteral("page.md")));
        const auto reported = batch(watcher);
        ASSERT_TRUE(reported);
        EXPECT_TRUE(reported->missedFolders);
        return;
    }
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "no unshare";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVEL_WATCH_LIMIT_CHILD"), QStringLiteral("1"));
    // The child runs this one test whole, not the shard its parent was given.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Being mapped to root in the new namespace is what lets the shell write the limit; 77 reports
    // that it could not. The program's path is resolved here, in the parent, since /proc/self/exe
    // read by the shell would name the shell. It arrives as $0, and exec makes the test's exit
    // code that of the child.
    child.start(unshare, {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("sh"),
                          QStringLiteral("-c"),
                          QStringLiteral("echo 8 > /proc/sys/user/max_inotify_watches || exit 77; exec \"$0\" "
                                         "--gtest_filter=FolderWatcherTest.RunningOutOfWatchesIsReported"),
                          QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))});
    ASSERT_TRUE(child.waitForFinished(20000));
    const QByteArray output = child.readAll();
    if (child.exitCode() == 77 || output.contains("unshare failed"))
        GTEST_SKIP() << "user namespaces are not available";
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 is not enough: a run whose filter matches no test, or whose test is skipped,
    // ends with 0 too.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST_F(FolderWatcherTest, FolderOpenedThroughASymbolicLink_IsWatched)
{
    const QString link = m_dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(root(), link));
    FolderWatcher watcher(link, latency);
    EXPECT_EQ(watcher.startError(), 0);
    write(path(QStringLiteral("page.md")));
    EXPECT_EQ(batch(watcher), FolderWatcher::Batch{});
    write(path(QStringLiteral("guide/page.md")));
    drain(watcher);
    write(path(QStringLiteral("guide/other.md")));
    EXPECT_EQ(batch(watcher), FolderWatcher::Batch{});
}

TEST_F(FolderWatcherTest, WatcherThatCannotStart_ReportsWhyAndEnds)
{
    FolderWatcher watcher(path(QStringLiteral("missing")), latency);
    // The start error is an errno value, with 0 for a watcher that started, as in the test above.
    EXPECT_EQ(watcher.startError(), ENOENT);
    bool ended = false;
    EXPECT_EQ(watcher.nextBatch(quiet, &ended), std::nullopt);
    EXPECT_TRUE(ended);
}
