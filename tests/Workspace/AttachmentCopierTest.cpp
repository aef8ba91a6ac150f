/*
 * Exercises AttachmentCopier on real files in a temporary folder: comparing, copying, replacing,
 * cancelling, writing images and trashing. Most tests call the static functions ending in Now,
 * whose results and progress reports can be checked as soon as they return; the last test goes
 * through a copier object and its futures instead. The fixture's copy() records a progress report
 * and then runs an optional hook, with which a test moves the manual clock or cancels in the
 * middle of a copy. The PNG encoder is shared static state, so the test that installs one also
 * removes it.
 */
#include "Workspace/AttachmentCopier.h"

#include "WorkspaceTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Tarvel;
using Existing = AttachmentCopier::Existing;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A file that can't be opened reads as "<missing>", so a test can tell an absent file from an
// empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The bytes run 3, 10, 17 and so on modulo 256. Neighbouring bytes differ, so a chunk shifted by a
// few bytes shows up when the copy is compared.
QByteArray pattern(qint64 size)
{
    // Leaving the bytes uninitialised is fine because the loop below writes each of them.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

class AttachmentCopierTest : public testing::Test
{
protected:
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }
    void write(const QString &relative, const QByteArray &bytes) { WorkspaceTest::writeFile(m_dir.path(), relative, bytes); }
    // Hidden files are listed too, since a leftover partial file has a name that starts with a
    // dot. A folder that doesn't exist gives an empty list.
    QStringList namesIn(const QString &relative) const
    {
        return QDir(path(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Runs a copy to its end and returns its result. Reports add up in the shared list over
    // several calls, so a test that copies twice clears them in between. The default token is a
    // fresh one that nobody cancels.
    AttachmentCopier::CopyResult copy(const QString &from, const QString &to, bool replace = false,
                                      const CancelToken &cancel = {})
    {
        return AttachmentCopier::copyFileNow(url(from), url(to), [this](qint64 written, qint64 total) {
            reports.push_back({written, total});
            if (onProgress)
                onProgress();
        }, replace, cancel, clock);
    }

    QTemporaryDir m_dir;
    // Stands still until a test advances it, which makes the throttling of the reports
    // predictable.
    ManualClock clock;
    // The pairs are bytes written and bytes in total, in the order they were reported.
    std::vector<std::pair<qint64, qint64>> reports;
    // Runs after the report is recorded, so a report that triggers a cancel is still in the list.
    // Left empty, it does nothing.
    std::function<void()> onProgress;
};

using Reports = std::vector<std::pair<qint64, qint64>>;

} // namespace

// The first argument is the target that may already exist, the second the source or the bytes
// meant for it.
TEST_F(AttachmentCopierTest, CompareFileTellsNoneIdenticalAndDifferent)
{
    write("source.png", "abcdef");
    EXPECT_EQ(AttachmentCopier::compareFileNow(url("absent.png"), url("source.png")), Existing::none);
    write("same.png", "abcdef");
    EXPECT_EQ(AttachmentCopier::compareFileNow(url("same.png"), url("source.png")), Existing::identical);
    // Same length, and the difference is in the last byte: neither the size nor the first bytes
    // are enough to decide.
    write("one-byte.png", "abcdeX");
    EXPECT_EQ(AttachmentCopier::compareFileNow(url("one-byte.png"), url("source.png")), Existing::different);
    // The source is a prefix of this target, so a comparison that stopped at the end of the source
    // would wrongly call them identical.
    write("longer.png", "abcdefg");
    EXPECT_EQ(AttachmentCopier::compareFileNow(url("longer.png"), url("source.png")), Existing::different);

    EXPECT_EQ(AttachmentCopier::compareDataNow(url("absent.png"), "abcdef"), Existing::none);
    EXPECT_EQ(AttachmentCopier::compareDataNow(url("same.png"), "abcdef"), Existing::identical);
    EXPECT_EQ(AttachmentCopier::compareDataNow(url("same.png"), "abcdeX"), Existing::different);
    // Here the bytes in memory are the shorter side, again a prefix of the file.
    EXPECT_EQ(AttachmentCopier::compareDataNow(url("same.png"), "abc"), Existing::different);
}

TEST_F(AttachmentCopierTest, CopyReportsProgressAtMostEveryTenthOfASecond)
{
    // Three MiB are copied in three chunks of one MiB, the fewest that have a middle chunk whose
    // report can be held back.
    const QByteArray bytes = pattern(3 * MiB);
    write("in/big.bin", bytes);
    ASSERT_EQ(copy("in/big.bin", "docs/assets/big.bin"), AttachmentCopier::CopyResult(AttachmentCopier::Done{}));
    // The clock stands still: the first chunk, the last chunk and the end.
    EXPECT_EQ(reports, (Reports{{MiB, 3 * MiB}, {3 * MiB, 3 * MiB}, {3 * MiB, 3 * MiB}}));
    EXPECT_EQ(readBytes(path("docs/assets/big.bin")), bytes);
    // The finished copy leaves no partial file beside the target.
    EXPECT_EQ(namesIn("docs/assets"), QStringList{"big.bin"});

    reports.clear();
    // Every report moves the clock on by 150, past the tenth of a second, so the middle chunk at 2
    // MiB is now due for a report as well. The last chunk and the end still report separately,
    // which gives 3 MiB twice.
    onProgress = [this] { clock.advance(150); };
    ASSERT_EQ(copy("in/big.bin", "docs/assets/again.bin"), AttachmentCopier::CopyResult(AttachmentCopier::Done{}));
    EXPECT_EQ(reports, (Reports{{MiB, 3 * MiB}, {2 * MiB, 3 * MiB}, {3 * MiB, 3 * MiB}, {3 * MiB, 3 * MiB}}));
}

TEST_F(AttachmentCopierTest, EmptySourceGivesEmptyTargetAndOneReport)
{
    write("empty.txt", "");
    ASSERT_EQ(copy("empty.txt", "docs/empty.txt"), AttachmentCopier::CopyResult(AttachmentCopier::Done{}));
    // With no chunk to write, the report at the end is the only one.
    EXPECT_EQ(reports, (Reports{{0, 0}}));
    // An absent target would read as "<missing>", so this also proves that the empty file was
    // created.
    EXPECT_EQ(readBytes(path("docs/empty.txt")), QByteArray());
}

TEST_F(AttachmentCopierTest, CancellingLeavesNoPartialFileAndTheTargetUntouched)
{
    write("big.bin", pattern(3 * MiB));
    write("docs/big.bin", "old");
    CancelToken cancel;
    // The first report comes after 1 of 3 MiB, so the token is cancelled while most of the copy is
    // still to be done.
    onProgress = [&] { cancel.cancel(); };
    EXPECT_EQ(copy("big.bin", "docs/big.bin", true, cancel), AttachmentCopier::CopyResult(AttachmentCopier::Cancelled{}));
    // Replacing was allowed, yet the old bytes stand: the target must not change before the copy
    // is complete.
    EXPECT_EQ(readBytes(path("docs/big.bin")), QByteArray("old"));
    EXPECT_EQ(namesIn("docs"), QStringList{"big.bin"});
}

TEST_F(AttachmentCopierTest, ExistingTargetIsReplacedOnlyWhenChosen)
{
    write("new.png", "new bytes");
    write("docs/a.png", "old");
    // Without the replace flag an existing target makes the copy fail, and neither the target nor
    // the folder's list of names changes.
    const auto refused = copy("new.png", "docs/a.png");
    ASSERT_TRUE(std::holds_alternative<AttachmentCopier::Failure>(refused));
    EXPECT_EQ(readBytes(path("docs/a.png")), QByteArray("old"));
    EXPECT_EQ(namesIn("docs"), QStringList{"a.png"});

    EXPECT_EQ(copy("new.png", "docs/a.png", true), AttachmentCopier::CopyResult(AttachmentCopier::Done{}));
    EXPECT_EQ(readBytes(path("docs/a.png")), QByteArray("new bytes"));
}

TEST_F(AttachmentCopierTest, PartialFileIsNeverWrittenThroughALink)
{
    write("victim.txt", "keep me");
    write("leftover/b.png", "x");
    write("new.png", "new bytes");
    WorkspaceTest::makeFolder(m_dir.path(), "docs");
    // The link sits at a name a partial file could take and points at a file outside docs. Opening
    // that name for writing would follow the link and overwrite victim.txt.
    ASSERT_EQ(::symlink(QFile::encodeName(path("victim.txt")).constData(),
                        QFile::encodeName(path("docs/.a.png.tarvel-partial")).constData()),
              0);
    EXPECT_EQ(copy("new.png", "docs/a.png"), AttachmentCopier::CopyResult(AttachmentCopier::Done{}));
    EXPECT_EQ(readBytes(path("victim.txt")), QByteArray("keep me"));
    EXPECT_EQ(readBytes(path("docs/a.png")), QByteArray("new bytes"));
    // The link is left alone: the copy went through a partial file of its own.
    EXPECT_EQ(namesIn("docs"), (QStringList{".a.png.tarvel-partial", "a.png"}));

    // Another partial file of the same name (a copy running elsewhere, or a leftover)
    // is neither written nor taken.
    write("docs/.c.png.tarvel-partial", "stale stale stale");
    EXPECT_EQ(copy("new.png", "docs/c.png"), AttachmentCopier::CopyResult(AttachmentCopier::Done{}));
    EXPECT_EQ(readBytes(path("docs/c.png")), QByteArray("new bytes"));
    EXPECT_EQ(readBytes(path("docs/.c.png.tarvel-partial")), QByteArray("stale stale stale"));
}

TEST_F(AttachmentCopierTest, MissingSourceCannotBeRead)
{
    EXPECT_EQ(copy("absent.png", "docs/a.png"),
              AttachmentCopier::CopyResult(AttachmentCopier::Failure{QString::fromUtf8("the original file can\u2019t be read")}));
    // Holds whether docs was never created or was created and left empty.
    EXPECT_TRUE(namesIn("docs").isEmpty());
}

TEST_F(AttachmentCopierTest, UnwritableFolderFailsWithAReason)
{
    // Permission bits don't stop root, so the copy would succeed and the test would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    write("new.png", "x");
    WorkspaceTest::makeFolder(m_dir.path(), "locked");
    ::chmod(QFile::encodeName(path("locked")).constData(), 0555);
    // The result is kept and checked after the mode is restored, so the folder is writable again
    // whatever the outcome.
    const auto result = copy("new.png", "locked/a.png");
    ::chmod(QFile::encodeName(path("locked")).constData(), 0755);
    EXPECT_EQ(result, AttachmentCopier::CopyResult(AttachmentCopier::Failure{QString::fromUtf8("Tarvel isn\u2019t allowed to write there")}));
}

namespace {

struct ReasonCase
{
    const char *name;
    int code;
    const char *reason; // empty: the error's own text
};

// GoogleTest finds this overload by the argument's type and prints the row's name in its messages.
void PrintTo(const ReasonCase &c, std::ostream *os) { *os << c.name; }

class AttachmentCopierReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(AttachmentCopierReason, NamesTheFailure)
{
    const FileError error = FileError::fromErrno(GetParam().code);
    // An empty reason stands for an error without a wording of its own; EIO, for one, passes on
    // the message that FileError gives it.
    const QString expected = *GetParam().reason ? QString::fromUtf8(GetParam().reason) : error.message;
    EXPECT_EQ(AttachmentCopier::failureReason(error), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentCopierReason,
    testing::Values(ReasonCase{"NoSpace", ENOSPC, "the disk is full"},
                    ReasonCase{"Quota", EDQUOT, "the disk is full"},
                    ReasonCase{"PermissionDenied", EACCES, "Tarvel isn\u2019t allowed to write there"},
                    ReasonCase{"NotPermitted", EPERM, "Tarvel isn\u2019t allowed to write there"},
                    ReasonCase{"NotFound", ENOENT, "the original file can\u2019t be found"},
                    ReasonCase{"Other", EIO, ""}),
    [](const testing::TestParamInfo<ReasonCase> &info) { return std::string(info.param.name); });

} // namespace

// Without an encoder, bytes that begin with the PNG signature pass through unchanged and others
// can't be read. With one installed, other bytes go through it before they are written.
TEST_F(AttachmentCopierTest, ImagesArePngThroughTheInstalledEncoder)
{
    const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
    AttachmentCopier::setPngEncoder({});
    EXPECT_EQ(AttachmentCopier::convertedImage(png), (std::variant<QByteArray, AttachmentCopier::Failure>(png)));
    EXPECT_EQ(AttachmentCopier::convertedImage("not an image"),
              (std::variant<QByteArray, AttachmentCopier::Failure>(
                  AttachmentCopier::Failure{QString::fromUtf8("the image can\u2019t be read")})));

    // The encoder puts the PNG bytes in front of its input, so the file's content, png followed by
    // "jpeg", shows that the encoder's output was written. It holds the local png by reference and
    // must be removed before the test returns.
    AttachmentCopier::setPngEncoder([&](const QByteArray &bytes) -> std::variant<QByteArray, AttachmentCopier::Failure> {
        return png + bytes;
    });
    EXPECT_EQ(AttachmentCopier::writeImageNow("jpeg", url("docs/assets/pasted.png"), false),
              AttachmentCopier::WriteResult(AttachmentCopier::Done{}));
    EXPECT_EQ(readBytes(path("docs/assets/pasted.png")), png + "jpeg");
    EXPECT_EQ(namesIn("docs/assets"), QStringList{"pasted.png"});
    AttachmentCopier::setPngEncoder({});
}

TEST_F(AttachmentCopierTest, OperationsRunOnTheCopier)
{
    write("a.png", "bytes");
    std::vector<QUrl> trashed;
    // This trash function moves nothing: it notes the URL and reports a refusal, so the test can
    // check both the call and how the error is passed on.
    AttachmentCopier copier([&](const QUrl &item) -> std::optional<FileError> {
        trashed.push_back(item);
        return FileError::fromErrno(EACCES);
    }, clock);
    // Calling result() waits for the operation, so the steps below run one after another and the
    // comparison further down finds the finished copy.
    EXPECT_EQ(copier.compareData(url("a.png"), "bytes").result(), Existing::identical);
    EXPECT_EQ(copier.copyFile(url("a.png"), url("docs/a.png"), {}).result(),
              AttachmentCopier::CopyResult(AttachmentCopier::Done{}));
    EXPECT_EQ(copier.compareFile(url("docs/a.png"), url("a.png")).result(), Existing::identical);
    // The EACCES from the trash function comes back as the same wording that a refused write gets.
    EXPECT_EQ(copier.trash(url("docs/a.png")).result(),
              AttachmentCopier::WriteResult(AttachmentCopier::Failure{QString::fromUtf8("Tarvel isn\u2019t allowed to write there")}));
    EXPECT_EQ(trashed, std::vector<QUrl>{url("docs/a.png")});
}
