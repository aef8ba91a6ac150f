#include "PageGenerator.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/MarkdownTree.h"

#include <benchmark/benchmark.h>

using namespace Tarvel;

// The page model's parse next to the library's plain tree parse of the same bytes.
static void BM_MarkdownDocument(benchmark::State &state)
{
    const QByteArray page = Bench::generatedPage(state.range(0));
    for (auto _ : state) {
        MarkdownDocument document(page);
        benchmark::DoNotOptimize(document.blocks().size());
    }
    state.SetBytesProcessed(state.iterations() * page.size());
    state.counters["bytes"] = double(page.size());
}

static void BM_PlainTreeParse(benchmark::State &state)
{
    const QByteArray page = Bench::generatedPage(state.range(0));
    for (auto _ : state) {
        MarkdownTree tree = MarkdownTree::parse(page, {.smartPunctuation = true});
        benchmark::DoNotOptimize(tree.root());
    }
    state.SetBytesProcessed(state.iterations() * page.size());
    state.counters["bytes"] = double(page.size());
}

BENCHMARK(BM_MarkdownDocument)->Arg(30 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTreeParse)->Arg(30 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
