// Editing a table of 10,000 rows and 8 columns in the page: a keystroke in a cell,
// from the key to the cell's editor drawn again (goal p99 4 ms), the same keystroke
// with the page's render that follows it shown, and a row inserted through the
// message the Table menu sends (goal 50 ms), each beside one parse of the page.

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Session/PageHost.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/Tables/TableEditing.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableController.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Tarvel;

namespace {

constexpr int rows = 10'000;

QByteArray bigPage()
{
    QByteArray bytes = "# Big\n\nSome text.\n\n| Name | Kind | Size | Owner | State | Notes | Link | Code |\n"
                       "|---|---|--:|---|:-:|---|---|---|\n";
    for (int row = 0; row < rows; ++row) {
        const QByteArray n = QByteArray::number(row);
        bytes += "| item " + n + " | **kind** | " + n + " KB | someone | ok | a short note about " + n
               + " | [page](page" + n + ".md) | `x = " + n + "` |\n";
    }
    return bytes + "\nAfter.\n";
}

// The page document in memory, as the page area keeps it.
class BenchHost final : public PageHost
{
public:
    explicit BenchHost(QByteArray bytes) : bytes(std::move(bytes))
    {
        settings.root = QUrl::fromLocalFile(QStringLiteral("/docs/"));
        settings.pageFile = QStringLiteral("page.md");
    }
    QByteArray documentBytes() const override { return bytes; }
    qint64 revision() const override { return current; }
    qint64 edit(const ByteRange &range, const QByteArray &replacement, const QString &, bool) override
    {
        bytes.replace(range.start, range.size(), replacement);
        return ++current;
    }
    std::shared_ptr<const PageSnapshot> renderNow(const QByteArray &source) override
    {
        return PageSnapshot::render(source, source == bytes ? current : -1, settings);
    }
    std::shared_ptr<const PageSnapshot> renderFrom(const QByteArray &source,
                                                   const std::shared_ptr<const PageSnapshot> &previous) override
    {
        return PageSnapshot::render(source, source == bytes ? current : -1, settings, previous);
    }

    QByteArray bytes;
    qint64 current = 0;
    PageRenderSettings settings;
};

struct Page
{
    Page() : host(bigPage())
    {
        view.setHost(&host);
        const auto snapshot = host.renderNow(host.bytes);
        shown = snapshot;
        view.cycle().setEditStyle(snapshot->editStyle);
        view.resize(900, 700);
        view.QWidget::show();
        view.show(snapshot, PageStyle{}, false);
        QApplication::processEvents();
        view.placeAttachmentViews();
    }
    bool open(qint64 row, qint64 column)
    {
        return view.tableController().openCell(row, column, 0, std::nullopt, false);
    }
    void type(QChar character)
    {
        PageTextView *editor = view.tableController().cellEditor();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(editor, &press);
        editor->viewport()->repaint();
    }
    // What the page area does once the edit is in: the page rendered from the last
    // render and shown in place of the page shown (its rendered page host replaces
    // the text of a page it shows already).
    void renderAndShow()
    {
        shown = host.renderFrom(host.bytes, shown);
        view.show(shown, PageStyle{}, true);
    }

    BenchHost host;
    PageTextView view;
    std::shared_ptr<const PageSnapshot> shown;
};

Page &page()
{
    static Page *value = new Page;
    return *value;
}

void BM_ParsePage(benchmark::State &state)
{
    const QByteArray bytes = page().host.bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownDocument(bytes).blocks().size());
    state.counters["bytes"] = double(bytes.size());
}

void BM_KeystrokeInCell(benchmark::State &state)
{
    Page &shown = page();
    if (!shown.open(5000, 5)) {
        state.SkipWithError("the cell does not open");
        return;
    }
    std::vector<double> steps;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        shown.type(u'x');
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }
    Bench::reportPercentiles(state, steps);
    state.counters["rows"] = rows;
}

void BM_KeystrokeInCellThenPageShown(benchmark::State &state)
{
    Page &shown = page();
    if (!shown.open(5000, 5)) {
        state.SkipWithError("the cell does not open");
        return;
    }
    std::vector<double> steps;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        shown.type(u'y');
        shown.renderAndShow();
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }
    Bench::reportPercentiles(state, steps);
    if (!shown.view.tableController().cellEditor())
        state.SkipWithError("the editor closed");
}

void BM_InsertRowThroughTheMenu(benchmark::State &state)
{
    Page &shown = page();
    if (!shown.open(5000, 0)) {
        state.SkipWithError("the cell does not open");
        return;
    }
    std::vector<double> steps;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        shown.view.performCommand("insertRowBelow");
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }
    Bench::reportPercentiles(state, steps);
    if (!shown.view.tableController().cellEditor())
        state.SkipWithError("the editor did not reopen");
}

// Where a row insert's time goes: reading the table, the edit, the render of the new
// page from the last one, and showing it (the table measured again).
void BM_InsertRowSteps(benchmark::State &state)
{
    Page &shown = page();
    shown.view.tableController().endCellEditing(false);
    double reading = 0, editing = 0, rendering = 0, showing = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        const QByteArray bytes = shown.host.bytes;
        timer.start();
        const std::optional<MarkdownTable> table = TableEditing::tableAt(bytes.indexOf("| Name"), bytes);
        reading += timer.nsecsElapsed() / 1e6;
        timer.start();
        const std::optional<ListEditing::Edit> edit = TableEditing::insertRow(5000, true, *table, bytes, {});
        editing += timer.nsecsElapsed() / 1e6;
        shown.host.bytes = edit->bytes;
        ++shown.host.current;
        timer.start();
        shown.shown = shown.host.renderFrom(shown.host.bytes, shown.shown);
        rendering += timer.nsecsElapsed() / 1e6;
        timer.start();
        shown.view.show(shown.shown, PageStyle{}, true);
        showing += timer.nsecsElapsed() / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = reading / n;
    state.counters["edit_ms"] = editing / n;
    state.counters["render_ms"] = rendering / n;
    state.counters["show_ms"] = showing / n;
}

BENCHMARK(BM_ParsePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeInCell)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_KeystrokeInCellThenPageShown)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_InsertRowThroughTheMenu)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_InsertRowSteps)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return Bench::runWithWidgets(argc, argv);
}
