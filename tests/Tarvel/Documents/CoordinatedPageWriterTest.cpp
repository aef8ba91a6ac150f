/*
 * Checks how page bytes reach the disk: the conflict test by content hash, forced writes, the
 * failures reported for locked or forbidden files, and reads and writes that finish through
 * futures. Most tests call the blocking form on a page in a temporary folder and compare both the
 * result and the bytes left behind, since a refused write must leave the file as it was. Some
 * change modes or flags and set them back before they end, so that the folder can be read and
 * removed again.
 */
#include "Documents/PageDocumentTestSupport.h"

#include "Platform/FileAttributes.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tarvel;
using namespace Tarvel::Testing;

namespace {

// An unreadable file gives a marker text, so a comparison fails with something legible instead of
// an exception from std::get.
QByteArray contents(const QString &path)
{
    const auto read = FileSystem::readAll(path);
    return std::holds_alternative<QByteArray>(read) ? std::get<QByteArray>(read) : QByteArray("<unreadable>");
}

// Returns nothing because a fatal assertion needs a void function; an empty optional from the
// write means success.
void putFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_EQ(FileSystem::writeAtomically(path, bytes), std::nullopt);
}

const QByteArray hashOf(const QByteArray &bytes)
{
    return CoordinatedPageWriter::hash(bytes);
}

// Each test starts with page.md holding "base", so hashOf("base") is the version an editor would
// have loaded.
class PageWriter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("page.md"));
        putFile(path, "base");
    }

    // `expected` is the hash of the version the new bytes were based on; without one there is no
    // conflict test. The path is read at each call, so a test can point it elsewhere first.
    WriteResult write(const QByteArray &bytes, std::optional<QByteArray> expected, bool force = false)
    {
        return CoordinatedPageWriter::writePageNow(bytes, path, expected, force);
    }

    QTemporaryDir folder;
    QString path;
};

TEST_F(PageWriter, WritesWhenTheDiskHoldsTheBaseAndChainsHashes)
{
    const WriteResult first = write("one", hashOf("base"));
    EXPECT_EQ(first, WriteResult::saved(hashOf("one")));
    // The hash is kept as 32 raw bytes, not as hex digits. The next write passes it on as its
    // expected version, which is how successive saves chain without reading the file again.
    EXPECT_EQ(first.hash.size(), 32);
    EXPECT_EQ(write("two", first.hash), WriteResult::saved(hashOf("two")));
    EXPECT_EQ(contents(path), "two");
}

TEST_F(PageWriter, FileChangedByAnotherProgramIsAConflictWithItsNanosecondStamp)
{
    putFile(path, "theirs");
    // Leaves the access time alone and sets the modification time to a known second and
    // nanosecond. It comes after putFile(), since writing would set a new time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const WriteResult result = write("mine", hashOf("base"));
    EXPECT_EQ(result, WriteResult::conflict(FileTimestamp{1'700'000'000, 123'456'789}));
    EXPECT_EQ(contents(path), "theirs");
}

TEST_F(PageWriter, OnlyTheDigestDecidesAConflict)
{
    putFile(path, "theirs");
    // The file has been rewritten twice but holds "base" again. Its time may differ from the first
    // write, yet the digest matches, so the save goes through.
    putFile(path, "base");
    EXPECT_EQ(write("mine", hashOf("base")).kind, WriteResult::Kind::saved);
    putFile(path, "theirs");
    EXPECT_EQ(write("again", std::nullopt).kind, WriteResult::Kind::saved) << "no expected hash, no conflict test";
}

TEST_F(PageWriter, MissingFileFailsUnlessForced)
{
    ASSERT_TRUE(QFile::remove(path));
    // A page deleted elsewhere is not quietly created again; only force brings it back.
    EXPECT_EQ(write("mine", hashOf("base")),
              WriteResult::failed(SaveFailure::other(QStringLiteral("The file no longer exists."))));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(write("mine", std::nullopt, true), WriteResult::saved(hashOf("mine")));
    EXPECT_EQ(contents(path), "mine");
}

TEST_F(PageWriter, ForcedWriteIntoAMissingFolderReportsTheSystemsWords)
{
    // Force creates a missing file but not a missing folder.
    path = folder.filePath(QStringLiteral("gone/page.md"));
    EXPECT_EQ(write("mine", std::nullopt, true),
              WriteResult::failed(SaveFailure::other(FileError::fromErrno(ENOENT).message)));
}

TEST_F(PageWriter, WriteProtectedFileIsLockedEvenWhenForced)
{
    // A read-only mode counts as a lock, and force does not lift it. Unlike the permission tests
    // below, this one also runs for root, whom mode bits do not stop.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    EXPECT_EQ(write("mine", hashOf("base")), WriteResult::failed(SaveFailure::locked()));
    EXPECT_EQ(write("mine", std::nullopt, true), WriteResult::failed(SaveFailure::locked()));
    EXPECT_EQ(contents(path), "base");
}

TEST_F(PageWriter, ImmutableFileIsLockedEvenWhenForced)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // Reads the present flags, adds the immutable bit and writes them back; the comma expression
    // does the last two only if the read worked. A failure of either call leads to the skip, as
    // setting this flag needs both a special privilege and a file system that supports it.
    const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
        && (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(fd);
    if (!set)
        GTEST_SKIP() << "this file system or user cannot set the immutable flag";
    // The result is kept and checked only after the flag has been cleared, because an immutable
    // file could not be removed with the temporary folder.
    const WriteResult result = write("mine", std::nullopt, true);
    const int unlock = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(unlock, FS_IOC_SETFLAGS, &flags);
    ::close(unlock);
    EXPECT_EQ(result, WriteResult::failed(SaveFailure::locked()));
    EXPECT_EQ(contents(path), "base");
}

TEST_F(PageWriter, UnreadableDiskVersionFailsWithPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    // Write-only: the bytes on disk cannot be read to compare their hash, so the write is refused
    // although the file itself could be written.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0200), 0);
    EXPECT_EQ(write("mine", hashOf("base")), WriteResult::failed(SaveFailure::permission()));
    ::chmod(QFile::encodeName(path).constData(), 0644);
    // The mode was set back just before this, as the file has to be readable to show that it still
    // holds "base".
    EXPECT_EQ(contents(path), "base");
}

TEST_F(PageWriter, FolderWithoutWritePermissionFailsWithPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write every folder";
    // The folder can be listed and entered but takes no new entries, while the file's own mode
    // still allows writing. The mode is restored before the checks, so cleaning up works even when
    // one fails.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
    const WriteResult result = write("mine", hashOf("base"));
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    EXPECT_EQ(result, WriteResult::failed(SaveFailure::permission()));
    EXPECT_EQ(contents(path), "base");
}

TEST_F(PageWriter, WritesThroughASymbolicLinkAndKeepsTheMode)
{
    // A mode unlike the usual defaults, so that keeping it can be told apart from creating the
    // file anew.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QString link = folder.filePath(QStringLiteral("link.md"));
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_EQ(CoordinatedPageWriter::writePageNow("mine", link, hashOf("base"), false), WriteResult::saved(hashOf("mine")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(path), "mine");
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permission bits together with setuid, setgid
    // and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Exactly page.md and link.md may remain; hidden entries are listed too, so a leftover with a
    // leading dot would be counted.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
        << "no temporary file is left behind";
}

// Every errno the user is told about in their own words.
struct ErrorCase
{
    const char *name;
    int code;
    SaveFailure expected;
};

// GoogleTest finds this function by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const ErrorCase &c, std::ostream *out) { *out << c.name; }

class ErrorMapping : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorMapping, MapsErrnoToFailure)
{
    EXPECT_EQ(CoordinatedPageWriter::failureFor(FileError::fromErrno(GetParam().code)), GetParam().expected);
}

// Permission errors, a full disk or quota and a read-only file system have failures of their own;
// others, such as EIO, keep the system's message. The last argument names each test after its
// errno, as in "ENOSPC", so names must be unique and fit for an identifier.
INSTANTIATE_TEST_SUITE_P(
    PageWriter, ErrorMapping,
    ::testing::Values(ErrorCase{"EPERM", EPERM, SaveFailure::permission()},
                      ErrorCase{"EACCES", EACCES, SaveFailure::permission()},
                      ErrorCase{"ENOSPC", ENOSPC, SaveFailure::diskFull()},
                      ErrorCase{"EDQUOT", EDQUOT, SaveFailure::diskFull()},
                      ErrorCase{"EROFS", EROFS, SaveFailure::locked()},
                      ErrorCase{"EIO", EIO, SaveFailure::other(FileError::fromErrno(EIO).message)},
                      ErrorCase{"ENOENT", ENOENT, SaveFailure::other(FileError::fromErrno(ENOENT).message)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PageWriter, ReadsRunOffTheCallingThread)
{
    // The results arrive through futures that the test waits on, so the application object has to
    // exist first.
    ensureApplication();
    CoordinatedPageWriter writer;
    const QString empty = folder.filePath(QStringLiteral("empty.md"));
    // An empty page is a successful read of no bytes and must not be mistaken for a failure, which
    // the missing file below does give.
    putFile(empty, "");
    auto read = writer.readPageBytes(QUrl::fromLocalFile(empty));
    ASSERT_TRUE(waitFor(read));
    ASSERT_TRUE(std::holds_alternative<QByteArray>(read.result()));
    EXPECT_TRUE(std::get<QByteArray>(read.result()).isEmpty());
    auto missing = writer.readPageBytes(QUrl::fromLocalFile(folder.filePath(QStringLiteral("none.md"))));
    ASSERT_TRUE(waitFor(missing));
    ASSERT_TRUE(std::holds_alternative<FileError>(missing.result()));
    EXPECT_TRUE(std::get<FileError>(missing.result()).isNotFound());
    auto written = writer.writePage("async", QUrl::fromLocalFile(path), hashOf("base"), false);
    ASSERT_TRUE(waitFor(written));
    EXPECT_EQ(written.result(), WriteResult::saved(hashOf("async")));
}

} // namespace

// The page reader never waits on a FIFO nor reads a device without end.
TEST(CoordinatedPageWriterRead, SpecialFilesFailAtOnce)
{
    QTemporaryDir dir;
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    const QString fifo = dir.filePath(QStringLiteral("fifo.md"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.md"));
    // The device is reached through a link, so the reader has to judge the target and not the
    // link. Reading it to the end would never finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString &path : {fifo, zero}) {
        const FileResult<QByteArray> read = CoordinatedPageWriter::readPageBytesNow(path);
        ASSERT_TRUE(std::holds_alternative<FileError>(read)) << path.toStdString();
        // Both are turned away with the same code, so a caller sees an ordinary file error.
        EXPECT_EQ(std::get<FileError>(read).code, EINVAL);
    }
}
