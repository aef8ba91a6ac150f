/*
 * Runs LinkFactsCache on its own and OpenFolder against real pages in a temporary folder. In the
 * folder tests a workspace scan gives the tree, OpenFolder is built on it, and the test then
 * changes files and spins the event loop until documents, indexes or hub signals show the effect.
 * Two kinds of time are at work: the watcher and the file reading take real time, while autosave,
 * the link rebuild delay and the availability poll move only when the test advances the manual
 * scheduler. The last test starts a separate program to cover quitting right after a stop.
 */
#include "Documents/PageDocumentTestSupport.h"

#include "Platform/FileAttributes.h"
#include "Tarvel/Folder/LinkFactsCache.h"
#include "Tarvel/Folder/NotificationHub.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Workspace/DocumentationWorkspace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace Tarvel {
namespace {

using Testing::ensureApplication;
using Testing::waitFor;
using Testing::waitUntil;

// Creates missing parent folders, then truncates and writes the file in place, so a reader can
// meet it empty or half written. The bytes reach the disk when the QFile closes at the end of the
// function. A failed ASSERT here is recorded but leaves only this helper, so the calling test goes
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// An outside program's save that replaces the file in one step. A truncate-then-write
// can be scanned halfway, and the empty page's missing title turns that batch into a
// tree change, which carries no files-changed announcement.
void replaceFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place of the target in commit(). Without
    // the commit the old content would stay. Unlike writeFile, no parent folder is created.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

// Gives empty bytes when the file can't be opened. The tests that poll with it compare against
// non-empty text, so a file that doesn't exist yet just counts as not ready.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

LinkIndex::PageFacts factsOf(const QByteArray &bytes)
{
    return LinkIndex::PageFacts::fromData(bytes);
}

// changes() goes up when a path is new or its facts differ, while size and date are stored without
// counting. Traced here: the first record gives 1, the same facts with size 12 leave it at 1 but
// update the entry, and the facts with a link give 2.
TEST(LinkFactsCache, RecordCountsOnlyNewOrDifferentFacts)
{
    LinkFactsCache cache;
    const LinkIndex::PageFacts plain = factsOf("# Title\n\nText.\n");
    const LinkIndex::PageFacts linked = factsOf("# Title\n\nSee [b](b.md).\n");
    cache.record(QStringLiteral("a.md"), 10, FileTimestamp{1, 0}, plain);
    EXPECT_EQ(cache.changes(), 1);
    cache.record(QStringLiteral("a.md"), 12, FileTimestamp{2, 0}, plain); // size and date alone
    EXPECT_EQ(cache.changes(), 1);
    EXPECT_EQ(cache.snapshot().value(QStringLiteral("a.md")).size, 12);
    cache.record(QStringLiteral("a.md"), 12, FileTimestamp{2, 0}, linked);
    EXPECT_EQ(cache.changes(), 2);
}

// Feeds the same batch to two caches, one entry at a time and all at once, and compares both
// counter and content. The two records made beforehand count 2; in the batch a.md has equal facts
// and adds nothing, b.md changes and c.md is new, which makes 4.
TEST(LinkFactsCache, RecordAllActsAsRecordOfEachEntry)
{
    const LinkIndex::PageFacts plain = factsOf("# Title\n\nText.\n");
    const LinkIndex::PageFacts linked = factsOf("# Title\n\nSee [b](b.md).\n");
    // Held before, then a batch: same facts with a new date, changed facts, a new path.
    const QList<std::pair<QString, LinkFactsCache::Entry>> batch{
        {QStringLiteral("a.md"), {12, FileTimestamp{2, 0}, plain}},
        {QStringLiteral("b.md"), {7, FileTimestamp{3, 0}, plain}},
        {QStringLiteral("c.md"), {5, FileTimestamp{4, 0}, linked}},
    };
    LinkFactsCache one, all;
    for (LinkFactsCache *cache : {&one, &all}) {
        cache->record(QStringLiteral("a.md"), 10, FileTimestamp{1, 0}, plain);
        cache->record(QStringLiteral("b.md"), 7, FileTimestamp{1, 0}, linked);
    }
    for (const auto &[path, entry] : batch)
        one.record(path, entry.size, entry.date, entry.facts);
    all.recordAll(batch);
    EXPECT_EQ(all.changes(), 4);
    EXPECT_EQ(all.changes(), one.changes());
    EXPECT_EQ(all.snapshot(), one.snapshot());
}

// commit() takes the file table as the list of paths that may stay, and merges the given entries
// into what is held.
TEST(LinkFactsCache, CommitDropsPathsThatLeftTheTreeAndMergesNewEntries)
{
    LinkFactsCache cache;
    const LinkIndex::PageFacts facts = factsOf("# A\n");
    cache.record(QStringLiteral("a.md"), 1, FileTimestamp{1, 0}, facts);
    cache.record(QStringLiteral("gone.md"), 1, FileTimestamp{1, 0}, facts);
    const qint64 before = cache.changes();

    const DocumentationTree::FileTable table{{QStringLiteral("a.md"), QStringLiteral("a.md")}};
    // The single step comes from dropping gone.md, which isn't in the table. The entry for a.md is
    // replaced, size 1 becoming 5, but its facts are equal and so add nothing.
    cache.commit(table, {{QStringLiteral("a.md"), LinkFactsCache::Entry{5, FileTimestamp{9, 0}, facts}}});
    EXPECT_EQ(cache.changes(), before + 1);
    EXPECT_EQ(cache.snapshot().keys(), QList<QString>{QStringLiteral("a.md")});
    EXPECT_EQ(cache.snapshot().value(QStringLiteral("a.md")).size, 5);

    cache.commit(table, {{QStringLiteral("a.md"), LinkFactsCache::Entry{6, FileTimestamp{10, 0}, facts}}});
    EXPECT_EQ(cache.changes(), before + 1) << "equal facts re-read change nothing";
}

// A real temporary folder, a real workspace with a short watcher latency, and an
// open folder whose poll and autosave timers the test drives.
class OpenFolderScenario : public ::testing::Test
{
protected:
    // Upper limit in real time for one wait. It has nothing to do with the manual clock: waiting
    // longer never makes a scheduled timer due.
    static constexpr int patience = 4000; // milliseconds

    // These three pages are part of the totals that later tests expect: 1000 + 3, 197 + 3 and 37 +
    // 3. The link from intro.md to guide/setup.md is what the link index tests look for.
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(root.isValid());
        writeFile(path("intro.md"), "# Intro\n\nWelcome to [setup](guide/setup.md).\n");
        writeFile(path("guide/README.md"), "# Guide\n\nThe guide.\n");
        writeFile(path("guide/setup.md"), "# Setup\n\nInstall it.\n");
    }

    // The folder may already be gone, because a test released it or openFolder() failed early. It
    // is stopped before it is released, and the remaining events are delivered while the clock,
    // scheduler and workspace still exist.
    void TearDown() override
    {
        if (folder)
            folder->stop();
        folder.reset();
        Testing::drainEvents();
    }

    QString path(const QString &relative) const { return root.path() + u'/' + relative; }
    QString path(const char *relative) const { return path(QString::fromUtf8(relative)); }

    // With startWatching false the folder is built but neither started nor watched, so nothing is
    // indexed or reported until the test asks for it. The writer is handed over here, so a test
    // that wants another one has to set it before this call. A failed ASSERT returns from this
    // function only.
    void openFolder(bool startWatching = true)
    {
        workspace = std::make_shared<DocumentationWorkspace>(QUrl::fromLocalFile(root.path()),
                                                             TreeScanner::Options{}, 80ms);
        QFuture<TreeScanner::ScanResult> scan = workspace->scan();
        ASSERT_TRUE(waitFor(scan));
        const TreeScanner::ScanResult result = scan.result();
        // The pointer leads into result, which therefore has to outlive the construction of the
        // folder below.
        const auto *tree = std::get_if<DocumentationTree>(&result);
        ASSERT_NE(tree, nullptr);
        OpenFolderServices services;
        // The documents get raw pointers to the fixture's clock and scheduler, the same scheduler
        // the folder itself uses below, so one advance() drives the timers of both. The callback
        // reports no error for any path.
        services.documents = {writer, &clock, &scheduler,
                              [](const QString &) { return std::optional<FileError>(); }};
        services.scheduler = &scheduler;
        folder = std::make_unique<OpenFolder>(DocumentationID{QUuid::createUuid()},
                                              QUrl::fromLocalFile(root.path()), workspace, *tree, false, services);
        if (!startWatching)
            return;
        // The folder is started before the watching begins. Waiting for both the watcher and the
        // first link index means that a test's file changes come after them. Search indexing may
        // still be running at that point, so tests that count its signals also wait until
        // indexProgress() is empty.
        folder->start();
        ASSERT_TRUE(waitFor(workspace->startWatching()));
        ASSERT_TRUE(waitUntil([&] { return folder->linkIndex().has_value(); }, patience));
    }

    // Uses EXPECT because ASSERT can only return from a function without a result. The page's file
    // is found by joining the ID to the root, so this helper suits only pages whose ID equals
    // their relative path.
    std::shared_ptr<PageDocument> openPage(const QString &pageID)
    {
        QFuture<std::shared_ptr<PageDocument>> opened =
            folder->documents().open(pageID, QUrl::fromLocalFile(path(pageID)));
        EXPECT_TRUE(waitFor(opened));
        return opened.result();
    }

    // Members are destroyed in reverse order, so the order of declaration matters: the folder goes
    // before the scheduler and clock it points to, the scheduler before the clock it was built
    // with, and the temporary folder is removed last.
    QTemporaryDir root;
    std::shared_ptr<PageWriting> writer = std::make_shared<CoordinatedPageWriter>();
    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::shared_ptr<DocumentationWorkspace> workspace;
    std::unique_ptr<OpenFolder> folder;
};

// The document has no local edits, so text written by another program simply replaces it. The base
// moves along with the text, which leaves the page unedited.
TEST_F(OpenFolderScenario, OutsideEditOfUnchangedOpenPage_ReloadsIt)
{
    openFolder();
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("intro.md"));
    int filesMayHaveChanged = 0;
    QObject::connect(&NotificationHub::instance(), &NotificationHub::documentationFilesMayHaveChanged,
                     folder.get(), [&] { ++filesMayHaveChanged; });

    replaceFile(path("intro.md"), "# Intro\n\nRewritten elsewhere.\n");

    ASSERT_TRUE(waitUntil([&] { return document->bytes() == "# Intro\n\nRewritten elsewhere.\n"; }, patience));
    EXPECT_EQ(document->baseBytes(), document->bytes());
    // The folder's own report of the change may come after the page's reload.
    EXPECT_TRUE(waitUntil([&] { return filesMayHaveChanged >= 1; }, patience));
    // The search index follows the file too.
    ASSERT_TRUE(waitUntil([&] {
        // The search index answers asynchronously, so each try asks anew and spins the event loop
        // for the answer.
        QFuture<std::optional<PageEntry>> entry = folder->searchIndex().entry(QStringLiteral("intro.md"));
        // The order of the conditions matters: result() would block on an unfinished future, and
        // first() needs a non-empty list. The paragraph is the first block, so the title line
        // isn't counted among the blocks.
        return waitFor(entry) && entry.result() && !entry.result()->blocks.isEmpty()
               && entry.result()->blocks.first().text == QStringLiteral("Rewritten elsewhere.");
    }, patience));
}

// Both sides have moved away from the base here, so neither may silently win: the document keeps
// its own text and holds the other program's bytes in conflictDisk().
TEST_F(OpenFolderScenario, OutsideEditOfLocallyEditedPage_GivesConflict)
{
    openFolder();
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("intro.md"));
    // An empty range, 0 to 0, makes this an insertion at the start. The manual scheduler isn't
    // advanced in this test, so autosave doesn't write the line to disk before the outside edit
    // arrives.
    document->replace(0, 0, "Local line.\n", QStringLiteral("Typing"), false);
    const QByteArray mine = document->bytes();

    replaceFile(path("intro.md"), "# Intro\n\nTheirs.\n");

    ASSERT_TRUE(waitUntil([&] { return document->state().kind == PageDocumentState::Kind::conflict; }, patience));
    EXPECT_EQ(document->bytes(), mine) << "local edits are kept";
    EXPECT_EQ(document->conflictDisk(), std::optional<QByteArray>("# Intro\n\nTheirs.\n"));
}

// A rename reaches the folder as one page gone and another one new. The folder has to join the
// two, so that the open document carries on under the new ID instead of counting as deleted.
TEST_F(OpenFolderScenario, OpenPageMovedOutside_IsRekeyedAndWindowsAreTold)
{
    openFolder();
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("intro.md"));
    QVariantMap told;
    QObject::connect(&NotificationHub::instance(), &NotificationHub::pagesMovedOutside, folder.get(),
                     [&](const QVariantMap &userInfo) { told = userInfo; });

    ASSERT_TRUE(QFile::rename(path("intro.md"), path("guide/welcome.md")));

    ASSERT_TRUE(waitUntil([&] { return folder->documents().document(QStringLiteral("guide/welcome.md")) != nullptr; },
                          patience));
    // It must be the same object as before, not a second document opened for the new path, since
    // an editor may hold the old pointer.
    EXPECT_EQ(folder->documents().document(QStringLiteral("guide/welcome.md")), document);
    EXPECT_EQ(folder->documents().document(QStringLiteral("intro.md")), nullptr);
    EXPECT_EQ(document->pageID(), QStringLiteral("guide/welcome.md"));
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(path("guide/welcome.md")));
    // The moved state carries the title of the section the page landed in. The expected title is
    // taken from the folder's tree, which shows that the tree already knows the new place.
    const std::optional<TreeNode> section = folder->tree().node(QStringLiteral("guide"));
    ASSERT_TRUE(section.has_value());
    EXPECT_EQ(document->state(), PageDocumentState::moved(section->title));
    EXPECT_EQ(told.value(NotificationHub::folderKey).toUuid(), folder->id().rawValue);
    EXPECT_EQ(told.value(NotificationHub::movesKey).toMap(),
              (QVariantMap{{QStringLiteral("intro.md"), QStringLiteral("guide/welcome.md")}}));
}

// A move is recognised by a file whose content equals the document's base. With two equal copies
// the target would be a guess, so the page becomes deleted and keeps its old ID.
TEST_F(OpenFolderScenario, OpenPageChangedThenCopiedTwice_BecomesDeleted)
{
    openFolder();
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("guide/setup.md"));
    bool told = false;
    QObject::connect(&NotificationHub::instance(), &NotificationHub::pagesMovedOutside, folder.get(),
                     [&] { told = true; });
    ASSERT_TRUE(QFile::copy(path("guide/setup.md"), path("copy-one.md")));
    ASSERT_TRUE(QFile::copy(path("guide/setup.md"), path("copy-two.md")));
    // Both copies have to be known before the original goes away, and copy-two.md is the one made
    // last. With only one of them in the tree, the removal would look like a move to it.
    ASSERT_TRUE(waitUntil([&] { return folder->tree().fileTable().contains(QStringLiteral("copy-two.md")); },
                          patience));
    ASSERT_TRUE(QFile::remove(path("guide/setup.md")));

    ASSERT_TRUE(waitUntil([&] { return document->state().kind == PageDocumentState::Kind::deleted; }, patience));
    EXPECT_FALSE(told) << "two files match the base hash: no move";
    EXPECT_EQ(folder->documents().document(QStringLiteral("guide/setup.md")), document);
}

// Covers the whole way round: the root vanishes, an edit is made meanwhile, the autosave is held
// back, the poll finds the folder again, and the held save is written.
TEST_F(OpenFolderScenario, FolderDeletedAndPutBack_HoldsSavesAndFlushesThemOnReturn)
{
    openFolder();
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("intro.md"));
    const QByteArray original = readFile(path("intro.md"));
    int unavailableChanges = 0;
    QObject::connect(folder.get(), &OpenFolder::isUnavailableChanged, folder.get(), [&] { ++unavailableChanges; });

    ASSERT_TRUE(QDir(root.path()).removeRecursively());
    ASSERT_TRUE(waitUntil([&] { return folder->isUnavailable(); }, patience));
    EXPECT_TRUE(folder->documents().isWaitingForFolder());
    EXPECT_TRUE(document->isWaitingForFolder());

    document->replace(0, 0, "Written while away.\n", QStringLiteral("Typing"), false);
    // The autosave falls due while the folder is away. Draining the events gives a write that was
    // wrongly started the chance to show up before the file is checked.
    scheduler.advance(PageDocument::autosaveDelay);
    Testing::drainEvents();
    EXPECT_FALSE(QFileInfo::exists(path("intro.md"))) << "a save is held back while the folder is away";

    // A poll that finds no change must not signal one. The count of 2 at the end stands for one
    // change to unavailable and one back.
    scheduler.advance(folder->availabilityPollInterval); // the folder is still away
    EXPECT_TRUE(folder->isUnavailable());

    // The page returns with the very bytes it had, which are still the document's base. The held
    // save therefore meets the content it expects, and the result is the inserted line followed by
    // the original text. writeFile also recreates the root folder.
    writeFile(path("intro.md"), original);
    writeFile(path("guide/README.md"), "# Guide\n\nThe guide.\n");
    writeFile(path("guide/setup.md"), "# Setup\n\nInstall it.\n");
    scheduler.advance(folder->availabilityPollInterval);

    ASSERT_TRUE(waitUntil([&] { return readFile(path("intro.md")) == "Written while away.\n" + original; }, patience));
    EXPECT_FALSE(folder->isUnavailable());
    EXPECT_FALSE(document->isWaitingForFolder());
    EXPECT_EQ(unavailableChanges, 2);

    // The watcher follows the new folder: an outside edit of the page is seen again.
    ASSERT_TRUE(waitUntil([&] { return !document->isWriting() && document->baseBytes() == document->bytes(); },
                          patience));
    // This edit needs a page at rest: had the flushed save still been running, or had the text
    // still differed from its base, the new content would not simply be loaded into it.
    writeFile(path("intro.md"), "# Intro\n\nAfter the return.\n");
    EXPECT_TRUE(waitUntil([&] { return document->bytes() == "# Intro\n\nAfter the return.\n"; }, patience));
}

// After a save the folder already holds the page's bytes, so the index is fed from them. The
// watcher still reports the write, but the pass it causes finds the page's date already known.
TEST_F(OpenFolderScenario, OwnSave_IsIndexedFromItsBytesAndNotReadAgain)
{
    openFolder();
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("guide/setup.md"));
    // Signals from the indexing that opening the folder started would otherwise be counted below.
    ASSERT_TRUE(waitUntil([&] { return !folder->indexProgress().has_value(); }, patience));
    int progressChanges = 0;
    int filesMayHaveChanged = 0;
    QObject::connect(folder.get(), &OpenFolder::indexProgressChanged, folder.get(), [&] { ++progressChanges; });
    QObject::connect(&NotificationHub::instance(), &NotificationHub::documentationFilesMayHaveChanged,
                     folder.get(), [&] { ++filesMayHaveChanged; });
    const qint64 versionBefore = folder->searchVersion();

    document->replace(document->bytes().size(), document->bytes().size(), "\nMore words.\n",
                      QStringLiteral("Typing"), false);
    ASSERT_TRUE(waitFor(document->save(true), patience));
    ASSERT_EQ(readFile(path("guide/setup.md")), document->bytes());

    // The watcher's batch comes and its pass finds nothing to read.
    ASSERT_TRUE(waitUntil([&] { return filesMayHaveChanged >= 1 && folder->searchVersion() >= versionBefore + 2; },
                          patience));
    // The search version still rises by at least two, because a pass that reads nothing raises it
    // as well. The progress signal is what tells whether a pass had pages to read.
    EXPECT_EQ(progressChanges, 0) << "no indexing pass read a page";
    QFuture<std::optional<PageEntry>> entry = folder->searchIndex().entry(QStringLiteral("guide/setup.md"));
    ASSERT_TRUE(waitFor(entry));
    ASSERT_TRUE(entry.result().has_value());
    EXPECT_EQ(entry.result()->blocks.last().text, QStringLiteral("More words."));
    // The watcher's report of the folder's own write must not be taken for an outside edit.
    EXPECT_EQ(document->state().kind == PageDocumentState::Kind::conflict, false);
}

// A flood of changes has to be gathered into few announcements and few index slices. The test
// limits both, since the exact numbers depend on how the watcher's timing falls.
TEST_F(OpenFolderScenario, ThousandOutsideTouches_GiveABoundedNumberOfBatches)
{
    for (int page = 0; page < 1000; ++page)
        writeFile(path(QStringLiteral("many/page-%1.md").arg(page, 4, 10, QLatin1Char('0'))), "# Page\n\nOld.\n");
    openFolder();
    // The first indexing has to be complete, with the 1000 pages and the three from SetUp, before
    // the counters are set up.
    ASSERT_TRUE(waitUntil([&] { return !folder->indexProgress().has_value() && folder->indexedDates().size() == 1003; },
                          patience));
    int filesMayHaveChanged = 0;
    QObject::connect(&NotificationHub::instance(), &NotificationHub::documentationFilesMayHaveChanged,
                     folder.get(), [&] { ++filesMayHaveChanged; });
    const qint64 versionBefore = folder->searchVersion();

    QStringList touched;
    for (int page = 0; page < 1000; ++page) {
        touched.append(QStringLiteral("many/page-%1.md").arg(page, 4, 10, QLatin1Char('0')));
        writeFile(path(touched.last()), "# Page\n\nNew.\n");
    }
    // Compares the date of each indexed page with the file's date at this moment. A page written
    // again after it was read therefore still counts as outstanding, and so does one whose date
    // can't be read.
    auto allIndexed = [&] {
        for (const QString &filePath : touched) {
            FileResult<FileTimestamp> now = FileAttributes::modificationTime(path(filePath));
            const auto *time = std::get_if<FileTimestamp>(&now);
            if (!time || folder->indexedDates().value(filePath) != *time)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(allIndexed, 8000));

    // Rounds up: 1000 pages in slices of 96 are ten full slices and a rest of 40, and (1000 + 95)
    // / 96 gives 11. The search version may thus rise by 33 at most, about three full passes
    // rather than one step per page.
    const int batchesPerFullPass = (1000 + 95) / 96;
    EXPECT_LE(filesMayHaveChanged, 10);
    EXPECT_LE(folder->searchVersion() - versionBefore, 3 * batchesPerFullPass);
    QFuture<std::optional<PageEntry>> entry = folder->searchIndex().entry(QStringLiteral("many/page-0999.md"));
    ASSERT_TRUE(waitFor(entry));
    ASSERT_TRUE(entry.result().has_value());
    EXPECT_EQ(entry.result()->blocks.last().text, QStringLiteral("New."));
}

TEST_F(OpenFolderScenario, ReindexOf200Pages_FeedsSlicesOf96)
{
    for (int page = 0; page < 197; ++page)
        writeFile(path(QStringLiteral("bulk/p%1.md").arg(page, 3, 10, QLatin1Char('0'))), "# P\n");
    // Not started, so no indexing has run yet: the search version counts from zero and the
    // progress signals are caught from the first one.
    openFolder(false);
    ASSERT_EQ(folder->tree().fileTable().size(), 200);
    std::vector<std::optional<OpenFolder::IndexProgress>> progress;
    QObject::connect(folder.get(), &OpenFolder::indexProgressChanged, folder.get(),
                     [&] { progress.push_back(folder->indexProgress()); });

    folder->reindex();
    folder->reindex(); // merged into one more pass, which reads nothing
    folder->reindex();
    // 200 pages make slices of 96, 96 and 8, which is three steps of the version. The two further
    // requests share one extra pass, the fourth step. That pass reads nothing and so sends no
    // progress, which is why the list below ends after one pass.
    ASSERT_TRUE(waitUntil([&] { return folder->searchVersion() == 4; }, patience));
    EXPECT_EQ(progress, (std::vector<std::optional<OpenFolder::IndexProgress>>{
                            OpenFolder::IndexProgress{0, 200}, OpenFolder::IndexProgress{96, 200},
                            OpenFolder::IndexProgress{192, 200}, std::nullopt}));
    QFuture<qint64> count = folder->searchIndex().count();
    ASSERT_TRUE(waitFor(count));
    EXPECT_EQ(count.result(), 200);
    // Nobody asked for the link index here: it follows from the indexing pass, and the first build
    // needs no advance of the scheduler.
    ASSERT_TRUE(waitUntil([&] { return folder->linkIndex().has_value(); }, patience));
}

// Batches are prepared side by side and can finish in another order than they began. Each page's
// text holds its own number, so a page filed under another's path, or with another's stamp, would
// be noticed.
TEST_F(OpenFolderScenario, OverlappingSmallBatches_FileEveryPageInOrderWithItsStamp)
{
    for (int page = 0; page < 37; ++page)
        writeFile(path(QStringLiteral("bulk/p%1.md").arg(page, 2, 10, QLatin1Char('0'))),
                  QStringLiteral("# P\n\nWords of page %1.\n").arg(page).toUtf8());
    openFolder(false);
    ASSERT_EQ(folder->tree().fileTable().size(), 40);
    folder->indexBatchSize = 3; // many batches prepared at once
    std::vector<std::optional<OpenFolder::IndexProgress>> progress;
    QObject::connect(folder.get(), &OpenFolder::indexProgressChanged, folder.get(),
                     [&] { progress.push_back(folder->indexProgress()); });

    folder->reindex();
    // back() must not be called on an empty list, and no signal has arrived yet when the wait
    // begins. The empty progress marks the end of the pass.
    ASSERT_TRUE(waitUntil([&] { return !progress.empty() && !progress.back().has_value(); }, patience));
    std::vector<std::optional<OpenFolder::IndexProgress>> expected;
    // Progress is reported with the pages done before each slice. For 40 pages in threes that is
    // 0, 3, 6 up to 39, fourteen values, the last one with a single page left to do.
    for (qint64 done = 0; done < 40; done += 3)
        expected.push_back(OpenFolder::IndexProgress{done, 40});
    expected.push_back(std::nullopt);
    EXPECT_EQ(progress, expected);

    const LinkFactsCache::Entries cached = folder->linkFacts()->snapshot();
    for (int page = 0; page < 37; ++page) {
        const QString filePath = QStringLiteral("bulk/p%1.md").arg(page, 2, 10, QLatin1Char('0'));
        QFuture<std::optional<PageEntry>> entry = folder->searchIndex().entry(filePath);
        ASSERT_TRUE(waitFor(entry));
        ASSERT_TRUE(entry.result().has_value()) << filePath.toStdString();
        EXPECT_EQ(entry.result()->blocks.last().text, QStringLiteral("Words of page %1.").arg(page));
        const QFileInfo info(path(filePath));
        // The link facts and the indexed dates are both compared with what the file system says
        // now. The pages weren't touched after the pass, so the values have to be equal, not
        // merely close.
        FileResult<FileTimestamp> date = FileAttributes::modificationTime(path(filePath));
        ASSERT_TRUE(cached.contains(filePath)) << filePath.toStdString();
        EXPECT_EQ(cached.value(filePath).size, info.size()) << filePath.toStdString();
        ASSERT_TRUE(std::holds_alternative<FileTimestamp>(date));
        EXPECT_EQ(cached.value(filePath).date, std::get<FileTimestamp>(date)) << filePath.toStdString();
        EXPECT_EQ(folder->indexedDates().value(filePath), std::get<FileTimestamp>(date));
    }
}

// A rebuild compares its inputs with those of the index it already has, and when they are equal it
// doesn't even set a timer.
TEST_F(OpenFolderScenario, LinkRebuildWithNothingChanged_StartsNothing)
{
    openFolder(false);
    folder->rebuildLinkIndex(); // the first build runs without delay
    ASSERT_TRUE(waitUntil([&] { return folder->linkIndex().has_value(); }, patience));
    int stored = 0;
    QObject::connect(folder.get(), &OpenFolder::linkIndexChanged, folder.get(), [&] { ++stored; });
    folder->rebuildLinkIndex(); // the gathering's own commit left the inputs one count behind
    scheduler.advance(OpenFolder::linkIndexDebounce);
    ASSERT_TRUE(waitUntil([&] { return stored == 1; }, patience));

    // The second build was made from the committed facts, so this request finds its inputs
    // unchanged. No pending timer and no further signal show that it ended at once.
    folder->rebuildLinkIndex();
    EXPECT_EQ(scheduler.pendingCount(), 0);
    Testing::drainEvents();
    EXPECT_EQ(stored, 1);
    // The answer runs against the direction of the link: intro.md links to the setup page and is
    // therefore listed for it.
    EXPECT_EQ(folder->linkIndex()->linkingPages(QStringLiteral("guide/setup.md")),
              QStringList{QStringLiteral("intro.md")});
}


TEST_F(OpenFolderScenario, BecomingActiveWhileTheRootIsAFile_MarksUnavailableUntilTheFolderIsBack)
{
    openFolder(false);
    const QString away = root.path() + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(root.path(), away));
    // The path exists again, but as a plain file. A check for mere existence would take the folder
    // to be back.
    writeFile(root.path(), "not a folder");

    NotificationHub::instance().postApplicationBecameActive(); // not started: nobody listens
    EXPECT_FALSE(folder->isUnavailable());
    // The direct call looks at the root at once, so the state can be checked without waiting. The
    // hub's signal above had no effect, because the folder connects to it only when started.
    folder->applicationBecameActive();
    EXPECT_TRUE(folder->isUnavailable());
    EXPECT_TRUE(folder->documents().isWaitingForFolder());

    // The file has to make way before the folder can take its old path again, which is also the
    // path the fixture cleans up.
    ASSERT_TRUE(QFile::remove(root.path()));
    ASSERT_TRUE(QDir().rename(away, root.path()));
    folder->applicationBecameActive();
    // Releasing the documents from their wait takes a turn of the event loop, unlike marking them
    // as waiting above.
    ASSERT_TRUE(waitUntil([&] { return !folder->documents().isWaitingForFolder(); }, patience));
    EXPECT_FALSE(folder->isUnavailable());
}

// The user points the folder to its new place after it vanished from the old one. IDs are relative
// to the root and stay as they are, while file URLs have to be built anew for documents that are
// already open.
TEST_F(OpenFolderScenario, Relocated_DocumentsFollowTheNewRootAndItsEvents)
{
    openFolder();
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("guide/setup.md"));
    QTemporaryDir place;
    const QString newRoot = place.path() + QStringLiteral("/docs");
    ASSERT_TRUE(QDir().rename(root.path(), newRoot));
    ASSERT_TRUE(waitUntil([&] { return folder->isUnavailable(); }, patience));

    // relocate() takes a workspace that has been scanned already, together with its tree, just as
    // the constructor does. The fixture's own workspace member keeps naming the old one.
    auto newWorkspace = std::make_shared<DocumentationWorkspace>(QUrl::fromLocalFile(newRoot),
                                                                 TreeScanner::Options{}, 80ms);
    QFuture<TreeScanner::ScanResult> scan = newWorkspace->scan();
    ASSERT_TRUE(waitFor(scan));
    const TreeScanner::ScanResult result = scan.result();
    ASSERT_TRUE(std::holds_alternative<DocumentationTree>(result));
    ASSERT_TRUE(waitFor(folder->relocate(QUrl::fromLocalFile(newRoot), newWorkspace,
                                         std::get<DocumentationTree>(result), true),
                        patience));

    EXPECT_FALSE(folder->isUnavailable());
    EXPECT_TRUE(folder->stopsAccessOnClose());
    EXPECT_TRUE(folder->isStarted());
    EXPECT_EQ(document->pageID(), QStringLiteral("guide/setup.md"));
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(newRoot + QStringLiteral("/guide/setup.md")));

    // Waits until the new workspace is watching, as an edit made earlier could go unreported. The
    // edit then proves that the folder listens to the new workspace.
    ASSERT_TRUE(waitFor(newWorkspace->startWatching()));
    writeFile(newRoot + QStringLiteral("/guide/setup.md"), "# Setup\n\nChanged in the new place.\n");
    EXPECT_TRUE(waitUntil([&] { return document->bytes() == "# Setup\n\nChanged in the new place.\n"; }, patience));
    // The new root lies in a temporary folder local to this test, which is gone before TearDown
    // runs. The folder is therefore stopped and released here, and TearDown finds it empty.
    folder->stop();
    folder.reset();
    QDir(newRoot).removeRecursively();
}

TEST_F(OpenFolderScenario, RequestsWithinTheDebounce_GiveOneRebuildAfterTheLast)
{
    openFolder(false);
    // Gets the undelayed first build out of the way, so that the requests below have to wait for
    // the debounce.
    folder->rebuildLinkIndex();
    ASSERT_TRUE(waitUntil([&] { return folder->linkIndex().has_value(); }, patience));
    // Without a change to the links the requests would find nothing to do. No watcher runs here,
    // so the requests alone lead to this page being read.
    writeFile(path("guide/README.md"), "# Guide\n\nSee [intro](../intro.md).\n");
    int stored = 0;
    QObject::connect(folder.get(), &OpenFolder::linkIndexChanged, folder.get(), [&] { ++stored; });

    // Counted in debounce lengths, the requests come at 0, 0.25 and 0.5, and the loop ends at
    // 0.75, before even the first one is due. The full step below reaches 1.75, past the ends of
    // all three at 1, 1.25 and 1.5, yet only the last may build.
    for (int request = 0; request < 3; ++request) {
        folder->rebuildLinkIndex();
        scheduler.advance(OpenFolder::linkIndexDebounce / 4);
    }
    Testing::drainEvents();
    EXPECT_EQ(stored, 0) << "the earlier requests end in their sleep";
    scheduler.advance(OpenFolder::linkIndexDebounce);
    ASSERT_TRUE(waitUntil([&] { return stored == 1; }, patience));
    Testing::drainEvents();
    EXPECT_EQ(stored, 1);
    // Linking pages are named by page ID, which for a README need not be its path, so the expected
    // ID is looked up in the file table.
    EXPECT_EQ(folder->linkIndex()->linkingPages(QStringLiteral("intro.md")),
              QStringList{folder->tree().fileTable().value(QStringLiteral("guide/README.md"))});
}

// Both documents have the same base, and a single new file matches both of them. Once one document
// has taken it, it must not be given to the other, or two documents would save to the same file.
TEST_F(OpenFolderScenario, OneFileMatchingTwoVanishedTwins_BecomesThePlaceOfOneOnly)
{
    writeFile(path("same.md"), "# Twin\n");
    writeFile(path("twin.md"), "# Twin\n");
    openFolder();
    std::shared_ptr<PageDocument> first = openPage(QStringLiteral("same.md"));
    std::shared_ptr<PageDocument> second = openPage(QStringLiteral("twin.md"));

    ASSERT_TRUE(QFile::rename(path("same.md"), path("moved.md")));
    ASSERT_TRUE(QFile::remove(path("twin.md")));

    ASSERT_TRUE(waitUntil([&] {
        using Kind = PageDocumentState::Kind;
        // Each document has to leave its rest state before the outcomes are compared, since they
        // are settled one after the other.
        return first->state().kind != Kind::rest && second->state().kind != Kind::rest;
    }, patience));
    EXPECT_EQ(first->pageID(), QStringLiteral("moved.md")) << "the first in page-id order takes the file";
    EXPECT_EQ(first->state().kind, PageDocumentState::Kind::moved);
    EXPECT_EQ(second->state().kind, PageDocumentState::Kind::deleted);
    EXPECT_EQ(folder->documents().document(QStringLiteral("moved.md")), first);
    EXPECT_EQ(folder->documents().document(QStringLiteral("twin.md")), second);
}

// While operations is above zero the pages on disk may be changing by the program's own hand. The
// folder then still announces changed files but doesn't reload documents.
TEST_F(OpenFolderScenario, OutsideEditDuringAPageOperation_IsAnnouncedButLeavesDocumentsAlone)
{
    openFolder();
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("intro.md"));
    const QByteArray before = document->bytes();
    int filesMayHaveChanged = 0;
    QObject::connect(&NotificationHub::instance(), &NotificationHub::documentationFilesMayHaveChanged,
                     folder.get(), [&] { ++filesMayHaveChanged; });
    folder->operations += 1;

    replaceFile(path("intro.md"), "# Intro\n\nMoved by the operation.\n");
    ASSERT_TRUE(waitUntil([&] { return filesMayHaveChanged >= 1; }, patience));
    EXPECT_EQ(document->bytes(), before);

    // Written while the operation still counts, so the watcher's event for it may be dropped. The
    // refresh after the operation has to find the page on its own.
    writeFile(path("added.md"), "# Added\n");
    folder->operations -= 1;
    ASSERT_TRUE(waitFor(folder->refreshTree(), patience));
    EXPECT_TRUE(folder->tree().fileTable().contains(QStringLiteral("added.md")));
}

// The halfway state of a truncate-then-write, held still: the emptied page loses its
// title, so the watcher's batch is a tree change, which the folder drops while an
// operation runs.
TEST_F(OpenFolderScenario, OutsideSaveSeenHalfWayDuringAPageOperation_LeavesDocumentsAndTreeAlone)
{
    openFolder();
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("intro.md"));
    const QByteArray before = document->bytes();
    // Goes from path to page ID and from there to the node. A page that is missing from the tree
    // gives an empty title.
    const auto titleOf = [](const DocumentationTree &tree) {
        const std::optional<TreeNode> node = tree.node(tree.fileTable().value(QStringLiteral("intro.md")));
        return node ? node->title : QString();
    };
    // Asks the workspace for its own tree, which follows the disk even during an operation. This
    // is how the test knows that a change has been noticed although the folder's tree shows
    // nothing.
    const auto workspaceTitle = [&] {
        QFuture<std::optional<DocumentationTree>> tree = workspace->tree();
        return waitFor(tree) && tree.result() ? titleOf(*tree.result()) : QString();
    };
    ASSERT_EQ(titleOf(folder->tree()), QStringLiteral("Intro"));
    folder->operations += 1;

    writeFile(path("intro.md"), "");
    ASSERT_TRUE(waitUntil([&] { return workspaceTitle() != QStringLiteral("Intro"); }, patience));
    // The event has to reach the folder before its tree is checked, or the check would pass merely
    // because nothing had arrived yet.
    Testing::drainEvents();
    EXPECT_EQ(titleOf(folder->tree()), QStringLiteral("Intro")) << "the tree event is dropped";
    EXPECT_EQ(document->bytes(), before);

    writeFile(path("intro.md"), "# Intro\n\nMoved by the operation.\n");
    ASSERT_TRUE(waitUntil([&] { return workspaceTitle() == QStringLiteral("Intro"); }, patience));
    Testing::drainEvents();
    EXPECT_EQ(document->bytes(), before);

    folder->operations -= 1;
    ASSERT_TRUE(waitFor(folder->refreshTree(), patience));
    EXPECT_EQ(titleOf(folder->tree()), QStringLiteral("Intro"));
}

TEST_F(OpenFolderScenario, OpenPageRenamedWhileACheckRunsOnTheOldTree_KeepsSavingUnderItsNewName)
{
    // Nothing is watched here. The test hands the two changes to the folder itself, which fixes
    // their order: first the one without a tree, then the one with the new tree.
    openFolder(false);
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("guide/setup.md"));
    document->replace(document->bytes().size(), document->bytes().size(), "Typed before.\n",
                      QStringLiteral("Typing"), true);
    ASSERT_TRUE(QFile::rename(path("guide/setup.md"), path("guide/installing.md")));

    // The check of the files-changed event searches the tree from before the rename.
    ASSERT_TRUE(waitFor(folder->handleFolderChange(std::nullopt), patience));
    // The folder's tree still lacks installing.md, so the check finds no file to match and takes
    // the page for deleted. This state must not be final.
    ASSERT_EQ(document->state(), PageDocumentState::deleted());

    // The tree event that follows finds the page under its new name.
    QFuture<TreeScanner::ScanResult> scan = workspace->scan();
    ASSERT_TRUE(waitFor(scan));
    const TreeScanner::ScanResult scanned = scan.result();
    const auto *tree = std::get_if<DocumentationTree>(&scanned);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitFor(folder->handleFolderChange(*tree), patience));
    EXPECT_EQ(folder->documents().document(QStringLiteral("guide/installing.md")), document);
    // The renamed file equals the document's base, not its present text, which already has "Typed
    // before." in it. That is enough to find the page again, and since the typed text isn't on
    // disk yet, the state is unsaved rather than moved.
    EXPECT_EQ(document->state(), PageDocumentState::unsaved());

    document->replace(document->bytes().size(), document->bytes().size(), "Typed after.\n",
                      QStringLiteral("Typing"), true);
    scheduler.advance(PageDocument::autosaveDelay);
    EXPECT_TRUE(waitUntil([&] { return readFile(path("guide/installing.md")) == document->bytes(); }, patience));
    EXPECT_EQ(document->bytes(), "# Setup\n\nInstall it.\nTyped before.\nTyped after.\n");
    EXPECT_FALSE(QFile::exists(path("guide/setup.md"))) << "a deleted page is never recreated by typing";
}

// A check reads the disk in the background, so a save can end in between. The bytes it brings back
// may then be older than the document's base and must neither replace the text nor cause a
// conflict.
TEST_F(OpenFolderScenario, SaveEndingWhileACheckReads_KeepsTheSavedText)
{
    auto fake = std::make_shared<Testing::FakePageWriter>();
    writer = fake;
    // Large enough that the check is still reading when the save has ended.
    const QByteArray disk = "# Big\n\n" + QByteArray(8 << 20, 'x') + '\n';
    writeFile(path("big.md"), disk);
    // The fake writer keeps its own record of file contents, while the folder's check reads the
    // real file. Both have to start with the same bytes.
    fake->files[path("big.md")] = disk;
    openFolder(false);
    std::shared_ptr<PageDocument> document = openPage(QStringLiteral("big.md"));
    document->replace(disk.size(), disk.size(), "Saved.\n", QStringLiteral("Typing"), true);
    const QByteArray mine = document->bytes();

    // The check is started but not awaited. The autosave then falls due, its write stays pending
    // in the fake, and completeSaved() ends it while the check is still reading.
    QFuture<void> check = folder->handleFolderChange(std::nullopt);
    scheduler.advance(PageDocument::autosaveDelay);
    ASSERT_TRUE(fake->hasPendingWrite());
    fake->completeSaved();
    ASSERT_TRUE(waitFor(check, patience));

    EXPECT_EQ(document->bytes(), mine) << "the editor keeps the text it saved";
    // The save made the new text the base. Had the check's older bytes been taken as the base, the
    // page would count as edited again.
    EXPECT_EQ(document->baseBytes(), mine);
    EXPECT_EQ(document->state(), PageDocumentState::rest());
}

TEST_F(OpenFolderScenario, Opening_RemovesStaleTemporariesOfInterruptedSaves)
{
    // Three leftovers for three cases: one old enough with a fitting name, one with a fitting name
    // but just written, and one old enough whose name doesn't fit. Only the first may go, as the
    // second could belong to a save still in progress.
    writeFile(path("guide/.setup.md.tarvel-k3x9q2"), "# Set");
    writeFile(path(".intro.md.tarvel-7"), "# Intro, being written");
    writeFile(path(".intro.md.tarvel-partial"), "not ours to remove");
    const auto age = [&](const char *relative) {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Sets the date back two minutes, past the one-minute limit. setFileTime() needs an open
        // file, and ReadWrite leaves its content alone. This has to happen before openFolder(),
        // which sets off the sweep.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
    };
    age("guide/.setup.md.tarvel-k3x9q2");
    age(".intro.md.tarvel-partial");

    openFolder();
    ASSERT_TRUE(waitFor(folder->temporarySweep()));
    EXPECT_EQ(folder->temporarySweep().result().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path("guide/.setup.md.tarvel-k3x9q2")));
    EXPECT_TRUE(QFileInfo::exists(path(".intro.md.tarvel-7"))) << "modified under a minute ago";
    EXPECT_TRUE(QFileInfo::exists(path(".intro.md.tarvel-partial")));
    EXPECT_EQ(readFile(path("guide/setup.md")), "# Setup\n\nInstall it.\n");
}

// An application that stops its folder and quits at once, with the open folder
// released before or after the application object.
TEST(OpenFolderQuit, StoppedFolderThenQuitAtOnce_EndsCleanly)
{
    // The helper program is expected in the same directory as the running test, whatever the
    // working directory is. The link under /proc is specific to Linux.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString program = QFileInfo(self).absolutePath() + QStringLiteral("/OpenFolderQuitChild");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QTemporaryDir root;
    writeFile(root.filePath(QStringLiteral("intro.md")), "# Intro\n");
    for (const char *holder : {"main", "application"}) {
        QProcess child;
        child.start(program, {root.path(), QString::fromLatin1(holder)});
        // The child waits at most 10 seconds for its scan and 10 for the watcher, so 30 seconds
        // leave it time to report a failure itself. The wait also fails when the program can't be
        // started.
        ASSERT_TRUE(child.waitForFinished(30000)) << holder;
        // A crash while the objects are torn down after main shows up here rather than in the exit
        // code. Among the exit codes, 2 stands for wrong arguments, 3 for a scan without a tree
        // and 4 for watching that didn't begin in time.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << holder << ": " << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << holder;
    }
}

} // namespace
} // namespace Tarvel
