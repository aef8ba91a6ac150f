/*
 * Times TreeScanner over a folder of Markdown pages on disk. The benchmark writes its pages to a
 * temporary folder before the timed loop, then scans that folder once per iteration. The
 * command-line mode scans an existing folder once instead. Both turn the result into a number
 * through countPages.
 */
#include "PageGenerator.h"

#include "Workspace/TreeScanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

using namespace Tarvel;

namespace {

// pages pages spread over folders folders, every tenth one behind front matter.
void generateFolder(const QString &root, int pages, int folders)
{
    const QByteArray body = Bench::generatedPage(3000);
    for (int i = 0; i < pages; ++i) {
        // Pages are dealt out in turn, so folders must be above zero; with 100 folders, page 250
        // goes to section-50.
        const QString folder = QStringLiteral("%1/section-%2").arg(root).arg(i % folders);
        QDir().mkpath(folder);
        QFile file(QStringLiteral("%1/page-%2.md").arg(folder).arg(i));
        // A page that can't be opened is skipped, which can leave "found" below "pages".
        if (!file.open(QIODevice::WriteOnly))
            continue;
        if (i % 10 == 0)
            file.write("---\ntitle: generated\ntags: [a, b]\n---\n");
        file.write(body);
    }
}

int countPages(const TreeScanner::ScanResult &result)
{
    // A result holding no tree gives -1, which keeps it apart from a count of 0.
    const auto *tree = std::get_if<DocumentationTree>(&result);
    return tree ? tree->pageCount() : -1;
}

void BM_TreeScan(benchmark::State &state)
{
    QTemporaryDir dir;
    const int pages = int(state.range(0));
    const int folders = int(state.range(1));
    generateFolder(dir.path(), pages, folders);
    const TreeScanner scanner;
    int found = 0;
    for (auto _ : state) {
        const TreeScanner::ScanResult result = scanner.scan(QUrl::fromLocalFile(dir.path()));
        found = countPages(result);
        benchmark::DoNotOptimize(found);
    }
    state.counters["pages"] = pages;
    state.counters["folders"] = folders;
    state.counters["found"] = found;
}

} // namespace

// Both sizes put ten pages in each folder, so only the scale differs.
BENCHMARK(BM_TreeScan)->Args({1000, 100})->Args({10000, 1000})->Unit(benchmark::kMillisecond);

// "BenchWorkspace --scan DIR" scans DIR once and prints the wall time and page count
// (used by scripts/bench-scan); anything else runs the benchmarks.
int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0) {
        QElapsedTimer timer;
        timer.start();
        const TreeScanner::ScanResult result =
            TreeScanner().scan(QUrl::fromLocalFile(QFile::decodeName(argv[2])));
        // Read before counting and printing, so the time covers the scan alone.
        const qint64 nanoseconds = timer.nsecsElapsed();
        std::printf("scan_seconds %.6f pages %d\n", double(nanoseconds) / 1e9, countPages(result));
        return countPages(result) < 0 ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows; a leftover such as --scan with no folder ends here.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
