/*
 * Runs DocumentationWorkspace on a real folder and checks which events it sends for scans, batches
 * of changes, new options and watching. Each operation returns a future; the tests wait for it and
 * then read the event stream, so an event that belongs to the operation is already there and needs
 * no further waiting. Tests with a running watcher depend on the file system's timing and wait for
 * a limited time instead. The order matters: a stored tree is what a later scan is compared with,
 * so most tests scan once before they change anything.
 */
#include "Workspace/DocumentationWorkspace.h"

#include "WorkspaceTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Tarvel;
using namespace std::chrono_literals;
using Event = DocumentationWorkspace::Event;

namespace {

// The longest wait for an event that has to come; a passing test goes on as soon as it arrives.
constexpr auto patience = 3000ms;
// How long the stream must stay silent before a test takes it that nothing more will come.
constexpr auto quiet = 300ms;

// Names make a failed comparison of event lists readable. The switch has no default, so a compiler
// can warn when a kind is added without a name.
const char *kindName(Event::Kind kind)
{
    switch (kind) {
    case Event::Kind::tree: return "tree";
    case Event::Kind::rootUnavailable: return "rootUnavailable";
    case Event::Kind::filesChanged: return "filesChanged";
    case Event::Kind::watchUnavailable: return "watchUnavailable";
    }
    return "?";
}

class DocumentationWorkspaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        write("README.md", "# Home Page\n");
        write("guide/setup.md", "# Setup\n");
    }
    // The documentation lies one level below the temporary folder, so a test can delete the whole
    // root or put a link beside it.
    QString root() const { return m_dir.path() + QStringLiteral("/docs"); }
    QUrl rootURL() const { return QUrl::fromLocalFile(root()); }
    void write(const QString &path, const QByteArray &bytes) { WorkspaceTest::writeFile(root(), path, bytes); }

    std::unique_ptr<DocumentationWorkspace> makeWorkspace(const TreeScanner::Options &options = {})
    {
        return std::make_unique<DocumentationWorkspace>(rootURL(), options, 50ms);
    }

    // The kinds of the events that arrive within `wait`, in order.
    static std::vector<std::string> kinds(DocumentationWorkspace &workspace, std::chrono::milliseconds wait = quiet)
    {
        std::vector<std::string> result;
        // Takes the events out of the stream as it goes. The wait starts anew after each event, so
        // the call ends once the stream has been silent that long.
        while (std::optional<Event> event = workspace.events()->next(wait))
            result.push_back(kindName(event->kind));
        return result;
    }

    // Lists the top level alone, without the home page. No tree gives an empty list, so a failed
    // scan shows as a mismatch rather than a crash.
    static QStringList childIds(const std::optional<DocumentationTree> &tree)
    {
        QStringList ids;
        if (tree) {
            for (const TreeNode &node : tree->children())
                ids.append(node.id);
        }
        return ids;
    }

    QTemporaryDir m_dir;
};

using Kinds = std::vector<std::string>;

} // namespace

TEST_F(DocumentationWorkspaceTest, ScanStoresTheTreeAndAnEqualRescanYieldsNothing)
{
    auto workspace = makeWorkspace();
    std::vector<int> progress;
    const TreeScanner::ScanResult result = workspace->scan([&](int n) { progress.push_back(n); }).result();
    ASSERT_TRUE(std::holds_alternative<DocumentationTree>(result));
    // The callback gets the running count of pages, here README.md and guide/setup.md.
    EXPECT_EQ(progress, (std::vector<int>{1, 2}));
    EXPECT_EQ(workspace->tree().result(), std::get<DocumentationTree>(result));
    // The first scan hands its tree to the caller and sends no event for it.
    EXPECT_EQ(kinds(*workspace, 0ms), Kinds{});

    workspace->rescan().waitForFinished();
    EXPECT_EQ(kinds(*workspace, 0ms), Kinds{});

    write("new.md", "# New\n");
    const std::optional<DocumentationTree> refreshed = workspace->refresh().result();
    // README.md is the home page and therefore isn't among the children.
    EXPECT_EQ(childIds(refreshed), (QStringList{"guide", "new.md"}));
    const std::optional<Event> event = workspace->events()->next(0ms);
    ASSERT_TRUE(event);
    // A refresh that finds a difference both returns the new tree and sends it as an event, and
    // the two must be equal.
    EXPECT_EQ(*event, Event::changedTree(*refreshed));
}

TEST_F(DocumentationWorkspaceTest, BatchesYieldTreeOrFilesChangedButNotBoth)
{
    auto workspace = makeWorkspace();
    workspace->scan().waitForFinished();

    // The title stays Setup, so the tree comes out equal and the change shows merely as changed
    // files.
    write("guide/setup.md", "# Setup\n\nMore text.\n");
    workspace->handleBatch(false).waitForFinished();
    EXPECT_EQ(kinds(*workspace, 0ms), Kinds{"filesChanged"});

    write("guide/other.md", "# Other\n");
    workspace->handleBatch(true).waitForFinished(); // root still there: an ordinary batch
    EXPECT_EQ(kinds(*workspace, 0ms), Kinds{"tree"});

    // With the root gone, the flag decides: true gives rootUnavailable alone, false gives it
    // together with filesChanged.
    ASSERT_TRUE(QDir(root()).removeRecursively());
    workspace->handleBatch(true).waitForFinished();
    EXPECT_EQ(kinds(*workspace, 0ms), Kinds{"rootUnavailable"});
    workspace->handleBatch(false).waitForFinished();
    EXPECT_EQ(kinds(*workspace, 0ms), (Kinds{"rootUnavailable", "filesChanged"}));
}

TEST_F(DocumentationWorkspaceTest, BatchBeforeAnySuccessfulScan)
{
    auto workspace = makeWorkspace();
    workspace->handleBatch(false).waitForFinished();
    // No tree is stored yet, so the first one found counts as a change.
    EXPECT_EQ(kinds(*workspace, 0ms), Kinds{"tree"});

    DocumentationWorkspace missing(QUrl::fromLocalFile(root() + "/absent"), {}, 50ms);
    missing.handleBatch(false).waitForFinished();
    EXPECT_EQ(kinds(missing, 0ms), (Kinds{"rootUnavailable", "filesChanged"}));
    // A scan that fails leaves the workspace without a tree.
    EXPECT_FALSE(missing.tree().result());
}

TEST_F(DocumentationWorkspaceTest, UpdateOptionsRescansOnlyWhenTheyDiffer)
{
    // The file is there from the start but hidden by the default options, so the later change
    // comes from the new options and not from the disk.
    write(".hidden.md", "# Hidden\n");
    auto workspace = makeWorkspace();
    workspace->scan().waitForFinished();
    workspace->updateOptions({}).waitForFinished();
    EXPECT_EQ(kinds(*workspace, 0ms), Kinds{});

    TreeScanner::Options showHidden;
    showHidden.showHidden = true;
    workspace->updateOptions(showHidden).waitForFinished();
    EXPECT_EQ(kinds(*workspace, 0ms), Kinds{"tree"});
    EXPECT_EQ(workspace->options().result(), showHidden);
    EXPECT_TRUE(workspace->tree().result()->node(QStringLiteral(".hidden.md")));
}

TEST_F(DocumentationWorkspaceTest, TitleCacheTrustsSizeAndDateAndForgetsPagesThatLeft)
{
    auto workspace = makeWorkspace();
    workspace->scan().waitForFinished();
    // One entry for each page, home included.
    EXPECT_EQ(workspace->titleCache().result().size(), 2);

    // Same size, same modification time, other bytes: the cached title stands.
    const QString setup = root() + "/guide/setup.md";
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(setup).constData(), &before), 0);
    // Eight bytes, just like the old content, so the size gives nothing away.
    write("guide/setup.md", "# Other\n");
    // Putting back the old times to the nanosecond makes the file look untouched, which is what
    // the cache goes by.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(setup).constData(), times, 0), 0);
    EXPECT_EQ(workspace->refresh().result()->node(QStringLiteral("guide/setup.md"))->title, QStringLiteral("Setup"));

    // A new modification time: read again.
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(setup).constData(), later, 0), 0);
    EXPECT_EQ(workspace->refresh().result()->node(QStringLiteral("guide/setup.md"))->title, QStringLiteral("Other"));

    ASSERT_TRUE(QFile::remove(setup));
    workspace->rescan().waitForFinished();
    // A successful scan drops the entries of pages it no longer finds.
    EXPECT_FALSE(workspace->titleCache().result().contains(QStringLiteral("guide/setup.md")));

    // A failed scan keeps every entry.
    const auto cached = workspace->titleCache().result();
    ASSERT_TRUE(QDir(root()).removeRecursively());
    workspace->rescan().waitForFinished();
    EXPECT_EQ(workspace->titleCache().result(), cached);
}

TEST_F(DocumentationWorkspaceTest, CancelledRescanIsSilent)
{
    auto workspace = makeWorkspace();
    CancelToken cancel;
    // Cancelled before the work starts, so the rescan must neither store a tree nor send an event.
    cancel.cancel();
    workspace->rescan(cancel).waitForFinished();
    EXPECT_EQ(kinds(*workspace, 0ms), Kinds{});
    EXPECT_FALSE(workspace->tree().result());
    EXPECT_TRUE(std::holds_alternative<TreeScanner::Cancelled>(workspace->scan({}, cancel).result()));
}

TEST_F(DocumentationWorkspaceTest, WatchingFollowsTheFolderUntilStopped)
{
    auto workspace = makeWorkspace();
    // Stores a tree first, so that the event below stems from the new page and not from a first
    // scan.
    workspace->scan().waitForFinished();
    workspace->startWatching().waitForFinished();
    workspace->startWatching().waitForFinished(); // one watcher

    write("guide/new.md", "# New\n");
    std::optional<Event> event = workspace->events()->next(patience);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, Event::Kind::tree);
    // One write can cause several batches; what is left of them must be drained, or it would be
    // mistaken for events after the stop.
    kinds(*workspace); // the rest of the burst

    workspace->stopWatching().waitForFinished();
    // Stopping twice is as acceptable as starting twice.
    workspace->stopWatching().waitForFinished();
    write("guide/after.md", "# After\n");
    EXPECT_EQ(kinds(*workspace), Kinds{});

    // Watching again makes a new watcher.
    workspace->startWatching().waitForFinished();
    write("guide/again.md", "# Again\n");
    event = workspace->events()->next(patience);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, Event::Kind::tree);
    EXPECT_TRUE(event->tree->node(QStringLiteral("guide/again.md")));
}

TEST_F(DocumentationWorkspaceTest, FolderOpenedThroughASymbolicLink_IsWatched)
{
    const QString link = m_dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(root(), link));
    // The workspace knows the folder by the link, while the write below goes through the real
    // path, so the watch has to reach the folder behind the link.
    DocumentationWorkspace workspace(QUrl::fromLocalFile(link), {}, 50ms);
    workspace.scan().waitForFinished();
    workspace.startWatching().waitForFinished();
    write("guide/new.md", "# New\n");
    const std::optional<Event> event = workspace.events()->next(patience);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, Event::Kind::tree);
    // Watching a link must not be mistaken for the end of the stream.
    EXPECT_FALSE(workspace.events()->hasEnded());
}

TEST_F(DocumentationWorkspaceTest, WatcherThatCannotStart_IsReported)
{
    DocumentationWorkspace workspace(QUrl::fromLocalFile(root() + QStringLiteral("/missing")), {}, 50ms);
    workspace.startWatching().waitForFinished();
    const std::optional<Event> event = workspace.events()->next(patience);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, Event::Kind::watchUnavailable);
    // The event carries the system's error code, here for a folder that doesn't exist.
    EXPECT_EQ(event->watchError, ENOENT);
}

TEST_F(DocumentationWorkspaceTest, EventStreamEndsWithTheWorkspace)
{
    auto workspace = makeWorkspace();
    workspace->startWatching().waitForFinished();
    // The notifier holds the counter jointly with the test, so the counter stays valid for as long
    // as either needs it.
    std::shared_ptr<int> notified = std::make_shared<int>(0);
    // Keeping a share of the stream lets the test question it after the workspace is gone.
    const std::shared_ptr<DocumentationWorkspace::EventStream> events = workspace->events();
    events->setNotifier([notified] { ++*notified; });
    EXPECT_FALSE(events->hasEnded());
    workspace.reset(); // stops the watcher and joins its task
    // No file was changed, so the single notification is the one for the end of the stream.
    EXPECT_EQ(*notified, 1);
    EXPECT_TRUE(events->hasEnded());
    // An ended stream with nothing left in it gives no event.
    EXPECT_FALSE(events->next(0ms));
}
