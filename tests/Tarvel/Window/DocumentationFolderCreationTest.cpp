/*
 * Checks the creation of a documentation folder on disk. Success returns no error and leaves a
 * single README.md headed with the folder's name. Failure returns a FileError with the system's
 * error code and adds nothing. Each test works in its own temporary directory, which is removed
 * when the test ends.
 */
#include "Tarvel/Window/DocumentationFolderCreation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Tarvel;

namespace {

// The marker keeps a missing page from passing for an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct NameCase
{
    const char *name;
    QString folder;
    QByteArray readme;
};

class NewFolder : public testing::TestWithParam<NameCase>
{
};

TEST_P(NewFolder, WritesTheFirstPageHeadedWithTheName)
{
    QTemporaryDir root;
    const QString path = root.filePath(GetParam().folder);
    EXPECT_EQ(createDocumentationFolder(path), std::nullopt);
    EXPECT_EQ(contents(path + QStringLiteral("/README.md")), GetParam().readme);
    // Hidden entries are counted too, so a leftover working file would fail this.
    EXPECT_EQ(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).size(), 1);
}

// The name goes into the heading as it is, without escaping: "#1 *star*" gives "# #1 *star*" and a
// line break.
INSTANTIATE_TEST_SUITE_P(Cases, NewFolder,
                         testing::Values(NameCase{"Words", QStringLiteral("My Docs"), "# My Docs\n"},
                                         NameCase{"MarkdownCharacters", QStringLiteral("#1 *star*"), "# #1 *star*\n"},
                                         NameCase{"NonAscii", QStringLiteral("Справка"), "# Справка\n"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NewFolderFailure, ExistingFolder_FailsAndWritesNothingIntoIt)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("Docs"));
    ASSERT_TRUE(QDir().mkdir(path));
    const std::optional<FileError> failure = createDocumentationFolder(path);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, EEXIST);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("/README.md")));
}

TEST(NewFolderFailure, MissingParent_FailsAndCreatesNoParents)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("missing/Docs"));
    const std::optional<FileError> failure = createDocumentationFolder(path);
    ASSERT_TRUE(failure);
    // Only the last part of the path may be created, so an absent parent gives ENOENT and must
    // stay absent.
    EXPECT_EQ(failure->code, ENOENT);
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("missing"))));
}

} // namespace
