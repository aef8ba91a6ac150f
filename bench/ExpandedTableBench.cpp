// The expanded table over a page's table of 10,000 rows and 8 columns: one keystroke
// in the filter field (the shown rows found, the grid measured and laid out again;
// goal 16 ms), beside the floor of finding the matching rows alone, and scrolling the
// grid one screen (the paint of each frame; goal 8 ms), and one character typed into
// an open cell of the editable grid (the keystroke's edit of the page included).

#include "Preview/PageText/PageText.h"
#include "Preview/View/PageTextView.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/View/Tables/ExpandedTable.h"
#include "Preview/View/Tables/ExpandedTableView.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Tarvel;

namespace {

constexpr int rows = 10'000;
constexpr int screen = 700;

// The row number goes into the name, size, note, link and code cells, so these differ from row to
// row, and the bold, link and code cells bring inline markup into the grid. The divider line sets
// right alignment for Size and centre for State.
QByteArray bigPage()
{
    QByteArray bytes = "# Big\n\n| Name | Kind | Size | Owner | State | Notes | Link | Code |\n"
                       "|---|---|--:|---|:-:|---|---|---|\n";
    for (int row = 0; row < rows; ++row) {
        const QByteArray n = QByteArray::number(row);
        bytes += "| item " + n + " | **kind** | " + n + " KB | someone | ok | a short note about " + n
               + " | [page](page" + n + ".md) | `x = " + n + "` |\n";
    }
    return bytes;
}

// Renders the whole page and takes the table out of its text. The page must contain one, since the
// result is unwrapped without a fallback. The table is returned by value because the snapshot ends
// with this function.
RenderBlock::Table tableOf(const QByteArray &bytes)
{
    PageRenderSettings settings;
    settings.root = QUrl::fromLocalFile(QStringLiteral("/docs/"));
    settings.pageFile = QStringLiteral("page.md");
    const auto snapshot = PageSnapshot::render(bytes, 1, settings);
    return findTableAttachment(0, snapshot->pageText.string).value().first;
}

RenderBlock::Table bigTable()
{
    return tableOf(bigPage());
}

// Built on the first call and shared by the benchmarks after that, so the cost of rendering 10,000
// rows is paid once.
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
    // Builds the shared table before the loop, so the first iteration doesn't include it.
    table();
    qsizetype index = 0;
    for (auto _ : state) {
        // The list is walked in a circle: after the tenth text, the empty one, comes "i" again, as
        // if the user started over. The number of iterations can thus be anything.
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
    // Handles the events left by the show before the first keystroke is timed.
    QApplication::processEvents();
    std::vector<double> keys;
    qsizetype index = 0;
    for (auto _ : state) {
        const QString &text = keystrokes()[index++ % keystrokes().size()];
        QElapsedTimer timer;
        timer.start();
        shell.filterField()->setText(text);
        // The filter is also set on the model directly, inside the timed span, so the measurement
        // doesn't rest on when the field passes its text on.
        model->setFilter(text);
        // Milliseconds for each keystroke, kept one by one because the percentiles need the single
        // values and not the loop's mean.
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["rows"] = rows;
    Bench::reportPercentiles(state, keys);
}

void BM_ScrollOneScreen(benchmark::State &state)
{
    ExpandedTableView view;
    view.resize(1000, screen);
    // The list of shown rows is the identity, 0 to 9999: nothing is filtered out.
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
    // One frame is drawn untimed, so work done only at the first paint stays out of the
    // percentiles.
    view.viewport()->render(&target);
    QScrollBar *bar = view.verticalScrollBar();
    std::vector<double> frames;
    for (auto _ : state) {
        // One screen in steps of 40 points, a frame each.
        QElapsedTimer timer;
        // 700 / 40 is 17 in whole numbers, so an iteration scrolls 680 points and adds 17 frames.
        for (int step = 0; step < screen / 40; ++step) {
            // Near the end the view jumps back to the top, so each timed step moves a full 40
            // points. The jump comes before the timer starts and isn't part of a frame's time.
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

void BM_CellKeystroke(benchmark::State &state)
{
    QByteArray page = bigPage();
    qint64 revision = 1;
    ExpandedTableEditing editing;
    editing.bytes = [&] { return page; };
    // Stands in for the document: applies the edit to the page's bytes and answers with the new
    // revision, 2 for the first edit. The callbacks hold references to page and revision, which
    // are declared before the view and so outlive it.
    editing.onEdit = [&](ByteRange range, const QByteArray &replacement, const QString &, bool) -> qint64 {
        page.replace(range.start, range.size(), replacement);
        return ++revision;
    };
    // Renders all 10,000 rows again from the given bytes, so a keystroke that asks for this pays
    // for a whole page.
    editing.renderNow = [](const QByteArray &bytes) -> std::optional<RenderBlock::Table> { return tableOf(bytes); };
    ExpandedTableView view;
    view.resize(1000, screen);
    view.setEditing(editing);
    QList<qint64> all(rows);
    for (int row = 0; row < rows; ++row)
        all[row] = row;
    view.apply({table(), all, false, true, 1.0});
    view.show();
    QApplication::processEvents();
    // A cell in the middle of the table, its Notes column (scrolled into view).
    if (!view.openCell({rows / 2, 5})) {
        state.SkipWithError("no cell editor");
        return;
    }
    QWidget *editor = view.cellEditor();
    // Puts the cursor at the end of the note, so the typed characters are appended.
    QTest::keyClick(editor, Qt::Key_End);
    std::vector<double> keys;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The key event is delivered before keyClick returns, so the editor's handling of it falls
        // inside the timed span. The same editor serves all the keystrokes and has to stay open
        // across the edits.
        QTest::keyClick(editor, Qt::Key_X);
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    Bench::reportPercentiles(state, keys);
}

} // namespace

// Each iteration makes the cell one character longer. The fixed count gives each run the same
// growth, 40 characters.
BENCHMARK(BM_CellKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_FilterRowsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMillisecond);

// The views are widgets and need a QApplication, so the run goes through runWithWidgets instead of
// BENCHMARK_MAIN.
int main(int argc, char **argv)
{
    std::printf("table: %d rows x 8 columns, screen %d pt\n", rows, screen);
    return Bench::runWithWidgets(argc, argv);
}
