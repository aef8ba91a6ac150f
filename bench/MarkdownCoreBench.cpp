#include "PageGenerator.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/MarkdownTree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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

namespace {

// Prints the usual table, then the page model's time over the plain parse per size.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            m_times[name.substr(slash + 1)][name.substr(0, slash)] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[size, times] : m_times) {
            const auto model = times.find("BM_MarkdownDocument");
            const auto plain = times.find("BM_PlainTreeParse");
            if (model != times.end() && plain != times.end() && plain->second > 0)
                std::printf("page of %s bytes: MarkdownDocument %.0f us, plain cmark-gfm %.0f us, ratio %.2f\n",
                            size.c_str(), model->second, plain->second, model->second / plain->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
