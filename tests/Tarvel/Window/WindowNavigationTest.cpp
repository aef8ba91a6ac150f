/*
 * Checks how a window's navigation moves between pages: the selection, the back and forward
 * stacks, the expanded folders, the delayed opening from the sidebar, jumps inside a page and
 * pages not yet in the tree. Small trees are built in memory and passed to goBack, goForward,
 * canGoBack or applyTree, so a test simulates a deletion by passing a tree that lacks the page. A
 * history entry pairs a page id with an optional offset, and most expectations turn on whether
 * that offset is set. Time stands still until a test advances the manual scheduler, which makes
 * the delayed opens repeatable.
 */
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Workspace/DocumentationTree.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tarvel;
using Entry = WindowNavigation::HistoryEntry;

namespace {

// The id doubles as title and as path below /docs, so "guide/x.md" gets the file /docs/guide/x.md.
// Tests can then name a page by its id alone.
TreeNode page(const QString &id)
{
    TreeNode node;
    node.id = id;
    node.kind = TreeNode::Kind::page;
    node.title = id;
    node.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/") + id);
    return node;
}

// Without ownPage the fileURL keeps its default, and that marks a folder with no page of its own.
// With it, "owned" points to /docs/owned/README.md.
TreeNode section(const QString &id, QList<TreeNode> children, bool ownPage = false)
{
    TreeNode node;
    node.id = id;
    node.kind = TreeNode::Kind::section;
    node.title = id;
    if (ownPage)
        node.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/") + id + QStringLiteral("/README.md"));
    node.children = std::move(children);
    return node;
}

// The home page is handed over apart from the children, so a test can have a home that is not
// among the top-level nodes.
DocumentationTree treeOf(QList<TreeNode> children, std::optional<TreeNode> home = std::nullopt)
{
    return DocumentationTree(QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("Docs"), home, children);
}

// Member order matters: the scheduler is built on the clock and the navigation on the scheduler,
// so each must be declared after what it uses and is destroyed before it. The tree is not applied
// here; a test that needs it calls applyTree or passes it along.
class Navigation : public testing::Test
{
protected:
    ManualClock clock;
    ManualScheduler scheduler{clock};
    WindowNavigation navigation{WindowNavigation::standardKeyboardOpenDelay, scheduler};
    DocumentationTree tree = treeOf({page("a.md"), page("b.md"), page("c.md"),
                                     section("guide", {page("guide/x.md"), page("guide/deep/y.md")})});
};

TEST_F(Navigation, Navigate_RecordsThePageLeftWithoutPosition)
{
    navigation.navigate(QStringLiteral("a.md"));
    EXPECT_TRUE(navigation.backStack().isEmpty()); // nothing was selected
    navigation.navigate(QStringLiteral("b.md"));
    // Navigating to the page already shown must add nothing, otherwise Back would appear to do
    // nothing once.
    navigation.navigate(QStringLiteral("b.md"));
    EXPECT_EQ(navigation.backStack(), (QList<Entry>{{"a.md", std::nullopt}}));
    // The folders to expand come from the slashes in the id, not from the tree: no tree has been
    // applied, and the fixture places y.md directly under "guide", yet "guide/deep" is expanded
    // too.
    navigation.navigate(QStringLiteral("guide/deep/y.md"));
    EXPECT_EQ(navigation.expanded(), (QSet<QString>{"guide", "guide/deep"}));
    navigation.navigate(std::nullopt);
    EXPECT_FALSE(navigation.selection());
    // The two entries are a.md and b.md. Clearing the selection does not record guide/deep/y.md,
    // the page that was left.
    EXPECT_EQ(navigation.backStack().size(), 2);
}

TEST_F(Navigation, JumpWithoutSelection_DoesNothing)
{
    navigation.jump(QStringLiteral("x"), 10, 5, true);
    EXPECT_TRUE(navigation.backStack().isEmpty());
    EXPECT_FALSE(navigation.jumpRequest());
    EXPECT_EQ(navigation.jumpCount(), 0);
}

TEST_F(Navigation, BackFromAJumpInsideThePage_ReturnsToTheRecordedPosition)
{
    navigation.navigate(QStringLiteral("a.md"));
    // The third argument is the offset being left and goes to the back stack; 400 is the target
    // and goes into the request.
    navigation.jump(QStringLiteral("intro"), 400, std::nullopt, true);
    EXPECT_EQ(navigation.backStack(), (QList<Entry>{{"a.md", 0}})); // unknown position counts as 0
    EXPECT_EQ(navigation.jumpRequest(), (WindowNavigation::JumpRequest{1, "a.md", QString("intro"), 400, true, true}));

    EXPECT_TRUE(navigation.canGoBack(tree)); // the page shown counts
    // The entry {a.md, 0} names the page already shown, so going back becomes a new jump request,
    // with id 2 and offset 0, instead of a change of selection. The offset passed in, 380, is what
    // Forward will return to.
    navigation.goBack(tree, 380);
    EXPECT_EQ(navigation.jumpRequest(), (WindowNavigation::JumpRequest{2, "a.md", std::nullopt, 0, false, false}));
    EXPECT_EQ(navigation.forwardStack(), (QList<Entry>{{"a.md", 380}}));

    // Mirror of the step back: 380 is taken from the forward stack as the jump target, and the 0
    // passed in goes onto the back stack.
    navigation.goForward(tree, 0);
    EXPECT_EQ(navigation.jumpRequest()->sourceOffset, 380);
    EXPECT_EQ(navigation.backStack(), (QList<Entry>{{"a.md", 0}}));
}

TEST_F(Navigation, BackToAnotherPage_RecordsTheCurrentPageWithoutPosition)
{
    navigation.navigate(QStringLiteral("a.md"));
    navigation.navigate(QStringLiteral("b.md"));
    // The 77 is dropped because the step leads to a different page, so b.md is stored without an
    // offset. The entry for a.md has none either, hence no jump request.
    navigation.goBack(tree, 77);
    EXPECT_EQ(navigation.selection(), QStringLiteral("a.md"));
    EXPECT_EQ(navigation.forwardStack(), (QList<Entry>{{"b.md", std::nullopt}}));
    EXPECT_FALSE(navigation.jumpRequest());
}

// History over deleted pages: each row builds a back stack by navigating through
// `visited`, deletes pages from the tree, then goes back.
struct DeletedCase
{
    // Becomes part of the test name through the generator at the end of the suite, so GoogleTest
    // requires it to be unique and made of ASCII letters, digits and underscores.
    const char *name;
    QStringList visited;
    QStringList deleted;
    std::optional<QString> expectedSelection;
    QStringList expectedBack;
    // Read before goBack runs, because that call removes stale entries and so changes the stack
    // being asked about.
    bool canGoBackBefore;
};

class HistoryOverDeletedPages : public testing::TestWithParam<DeletedCase>
{
};

TEST_P(HistoryOverDeletedPages, SkipsAndDropsStaleEntries)
{
    const DeletedCase &row = GetParam();
    WindowNavigation navigation;
    // No tree has been applied at this point, so pages that are about to be missing still enter
    // the history like the others.
    for (const QString &id : row.visited)
        navigation.navigate(id);
    QList<TreeNode> nodes;
    for (const char *id : {"a.md", "b.md", "c.md", "d.md"}) {
        if (!row.deleted.contains(id))
            nodes.append(page(id));
    }
    const DocumentationTree tree = treeOf(nodes);
    EXPECT_EQ(navigation.canGoBack(tree), row.canGoBackBefore);
    navigation.goBack(tree, std::nullopt);
    EXPECT_EQ(navigation.selection(), row.expectedSelection);
    QStringList back;
    for (const Entry &entry : navigation.backStack())
        back.append(entry.page);
    EXPECT_EQ(back, row.expectedBack);
}

// In the first row the stack is a, b, c with d shown: c is missing and dropped, b opens, a
// remains. In the second row both entries are missing, so the stack empties while d stays
// selected, and canGoBack already says false beforehand.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryOverDeletedPages,
    testing::Values(DeletedCase{"NewestDeleted_SkipsToOlder", {"a.md", "b.md", "c.md", "d.md"}, {"c.md"}, "b.md",
                                {"a.md"}, true},
                    DeletedCase{"EveryEntryDeleted_EmptiesStackOnly", {"a.md", "b.md", "d.md"}, {"a.md", "b.md"},
                                "d.md", {}, false},
                    DeletedCase{"NothingDeleted_StepsOnce", {"a.md", "b.md", "c.md"}, {}, "b.md", {"a.md"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Navigation, DeletedSelection_FallsBackToNewestExistingBackEntryWithoutTouchingStacks)
{
    navigation.applyTree(tree);
    navigation.navigate(QStringLiteral("b.md"));
    navigation.navigate(QStringLiteral("c.md"));
    const QList<Entry> before = navigation.backStack();
    // The first applyTree selected a.md, so the stack is now a, b with c shown. As c is gone, b is
    // selected, but it is not popped: it is then both the current page and the newest entry.
    navigation.applyTree(treeOf({page("a.md"), page("b.md")}));
    EXPECT_EQ(navigation.selection(), QStringLiteral("b.md"));
    EXPECT_EQ(navigation.backStack(), before);
}

TEST_F(Navigation, SelectedUntitledPageOfTheWindow_StaysSelectedWhenTheTreeChanges)
{
    navigation.applyTree(tree);
    navigation.navigate(QStringLiteral("b.md"));
    const QString untitled = QStringLiteral("new-page:1");
    navigation.addNewPage({untitled, QString(), std::nullopt, QStringLiteral("Docs")});
    navigation.navigate(untitled);
    // The new tree does not contain "new-page:1" either. The selection survives because its id is
    // still in the list of new pages.
    navigation.applyTree(treeOf({page("a.md"), page("b.md")}));
    EXPECT_EQ(navigation.selection(), untitled);
    // Once it is no longer pending, a page the tree lacks is left as any other.
    navigation.removeNewPage(untitled);
    navigation.applyTree(treeOf({page("a.md"), page("b.md")}));
    EXPECT_EQ(navigation.selection(), QStringLiteral("b.md"));
}

TEST_F(Navigation, DeletedSelectionWithoutHistory_GoesHomeAndRecordsTheVanishedPage)
{
    navigation.navigate(QStringLiteral("c.md"));
    TreeNode home = page(QStringLiteral("README.md"));
    // The back stack is empty, so the home page is the next choice. Unlike the fallback to a back
    // entry, this one records the vanished c.md.
    navigation.applyTree(treeOf({page("a.md")}, home));
    EXPECT_EQ(navigation.selection(), QStringLiteral("README.md"));
    EXPECT_EQ(navigation.backStack(), (QList<Entry>{{"c.md", std::nullopt}}));
    navigation.navigate(QStringLiteral("a.md"));
    navigation.navigate(QStringLiteral("README.md"));
    // An empty tree has no home and none of the pages in the back stack, so nothing is left to
    // select.
    navigation.applyTree(treeOf({}));
    EXPECT_FALSE(navigation.selection());
}

TEST_F(Navigation, FirstTree_OpensFirstTopLevelNodeAndExpandsFoldersWithoutOwnPage)
{
    // Each node tests one condition for initial expansion: "empty" has no children, "owned" has
    // its own page, and "open/inner" is not at the top level. That leaves "open". The first node
    // is selected even though it is a section without a page.
    const DocumentationTree first = treeOf({section("empty", {}), section("owned", {page("owned/p.md")}, true),
                                            section("open", {section("open/inner", {page("open/inner/q.md")})}),
                                            page("z.md")});
    navigation.applyTree(first);
    EXPECT_EQ(navigation.expanded(), (QSet<QString>{"open"}));
    EXPECT_EQ(navigation.selection(), QStringLiteral("empty"));

    // Later trees only prune the expansion.
    navigation.setExpanded({"open", "open/inner", "gone"});
    navigation.applyTree(first);
    EXPECT_EQ(navigation.expanded(), (QSet<QString>{"open", "open/inner"}));
}

TEST_F(Navigation, KeyboardWalkFasterThanTheDelay_OpensOnlyTheLastRow)
{
    navigation.navigate(QStringLiteral("a.md"));
    // Created after the first navigate, so the count covers the sidebar walk alone.
    QSignalSpy selection(&navigation, &WindowNavigation::selectionChanged);
    for (const char *id : {"b.md", "c.md", "guide/x.md"}) {
        navigation.openFromSidebar(id, true);
        // Stops one unit short of the delay. Each further key press replaces the pending open and
        // restarts the wait, so b.md and c.md never open and never reach the history.
        scheduler.advance(WindowNavigation::standardKeyboardOpenDelay - 1);
    }
    EXPECT_EQ(selection.count(), 0);
    scheduler.advance(1);
    EXPECT_EQ(navigation.selection(), QStringLiteral("guide/x.md"));
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(navigation.backStack(), (QList<Entry>{{"a.md", std::nullopt}}));
    EXPECT_FALSE(navigation.hasPendingOpen());
}

TEST_F(Navigation, ClickDuringAKeyboardWalk_OpensAtOnceAndCancelsThePendingOpen)
{
    navigation.openFromSidebar(QStringLiteral("b.md"), true);
    scheduler.advance(100);
    navigation.openFromSidebar(QStringLiteral("c.md"), false);
    EXPECT_EQ(navigation.selection(), QStringLiteral("c.md"));
    // Runs far past the keyboard delay: if the click had left the open of b.md pending, it would
    // now replace c.md.
    scheduler.advance(1000);
    EXPECT_EQ(navigation.selection(), QStringLiteral("c.md"));
}

// The inner scope destroys the navigation while its scheduler lives on. Advancing past the 300
// delay would run a leftover callback against a dead object.
TEST(NavigationLifetime, PendingOpen_OfAGoneNavigation_DoesNothing)
{
    ManualClock clock;
    ManualScheduler scheduler(clock);
    {
        WindowNavigation navigation(300, scheduler);
        navigation.openFromSidebar(QStringLiteral("a.md"), true);
    }
    scheduler.advance(1000);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// The history is a.md at 42, a.md without offset, then dir/a.md. Renaming keeps offsets and order,
// and dir/a.md stays although it ends in the old name. The pending new page with the old id is
// removed, not renamed.
TEST_F(Navigation, Rename_ReplacesExactMatchesOnly)
{
    navigation.navigate(QStringLiteral("a.md"));
    navigation.jump(std::nullopt, 10, 42, false);
    navigation.navigate(QStringLiteral("dir/a.md"));
    navigation.navigate(QStringLiteral("a.md"));
    navigation.addNewPage({QStringLiteral("a.md"), {}, {}, QStringLiteral("Docs")});
    navigation.pageRenamed(QStringLiteral("a.md"), QStringLiteral("b.md"));
    EXPECT_EQ(navigation.selection(), QStringLiteral("b.md"));
    EXPECT_EQ(navigation.backStack(), (QList<Entry>{{"b.md", 42}, {"b.md", std::nullopt}, {"dir/a.md", std::nullopt}}));
    EXPECT_TRUE(navigation.newPages().isEmpty());
}

TEST_F(Navigation, JumpHandled_ClearsOnlyThatRequest)
{
    navigation.navigate(QStringLiteral("a.md"));
    navigation.jump(std::nullopt, 10, 0, false);
    navigation.jump(std::nullopt, 20, 0, false);
    // The second jump has replaced the first and carries id 2. A late report for request 1 must
    // not discard it before it has been carried out.
    navigation.jumpHandled(1);
    ASSERT_TRUE(navigation.jumpRequest());
    EXPECT_EQ(navigation.jumpRequest()->id, 2);
    navigation.jumpHandled(2);
    EXPECT_FALSE(navigation.jumpRequest());
}

TEST_F(Navigation, NewPages_FirstMatchWinsAndRemovalTakesAll)
{
    const WindowNavigation::NewPage first{QStringLiteral("new-page:1"), {}, {}, QStringLiteral("Docs")};
    const WindowNavigation::NewPage other{QStringLiteral("new-page:2"), QStringLiteral("guide"),
                                          QStringLiteral("guide"), QStringLiteral("Guide")};
    // Same id with different content: adding it is allowed, lookup returns the earlier one, and
    // removal by id takes both, leaving just the other page.
    WindowNavigation::NewPage again = first;
    again.section = QStringLiteral("Later");
    navigation.addNewPage(first);
    navigation.addNewPage(other);
    navigation.addNewPage(again);
    EXPECT_EQ(navigation.newPageWithID(first.id), first);
    EXPECT_FALSE(navigation.newPageWithID(std::nullopt));
    navigation.removeNewPage(first.id);
    EXPECT_EQ(navigation.newPages(), (QList<WindowNavigation::NewPage>{other}));
}

TEST_F(Navigation, RevealSelection_ExpandsAncestorsAndRaisesTheCounter)
{
    QSignalSpy reveal(&navigation, &WindowNavigation::revealRequestChanged);
    // With no selection there is nothing to reveal, so neither the counter nor the signal moves.
    navigation.revealSelection();
    EXPECT_EQ(reveal.count(), 0);
    navigation.setSelection(QStringLiteral("guide/deep/y.md"));
    EXPECT_TRUE(navigation.expanded().isEmpty()); // a direct write expands nothing
    // Repairs what setSelection leaves out: the ancestors are expanded now, and the counter goes
    // from 0 to 1, so a view can notice the request though the selection is unchanged.
    navigation.revealSelection();
    EXPECT_EQ(navigation.revealRequest(), 1);
    EXPECT_EQ(navigation.expanded(), (QSet<QString>{"guide", "guide/deep"}));
}

} // namespace
