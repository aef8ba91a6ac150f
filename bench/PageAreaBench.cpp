// The page area: a keystroke through the whole road (view → page document → revision
// back to the view) on a 100 KB and a 1 MB page in the visual and the markdown mode,
// switching to a 100 KB page until its first viewport is laid out (and until the whole
// page is in the view), and switching between two kept 100 KB pages (one of them edited
// in between) until the other is painted, and the first key typed at a given time
// after opening a 1 MB page, with the longest event-loop turn until then (in wall and
// in processor time). Reports p50 and p99. TARVEL_BENCH_TURNS=<ms> lists what ran in
// every event that took longer.

#include "PageGenerator.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/View/LayoutCompletion.h"
#include "Preview/View/PageTextView.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceTextView.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowPresentation.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Tarvel;
using Tarvel::Bench::reportPercentiles;
using Tarvel::Bench::generatedPage;

namespace {

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::shared_ptr<PageDocument> benchDocument(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return std::make_shared<PageDocument>(name, QUrl::fromLocalFile(dir.filePath(name)), bytes);
}

void BM_Keystroke(benchmark::State &state)
{
    const bool markdown = state.range(1) == 1;
    QTemporaryDir dir;
    WindowPresentation presentation;
    presentation.setMode(markdown ? EditorMode::markdown : EditorMode::visual);
    PageAreaView area(presentation);
    area.resize(1100, 800);
    area.show();
    auto document = benchDocument(dir, QStringLiteral("page.md"), generatedPage(state.range(0)));
    area.showPage(document);
    QApplication::processEvents();
    QWidget *target = markdown ? static_cast<QWidget *>(area.sourceView()->textView()) : area.visualView();
    if (markdown) {
        area.sourceView()->textView()->placeCaret(40);
    } else {
        QTextCursor cursor = area.visualView()->textCursor();
        cursor.setPosition(20);
        area.visualView()->setTextCursor(cursor);
    }

    std::vector<double> times;
    for (auto _ : state) {
        const qint64 before = document->revision();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(target, &press);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (document->revision() == before)
            state.SkipWithError("the keystroke did not reach the page document");
    }
    reportPercentiles(state, times);
}

// A 1 MB page opening with a code block of the given lines, shown in the visual mode and
// laid out whole, the caret in the block's middle line. Null when the line is not shown.
PageTextView *showCodePage(benchmark::State &state, PageAreaView &area, const QTemporaryDir &dir,
                           std::shared_ptr<PageDocument> &document, int lines = 5000,
                           qsizetype pageBytes = 1024 * 1024)
{
    area.resize(1100, 800);
    area.show();
    QByteArray code = "# Code\n\n```cpp\n";
    for (int line = 0; line < lines; ++line)
        code += "    int value" + QByteArray::number(line) + " = compute(" + QByteArray::number(line) + ");\n";
    code += "```\n\n";
    const QByteArray bytes = code + generatedPage(std::max<qsizetype>(1024, pageBytes - code.size()));
    document = benchDocument(dir, QStringLiteral("page.md"), bytes);
    area.showPage(document);
    QApplication::processEvents();
    PageTextView *view = area.visualView();
    view->completeMirror();
    // The rest of the page laid out in the background first: its slices are turns of
    // their own, not the key's.
    QElapsedTimer settling;
    settling.start();
    while (LayoutCompletion::of(view).isRunning() && settling.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qsizetype caret =
        view->cycle().text().string().indexOf(QStringLiteral("value%1 =").arg(lines / 2));
    if (caret < 0) {
        state.SkipWithError("the code line is not shown");
        return nullptr;
    }
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(int(caret + 5));
    view->setTextCursor(cursor);
    state.counters["page_bytes"] = double(bytes.size());
    return view;
}

WindowPresentation &inVisualMode(WindowPresentation &presentation)
{
    presentation.setMode(EditorMode::visual);
    return presentation;
}

// The page area in the visual mode showing a code page; view is null when it failed.
struct CodePageArea
{
    explicit CodePageArea(benchmark::State &state, int lines = 5000, qsizetype pageBytes = 1024 * 1024)
        : area(inVisualMode(presentation))
    {
        view = showCodePage(state, area, dir, document, lines, pageBytes);
    }

    QTemporaryDir dir;
    WindowPresentation presentation;
    PageAreaView area;
    std::shared_ptr<PageDocument> document;
    PageTextView *view = nullptr;
};

void typeX(PageTextView *view)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(view, &press);
}

// A keystroke inside a 5,000-line code block of a 1 MB page, in the visual mode: the key
// through the code rules to the page document, the character shown in the view. What
// is shown is what the event loop paints after the key: the area the key dirtied, then
// whatever the view's placement pass after it asks for (not a repaint of the whole
// viewport, which no key makes).
void BM_CodeKeystroke(benchmark::State &state)
{
    CodePageArea page(state);
    PageTextView *view = page.view;
    const std::shared_ptr<PageDocument> &document = page.document;
    if (!view)
        return;
    std::vector<double> times;
    for (auto _ : state) {
        const qint64 before = document->revision();
        QElapsedTimer timer;
        timer.start();
        typeX(view);
        // The key's own paint and zero timers, then the paints those asked for.
        QApplication::processEvents();
        QApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (document->revision() == before)
            state.SkipWithError("the keystroke did not reach the page document");
        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    reportPercentiles(state, times);
}

// The pause after a keystroke in a code block of range(0) lines on a page of range(1)
// bytes: the page renders the edited block again and colours the typed line. The
// longest event-loop turn from the key until the colours are shown (p50 and p99 over
// the pauses).
void BM_CodeColoursAfterPause(benchmark::State &state)
{
    CodePageArea page(state, int(state.range(0)), state.range(1));
    PageTextView *view = page.view;
    PageAreaView &area = page.area;
    if (!view)
        return;
    std::vector<double> longest;
    for (auto _ : state) {
        typeX(view);
        double turnMax = 0;
        QElapsedTimer pause;
        pause.start();
        // The settle delay, the render on a pool thread, then its show.
        while (pause.elapsed() < 200 || area.renderScheduler().isPending()) {
            QElapsedTimer turn;
            turn.start();
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            turnMax = std::max(turnMax, double(turn.nsecsElapsed()) / 1e6);
        }
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 30) {
            QElapsedTimer turn;
            turn.start();
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            turnMax = std::max(turnMax, double(turn.nsecsElapsed()) / 1e6);
        }
        longest.push_back(turnMax);
    }
    reportPercentiles(state, longest);
}

// Switches to a page not among the recent renders, until its first viewport is painted
// or, untilWritten, until the event loop has written the whole page into the view's
// document (also reporting the longest turn of the loop on the way). settled: each
// switch starts once the renders of the page before have finished.
void switchToNewPages(benchmark::State &state, bool untilWritten, bool settled = false)
{
    QTemporaryDir dir;
    WindowPresentation presentation;
    PageAreaView area(presentation);
    area.resize(1100, 800);
    area.show();
    const QByteArray bytes = generatedPage(state.range(0));
    std::vector<double> times;
    double longestTurn = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (settled && area.renderScheduler().isPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        auto document = benchDocument(dir, QStringLiteral("page-%1.md").arg(n++), bytes);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        area.showPage(document);
        area.visualView()->viewport()->repaint();
        // The whole page: its whole render is in and written.
        while (untilWritten && (!area.visualView()->isMirrorComplete() || area.renderScheduler().isPending())) {
            QElapsedTimer turn;
            turn.start();
            QApplication::processEvents();
            longestTurn = std::max(longestTurn, double(turn.nsecsElapsed()) / 1e6);
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    reportPercentiles(state, times);
    if (untilWritten)
        state.counters["longest_turn_ms"] = longestTurn;
}

void BM_SwitchPage(benchmark::State &state)
{
    switchToNewPages(state, false);
}

void BM_SwitchPageSettled(benchmark::State &state)
{
    switchToNewPages(state, false, true);
}

// The render alone of the page switched to above, for the share of the switch it takes.
void BM_SwitchPageRender(benchmark::State &state)
{
    const QByteArray bytes = generatedPage(state.range(0));
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Kept past the timing: its release is not part of a render.
        const std::shared_ptr<const PageSnapshot> snapshot = PageSnapshot::render(bytes, 0, PageRenderSettings());
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(snapshot.get());
    }
    reportPercentiles(state, times);
}

void BM_SwitchPageWritten(benchmark::State &state)
{
    switchToNewPages(state, true);
}

void BM_SwitchKeptPage(benchmark::State &state)
{
    QTemporaryDir dir;
    WindowPresentation presentation;
    PageAreaView area(presentation);
    area.resize(1100, 800);
    area.show();
    const QByteArray bytes = generatedPage(state.range(0));
    const std::shared_ptr<PageDocument> pages[] = {benchDocument(dir, QStringLiteral("a.md"), bytes),
                                                   benchDocument(dir, QStringLiteral("b.md"), bytes)};
    for (const auto &page : pages) {
        area.showPage(page);
        QApplication::processEvents();
    }
    std::vector<double> times;
    int n = 0;
    for (auto _ : state) {
        const std::shared_ptr<PageDocument> &page = pages[n++ % 2];
        QElapsedTimer timer;
        timer.start();
        area.showPage(page);
        area.visualView()->viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        // A keystroke on the page now shown: its view shows its own edit when it returns.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(area.visualView(), &press);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    reportPercentiles(state, times);
}

// Opens a page not among the recent renders, runs the event loop for range(1)
// milliseconds, then types one key into its rendered page: the key's time (key event
// to the page document changed) and the longest turn of the loop before it.
void BM_FirstKeyAfterOpening(benchmark::State &state)
{
    QTemporaryDir dir;
    WindowPresentation presentation;
    presentation.setMode(EditorMode::visual);
    PageAreaView area(presentation);
    area.resize(1100, 800);
    area.show();
    const QByteArray bytes = generatedPage(state.range(0));
    std::vector<double> keys;
    double longestTurn = 0;
    double longestTurnCpu = 0;
    double longestEvent = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (area.renderScheduler().isPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        auto document = benchDocument(dir, QStringLiteral("opened-%1.md").arg(n++), bytes);
        Bench::TurnLoggingApplication::takeLongestEvent();
        QElapsedTimer opened;
        opened.start();
        area.showPage(document);
        while (opened.elapsed() < state.range(1)) {
            QElapsedTimer turn;
            turn.start();
            const double cpu = threadCpuMilliseconds();
            Bench::TurnLoggingApplication::takeRecent();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            const double wall = double(turn.nsecsElapsed()) / 1e6;
            longestTurn = std::max(longestTurn, wall);
            longestTurnCpu = std::max(longestTurnCpu, threadCpuMilliseconds() - cpu);
            if (const double threshold = Bench::TurnLoggingApplication::threshold(); threshold > 0 && wall >= threshold)
                std::fprintf(stderr, "bench turn %.1f ms (%.1f ms cpu) at %lld ms:\n%s", wall, threadCpuMilliseconds() - cpu,
                             opened.elapsed(), Bench::TurnLoggingApplication::takeRecent().constData());
        }
        PageTextView *view = area.visualView();
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(20);
        view->setTextCursor(cursor);
        const qint64 before = document->revision();
        longestEvent = std::max(longestEvent, Bench::TurnLoggingApplication::takeLongestEvent());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(view, &press);
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (document->revision() == before)
            state.SkipWithError("the key did not reach the page document");
    }
    reportPercentiles(state, keys);
    state.counters["longest_turn_ms"] = longestTurn;
    // The same turn in this thread's processor time: on a loaded machine the wall time
    // of a turn holds the time the thread waited for a processor.
    state.counters["longest_turn_cpu_ms"] = longestTurnCpu;
    // A turn above runs the loop for 5 ms or more; the longest single event in it is
    // the longest a key waits behind other work.
    state.counters["longest_event_ms"] = longestEvent;
}

} // namespace

BENCHMARK(BM_Keystroke)
    ->Args({100 * 1024, 0})
    ->Args({100 * 1024, 1})
    ->Args({1024 * 1024, 0})
    ->Args({1024 * 1024, 1})
    ->ArgNames({"bytes", "markdown"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(BM_CodeKeystroke)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_CodeColoursAfterPause)
    ->Args({20, 100 * 1024})
    ->Args({20, 1024 * 1024})
    ->Args({5000, 1024 * 1024})
    ->ArgNames({"lines", "bytes"})
    ->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SwitchPage)->Arg(100 * 1024)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SwitchPageSettled)->Arg(100 * 1024)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SwitchPageRender)->Arg(100 * 1024)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SwitchPageWritten)->Arg(100 * 1024)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SwitchKeptPage)->Arg(100 * 1024)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_FirstKeyAfterOpening)
    ->ArgsProduct({{1024 * 1024}, {0, 500, 1000, 2000, 4000}})
    ->ArgNames({"bytes", "after_ms"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char **argv)
{
    return Tarvel::Bench::runWithWidgets(argc, argv);
}
