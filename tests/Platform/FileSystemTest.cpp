#include "Platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

using namespace Tarvel;

namespace {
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
    ASSERT_EQ(FileSystem::writeAtomically(path, "two"), std::nullopt);
    EXPECT_EQ(contents(path), "two");
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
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
    const auto moved = FileSystem::renameNoReplace(a, b);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->isAlreadyExists());
    EXPECT_EQ(contents(a), "a");
    EXPECT_EQ(contents(b), "b");
    const QString c = dir.filePath(QStringLiteral("c.md"));
    EXPECT_EQ(FileSystem::renameNoReplace(a, c), std::nullopt);
    EXPECT_EQ(contents(c), "a");
}

TEST(FileSystem, ReadOfMissingFileReportsNotFound)
{
    auto result = FileSystem::readAll(QStringLiteral("/nonexistent/tarvel/page.md"));
    ASSERT_TRUE(std::holds_alternative<FileError>(result));
    EXPECT_TRUE(std::get<FileError>(result).isNotFound());
}

namespace {

struct RegularReadCase
{
    const char *name;
    // Builds what sits at dir/"item" and returns the path to read.
    QString (*prepare)(const QString &dir);
    qint64 maxBytes;
    RegularFileRead::Status status;
    QByteArray bytes;
};

QString makeFile(const QString &dir, const QByteArray &bytes)
{
    const QString path = dir + QStringLiteral("/item");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QString makeFifo(const QString &dir)
{
    const QString path = dir + QStringLiteral("/item");
    ::mkfifo(QFile::encodeName(path).constData(), 0600);
    return path;
}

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
    const RegularFileRead read = FileSystem::readRegularFile(path, row.maxBytes);
    EXPECT_EQ(read.status, row.status);
    EXPECT_EQ(read.bytes, row.bytes);
}

INSTANTIATE_TEST_SUITE_P(FileSystem, RegularFileReadTest, ::testing::ValuesIn(regularReadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FileSystem, RegularReadOfUnreadableFileReportsErrno)
{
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
