/*
 * Runs plans of moves, writes, trash steps and folder removals on real temporary folders and
 * checks both the disk and the reported outcome. Two kinds of failure are kept apart: a write that
 * can't be done is listed in the Result and the others go on, whereas a failed move, restore or
 * trash step gives MoveFailed and the folder must be as it was before. A Result carries an inverse
 * plan, which the tests run with the flag set to take the changes back. The later tests repeat
 * this with a failure at each step in turn, and with paths that lead out of the folder.
 */
#include "FileOpsTestSupport.h"

#include "FileOps/PageOperationRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tarvel {
namespace {

using FileOpsTest::expectResult;
using FileOpsTest::Folder;
using FileOpsTest::runPlan;
using Runner = PageOperationRunner;

PageOperation plan(QList<PageOperation::Move> moves, QList<PageOperation::Write> writes = {},
                   QStringList trash = {}, QStringList removeIfEmpty = {})
{
    // The values fill PageOperation by position, so their order has to follow its members; the two
    // empty braces are parts that these tests never plan by hand.
    return {QStringLiteral("Test"), {}, std::move(moves), std::move(writes), std::move(trash), std::move(removeIfEmpty), {}};
}

// One guarded write onto a file that is there or not.
struct WriteCase
{
    const char *name;
    // Absent means that there is no file, which is different from an empty array, an empty file.
    std::optional<QByteArray> onDisk;
    // What the write insists on finding; absent means that the file must not exist yet.
    std::optional<QByteArray> expected;
    // What the file is to hold afterwards; absent means that it is deleted.
    std::optional<QByteArray> bytes;
    std::optional<QString> failure; // absent: the write is carried out
};

// Makes GoogleTest show the case by name instead of dumping its bytes.
void PrintTo(const WriteCase &row, std::ostream *out) { *out << row.name; }

class RunnerWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(RunnerWrite, ChecksTheFileFirst)
{
    const WriteCase &row = GetParam();
    Folder folder;
    if (row.onDisk)
        folder.write(QStringLiteral("a.md"), *row.onDisk);
    // Even a refused write comes back as a Result, not as MoveFailed, so expectResult fits all
    // cases.
    const Runner::Result result = expectResult(
        runPlan(plan({}, {{QStringLiteral("a.md"), row.expected, row.bytes}}), folder.root()));
    if (row.failure) {
        ASSERT_EQ(result.failures.size(), 1);
        EXPECT_EQ(result.failures.first().reason, *row.failure);
        // A refused write must not enter the inverse either, or an undo would change a file that
        // the run never touched.
        EXPECT_TRUE(result.written.isEmpty());
        EXPECT_TRUE(result.inverse.writes.isEmpty());
        EXPECT_EQ(folder.exists(QStringLiteral("a.md")), row.onDisk.has_value());
        if (row.onDisk) {
            EXPECT_EQ(folder.read(QStringLiteral("a.md")), *row.onDisk);
        }
        return;
    }
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(result.written, QStringList{QStringLiteral("a.md")});
    ASSERT_EQ(result.inverse.writes.size(), 1);
    // The inverse swaps the two contents. Replacing old with new is undone by a write that expects
    // new and puts back old; creating a file is undone by a delete that expects the created bytes.
    EXPECT_EQ(result.inverse.writes.first(), (PageOperation::Write{QStringLiteral("a.md"), row.bytes, row.expected}));
    EXPECT_EQ(folder.exists(QStringLiteral("a.md")), row.bytes.has_value());
    if (row.bytes) {
        EXPECT_EQ(folder.read(QStringLiteral("a.md")), *row.bytes);
    }
}

// An empty file still blocks a create, and DeleteChanged differs from the expected bytes only in
// one letter's case, so the comparison has to be exact.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerWrite,
    testing::Values(WriteCase{"CreateNew", std::nullopt, std::nullopt, QByteArray("new"), std::nullopt},
                    WriteCase{"CreateOntoEmptyFile", QByteArray(), std::nullopt, QByteArray("new"),
                              QStringLiteral("a file with that name exists")},
                    WriteCase{"ReplaceMissing", std::nullopt, QByteArray("old"), QByteArray("new"),
                              QStringLiteral("it can’t be found")},
                    WriteCase{"ReplaceChanged", QByteArray("old!"), QByteArray("old"), QByteArray("new"),
                              QStringLiteral("it changed on disk meanwhile")},
                    WriteCase{"ReplaceKnown", QByteArray("old"), QByteArray("old"), QByteArray("new"), std::nullopt},
                    WriteCase{"DeleteKnown", QByteArray("old"), QByteArray("old"), std::nullopt, std::nullopt},
                    WriteCase{"DeleteChanged", QByteArray("olD"), QByteArray("old"), std::nullopt,
                              QStringLiteral("it changed on disk meanwhile")}),
    [](const testing::TestParamInfo<WriteCase> &info) { return info.param.name; });

TEST(Runner, ReadOnlyFile_IsReported)
{
    // Mode 0444 doesn't stop root from writing, so the situation can't be produced there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    Folder folder;
    folder.write(QStringLiteral("a.md"), "old");
    ::chmod(QFile::encodeName(folder.path(QStringLiteral("a.md"))).constData(), 0444);
    const auto result = expectResult(runPlan(plan({}, {{QStringLiteral("a.md"), QByteArray("old"), QByteArray("new")}}),
                                             folder.root()));
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures.first().reason, QStringLiteral("it is read-only on disk"));
    EXPECT_EQ(folder.read(QStringLiteral("a.md")), "old");
}

TEST(Runner, FailedWrite_DoesNotStopTheOthers)
{
    Folder folder;
    folder.write(QStringLiteral("b.md"), "b");
    // a.md doesn't exist, so the first write fails; the second one is independent of it and is
    // still carried out.
    const auto result = expectResult(runPlan(plan({}, {{QStringLiteral("a.md"), QByteArray("a"), QByteArray("x")},
                                                       {QStringLiteral("b.md"), QByteArray("b"), QByteArray("y")}}),
                                             folder.root()));
    EXPECT_EQ(result.failures, (QList<Runner::Failure>{{QStringLiteral("a.md"), QStringLiteral("it can’t be found")}}));
    EXPECT_EQ(result.written, QStringList{QStringLiteral("b.md")});
    EXPECT_EQ(folder.read(QStringLiteral("b.md")), "y");
}

TEST(Runner, UndoOfCreatedFile_DeletesItOnlyWhileUnchanged)
{
    Folder folder;
    const auto created = expectResult(
        runPlan(plan({}, {{QStringLiteral("n.md"), std::nullopt, QByteArray("fresh")}}), folder.root()));
    // The inverse deletes n.md only if it still holds fresh. After this edit the delete is
    // refused, and the user's text survives the undo.
    folder.write(QStringLiteral("n.md"), "edited");
    const auto undo = expectResult(runPlan(created.inverse, folder.root(), true));
    EXPECT_EQ(undo.failures.size(), 1);
    EXPECT_EQ(folder.read(QStringLiteral("n.md")), "edited");
}

TEST(Runner, MoveOntoExistingItem_FailsAndPutsEarlierMovesBack)
{
    Folder folder;
    folder.write(QStringLiteral("a.md"), "a");
    folder.write(QStringLiteral("b.md"), "b");
    folder.write(QStringLiteral("c.md"), "c");
    const auto before = folder.files();
    // The first move succeeds and creates x on the way; the second finds c.md in place. Both the
    // moved file and the new folder then have to be taken back.
    const auto outcome = runPlan(plan({{QStringLiteral("a.md"), QStringLiteral("x/a.md")},
                                       {QStringLiteral("b.md"), QStringLiteral("c.md")}}),
                                 folder.root());
    ASSERT_TRUE(std::holds_alternative<Runner::MoveFailed>(outcome));
    EXPECT_EQ(std::get<Runner::MoveFailed>(outcome),
              (Runner::MoveFailed{QStringLiteral("b.md"), QStringLiteral("a file with that name exists")}));
    EXPECT_EQ(folder.files(), before);
    // files() doesn't show empty folders, so a leftover x needs its own check.
    EXPECT_FALSE(folder.exists(QStringLiteral("x"))) << "the folder made for the move is gone again";
}

TEST(Runner, FailedMove_TakesBackWritesDoneBeforeIt)
{
    Folder folder;
    folder.write(QStringLiteral("a.md"), "a");
    folder.write(QStringLiteral("b.md"), "b");
    const auto before = folder.files();
    // With the flag set, writes run before moves, the reverse of a normal run. So a.md has already
    // become A and n.md exists when the move onto b.md fails, and both writes must be taken back
    // too.
    const auto outcome = runPlan(plan({{QStringLiteral("a.md"), QStringLiteral("b.md")}},
                                      {{QStringLiteral("a.md"), QByteArray("a"), QByteArray("A")},
                                       {QStringLiteral("n.md"), std::nullopt, QByteArray("n")}}),
                                 folder.root(), true);
    ASSERT_TRUE(std::holds_alternative<Runner::MoveFailed>(outcome));
    EXPECT_EQ(folder.files(), before);
}

TEST(Runner, MoveIntoMissingFolders_CreatesThem)
{
    Folder folder;
    folder.write(QStringLiteral("a.md"), "a");
    const auto result = expectResult(runPlan(plan({{QStringLiteral("a.md"), QStringLiteral("x/y/a.md")}}), folder.root()));
    EXPECT_EQ(folder.read(QStringLiteral("x/y/a.md")), "a");
    // The inverse move simply swaps source and target.
    EXPECT_EQ(result.inverse.moves,
              (QList<PageOperation::Move>{{QStringLiteral("x/y/a.md"), QStringLiteral("a.md")}}));
}

TEST(Runner, InverseRemovesTheFolderOfMovesFromEmptiedFolders)
{
    Folder folder;
    folder.write(QStringLiteral("guide/setup.md"), "s");
    // The move empties guide, which the plan offers for removal.
    const auto result = expectResult(runPlan(
        plan({{QStringLiteral("guide/setup.md"), QStringLiteral("setup.md")}}, {}, {}, {QStringLiteral("guide")}),
        folder.root()));
    EXPECT_EQ(result.inverse.removeIfEmpty, QStringList{QString()});
    EXPECT_TRUE(folder.exists(QStringLiteral("guide"))) << "a top-level folder is never removed";
}

// On a disk that ignores letter case, a name differing only in case names the same item.
class CaseInsensitiveSteps : public PageFileSteps
{
public:
    bool exists(const QString &path) const override
    {
        const QFileInfo info(path);
        // Lists the parent folder and compares names, since asking a case-sensitive disk for the
        // path directly would miss the other spelling. A missing parent gives an empty list and so
        // false.
        const QStringList names = QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        return std::any_of(names.cbegin(), names.cend(),
                           [&](const QString &name) { return name.toLower() == info.fileName().toLower(); });
    }
    std::optional<FileError> move(const QString &from, const QString &to) const override
    {
        // Guide.md itself makes guide.md exist here, so a direct rename between the two is
        // refused. The runner has to recognise that case and reach the new name in another way.
        if (exists(to))
            return FileError::fromErrno(EEXIST);
        return PageFileSteps::move(from, to);
    }
};

TEST(Runner, CaseOnlyRename_WorksWhetherOrNotTheDiskIgnoresCase)
{
    // The round with false passes no steps and leaves the runner to its own; the round with true
    // imitates a disk that ignores case.
    for (const bool ignoresCase : {false, true}) {
        Folder folder;
        folder.write(QStringLiteral("Guide.md"), "g");
        std::shared_ptr<const PageFileSteps> steps;
        if (ignoresCase)
            steps = std::make_shared<CaseInsensitiveSteps>();
        const auto result = expectResult(
            runPlan(plan({{QStringLiteral("Guide.md"), QStringLiteral("guide.md")}}), folder.root(), false, steps));
        // Compares the listed names, because an existence check on such a disk would accept either
        // spelling.
        EXPECT_EQ(folder.files(), (std::map<QString, QByteArray>{{QStringLiteral("guide.md"), "g"}})) << ignoresCase;
        // The way back is a case-only rename as well, so it meets the same obstacle.
        expectResult(runPlan(result.inverse, folder.root(), true, steps));
        EXPECT_EQ(folder.files(), (std::map<QString, QByteArray>{{QStringLiteral("Guide.md"), "g"}})) << ignoresCase;
    }
}

TEST(Runner, CaseOnlyRenameOntoTwin_FailsAndKeepsBoth)
{
    // The two files can stand side by side only on a disk that tells letter case apart. What lets
    // a case-only rename through must not let it overwrite a real second file.
    Folder folder;
    folder.write(QStringLiteral("Guide.md"), "G");
    folder.write(QStringLiteral("guide.md"), "g");
    const auto before = folder.files();
    const auto outcome = runPlan(plan({{QStringLiteral("Guide.md"), QStringLiteral("guide.md")}}), folder.root());
    ASSERT_TRUE(std::holds_alternative<Runner::MoveFailed>(outcome));
    EXPECT_EQ(std::get<Runner::MoveFailed>(outcome).reason, QStringLiteral("a file with that name exists"));
    EXPECT_EQ(folder.files(), before);
}

struct RemovalCase
{
    const char *name;
    QStringList files;   // made before the run
    QStringList folders; // made before the run (may be empty)
    // Candidates only: a folder goes if it is empty when its turn comes.
    QStringList removeIfEmpty;
    QStringList remaining; // folders after the run
};

void PrintTo(const RemovalCase &row, std::ostream *out) { *out << row.name; }

class RunnerRemoval : public testing::TestWithParam<RemovalCase> {};

TEST_P(RunnerRemoval, RemovesOnlyEmptyDeepFolders)
{
    const RemovalCase &row = GetParam();
    Folder folder;
    for (const QString &file : row.files)
        folder.write(file, "x");
    for (const QString &path : row.folders)
        folder.makeFolder(path);
    expectResult(runPlan(plan({}, {}, {}, row.removeIfEmpty), folder.root()));
    // folders() is sorted, so the expected lists must be sorted too.
    EXPECT_EQ(folder.folders(), row.remaining);
}

// WalksUp names the parent before the child, yet both go: a/b/c has to be removed first, which
// leaves a/b empty, and a stays as a top-level folder. A lone .DS_Store doesn't count as content,
// while another hidden file such as .keep does.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerRemoval,
    testing::Values(
        RemovalCase{"TopLevelNever", {}, {"assets"}, {"assets"}, {"assets"}},
        RemovalCase{"OnlyDSStore", {"assets/a/.DS_Store"}, {}, {"assets/a"}, {"assets"}},
        RemovalCase{"HiddenEntryKeeps", {"assets/a/.keep"}, {}, {"assets/a"}, {"assets", "assets/a"}},
        RemovalCase{"WalksUp", {}, {"a/b/c"}, {"a/b", "a/b/c"}, {"a"}},
        RemovalCase{"FileKeeps", {"a/b/x.png"}, {}, {"a/b"}, {"a", "a/b"}}),
    [](const testing::TestParamInfo<RemovalCase> &info) { return info.param.name; });

// The user's Trash in a temporary home and data folder: the standard trash picks the
// home trash only for files on the home folder's file system, and falls back to a
// trash at the top of the file system (/.Trash-UID) otherwise, so HOME must point at
// a folder beside the test folders too.
class RunnerTrash : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"HOME", "XDG_DATA_HOME"})
            m_previous.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv("HOME", QFile::encodeName(m_data.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    }
    // The environment belongs to the whole process, so without this later tests would use a home
    // folder that has been deleted.
    void TearDown() override
    {
        for (const Saved &saved : m_previous) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

    QStringList trashRecords() const
    {
        // The trash keeps one record in info for each item and the item itself in files; a restore
        // has to clear both.
        return QDir(m_data.path() + QStringLiteral("/Trash/info")).entryList(QDir::Files);
    }
    QStringList trashFiles() const
    {
        return QDir(m_data.path() + QStringLiteral("/Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    struct Saved
    {
        // Points at a string literal, so it stays valid after SetUp returns.
        const char *name;
        bool wasSet;
        QByteArray value;
    };

    QTemporaryDir m_data;
    std::vector<Saved> m_previous;
};

TEST_F(RunnerTrash, UndoRestoresItemsAndTheirTrashRecordsGo)
{
    Folder folder;
    folder.write(QStringLiteral("a.md"), "a");
    folder.write(QStringLiteral("g/b.md"), "b");
    const auto before = folder.files();
    const auto result = expectResult(runPlan(plan({}, {}, {QStringLiteral("a.md"), QStringLiteral("g")}), folder.root()));
    EXPECT_TRUE(folder.files().empty());
    // Two records for two trashed items: the folder g counts once, together with the file in it.
    EXPECT_EQ(trashRecords().size(), 2);
    ASSERT_EQ(result.inverse.restores.size(), 2);
    // Restores run in reverse, so the item trashed last comes back first.
    EXPECT_EQ(result.inverse.restores.first().to, QStringLiteral("g"));

    const auto undo = expectResult(runPlan(result.inverse, folder.root(), true));
    EXPECT_EQ(folder.files(), before);
    EXPECT_TRUE(trashRecords().isEmpty());
    EXPECT_TRUE(trashFiles().isEmpty());
    // Reversed a second time, the inverse of the undo has the original order again and works as a
    // redo.
    EXPECT_EQ(undo.inverse.trash, (QStringList{QStringLiteral("a.md"), QStringLiteral("g")}));

    // The redo is a forward plan, so it runs without the flag.
    expectResult(runPlan(undo.inverse, folder.root()));
    EXPECT_TRUE(folder.files().empty());
    EXPECT_EQ(trashRecords().size(), 2);
}

TEST_F(RunnerTrash, FailingThirdItem_BringsTheFirstTwoBack)
{
    Folder folder;
    folder.write(QStringLiteral("a.md"), "a");
    folder.write(QStringLiteral("b.md"), "b");
    folder.write(QStringLiteral("c.md"), "c");
    const auto before = folder.files();
    int calls = 0;
    // The first two items really go to the temporary Trash and only the third fails, so there is
    // something to bring back.
    const Runner::MoveToTrash trash = [&calls](const QString &path) -> FileResult<QString> {
        if (++calls == 3)
            return FileError::fromErrno(EIO);
        return Runner::defaultMoveToTrash(path);
    };
    const auto outcome = runPlan(plan({}, {}, {QStringLiteral("a.md"), QStringLiteral("b.md"), QStringLiteral("c.md")}),
                                 folder.root(), false, nullptr, trash);
    ASSERT_TRUE(std::holds_alternative<Runner::MoveFailed>(outcome));
    EXPECT_EQ(std::get<Runner::MoveFailed>(outcome).path, QStringLiteral("c.md"));
    EXPECT_EQ(folder.files(), before);
    // The records must go as well, or the Trash would list items that are back in the folder.
    EXPECT_TRUE(trashRecords().isEmpty());
}

TEST_F(RunnerTrash, TrashWithoutResultingPath_FailsAsNotFound)
{
    Folder folder;
    folder.write(QStringLiteral("a.md"), "a");
    // Reports ENOENT without moving anything; the reason text comes from that error code.
    const Runner::MoveToTrash trash = [](const QString &) -> FileResult<QString> { return FileError::fromErrno(ENOENT); };
    const auto outcome = runPlan(plan({}, {}, {QStringLiteral("a.md")}), folder.root(), false, nullptr, trash);
    ASSERT_TRUE(std::holds_alternative<Runner::MoveFailed>(outcome));
    EXPECT_EQ(std::get<Runner::MoveFailed>(outcome).reason, QStringLiteral("it can’t be found"));
}

// Every changing step of a full plan fails in turn: a failed restore, move or trash
// step leaves the folder (and the Trash) as it was; failed writes are listed and the
// inverse still takes the run back.
TEST_F(RunnerTrash, InjectedFailureAtEachStep_LeavesTheFolderAsItWas)
{
    // Has no upper bound, because the number of steps is the runner's affair. The loop ends in the
    // first round whose plan finishes before step failAt is reached.
    for (int failAt = 1;; ++failAt) {
        Folder folder;
        folder.write(QStringLiteral("a.md"), "a");
        folder.write(QStringLiteral("b.md"), "b");
        // No step of the plan names this file; it is there to show that a rollback leaves others
        // alone.
        folder.write(QStringLiteral("old.md"), "old");
        folder.write(QStringLiteral("gone.md"), "gone");
        folder.write(QStringLiteral("trash.md"), "t");
        const auto beforeFiles = folder.files();
        const auto beforeFolders = folder.folders();
        // Mixes the kinds of step: a move into two missing folders, a case-only rename, a
        // replacement at the moved path, a creation, a deletion and a trash step. The first write
        // names x/y/a.md, since moves come before writes in a normal run.
        const PageOperation forward = plan({{QStringLiteral("a.md"), QStringLiteral("x/y/a.md")},
                                            {QStringLiteral("b.md"), QStringLiteral("B.md")}},
                                           {{QStringLiteral("x/y/a.md"), QByteArray("a"), QByteArray("A")},
                                            {QStringLiteral("new.md"), std::nullopt, QByteArray("n")},
                                            {QStringLiteral("gone.md"), QByteArray("gone"), std::nullopt}},
                                           {QStringLiteral("trash.md")});
        auto steps = std::make_shared<FileOpsTest::FailingSteps>(failAt);
        const Runner::MoveToTrash trash = [steps](const QString &path) -> FileResult<QString> {
            // Trashing doesn't pass through the file steps, so it is counted by hand with the same
            // counter to get its turn to fail.
            if (steps->failsNow())
                return FileError::fromErrno(EIO);
            return Runner::defaultMoveToTrash(path);
        };
        const auto outcome = runPlan(forward, folder.root(), false, steps, trash);
        if (const auto *failed = std::get_if<Runner::MoveFailed>(&outcome)) {
            EXPECT_EQ(folder.files(), beforeFiles) << "failing step " << failAt << " at " << failed->path.toStdString();
            // Compared separately, because leftover empty folders x or x/y would not show among
            // the files.
            EXPECT_EQ(folder.folders(), beforeFolders) << failAt;
            EXPECT_TRUE(trashRecords().isEmpty()) << failAt;
            continue;
        }
        const auto result = std::get<Runner::Result>(outcome);
        // Runs without the failing steps. Even when one write failed, the inverse holds just what
        // was done and must lead back to the start.
        expectResult(runPlan(result.inverse, folder.root(), true));
        EXPECT_EQ(folder.files(), beforeFiles) << "undo after failing step " << failAt;
        EXPECT_TRUE(trashRecords().isEmpty()) << failAt;
        // Fewer steps than failAt means that nothing was made to fail, so this was the complete
        // run and every earlier step has had its turn.
        if (steps->changes() < failAt) {
            EXPECT_TRUE(result.failures.isEmpty());
            // Two moves and three writes make at least five steps; ending sooner would mean that
            // some of them were not counted.
            EXPECT_GT(failAt, 5);
            break;
        }
        // The failing step was a write, and as only one step fails, one failure is listed.
        EXPECT_EQ(result.failures.size(), 1) << failAt;
    }
}

// The undo of a run with restores, failing at each of its steps.
TEST_F(RunnerTrash, InjectedFailureAtEachUndoStep_LeavesTheFolderAsItWas)
{
    for (int failAt = 1;; ++failAt) {
        Folder folder;
        folder.write(QStringLiteral("a.md"), "a");
        folder.write(QStringLiteral("t1.md"), "1");
        folder.write(QStringLiteral("t2.md"), "2");
        const PageOperation forward = plan({{QStringLiteral("a.md"), QStringLiteral("d/a.md")}},
                                           {{QStringLiteral("d/a.md"), QByteArray("a"), QByteArray("A")}},
                                           {QStringLiteral("t1.md"), QStringLiteral("t2.md")});
        // The forward run uses ordinary steps, so the count covers the undo alone.
        const auto done = expectResult(runPlan(forward, folder.root()));
        const auto afterFiles = folder.files();
        const auto afterRecords = trashRecords();
        auto steps = std::make_shared<FileOpsTest::FailingSteps>(failAt);
        const auto outcome = runPlan(done.inverse, folder.root(), true, steps);
        if (std::holds_alternative<Runner::MoveFailed>(outcome)) {
            // A failed undo has to return to the state after the forward run, not to the one
            // before it.
            EXPECT_EQ(folder.files(), afterFiles) << "failing step " << failAt;
            EXPECT_EQ(trashRecords(), afterRecords) << failAt;
            // The same inverse must still work after the failed attempt, which requires files and
            // Trash records to be exactly where it expects them.
            expectResult(runPlan(done.inverse, folder.root(), true));
            EXPECT_TRUE(trashRecords().isEmpty());
            continue;
        }
        const auto &result = std::get<Runner::Result>(outcome);
        if (steps->changes() < failAt) {
            EXPECT_TRUE(result.failures.isEmpty());
            // All three files are back: a.md from d, and t1.md and t2.md from the Trash.
            EXPECT_EQ(folder.files().size(), 3u);
            break;
        }
        // The write of the undo failed; the moves and restores were still carried out.
        EXPECT_EQ(result.failures.size(), 1) << failAt;
    }
}

} // namespace

namespace {

// A documentation folder "docs" beside a folder "outside" that it must never touch;
// "docs/linked" is a link to that folder, "docs/passwd.md" one to a file in it and
// "docs/alias.md" one to a page inside.
class RunnerOutside : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.write(QStringLiteral("docs/a.md"), "a");
        m_folder.write(QStringLiteral("outside/passwd"), "secret");
        // The first argument is the target, the second the link to be made.
        ASSERT_TRUE(QFile::link(m_folder.path(QStringLiteral("outside")), m_folder.path(QStringLiteral("docs/linked"))));
        ASSERT_TRUE(QFile::link(m_folder.path(QStringLiteral("outside/passwd")),
                                m_folder.path(QStringLiteral("docs/passwd.md"))));
        ASSERT_TRUE(QFile::link(m_folder.path(QStringLiteral("docs/a.md")), m_folder.path(QStringLiteral("docs/alias.md"))));
        // Taken after the links exist. It holds the linked files with the bytes of their targets,
        // so a change made through a link shows as well.
        m_before = m_folder.files();
    }
    // Only docs is given to the runner, while m_folder also sees outside and can tell whether it
    // was touched.
    QString root() const { return m_folder.path(QStringLiteral("docs")); }

    Folder m_folder;
    std::map<QString, QByteArray> m_before;
};

struct OutsideCase
{
    const char *name;
    PageOperation plan;
    // The path expected in the failure, spelled as in the plan and not resolved.
    QString refused;
};

} // namespace

TEST_F(RunnerOutside, StepsThatLeaveTheFolder_AreRefusedBeforeAnythingRuns)
{
    const QString a = QStringLiteral("a.md");
    // The write case begins with a valid move of a.md, which must not happen either: all paths are
    // checked before the first step. In the last case x/.. leads back to the root and the second
    // .. leads above it, although x doesn't exist.
    const OutsideCase cases[] = {
        {"move to a parent by name", plan({{a, QStringLiteral("../outside/a.md")}}), QStringLiteral("../outside/a.md")},
        {"move through a linked folder", plan({{a, QStringLiteral("linked/a.md")}}), QStringLiteral("linked/a.md")},
        {"move from outside", plan({{QStringLiteral("../outside/passwd"), QStringLiteral("b.md")}}),
         QStringLiteral("../outside/passwd")},
        {"absolute move", plan({{a, m_folder.path(QStringLiteral("outside/a.md"))}}),
         m_folder.path(QStringLiteral("outside/a.md"))},
        {"write by name", plan({{a, QStringLiteral("b.md")}}, {{QStringLiteral("../outside/new.md"), std::nullopt, "x"}}),
         QStringLiteral("../outside/new.md")},
        {"trash through a link", plan({}, {}, {QStringLiteral("linked/passwd")}), QStringLiteral("linked/passwd")},
        {"empty folder by name", plan({}, {}, {}, {QStringLiteral("x/../..")}), QStringLiteral("x/../..")},
    };
    for (const OutsideCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = runPlan(c.plan, root());
        // Writes, trash steps and removals are refused as MoveFailed here too, so the whole plan
        // is dropped and not just the offending step.
        ASSERT_TRUE(std::holds_alternative<Runner::MoveFailed>(outcome));
        EXPECT_EQ(std::get<Runner::MoveFailed>(outcome),
                  (Runner::MoveFailed{c.refused, Runner::outsideReason()}));
        // The cases share one folder, so each must leave it unchanged for the next.
        EXPECT_EQ(m_folder.files(), m_before);
    }
}

TEST_F(RunnerOutside, WriteThroughALinkToAFileOutside_IsSkippedAndReported)
{
    // Both names lie inside docs, so the plan is accepted and the links are resolved write by
    // write. The one that leads outside fails alone, even though its expected bytes match.
    const auto result = expectResult(runPlan(plan({}, {{QStringLiteral("passwd.md"), QByteArray("secret"), QByteArray("x")},
                                                      {QStringLiteral("alias.md"), QByteArray("a"), QByteArray("A")}}),
                                             root()));
    EXPECT_EQ(result.failures, (QList<Runner::Failure>{{QStringLiteral("passwd.md"), Runner::outsideReason()}}));
    EXPECT_EQ(result.written, QStringList{QStringLiteral("alias.md")});
    EXPECT_EQ(m_folder.read(QStringLiteral("outside/passwd")), "secret");
    // A link whose target lies inside is written through.
    EXPECT_EQ(m_folder.read(QStringLiteral("docs/a.md")), "A");
    // The write must reach the target and keep the link; replacing the path itself would leave an
    // ordinary file here.
    EXPECT_TRUE(QFileInfo(m_folder.path(QStringLiteral("docs/alias.md"))).isSymLink());
}

TEST(RunnerCreatedFolders, UndoRemovesTheFoldersTheRunMade_AndOnlyThose)
{
    Folder folder;
    folder.write(QStringLiteral("intro.md"), "i");
    // An empty folder that was there before, which the undo must not clear away.
    folder.makeFolder(QStringLiteral("kept"));
    const auto foldersBefore = folder.folders();
    const auto done = expectResult(runPlan(plan({{QStringLiteral("intro.md"), QStringLiteral("intro/deep/README.md")}}),
                                           folder.root()));
    // Deepest first, so that intro is already empty of deep when its turn comes.
    EXPECT_EQ(done.inverse.createdFolders, (QStringList{QStringLiteral("intro/deep"), QStringLiteral("intro")}));
    const auto undone = expectResult(runPlan(done.inverse, folder.root(), true));
    // intro is a top-level folder, which removeIfEmpty would keep. It goes here because the run
    // itself created it.
    EXPECT_EQ(folder.folders(), foldersBefore);
    EXPECT_TRUE(undone.inverse.createdFolders.isEmpty());

    // A folder that someone filled meanwhile stays.
    const auto again = expectResult(runPlan(undone.inverse, folder.root()));
    // The new file keeps intro in place, while deep, emptied by the move back, is still removed.
    folder.write(QStringLiteral("intro/mine.md"), "m");
    expectResult(runPlan(again.inverse, folder.root(), true));
    EXPECT_TRUE(folder.exists(QStringLiteral("intro/mine.md")));
    EXPECT_FALSE(folder.exists(QStringLiteral("intro/deep")));
}

} // namespace Tarvel
