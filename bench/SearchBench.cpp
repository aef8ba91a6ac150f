// Search over a generated folder of 8,000 small command-line pages: one query on the
// index next to `rg -i -c -F` over the same folder (skipped when rg is missing); the
// index build directly (parse, fold and pack on every core, then one order) and
// through the open folder's batched pass, next to one `rg` pass. Ratios at the end, of
// wall time and of CPU time (all threads; rg's as a child process).

#include "CommandPages.h"

#include "Platform/FileSystem.h"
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
#include <optional>

using namespace Tarvel;

namespace {

constexpr int pageCount = 8000;

const QStringList &queries()
{
    static const QStringList list{QStringLiteral("archive"),     QStringLiteral("extract archive"),
                                  QStringLiteral("compr"),       QString::fromLatin1(Bench::CommandPages::commandName(4321)),
                                  QStringLiteral("файл"),       QStringLiteral("café"),
                                  QStringLiteral("zzzq")};
    return list;
}

const QString &folder()
{
    static QTemporaryDir dir;
    static const bool written = Bench::CommandPages::write(dir.path(), pageCount);
    static const QString path = written ? dir.path() : QString();
    return path;
}

QStringList pageFiles()
{
    QStringList files;
    QDirIterator it(folder(), {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// Every page read, parsed, folded and packed on every core, then filed and ordered.
SearchIndex::State buildDirectly(const QStringList &files)
{
    std::vector<std::optional<SearchIndex::Indexed>> slots(size_t(files.size()));
    const qsizetype root = folder().size() + 1;
    parallelFor(slots.size(), [&](size_t index) {
        // Read as the open folder reads its pages.
        const RegularFileRead read = FileSystem::readRegularFile(files[qsizetype(index)], 64 << 20);
        if (!read.isOk())
            return;
        const QString relative = files[qsizetype(index)].mid(root);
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

const SearchIndex::State &builtState()
{
    static const SearchIndex::State state = buildDirectly(pageFiles());
    return state;
}

QString ripgrep()
{
    return QStandardPaths::findExecutable(QStringLiteral("rg"));
}

qint64 runRipgrep(const QString &pattern)
{
    QProcess process;
    process.start(ripgrep(), {QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("-F"), pattern, folder()});
    process.waitForFinished(-1);
    return process.readAllStandardOutput().size();
}

void BM_SearchQuery(benchmark::State &state)
{
    const QString query = queries()[state.range(0)];
    const SearchIndex::State &index = builtState();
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
    if (ripgrep().isEmpty() || folder().isEmpty()) {
        state.SkipWithError("rg is not installed");
        return;
    }
    const QString query = queries()[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(runRipgrep(query));
    state.SetLabel(query.toStdString());
}

void BM_IndexBuildDirect(benchmark::State &state)
{
    const QStringList files = pageFiles();
    CpuCounter cpu(RUSAGE_SELF);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildDirectly(files).count());
    cpu.report(state);
    state.counters["pages"] = double(files.size());
}

// The open folder's own pass, batch after batch, from start until every page is indexed.
void BM_IndexBuildOpenFolder(benchmark::State &state)
{
    const QUrl url = QUrl::fromLocalFile(folder());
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
        OpenFolder open(DocumentationID{QUuid::createUuid()}, url, workspace, *tree, false);
        cpu.resume();
        state.ResumeTiming();
        open.start();
        // Waits for events as the application's loop does (the overload with a time
        // limit returns whenever none are pending, and calling it again spins a core).
        while (open.indexProgress().has_value() || open.indexedDates().size() < pages)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        cpu.pause();
        indexed = open.indexedDates().size();
        open.stop();
        QCoreApplication::processEvents();
        cpu.resume();
        state.ResumeTiming();
    }
    cpu.report(state);
    state.counters["pages"] = double(indexed);
}

void BM_RipgrepPass(benchmark::State &state)
{
    if (ripgrep().isEmpty() || folder().isEmpty()) {
        state.SkipWithError("rg is not installed");
        return;
    }
    CpuCounter cpu(RUSAGE_CHILDREN);
    for (auto _ : state)
        benchmark::DoNotOptimize(runRipgrep(QStringLiteral("archive")));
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
        for (int i = 0; i < queries().size(); ++i) {
            const auto ours = m_times.find("BM_SearchQuery/" + std::to_string(i));
            const auto rg = m_times.find("BM_RipgrepQuery/" + std::to_string(i));
            if (ours != m_times.end() && rg != m_times.end() && ours->second > 0)
                std::printf("query \"%s\": index %.3f ms, rg -i -c %.2f ms, %.1fx faster\n",
                            queries()[i].toUtf8().constData(), ours->second, rg->second, rg->second / ours->second);
        }
        const auto pass = m_times.find("BM_RipgrepPass");
        for (const char *build : {"BM_IndexBuildDirect", "BM_IndexBuildOpenFolder"}) {
            const auto ours = m_times.find(build);
            if (ours != m_times.end() && pass != m_times.end() && pass->second > 0)
                std::printf("%s: %.0f ms, one rg pass %.0f ms, ratio %.2f\n", build, ours->second, pass->second,
                            ours->second / pass->second);
            const auto ourCpu = m_cpu.find(build), rgCpu = m_cpu.find("BM_RipgrepPass");
            if (ourCpu != m_cpu.end() && rgCpu != m_cpu.end() && rgCpu->second > 0)
                std::printf("%s CPU: %.0f ms, one rg pass %.0f ms, ratio %.2f\n", build, ourCpu->second,
                            rgCpu->second, ourCpu->second / rgCpu->second);
        }
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_cpu; // CPU ms per iteration, where measured
};

} // namespace

BENCHMARK(BM_SearchQuery)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RipgrepQuery)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexBuildDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexBuildOpenFolder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RipgrepPass)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
