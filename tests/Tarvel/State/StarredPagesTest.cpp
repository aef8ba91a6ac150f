/*
 * Covers two stores kept per documentation folder: starred pages and the tables shown at page
 * width. Both load their file when constructed and save after a change, so tests often open a
 * second store on the same path to see what reached the disk. They differ in their folder keys:
 * starred pages treat a symbolic link as the folder it points to, while table widths keep the two
 * apart. A malformed file gives an empty store and is not overwritten merely by being opened.
 */
#include "StateTestSupport.h"
#include "Tarvel/State/StarredPages.h"
#include "Workspace/DocumentationTree.h"
#include "Tarvel/State/TableWidths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvel;
using Tarvel::Testing::fileContents;
using Tarvel::Testing::fixture;

namespace {

// Shared by the tests of both stores. The temporary folder lives as long as one test, and
// share/Tarvel inside it does not exist at first, so the first save has to create it.
class StateFolder : public testing::Test
{
protected:
    QString statePath(const QString &name) const { return m_dir.filePath(QStringLiteral("share/Tarvel/") + name); }
    // Calling this again for the same name is fine, since mkpath accepts an existing folder. Tests
    // rely on that and use it to get the path back.
    QString folder(const QString &name) const
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // Opening with WriteOnly empties an existing file first. The QFile destructor closes the file,
    // so the bytes are on disk when this returns.
    void writeFile(const QString &path, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
};

QStringList list(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result.append(QString::fromUtf8(item));
    return result;
}

} // namespace

using StarredPagesTest = StateFolder;

TEST_F(StarredPagesTest, UnstarKeepsOrderAndDropsAnEmptyFolder)
{
    StarredPages starred(statePath(QStringLiteral("starred.json")));
    const QString docs = folder(QStringLiteral("docs"));
    starred.star(docs, QStringLiteral("a.md"));
    starred.star(docs, QStringLiteral("b.md"));
    starred.star(docs, QStringLiteral("c.md"));
    starred.unstar(docs, QStringLiteral("b.md"));
    EXPECT_EQ(starred.pages(docs), list({"a.md", "c.md"}));
    // A second store reads the file while the first still exists, which shows that each change is
    // saved at once and not on destruction.
    EXPECT_EQ(StarredPages(statePath(QStringLiteral("starred.json"))).pages(docs), list({"a.md", "c.md"}));
    starred.unstar(docs, QStringLiteral("a.md"));
    starred.unstar(docs, QStringLiteral("c.md"));
    // Removing the last page must remove the folder's entry as well. An empty list left behind
    // would show up in the file below, where "folders" has to be an empty object.
    EXPECT_TRUE(starred.pagesByFolder().isEmpty());
    EXPECT_EQ(fileContents(statePath(QStringLiteral("starred.json"))), "{\n  \"folders\" : {},\n  \"version\" : 1\n}");
}

TEST_F(StarredPagesTest, TrailingSlashAndSymbolicLinkShareOneList)
{
    // Without a path the store is used in memory, which is enough to compare keys.
    StarredPages starred(std::nullopt);
    const QString docs = folder(QStringLiteral("docs"));
    ASSERT_TRUE(QFile::link(docs, m_dir.filePath(QStringLiteral("alias"))));
    // Starred with a trailing slash, then looked up by the plain path, through the link and
    // through a path with dots. The lookups find the page only if each spelling is reduced to the
    // same key.
    starred.star(docs + u'/', QStringLiteral("guide.md"));
    EXPECT_EQ(starred.pages(docs), list({"guide.md"}));
    EXPECT_EQ(starred.pages(m_dir.filePath(QStringLiteral("alias"))), list({"guide.md"}));
    EXPECT_EQ(starred.pages(m_dir.filePath(QStringLiteral("docs/../docs/."))), list({"guide.md"}));
    // The root is the one path whose trailing slash must stay, or its key would be empty.
    EXPECT_EQ(StarredPages::folderKey(QStringLiteral("/")), QStringLiteral("/"));
}

TEST_F(StarredPagesTest, WritesAndReadsTheGoldenFile)
{
    const StarredPages::PagesByFolder pages{
        {QStringLiteral("/srv/handbook"), list({"README.md"})},
        {QStringLiteral("/home/ann/docs"), list({"guide.md", "reference/api.md"})},
    };
    EXPECT_EQ(StarredPages::jsonData(pages), fixture(QStringLiteral("starred.json")));
    EXPECT_EQ(StarredPages::fromJson(fixture(QStringLiteral("starred.json"))), pages);
}

// Unlike the session file, which refuses version 3, this one accepts 7. The member must still be
// there and not be null, and a folder's value must be an array, even for a single page.
TEST_F(StarredPagesTest, VersionIsRequiredButNotCompared)
{
    EXPECT_EQ(StarredPages::fromJson(R"({"version":7,"folders":{"/d":["a.md"]}})"),
              (StarredPages::PagesByFolder{{QStringLiteral("/d"), list({"a.md"})}}));
    EXPECT_EQ(StarredPages::fromJson(R"({"folders":{"/d":["a.md"]}})"), std::nullopt);
    EXPECT_EQ(StarredPages::fromJson(R"({"version":null,"folders":{}})"), std::nullopt);
    EXPECT_EQ(StarredPages::fromJson(R"({"version":1,"folders":{"/d":"a.md"}})"), std::nullopt);
}

TEST_F(StarredPagesTest, MalformedFileGivesEmptyStoreAndStaysUntilAChange)
{
    const QString path = statePath(QStringLiteral("starred.json"));
    writeFile(path, "{\"folders\": ");
    StarredPages starred(path);
    EXPECT_TRUE(starred.pagesByFolder().isEmpty());
    // Opening leaves the broken bytes in place, so they can still be rescued by hand until the
    // user stars something.
    EXPECT_EQ(fileContents(path), "{\"folders\": ");
    starred.star(folder(QStringLiteral("docs")), QStringLiteral("a.md"));
    // The first change replaces the broken file with a complete new one that loads again.
    EXPECT_EQ(StarredPages(path).pages(folder(QStringLiteral("docs"))), list({"a.md"}));
}

TEST_F(StarredPagesTest, SettingTheSameMapDoesNotNotify)
{
    StarredPages starred(std::nullopt);
    int notifications = 0;
    // A connection without a receiver object calls the lambda directly, so the counter is up to
    // date as soon as each call returns.
    QObject::connect(&starred, &StarredPages::pagesByFolderChanged, [&] { ++notifications; });
    const StarredPages::PagesByFolder pages{{QStringLiteral("/d"), list({"a.md"})}};
    starred.setPagesByFolder(pages);
    starred.setPagesByFolder(pages);
    EXPECT_EQ(notifications, 1);
    // Only the repeated setPagesByFolder stays silent. This unstar finds nothing to remove and
    // still notifies, so the count goes from 1 to 2.
    starred.unstar(QStringLiteral("/elsewhere"), QStringLiteral("x.md"));
    EXPECT_EQ(notifications, 2);
}

using TableWidthsTest = StateFolder;

TEST_F(TableWidthsTest, NarrowingTheLastTableRemovesTheFolder)
{
    const QString path = statePath(QStringLiteral("table-widths.json"));
    const QString docs = folder(QStringLiteral("docs"));
    TableWidths widths(path);
    // A table is stored as page, "#" and table id, here "guide.md#table-1". Passing true adds that
    // entry, and false removes it.
    widths.setPageWidth(QStringLiteral("table-1"), QStringLiteral("guide.md"), true, docs);
    EXPECT_TRUE(widths.isPageWidth(QStringLiteral("table-1"), QStringLiteral("guide.md"), docs));
    EXPECT_FALSE(widths.isPageWidth(QStringLiteral("table-2"), QStringLiteral("guide.md"), docs));
    EXPECT_EQ(widths.tablesByFolder().value(TableWidths::folderKey(docs)), QSet<QString>{QStringLiteral("guide.md#table-1")});
    EXPECT_TRUE(TableWidths(path).isPageWidth(QStringLiteral("table-1"), QStringLiteral("guide.md"), docs));
    widths.setPageWidth(QStringLiteral("table-1"), QStringLiteral("guide.md"), false, docs);
    EXPECT_TRUE(widths.tablesByFolder().isEmpty());
    // The folder goes with its last table. This format has no version member, so an empty store is
    // a bare object.
    EXPECT_EQ(fileContents(path), "{}");
}

// The trailing slash is still dropped, so docs and docs/ share a key, but the link is not
// followed. Sharing the key function of StarredPages would break the last check.
TEST_F(TableWidthsTest, SymbolicLinkIsASecondFolder)
{
    const QString docs = folder(QStringLiteral("docs"));
    const QString alias = m_dir.filePath(QStringLiteral("alias"));
    ASSERT_TRUE(QFile::link(docs, alias));
    TableWidths widths(std::nullopt);
    widths.setPageWidth(QStringLiteral("t"), QStringLiteral("a.md"), true, docs + u'/');
    EXPECT_TRUE(widths.isPageWidth(QStringLiteral("t"), QStringLiteral("a.md"), docs));
    EXPECT_FALSE(widths.isPageWidth(QStringLiteral("t"), QStringLiteral("a.md"), alias));
}

TEST_F(TableWidthsTest, WritesAndReadsTheGoldenFile)
{
    const TableWidths::TablesByFolder tables{
        {QStringLiteral("/srv/handbook"), {QStringLiteral("README.md#t")}},
        {QStringLiteral("/home/ann/docs"), {QStringLiteral("guide.md#table-2"), QStringLiteral("guide.md#table-1")}},
    };
    // A QSet has no fixed order, so the bytes can match the golden file on each run only if the
    // writer puts the tables in an order of its own.
    EXPECT_EQ(TableWidths::jsonData(tables), fixture(QStringLiteral("table-widths.json")));
    EXPECT_EQ(TableWidths::fromJson(fixture(QStringLiteral("table-widths.json"))), tables);
}

TEST_F(TableWidthsTest, MalformedFileGivesEmptyStoreAndStaysUntouched)
{
    const QString path = statePath(QStringLiteral("table-widths.json"));
    // The three shapes fail at different depths: a folder's value that is text, a top level that
    // is an array, and a list that holds a number.
    for (const QByteArray &bytes : {QByteArray(R"({"/d":"a.md#t"})"), QByteArray(R"([["a"]])"), QByteArray(R"({"/d":[1]})")}) {
        writeFile(path, bytes);
        TableWidths widths(path);
        EXPECT_TRUE(widths.tablesByFolder().isEmpty()) << bytes.constData();
        EXPECT_EQ(fileContents(path), bytes);
    }
}

TEST_F(TableWidthsTest, MissingStateFolderIsCreatedOnFirstSave)
{
    const QString path = statePath(QStringLiteral("deeper/table-widths.json"));
    TableWidths widths(path);
    widths.setPageWidth(QStringLiteral("t"), QStringLiteral("a.md"), true, QStringLiteral("/d"));
    // Neither "deeper" nor its parents existed before. The compact form escapes the slash of the
    // folder key.
    EXPECT_EQ(fileContents(path), R"({"\/d":["a.md#t"]})");
}

// The result follows the order of starring, not of the tree: the guide comes before the home page.
// A page without a node is skipped in the result only.
TEST_F(StarredPagesTest, NodesFollowStarringOrderAndSkipMissingIds)
{
    const QString docs = folder(QStringLiteral("docs"));
    TreeNode home;
    home.id = QStringLiteral("README.md");
    home.title = QStringLiteral("Home");
    TreeNode guide;
    guide.id = QStringLiteral("guide.md");
    guide.title = QStringLiteral("Guide");
    const DocumentationTree tree(QUrl::fromLocalFile(docs), QStringLiteral("Docs"), home, {guide});

    StarredPages starred(statePath(QStringLiteral("starred.json")));
    starred.star(docs, QStringLiteral("guide.md"));
    starred.star(docs, QStringLiteral("gone.md"));
    starred.star(docs, QStringLiteral("README.md"));
    QStringList titles;
    for (const TreeNode &node : starred.nodes(tree))
        titles.append(node.title);
    EXPECT_EQ(titles, list({"Guide", "Home"}));
    // gone.md stays starred although the tree lacks it, so its star is still there should the page
    // return.
    EXPECT_EQ(starred.pages(docs).size(), 3);
}

// A lone surrogate ("\ud800" without its partner) spells no text: the entry holding
// it is left out, never written back altered (Qt would write "?" in its place).
TEST_F(StarredPagesTest, EntryWithALoneSurrogate_IsDroppedNotAltered)
{
    const QByteArray file = R"({"version":1,"folders":{"/a\ud800":["x.md"],"/b":["y.md"],"/c":["\udc00.md"],)"
                            R"("/smile\ud83d\ude00":["z.md"]}})";
    const StarredPages::PagesByFolder expected{{QStringLiteral("/b"), list({"y.md"})},
                                               {QString::fromUtf8("/smile\xf0\x9f\x98\x80"), list({"z.md"})}};
    EXPECT_EQ(StarredPages::fromJson(file), expected);

    const QString path = statePath(QStringLiteral("starred.json"));
    writeFile(path, file);
    StarredPages starred(path);
    // Starring forces a save, which shows what the store writes back after dropping the bad
    // entries.
    starred.star(folder(QStringLiteral("docs")), QStringLiteral("a.md"));
    const QByteArray saved = fileContents(path);
    // The input holds no question mark, so one in the saved file could only come from a replaced
    // surrogate.
    EXPECT_FALSE(saved.contains('?')) << saved.toStdString();
    EXPECT_FALSE(saved.contains("\"/a")) << saved.toStdString();
    StarredPages::PagesByFolder reread = expected;
    reread.insert(folder(QStringLiteral("docs")), list({"a.md"}));
    EXPECT_EQ(StarredPages::fromJson(saved), reread);
}
