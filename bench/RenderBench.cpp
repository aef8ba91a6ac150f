// Render model and page text next to the library's own parse of the same bytes,
// and page text insertion. Pages: generated 1 MB pages and the Markdown files below
// TARVEL_BENCH_DOCS (default /usr/share/doc/nodejs).

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/MemoryPressure.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/Render/RenderModel.h"
#include "Preview/Session/PageSnapshot.h"

#include <QDirIterator>
#include <QFile>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>

using namespace Tarvel;

namespace {

constexpr qsizetype megabyte = 1024 * 1024;

// Adds whole paragraphs until the size is reached, so the page ends less than one paragraph above
// it. The number makes each paragraph differ from the others.
QByteArray plainPage(qsizetype size)
{
    QByteArray page("# Plain page\n\n");
    for (int i = 0; page.size() < size; ++i) {
        page += "Paragraph " + QByteArray::number(i)
            + " of plain prose that runs on for a while, the way documentation does when it explains\n"
              "a thing at length, with a second line and a few more words to wrap around the page.\n\n";
    }
    return page;
}

// Links of each form, reference links with their definitions at the end, lists,
// task lists and tables.
QByteArray densePage(qsizetype size)
{
    // The references guide, ref1, ref2 and api are defined once, at the end of the page, and every
    // repeat of the section uses them again.
    static const char *const section =
        "## Section with a [link](other.md#part) and `code`\n\n"
        "See [the guide][guide], [Reference one][ref1], [ref2][] and [api] or <https://example.org/a>,\n"
        "then [inline](https://example.org/b \"title\") and ![image](assets/pic.png) with **strong [link](x.md)**.\n\n"
        "- item with [a link](a.md) and [guide]\n- [ ] task with [ref1]\n  - nested [ref2] item\n  - [x] done [api]\n"
        "- last item https://example.org/c\n\n"
        "1. first [one](1.md)\n2. second [two](2.md)\n\n"
        "| Name | Link | Notes |\n|:-----|:----:|------:|\n| a | [guide] | `x` |\n| b | [two](2.md) | *y* |\n"
        "| c | [api] | [ref1] |\n\n";
    QByteArray page("# Dense page\n\n");
    // Leaves some room for the definitions, but the size is only a target: sections are added
    // whole and the definitions follow. A size of 400 or less gives no section at all.
    while (page.size() < size - 400)
        page += section;
    // The sections end in a blank line, which these need, since a definition cannot interrupt a
    // paragraph. The angle brackets allow the space in the destination of ref2.
    page += "[guide]: guide.md \"The guide\"\n[ref1]: one.md\n[ref2]: <two words.md>\n[api]: https://example.org/api\n";
    // Nothing refers to these 40; they only enlarge the set in which references are looked up.
    for (int i = 0; i < 40; ++i)
        page += "[unused" + QByteArray::number(i) + "]: unused-" + QByteArray::number(i) + ".md\n";
    return page;
}

// Collects each file's path relative to the root with its bytes. An empty variable counts as
// unset, files that cannot be opened are left out, and a folder that does not exist gives an empty
// list, so that only the generated pages are measured.
QList<std::pair<std::string, QByteArray>> documentationPages()
{
    const QByteArray configured = qgetenv("TARVEL_BENCH_DOCS");
    const QString root = configured.isEmpty() ? QStringLiteral("/usr/share/doc/nodejs") : QString::fromLocal8Bit(configured);
    QList<std::pair<std::string, QByteArray>> pages;
    QDirIterator it(root, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            pages.append({QDir(root).relativeFilePath(file.fileName()).toStdString(), file.readAll()});
    }
    // The directory iterator promises no order; sorting makes the pages run in the same order each
    // time.
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The library's parse with the extensions and options of the page model.
void rawParse(const QByteArray &bytes)
{
    // The static makes the registration run once per process, on the first call. It has to come
    // before the lookups below, which find only registered extensions.
    static const bool registered = (cmark_gfm_core_extensions_ensure_registered(), true);
    (void)registered;
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_SMART);
    for (const char *name : {"table", "strikethrough", "autolink", "tasklist", "tagfilter"}) {
        // The lookup gives null for a name the library does not know; such an extension is left
        // out.
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    cmark_parser_feed(parser, bytes.constData(), size_t(bytes.size()));
    cmark_node *document = cmark_parser_finish(parser);
    benchmark::DoNotOptimize(document);
    // The finished tree belongs to the caller and is not freed with the parser, so both calls are
    // needed or each pass would leak a page.
    cmark_node_free(document);
    cmark_parser_free(parser);
}

// Goes by the prefix alone and looks at no file, so resolving a link costs next to nothing in the
// render figures.
LinkIndex::Resolution resolve(const QString &destination)
{
    if (destination.startsWith(QLatin1String("http")))
        return {ResolvedLink::Target::external(destination), {}};
    return {ResolvedLink::Target::page(destination), {}};
}

// Fresh render blocks and their page text, as a render of the page does.
qsizetype renderPage(const MarkdownDocument &document)
{
    // The blocks are built anew on each call, with no earlier render to start from. The returned
    // length gives callers a value to hand to DoNotOptimize, which keeps the work from being
    // dropped.
    const QList<RenderBlock> blocks =
        RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true,
                           std::nullopt, resolve, [](const QString &) { return true; });
    return PageTextBuilder::build(blocks, PageStyle{}).string.length();
}

// Registers three benchmarks for one page under the names Raw, Render and Page, a slash and the
// page's name. RatioReporter pairs them by what follows the first slash. The library writes the
// minimum time into that name as well, so the three must share minTime or they would not be
// matched. The bytes are captured by value, since the benchmarks run long after this returns;
// QByteArray shares its data, so the captures do not multiply the page.
void registerPair(const std::string &name, const QByteArray &bytes, double minTime)
{
    benchmark::RegisterBenchmark(("Raw/" + name).c_str(), [bytes](benchmark::State &state) {
        for (auto _ : state)
            rawParse(bytes);
        state.counters["bytes"] = double(bytes.size());
    })->Unit(benchmark::kMicrosecond)->MinTime(minTime);
    // From a page parsed whole, as a page is when it is opened: the render takes the
    // document's tree.
    benchmark::RegisterBenchmark(("Render/" + name).c_str(), [bytes](benchmark::State &state) {
        const MarkdownDocument document = MarkdownDocument::keepingParse(bytes);
        for (auto _ : state)
            benchmark::DoNotOptimize(renderPage(document));
        state.counters["bytes"] = double(bytes.size());
    })->Unit(benchmark::kMicrosecond)->MinTime(minTime);
    // The whole road from the page's bytes: its document, render and page text.
    benchmark::RegisterBenchmark(("Page/" + name).c_str(), [bytes](benchmark::State &state) {
        // The document is made and freed inside the loop, so both count here, unlike in the Render
        // benchmark above.
        for (auto _ : state) {
            const MarkdownDocument document = MarkdownDocument::keepingParse(bytes);
            benchmark::DoNotOptimize(renderPage(document));
        }
        state.counters["bytes"] = double(bytes.size());
    })->Unit(benchmark::kMicrosecond)->MinTime(minTime);
}

// p99 of inserting one typed character into the middle half of a built page text.
void BM_ReplaceCharacters(benchmark::State &state)
{
    const QByteArray bytes = densePage(state.range(0));
    const MarkdownDocument document(bytes);
    const QList<RenderBlock> blocks =
        RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true,
                           std::nullopt, resolve, [](const QString &) { return true; });
    AttributedText text = PageTextBuilder::build(blocks, PageStyle{}).string;
    // The character takes the attributes found in the middle of the text and is used for every
    // insertion.
    const AttributedText typed(QStringLiteral("x"), text.attributesAt(text.length() / 2));
    std::vector<double> times;
    qsizetype step = 0;
    for (auto _ : state) {
        // Steps by 7919 characters and wraps within the middle half, so that successive insertions
        // lie far apart. With 80000 characters the first three go to 20000, 27919 and 35838. The
        // length is read anew each time, because the insertions stay and the text grows by one
        // character per pass.
        const qsizetype at = text.length() / 4 + (step++ * 7919) % (text.length() / 2);
        // Each insertion is clocked by itself, since the library reports only a mean and the 99th
        // percentile needs the single times.
        const auto start = std::chrono::steady_clock::now();
        text.replaceCharacters(at, 0, typed);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The percentile is read by position, so the times must be in order: of 400 values it takes
    // index 396, the fourth largest but one higher only by three. An empty list gives 0.
    std::sort(times.begin(), times.end());
    state.counters["p99_ms"] = times.empty() ? 0 : times[std::min(times.size() - 1, times.size() * 99 / 100)];
    state.counters["characters"] = double(text.length());
}

// A page like the launch benchmark's (scripts/bench-launch): sections of styled
// prose with links, a task list and a table, about `size` bytes.
QByteArray launchPage(qsizetype size)
{
    // Each link points at the heading of its own section. The three sentences have no line break
    // between them and form one paragraph.
    QByteArray page("# A long page\n\n");
    for (int n = 1; page.size() < size; ++n) {
        const QByteArray number = QByteArray::number(n);
        page += "## Section " + number + "\n\n";
        for (int i = 0; i < 3; ++i)
            page += "Paragraph " + number + " with **bold**, *italic*, `code` and a [link](#section-" + number + "). ";
        page += "\n\n- one\n- two\n- [ ] three\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n";
    }
    return page;
}

// Asks glibc's allocator for the bytes now in use, so memory freed but kept by the allocator does
// not count. The difference between two readings is what the code between them still holds.
double heapMiB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Heap held by one shown page of about 1 MB: its document, render blocks and page
// text (a render snapshot), and the copy of the page text the edit cycle shows.
void BM_HeldMemory(benchmark::State &state)
{
    const QByteArray bytes = launchPage(megabyte);
    PageRenderSettings settings;
    settings.root = QUrl::fromLocalFile(QStringLiteral("/docs"));
    settings.pageFile = QStringLiteral("page.md");
    settings.offersTitleLine = true;
    settings.resolve = resolve;
    settings.fileExists = [](const QString &) { return true; };
    for (auto _ : state) {
        // Hands free memory back to the system before the first reading.
        malloc_trim(0);
        const double start = heapMiB();
        // Each stage's result stays alive until the last reading, so the differences add up.
        // Readings of 10, 14, 20, 23 and 24 MiB would give 4 for the document, 6 for the blocks, 3
        // for the page text, 1 for the copy and 14 in total. Freeing a result in between would
        // distort every later figure.
        auto document = std::make_shared<const MarkdownDocument>(bytes, true);
        const double parsed = heapMiB();
        const QList<RenderBlock> blocks =
            RenderModel::build(*document, settings.root, settings.pageFile, true, std::nullopt, resolve,
                               settings.fileExists);
        const double rendered = heapMiB();
        const PageTextBlocks text = PageTextUpdate::build(blocks, settings.style);
        const double built = heapMiB();
        // Has to be a copy and not a reference, as its cost is what copyMiB reports. Storage the
        // copy shares with the original does not show up there.
        const PageText shown = text.text;
        const double copied = heapMiB();
        // Plain assignments: a further pass would overwrite these figures, not average them.
        state.counters["documentMiB"] = parsed - start;
        state.counters["blocksMiB"] = rendered - parsed;
        state.counters["pageTextMiB"] = built - rendered;
        state.counters["copyMiB"] = copied - built;
        state.counters["totalMiB"] = copied - start;
        benchmark::DoNotOptimize(shown.string.length());
    }
}

// One paragraph of `lines` hard line breaks, written with a backslash (0) or with
// two trailing spaces (1). perLine stays flat across sizes while the render is linear.
void BM_HardBreakParagraph(benchmark::State &state)
{
    const qsizetype lines = state.range(0);
    const QByteArray ending = state.range(1) == 0 ? QByteArray("\\\n") : QByteArray("  \n");
    QByteArray bytes;
    // No blank line comes between the lines, so they all belong to one paragraph.
    for (qsizetype i = 0; i < lines; ++i)
        bytes += "line " + QByteArray::number(i) + ending;
    // A hard break needs a line after it; at the end of a paragraph the last ending would not be
    // one.
    bytes += "end\n";
    const MarkdownDocument document(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(renderPage(document));
    // The rate is turned over into seconds per line: 5000 lines in 2 passes taking 0.1 s give 10
    // microseconds.
    state.counters["perLine"] = benchmark::Counter(double(lines) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Prints the usual table, then each render's time over the raw parse of its page.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Files each time under the page and then the kind. The split is at the first slash because
    // document paths contain slashes too: Render/docs:a/b.md becomes page docs:a/b.md and kind
    // Render. Other benchmarks with arguments land in the map as well, but report() passes over
    // them for lack of a Raw time.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash != std::string::npos)
                m_times[name.substr(slash + 1)][name.substr(0, slash)] = run.GetAdjustedRealTime();
        }
    }
    // The ratios wait until all runs are over, as a page's raw and render times arrive in separate
    // reports.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        report("Render", "render + page text");
        report("Page", "document + render + page text");
    }

private:
    // Prints one line for each generated page, but gathers the pages named docs: into a single
    // summary, as there may be many.
    void report(const std::string &kind, const char *what) const
    {
        std::vector<double> documentation;
        for (const auto &[page, times] : m_times) {
            const auto raw = times.find("Raw");
            const auto measured = times.find(kind);
            // A benchmark filter can leave out one side of a pair; such a page is skipped, and so
            // is a raw time that cannot be divided by.
            if (raw == times.end() || measured == times.end() || raw->second <= 0)
                continue;
            // Both times are in microseconds, as registerPair asks for, which the "us" in the
            // output relies on.
            const double ratio = measured->second / raw->second;
            if (page.rfind("docs:", 0) == 0)
                documentation.push_back(ratio);
            else
                std::printf("%s: %s %.0f us, raw cmark-gfm %.0f us, ratio %.2f\n", page.c_str(), what,
                            measured->second, raw->second, ratio);
        }
        if (!documentation.empty()) {
            // The figures are read by position in the sorted list: with 10 pages the median is
            // index 5 and p90 index 9. The check for an empty list protects front() and back().
            std::sort(documentation.begin(), documentation.end());
            std::printf("documentation pages (%zu), %s: ratio min %.2f, median %.2f, p90 %.2f, max %.2f\n",
                        documentation.size(), what, documentation.front(), documentation[documentation.size() / 2],
                        documentation[documentation.size() * 9 / 10], documentation.back());
        }
    }


    // Page name, then kind, then time. The map keeps pages sorted by name, and so are the printed
    // lines.
    std::map<std::string, std::map<std::string, double>> m_times;
};

} // namespace

BENCHMARK(BM_HardBreakParagraph)
    ->ArgsProduct({{5000, 10000, 20000, 40000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// A single pass, as the counters hold just one set of readings.
BENCHMARK(BM_HeldMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
// The fixed 400 passes give the percentile the same number of samples at both sizes.
BENCHMARK(BM_ReplaceCharacters)->Arg(100 * 1024)->Arg(megabyte)->Iterations(400)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Comes before the pages are built, so it covers their allocations and all benchmarks.
    MemoryPressure::keepFreedMemoryUntilReleased(); // as the application does
    registerPair("plain-1MB", plainPage(megabyte), 0.5);
    registerPair("dense-1MB", densePage(megabyte), 0.5);
    // A tenth of the time given to the generated pages, since each file adds three benchmarks: at
    // least 0.15 s per file in all.
    for (const auto &[name, bytes] : documentationPages())
        registerPair("docs:" + name, bytes, 0.05);
    // The pages are registered by now, and the command line read here can still choose among them
    // by name.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
