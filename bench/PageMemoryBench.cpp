// The memory an open page holds: a generated page of range(0) bytes opened in the page
// area (visual or markdown mode), settled (whole render in, the view's mirror written
// to the end, hidden or not, and laid out when shown; in Markdown mode the source
// coloured; freed memory released),
// against the same area with no page.
// Each figure comes from a process of its own, started from this program, so no
// measurement inherits another's heap. Reports the resident set and proportional set
// (RSS, PSS), the heap in use, each per byte of page, and the same figures of a 1 MB
// page over a 100 KB one.
//
// `BenchPageMemory --page <bytes> <visual|markdown>` runs one measurement and prints it.
// Markdown mode's figures include the hidden rendered view, which is written once the
// source has been left alone.

#include "PageGenerator.h"
#include "Platform/MemoryPressure.h"
#include "Preview/View/LayoutCompletion.h"
#include "Preview/View/PageTextView.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceTextView.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>

using namespace Tarvel;

namespace {

struct Footprint
{
    double rssKiB = 0;
    double pssKiB = 0;
    double heapBytes = 0;
};

double fieldKiB(const char *path, const QByteArray &name)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

Footprint footprint()
{
    const struct mallinfo2 heap = mallinfo2();
    return {fieldKiB("/proc/self/status", "VmRSS:"), fieldKiB("/proc/self/smaps_rollup", "Pss:"),
            double(heap.uordblks + heap.hblkhd)};
}

// Runs the event loop until `done`, then a little longer for what is timed after it.
template<typename Done>
void settle(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 600'000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The area releases freed memory a second after a page is shown.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

int measureOnePage(int argc, char **argv, qsizetype bytes, bool markdown)
{
    MemoryPressure::keepFreedMemoryUntilReleased(); // as the program starts
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    WindowPresentation presentation;
    presentation.setMode(markdown ? EditorMode::markdown : EditorMode::visual);
    PageAreaView area(presentation);
    area.resize(1100, 800);
    area.show();
    // The area with a page of a few lines first: what every page needs.
    // The source's colouring of the page shown: its pass runs on a pool thread.
    bool coloured = false;
    QObject::connect(area.sourceView()->textView(), &SourceTextView::highlightApplied, &area,
                     [&coloured] { coloured = true; });
    const auto open = [&](const QString &name, const QByteArray &page) {
        auto document = std::make_shared<PageDocument>(name, QUrl::fromLocalFile(dir.filePath(name)), page);
        coloured = false;
        area.showPage(document);
        // In Markdown mode the hidden rendered view takes the page once the source has
        // been left alone a while, and writes it in slices (it is laid out when shown):
        // settled when it holds it.
        settle([&] {
            PageTextView *view = area.visualView();
            if (area.renderScheduler().isPending() || !view->isMirrorComplete())
                return false;
            if (markdown)
                return coloured && area.renderedText() == &view->cycle().text();
            return !LayoutCompletion::of(view).isRunning();
        });
        return document;
    };
    auto small = open(QStringLiteral("small.md"), "# Small\n\nA line.\n");
    const Footprint before = footprint();
    QByteArray page = Bench::generatedPage(bytes);
    page.squeeze(); // as a page read from its file: no room left over from generating it
    const qsizetype size = page.size();
    auto document = open(QStringLiteral("page.md"), std::exchange(page, {}));
    small.reset();
    const Footprint after = footprint();
    std::printf("%lld %.0f %.0f %.0f %.0f %.0f %.0f\n", static_cast<long long>(size), before.rssKiB, after.rssKiB,
                before.pssKiB, after.pssKiB, before.heapBytes, after.heapBytes);
    // With TARVEL_HOLD_EXIT set the process leaves without freeing anything, so that a
    // heap profiler reports what the open page holds as never freed, by allocating call.
    if (qEnvironmentVariableIsSet("TARVEL_HOLD_EXIT")) {
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 0;
}

struct Measured
{
    double pageBytes = 0;
    double rssBytes = 0;
    double pssBytes = 0;
    double heapBytes = 0;
    double rssTotalKiB = 0;
};

std::optional<Measured> measureInChild(qsizetype bytes, bool markdown)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--page"), QString::number(bytes),
                 markdown ? QStringLiteral("markdown") : QStringLiteral("visual")});
    if (!child.waitForFinished(900'000) || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 7)
        return std::nullopt;
    const auto at = [&](int i) { return fields.at(i).toDouble(); };
    return Measured{at(0), (at(2) - at(1)) * 1024, (at(4) - at(3)) * 1024, at(6) - at(5), at(2)};
}

void report(benchmark::State &state, const Measured &m)
{
    state.counters["page_MiB"] = m.pageBytes / 1048576;
    state.counters["rss_MiB"] = m.rssTotalKiB / 1024;
    state.counters["rss_delta_MiB"] = m.rssBytes / 1048576;
    state.counters["rss_per_byte"] = m.rssBytes / m.pageBytes;
    state.counters["pss_per_byte"] = m.pssBytes / m.pageBytes;
    state.counters["heap_per_byte"] = m.heapBytes / m.pageBytes;
}

void BM_OpenPage(benchmark::State &state)
{
    for (auto _ : state) {
        const std::optional<Measured> m = measureInChild(state.range(0), state.range(1) == 1);
        if (!m) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        report(state, *m);
    }
}

// A 1 MB page over a 100 KB one: what the page's own bytes add, whatever the area holds
// for any page of some size.
void BM_OpenPageOverSmaller(benchmark::State &state)
{
    for (auto _ : state) {
        const bool markdown = state.range(0) == 1;
        const std::optional<Measured> small = measureInChild(100 * 1024, markdown);
        const std::optional<Measured> large = measureInChild(1024 * 1024, markdown);
        if (!small || !large) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        report(state, {large->pageBytes - small->pageBytes, large->rssBytes - small->rssBytes,
                       large->pssBytes - small->pssBytes, large->heapBytes - small->heapBytes, large->rssTotalKiB});
    }
}

} // namespace

BENCHMARK(BM_OpenPage)
    ->ArgsProduct({{100 * 1024, 1024 * 1024, 10 * 1024 * 1024}, {0, 1}})
    ->ArgNames({"bytes", "markdown"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_OpenPageOverSmaller)->Arg(0)->Arg(1)->ArgName("markdown")->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--page") == 0) {
        int childArgc = 1;
        return measureOnePage(childArgc, argv, std::atoll(argv[2]), std::strcmp(argv[3], "markdown") == 0);
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
