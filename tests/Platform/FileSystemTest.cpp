#include "Platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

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
