/*
 * Checks that the user guide is copied from a shipped folder to a place where the user can edit
 * it, and that the shipped folder can be located. Each copy test starts from a fresh temporary
 * tree with a small guide under "shipped" and no "state" folder, calls makeCopy, then compares its
 * result with what is on disk. The location test stands apart from that fixture and looks for a
 * real guide.
 */
#include "Tarvel/Menus/UserGuide.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// Creates missing parent folders first. A failed ASSERT here leaves this helper but not the test
// that called it, and it needs the void return type.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened reads as empty, so a missing copy fails the comparisons with
// non-empty text below.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UserGuideCopy : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        write(shipped(QStringLiteral("README.md")), "# Guide\n");
        write(shipped(QStringLiteral("editing/links.md")), "# Links\n");
        write(shipped(QStringLiteral("assets/logo.svg")), "<svg/>");
    }
    QString shipped(const QString &relative) const { return temp.filePath(QStringLiteral("shipped/") + relative); }
    // With no argument the path ends in a slash and names the copy's root folder.
    QString copy(const QString &relative = {}) const { return temp.filePath(QStringLiteral("state/User Guide/") + relative); }

    QTemporaryDir temp;
};

TEST_F(UserGuideCopy, CopiesTheFolderAndLeavesTheShippedOneAlone)
{
    // QFile::copy carries permissions over, so a plain copy of this file would be read only too.
    QFile::setPermissions(shipped(QStringLiteral("editing/links.md")), QFileDevice::ReadOwner);
    ASSERT_EQ(UserGuide::makeCopy(temp.filePath(QStringLiteral("shipped")), copy()), UserGuide::CopyResult::copied);
    EXPECT_EQ(read(copy(QStringLiteral("README.md"))), "# Guide\n");
    EXPECT_EQ(read(copy(QStringLiteral("editing/links.md"))), "# Links\n");
    EXPECT_EQ(read(copy(QStringLiteral("assets/logo.svg"))), "<svg/>");
    // The copy is the user's to edit even where the shipped file is read only.
    EXPECT_TRUE(QFileInfo(copy(QStringLiteral("editing/links.md"))).permissions() & QFileDevice::WriteOwner);
    // The slash at the end of copy() is cut off first, which gives "state/User Guide.partial", a
    // sibling of the copy and not something inside it.
    EXPECT_FALSE(QFileInfo::exists(copy().chopped(1) + QStringLiteral(".partial")));
}

TEST_F(UserGuideCopy, AnEarlierCopyKeepsTheUsersEdits)
{
    ASSERT_EQ(UserGuide::makeCopy(temp.filePath(QStringLiteral("shipped")), copy()), UserGuide::CopyResult::copied);
    write(copy(QStringLiteral("README.md")), "# My notes\n");
    // The second call must report the existing folder and leave it alone; copying again would put
    // "# Guide" back over the notes.
    EXPECT_EQ(UserGuide::makeCopy(temp.filePath(QStringLiteral("shipped")), copy()), UserGuide::CopyResult::alreadyThere);
    EXPECT_EQ(read(copy(QStringLiteral("README.md"))), "# My notes\n");
}

TEST_F(UserGuideCopy, SymbolicLinksInTheShippedFolderAreNotFollowed)
{
    write(temp.filePath(QStringLiteral("outside/secret.md")), "private");
    // One link leads to a file and one to a folder, since a walk through the tree could follow
    // either kind.
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("outside/secret.md")), shipped(QStringLiteral("secret.md"))));
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("outside")), shipped(QStringLiteral("outside"))));
    ASSERT_EQ(UserGuide::makeCopy(temp.filePath(QStringLiteral("shipped")), copy()), UserGuide::CopyResult::copied);
    EXPECT_FALSE(QFileInfo::exists(copy(QStringLiteral("secret.md"))));
    EXPECT_FALSE(QFileInfo::exists(copy(QStringLiteral("outside"))));
}

TEST_F(UserGuideCopy, AFolderWithoutAGuideIsNotCopied)
{
    // The folder exists but has no README.md, so the failure comes from its content and not from a
    // bad path. Nothing may be left at the target, where a later call could take it for an earlier
    // copy.
    QTemporaryDir empty;
    EXPECT_EQ(UserGuide::makeCopy(empty.path(), copy()), UserGuide::CopyResult::failed);
    EXPECT_FALSE(QFileInfo::exists(copy()));
}

TEST(UserGuideLocation, TheSourceTreesSampleIsFoundFromTheBuildFolder)
{
    // Cleared so that a value set in the tester's environment can't decide the result. The folder
    // passed next doesn't exist, so the guide has to be found by another way than beside it.
    qunsetenv("TARVEL_USER_GUIDE");
    const std::optional<QString> found = UserGuide::shippedFolder(QStringLiteral("/nonexistent/bin"));
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(QFileInfo(QDir(*found).filePath(QStringLiteral("README.md"))).isFile());
}

} // namespace
