// Table edits on a page holding a 10,000 x 8 table, each next to one parse of the
// page (the "xParse" counter: the edit's time over the parse's): measuring the
// table's layout, inserting and deleting a row, sorting by a column and pasting a
// 1,000 x 10 block of tab-separated values into a 2 x 2 table on the same page.
// Every edit includes the lookup of its table, as a host makes it.

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/MemoryPressure.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Render/RenderModel.h"
#include "Preview/Tables/CellTextMeasurer.h"
#include "Preview/Tables/SpreadsheetData.h"
#include "Preview/Tables/TableCellText.h"
#include "Preview/Tables/TableEditing.h"
#include "Preview/Tables/TableLayout.h"

#include <QElapsedTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace Tarvel;

namespace {

constexpr int bigRows = 10000;
constexpr int bigColumns = 8;

QByteArray tablePage()
{
    std::mt19937 random(7);
    static const char *const words[] = {"alpha", "Bravo", "charlie", "delta", "Echo", "foxtrot", "golf", "hotel"};
    QByteArray page("# Inventory\n\nThe whole stock, one row a part.\n\n|");
    for (int column = 0; column < bigColumns; ++column)
        page += " Field " + QByteArray::number(column + 1) + " |";
    page += "\n|";
    for (int column = 0; column < bigColumns; ++column)
        page += " --- |";
    page += "\n";
    for (int row = 0; row < bigRows; ++row) {
        page += "| part-" + QByteArray::number(random() % 100000) + " | " + words[random() % 8] + " **"
            + QByteArray::number(random() % 1000) + "** |";
        for (int column = 2; column < bigColumns; ++column)
            page += " `v" + QByteArray::number(column) + "` " + words[random() % 8] + " |";
        page += "\n";
    }
    page += "\nA small table for pasting:\n\n| a | b |\n| - | - |\n| 1 | 2 |\n";
    return page;
}

const QByteArray &page()
{
    static const QByteArray bytes = tablePage();
    return bytes;
}

qsizetype bigTableOffset()
{
    return page().indexOf("| Field 1");
}

qsizetype smallTableOffset()
{
    return page().indexOf("| a | b |");
}

// Milliseconds of one parse of the page (the median of nine), the figure the edits
// are read against.
double parseMilliseconds()
{
    static const double milliseconds = [] {
        std::vector<double> runs;
        for (int i = 0; i < 9; ++i) {
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(MarkdownDocument(page()).blocks().size());
            runs.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }();
    return milliseconds;
}

// Runs body once per iteration and reports its time over one parse of the page.
template<class Body>
void measured(benchmark::State &state, Body body)
{
    qint64 nanoseconds = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        body();
        nanoseconds += timer.nsecsElapsed();
        ++runs;
    }
    state.counters["pageBytes"] = double(page().size());
    state.counters["parseMs"] = parseMilliseconds();
    state.counters["xParse"] = runs ? nanoseconds / 1e6 / runs / parseMilliseconds() : 0;
}

// A character is seven points per 14 points of font size; lines are 17 points.
class FixedMeasurer : public CellTextMeasurer
{
public:
    double naturalWidth(const AttributedText &text) const override { return text.length() * 7.0; }
    // The same from the runs: a cell's text is its runs' texts, pictures never ready.
    std::optional<double> plainNaturalWidth(const CellRuns &cell) const override
    {
        qsizetype length = 0;
        for (const InlineRun &run : cell.runs)
            length += run.text.size();
        return length * 7.0;
    }
    double height(const AttributedText &text, double width) const override
    {
        return std::max(1.0, std::ceil(text.length() * 7.0 / width)) * 17;
    }
};

void BM_Parse(benchmark::State &state)
{
    measured(state, [] { benchmark::DoNotOptimize(MarkdownDocument(page()).blocks().size()); });
}

void BM_Measure(benchmark::State &state)
{
    const MarkdownDocument document(page());
    const QList<RenderBlock> blocks =
        RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true,
                           std::nullopt, [](const QString &) { return LinkIndex::Resolution{}; },
                           [](const QString &) { return true; });
    const RenderBlock::Table *table = nullptr;
    for (const RenderBlock &block : blocks) {
        if (block.kind.is(RenderBlock::Kind::Tag::table) && !table)
            table = &block.kind.tableValue();
    }
    if (!table || table->rows.size() != bigRows) {
        state.SkipWithError("no big table rendered");
        return;
    }
    const FixedMeasurer measurer;
    measured(state, [&] {
        benchmark::DoNotOptimize(TableLayout::measure(*table, 0, true, 1, measurer).rowHeights.size());
    });
    state.counters["cells"] = double(bigRows * bigColumns);
}

template<class Edit>
void editBigTable(benchmark::State &state, Edit edit)
{
    measured(state, [&] {
        const auto table = TableEditing::tableAt(bigTableOffset(), page());
        if (!table) {
            state.SkipWithError("no table");
            return;
        }
        const auto result = edit(*table);
        if (!result) {
            state.SkipWithError("the edit refused");
            return;
        }
        benchmark::DoNotOptimize(result->bytes.size());
    });
    state.counters["rows"] = bigRows;
}

void BM_InsertRow(benchmark::State &state)
{
    editBigTable(state, [](const MarkdownTable &table) {
        return TableEditing::insertRow(bigRows / 2, true, table, page(), PageEditing::Style{});
    });
}

void BM_DeleteRow(benchmark::State &state)
{
    editBigTable(state, [](const MarkdownTable &table) {
        return TableEditing::deleteRow(bigRows / 2, table, bigTableOffset(), page());
    });
}

void BM_SortColumn(benchmark::State &state)
{
    editBigTable(state,
                 [&](const MarkdownTable &table) { return TableEditing::sortColumn(state.range(0), table, page()); });
}

void BM_PasteBlock(benchmark::State &state)
{
    SpreadsheetData::Rows rows;
    for (int row = 0; row < 1000; ++row) {
        QStringList cells;
        for (int column = 0; column < 10; ++column)
            cells.append(QStringLiteral("r%1 c%2").arg(row).arg(column));
        rows.append(cells);
    }
    const QString tsv = SpreadsheetData::encode(rows);
    measured(state, [&] {
        const auto block = SpreadsheetData::decode(tsv, true);
        const auto table = TableEditing::tableAt(smallTableOffset(), page());
        if (!block || !table) {
            state.SkipWithError("no block or table");
            return;
        }
        const auto paste = TableEditing::pasteCells(*block, 1, 0, *table, page(), PageEditing::Style{});
        if (!paste.edit) {
            state.SkipWithError("the paste refused");
            return;
        }
        benchmark::DoNotOptimize(paste.edit->bytes.size());
    });
    state.counters["pastedCells"] = 1000 * 10;
}

} // namespace

BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Measure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteRow)->Unit(benchmark::kMillisecond);
// By the part numbers (digits by value), and by the words (many equal keys).
BENCHMARK(BM_SortColumn)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteBlock)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    MemoryPressure::keepFreedMemoryUntilReleased(); // as the application does
    std::printf("page: %lld bytes, a %d x %d table; one parse: %.1f ms\n", (long long)page().size(), bigRows,
                bigColumns, parseMilliseconds());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
