/*
 * Checks DocumentationTree as a value: finding nodes by id, mapping files to ids, comparing trees
 * and copying them. The trees are assembled by hand from small helpers, and the file URLs name
 * paths under /docs that the tests never create. Several tests ask for lookups before they copy,
 * change or compare a tree, because results found earlier must not show in a changed copy or in a
 * comparison. The last test asks for lookups from several threads at once.
 */
#include "Workspace/DocumentationTree.h"

#include "WorkspaceTestSupport.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Tarvel;

namespace {

const QUrl root = QUrl::fromLocalFile(QStringLiteral("/docs"));

// Joins the path as text without tidying it, so a composed or decomposed spelling reaches the URL
// unchanged.
QUrl file(const QString &path)
{
    return QUrl::fromLocalFile(QStringLiteral("/docs/") + path);
}

// The title falls back to the id, and the URL is derived from the id. A test that needs them to
// disagree overwrites the field afterwards.
TreeNode page(const QString &id, const QString &title = {})
{
    return TreeNode{id, TreeNode::Kind::page, title.isEmpty() ? id : title, file(id), {}, {}};
}

// Without a section page the section is a mere folder: it can be found by id but has no file of
// its own.
TreeNode section(const QString &id, QList<TreeNode> children, std::optional<QUrl> sectionPage = {})
{
    return TreeNode{id, TreeNode::Kind::section, id, sectionPage, children, {}};
}

// Holds five pages: README.md as home, intro.md, guide/setup.md, guide/deep/a.md, and the guide
// section through its own README. The section guide/deep has no page and doesn't count.
DocumentationTree sampleTree()
{
    return DocumentationTree(
        root, QStringLiteral("Docs"), page(QStringLiteral("README.md"), QStringLiteral("Home")),
        {page(QStringLiteral("intro.md")),
         section(QStringLiteral("guide"),
                 {page(QStringLiteral("guide/setup.md")),
                  section(QStringLiteral("guide/deep"), {page(QStringLiteral("guide/deep/a.md"))})},
                 file(QStringLiteral("guide/README.md")))});
}

} // namespace

TEST(DocumentationTree, NodeFindsHomeChildrenAndNothingForUnknownIds)
{
    const DocumentationTree tree = sampleTree();
    ASSERT_TRUE(tree.node(QStringLiteral("README.md")));
    EXPECT_EQ(tree.node(QStringLiteral("README.md"))->title, QStringLiteral("Home"));
    ASSERT_TRUE(tree.node(QStringLiteral("guide/deep/a.md")));
    // These are the direct children, setup.md and the deep section; a.md lies one level further
    // down.
    EXPECT_EQ(tree.node(QStringLiteral("guide"))->children.size(), 2);
    EXPECT_FALSE(tree.node(QStringLiteral("guide/missing.md")));
    // Letter case matters in ids: the section is called guide.
    EXPECT_FALSE(tree.node(QStringLiteral("Guide")));
    EXPECT_EQ(tree.pageCount(), 5);
}

TEST(DocumentationTree, EmptyTreeHasNoPagesNodesOrFiles)
{
    const DocumentationTree tree(root, QStringLiteral("Docs"), std::nullopt, {});
    EXPECT_EQ(tree.pageCount(), 0);
    // An empty id must find nothing, even where there is no home page.
    EXPECT_FALSE(tree.node(QString()));
    EXPECT_TRUE(tree.fileTable().isEmpty());
}

TEST(DocumentationTree, SharedIdFindsFirstInPreOrderAndSharedFileFindsLast)
{
    // Home and a top-level page share an id and a file; a deep node precedes a later
    // top-level node of the same id.
    TreeNode laterHome = page(QStringLiteral("README.md"), QStringLiteral("Not home"));
    TreeNode deep = page(QStringLiteral("x.md"), QStringLiteral("deep"));
    TreeNode shallow = page(QStringLiteral("x.md"), QStringLiteral("shallow"));
    // This node keeps the file x.md but gets another id, so that the file table shows which of the
    // nodes sharing the file was used.
    shallow.id = QStringLiteral("x-copy.md");
    shallow.fileURL = file(QStringLiteral("x.md"));
    // In pre-order the nodes are home, s, deep, laterHome, top and shallow. Depth doesn't matter,
    // just the position in this walk.
    const DocumentationTree tree(root, QStringLiteral("Docs"),
                                 page(QStringLiteral("README.md"), QStringLiteral("Home")),
                                 {section(QStringLiteral("s"), {deep}), laterHome,
                                  page(QStringLiteral("x.md"), QStringLiteral("top")), shallow});
    EXPECT_EQ(tree.node(QStringLiteral("README.md"))->title, QStringLiteral("Home"));
    // The node titled deep lies inside s, which comes before the top-level node with the same id,
    // so it is found first.
    EXPECT_EQ(tree.node(QStringLiteral("x.md"))->title, QStringLiteral("deep"));
    // The nodes deep, top and shallow all point at x.md. A later one replaces an earlier one in
    // the table, which leaves the id of shallow.
    EXPECT_EQ(tree.fileTable().value(QStringLiteral("x.md")), QStringLiteral("x-copy.md"));
}

TEST(DocumentationTree, IdsCompareByCanonicalEquivalence)
{
    // The same visible name in two spellings: here the accented letter is one code point, below it
    // is a plain e followed by a combining accent.
    const QString composed = QStringLiteral("caf\u00e9.md");
    const QString decomposed = QStringLiteral("cafe\u0301.md");
    const DocumentationTree tree(root, QStringLiteral("Docs"), std::nullopt, {page(composed)});
    ASSERT_TRUE(tree.node(decomposed));
    // The node found keeps the spelling it was built with, not the one that was asked for.
    EXPECT_EQ(tree.node(decomposed)->id, composed);

    // Ids and titles compare canonically; URLs compare by their text.
    TreeNode decomposedNode = page(decomposed, composed);
    // With the URL set back to the composed spelling, the id is the one thing that differs from
    // the first tree, and that difference doesn't count.
    decomposedNode.fileURL = file(composed);
    EXPECT_EQ(tree, DocumentationTree(root, QStringLiteral("Docs"), std::nullopt, {decomposedNode}));
    // Now the URL differs in its text as well, which is enough to make the trees unequal.
    decomposedNode.fileURL = file(decomposed);
    EXPECT_NE(tree, DocumentationTree(root, QStringLiteral("Docs"), std::nullopt, {decomposedNode}));
}

TEST(DocumentationTree, FileTableSkipsSectionsWithoutPageAndStandardisesPaths)
{
    TreeNode dotted = page(QStringLiteral("a/b.md"));
    // Tidied up, this is /docs/a/b.md: the dot goes, and x is undone by the two dots after it.
    dotted.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/a/./x/../b.md"));
    TreeNode outside = page(QStringLiteral("outside.md"));
    // Starts with the root's path but resolves to /elsewhere/outside.md, so the check has to come
    // after the path is tidied.
    outside.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/../elsewhere/outside.md"));
    TreeNode sibling = page(QStringLiteral("sibling.md"));
    // Shares the leading text /docs with the root without lying inside it; a plain prefix check
    // would let it in.
    sibling.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs-other/sibling.md"));
    const DocumentationTree tree(root, QStringLiteral("Docs"), std::nullopt,
                                 {section(QStringLiteral("a"), {dotted}), outside, sibling});
    const DocumentationTree::FileTable table = tree.fileTable();
    // Just a/b.md remains: the section has no page, and the other two files lie outside the root.
    EXPECT_EQ(table.size(), 1);
    EXPECT_EQ(table.value(QStringLiteral("a/b.md")), QStringLiteral("a/b.md"));
    // The count goes by nodes, so pages outside the root are included although the table leaves
    // them out.
    EXPECT_EQ(tree.pageCount(), 3);

    // A root given with "." segments is standardised the same way.
    const DocumentationTree dottedRoot(QUrl::fromLocalFile(QStringLiteral("/docs/./")), QStringLiteral("Docs"),
                                       std::nullopt, {page(QStringLiteral("p.md"))});
    EXPECT_EQ(dottedRoot.fileTable().value(QStringLiteral("p.md")), QStringLiteral("p.md"));
}

TEST(DocumentationTree, WritingChildrenGivesTheCopyItsOwnLookup)
{
    const DocumentationTree original = sampleTree();
    // Asking the original first makes sure that whatever it remembers for lookups exists before
    // the copy is taken.
    ASSERT_TRUE(original.node(QStringLiteral("intro.md")));
    ASSERT_TRUE(original.fileTable().contains(QStringLiteral("intro.md")));

    DocumentationTree copy = original;
    // The copy must answer from its new children, while the original still finds intro.md and
    // knows nothing of other.md.
    copy.setChildren({page(QStringLiteral("other.md"))});
    EXPECT_TRUE(copy.node(QStringLiteral("other.md")));
    EXPECT_FALSE(copy.node(QStringLiteral("intro.md")));
    EXPECT_FALSE(copy.fileTable().contains(QStringLiteral("intro.md")));
    EXPECT_TRUE(original.node(QStringLiteral("intro.md")));
    EXPECT_FALSE(original.node(QStringLiteral("other.md")));

    DocumentationTree renamed = original;
    // The display name plays no part in lookups, so the pages are still found, but it does count
    // in a comparison.
    renamed.setDisplayName(QStringLiteral("Renamed"));
    EXPECT_TRUE(renamed.node(QStringLiteral("intro.md")));
    EXPECT_NE(renamed, original);

    DocumentationTree withoutHome = original;
    // Home is part of the lookup too, so removing it has to take its id away from this copy.
    withoutHome.setHome(std::nullopt);
    EXPECT_FALSE(withoutHome.node(QStringLiteral("README.md")));
    EXPECT_TRUE(original.node(QStringLiteral("README.md")));
}

TEST(DocumentationTree, EqualityIgnoresLookupsButNotFailureTexts)
{
    const DocumentationTree built = sampleTree();
    // The results are dropped on purpose: the calls are there so that one side of the comparison
    // has been used for lookups and the other has not.
    built.node(QStringLiteral("intro.md"));
    built.fileTable();
    EXPECT_EQ(built, sampleTree());

    // Builds trees that differ in nothing but the text of the failure.
    auto failing = [](const QString &message) {
        TreeNode node = page(QStringLiteral("p.md"));
        node.status = TreeNode::Status::unreadableBecause(TreeNode::UnreadableReason::failed(message));
        return DocumentationTree(root, QStringLiteral("Docs"), std::nullopt, {node});
    };
    EXPECT_NE(failing(QStringLiteral("Input/output error")), failing(QStringLiteral("No such file")));
    EXPECT_EQ(failing(QStringLiteral("x")), failing(QStringLiteral("x")));
}

TEST(DocumentationTree, ConcurrentLookupsOnSharedCopiesAgree)
{
    QList<TreeNode> children;
    for (int i = 0; i < 500; ++i)
        children.append(page(QStringLiteral("p%1.md").arg(i)));
    const DocumentationTree tree(root, QStringLiteral("Docs"), std::nullopt, children);
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 8; ++t) {
        // Each thread gets its own copy of the tree, and no lookup has been made beforehand, so
        // the first ones happen at the same time. The counter is shared by reference, which holds
        // because the threads are joined before it goes away.
        threads.emplace_back([tree, t, &found] {
            // Thread t takes t, t + 8, t + 16 and so on, so the eight threads visit each of the
            // 500 ids exactly once and the count must come to 500.
            for (int i = t; i < 500; i += 8) {
                const QString id = QStringLiteral("p%1.md").arg(i);
                if (tree.node(id) && tree.fileTable().value(id) == id)
                    ++found;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(found.load(), 500);
}
