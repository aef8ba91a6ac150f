/*
 * Checks the folder and file paths of the saved state and what writeStateFile reports and leaves
 * on disk. The two write tests compare the returned StateWriteResult and then the bytes at the
 * path, since a result alone would not show lost content.
 */
#include "StateTestSupport.h"
#include "Tarvel/State/AppStateLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvel;

TEST(AppStateLocation, StandardFolderIsNamedAfterTheProduct)
{
    const AppStateLocation location = AppStateLocation::standard();
    EXPECT_TRUE(location.directory.endsWith(QStringLiteral("/Tarvel")));
    EXPECT_EQ(location.filePath(AppStateLocation::starredFileName), location.directory + QStringLiteral("/starred.json"));
}

TEST(AppStateLocation, WriteCreatesMissingFoldersAndReplacesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a/b/Tarvel/starred.json"));
    EXPECT_EQ(writeStateFile(path, "one"), StateWriteResult::written);
    // This write meets an existing file, so it must replace "one" rather than append to it.
    EXPECT_EQ(writeStateFile(path, "two"), StateWriteResult::written);
    EXPECT_EQ(Testing::fileContents(path), "two");
}

TEST(AppStateLocation, AFileInTheFolderPlaceIsReportedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("Tarvel"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    // The folder path is already taken by a plain file, so no folder can be made there.
    EXPECT_EQ(writeStateFile(blocker + QStringLiteral("/session.json"), "{}"), StateWriteResult::folderNotCreated);
    EXPECT_EQ(Testing::fileContents(blocker), "not a folder");
}
