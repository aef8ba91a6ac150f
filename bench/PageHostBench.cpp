// The rendered page host on a generated 1 MB page holding 200 images: the first
// viewport shown (show, layout to the viewport's bottom, hosted views placed), the
// whole page laid out, the layout going on in the background (how long, and its
// longest stall of the event loop), the placement pass per scroll step of 120 px (p50, p99), and
// switching between two kept pages (update to the other page and paint it).

#include "PageGenerator.h"

#include "Preview/Session/PageSnapshot.h"
#include "Preview/View/LayoutCompletion.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/PageViewport.h"
#include "Preview/View/RenderedPageHost.h"
#include "WidgetBench.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Tarvel;
using Tarvel::Bench::reportPercentiles;

namespace {

constexpr qsizetype pageSize = 1024 * 1024;
constexpr int imageCount = 200;

// The folder of the images, made once per run.
const QTemporaryDir &imageFolder()
{
    static QTemporaryDir folder;
    static const bool made = [] {
        QImage picture(640, 360, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (int i = 0; i < 8; ++i)
            picture.save(folder.filePath(QStringLiteral("picture-%1.png").arg(i)));
        return true;
    }();
    Q_UNUSED(made);
    return folder;
}

PageRenderSettings settings()
{
    PageRenderSettings result;
    result.root = QUrl::fromLocalFile(imageFolder().path() + u'/');
    result.pageFile = QStringLiteral("page.md");
    result.resolve = [](const QString &destination) {
        return LinkIndex::Resolution{ResolvedLink::Target::page(destination), {}};
    };
    result.fileExists = [](const QString &) { return true; };
    return result;
}

// About 1 MB with an image after every 1/200th of it.
QByteArray imagePage(int variant)
{
    const QByteArray text = Bench::generatedPage(pageSize / imageCount);
    QByteArray page;
    for (int i = 0; i < imageCount; ++i) {
        page += text;
        page += "![Picture " + QByteArray::number(i) + "](picture-" + QByteArray::number((i + variant) % 8) + ".png)\n\n";
    }
    return page;
}

std::shared_ptr<const PageSnapshot> imageSnapshot(int variant)
{
    static std::shared_ptr<const PageSnapshot> made[2];
    if (!made[variant])
        made[variant] = PageSnapshot::render(imagePage(variant), 0, settings());
    return made[variant];
}

void layoutFirstViewport(PageTextView &view)
{
    view.document()->documentLayout()->hitTest(QPointF(view.viewport()->width(), view.viewport()->height()),
                                               Qt::FuzzyHit);
}

void counters(benchmark::State &state)
{
    state.counters["bytes"] = double(imageSnapshot(0)->bytes.size());
    state.counters["images"] = imageCount;
}

void BM_FirstViewportShown(benchmark::State &state)
{
    const auto snapshot = imageSnapshot(0);
    double showMs = 0, layoutMs = 0, placeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<PageTextView>();
        view->resize(1000, 800);
        view->QWidget::show();
        PageViewport::of(view.get());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        view->show(snapshot, PageStyle{}, false);
        const auto shown = std::chrono::steady_clock::now();
        layoutFirstViewport(*view);
        const auto laidOut = std::chrono::steady_clock::now();
        view->placeAttachmentViews();
        const auto placed = std::chrono::steady_clock::now();
        showMs += std::chrono::duration<double, std::milli>(shown - start).count();
        layoutMs += std::chrono::duration<double, std::milli>(laidOut - shown).count();
        placeMs += std::chrono::duration<double, std::milli>(placed - laidOut).count();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    // Where the time goes: the mirror of the text, the layout to the viewport's
    // bottom, the first placement pass.
    state.counters["show_ms"] = showMs / double(state.iterations());
    state.counters["layout_ms"] = layoutMs / double(state.iterations());
    state.counters["place_ms"] = placeMs / double(state.iterations());
    counters(state);
}

void BM_FullLayout(benchmark::State &state)
{
    const auto snapshot = imageSnapshot(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<PageTextView>();
        view->resize(1000, 800);
        view->QWidget::show();
        PageViewport::of(view.get());
        state.ResumeTiming();
        view->show(snapshot, PageStyle{}, false);
        QTextDocument *document = view->document();
        benchmark::DoNotOptimize(document->documentLayout()->blockBoundingRect(document->lastBlock()));
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    counters(state);
}

// After the first viewport, the layout goes on in the background from the event
// loop: the time it takes to finish, and the longest turn of the loop it blocks.
void BM_BackgroundLayout(benchmark::State &state)
{
    const auto snapshot = imageSnapshot(0);
    double longestMs = 0, totalMs = 0;
    for (auto _ : state) {
        PageTextView view;
        view.resize(1000, 800);
        view.QWidget::show();
        PageViewport::of(&view);
        if (state.range(0))
            LayoutCompletion::of(&view);
        view.show(snapshot, PageStyle{}, false);
        const auto start = std::chrono::steady_clock::now();
        auto lastChange = start;
        const QTextBlock lastBlock = view.document()->lastBlock();
        const auto laidOut = [&] { return lastBlock.layout() && lastBlock.layout()->lineCount() > 0; };
        // Until the page's end is laid out, or 6 s.
        while (!laidOut() && std::chrono::steady_clock::now() - start < std::chrono::seconds(6)) {
            const auto turn = std::chrono::steady_clock::now();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - turn).count());
            lastChange = std::chrono::steady_clock::now();
        }
        totalMs += std::chrono::duration<double, std::milli>(lastChange - start).count();
        // Whether the page's end was reached without being asked for.
        const QTextLayout *last = view.document()->lastBlock().layout();
        state.counters["end_laid_out"] = last && last->lineCount() > 0 ? 1 : 0;
    }
    state.counters["finished_ms"] = totalMs / double(state.iterations());
    state.counters["longest_turn_ms"] = longestMs;
    counters(state);
}

void BM_PlacementPerScrollStep(benchmark::State &state)
{
    PageTextView view;
    view.resize(1000, 800);
    view.QWidget::show();
    PageViewport::of(&view);
    view.show(imageSnapshot(0), PageStyle{}, false);
    QTextDocument *document = view.document();
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    QApplication::processEvents();
    QScrollBar *bar = view.verticalScrollBar();
    std::vector<double> times;
    int value = 0;
    for (auto _ : state) {
        value = value + 120 > bar->maximum() ? 0 : value + 120;
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(value);
        view.placeAttachmentViews();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportPercentiles(state, times);
    counters(state);
}

void BM_SwitchKeptPages(benchmark::State &state)
{
    RenderedPageHost host;
    host.resize(1000, 800);
    host.show();
    RenderedPage pages[2];
    for (int i = 0; i < 2; ++i) {
        pages[i].text = imageSnapshot(i);
        pages[i].pageKey = QStringLiteral("page-%1").arg(i);
        host.update(pages[i]);
        QApplication::processEvents();
    }
    std::vector<double> times;
    int next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        host.update(pages[next]);
        host.currentView()->viewport()->repaint();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        next = 1 - next;
    }
    if (host.keptViews().size() != 2)
        state.SkipWithError("a kept page was built again");
    reportPercentiles(state, times);
    counters(state);
}

BENCHMARK(BM_FirstViewportShown)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
// range(0): 1 with the sliced layout completion, 0 with the text layout's own.
BENCHMARK(BM_BackgroundLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlacementPerScrollStep)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_SwitchKeptPages)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    return Tarvel::Bench::runWithWidgets(argc, argv);
}
