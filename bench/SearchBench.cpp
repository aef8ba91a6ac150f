// Search over generated folders of 8,000 and 50,000 small command-line pages: each
// query on the index next to `rg -i -c -F` over the same folder (skipped when rg is
// missing); the index build directly (parse, fold and pack on every core, then one
// order) and through the open folder's batched pass, next to one `rg` pass. Ratios at
// the end, per folder size, of wall time and of CPU time (all threads; rg's as a child
// process).

#include "CommandPages.h"

#include "Platform/FileSystem.h"
#include "Platform/MemoryPressure.h"
#include "Platform/ParallelFor.h"
#include "Search/SearchIndex.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Workspace/DocumentationWorkspace.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <sys/resource.h>
#include <map>
#include <memory>
#include <optional>

using namespace Tarvel;

namespace {

constexpr int smallFolder = 8000;
constexpr int largeFolder = 50000;

// "file" is the commonest word of the pages: nearly every page holds it.
const QStringList &queries()
{
    static const QStringList list{QStringLiteral("archive"),     QStringLiteral("extract archive"),
                                  QStringLiteral("compr"),       QString::fromLatin1(Bench::CommandPages::commandName(4321)),
                                  QStringLiteral("файл"),       QStringLiteral("café"),
                                  QStringLiteral("zzzq"),        QStringLiteral("file")};
    return list;
}

// The folder of `pages` pages, written once; empty when it could not be written.
const QString &folder(int pages)
{
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, QString>> folders;
    auto &[dir, path] = folders[pages];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        if (Bench::CommandPages::write(dir->path(), pages))
            path = dir->path();
    }
    return path;
}

QStringList pageFiles(int pages)
{
    QStringList files;
    QDirIterator it(folder(pages), {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// Every page read, parsed, folded and packed on every core, then filed and ordered.
SearchIndex::State buildDirectly(const QString &root, const QStringList &files)
{
    std::vector<std::optional<SearchIndex::Indexed>> slots(size_t(files.size()));
    const qsizetype rootLength = root.size() + 1;
    parallelFor(slots.size(), [&](size_t index) {
        // Read as the open folder reads its pages.
        const RegularFileRead read = FileSystem::readRegularFile(files[qsizetype(index)], 64 << 20);
        if (!read.isOk())
            return;
        const QString relative = files[qsizetype(index)].mid(rootLength);
        slots[index] = SearchIndex::indexed(
            PageEntry::fromBytes(relative, relative, relative.section(u'/', -1), QString(), read.bytes));
    });
    QList<SearchIndex::Indexed> pages;
    pages.reserve(qsizetype(slots.size()));
    for (auto &slot : slots)
        if (slot)
            pages.append(std::move(*slot));
    SearchIndex::State state;
    state.updateIndexed(std::move(pages));
    benchmark::DoNotOptimize(state.order().size());
    return state;
}

// CPU time of this process (every thread) or of its waited-for children, in ms.
double cpuMilliseconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Reports the CPU time per iteration of the timed runs, which a loaded machine
// changes far less than their wall time.
class CpuCounter
{
public:
    explicit CpuCounter(int who) : m_who(who), m_start(cpuMilliseconds(who)) {}
    void pause() { m_spent += cpuMilliseconds(m_who) - m_start; }
    void resume() { m_start = cpuMilliseconds(m_who); }
    void report(benchmark::State &state)
    {
        pause();
        state.counters["cpuMs"] = benchmark::Counter(m_spent / double(state.iterations()));
    }

private:
    int m_who;
    double m_start;
    double m_spent = 0;
};

const SearchIndex::State &builtState(int pages)
{
    static std::map<int, SearchIndex::State> states;
    auto found = states.find(pages);
    if (found == states.end())
        found = states.emplace(pages, buildDirectly(folder(pages), pageFiles(pages))).first;
    return found->second;
}

QString ripgrep()
{
    return QStandardPaths::findExecutable(QStringLiteral("rg"));
}

qint64 runRipgrep(const QString &pattern, int pages)
{
    QProcess process;
    process.start(ripgrep(), {QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("-F"), pattern, folder(pages)});
    process.waitForFinished(-1);
    return process.readAllStandardOutput().size();
}

void BM_SearchQuery(benchmark::State &state)
{
    const QString query = queries()[state.range(0)];
    const SearchIndex::State &index = builtState(int(state.range(1)));
    qsizetype hits = 0;
    for (auto _ : state) {
        const std::optional<SearchResults> results = index.search(query, 50, {});
        hits = results ? results->totalCount() : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetLabel(query.toStdString());
    state.counters["pages"] = double(index.count());
    state.counters["hits"] = double(hits);
}

void BM_RipgrepQuery(benchmark::State &state)
{
    const int pages = int(state.range(1));
    if (ripgrep().isEmpty() || folder(pages).isEmpty()) {
        state.SkipWithError("rg is not installed");
        return;
    }
    const QString query = queries()[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(runRipgrep(query, pages));
    state.SetLabel(query.toStdString());
}

void BM_IndexBuildDirect(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QStringList files = pageFiles(pages);
    CpuCounter cpu(RUSAGE_SELF);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildDirectly(folder(pages), files).count());
    cpu.report(state);
    state.counters["pages"] = double(files.size());
}

// The open folder's own pass, batch after batch, from start until every page is indexed
// and the index answers.
void BM_IndexBuildOpenFolder(benchmark::State &state)
{
    const QUrl url = QUrl::fromLocalFile(folder(int(state.range(0))));
    qint64 indexed = 0;
    CpuCounter cpu(RUSAGE_SELF);
    for (auto _ : state) {
        state.PauseTiming();
        cpu.pause();
        auto workspace = std::make_shared<DocumentationWorkspace>(url, TreeScanner::Options{});
        QFuture<TreeScanner::ScanResult> scan = workspace->scan();
        scan.waitForFinished();
        const TreeScanner::ScanResult result = scan.result();
        const auto *tree = std::get_if<DocumentationTree>(&result);
        if (!tree) {
            state.SkipWithError("the folder did not scan");
            return;
        }
        const qsizetype pages = tree->fileTable().size();
        auto open = std::make_unique<OpenFolder>(DocumentationID{QUuid::createUuid()}, url, workspace, *tree, false);
        cpu.resume();
        state.ResumeTiming();
        open->start();
        // Waits for events as the application's loop does (the overload with a time
        // limit returns whenever none are pending, and calling it again spins a core).
        while (open->indexProgress().has_value() || open->indexedDates().size() < pages)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Ready once the index answers, as the direct build is once it has its order.
        open->searchIndex().search(QStringLiteral("file"), 6).waitForFinished();
        state.PauseTiming();
        cpu.pause();
        indexed = open->indexedDates().size();
        // Closed and freed outside the timed part, with what it was opened from.
        open->stop();
        QCoreApplication::processEvents();
        open.reset();
        workspace.reset();
        QCoreApplication::processEvents();
        cpu.resume();
        state.ResumeTiming();
    }
    cpu.report(state);
    state.counters["pages"] = double(indexed);
}

void BM_RipgrepPass(benchmark::State &state)
{
    const int pages = int(state.range(0));
    if (ripgrep().isEmpty() || folder(pages).isEmpty()) {
        state.SkipWithError("rg is not installed");
        return;
    }
    CpuCounter cpu(RUSAGE_CHILDREN);
    for (auto _ : state)
        benchmark::DoNotOptimize(runRipgrep(QStringLiteral("archive"), pages));
    cpu.report(state);
}

// Prints the usual table, then each figure next to rg's in the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // A fixed iteration count shows in the name ("/iterations:3"); the ratios use the plain one.
            std::string name = run.benchmark_name();
            if (const auto fixed = name.find("/iterations:"); fixed != std::string::npos)
                name.erase(fixed);
            m_times[name] = run.GetAdjustedRealTime();
            if (const auto cpu = run.counters.find("cpuMs"); cpu != run.counters.end())
                m_cpu[name] = cpu->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const int pages : {smallFolder, largeFolder}) {
            const std::string size = "/" + std::to_string(pages);
            for (int i = 0; i < queries().size(); ++i) {
                const auto ours = m_times.find("BM_SearchQuery/" + std::to_string(i) + size);
                const auto rg = m_times.find("BM_RipgrepQuery/" + std::to_string(i) + size);
                if (ours != m_times.end() && rg != m_times.end() && ours->second > 0)
                    std::printf("%d pages, query \"%s\": index %.3f ms, rg -i -c %.2f ms, %.1fx faster\n", pages,
                                queries()[i].toUtf8().constData(), ours->second, rg->second, rg->second / ours->second);
            }
            const std::string rgPass = "BM_RipgrepPass" + size;
            const auto pass = m_times.find(rgPass);
            for (const std::string build : {"BM_IndexBuildDirect", "BM_IndexBuildOpenFolder"}) {
                const auto ours = m_times.find(build + size);
                if (ours != m_times.end() && pass != m_times.end() && pass->second > 0)
                    std::printf("%d pages, %s: %.0f ms, one rg pass %.0f ms, ratio %.2f\n", pages, build.c_str(),
                                ours->second, pass->second, ours->second / pass->second);
                const auto ourCpu = m_cpu.find(build + size), rgCpu = m_cpu.find(rgPass);
                if (ourCpu != m_cpu.end() && rgCpu != m_cpu.end() && rgCpu->second > 0)
                    std::printf("%d pages, %s CPU: %.0f ms, one rg pass %.0f ms, ratio %.2f\n", pages, build.c_str(),
                                ourCpu->second, rgCpu->second, ourCpu->second / rgCpu->second);
            }
        }
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_cpu; // CPU ms per iteration, where measured
};

} // namespace

// Every query over the small folder, the commonest ("file") over the large one too.
void queryArguments(benchmark::internal::Benchmark *benchmark)
{
    for (int i = 0; i < queries().size(); ++i)
        benchmark->Args({i, smallFolder});
    benchmark->Args({int(queries().size()) - 1, largeFolder});
}

BENCHMARK(BM_SearchQuery)->Apply(queryArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipgrepQuery)->Apply(queryArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexBuildDirect)->Arg(smallFolder)->Arg(largeFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexBuildOpenFolder)->Arg(smallFolder)->Arg(largeFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RipgrepPass)->Arg(smallFolder)->Arg(largeFolder)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Freed memory is kept as the program keeps it.
    MemoryPressure::keepFreedMemoryUntilReleased();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
