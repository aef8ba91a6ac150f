// The page text view on generated pages of 100 KB and 1 MB: the first show (mirror
// and layout of the first viewport) against building the page text alone, a typed
// character on the local road (key event to edit reported and document updated) and
// a structural Return in a list (key event to caret shown) and a block move (the
// command to caret shown), with p50 and p99.

#include "PageGenerator.h"

#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/Session/PageHost.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/View/PageTextView.h"
#include "WidgetBench.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

using namespace Tarvel;
using Tarvel::Bench::reportPercentiles;

namespace {

PageRenderSettings settings()
{
    PageRenderSettings result;
    result.root = QUrl::fromLocalFile(QStringLiteral("/docs/"));
    result.pageFile = QStringLiteral("page.md");
    result.resolve = [](const QString &destination) {
        return LinkIndex::Resolution{ResolvedLink::Target::page(destination), {}};
    };
    result.fileExists = [](const QString &) { return true; };
    return result;
}

class BenchHost : public PageHost
{
public:
    explicit BenchHost(QByteArray bytes) : bytes(std::move(bytes)) {}
    QByteArray documentBytes() const override { return bytes; }
    qint64 revision() const override { return currentRevision; }
    qint64 edit(const ByteRange &range, const QByteArray &replacement, const QString &, bool) override
    {
        bytes.replace(range.start, range.size(), replacement);
        return ++currentRevision;
    }
    std::shared_ptr<const PageSnapshot> renderNow(const QByteArray &source) override
    {
        return PageSnapshot::render(source, currentRevision, pageSettings);
    }
    std::shared_ptr<const PageSnapshot> renderFrom(const QByteArray &source,
                                                   const std::shared_ptr<const PageSnapshot> &previous) override
    {
        return PageSnapshot::render(source, currentRevision, pageSettings, incremental ? previous : nullptr);
    }
    QByteArray bytes;
    qint64 currentRevision = 0;
    bool incremental = true;
    PageRenderSettings pageSettings = settings();
};

// The page with a list whose item "bench-item" the Return benchmark extends, in the
// middle of the page.
QByteArray benchPage(qsizetype size)
{
    QByteArray page = Bench::generatedPage(size / 2);
    page += "## Middle\n\nThe paragraph typed into sits here in the middle.\n\n- bench-item\n\n";
    page += Bench::generatedPage(size - page.size());
    return page;
}

void layoutFirstViewport(PageTextView &view)
{
    // Asking for the position at the viewport's bottom lays the document out to there.
    view.document()->documentLayout()->hitTest(QPointF(view.viewport()->width(), view.viewport()->height()),
                                               Qt::FuzzyHit);
}

void setCaretAfter(PageTextView &view, const QString &needle)
{
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(int(view.cycle().text().string().indexOf(needle) + needle.size()));
    view.setTextCursor(cursor);
}

void sendKey(QWidget *widget, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

void BM_BuildPageText(benchmark::State &state)
{
    const QByteArray page = benchPage(state.range(0));
    for (auto _ : state) {
        auto snapshot = PageSnapshot::render(page, 0, settings());
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["bytes"] = double(page.size());
}

void BM_FirstShow(benchmark::State &state)
{
    const QByteArray page = benchPage(state.range(0));
    const auto snapshot = PageSnapshot::render(page, 0, settings());
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<PageTextView>();
        view->resize(1000, 800);
        state.ResumeTiming();
        view->show(snapshot, PageStyle{}, false);
        layoutFirstViewport(*view);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(page.size());
}

void BM_TypedCharacter(benchmark::State &state)
{
    BenchHost host(benchPage(state.range(0)));
    PageTextView view;
    view.resize(1000, 800);
    view.setHost(&host);
    const auto snapshot = host.renderNow(host.bytes);
    view.cycle().setEditStyle(snapshot->editStyle);
    view.show(snapshot, PageStyle{}, false);
    setCaretAfter(view, QStringLiteral("typed into"));
    if (state.range(1) != 0) {
        // On screen and laid out to its end, as the page is once its layout completion has run.
        view.QWidget::show();
        QCoreApplication::processEvents();
        view.document()->documentLayout()->blockBoundingRect(view.document()->lastBlock());
        QCoreApplication::processEvents();
        // The views made to measure the page and released by the placement pass go,
        // as they do once the program's own event loop is back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // range(2): 1 turns the event loop after each key, as the program does, and times
    // that turn apart (the placement passes the key left behind).
    const bool turnsEventLoop = state.range(2) != 0;
    if (turnsEventLoop)
        QCoreApplication::processEvents();
    std::vector<double> times;
    std::vector<double> afterwards;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sendKey(&view, Qt::Key_X, QStringLiteral("x"));
        const auto reported = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(reported - start).count());
        if (turnsEventLoop) {
            QCoreApplication::processEvents();
            afterwards.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - reported).count());
        }
    }
    if (!host.bytes.contains("typed intox"))
        state.SkipWithError("the typed character did not reach the page");
    reportPercentiles(state, times);
    if (turnsEventLoop) {
        std::sort(afterwards.begin(), afterwards.end());
        state.counters["loop_p50_ms"] = afterwards[afterwards.size() / 2];
        state.counters["loop_p99_ms"] = afterwards[std::min(afterwards.size() - 1, afterwards.size() * 99 / 100)];
    }
    state.counters["bytes"] = double(host.bytes.size());
}

// range(1): 1 renders from the previous render, 0 renders the whole page.
void BM_StructuralReturnInList(benchmark::State &state)
{
    BenchHost host(benchPage(state.range(0)));
    host.incremental = state.range(1) != 0;
    PageTextView view;
    view.resize(1000, 800);
    view.setHost(&host);
    const auto snapshot = host.renderNow(host.bytes);
    view.cycle().setEditStyle(snapshot->editStyle);
    view.show(snapshot, PageStyle{}, false);
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        // The event loop runs between keys, as it does in the program.
        QCoreApplication::processEvents();
        setCaretAfter(view, QStringLiteral("bench-item"));
        const qint64 before = host.currentRevision;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        sendKey(&view, Qt::Key_Return);
        view.ensureCursorVisible();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (host.currentRevision == before) {
            state.SkipWithError("Return did not commit");
            break;
        }
    }
    reportPercentiles(state, times);
    state.counters["bytes"] = double(host.bytes.size());
}

// The paragraph in the middle of the page moved down and up again through the view's
// command, as Alt+Shift+Down and Alt+Shift+Up do (range(2) 1: its section, as the
// section moves do). range(1): 1 renders from the previous render, 0 renders the
// whole page.
void BM_BlockMoveThroughView(benchmark::State &state)
{
    BenchHost host(benchPage(state.range(0)));
    host.incremental = state.range(1) != 0;
    PageTextView view;
    view.resize(1000, 800);
    view.setHost(&host);
    const auto snapshot = host.renderNow(host.bytes);
    view.cycle().setEditStyle(snapshot->editStyle);
    view.show(snapshot, PageStyle{}, false);
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        setCaretAfter(view, QStringLiteral("typed into"));
        const qint64 before = host.currentRevision;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool down = step++ % 2 == 0;
        // The section's next heading is the second half's title: it moves up first.
        if (state.range(2) != 0)
            view.performCommand(down ? QByteArrayLiteral("moveSectionUp") : QByteArrayLiteral("moveSectionDown"));
        else
            view.performCommand(down ? QByteArrayLiteral("moveBlockDown") : QByteArrayLiteral("moveBlockUp"));
        view.ensureCursorVisible();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (host.currentRevision == before) {
            state.SkipWithError("the block did not move");
            break;
        }
    }
    reportPercentiles(state, times);
    state.counters["bytes"] = double(host.bytes.size());
}

BENCHMARK(BM_BuildPageText)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstShow)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
// range(1): 1 types into the page shown and laid out to its end, 0 into a page never shown.
BENCHMARK(BM_TypedCharacter)
    ->Args({100 * 1024, 0, 0})
    ->Args({1024 * 1024, 0, 0})
    ->Args({100 * 1024, 1, 0})
    ->Args({1024 * 1024, 1, 0})
    ->Args({100 * 1024, 1, 1})
    ->Args({1024 * 1024, 1, 1})
    ->ArgNames({"bytes", "laidOut", "events"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400);
BENCHMARK(BM_StructuralReturnInList)
    ->ArgsProduct({{100 * 1024, 1024 * 1024}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(BM_BlockMoveThroughView)
    ->ArgsProduct({{100 * 1024, 1024 * 1024}, {0, 1}, {0, 1}})
    ->ArgNames({"bytes", "incremental", "section"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

// Prints the usual table, then the first show over the page text build per size.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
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
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[size, times] : m_times) {
            const auto show = times.find("BM_FirstShow");
            const auto build = times.find("BM_BuildPageText");
            if (show != times.end() && build != times.end() && build->second > 0)
                std::printf("page of %s bytes: first show %.1f ms, page text build %.1f ms, ratio %.2f\n",
                            size.c_str(), show->second, build->second, show->second / build->second);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
