/*
 * Times how long a real sidebar widget takes to show a changed tree and a changed filter, painting
 * included. Each benchmark builds its trees or filters, the navigation and a shown view before the
 * timed loop. The loop then swaps between two prepared inputs, so that consecutive passes differ,
 * hands one to the view and runs the event loop before the pass ends. The view's page rules are a
 * stub that gives empty or false answers, and the custom main runs the registered benchmarks
 * through the widget runner.
 */
#include "Platform/Scheduler.h"
#include "Tarvel/Sidebar/SidebarPageRules.h"
#include "Tarvel/Sidebar/View/SidebarView.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QUrl>

#include <benchmark/benchmark.h>

using namespace Tarvel;

namespace {

// 100 top-level sections of 9 subsections of 10 pages: 10,000 nodes.
DocumentationTree largeTree(const QString &titleSuffix = {})
{
    // The suffix goes into page titles only. Ids stay the same, as in "s3/u2/p7.md", so an
    // expansion set taken from one tree also fits its edited twin.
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
    // There is no home page, so the total is exactly 100 + 900 + 9,000 nodes.
    return DocumentationTree(QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("Docs"), std::nullopt, top);
}

class NoRules final : public SidebarPageRules
{
public:
    std::optional<Subject> subject(const QString &, const DocumentationTree &) const override { return {}; }
    bool canHaveChildPages(const QString &, const DocumentationTree &) const override { return false; }
    QStringList folderOrder(const QString &, const DocumentationTree &) const override { return {}; }
    std::optional<QString> pageUnavailableReason(const QString &, const DocumentationTree &,
                                                 const QString &) const override
    {
        return {};
    }
    std::optional<QString> sectionPageToggleUnavailableReason(const QString &,
                                                              const DocumentationTree &) const override
    {
        return {};
    }
    std::optional<QString> moveUnavailableReason(const QString &, const DocumentationTree &) const override
    {
        return {};
    }
};

SidebarFilter filterFor(const DocumentationTree &tree, int digit)
{
    SidebarFilter filter;
    filter.query = QStringLiteral("page %1").arg(digit);
    // Pages are numbered 0 to 9 within a subsection, so a digit of 3 gives "p3.md" and matches one
    // page in each of the 900 subsections. A number above 9 would match nothing.
    const QString tail = QStringLiteral("p%1.md").arg(digit);
    for (const TreeNode &section : tree.children())
        for (const TreeNode &sub : section.children)
            for (const TreeNode &page : sub.children)
                if (page.id.endsWith(tail))
                    filter.matches.insert(page.id, FilterMatch::title);
    return filter;
}

// A changed tree reaching the view: model reset, then every section reopened by id.
void BM_SidebarViewResetWithExpansion(benchmark::State &state)
{
    const DocumentationTree trees[] = {largeTree(), largeTree(QStringLiteral(" (edited)"))};
    WindowNavigation navigation;
    // Holds 1,000 ids: 100 sections and their 900 subsections.
    QSet<QString> expanded;
    for (const TreeNode &section : trees[0].children()) {
        expanded.insert(section.id);
        for (const TreeNode &sub : section.children)
            expanded.insert(sub.id);
    }
    navigation.setExpanded(expanded);
    // Declared before the view, as the navigation is, so both are destroyed after it.
    NoRules rules;
    SidebarView view(navigation, rules);
    view.resize(280, 800);
    view.show();
    SidebarInputs inputs;
    int turn = 0;
    for (auto _ : state) {
        inputs.tree = trees[turn++ % 2];
        view.setInputs(inputs);
        QApplication::processEvents(); // layout and paint of the visible rows
    }
    state.counters["nodes"] = 10000;
}
BENCHMARK(BM_SidebarViewResetWithExpansion)->Unit(benchmark::kMillisecond);

// One filter keystroke reaching the view: pruned rows, reset, all opened, painted.
void BM_SidebarViewFilterKeystroke(benchmark::State &state)
{
    const DocumentationTree tree = largeTree();
    const SidebarFilter filters[] = {filterFor(tree, 3), filterFor(tree, 4)};
    WindowNavigation navigation;
    NoRules rules;
    SidebarView view(navigation, rules);
    view.resize(280, 800);
    view.show();
    SidebarInputs inputs;
    inputs.tree = tree;
    // The unfiltered tree goes in before timing starts, so the passes change only the filter.
    view.setInputs(inputs);
    int turn = 0;
    for (auto _ : state) {
        // The two filters share no page: one keeps the pages ending in 3, the other those ending
        // in 4.
        inputs.filter = filters[turn++ % 2];
        view.setInputs(inputs);
        QApplication::processEvents();
    }
    // Both filters match 900 pages, so the first one's count holds for every pass.
    state.counters["matches"] = double(filters[0].matches.size());
}
BENCHMARK(BM_SidebarViewFilterKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The benchmarks create widgets, which need a live QApplication, so a plain BENCHMARK_MAIN()
    // would not do here.
    return Tarvel::Bench::runWithWidgets(argc, argv);
}
