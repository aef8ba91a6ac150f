#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/MarkdownTree.h"
#include "Preview/Render/RenderModel.h"

#include <QElapsedTimer>

#include <QUrl>

#include <benchmark/benchmark.h>

using namespace Tarvel;

namespace {

// A page of `blocks` top-level blocks cycling through the block kinds the render
// model builds, with links, footnote references and web addresses in the text.
QByteArray pageOfBlocks(int blocks, int definitions = 0)
{
    // Each kind ends in a blank line. It closes the block, so that neither the next kind nor the
    // definitions after the last one are drawn into it.
    static const char *const kinds[] = {
        "## Heading with `code`\n\n",
        "A paragraph with *emphasis*, **strong**, a [link](other.md#part) and &amp; entity,\n"
        "a second line with https://example.org/x and a note[^n].\n\n",
        "- first item\n- [ ] a task with [ref]\n  - nested item\n- [x] done\n\n",
        "> A quote that spans\n> two lines.\n\n",
        "> [!NOTE]\n> A callout with **text**.\n\n",
        "| a | b |\n|---|--:|\n| `x` | y |\n\n",
        "```cpp\nint main() { return 0; }\n```\n\n",
        "Text ending in a break\\\nand more ![pic](assets/pic.png) text.\n\n",
    };
    QByteArray page("# Generated page\n\n");
    // Ten blocks are the eight kinds followed by the first two again.
    for (int i = 0; i < blocks; ++i)
        page += kinds[i % std::size(kinds)];
    // The names are ref0, ref1 and so on, while the text refers to plain [ref]. The definitions
    // thus add to what has to be parsed and kept without turning any text into a link.
    for (int i = 0; i < definitions; ++i)
        page += "[ref" + QByteArray::number(i) + "]: target-" + QByteArray::number(i) + ".md\n";
    page += "\n[^n]: The note.\n";
    return page;
}

LinkIndex::Resolution resolve(const QString &destination)
{
    if (destination.startsWith(QLatin1String("http")))
        return {ResolvedLink::Target::external(destination), {}};
    return {ResolvedLink::Target::page(destination), {}};
}

// Builds the same document over and over; it is made once outside the loop, so its making is not
// timed. The perBlock counter is a rate turned over: 1000 blocks in 10 passes taking 2 s are 5000
// blocks per second, shown as 0.0002 s per block.
void runBuild(benchmark::State &state, const QByteArray &page)
{
    const MarkdownDocument document(page);
    // Taken from the document, not from the number asked for, since the title adds a block too.
    const qsizetype blocks = document.blocks().size();
    const QUrl root = QUrl::fromLocalFile(QStringLiteral("/docs"));
    const RenderModel::FileExists exists = [](const QString &) { return true; };
    for (auto _ : state) {
        const QList<RenderBlock> rendered =
            RenderModel::build(document, root, QStringLiteral("page.md"), true, std::nullopt, resolve, exists);
        benchmark::DoNotOptimize(rendered.size());
    }
    state.counters["blocks"] = double(blocks);
    state.counters["bytes"] = double(page.size());
    // Seconds per top-level block: flat across sizes unless the build grows super-linearly.
    state.counters["perBlock"] = benchmark::Counter(double(blocks) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RenderModelBuild(benchmark::State &state)
{
    runBuild(state, pageOfBlocks(int(state.range(0))));
}

// The second argument is the number of reference definitions; set beside the plain build at the
// same block count, it shows what they cost.
void BM_RenderModelBuildWithDefinitions(benchmark::State &state)
{
    runBuild(state, pageOfBlocks(int(state.range(0)), int(state.range(1))));
}

// Pages that once made a render quadratic, and a changelog of 110 KB with 500
// reference definitions. Each iteration also parses the same bytes with the plain
// document-tree layer; "ratio" is render time over that parse time.
QByteArray pathologicalPage(int which)
{
    QByteArray page;
    switch (which) {
    // One address with 100000 closing parentheses behind it, which a link finder must weigh to
    // tell where the address ends.
    case 0: return "http://a.b/" + QByteArray(100000, ')') + "\n";
    // 12500 address beginnings of 8 bytes, 100000 bytes in a single line.
    case 1: return QByteArray("(http://").repeated(12500) + "\n";
    case 2: return QByteArray("&amp;").repeated(25000) + "\n";
    // The blank lines make 20000 separate paragraphs, each with a bracket that never closes.
    case 3:
        for (int i = 0; i < 20000; ++i)
            page += "[x\n\n";
        return page;
    // No blank line comes between, so this is one paragraph with 40000 hard breaks. The closing
    // "end" gives the last backslash a line to break before.
    case 4:
        for (int i = 0; i < 40000; ++i)
            page += "line\\\n";
        return page + "end\n";
    case 5:
        for (int i = 0; i < 20000; ++i)
            page += "| a |\n|---|\n\n";
        return page;
    // Entries are added until the page reaches 110000 bytes, well over a thousand of them, so the
    // 500 definitions are each used more than once: entry 512 refers to [i12]. The definitions
    // stand last, after the references to them.
    default:
        for (int i = 0; page.size() < 110000; ++i)
            page += "## 1." + QByteArray::number(i) + "\n\n- Fixed [issue " + QByteArray::number(i) + "][i"
                + QByteArray::number(i % 500) + "] in the parser.\n- Added *more* tests.\n\n";
        for (int i = 0; i < 500; ++i)
            page += "[i" + QByteArray::number(i) + "]: https://example.org/issues/" + QByteArray::number(i) + "\n";
        return page;
    }
}

void BM_RenderAgainstParse(benchmark::State &state)
{
    // Indexed by the benchmark's argument, so the order has to follow the cases of
    // pathologicalPage. A new page needs a case before the default, a name here and a wider range
    // at the registration.
    static const char *const names[] = {"closingParentheses", "openedAddresses", "entities", "bracketParagraphs",
                                        "backslashBrokenParagraph", "tables", "changelog"};
    const QByteArray page = pathologicalPage(int(state.range(0)));
    const MarkdownDocument document(page);
    const QUrl root = QUrl::fromLocalFile(QStringLiteral("/docs"));
    const RenderModel::FileExists exists = [](const QString &) { return true; };
    qint64 parseNs = 0, renderNs = 0;
    for (auto _ : state) {
        // Times the two halves apart, as the benchmark's own figure covers both together. The tree
        // and the blocks live to the end of the pass, so freeing them counts in neither sum.
        QElapsedTimer timer;
        timer.start();
        const MarkdownTree tree = MarkdownTree::parse(page);
        benchmark::DoNotOptimize(tree.root());
        parseNs += timer.nsecsElapsed();
        timer.restart();
        const QList<RenderBlock> rendered =
            RenderModel::build(document, root, QStringLiteral("page.md"), true, std::nullopt, resolve, exists);
        benchmark::DoNotOptimize(rendered.size());
        renderNs += timer.nsecsElapsed();
    }
    state.SetLabel(names[state.range(0)]);
    state.counters["bytes"] = double(page.size());
    // Both sums run over all passes, so this is a ratio of totals, not a mean of ratios.
    state.counters["ratio"] = parseNs > 0 ? double(renderNs) / double(parseNs) : 0;
}

} // namespace

BENCHMARK(BM_RenderModelBuild)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderModelBuildWithDefinitions)->Args({100, 500})->Args({1000, 500})->Unit(benchmark::kMillisecond);

// The range runs over the seven pages, 0 to 6, with two passes for each.
BENCHMARK(BM_RenderAgainstParse)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
