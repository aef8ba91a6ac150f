/*
 * Compares the page model's parse with a plain tree parse and with cmark-gfm called directly, on
 * single large pages and on 8,000 small ones. The benchmarks of one group parse the same bytes,
 * which is what makes their times comparable. As the runs finish, the reporter at the end collects
 * their times by name and prints how many times longer the page model took. It finds its pairs by
 * the benchmark names and labels the times with fixed units, so names, arguments and units have to
 * change together with it.
 */
#include "CommandPages.h"
#include "PageGenerator.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/MarkdownTree.h"

#include <benchmark/benchmark.h>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Tarvel;

// The page model's parse next to the library's plain tree parse of the same bytes.
static void BM_MarkdownDocument(benchmark::State &state)
{
    // The argument is the size asked for; the throughput and the counter use the size the
    // generator returned.
    const QByteArray page = Bench::generatedPage(state.range(0));
    for (auto _ : state) {
        MarkdownDocument document(page);
        benchmark::DoNotOptimize(document.blocks().size());
    }
    state.SetBytesProcessed(state.iterations() * page.size());
    state.counters["bytes"] = double(page.size());
}

// Smart punctuation is switched on here as it is in rawParse, so both do that work too.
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

namespace {

// The library alone with the options and extensions the page model asks for.
void rawParse(const QByteArray &page)
{
    // The comma expression runs the registration once, on the first call, and later calls only
    // check the flag. It has to come before the lookup below, which finds only registered
    // extensions.
    static const bool registered = (cmark_gfm_core_extensions_ensure_registered(), true);
    benchmark::DoNotOptimize(registered);
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_SMART);
    // Extensions must be attached before the parser is fed, since they take part in reading the
    // blocks.
    for (const char *name : {"table", "strikethrough", "autolink", "tasklist", "tagfilter"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser, page.constData(), size_t(page.size()));
    // Finishing hands the tree to the caller, separate from the parser, so both are freed below.
    // Their release is part of the measured time, as the document's destruction is in
    // BM_MarkdownDocument.
    cmark_node *document = cmark_parser_finish(parser);
    benchmark::DoNotOptimize(document);
    cmark_parser_free(parser);
    cmark_node_free(document);
}

// Generated on the first call and kept, so both small-page benchmarks parse the same pages and the
// generation stays outside their loops.
const QList<QByteArray> &commandPages()
{
    static const QList<QByteArray> pages = [] {
        QList<QByteArray> list;
        for (int number = 0; number < 8000; ++number)
            list.append(Bench::CommandPages::page(number));
        return list;
    }();
    return pages;
}

qint64 totalBytes(const QList<QByteArray> &pages)
{
    qint64 total = 0;
    for (const QByteArray &page : pages)
        total += page.size();
    return total;
}

} // namespace

static void BM_RawCmarkParse(benchmark::State &state)
{
    const QByteArray page = Bench::generatedPage(state.range(0));
    for (auto _ : state)
        rawParse(page);
    state.SetBytesProcessed(state.iterations() * page.size());
    state.counters["bytes"] = double(page.size());
}

// 8,000 small pages one by one, as a folder's indexing parses them.
static void BM_CommandPagesDocument(benchmark::State &state)
{
    const QList<QByteArray> &pages = commandPages();
    for (auto _ : state) {
        for (const QByteArray &page : pages) {
            MarkdownDocument document(page);
            benchmark::DoNotOptimize(document.blocks().size());
        }
    }
    state.counters["pages"] = double(pages.size());
    state.counters["bytes"] = double(totalBytes(pages));
}

static void BM_CommandPagesRawCmark(benchmark::State &state)
{
    const QList<QByteArray> &pages = commandPages();
    for (auto _ : state) {
        for (const QByteArray &page : pages)
            rawParse(page);
    }
    state.counters["pages"] = double(pages.size());
    state.counters["bytes"] = double(totalBytes(pages));
}

// These two have no argument, so their names contain no slash; RatioReporter tells them from the
// sized runs by that. Their times are printed with a fixed "ms".
BENCHMARK(BM_CommandPagesDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandPagesRawCmark)->Unit(benchmark::kMillisecond);
// The sizes and the unit must match those of BM_MarkdownDocument: the reporter pairs the runs by
// the argument in the name and prints both times as "us".
BENCHMARK(BM_RawCmarkParse)->Arg(30 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkdownDocument)->Arg(30 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTreeParse)->Arg(30 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);

namespace {

// Prints the usual table, then the page model's time over the plain parse per size.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Splits a name at its first slash: BM_RawCmarkParse/30720 is stored under size 30720, then
    // under BM_RawCmarkParse. A repeated run with the same name replaces the earlier time.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos)
                m_pages[name] = run.GetAdjustedRealTime();
            else
                m_times[name.substr(slash + 1)][name.substr(0, slash)] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The sizes are text and sort as text, so 1048576 is printed before 30720.
        for (const auto &[size, times] : m_times) {
            const auto model = times.find("BM_MarkdownDocument");
            const auto raw = times.find("BM_RawCmarkParse");
            // A benchmark filter can leave out either side, in which case the line is skipped; the
            // last test prevents a division by zero.
            if (model != times.end() && raw != times.end() && raw->second > 0)
                std::printf("page of %s bytes: MarkdownDocument %.0f us, raw cmark-gfm %.0f us, ratio %.2f\n",
                            size.c_str(), model->second, raw->second, model->second / raw->second);
        }
        const auto model = m_pages.find("BM_CommandPagesDocument");
        const auto raw = m_pages.find("BM_CommandPagesRawCmark");
        if (model != m_pages.end() && raw != m_pages.end() && raw->second > 0)
            std::printf("8,000 small pages one by one: MarkdownDocument %.1f ms, raw cmark-gfm %.1f ms, ratio %.2f\n",
                        model->second, raw->second, model->second / raw->second);
    }

private:
    // Keyed by the size part of the name, then by the benchmark's name, so both sides of a ratio
    // sit in one inner map.
    std::map<std::string, std::map<std::string, double>> m_times;
    std::map<std::string, double> m_pages;
};

} // namespace

// A main of its own is needed to pass in the reporter, which must outlive the run that calls it.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
