/*
 * Exercises a PageDocument whose file is changed, moved, deleted or replaced on disk, and the ways
 * out of a conflict: reload, combine, replace the disk version, restore. The first group hands
 * disk bytes straight to the document and looks at the saves collected by a fake writer, which
 * stay pending until the test completes them. The second group uses a real writer on a file in a
 * temporary folder and compares what ends up there. Autosaves and notices run on a scheduler that
 * tests advance by hand, while real writes must be awaited before their outcome is checked. The
 * last part tries the standard trash under a temporary home.
 */
#include "Documents/PageDocumentTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Tarvel;
using namespace Tarvel::Testing;
using State = PageDocument::State;

namespace {

// Seconds and nanoseconds, so this is a quarter of a second past the full second. Tests hand it to
// diskChanged and expect the same value inside the conflict state.
const FileTimestamp stamp{1'700'000'500, 250'000'000};

// A failed read comes back as a text that no test writes, so the comparison fails with a readable
// message instead of an exception from std::get.
QByteArray contents(const QString &path)
{
    const auto read = FileSystem::readAll(path);
    return std::holds_alternative<QByteArray>(read) ? std::get<QByteArray>(read) : QByteArray("<unreadable>");
}

using DiskChanges = DocumentFixture;

TEST_F(DiskChanges, UneditedPageTakesTheDiskVersionWithANotice)
{
    auto document = makeDocument("base");
    // Two edits that cancel out, base to edit and back to base. The page counts as unedited
    // because its bytes equal the base again, not because nothing was ever typed.
    document->replace(0, 4, "edit", QStringLiteral("Edit"), false);
    document->replace(0, 4, "base", QStringLiteral("Edit"), false);
    ASSERT_EQ(document->state(), State::rest());
    const qint64 revision = document->revision();
    document->diskChanged("theirs", stamp);
    EXPECT_EQ(document->bytes(), "theirs");
    EXPECT_EQ(document->baseBytes(), "theirs");
    EXPECT_EQ(document->baseHash(), CoordinatedPageWriter::hash("theirs"));
    // Taking over the disk version counts as a single revision, so whoever watches the number sees
    // the text change.
    EXPECT_EQ(document->revision(), revision + 1);
    EXPECT_EQ(document->state(), State::updated());
    // The two edits above could be undone until now. Their steps describe text that has just been
    // replaced, so they go with it.
    EXPECT_FALSE(document->undoManager().canUndo());
    // Pins the length of the notice at exactly 3000: still shown at 2999, gone one step later.
    scheduler.advance(2999);
    EXPECT_EQ(document->state(), State::updated());
    scheduler.advance(1);
    EXPECT_EQ(document->state(), State::rest());
    // The new bytes came from the disk, so writing them back would be pointless.
    EXPECT_TRUE(writer->writes.empty());
}

// A conflict needs both sides to differ from the base: the page holds base! while the disk holds
// theirs. The page keeps its own text and the disk bytes are set aside in conflictDisk.
TEST_F(DiskChanges, LocalEditsMakeAConflictThatStopsAutosaveUntilTheBaseReturns)
{
    auto document = makeDocument("base");
    type(*document, "!");
    document->diskChanged("theirs", stamp);
    EXPECT_EQ(document->state(), State::conflict(stamp));
    EXPECT_EQ(document->conflictDisk(), QByteArray("theirs"));
    EXPECT_EQ(document->bytes(), "base!");
    // Typing during a conflict must not start the autosave again. The 10'000 waited here is ten
    // times the delay after which an unsaved page is written elsewhere in these tests.
    type(*document, "?");
    scheduler.advance(10'000);
    EXPECT_TRUE(writer->writes.empty());
    EXPECT_EQ(document->state(), State::conflict(stamp));

    // With the base back on disk there is nothing left to collide with, so the edits become
    // ordinary unsaved ones and the autosave resumes by itself.
    document->diskChanged("base", stamp);
    EXPECT_EQ(document->state(), State::unsaved());
    EXPECT_EQ(document->conflictDisk(), QByteArray("theirs")) << "kept until a new base is taken";
    scheduler.advance(1000);
    ASSERT_EQ(writer->writes.size(), 1u);
    // The finished save makes base! the new base, and only then is the set-aside version dropped.
    writer->completeSaved();
    EXPECT_EQ(document->conflictDisk(), std::nullopt);
}

// Finding the base on disk is no news for a page that is merely unsaved. For a page marked deleted
// it means that the file is back, so the state returns to what the edits call for.
TEST_F(DiskChanges, DiskHoldingTheBaseChangesNothingOutsideConflictAndDeleted)
{
    auto document = makeDocument("base");
    type(*document, "!");
    document->diskChanged("base", std::nullopt);
    EXPECT_EQ(document->state(), State::unsaved());
    document->setState(State::deleted());
    document->cancelAutosaveTask();
    document->diskChanged("base", std::nullopt);
    EXPECT_EQ(document->state(), State::unsaved());
}

// The fake writer holds the autosave open, so the document is still writing when the change is
// reported. The page neither enters a conflict nor keeps the reported bytes.
TEST_F(DiskChanges, IgnoredWhileWriting)
{
    auto document = makeDocument("base");
    type(*document, "!");
    scheduler.advance(1000);
    ASSERT_TRUE(document->isWriting());
    document->diskChanged("theirs", stamp);
    EXPECT_EQ(document->state(), State::unsaved());
    EXPECT_EQ(document->conflictDisk(), std::nullopt);
}

// The id and the URL change at once, while the notice with the folder's name goes away after 3000
// like the one for an updated page.
TEST_F(DiskChanges, MovedPageWithoutEditsShowsItsNewPlace)
{
    auto document = makeDocument("base");
    const QUrl moved = QUrl::fromLocalFile(QStringLiteral("/pages/guides/page.md"));
    document->movedOnDisk(QStringLiteral("guides/page.md"), moved, QStringLiteral("Guides"));
    EXPECT_EQ(document->pageID(), QStringLiteral("guides/page.md"));
    EXPECT_EQ(document->fileURL(), moved);
    EXPECT_EQ(document->state(), State::moved(QStringLiteral("Guides")));
    EXPECT_EQ(document->state().statusText(), QStringLiteral("Moved to Guides"));
    scheduler.advance(3000);
    EXPECT_EQ(document->state(), State::rest());
    // A later save has to go to the new URL. Writing to the old one would create a second file
    // where the page used to be.
    type(*document, "!");
    scheduler.advance(1000);
    ASSERT_EQ(writer->writes.size(), 1u);
    EXPECT_EQ(writer->writes[0].url, moved);
}

// A notice about the move would hide that there is unsaved text, so only the id and the place
// change here.
TEST_F(DiskChanges, MovedPageWithEditsKeepsItsState)
{
    auto document = makeDocument("base");
    type(*document, "!");
    document->movedOnDisk(QStringLiteral("b.md"), QUrl::fromLocalFile(QStringLiteral("/pages/b.md")), QStringLiteral("Docs"));
    EXPECT_EQ(document->state(), State::unsaved());
    EXPECT_EQ(document->pageID(), QStringLiteral("b.md"));
}

// A check on the tree from before a rename marks the page deleted; the move found
// by the next check brings it back.
TEST_F(DiskChanges, DeletedPageFoundUnderANewNameTakesBackItsState)
{
    const QUrl moved = QUrl::fromLocalFile(QStringLiteral("/pages/guides/page.md"));
    auto clean = makeDocument("base");
    // Without edits there is nothing to save, so the page goes from deleted straight to the moved
    // notice.
    clean->setState(State::deleted());
    clean->movedOnDisk(QStringLiteral("guides/page.md"), moved, QStringLiteral("Guides"));
    EXPECT_EQ(clean->state(), State::moved(QStringLiteral("Guides")));

    auto edited = makeDocument("base");
    type(*edited, "!");
    // Drops the autosave that the typing had scheduled. The write expected further down must
    // therefore come from the move putting the page back on the autosave path.
    edited->cancelAutosaveTask();
    edited->setState(State::deleted());
    edited->movedOnDisk(QStringLiteral("guides/page.md"), moved, QStringLiteral("Guides"));
    EXPECT_EQ(edited->state(), State::unsaved());
    scheduler.advance(PageDocument::autosaveDelay);
    ASSERT_EQ(writer->writes.size(), 1u);
    EXPECT_EQ(writer->writes[0].url, moved);
    EXPECT_EQ(writer->writes[0].bytes, "base!");
    // A move leaves the content alone, so the save still expects the base it was loaded with, now
    // at the new URL.
    EXPECT_EQ(writer->writes[0].expectedHash, CoordinatedPageWriter::hash("base"));
}

TEST_F(DiskChanges, ReloadDiscardsEditsWithoutANotice)
{
    auto document = makeDocument("base");
    type(*document, "!");
    document->diskChanged("theirs", stamp);
    // The reload reads the file again through the writer and does not settle for the bytes from
    // diskChanged, so the fake needs an entry under the page's path.
    writer->files[QStringLiteral("/pages/page.md")] = QByteArray("theirs");
    ASSERT_TRUE(waitFor(document->reloadFromDisk()));
    EXPECT_EQ(document->bytes(), "theirs");
    EXPECT_EQ(document->baseBytes(), "theirs");
    // The user asked for this change, so the page goes to rest and shows no updated notice. The
    // discarded edits can't be brought back by undo either.
    EXPECT_EQ(document->state(), State::rest());
    EXPECT_EQ(document->conflictDisk(), std::nullopt);
    EXPECT_FALSE(document->undoManager().canUndo());
}

// The fake writer has no file under this path, so the read fails. The future still finishes, and
// the edits stay unsaved instead of being lost to an empty page.
TEST_F(DiskChanges, ReloadThatCannotReadChangesNothing)
{
    auto document = makeDocument("base");
    type(*document, "!");
    ASSERT_TRUE(waitFor(document->reloadFromDisk()));
    EXPECT_EQ(document->bytes(), "base!");
    EXPECT_EQ(document->state(), State::unsaved());
}

TEST_F(DiskChanges, CombiningIntoTheDiskVersionWritesNothing)
{
    auto document = makeDocument("base");
    type(*document, "!");
    document->diskChanged("theirs", stamp);
    // The first argument is the combined text, the second the disk version it was made from. As
    // both are equal here, the disk already holds the result and only the base has to move.
    ASSERT_TRUE(waitFor(document->combineVersions("theirs", "theirs")));
    EXPECT_EQ(document->state(), State::rest());
    EXPECT_EQ(document->baseBytes(), "theirs");
    EXPECT_TRUE(writer->writes.empty());
}

TEST_F(DiskChanges, CombiningIsOneUndoStepAndAnExplicitSaveAgainstTheDiskVersion)
{
    auto document = makeDocument("base");
    type(*document, "!");
    document->diskChanged("theirs", stamp);
    QFuture<void> combined = document->combineVersions("theirs!", "theirs");
    // The future finishes only once the write is completed, which this test does itself further
    // down. Waiting for it here would get nowhere, so only pending events are run.
    drainEvents();
    // The write is there without the scheduler having advanced, so combining does not wait for the
    // autosave delay.
    ASSERT_EQ(writer->writes.size(), 1u);
    EXPECT_EQ(writer->writes[0].bytes, "theirs!");
    // The save must expect the disk version, not the old base. With the hash of base the writer
    // would find theirs on disk and report the same conflict again.
    EXPECT_EQ(writer->writes[0].expectedHash, CoordinatedPageWriter::hash("theirs"));
    writer->completeSaved();
    EXPECT_TRUE(combined.isFinished());
    // An explicit save ends in the saved state, where the restore test further down ends in rest.
    EXPECT_EQ(document->state(), State::saved());
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Combine Versions"));
    // One undo leads back to the page as it was before combining. That text differs from the new
    // base theirs! and so counts as unsaved.
    document->undo();
    EXPECT_EQ(document->bytes(), "base!");
    EXPECT_EQ(document->state(), State::unsaved());
}

// A document of a real file, with the fixture's trash.
class DocumentOnDisk : public DocumentFixture
{
protected:
    // Puts a file with the bytes base on disk, the same bytes that open() gives the document, so
    // each test starts with page and file in agreement.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("intro.md"));
        ASSERT_EQ(FileSystem::writeAtomically(path, "base"), std::nullopt);
        // The tests here get a real writer from open(). The one test that wants to inspect a
        // pending write makes its own fake before it builds the document.
        writer = nullptr;
    }

    // Keeps the fixture's scheduler and trash and replaces only the writer. The bytes are handed
    // in, not read from the path, so a test can open a page whose file or folders don't exist.
    std::shared_ptr<PageDocument> open()
    {
        PageDocument::Environment real = environment();
        real.writer = std::make_shared<CoordinatedPageWriter>();
        return std::make_shared<PageDocument>(QStringLiteral("intro.md"), QUrl::fromLocalFile(path), "base", real);
    }

    // Nothing of the preparation stays in the user's folder.
    QStringList folderEntries() const
    {
        // Hidden entries are included because a leftover working folder could have a name starting
        // with a dot and go unnoticed.
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder;
    // The page's file. A test that wants another place has to change it before calling open(),
    // which builds the URL from it.
    QString path;
};

TEST_F(DocumentOnDisk, AutosaveOfAFileChangedSinceLoadIsAConflictAndLeavesTheFile)
{
    auto document = open();
    // The document is not told about this change. It has to come to light when the autosave
    // compares the file with the expected hash.
    ASSERT_EQ(FileSystem::writeAtomically(path, "theirs"), std::nullopt);
    // UTIME_OMIT leaves the access time alone; the second entry sets the modification time. That
    // gives the conflict a known timestamp down to the nanosecond, which the state is compared
    // with below.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'777, 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    type(*document, "!");
    scheduler.advance(1000);
    // The scheduler only starts the save. The real writer may finish later, so the test waits for
    // it before looking at the state.
    ASSERT_TRUE(waitUntil([&] { return !document->isWriting(); }));
    EXPECT_EQ(document->state(), State::conflict(FileTimestamp{1'700'000'777, 987'654'321}));
    EXPECT_EQ(document->state().statusText(), QStringLiteral("⚠ Changed on Disk — autosave paused"));
    EXPECT_EQ(contents(path), "theirs");
    type(*document, "?");
    scheduler.advance(5000);
    EXPECT_FALSE(document->isWriting());
    EXPECT_EQ(contents(path), "theirs");
    EXPECT_EQ(document->bytes(), "base!?");
}

TEST_F(DocumentOnDisk, KeepsTheDiskVersionInTheTrashThenWritesMine)
{
    auto document = open();
    type(*document, "!");
    ASSERT_EQ(FileSystem::writeAtomically(path, "theirs"), std::nullopt);
    document->diskChanged("theirs", stamp);
    // Two steps in a fixed order: the disk version goes to the trash first, and only then is the
    // page's own text written over the file.
    ASSERT_TRUE(waitFor(document->replaceDiskVersionWithMine()));
    ASSERT_EQ(trashed.size(), 1u);
    // The name holds the local time of the fixture's clock, so it can be computed here exactly.
    EXPECT_EQ(QFileInfo(trashed[0].first).fileName(),
              PageDocument::keptDiskVersionName(QStringLiteral("intro.md"), clock.now().toLocalTime().time()));
    EXPECT_TRUE(QFileInfo(trashed[0].first).fileName().startsWith(QStringLiteral("intro (disk version ")));
    // Two steps up from the trashed file lead to the page's folder, so the copy was prepared in a
    // subfolder of its own. That lets it carry its readable name without clashing with a page.
    EXPECT_EQ(QFileInfo(QFileInfo(trashed[0].first).absolutePath()).absolutePath(), QFileInfo(path).absolutePath())
        << "prepared beside the page, on the file system of the user's data";
    EXPECT_EQ(trashed[0].second, "theirs");
    EXPECT_EQ(contents(path), "base!");
    EXPECT_EQ(document->state(), State::saved());
    EXPECT_EQ(document->conflictDisk(), std::nullopt);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("intro.md")});
}

TEST_F(DocumentOnDisk, ReplacingMineExpectsExactlyTheVersionThatWentToTheTrash)
{
    // A real writer would finish by itself. The fake keeps the request so that its expected hash
    // can be examined.
    writer = std::make_shared<FakePageWriter>();
    auto document = std::make_shared<PageDocument>(QStringLiteral("intro.md"), QUrl::fromLocalFile(path), "base\n",
                                                   environment());
    type(*document, "mine\n");
    const QByteArray theirs = QByteArray("theirs\n").repeated(512);
    ASSERT_EQ(FileSystem::writeAtomically(path, theirs), std::nullopt);
    // A copy of its own, as when the folder's check has let go of what it read: the
    // document then holds the only reference to the disk bytes.
    document->diskChanged(QByteArray(theirs.constData(), theirs.size()), stamp);
    ASSERT_EQ(document->conflictDisk(), theirs);

    QFuture<void> replaced = document->replaceDiskVersionWithMine();
    drainEvents();
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(trashed[0].second, theirs);
    ASSERT_EQ(writer->writes.size(), 1u);
    EXPECT_EQ(writer->writes[0].bytes, "base\nmine\n");
    // The hash must belong to the very bytes that were kept. Any other would make the write fail
    // or allow it to replace a version of which no copy exists.
    EXPECT_EQ(writer->writes[0].expectedHash, CoordinatedPageWriter::hash(theirs));
    writer->completeSaved();
    EXPECT_TRUE(replaced.isFinished());
    EXPECT_EQ(document->state(), State::saved());
}

// The document knows theirs, but the file already holds newer. The write expects the hash of
// theirs, doesn't find it and ends in a conflict, so newer survives although the user chose their
// own text.
TEST_F(DocumentOnDisk, FileChangedAgainAfterKeepingIsANewConflict)
{
    auto document = open();
    type(*document, "!");
    document->diskChanged("theirs", stamp);
    ASSERT_EQ(FileSystem::writeAtomically(path, "newer"), std::nullopt);
    ASSERT_TRUE(waitFor(document->replaceDiskVersionWithMine()));
    EXPECT_EQ(document->state().kind, State::Kind::conflict);
    EXPECT_EQ(contents(path), "newer");
}

// Keeping the copy is a condition for the write. When it fails, the file stays as it is and the
// disk version remains in conflictDisk, so the choice can be made again.
TEST_F(DocumentOnDisk, TrashThatRefusesWritesNothing)
{
    trashRefuses = true;
    auto document = open();
    type(*document, "!");
    ASSERT_EQ(FileSystem::writeAtomically(path, "theirs"), std::nullopt);
    document->diskChanged("theirs", stamp);
    ASSERT_TRUE(waitFor(document->replaceDiskVersionWithMine()));
    EXPECT_EQ(document->state(),
              State::failed(SaveFailure::other(QStringLiteral(
                  "Tarvel couldn’t keep a copy of the disk version in the Trash, so nothing was replaced."))));
    EXPECT_EQ(contents(path), "theirs");
    EXPECT_EQ(document->conflictDisk(), QByteArray("theirs"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("intro.md")});
}

TEST_F(DocumentOnDisk, WithoutAKeptConflictReadsTheFileFirst)
{
    auto document = open();
    type(*document, "!");
    ASSERT_EQ(FileSystem::writeAtomically(path, "theirs"), std::nullopt);
    scheduler.advance(1000); // the autosave finds the conflict itself
    ASSERT_TRUE(waitUntil([&] { return !document->isWriting(); }));
    ASSERT_EQ(document->state().kind, State::Kind::conflict);
    // A conflict found by the autosave carries no disk bytes, unlike one reported through
    // diskChanged. The replacement must read the file itself to have something to put in the
    // trash.
    ASSERT_EQ(document->conflictDisk(), std::nullopt);
    ASSERT_TRUE(waitFor(document->replaceDiskVersionWithMine()));
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(trashed[0].second, "theirs");
    EXPECT_EQ(contents(path), "base!");
}

// With no file there is no disk version to keep, so the trash stays empty and the write creates
// the file.
TEST_F(DocumentOnDisk, MissingFileIsWrittenAnew)
{
    auto document = open();
    type(*document, "!");
    document->setState(State::conflict(std::nullopt));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(waitFor(document->replaceDiskVersionWithMine()));
    EXPECT_TRUE(trashed.empty());
    EXPECT_EQ(contents(path), "base!");
    EXPECT_EQ(document->state(), State::saved());
}

TEST_F(DocumentOnDisk, FileThatExistsButCannotBeReadIsNeverWrittenOver)
{
    auto document = open();
    type(*document, "!");
    document->setState(State::conflict(std::nullopt));
    // A folder where the page was: it exists, and reading it fails.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    ASSERT_TRUE(waitFor(document->replaceDiskVersionWithMine()));
    // Only a missing file may be written without a kept copy. Here the read fails with EISDIR, so
    // the replacement stops and shows that error.
    EXPECT_EQ(document->state(), State::failed(SaveFailure::other(FileError::fromErrno(EISDIR).message)));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(trashed.empty());
}

TEST_F(DocumentOnDisk, RestoreRecreatesTheFileAndItsFolders)
{
    // Neither the file nor its two folders exist, so restoring has to create the folders before it
    // can write.
    path = folder.filePath(QStringLiteral("gone/deeper/intro.md"));
    auto document = open();
    type(*document, "!");
    document->setState(State::deleted());
    scheduler.advance(5000);
    EXPECT_FALSE(QFile::exists(path)) << "a deleted page is never recreated by typing";
    ASSERT_TRUE(waitFor(document->restore()));
    EXPECT_EQ(contents(path), "base!");
    EXPECT_EQ(document->state(), State::rest());
}

// The addition goes before the last dot, so v1.2.md keeps v1.2 together, and a name without a dot
// gets it at the end. The time 14:05 is written with a hyphen and a padded minute.
TEST(PageDocument, KeptDiskVersionNames)
{
    const QTime time(14, 5);
    EXPECT_EQ(PageDocument::keptDiskVersionName(QStringLiteral("intro.md"), time),
              QStringLiteral("intro (disk version 14-05).md"));
    EXPECT_EQ(PageDocument::keptDiskVersionName(QStringLiteral("v1.2.md"), time),
              QStringLiteral("v1.2 (disk version 14-05).md"));
    EXPECT_EQ(PageDocument::keptDiskVersionName(QStringLiteral("NOTES"), time),
              QStringLiteral("NOTES (disk version 14-05)"));
}

} // namespace

namespace {

// Sets an environment variable for the scope of a test.
class ScopedEnvironment
{
public:
    // The old value is read in the initialisers, before the body overwrites it.
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object. The string literals used
    // below do.
    const char *m_name;
    // qgetenv gives an empty result both for an unset variable and for an empty one. This flag
    // lets the destructor tell them apart and unset what wasn't set before.
    bool m_had;
    QByteArray m_old;
};

// The standard trash (QFile::moveToTrash) moves a file on the home file system into
// the home trash by renaming it, with its information file beside it.
TEST(StandardTrash, MovesTheKeptVersionIntoTheHomeTrash)
{
    ensureApplication();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Declared after the temporary folder and so destroyed before it: the variables are restored
    // while the folder they name still exists.
    const ScopedEnvironment homeVariable("HOME", QFile::encodeName(home.path()));
    // The home trash lives in Trash below XDG_DATA_HOME. Pointing it into the temporary folder
    // keeps the test away from the real trash and on the same file system as the kept file.
    const ScopedEnvironment dataVariable("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("data"))));
    const QString kept = home.filePath(QStringLiteral("intro (disk version 14-05).md"));
    ASSERT_EQ(FileSystem::writeNew(kept, "theirs"), std::nullopt);

    EXPECT_EQ(PageDocument::Environment::standard().trashItem(kept), std::nullopt);
    EXPECT_FALSE(QFile::exists(kept));
    const QString trashed = home.filePath(QStringLiteral("data/Trash/files/intro (disk version 14-05).md"));
    EXPECT_EQ(contents(trashed), "theirs");
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("data/Trash/info/intro (disk version 14-05).md.trashinfo"))));
}

} // namespace
