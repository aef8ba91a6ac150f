#include "Tarvel/Sidebar/SidebarOutlineState.h"

#include <QUrl>

#include <benchmark/benchmark.h>

using namespace Tarvel;

namespace {

// 100 top-level sections of 9 subsections of 10 pages: 10,000 nodes.
DocumentationTree largeTree(const QString &titleSuffix = {})
{
    QList<TreeNode> top;
    for (int s = 0; s < 100; ++s) {
        TreeNode section;
        section.kind = TreeNode::Kind::section;
        section.id = QStringLiteral("s%1").arg(s);
        section.title = QStringLiteral("Section %1").arg(s);
        for (int u = 0; u < 9; ++u) {
            TreeNode sub;
            sub.kind = TreeNode::Kind::section;
            sub.id = QStringLiteral("%1/u%2").arg(section.id).arg(u);
            sub.title = QStringLiteral("Part %1.%2").arg(s).arg(u);
            for (int p = 0; p < 10; ++p) {
                TreeNode page;
                page.id = QStringLiteral("%1/p%2.md").arg(sub.id).arg(p);
                page.title = QStringLiteral("Page %1.%2.%3%4").arg(s).arg(u).arg(p).arg(titleSuffix);
                page.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/") + page.id);
                sub.children.append(page);
            }
            section.children.append(sub);
        }
        top.append(section);
    }
    TreeNode home;
    home.id = QStringLiteral("README.md");
    home.title = QStringLiteral("Home");
    home.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/README.md"));
    return DocumentationTree(QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("Docs"), home, top);
}

// Every section open: the worst case for restoring the expansion.
QSet<QString> everySection(const DocumentationTree &tree)
{
    QSet<QString> ids;
    for (const TreeNode &section : tree.children()) {
        ids.insert(section.id);
        for (const TreeNode &sub : section.children)
            ids.insert(sub.id);
    }
    return ids;
}

// The matches of a query typed one more character: every page whose id has `digit`
// as its last page number, about a tenth of the pages.
SidebarFilter filterFor(const DocumentationTree &tree, int keystroke)
{
    SidebarFilter filter;
    filter.query = QStringLiteral("page %1").arg(keystroke);
    const QString tail = QStringLiteral("p%1.md").arg(keystroke % 10);
    for (const TreeNode &section : tree.children())
        for (const TreeNode &sub : section.children)
            for (const TreeNode &page : sub.children)
                if (page.id.endsWith(tail))
                    filter.matches.insert(page.id, FilterMatch::title);
    return filter;
}

// A changed tree: the full reset of the rows, then the expansion restored by id.
void BM_SidebarResetWithExpansion(benchmark::State &state)
{
    const DocumentationTree trees[] = {largeTree(), largeTree(QStringLiteral(" (edited)"))};
    const QSet<QString> expanded = everySection(trees[0]);
    SidebarOutlineState outline;
    SidebarInputs inputs;
    int turn = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        inputs.tree = trees[turn++ % 2];
        const SidebarOutlineState::Update update = outline.update(inputs);
        const QList<const SidebarItem *> open = outline.rowsToExpand(expanded, false);
        outline.expansionApplied(expanded);
        benchmark::DoNotOptimize(update);
        rows = open.size();
    }
    state.counters["nodes"] = double(trees[0].pageCount() + 1000);
    state.counters["expandedRows"] = double(rows);
}
BENCHMARK(BM_SidebarResetWithExpansion)->Unit(benchmark::kMillisecond);

// One filter keystroke: prune the tree to the new matches, rebuild the rows and
// open every kept row.
void BM_SidebarFilterKeystroke(benchmark::State &state)
{
    const DocumentationTree tree = largeTree();
    const SidebarFilter filters[] = {filterFor(tree, 3), filterFor(tree, 4)};
    SidebarOutlineState outline;
    SidebarInputs inputs;
    inputs.tree = tree;
    outline.update(inputs);
    int turn = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        inputs.filter = filters[turn++ % 2];
        outline.update(inputs);
        rows = outline.rowsToExpand({}, false).size();
    }
    state.counters["matches"] = double(filters[0].matches.size());
    state.counters["expandedRows"] = double(rows);
}
BENCHMARK(BM_SidebarFilterKeystroke)->Unit(benchmark::kMillisecond);

// An update that changes nothing structural: one comparison of the inputs.
void BM_SidebarUnchangedUpdate(benchmark::State &state)
{
    SidebarOutlineState outline;
    SidebarInputs inputs;
    inputs.tree = largeTree();
    outline.update(inputs);
    for (auto _ : state)
        benchmark::DoNotOptimize(outline.update(inputs));
}
BENCHMARK(BM_SidebarUnchangedUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
