/*
 * Checks the link suggestions that buildLinkTargets gathers for the page being edited: other
 * pages, headings, attachment files and recently visited pages. Each test starts with a fresh
 * temporary folder that SetUp fills with attachments, builds the same tree over it and passes the
 * ID of the current page. Destinations are expected relative to that page's file, so the same
 * target is written differently from guide/ than from the top level. The link index is optional;
 * without it there are no headings.
 */
#include "Tarvel/PageArea/LinkTargetsBuilder.h"

#include "Workspace/LinkIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

class LinkTargetsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only shot.png may be offered. The other two sit in a folder with a leading underscore
        // and behind a leading dot, so a test that expects exactly one file also proves that both
        // are left out.
        for (const char *file : {"assets/shot.png", "assets/_unused/old.png", "assets/.hidden"}) {
            const QString path = dir.filePath(QString::fromUtf8(file));
            // QFile does not create missing folders, so the parent folder has to exist before the
            // file is opened.
            QDir().mkpath(QFileInfo(path).path());
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("x");
        }
    }

    // The ID doubles as the path below the folder. No page file is written to disk, so the
    // expected pages have to come from the tree and not from a scan of the folder.
    TreeNode page(const QString &id, const QString &title) const
    {
        TreeNode node;
        node.id = id;
        node.title = title;
        node.fileURL = QUrl::fromLocalFile(dir.filePath(id));
        return node;
    }

    // Without a file the URL stays empty and the section has no page of its own, which is why A to
    // D are not among the expected pages. The guide section gets README.md and is offered under
    // the section's ID.
    TreeNode section(const QString &id, const QString &title, const QList<TreeNode> &children,
                     const QString &file = {}) const
    {
        TreeNode node;
        node.id = id;
        node.kind = TreeNode::Kind::section;
        node.title = title;
        node.children = children;
        if (!file.isEmpty())
            node.fileURL = QUrl::fromLocalFile(dir.filePath(file));
        return node;
    }

    // Home (titled after the documentation), a top page, a section with its own page holding the current page, and a
    // page four folders deep.
    DocumentationTree tree() const
    {
        const TreeNode deep = section(
            QStringLiteral("a"), QStringLiteral("A"),
            {section(QStringLiteral("a/b"), QStringLiteral("B"),
                     {section(QStringLiteral("a/b/c"), QStringLiteral("C"),
                              {section(QStringLiteral("a/b/c/d"), QStringLiteral("D"),
                                       {page(QStringLiteral("a/b/c/d/p.md"), QStringLiteral("Deep"))})})})});
        const TreeNode guide = section(QStringLiteral("guide"), QStringLiteral("Guide"),
                                       {page(QStringLiteral("guide/install.md"), QStringLiteral("Install"))},
                                       QStringLiteral("guide/README.md"));
        // The Home node's own title is "Home", yet the tests expect it under the documentation's
        // title, "Docs". The top-level order here (top, guide, a) also differs from the order
        // expected of the result.
        return DocumentationTree(QUrl::fromLocalFile(dir.path()), QStringLiteral("Docs"),
                                 page(QStringLiteral("index.md"), QStringLiteral("Home")),
                                 {page(QStringLiteral("top.md"), QStringLiteral("Top")), guide, deep});
    }

    LinkIndex index(const DocumentationTree &documentation) const
    {
        // Keyed by page ID. The repeated "Setup" in one page and the same heading in another tell
        // counting per page from counting overall; index.md has nothing but its title and so adds
        // no heading.
        const QHash<QString, QByteArray> sources = {
            {QStringLiteral("guide/install.md"), "# Install\n\n## Setup\n\nText.\n\n## Setup\n\n### Run\n"},
            {QStringLiteral("top.md"), "# Top\n\n## Setup\n"},
            {QStringLiteral("index.md"), "# Home\n"},
        };
        return LinkIndex::make(documentation, sources, [](const QString &) { return true; });
    }

    QTemporaryDir dir;
};

TEST_F(LinkTargetsTest, PagesAreOfferedFromTheCurrentPagesFile)
{
    const DocumentationTree documentation = tree();
    const LinkIndex links = index(documentation);
    const LinkTargets targets = buildLinkTargets(documentation, QStringLiteral("guide/install.md"), &links, {});

    // The order follows the IDs, not the tree or the titles. The current page, guide/install.md,
    // is absent. The location of a page four sections deep drops the second one, B, and a
    // top-level page has an empty location. Destinations start from guide/, so guide/README.md
    // becomes README.md and top.md becomes ../top.md.
    const QList<LinkTargets::Page> expected = {
        {QStringLiteral("a/b/c/d/p.md"), QStringLiteral("Deep"), QStringLiteral("A › C › D"),
         QStringLiteral("../a/b/c/d/p.md")},
        {QStringLiteral("guide"), QStringLiteral("Guide"), QString(), QStringLiteral("README.md")},
        {QStringLiteral("index.md"), QStringLiteral("Docs"), QString(), QStringLiteral("../index.md")},
        {QStringLiteral("top.md"), QStringLiteral("Top"), QString(), QStringLiteral("../top.md")},
    };
    // Has to stop the test on a mismatch, because the loop below indexes both lists up to the
    // expected size.
    ASSERT_EQ(targets.pages.size(), expected.size());
    for (qsizetype n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE(expected[n].id.toStdString());
        EXPECT_EQ(targets.pages[n].id, expected[n].id);
        EXPECT_EQ(targets.pages[n].title, expected[n].title);
        EXPECT_EQ(targets.pages[n].location, expected[n].location);
        EXPECT_EQ(targets.pages[n].destination, expected[n].destination);
    }

    ASSERT_EQ(targets.files.size(), 1);
    EXPECT_EQ(targets.files[0], (LinkTargets::File{QStringLiteral("assets/shot.png"), QStringLiteral("shot.png"),
                                                   QStringLiteral("../assets/shot.png")}));
}

TEST_F(LinkTargetsTest, HeadingsBelowTheTitleAreCountedPerPage)
{
    const DocumentationTree documentation = tree();
    const LinkIndex links = index(documentation);
    const LinkTargets targets = buildLinkTargets(documentation, QStringLiteral("guide/install.md"), &links, {});

    // An empty pageDestination stands for the current page, whose headings are linked by the
    // fragment alone, as "#" and the slug.
    struct Expected
    {
        QString pageID;
        QString text;
        QString pageDestination;
        int ordinal;
        int count;
    };
    // Ordinal and count run over headings of the same text within one page: the two Setups of
    // install.md are 1 of 2 and 2 of 2, while the one in top.md is 1 of 1. The "# Install" and "#
    // Top" titles are not listed.
    const QList<Expected> expected = {
        {QStringLiteral("guide/install.md"), QStringLiteral("Setup"), QString(), 1, 2},
        {QStringLiteral("guide/install.md"), QStringLiteral("Setup"), QString(), 2, 2},
        {QStringLiteral("guide/install.md"), QStringLiteral("Run"), QString(), 1, 1},
        {QStringLiteral("top.md"), QStringLiteral("Setup"), QStringLiteral("../top.md"), 1, 1},
    };
    ASSERT_EQ(targets.headings.size(), expected.size());
    for (qsizetype n = 0; n < expected.size(); ++n) {
        const LinkTargets::Heading &heading = targets.headings[n];
        SCOPED_TRACE(n);
        EXPECT_EQ(heading.pageID, expected[n].pageID);
        EXPECT_EQ(heading.text, expected[n].text);
        EXPECT_FALSE(heading.slug.isEmpty());
        EXPECT_EQ(heading.destination, expected[n].pageDestination + QLatin1Char('#') + heading.slug);
        EXPECT_EQ(heading.ordinal, expected[n].ordinal);
        EXPECT_EQ(heading.count, expected[n].count);
    }
    // With equal slugs, links to the two Setup headings could not be told apart.
    EXPECT_NE(targets.headings[0].slug, targets.headings[1].slug);
}

// Of the five IDs passed, top.md is dropped as the current page and the second guide/install.md as
// a repeat, with the first position kept. gone.md stays although the tree has no such page, so the
// recent list is not checked against the tree.
TEST_F(LinkTargetsTest, RecentPagesOnceEachWithoutTheCurrentPage)
{
    const DocumentationTree documentation = tree();
    const LinkTargets targets = buildLinkTargets(
        documentation, QStringLiteral("top.md"), nullptr,
        {QStringLiteral("guide/install.md"), QStringLiteral("top.md"), QStringLiteral("gone.md"),
         QStringLiteral("guide/install.md"), QStringLiteral("index.md")});

    EXPECT_EQ(targets.recent, (QStringList{QStringLiteral("guide/install.md"), QStringLiteral("gone.md"),
                                           QStringLiteral("index.md")}));
    EXPECT_TRUE(targets.headings.isEmpty()); // no link index
    EXPECT_EQ(targets.pages.size(), 4);
    EXPECT_EQ(targets.files.size(), 1);
}

// With no node for guide/new.md there is no file URL to start from, so the folder guide/ has to
// come from the ID. Nothing is left out as the current page either, which makes five pages instead
// of four.
TEST_F(LinkTargetsTest, APageNotInTheFolderYetWritesFromItsID)
{
    const DocumentationTree documentation = tree();
    const LinkTargets targets = buildLinkTargets(documentation, QStringLiteral("guide/new.md"), nullptr, {});

    ASSERT_EQ(targets.pages.size(), 5);
    EXPECT_EQ(targets.pages[1].id, QStringLiteral("guide"));
    EXPECT_EQ(targets.pages[1].destination, QStringLiteral("README.md"));
    EXPECT_EQ(targets.pages[2].destination, QStringLiteral("install.md"));
}

TEST_F(LinkTargetsTest, AFolderWithoutAttachmentsOffersNoFiles)
{
    // SetUp has created the folder for every test, so it is removed here; the page list must not
    // depend on it.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("assets"))).removeRecursively());
    const LinkTargets targets = buildLinkTargets(tree(), QStringLiteral("top.md"), nullptr, {});
    EXPECT_TRUE(targets.files.isEmpty());
    EXPECT_FALSE(targets.pages.isEmpty());
}

} // namespace
} // namespace Tarvel
