// A page's table of 10,000 rows and 8 columns drawn by the table view: building the
// view (measuring every cell), the first paint of one screen of it, and scrolling the
// page one screen (the paint of each frame; goal 8 ms).

#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Tarvel;

namespace {

constexpr int rows = 10'000;
constexpr int screen = 700;

RenderBlock::Table bigTable()
{
    QByteArray bytes = "# Big\n\n| Name | Kind | Size | Owner | State | Notes | Link | Code |\n"
                       "|---|---|--:|---|:-:|---|---|---|\n";
    for (int row = 0; row < rows; ++row) {
        const QByteArray n = QByteArray::number(row);
        bytes += "| item " + n + " | **kind** | " + n + " KB | someone | ok | a short note about " + n
               + " | [page](page" + n + ".md) | `x = " + n + "` |\n";
    }
    PageRenderSettings settings;
    settings.root = QUrl::fromLocalFile(QStringLiteral("/docs/"));
    settings.pageFile = QStringLiteral("page.md");
    const auto snapshot = PageSnapshot::render(bytes, 1, settings);
    return findTableAttachment(0, snapshot->pageText.string).value().first;
}

const RenderBlock::Table &table()
{
    static const RenderBlock::Table value = bigTable();
    return value;
}

// The table in a page that scrolls, one screen high.
struct Page
{
    Page()
    {
        auto *content = new QWidget;
        view = new TableAttachmentView(table(), {}, 1, content);
        view->setColumnWidth(760);
        view->setGeometry(0, 0, 760, view->heightForWidth(760));
        content->resize(760, view->height());
        area.setWidget(content);
        area.resize(780, screen);
        area.show();
        QApplication::processEvents();
    }
    // Paints the screen's part of the grid, as an expose of the page would.
    void paintScreen()
    {
        const int top = area.verticalScrollBar()->value();
        view->grid()->render(&target, QPoint(), QRegion(0, top, 760, screen));
    }
    QPixmap target{760, screen};
    QScrollArea area;
    TableAttachmentView *view = nullptr;
};

void BM_BuildTableView(benchmark::State &state)
{
    table();
    for (auto _ : state) {
        TableAttachmentView view(table(), {}, 1);
        benchmark::DoNotOptimize(view.tableLayout().tableHeight());
    }
    state.counters["rows"] = rows;
}

void BM_FirstPaint(benchmark::State &state)
{
    table();
    for (auto _ : state) {
        state.PauseTiming();
        Page page;
        state.ResumeTiming();
        page.paintScreen();
    }
}

void BM_ScrollOneScreen(benchmark::State &state)
{
    Page page;
    page.paintScreen();
    QScrollBar *bar = page.area.verticalScrollBar();
    std::vector<double> frames;
    for (auto _ : state) {
        // One screen in steps of 40 points, a frame each.
        QElapsedTimer timer;
        for (int step = 0; step < screen / 40; ++step) {
            if (bar->value() + 40 > bar->maximum())
                bar->setValue(0);
            timer.start();
            bar->setValue(bar->value() + 40);
            page.paintScreen();
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    Bench::reportPercentiles(state, frames);
}

} // namespace

BENCHMARK(BM_BuildTableView)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    std::printf("table: %d rows x 8 columns, screen %d pt\n", rows, screen);
    return Bench::runWithWidgets(argc, argv);
}
