/*
 * Checks how a documentation tree is turned into sidebar rows, how a filter prunes that tree and
 * how deep rows are indented. The row tests build SidebarRows from a tree, a list of starred nodes
 * and a flag for showing file names, then follow the links between items and look items up by id.
 * A starred page has two rows, one in each group, which share a page id but not a row id. The
 * filter test works on the tree itself, before rows are made from it.
 */
#include "SidebarTestSupport.h"
#include "Tarvel/Sidebar/SidebarIndent.h"
#include "Tarvel/Sidebar/SidebarRows.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::SidebarTest;

namespace {

// Home, an unlisted page (title from its file name), an untitled section without a
// page of its own, a section with a README, and a nested page.
DocumentationTree fixture()
{
    // "guide/deep" is given no title, so section() titles it with its whole id. The tests below
    // rely on that to tell a title from a folder name.
    TreeNode guide = section(QStringLiteral("guide"),
                             {page(QStringLiteral("guide/setup.md"), QStringLiteral("Setting Up")),
                              section(QStringLiteral("guide/deep"), {page(QStringLiteral("guide/deep/x.md"), QStringLiteral("X"))})},
                             true, QStringLiteral("The Guide"));
    // A section with neither children nor a page, to show that the kind of node makes a row
    // expandable and not the presence of children.
    TreeNode loose = section(QStringLiteral("loose"), {}, false, QStringLiteral("loose"));
    return treeOf({guide, page(QStringLiteral("unlisted.md"), QStringLiteral("unlisted")), loose},
                  page(QStringLiteral("README.md"), QStringLiteral("Welcome")));
}

QStringList titles(const QList<SidebarItem *> &items)
{
    QStringList result;
    for (const SidebarItem *item : items)
        result.append(item->title);
    return result;
}

} // namespace

TEST(SidebarRows, PagesGroupHoldsHomeThenTheTreeInOrder)
{
    const SidebarRows rows(fixture(), {}, false);
    // The starred list is empty, so no Starred group is made and Pages is the only root.
    ASSERT_EQ(rows.root().size(), 1);
    const SidebarItem *pages = rows.pagesGroup();
    EXPECT_EQ(pages->id, SidebarIDs::pages());
    EXPECT_EQ(pages->id.size(), 6);
    EXPECT_TRUE(pages->isGroup);
    // The home node is titled "Welcome", but its row reads "Home" and comes before the children of
    // the tree.
    EXPECT_EQ(titles(pages->children),
              (QStringList{QStringLiteral("Home"), QStringLiteral("The Guide"), QStringLiteral("unlisted"),
                           QStringLiteral("loose")}));
    EXPECT_TRUE(pages->children[0]->isHome);
    const SidebarItem *guide = rows.item(QStringLiteral("guide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(titles(guide->children), (QStringList{QStringLiteral("Setting Up"), QStringLiteral("guide/deep")}));
    EXPECT_EQ(guide->parent, pages);
    // Rows count within the parent, Home included: Home is 0, so The Guide is 1.
    EXPECT_EQ(guide->row, 1);
    const SidebarItem *deep = rows.item(QStringLiteral("guide/deep/x.md"));
    ASSERT_NE(deep, nullptr);
    // Two steps up from x.md: first guide/deep, then guide.
    EXPECT_EQ(deep->parent->parent, guide);
    EXPECT_TRUE(deep->node->children.isEmpty());
    EXPECT_TRUE(rows.item(QStringLiteral("loose"))->isExpandable());
    EXPECT_FALSE(rows.item(QStringLiteral("unlisted.md"))->isExpandable());
    EXPECT_EQ(rows.item(SidebarIDs::pages()), nullptr) << "group rows are not looked up by id";
}

TEST(SidebarRows, TreeWithoutHomeHasNoHomeRow)
{
    const SidebarRows rows(treeOf({page(QStringLiteral("a.md"))}), {}, false);
    ASSERT_EQ(rows.pagesGroup()->children.size(), 1);
    EXPECT_FALSE(rows.pagesGroup()->children[0]->isHome);
    // Without starred pages the group is a null pointer, not an empty group, so callers have to
    // check it.
    EXPECT_EQ(rows.starredGroup(), nullptr);
}

TEST(SidebarRows, StarredGroupComesFirstAndStarredHomeReadsHome)
{
    const DocumentationTree tree = fixture();
    // Starred rows keep the order of this list, so setup.md becomes child 0 and Home child 1.
    const SidebarRows rows(tree, {*tree.node(QStringLiteral("guide/setup.md")), *tree.home()}, false);
    ASSERT_EQ(rows.root().size(), 2);
    const SidebarItem *starred = rows.starredGroup();
    EXPECT_EQ(starred->id, SidebarIDs::starred());
    EXPECT_EQ(rows.pagesGroup()->row, 1);
    ASSERT_EQ(starred->children.size(), 2);
    const SidebarItem *home = starred->children[1];
    // The row id is the group's id, a slash and the page id. The plain page id stays in pageID, so
    // both rows of a page lead to the same page.
    EXPECT_EQ(home->id, SidebarIDs::starred() + QStringLiteral("/README.md"));
    EXPECT_EQ(home->pageID, QStringLiteral("README.md"));
    EXPECT_TRUE(home->isHome);
    EXPECT_TRUE(home->isStarredRow);
    EXPECT_EQ(home->title, QStringLiteral("Home"));
    // Each lookup has to find its own row: the prefixed id gives the starred item, the plain id
    // the one in the tree.
    EXPECT_EQ(rows.item(SidebarIDs::starredRow(QStringLiteral("guide/setup.md"))), starred->children[0]);
    EXPECT_NE(rows.item(QStringLiteral("guide/setup.md")), starred->children[0]);
}

TEST(SidebarRows, FileNamesShowFileAndFolderNames)
{
    const DocumentationTree tree = fixture();
    const SidebarRows rows(tree, {*tree.home()}, true);
    // With file names on, titles come from the last part of the path: "The Guide" becomes "guide"
    // and "guide/deep" becomes "deep". Home is the exception and keeps its name in both groups.
    EXPECT_EQ(rows.item(QStringLiteral("guide"))->title, QStringLiteral("guide"));
    EXPECT_EQ(rows.item(QStringLiteral("guide/setup.md"))->title, QStringLiteral("setup.md"));
    EXPECT_EQ(rows.item(QStringLiteral("guide/deep"))->title, QStringLiteral("deep"));
    EXPECT_EQ(rows.item(QStringLiteral("README.md"))->title, QStringLiteral("Home"));
    EXPECT_EQ(rows.starredGroup()->children[0]->title, QStringLiteral("Home"));
    TreeNode noFile = page(QStringLiteral("x.md"), QStringLiteral("Untitled"));
    // A node without a file has no file name to show, so its title is used even with the flag on.
    noFile.fileURL.reset();
    EXPECT_EQ(SidebarRows::displayTitle(noFile, true), QStringLiteral("Untitled"));
}

TEST(SidebarFilterNodes, KeepsMatchesAndTheirAncestorsOnly)
{
    struct Case
    {
        const char *name;
        QSet<QString> keep;
        QStringList expectedIDs; // pre-order
        bool keepsHome;
    };
    // A match keeps its ancestors but not its descendants: keeping x.md holds on to guide and
    // guide/deep, while keeping guide alone drops its children. Home is stored apart from the
    // children, so it is checked by keepsHome and is missing from the id lists.
    const Case cases[] = {
        {"nothing", {}, {}, false},
        {"deep match keeps its branch", {QStringLiteral("guide/deep/x.md")},
         {QStringLiteral("guide"), QStringLiteral("guide/deep"), QStringLiteral("guide/deep/x.md")}, false},
        {"a matched section keeps no unmatched children", {QStringLiteral("guide")}, {QStringLiteral("guide")}, false},
        {"home and a top page", {QStringLiteral("README.md"), QStringLiteral("unlisted.md")},
         {QStringLiteral("unlisted.md")}, true},
    };
    const DocumentationTree tree = fixture();
    for (const Case &c : cases) {
        const DocumentationTree pruned = filteredTree(tree, c.keep);
        QStringList ids;
        // The lambda takes itself as an argument because it can't name itself while its type is
        // being deduced. Adding the id before descending gives the pre-order of the expected
        // lists.
        auto walk = [&](auto &&self, const QList<TreeNode> &nodes) -> void {
            for (const TreeNode &node : nodes) {
                ids.append(node.id);
                self(self, node.children);
            }
        };
        walk(walk, pruned.children());
        EXPECT_EQ(ids, c.expectedIDs) << c.name;
        EXPECT_EQ(pruned.home().has_value(), c.keepsHome) << c.name;
    }
}

TEST(SidebarIndent, DeepRowsAreCompressed)
{
    // Levels up to 6 add 16 each, so 6 gives 96. Deeper ones add 3: level 20 gives 96 + 14 * 3 =
    // 138. Level 21 would give 141 and is held at the limit of 140.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 16}, {6, 96}, {7, 99}, {8, 102}, {20, 138}, {21, 140}, {30, 140}};
    for (const auto &[level, expected] : cases)
        EXPECT_EQ(SidebarIndent::indentation(level), expected) << "level " << level;
}
