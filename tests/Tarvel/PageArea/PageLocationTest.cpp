/*
 * Checks where a page sits in the documentation: its breadcrumbs, location title, siblings and,
 * for a section without a page, the index of its children. The trees are built in memory from
 * made-up paths, so nothing is read from disk. PageLocation::build turns an ID and a tree into a
 * location, or into nothing for an unknown ID, and crumbTarget goes the other way, from a
 * breadcrumb to the ID it opens.
 */
#include "Tarvel/PageArea/PageLocation.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Crumb = PageLocation::Crumb;

TreeNode page(const QString &id, const QString &title)
{
    TreeNode node;
    node.id = id;
    node.title = title;
    node.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/") + id);
    return node;
}

// The title is the last part of the ID in capitals, so "a/b" becomes "B". No file URL is set,
// which makes it a section without a page of its own.
TreeNode section(const QString &id, const QList<TreeNode> &children)
{
    TreeNode node;
    node.id = id;
    node.kind = TreeNode::Kind::section;
    node.title = id.section(QLatin1Char('/'), -1).toUpper();
    node.children = children;
    return node;
}

// Sections a, a/b, … a/b/c/d/e, each holding a page "p.md" and the next section.
DocumentationTree deepTree()
{
    const QStringList names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                               QStringLiteral("e")};
    std::optional<TreeNode> inner;
    // Built from the innermost section outwards, because a node holds its children by value and
    // each section must be complete before its parent copies it. At depth 3 the ID is "a/b/c" and
    // its page is "a/b/c/p.md", titled "P3".
    for (qsizetype depth = names.size(); depth >= 1; --depth) {
        const QString id = names.first(depth).join(QLatin1Char('/'));
        QList<TreeNode> children{page(id + QStringLiteral("/p.md"), QStringLiteral("P") + QString::number(depth))};
        // Empty only in the first round, so the deepest section, a/b/c/d/e, holds just its page.
        if (inner)
            children.append(*inner);
        inner = section(id, children);
    }
    return DocumentationTree(QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("Docs"),
                             page(QStringLiteral("index.md"), QStringLiteral("Index")),
                             {page(QStringLiteral("top.md"), QStringLiteral("Top")), *inner});
}

// Repeats the title rule of section() above; the two have to change together or the expected
// crumbs no longer match the tree.
Crumb sectionCrumb(const QString &id)
{
    return Crumb::section(id, id.section(QLatin1Char('/'), -1).toUpper());
}

TEST(PageLocationTest, BreadcrumbsShortenLongTrails)
{
    const DocumentationTree tree = deepTree();
    const Crumb docs = Crumb::documentation(QStringLiteral("Docs"));
    struct Case
    {
        const char *name;
        QString id;
        QList<Crumb> crumbs;
        QString locationTitle;
    };
    // Up to three sections are shown in full. Beyond that the first and the last two stay and a
    // single ellipsis replaces the rest: B at four deep, B and C at five. The location title is
    // that of the innermost section, or the documentation's at the top level.
    const Case cases[] = {
        {"top level", QStringLiteral("top.md"), {docs}, QStringLiteral("Docs")},
        {"three deep", QStringLiteral("a/b/c/p.md"),
         {docs, sectionCrumb(QStringLiteral("a")), sectionCrumb(QStringLiteral("a/b")),
          sectionCrumb(QStringLiteral("a/b/c"))},
         QStringLiteral("C")},
        {"four deep", QStringLiteral("a/b/c/d/p.md"),
         {docs, sectionCrumb(QStringLiteral("a")), Crumb::ellipsis(), sectionCrumb(QStringLiteral("a/b/c")),
          sectionCrumb(QStringLiteral("a/b/c/d"))},
         QStringLiteral("D")},
        {"five deep", QStringLiteral("a/b/c/d/e/p.md"),
         {docs, sectionCrumb(QStringLiteral("a")), Crumb::ellipsis(), sectionCrumb(QStringLiteral("a/b/c/d")),
          sectionCrumb(QStringLiteral("a/b/c/d/e"))},
         QStringLiteral("E")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<PageLocation> location = PageLocation::build(test.id, tree);
        ASSERT_TRUE(location.has_value());
        EXPECT_EQ(location->breadcrumbs, test.crumbs);
        EXPECT_EQ(location->locationTitle, test.locationTitle);
        EXPECT_FALSE(location->isHome);
        EXPECT_FALSE(location->index.has_value());
        // The siblings include the page itself.
        EXPECT_TRUE(std::any_of(location->siblings.begin(), location->siblings.end(),
                                [&](const TreeNode &node) { return node.id == test.id; }));
    }
}

TEST(PageLocationTest, HomeUnknownPagesAndSectionsWithoutAPage)
{
    const DocumentationTree tree = deepTree();

    const auto home = PageLocation::build(QStringLiteral("index.md"), tree);
    ASSERT_TRUE(home.has_value());
    EXPECT_TRUE(home->isHome);
    EXPECT_TRUE(home->breadcrumbs.isEmpty());
    // The Home node is titled "Index" in the tree, but its location takes the documentation's
    // title.
    EXPECT_EQ(home->title, QStringLiteral("Docs"));

    // The section a exists, but an ID that is not in the tree gives no location even when its
    // parent is.
    EXPECT_FALSE(PageLocation::build(QStringLiteral("a/missing.md"), tree).has_value());

    const auto folder = PageLocation::build(QStringLiteral("a/b"), tree);
    ASSERT_TRUE(folder.has_value());
    ASSERT_TRUE(folder->index.has_value());
    // The children of a/b are its page and the section a/b/c. The section itself is not among its
    // own breadcrumbs, which end at its parent, a.
    ASSERT_EQ(folder->index->size(), 2);
    EXPECT_EQ(folder->index->at(0).id, QStringLiteral("a/b/p.md"));
    EXPECT_EQ(folder->breadcrumbs, (QList<Crumb>{Crumb::documentation(QStringLiteral("Docs")),
                                                 sectionCrumb(QStringLiteral("a"))}));
}

TEST(PageLocationTest, AncestorsSkipEmptyComponents)
{
    EXPECT_EQ(pageAncestorIDs(QStringLiteral("guide/setup/install.md")),
              (QStringList{QStringLiteral("guide"), QStringLiteral("guide/setup")}));
    // The empty part between the slashes adds no ancestor, so the result is just "a", without a
    // second entry for the doubled slash. The last part is the page itself and is never listed.
    EXPECT_EQ(pageAncestorIDs(QStringLiteral("a//b.md")), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(pageAncestorIDs(QStringLiteral("top.md")).isEmpty());
}

TEST(PageLocationTest, CrumbTargets)
{
    const DocumentationTree withHome = deepTree();
    const DocumentationTree withoutHome(QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("Docs"),
                                        std::nullopt, {page(QStringLiteral("top.md"), QStringLiteral("Top"))});
    const DocumentationTree empty(QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("Docs"),
                                  std::nullopt, {});
    // The cases hold their trees by reference, so the three trees above must be declared first and
    // outlive the array.
    const struct
    {
        const char *name;
        Crumb crumb;
        const DocumentationTree &tree;
        std::optional<QString> expected;
    } cases[] = {
        {"section", sectionCrumb(QStringLiteral("a/b")), withHome, QStringLiteral("a/b")},
        {"documentation with Home", Crumb::documentation(QStringLiteral("Docs")), withHome, QStringLiteral("index.md")},
        {"documentation without Home", Crumb::documentation(QStringLiteral("Docs")), withoutHome,
         QStringLiteral("top.md")},
        {"documentation of an empty tree", Crumb::documentation(QStringLiteral("Docs")), empty, std::nullopt},
        {"ellipsis", Crumb::ellipsis(), withHome, std::nullopt},
    };
    for (const auto &test : cases)
        EXPECT_EQ(PageLocation::crumbTarget(test.crumb, test.tree), test.expected) << test.name;
}

} // namespace
} // namespace Tarvel
