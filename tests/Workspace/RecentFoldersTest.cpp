/*
 * Checks the list of recently opened folders, both as a file and in memory. The file tests compare
 * the saved bytes with a fixed text and load hand-built JSON, in which a damaged entry is dropped
 * alone while a bad version or broken syntax empties the list. The other tests record real folders
 * in a temporary directory and then resolve, refresh, remove or filter them by the id that
 * recording returned. Paths are compared in canonical form, because recording stores the folder a
 * link leads to and not the link.
 */
#include "Workspace/RecentFolders.h"

#include "Workspace/FolderBookmark.h"
#include "WorkspaceTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// Builds an entry whose values are awkward to store: a bookmark with bytes that are not text,
// quotes in the name and a time with 750 milliseconds. The four bookmark bytes 62 6D 01 FF become
// "Ym0B/w==" in Base64.
RecentFolder fixedEntry(const char *id, const char *path)
{
    return RecentFolder{QUuid::fromString(QLatin1String(id)), QByteArray("bm\x01\xff", 4),
                        QString::fromUtf8(path), QStringLiteral("Docs \"main\""),
                        utc("2025-03-01T09:30:00.750Z")};
}

// A file that can't be opened reads as empty, which then fails the comparison with the expected
// bytes.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The expected form has sorted keys, a space before each colon, upper-case ids, escaped slashes
// and no line break at the end. Any change to it changes what is written to users' files.
const char goldenFile[] = R"({
  "entries" : [
    {
      "bookmark" : "Ym0B\/w==",
      "id" : "0F8FAD5B-D9CB-469F-A165-70867728950E",
      "lastOpened" : "2025-03-01T09:30:00Z",
      "name" : "Docs \"main\"",
      "path" : "\/home\/ann\/Doc\u00e9s"
    },
    {
      "bookmark" : "Ym0B\/w==",
      "id" : "7C9E6679-7425-40DE-944B-E07FC1F90AE7",
      "lastOpened" : "2025-03-01T09:30:00Z",
      "name" : "Docs \"main\"",
      "path" : "\/srv\/wiki"
    }
  ],
  "version" : 1
})";

} // namespace

TEST(RecentFolders, SavesTheExactFileForm)
{
    RecentFolders folders;
    folders.entries = {fixedEntry("0f8fad5b-d9cb-469f-a165-70867728950e", "/home/ann/Doc\u00e9s"),
                       fixedEntry("7c9e6679-7425-40de-944b-e07fc1f90ae7", "/srv/wiki")};
    QByteArray golden(goldenFile);
    golden.replace("\\u00e9", "\xc3\xa9"); // written raw, not escaped
    EXPECT_EQ(RecentFolders::encoded(folders), golden);
    // An empty list still has its brackets on separate lines with an empty line between them.
    EXPECT_EQ(RecentFolders::encoded({}), QByteArray("{\n  \"entries\" : [\n\n  ],\n  \"version\" : 1\n}"));

    QTemporaryDir dir;
    // Neither state nor nested exists yet, so saving has to create the folders on the way.
    const QString path = dir.filePath(QStringLiteral("state/nested/recent-folders.json"));
    ASSERT_EQ(RecentFolders::save(path, folders), std::nullopt);
    EXPECT_EQ(readBytes(path), golden);

    // Read back: the same list with the time truncated to whole seconds.
    RecentFolders expected = folders;
    for (RecentFolder &entry : expected.entries)
        entry.lastOpened = utc("2025-03-01T09:30:00Z");
    EXPECT_EQ(RecentFolders::load(path), expected);
}

namespace {

struct LoadCase
{
    const char *name;
    QByteArray file;
    // The number of entries left after loading; the rows don't check which ones they are.
    int expectedEntries;
};

void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

// Builds one entry as JSON. Without a given id the number is padded to twelve digits, so entry 0
// ends in 000000000001 and the ids differ from each other. The member "extra" is unknown to the
// format and must not make an entry fail.
QByteArray entryJson(int i, const char *lastOpened = "2025-03-01T09:30:00Z", const char *id = nullptr)
{
    const QString uuid = id ? QString::fromLatin1(id)
                            : QStringLiteral("00000000-0000-0000-0000-%1").arg(i + 1, 12, 10, QLatin1Char('0'));
    // The id and the time are filled in by one call so that neither is searched for placeholders;
    // the number then replaces both uses of %3.
    return QStringLiteral(R"({"bookmark":"YQ==","id":"%1","lastOpened":"%2","name":"n%3","path":"/p/%3","extra":1})")
        .arg(uuid, QLatin1String(lastOpened))
        .arg(i)
        .toUtf8();
}

// The version text brings its own comma, so an empty string leaves the member out and the JSON
// remains valid.
QByteArray archive(const QList<QByteArray> &entries, const char *version = "\"version\":1,")
{
    return QByteArray("{") + version + "\"entries\":[" + entries.join(',') + "]}";
}

QList<QByteArray> entries(int count)
{
    QList<QByteArray> list;
    for (int i = 0; i < count; ++i)
        list.append(entryJson(i));
    return list;
}

class RecentFoldersLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(RecentFoldersLoad, ReadsTheEntries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("recent-folders.json"));
    WorkspaceTest::writeFile(dir.path(), QStringLiteral("recent-folders.json"), GetParam().file);
    EXPECT_EQ(RecentFolders::load(path).entries.size(), GetParam().expectedEntries);
}

// Damage to an entry costs that entry, so three entries with one bad date give 2. The limit of ten
// applies after dropping: one bad entry and ten good ones still give 10. Dates may carry an offset
// such as +01:00 but no fraction of a second. Version 2 loads like version 1, whereas 1.5 or no
// version at all rejects the whole file.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentFoldersLoad,
    testing::Values(
        LoadCase{"TwelveEntriesLoadAsTen", archive(entries(12)), 10},
        LoadCase{"VersionTwoLoadsLikeOne", archive(entries(3), "\"version\":2,"), 3},
        LoadCase{"MissingVersionLoadsNothing", archive(entries(3), ""), 0},
        LoadCase{"FractionalVersionLoadsNothing", archive(entries(3), "\"version\":1.5,"), 0},
        LoadCase{"MalformedJsonLoadsNothing", QByteArray("{\"version\":1,\"entries\":["), 0},
        // One damaged entry costs only itself, so the next save keeps the others.
        LoadCase{"BadDateDropsOnlyThatEntry",
                 archive({entryJson(0), entryJson(1, "2025-03-01 09:30"), entryJson(2)}), 2},
        LoadCase{"FractionalSecondsAreAnotherForm",
                 archive({entryJson(0, "2025-03-01T09:30:00.5Z"), entryJson(1)}), 1},
        LoadCase{"BadUuidDropsOnlyThatEntry", archive({entryJson(0, "2025-03-01T09:30:00Z", "not-a-uuid"), entryJson(1)}), 1},
        LoadCase{"BadBase64DropsOnlyThatEntry",
                 archive({QByteArray(R"({"bookmark":"@@","id":"00000000-0000-0000-0000-000000000009","lastOpened":"2025-03-01T09:30:00Z","name":"n","path":"/p"})"),
                          entryJson(1)}),
                 1},
        LoadCase{"DroppedEntriesDoNotCountTowardsTheLimit",
                 archive(QList<QByteArray>{entryJson(0, "bad")} + entries(10)), 10},
        LoadCase{"OffsetDateIsAccepted", archive({entryJson(0, "2025-03-01T10:30:00+01:00")}), 1}),
    [](const testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

} // namespace

TEST(RecentFolders, MissingFileLoadsNothing)
{
    QTemporaryDir dir;
    // A missing file is not an error, as on a first start: the result is simply an empty list.
    EXPECT_TRUE(RecentFolders::load(dir.filePath(QStringLiteral("none.json"))).entries.isEmpty());
}

TEST(RecentFolders, RecordMovesAKnownPathToTheFrontAndDropsTheEleventh)
{
    QTemporaryDir dir;
    RecentFolders folders;
    QList<QUuid> ids;
    // Eleven folders go into a list that holds ten. New entries are put at the front, so f0 has
    // moved to the end and drops out when f10 arrives.
    for (int i = 0; i < 11; ++i) {
        WorkspaceTest::makeFolder(dir.path(), QStringLiteral("f%1").arg(i));
        const auto recorded = folders.record(QUrl::fromLocalFile(dir.filePath(QStringLiteral("f%1").arg(i))),
                                             QStringLiteral("F%1").arg(i), utc("2025-03-01T09:30:00Z"));
        ASSERT_TRUE(std::holds_alternative<RecentFolder>(recorded));
        // Ids are collected oldest first, the reverse of the list's own order, so position 5 here
        // belongs to f5.
        ids.append(std::get<RecentFolder>(recorded).id);
    }
    ASSERT_EQ(folders.entries.size(), RecentFolders::limit);
    EXPECT_FALSE(folders.entry(ids.first()));
    EXPECT_EQ(folders.entries.first().id, ids.last());

    // Through a symbolic link the same folder is found: moved to the front, same id.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("f5")), dir.filePath(QStringLiteral("link"))));
    const auto again = folders.record(QUrl::fromLocalFile(dir.filePath(QStringLiteral("link"))),
                                      QStringLiteral("Again"), utc("2025-04-01T00:00:00Z"));
    ASSERT_TRUE(std::holds_alternative<RecentFolder>(again));
    EXPECT_EQ(folders.entries.size(), RecentFolders::limit);
    EXPECT_EQ(folders.entries.first().id, ids.at(5));
    // Recording a known folder again keeps its id but takes over the new name.
    EXPECT_EQ(folders.entries.first().name, QStringLiteral("Again"));
    // The stored path is that of f5 and not of the link. The expected value is canonical too,
    // since the temporary directory may itself be reached through a link.
    EXPECT_EQ(folders.entries.first().path, QFileInfo(dir.filePath(QStringLiteral("f5"))).canonicalFilePath());
}

TEST(RecentFolders, RecordOfAMissingFolderFailsAndChangesNothing)
{
    QTemporaryDir dir;
    RecentFolders folders;
    const auto result = folders.record(QUrl::fromLocalFile(dir.filePath(QStringLiteral("absent"))),
                                       QStringLiteral("A"), QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(std::holds_alternative<FileError>(result));
    // The caller gets the reason as an error value, and the list is left as it was.
    EXPECT_TRUE(std::get<FileError>(result).isNotFound());
    EXPECT_TRUE(folders.entries.isEmpty());
}

TEST(RecentFolders, ResolveReportsMissingStaleAndAvailable)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("docs"));
    WorkspaceTest::makeFolder(dir.path(), QStringLiteral("docs"));
    RecentFolders folders;
    const auto recorded = folders.record(QUrl::fromLocalFile(folder), QStringLiteral("Docs"),
                                         QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(std::holds_alternative<RecentFolder>(recorded));
    const QUuid id = std::get<RecentFolder>(recorded).id;
    const QString canonical = QFileInfo(folder).canonicalFilePath();

    // The flag says whether the bookmark is stale; just after recording it is not.
    EXPECT_EQ(folders.resolve(id), RecentFolders::Resolution::available(QUrl::fromLocalFile(canonical), false));
    // An id that is not in the list gives the same answer as a folder that no longer exists.
    EXPECT_EQ(folders.resolve(QUuid::createUuid()), RecentFolders::Resolution::missing());

    // Another folder at the same path: available, but the bookmark should be renewed.
    WorkspaceTest::makeFolder(dir.path(), QStringLiteral("keep-inode-busy"));
    // The replacement was made while the old folder still existed, so the file system could not
    // give it the same inode number. Removing first and creating afterwards might reuse the
    // number, and the new folder could pass for the old one.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("keep-inode-busy")), folder));
    EXPECT_EQ(folders.resolve(id), RecentFolders::Resolution::available(QUrl::fromLocalFile(canonical), true));

    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(folders.resolve(id), RecentFolders::Resolution::missing());

    RecentFolders damaged;
    damaged.entries = {RecentFolder{id, QByteArray("junk"), canonical, QStringLiteral("x"), {}}};
    EXPECT_EQ(damaged.resolve(id), RecentFolders::Resolution::missing());
}

TEST(RecentFolders, RefreshKeepsThePlaceAndRemoveAndKeepOnlyFilter)
{
    QTemporaryDir dir;
    RecentFolders folders;
    QList<QUuid> ids;
    for (const char *name : {"a", "b", "c"}) {
        WorkspaceTest::makeFolder(dir.path(), QLatin1String(name));
        // Prepending mirrors how the list grows, so an index in the ids matches the same index in
        // the entries: c, b, a.
        ids.prepend(std::get<RecentFolder>(folders.record(QUrl::fromLocalFile(dir.filePath(QLatin1String(name))),
                                                          QLatin1String(name), QDateTime::currentDateTimeUtc()))
                        .id);
    }
    WorkspaceTest::makeFolder(dir.path(), QStringLiteral("moved"));
    // Refreshing points b at another folder while its id, name and position stay.
    folders.refreshBookmark(ids.at(1), QUrl::fromLocalFile(dir.filePath(QStringLiteral("moved"))));
    EXPECT_EQ(folders.entries.at(1).id, ids.at(1));
    EXPECT_EQ(folders.entries.at(1).path, QFileInfo(dir.filePath(QStringLiteral("moved"))).canonicalFilePath());
    EXPECT_EQ(folders.entries.at(1).name, QStringLiteral("b"));

    const RecentFolders before = folders;
    // Refreshing to a folder that does not exist and removing an unknown id both leave the list
    // untouched, so the whole list can be compared with the copy.
    folders.refreshBookmark(ids.at(0), QUrl::fromLocalFile(dir.filePath(QStringLiteral("absent"))));
    folders.remove(QUuid::createUuid());
    EXPECT_EQ(folders, before);

    // Drops b and keeps the order of the others, leaving c and then a. An empty selection, further
    // down, keeps nothing.
    folders.keepOnly({ids.at(0), ids.at(2)});
    ASSERT_EQ(folders.entries.size(), 2);
    EXPECT_EQ(folders.entries.at(0).id, ids.at(0));
    folders.remove(ids.at(0));
    EXPECT_EQ(folders.entries.size(), 1);
    folders.keepOnly({});
    EXPECT_TRUE(folders.entries.isEmpty());
}

TEST(RecentFolders, AbbreviatesTheHomeFolder)
{
    // The home folder is passed in, so the result doesn't depend on the machine running the test.
    // The match must end at a path separator: /Users/anna begins with the same characters as
    // /Users/ann but is a different folder.
    const QString home = QStringLiteral("/Users/ann");
    EXPECT_EQ(RecentFolder::abbreviatedPath(QStringLiteral("/Users/ann"), home), QStringLiteral("~"));
    EXPECT_EQ(RecentFolder::abbreviatedPath(QStringLiteral("/Users/ann/Docs"), home), QStringLiteral("~/Docs"));
    EXPECT_EQ(RecentFolder::abbreviatedPath(QStringLiteral("/Users/anna/Docs"), home),
              QStringLiteral("/Users/anna/Docs"));
}
