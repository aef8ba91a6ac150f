/*
 * Checks file reading and writing against real files in temporary folders. Writes go to a
 * temporary file that takes the place of the target, so the tests look at the mode, symbolic
 * links, leftovers and changes made by others between the check of an identity and the write.
 * Reads are bounded and accept regular files only. The last tests cover the names of such
 * temporaries and the sweep that removes those left by broken writes. Tables drive the read and
 * replace tests, with a small function in each row setting up or changing the file.
 */
#include "Platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#include <cerrno>

using namespace Tarvel;

namespace {
// A failed read gives a marker that matches no content the tests expect, so the comparison fails
// with a readable value.
QByteArray contents(const QString &path)
{
    auto result = FileSystem::readAll(path);
    return std::holds_alternative<QByteArray>(result) ? std::get<QByteArray>(result) : QByteArray("<error>");
}
} // namespace

TEST(FileSystem, AtomicWriteReplacesAndKeepsMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.md"));
    ASSERT_EQ(FileSystem::writeAtomically(path, "one"), std::nullopt);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // The file now has mode 0600, and the second write has to carry that over to the content it
    // puts in place.
    ASSERT_EQ(FileSystem::writeAtomically(path, "two"), std::nullopt);
    EXPECT_EQ(contents(path), "two");
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(FileSystem, AtomicWriteGoesThroughSymbolicLinks)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.md"));
    const QString link = dir.filePath(QStringLiteral("link.md"));
    ASSERT_EQ(FileSystem::writeNew(target, "old"), std::nullopt);
    ASSERT_TRUE(QFile::link(target, link));
    // Replacing the link itself would leave "old" in the target and turn the link into a regular
    // file; the two checks below catch both.
    ASSERT_EQ(FileSystem::writeAtomically(link, "new"), std::nullopt);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(target), "new");
}

TEST(FileSystem, WriteNewAndRenameRefuseToReplace)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.md"));
    const QString b = dir.filePath(QStringLiteral("b.md"));
    ASSERT_EQ(FileSystem::writeNew(a, "a"), std::nullopt);
    ASSERT_EQ(FileSystem::writeNew(b, "b"), std::nullopt);
    const auto again = FileSystem::writeNew(a, "x");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isAlreadyExists());
    // Both names exist here, so the rename has to fail and leave both contents as they were.
    const auto moved = FileSystem::renameNoReplace(a, b);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->isAlreadyExists());
    EXPECT_EQ(contents(a), "a");
    EXPECT_EQ(contents(b), "b");
    const QString c = dir.filePath(QStringLiteral("c.md"));
    // With a free name the same call succeeds and takes the content of the first file along.
    EXPECT_EQ(FileSystem::renameNoReplace(a, c), std::nullopt);
    EXPECT_EQ(contents(c), "a");
}

TEST(FileSystem, ReadOfMissingFileReportsNotFound)
{
    auto result = FileSystem::readAll(QStringLiteral("/nonexistent/tarvel/page.md"));
    // Has to stop the test on the wrong alternative, because std::get would throw on it.
    ASSERT_TRUE(std::holds_alternative<FileError>(result));
    EXPECT_TRUE(std::get<FileError>(result).isNotFound());
}

namespace {

struct RegularReadCase
{
    // Also becomes the last part of the test's name, so it must be unique and hold only letters,
    // digits or underscores.
    const char *name;
    // Builds what sits at dir/"item" and returns the path to read.
    QString (*prepare)(const QString &dir);
    // The bound is inclusive: with 5, "12345" is read in full and "123456" is too large.
    qint64 maxBytes;
    RegularFileRead::Status status;
    // Stays empty for each status other than ok, so a refused read must not hand out partial
    // bytes.
    QByteArray bytes;
};

// The file is flushed and closed when it goes out of scope, before the path is read by the test.
QString makeFile(const QString &dir, const QByteArray &bytes)
{
    const QString path = dir + QStringLiteral("/item");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// No one opens this pipe for writing, so a plain blocking open for reading would wait forever; the
// read has to refuse it without waiting.
QString makeFifo(const QString &dir)
{
    const QString path = dir + QStringLiteral("/item");
    ::mkfifo(QFile::encodeName(path).constData(), 0600);
    return path;
}

// The bound is checked on both sides, and missing paths include a missing folder and a file used
// as a folder. The device row matters because /dev/zero never ends. Links are followed first, and
// what they lead to decides the status.
const RegularReadCase regularReadCases[] = {
    {"RegularFile", [](const QString &dir) { return makeFile(dir, "page\n"); }, 100,
     RegularFileRead::Status::ok, "page\n"},
    {"EmptyFile", [](const QString &dir) { return makeFile(dir, ""); }, 100, RegularFileRead::Status::ok, ""},
    {"ExactlyAtBound", [](const QString &dir) { return makeFile(dir, "12345"); }, 5,
     RegularFileRead::Status::ok, "12345"},
    {"OneByteOverBound", [](const QString &dir) { return makeFile(dir, "123456"); }, 5,
     RegularFileRead::Status::tooLarge, {}},
    {"Missing", [](const QString &dir) { return dir + QStringLiteral("/item"); }, 100,
     RegularFileRead::Status::notFound, {}},
    {"MissingFolderOnTheWay", [](const QString &dir) { return dir + QStringLiteral("/none/item"); }, 100,
     RegularFileRead::Status::notFound, {}},
    {"FileUsedAsFolder", [](const QString &dir) { return makeFile(dir, "x") + QStringLiteral("/below"); }, 100,
     RegularFileRead::Status::notFound, {}},
    {"Folder",
     [](const QString &dir) {
         QDir(dir).mkdir(QStringLiteral("item"));
         return dir + QStringLiteral("/item");
     },
     100, RegularFileRead::Status::notRegular, {}},
    {"Fifo", makeFifo, 100, RegularFileRead::Status::notRegular, {}},
    {"CharacterDevice", [](const QString &) { return QStringLiteral("/dev/zero"); }, 100,
     RegularFileRead::Status::notRegular, {}},
    {"LinkToFile",
     [](const QString &dir) {
         const QString target = dir + QStringLiteral("/target");
         QFile file(target);
         if (file.open(QIODevice::WriteOnly))
             file.write("linked");
         QFile::link(target, dir + QStringLiteral("/item"));
         return dir + QStringLiteral("/item");
     },
     100, RegularFileRead::Status::ok, "linked"},
    {"LinkToFifo",
     [](const QString &dir) {
         const QString fifo = dir + QStringLiteral("/fifo");
         ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
         // The link's target is the pipe, so a check of the link alone would not be enough to
         // refuse it.
         QFile::link(fifo, dir + QStringLiteral("/item"));
         return dir + QStringLiteral("/item");
     },
     100, RegularFileRead::Status::notRegular, {}},
};

class RegularFileReadTest : public ::testing::TestWithParam<RegularReadCase>
{};

} // namespace

TEST_P(RegularFileReadTest, ReadsOnlyBoundedRegularFiles)
{
    const RegularReadCase &row = GetParam();
    QTemporaryDir dir;
    const QString path = row.prepare(dir.path());
    // Status and bytes are both compared, so a row fails as well when the right status comes with
    // the wrong content.
    const RegularFileRead read = FileSystem::readRegularFile(path, row.maxBytes);
    EXPECT_EQ(read.status, row.status);
    EXPECT_EQ(read.bytes, row.bytes);
}

INSTANTIATE_TEST_SUITE_P(FileSystem, RegularFileReadTest, ::testing::ValuesIn(regularReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FileSystem, RegularReadGivesTheSizeAndTimeOfTheFileItRead)
{
    QTemporaryDir dir;
    const QString target = makeFile(dir.path(), "seven b");
    // The first entry is the access time, left alone by UTIME_OMIT; the second is the modification
    // time. Its nanoseconds are not zero, so losing them would show.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'650'000'123, 456'789'012}};
    ::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0);
    const QString link = dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(target, link));
    // Through the link, the size and time must be those of the target: 7 bytes and the time set
    // above, not the link's own values.
    for (const QString &path : {target, link}) {
        const RegularFileRead read = FileSystem::readRegularFile(path, 100);
        ASSERT_EQ(read.status, RegularFileRead::Status::ok) << path.toStdString();
        EXPECT_EQ(read.size, 7) << path.toStdString();
        EXPECT_EQ(read.modifiedSeconds, 1'650'000'123) << path.toStdString();
        EXPECT_EQ(read.modifiedNanoseconds, 456'789'012) << path.toStdString();
    }
}

// /proc files are regular files that fstat gives no size for: the read must not stop
// at the room that size made, and the bound holds all the same.
TEST(FileSystem, RegularReadOfFileLargerThanItsStatedSizeReadsItAll)
{
    const QString path = QStringLiteral("/proc/self/mountinfo");
    // Skips where /proc is absent or the file states a size, since the case under test would not
    // arise there.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || QFileInfo(path).size() != 0)
        GTEST_SKIP() << "no /proc file without a size";
    const QByteArray expected = file.readAll();
    // Keeps the bound used at the end, one less than the size, above zero.
    ASSERT_GT(expected.size(), 1);
    const RegularFileRead read = FileSystem::readRegularFile(path, 1 << 20);
    EXPECT_EQ(read.status, RegularFileRead::Status::ok);
    EXPECT_EQ(read.bytes, expected);
    // One byte below the real length must be refused, though the stated size of 0 would fit any
    // bound.
    EXPECT_EQ(FileSystem::readRegularFile(path, expected.size() - 1).status, RegularFileRead::Status::tooLarge);
}

TEST(FileSystem, RegularReadOfUnreadableFileReportsErrno)
{
    // Permission bits do not stop root, so the read would succeed and the test would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString path = makeFile(dir.path(), "secret");
    ::chmod(QFile::encodeName(path).constData(), 0);
    const RegularFileRead read = FileSystem::readRegularFile(path, 100);
    EXPECT_EQ(read.status, RegularFileRead::Status::error);
    EXPECT_EQ(read.errorCode, EACCES);
    EXPECT_TRUE(read.bytes.isEmpty());
}

namespace {

// One row of the replace test: a change made from outside and what the guarded write must then
// report.
struct OutsideChange
{
    const char *name;
    // What another program does to dir/"page.md" after its identity was taken.
    void (*change)(const QString &path);
    FileSystem::ReplaceOutcome outcome;
};

// Truncates and writes the same file, so the inode stays the same, unlike with a replacement by
// rename.
void rewriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Sets the modification time only. The tests use it to put back the old time after a change, so
// that the time alone cannot give the change away.
void setModificationTime(const QString &path, qint64 seconds, long nanoseconds)
{
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

const OutsideChange outsideChanges[] = {
    {"Nothing", [](const QString &) {}, FileSystem::ReplaceOutcome::replaced},
    {"RewrittenInPlace", [](const QString &path) { rewriteInPlace(path, "theirs, longer\n"); },
     FileSystem::ReplaceOutcome::targetChanged},
    {"RewrittenInPlaceSameSizeAndTime",
     [](const QString &path) {
         // These are 6 bytes, as many as in "base!\n", and the old time is put back below. Size
         // and modification time therefore look untouched, and the change has to be noticed by
         // something else, such as the inode's change time, which utimensat cannot set back.
         rewriteInPlace(path, "THEIR\n");
         setModificationTime(path, 1'700'000'000, 0); // what the identity saw
     },
     FileSystem::ReplaceOutcome::targetChanged},
    {"ReplacedByRename",
     [](const QString &path) {
         // The new file gets the old time, but it is another inode and has 7 bytes instead of 6.
         FileSystem::writeAtomically(path, "theirs\n");
         setModificationTime(path, 1'700'000'000, 0);
     },
     FileSystem::ReplaceOutcome::targetChanged},
    {"Deleted", [](const QString &path) { QFile::remove(path); }, FileSystem::ReplaceOutcome::targetChanged},
};

class ReplaceIfUnchangedTest : public ::testing::TestWithParam<OutsideChange>
{};

} // namespace

TEST_P(ReplaceIfUnchangedTest, ReplacesOnlyTheVersionThatWasChecked)
{
    const OutsideChange &row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.md"));
    ASSERT_EQ(FileSystem::writeNew(path, "base!\n"), std::nullopt);
    // Fixes the time before the identity is taken, so that rows can restore exactly this value.
    setModificationTime(path, 1'700'000'000, 0);
    const FileResult<FileIdentity> checked = FileSystem::identity(path);
    ASSERT_TRUE(std::holds_alternative<FileIdentity>(checked));
    row.change(path);
    // Taken after the outside change, so it holds the version that a refused write must leave in
    // place. It is empty when the file was deleted.
    const QByteArray before = QFile::exists(path) ? contents(path) : QByteArray();

    const FileResult<FileSystem::ReplaceOutcome> outcome
        = FileSystem::writeAtomicallyIfUnchanged(path, "mine\n", std::get<FileIdentity>(checked));

    // A changed or deleted target is an ordinary outcome and not a FileError.
    ASSERT_TRUE(std::holds_alternative<FileSystem::ReplaceOutcome>(outcome));
    EXPECT_EQ(std::get<FileSystem::ReplaceOutcome>(outcome), row.outcome);
    if (row.outcome == FileSystem::ReplaceOutcome::replaced)
        EXPECT_EQ(contents(path), "mine\n");
    else
        EXPECT_EQ(QFile::exists(path) ? contents(path) : QByteArray(), before) << "the other version stays";
    // Hidden entries are listed because the temporaries start with a dot. At most the page
    // remains, and after the deletion row nothing does.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_LE(left.size(), 1) << "no temporary file is left behind: " << left.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(FileSystem, ReplaceIfUnchangedTest, ::testing::ValuesIn(outsideChanges),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FileSystem, AtomicWriteTemporaryNames)
{
    // A match needs a leading dot, a name that is not empty, ".tarvel-" and a number in base 36
    // that fits 32 bits, in lower case without sign or leading zero. In ".a.tarvel-b.md.tarvel-3k"
    // the last marker counts; in "..tarvel-3k" nothing stands between the dot and the marker.
    const struct
    {
        const char *name;
        bool matches;
    } cases[] = {
        {".page.md.tarvel-k3x9q2", true},
        {".page.md.tarvel-0", true},
        {".page.md.tarvel-1z141z3", true},  // the largest 32-bit number
        {"..pages.tarvel-7", true},
        {".a.tarvel-b.md.tarvel-3k", true},
        {".page.md.tarvel-1z141z4", false}, // past 32 bits
        {".page.md.tarvel-partial", false}, // an attachment copy's partial file
        {".page.md.tarvel-new-3k", false},
        {".tarvel-disk-version-3k", false},
        {".page.md.tarvel-K3X9Q2", false},
        {".page.md.tarvel-03k", false},
        {".page.md.tarvel-+3k", false},
        {".page.md.tarvel-", false},
        {"..tarvel-3k", false},
        {"page.md.tarvel-3k", false},
        {".page.md.tarvel-3k.md", false},
    };
    for (const auto &row : cases)
        EXPECT_EQ(FileSystem::isAtomicWriteTemporary(QString::fromUtf8(row.name)), row.matches) << row.name;
}

namespace {
// Moves both times into the past by the given seconds. Links are not followed, so ageing a link
// changes the link and leaves its target's times alone.
void ageFile(const QString &path, qint64 seconds)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

// Creates missing parent folders first. A failed assertion leaves only this helper, and the
// calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

// Builds a tree with one reason to stay for each kept entry, sweeps once and compares both the
// returned list and what is left on disk.
TEST(FileSystem, StaleTemporarySweep_RemovesOnlyOldUnheldTemporaries)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString root = dir.path();
    const auto at = [&](const char *relative) { return root + u'/' + QString::fromUtf8(relative); };
    // One at the root and two in nested folders, so the sweep has to descend.
    const char *stale[] = {".page.md.tarvel-k3x9q2", "guide/..pages.tarvel-7", "guide/deep/.x.md.tarvel-1"};
    for (const char *name : stale) {
        writeFile(at(name), "torn");
        // Must follow the write, which would otherwise set the modification time back to now.
        ageFile(at(name), 120);
    }
    // These are as old as the stale ones, so age cannot be why they stay: the first four have
    // names that do not match, and the last is protected by the lock taken below.
    const char *kept[] = {"page.md", ".page.md.tarvel-partial", ".page.md.tarvel-new-3k", "page.md.tarvel-3k",
                          ".held.md.tarvel-5"};
    for (const char *name : kept) {
        writeFile(at(name), "keep");
        ageFile(at(name), 120);
    }
    writeFile(at(".fresh.md.tarvel-9"), "being written"); // modified just now
    // The name matches and the age is set, but a folder is not a temporary file.
    ASSERT_TRUE(QDir().mkpath(at(".folder.md.tarvel-2")));
    ageFile(at(".folder.md.tarvel-2"), 120);
    // A name of the pattern that is a symbolic link to an outside file.
    writeFile(outside.filePath(QStringLiteral("target")), "outside");
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("target")), at(".link.md.tarvel-4")));
    // Ages the link itself, so that it is not kept merely for being new.
    ageFile(at(".link.md.tarvel-4"), 120);
    // A symbolic link to an outside folder is not entered.
    writeFile(outside.filePath(QStringLiteral(".o.md.tarvel-4")), "outside");
    // Name and age would both qualify this file, so it survives only if the sweep does not go
    // through the link to its folder.
    ageFile(outside.filePath(QStringLiteral(".o.md.tarvel-4")), 120);
    ASSERT_TRUE(QFile::link(outside.path(), at("linked")));

    // A write still holding its temporary keeps it, however old.
    const int held = ::open(QFile::encodeName(at(".held.md.tarvel-5")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file, not to the process, so a second open by the sweep in
    // this same process still meets it. The descriptor has to stay open until the sweep returns,
    // as closing it drops the lock.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    QStringList removed = FileSystem::removeStaleTemporaries(root);
    ::close(held);
    // Both lists are sorted, so the test does not depend on the order in which folders are
    // visited.
    removed.sort();
    QStringList expected;
    for (const char *name : stale)
        expected.append(at(name));
    expected.sort();
    // The returned paths start with the root that was passed in, and nothing kept may be among
    // them.
    EXPECT_EQ(removed, expected);
    for (const char *name : stale)
        EXPECT_FALSE(QFileInfo::exists(at(name))) << name;
    for (const char *name : kept)
        EXPECT_TRUE(QFileInfo::exists(at(name))) << name;
    EXPECT_TRUE(QFileInfo::exists(at(".fresh.md.tarvel-9")));
    EXPECT_TRUE(QFileInfo(at(".folder.md.tarvel-2")).isDir());
    // Looks at the link itself; an existence check would follow it and test the target instead.
    EXPECT_TRUE(QFileInfo(at(".link.md.tarvel-4")).isSymLink());
    // The target must keep its content, which shows that the sweep did not act through the link.
    EXPECT_EQ(contents(outside.filePath(QStringLiteral("target"))), "outside");
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral(".o.md.tarvel-4"))));
}
