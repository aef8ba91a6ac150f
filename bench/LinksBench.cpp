/*
 * Measures three jobs on generated pages full of links: reading the link facts out of page bytes,
 * building the index from those facts, and planning the edits for a renamed page. Page ids, links,
 * tree and assets are all computed from page numbers, so the parts agree without touching the
 * disk. The index build loads its facts before the loop, while the loading benchmark times that
 * step alone.
 */
#include "Workspace/LinkIndex.h"
#include "Workspace/LinkRewritePlanner.h"

#include <QSet>

#include <benchmark/benchmark.h>

using namespace Tarvel;

namespace {

// The tree puts page p under section p % sectionCount, and pagePath names the folder by the same
// rule; the two have to stay in step.
constexpr int sectionCount = 100;
const QString root = QStringLiteral("/bench/docs");

// Accepts numbers beyond the last page and wraps them: with 10,000 pages, 12345 becomes
// section-45/page-2345.md. The section comes from the unwrapped number, so pages must be a
// multiple of sectionCount for the result to name an existing page.
QString pagePath(int page, int pages)
{
    return QStringLiteral("section-%1/page-%2.md").arg(page % sectionCount).arg(page % pages);
}

// Ten links: six to other pages (four with a heading), two images, a missing page
// and a web address.
QByteArray generatedLinkPage(int page, int pages)
{
    QByteArray bytes = QStringLiteral("# Page %1\n\n## Setup\n\nSome text.\n\n## Usage\n\n").arg(page).toUtf8();
    for (int k = 1; k <= 6; ++k) {
        // The multipliers spread the targets over the sections, and pagePath wraps large numbers.
        // Page 0 links to pages 13, 26, 39, 52, 65 and 78.
        const QString target = pagePath(page * 7 + k * 13, pages);
        bytes += QStringLiteral("See [page %1](../%2%3) for more.\n").arg(k).arg(target, k <= 4 ? u"#usage"_qs : QString()).toUtf8();
    }
    // The remainder matches the 50 shots that generatedAssets knows, so both images exist.
    bytes += QStringLiteral("\n![shot](../assets/shot-%1.png) ![logo](/assets/logo.png)\n").arg(page % 50).toUtf8();
    bytes += "[gone](gone.md) and [web](https://example.com/docs).\n";
    return bytes;
}

// All sections are created first, so that a page can find its parent by index alone.
DocumentationTree generatedTree(int pages)
{
    QList<TreeNode> sections;
    for (int s = 0; s < sectionCount; ++s) {
        TreeNode section;
        section.id = QStringLiteral("section-%1").arg(s);
        section.kind = TreeNode::Kind::section;
        sections.append(section);
    }
    for (int p = 0; p < pages; ++p) {
        TreeNode page;
        page.id = pagePath(p, pages);
        page.fileURL = QUrl::fromLocalFile(root + u'/' + page.id);
        sections[p % sectionCount].children.append(page);
    }
    return DocumentationTree(QUrl::fromLocalFile(root), u"docs"_qs, std::nullopt, sections);
}

// The returned function holds its own copy of the set, so it stays valid after this call and
// answers from memory.
LinkIndex::FileExists generatedAssets()
{
    QSet<QString> files{u"assets/logo.png"_qs};
    for (int i = 0; i < 50; ++i)
        files.insert(QStringLiteral("assets/shot-%1.png").arg(i));
    return [files](const QString &path) { return files.contains(path); };
}

// Each loader keeps only two numbers and generates its page when called. The text of 10,000 pages
// is thus never held here, but its generation counts in whatever time the loading takes.
QList<std::pair<QString, LinkIndex::Loader>> generatedLoaders(int pages)
{
    QList<std::pair<QString, LinkIndex::Loader>> loaders;
    for (int p = 0; p < pages; ++p)
        loaders.append({pagePath(p, pages), [p, pages] { return std::optional<QByteArray>(generatedLinkPage(p, pages)); }});
    return loaders;
}

qsizetype linkCount(const LinkIndex::FactsByID &facts)
{
    qsizetype links = 0;
    for (const LinkIndex::PageFacts &page : facts)
        links += page.links.size();
    return links;
}

// An iteration covers the build, one query for the first page's broken links and the release of
// the index.
void BM_LinkIndexBuild(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const DocumentationTree tree = generatedTree(pages);
    const LinkIndex::FactsByID facts = LinkIndex::loadFacts(generatedLoaders(pages));
    const LinkIndex::FileExists exists = generatedAssets();
    qsizetype broken = 0;
    for (auto _ : state) {
        const LinkIndex index = LinkIndex::build(tree, facts, exists);
        broken = index.brokenLinks(pagePath(0, pages)).size();
        benchmark::DoNotOptimize(broken);
    }
    state.counters["pages"] = pages;
    state.counters["links"] = double(linkCount(facts));
    state.counters["brokenOnFirstPage"] = double(broken);
}

// The loaders run inside the loop, so the time includes generating the bytes as well as extracting
// the links.
void BM_LinkIndexLoadFacts(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const auto loaders = generatedLoaders(pages);
    qsizetype links = 0;
    for (auto _ : state) {
        links = linkCount(LinkIndex::loadFacts(loaders));
        benchmark::DoNotOptimize(links);
    }
    state.counters["pages"] = pages;
    state.counters["links"] = double(links);
}

void BM_PlanRenameOfLinkedPage(benchmark::State &state)
{
    const int linkingPages = int(state.range(0));
    QMap<QString, QByteArray> pages;
    pages.insert(u"guide/target.md"_qs, "# Target\n\n## Usage\n\n[back](../notes/page-0.md)\n");
    for (int p = 0; p < linkingPages; ++p) {
        // The generated links lead to section folders, away from the moved page. The lines added
        // next reach it twice: by an inline link with a heading and by a reference definition.
        QByteArray bytes = generatedLinkPage(p, linkingPages);
        bytes += "\nThe [target](../guide/target.md#usage) and [again][t].\n\n[t]: </guide/target.md>\n";
        pages.insert(QStringLiteral("notes/page-%1.md").arg(p), bytes);
    }
    const QList<LinkRewritePlanner::Move> moves{{u"guide/target.md"_qs, u"guide/renamed target.md"_qs}};
    qsizetype edits = 0;
    for (auto _ : state) {
        const LinkRewritePlanner::Plan plan = LinkRewritePlanner::plan(moves, pages);
        // Reset for each plan, so the counter shows the edits of one plan instead of a sum over
        // the iterations.
        edits = 0;
        for (const auto &pageEdits : plan.edits)
            edits += pageEdits.size();
        benchmark::DoNotOptimize(edits);
    }
    state.counters["pages"] = double(pages.size());
    state.counters["edits"] = double(edits);
}

} // namespace

BENCHMARK(BM_LinkIndexBuild)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkIndexLoadFacts)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanRenameOfLinkedPage)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
