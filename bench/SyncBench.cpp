// Block merge of generated pages of 1,000, 5,000 and 10,000 blocks: time per build and
// peak heap of one build, next to `git merge-file` on the same three files (skipped
// when git is missing), with their ratio per size. With --write-pages=DIR the program instead writes the same
// pages to DIR/<blocks>/{base,disk,mine}.md for comparison with line-based tools.

#include "Sync/BlockMerge.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace Tarvel;

// A counting allocator for the whole process: every malloc family call goes through
// these and, while counting is on, keeps the bytes in use and their peak since the
// last reset. Qt's containers allocate with malloc, so operator new alone would miss
// them. Counting is off during timed runs: the shared counters would otherwise make
// parallel threads contend on every allocation, a cost git merge-file never pays.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
void __libc_free(void *pointer);
}

namespace {

std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};
std::atomic<bool> counting{false};

void *counted(void *pointer)
{
    if (pointer && counting.load(std::memory_order_relaxed)) {
        const long long now = heapInUse += (long long)malloc_usable_size(pointer);
        long long peak = heapPeak.load(std::memory_order_relaxed);
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now))
            ;
    }
    return pointer;
}

void uncount(void *pointer)
{
    if (pointer && counting.load(std::memory_order_relaxed))
        heapInUse -= (long long)malloc_usable_size(pointer);
}

} // namespace

extern "C" {
void *malloc(size_t size)
{
    return counted(__libc_malloc(size));
}
void *calloc(size_t count, size_t size)
{
    return counted(__libc_calloc(count, size));
}
void *realloc(void *pointer, size_t size)
{
    const long long before = pointer ? (long long)malloc_usable_size(pointer) : 0;
    void *moved = __libc_realloc(pointer, size);
    if ((moved || size == 0) && counting.load(std::memory_order_relaxed))
        heapInUse -= before;
    return counted(moved);
}
void free(void *pointer)
{
    uncount(pointer);
    __libc_free(pointer);
}
void *memalign(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}
void *aligned_alloc(size_t alignment, size_t size)
{
    return counted(__libc_memalign(alignment, size));
}
void *valloc(size_t size)
{
    return counted(__libc_valloc(size));
}
void *pvalloc(size_t size)
{
    return counted(__libc_pvalloc(size));
}
void *reallocarray(void *pointer, size_t count, size_t size)
{
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(pointer, bytes);
}
int posix_memalign(void **result, size_t alignment, size_t size)
{
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *pointer = counted(__libc_memalign(alignment, size));
    if (!pointer)
        return ENOMEM;
    *result = pointer;
    return 0;
}
}

namespace {

struct Pages
{
    QByteArray base;
    QByteArray disk;
    QByteArray mine;
};

std::string block(int index)
{
    const std::string number = std::to_string(index);
    switch (index % 25) {
    case 0:
        return "## Section " + number + "\n\n";
    case 7:
        return "- item " + number + " one\n- item " + number + " two\n- [ ] task " + number + "\n\n";
    case 13:
        return "| Name | Value |\n|---|---|\n| row " + number + " | " + number + " |\n\n";
    case 19:
        return "```cpp\nint value" + number + " = " + number + ";\n```\n\n";
    default:
        return "Paragraph " + number + " with some words about the topic and *emphasis*, and a second\n"
               "line that continues it.\n\n";
    }
}

bool isParagraph(int index)
{
    const int kind = index % 25;
    return kind != 0 && kind != 7 && kind != 13 && kind != 19;
}

std::string edited(int index, const char *by)
{
    std::string text = block(index);
    text.insert(text.size() - 2, std::string(" Edited ") + by + ".");
    return text;
}

// Edits spread over the whole page, so that little common prefix or suffix is left to
// trim: disk edits every 40th block, deletes every 300th and inserts before every
// 250th; mine edits every 45th; every 500th gets the same edit on both sides and every
// 600th different ones.
Pages generatedPages(int blocks)
{
    std::string base, disk, mine;
    for (int index = 0; index < blocks; ++index) {
        const std::string original = block(index);
        base += original;
        const bool paragraph = isParagraph(index);
        std::string diskBlock = original, mineBlock = original;
        if (paragraph && index % 40 == 5)
            diskBlock = edited(index, "on disk");
        if (paragraph && index % 45 == 21)
            mineBlock = edited(index, "here");
        if (paragraph && index % 500 == 251)
            diskBlock = mineBlock = edited(index, "on both sides");
        if (paragraph && index % 600 == 302) {
            diskBlock = edited(index, "on disk");
            mineBlock = edited(index, "here");
        }
        if (index % 300 == 150)
            diskBlock.clear();
        if (index % 250 == 120)
            diskBlock = "Inserted on disk before " + std::to_string(index) + ".\n\n" + diskBlock;
        disk += diskBlock;
        mine += mineBlock;
    }
    return {QByteArray::fromStdString(base), QByteArray::fromStdString(disk),
            QByteArray::fromStdString(mine)};
}

const std::vector<int> &sizes()
{
    static const std::vector<int> blocks{1000, 5000, 10000};
    return blocks;
}

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_BlockMergeBuild(benchmark::State &state)
{
    const Pages pages = generatedPages(int(state.range(0)));
    size_t changes = 0, conflicts = 0;
    for (auto _ : state) {
        const BlockMerge merge = BlockMerge::build(pages.base, pages.disk, pages.mine);
        changes = size_t(merge.changes.size());
        conflicts = size_t(merge.conflicts.size());
        benchmark::DoNotOptimize(merge.changes.data());
    }

    // One more build outside the timing, counted, for its peak heap. Blocks freed
    // while counting that were allocated before it only lower the figure in use.
    heapInUse = 0;
    heapPeak = 0;
    counting = true;
    {
        const BlockMerge merge = BlockMerge::build(pages.base, pages.disk, pages.mine);
        benchmark::DoNotOptimize(merge.changes.data());
    }
    counting = false;
    const long long peak = heapPeak.load();

    state.counters["blocks"] = double(state.range(0));
    state.counters["pageKiB"] = double(pages.base.size()) / 1024.0;
    state.counters["changes"] = double(changes);
    state.counters["conflicts"] = double(conflicts);
    state.counters["peakHeapMiB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["maxRssMiB"] = double(peakResidentKiB()) / 1024.0;
}

// The three versions cut into units by one whole-page parse each (BlockMerge::units);
// a build parses each distinct slice of them once instead.
void BM_CutIntoUnits(benchmark::State &state)
{
    const Pages pages = generatedPages(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(BlockMerge::units(pages.base).size());
        benchmark::DoNotOptimize(BlockMerge::units(pages.disk).size());
        benchmark::DoNotOptimize(BlockMerge::units(pages.mine).size());
    }
    state.counters["blocks"] = double(state.range(0));
}

// The same three versions merged line by line by git, one process per merge.
void BM_GitMergeFile(benchmark::State &state)
{
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty()) {
        state.SkipWithError("git is not installed");
        return;
    }
    QTemporaryDir folder;
    const Pages pages = generatedPages(int(state.range(0)));
    const std::pair<const char *, const QByteArray *> files[] = {
        {"base.md", &pages.base}, {"disk.md", &pages.disk}, {"mine.md", &pages.mine}};
    for (const auto &[name, bytes] : files) {
        QFile file(folder.filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size()) {
            state.SkipWithError("cannot write the pages");
            return;
        }
    }
    const QStringList arguments{QStringLiteral("merge-file"), QStringLiteral("-p"), folder.filePath(QStringLiteral("mine.md")),
                                folder.filePath(QStringLiteral("base.md")), folder.filePath(QStringLiteral("disk.md"))};
    for (auto _ : state) {
        QProcess process;
        process.start(git, arguments);
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAllStandardOutput().size());
    }
    state.counters["blocks"] = double(state.range(0));
}

bool writePages(const QString &folder)
{
    for (int blocks : sizes()) {
        const Pages pages = generatedPages(blocks);
        const QString dir = folder + QLatin1Char('/') + QString::number(blocks);
        if (!QDir().mkpath(dir))
            return false;
        const std::pair<const char *, const QByteArray *> files[] = {
            {"base.md", &pages.base}, {"disk.md", &pages.disk}, {"mine.md", &pages.mine}};
        for (const auto &[name, bytes] : files) {
            QFile file(dir + QLatin1Char('/') + QLatin1String(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size())
                return false;
        }
    }
    return true;
}

} // namespace

BENCHMARK(BM_BlockMergeBuild)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutIntoUnits)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GitMergeFile)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

namespace {

// Prints the usual table, then the block merge's time over git's per size.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            m_times[name.substr(slash + 1)][name.substr(0, slash)] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[size, times] : m_times) {
            const auto merge = times.find("BM_BlockMergeBuild");
            const auto git = times.find("BM_GitMergeFile");
            if (merge != times.end() && git != times.end() && git->second > 0)
                std::printf("%s blocks: block merge %.2f ms, git merge-file %.2f ms, ratio %.2f\n", size.c_str(),
                            merge->second, git->second, merge->second / git->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    static const char option[] = "--write-pages=";
    for (int index = 1; index < argc; ++index) {
        if (std::strncmp(argv[index], option, sizeof option - 1) == 0) {
            const QString folder = QString::fromLocal8Bit(argv[index] + sizeof option - 1);
            if (writePages(folder))
                return 0;
            std::fprintf(stderr, "BenchSync: cannot write the pages into %s\n",
                         argv[index] + sizeof option - 1);
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
