// The expanded table over a page's table of 10,000 rows and 8 columns: one keystroke
// in the filter field (the shown rows found, the grid measured and laid out again;
// goal 16 ms), beside the floor of finding the matching rows alone, and scrolling the
// grid one screen (the paint of each frame; goal 8 ms).

#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/View/Tables/ExpandedTable.h"
#include "Preview/View/Tables/ExpandedTableView.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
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

// The filter texts typed one key at a time, and deleted again.
const QStringList &keystrokes()
{
    static const QStringList texts{QStringLiteral("i"),      QStringLiteral("it"),    QStringLiteral("ite"),
                                   QStringLiteral("item"),   QStringLiteral("item "), QStringLiteral("item 9"),
                                   QStringLiteral("item 99"), QStringLiteral("item 9"), QStringLiteral("item "),
                                   QStringLiteral("")};
    return texts;
}

void BM_FilterRowsOnly(benchmark::State &state)
{
    table();
    qsizetype index = 0;
    for (auto _ : state) {
        const QString &text = keystrokes()[index++ % keystrokes().size()];
        benchmark::DoNotOptimize(ExpandedTableModel::matchingRows(table().rows, text).size());
    }
    state.counters["rows"] = rows;
}

void BM_FilterKeystroke(benchmark::State &state)
{
    auto model = std::make_shared<ExpandedTableModel>();
    ExpandedTable shell(model);
    shell.resize(1000, screen + 60);
    shell.setTable(table());
    shell.show();
    QApplication::processEvents();
    std::vector<double> keys;
    qsizetype index = 0;
    for (auto _ : state) {
        const QString &text = keystrokes()[index++ % keystrokes().size()];
        QElapsedTimer timer;
        timer.start();
        shell.filterField()->setText(text);
        model->setFilter(text);
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["rows"] = rows;
    Bench::reportPercentiles(state, keys);
}

void BM_ScrollOneScreen(benchmark::State &state)
{
    ExpandedTableView view;
    view.resize(1000, screen);
    view.apply({table(), [] {
                    QList<qint64> all(rows);
                    for (int row = 0; row < rows; ++row)
                        all[row] = row;
                    return all;
                }(),
                false, true, 1.0});
    view.show();
    QApplication::processEvents();
    QPixmap target(view.viewport()->size());
    view.viewport()->render(&target);
    QScrollBar *bar = view.verticalScrollBar();
    std::vector<double> frames;
    for (auto _ : state) {
        // One screen in steps of 40 points, a frame each.
        QElapsedTimer timer;
        for (int step = 0; step < screen / 40; ++step) {
            if (bar->value() + 40 > bar->maximum())
                bar->setValue(0);
            timer.start();
            bar->setValue(bar->value() + 40);
            view.viewport()->render(&target);
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    Bench::reportPercentiles(state, frames);
}

} // namespace

BENCHMARK(BM_FilterRowsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    std::printf("table: %d rows x 8 columns, screen %d pt\n", rows, screen);
    return Bench::runWithWidgets(argc, argv);
}
