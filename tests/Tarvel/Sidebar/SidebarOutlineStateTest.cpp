/*
 * Checks how the sidebar decides between rebuilding its rows, repainting a few of them and doing
 * nothing. Each test feeds SidebarInputs to one SidebarOutlineState through update(), changes a
 * field and updates again, so every expectation depends on the calls before it. After a rebuild
 * the caller asks needsExpansion(), opens what rowsToExpand() lists and reports back through
 * expansionApplied().
 */
#include "SidebarTestSupport.h"
#include "Tarvel/Sidebar/SidebarOutlineState.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::SidebarTest;

namespace {

DocumentationTree fixture()
{
    return treeOf({section(QStringLiteral("guide"),
                           {page(QStringLiteral("guide/setup.md")),
                            section(QStringLiteral("guide/part"), {page(QStringLiteral("guide/part/p.md"))})}),
                   page(QStringLiteral("notes.md"))},
                  page(QStringLiteral("README.md")));
}

// Dereferences the lookup, so the tree passed in must contain notes.md.
SidebarInputs inputs(const DocumentationTree &tree)
{
    SidebarInputs result;
    result.tree = tree;
    result.starred = {*tree.node(QStringLiteral("notes.md"))};
    return result;
}

// Keeps the order of the rows, which lets the tests check that parents come before their children.
QStringList ids(const QList<const SidebarItem *> &items)
{
    QStringList result;
    for (const SidebarItem *item : items)
        result.append(item->id);
    return result;
}

} // namespace

TEST(SidebarOutlineState, RebuildsOnlyForTreeStarredOrFileNameChanges)
{
    SidebarOutlineState state;
    SidebarInputs in = inputs(fixture());
    EXPECT_TRUE(state.update(in).rebuilt);
    // Kept to compare addresses: the same pointer after the next update shows that the row object
    // itself survived. It is not used once the rows are rebuilt.
    const SidebarItem *before = state.rows().item(QStringLiteral("notes.md"));
    in.unavailableReason = QStringLiteral("gone");
    EXPECT_FALSE(state.update(in).rebuilt);
    EXPECT_EQ(state.rows().item(QStringLiteral("notes.md")), before);

    in.showsFileNames = true;
    EXPECT_TRUE(state.update(in).rebuilt);
    in.starred.prepend(*in.tree.node(QStringLiteral("guide/setup.md")));
    EXPECT_TRUE(state.update(in).rebuilt);
    EXPECT_EQ(state.rows().starredGroup()->children[0]->pageID, QStringLiteral("guide/setup.md"));
    // The same two pages in another order, so comparing them as a set would miss this change.
    std::swap(in.starred[0], in.starred[1]);
    EXPECT_TRUE(state.update(in).rebuilt) << "a new starred order rebuilds";
    in.showsFileNames = false;
    EXPECT_TRUE(state.update(in).rebuilt);

    DocumentationTree renamed = fixture();
    TreeNode notes = page(QStringLiteral("notes.md"), QStringLiteral("Notes"));
    QList<TreeNode> children = renamed.children();
    // Index 1 is notes.md, after the guide section. The starred list is left alone, so the new
    // title in the tree is the only change.
    children[1] = notes;
    renamed.setChildren(children);
    in.tree = renamed;
    EXPECT_TRUE(state.update(in).rebuilt);
    EXPECT_EQ(state.rows().item(QStringLiteral("notes.md"))->title, QStringLiteral("Notes"));
    EXPECT_FALSE(state.update(in).rebuilt);
}

TEST(SidebarOutlineState, ConflictChangesRepaintOnlyTheChangedPages)
{
    SidebarOutlineState state;
    SidebarInputs in = inputs(fixture());
    in.changedOnDisk = {QStringLiteral("guide/setup.md")};
    state.update(in);
    in.changedOnDisk = {QStringLiteral("notes.md")};
    const SidebarOutlineState::Update update = state.update(in);
    EXPECT_FALSE(update.rebuilt);
    EXPECT_EQ(update.repaint, (QSet<QString>{QStringLiteral("guide/setup.md"), QStringLiteral("notes.md")}));
    EXPECT_TRUE(state.update(in).repaint.isEmpty());
}

TEST(SidebarOutlineState, ExpansionIsReappliedByIdAfterARebuild)
{
    SidebarOutlineState state;
    SidebarInputs in = inputs(fixture());
    const QSet<QString> expanded{QStringLiteral("guide/part")}; // its parent stays closed
    state.update(in);
    ASSERT_TRUE(state.needsExpansion(expanded));
    // guide/part is left out because its parent guide is not in the set. The two groups are listed
    // although the set does not name them.
    EXPECT_EQ(ids(state.rowsToExpand(expanded, false)), (QStringList{SidebarIDs::starred(), SidebarIDs::pages()}));
    const QSet<QString> both{QStringLiteral("guide"), QStringLiteral("guide/part")};
    // With true as the second argument the Starred group is left out. Parents are listed before
    // their children.
    EXPECT_EQ(ids(state.rowsToExpand(both, true)),
              (QStringList{SidebarIDs::pages(), QStringLiteral("guide"), QStringLiteral("guide/part")}));
    // From here needsExpansion() compares against this set, so asking for a different one is true
    // again.
    state.expansionApplied(both);
    EXPECT_FALSE(state.needsExpansion(both));
    EXPECT_TRUE(state.needsExpansion(expanded));

    // Any change that rebuilds would do here. The rebuild drops the record of what was applied, so
    // the same set is needed again.
    in.showsFileNames = true;
    state.update(in);
    EXPECT_TRUE(state.needsExpansion(both)) << "rebuilt rows come back collapsed";
}

TEST(SidebarOutlineState, FilterShowsPrunedRowsAndClearingItRestoresTheTree)
{
    SidebarOutlineState state;
    SidebarInputs in = inputs(fixture());
    const QSet<QString> expanded{QStringLiteral("guide")};
    state.update(in);
    // Recorded before filtering, so that the check after the filter is cleared shows the expansion
    // really has to be applied anew.
    state.expansionApplied(expanded);

    // One match deep in the tree keeps only its ancestors guide and guide/part. The Starred group,
    // notes.md and Home all go.
    in.filter = SidebarFilter{QStringLiteral("p"), {{QStringLiteral("guide/part/p.md"), FilterMatch::text}}};
    EXPECT_TRUE(state.update(in).rebuilt);
    EXPECT_EQ(state.rows().starredGroup(), nullptr);
    EXPECT_FALSE(state.needsExpansion({})) << "the saved expansion is not applied while filtering";
    // The saved set is empty, yet the path down to the match is opened so that it can be seen.
    EXPECT_EQ(ids(state.rowsToExpand({}, true)),
              (QStringList{SidebarIDs::pages(), QStringLiteral("guide"), QStringLiteral("guide/part")}));
    EXPECT_EQ(state.rows().item(QStringLiteral("notes.md")), nullptr);
    EXPECT_EQ(state.rows().item(QStringLiteral("README.md")), nullptr);
    ASSERT_TRUE(state.lastTree());
    // lastTree() is the pruned tree while a filter is on: guide is its only child.
    EXPECT_EQ(state.lastTree()->children().size(), 1);
    EXPECT_FALSE(state.update(in).rebuilt) << "the same filter on the same tree shows the same rows";

    in.filter->query = QStringLiteral("nothing");
    in.filter->matches.clear();
    EXPECT_TRUE(state.update(in).rebuilt);
    // With no matches the Pages group itself remains, just without children.
    EXPECT_TRUE(state.rows().pagesGroup()->children.isEmpty());

    in.filter.reset();
    EXPECT_TRUE(state.update(in).rebuilt);
    ASSERT_NE(state.rows().starredGroup(), nullptr);
    EXPECT_TRUE(state.needsExpansion(expanded));
    // With the filter gone the full input tree is shown again, no longer the pruned one.
    EXPECT_EQ(*state.lastTree(), in.tree);
}
