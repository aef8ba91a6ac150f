// Rename planning, as the rename sheet re-plans on every keystroke: a folder of
// 2,000 pages of which 200 link to the renamed page.
#include "FileOps/PagePlanner.h"
#include "PageGenerator.h"
#include "Tarvel/Flows/MoveChoices.h"
#include "Tarvel/Flows/RenameChoices.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Tarvel;

constexpr int pageCount = 2000;
// Pages 0 to 199 link to the renamed page: 100 in its own folder and 100 in the other one.
constexpr int linkingCount = 200;

// The folder held in memory: page contents by path, the file names in "guide" and the total size.
// The plans are made from these values, with no files written to a disk.
struct Fixture
{
    PageSnapshot snapshot;
    QSet<QString> guideNames;
    qint64 bytes = 0;

    Fixture()
    {
        const QByteArray body = Bench::generatedPage(2000);
        snapshot.insert(QStringLiteral("guide/setup.md"),
                        "# Setup\n\nBack to [the start](../page-0.md).\n\n" + body);
        guideNames.insert(QStringLiteral("setup.md"));
        // One fewer than pageCount, as the setup page is already in. Even numbers go to "guide"
        // and odd ones to "notes", which gives 1001 pages with setup.md and 999.
        for (int i = 0; i < pageCount - 1; ++i) {
            const QString folder = i % 2 == 0 ? QStringLiteral("guide") : QStringLiteral("notes");
            const QString name = QStringLiteral("page-%1.md").arg(i);
            QByteArray page = "# Page " + QByteArray::number(i) + "\n\n";
            if (i < linkingCount) {
                // The link is relative to the page that holds it: a neighbour in "guide" writes
                // the bare name, here with an anchor, and a page in "notes" goes up a folder
                // first. The planner thus meets both forms.
                page += folder == QStringLiteral("guide") ? "See [setup](setup.md#install) first.\n\n"
                                                          : "See [setup](../guide/setup.md) first.\n\n";
            }
            page += body;
            snapshot.insert(folder + u'/' + name, page);
            if (folder == QStringLiteral("guide"))
                guideNames.insert(name);
        }
        // as_const selects the const iterators; a plain loop over a Qt container may detach it,
        // copying shared data.
        for (const QByteArray &page : std::as_const(snapshot))
            bytes += page.size();
    }
};

// Built on the first call and const, so the benchmarks plan over the same folder and none can
// change it for the next. Each one calls it before its loop, which keeps the building out of the
// time.
const Fixture &fixture()
{
    static const Fixture instance;
    return instance;
}

// Describes the last plan made. The counts of linking pages and writes show whether the planner
// did the expected work: a plan that found nothing would be fast and show zeros.
void setCounters(benchmark::State &state, const PagePlanner::Planned &planned)
{
    state.counters["pages"] = double(fixture().snapshot.size());
    state.counters["MB"] = double(fixture().bytes) / 1e6;
    state.counters["linking"] = double(planned.summary.linkingPages.size());
    state.counters["writes"] = double(planned.operation.writes.size());
}

// The sheet's live preview: no attachments.
void BM_RenamePlanPreview(benchmark::State &state)
{
    const Fixture &data = fixture();
    // Declared outside the loop because setCounters reads the last plan after it.
    PagePlanner::Planned planned;
    int keystroke = 0;
    for (auto _ : state) {
        // The title changes with each iteration, as it does while typing: "Installation 1" up to
        // 9, then 0, and around again.
        const QString title = QStringLiteral("Installation %1").arg(++keystroke % 10);
        planned = PagePlanner::rename({QStringLiteral("guide/setup.md"), {}}, title, true, true, data.snapshot,
                                      data.guideNames, std::nullopt);
        benchmark::DoNotOptimize(planned);
    }
    setCounters(state, planned);
}
BENCHMARK(BM_RenamePlanPreview)->Unit(benchmark::kMillisecond);

// The plan that runs: attachments carried along.
void BM_RenamePlanWithAttachments(benchmark::State &state)
{
    const Fixture &data = fixture();
    // The two callbacks answer at once with fixed values and touch no disk, so their cost is
    // negligible and each iteration plans the same thing.
    const PagePlanner::Attachments attachments{{QStringLiteral("setup")},
                                               [](const QString &) { return true; },
                                               [] { return QStringLiteral("k3x9q2"); }};
    PagePlanner::Planned planned;
    for (auto _ : state) {
        planned = PagePlanner::rename({QStringLiteral("guide/setup.md"), {}}, QStringLiteral("Installation"), true,
                                      true, data.snapshot, data.guideNames, attachments);
        benchmark::DoNotOptimize(planned);
    }
    setCounters(state, planned);
}
BENCHMARK(BM_RenamePlanWithAttachments)->Unit(benchmark::kMillisecond);

// Move planning for the move sheet's summary line: the page and its 200 linking pages.
void BM_MovePlanSummary(benchmark::State &state)
{
    const Fixture &data = fixture();
    PagePlanner::Planned planned;
    for (auto _ : state) {
        const PagePlanner::Outcome outcome = PagePlanner::move({QStringLiteral("guide/setup.md"), {}},
                                                               QStringLiteral("notes"), QStringLiteral("Setup"),
                                                               data.snapshot, {});
        // The outcome can be something other than a plan. In that case planned keeps its earlier
        // value, at first an empty one, and the counters show zeros.
        if (const auto *plan = std::get_if<PagePlanner::Planned>(&outcome))
            planned = *plan;
        benchmark::DoNotOptimize(planned);
    }
    setCounters(state, planned);
}
BENCHMARK(BM_MovePlanSummary)->Unit(benchmark::kMillisecond);

// One keystroke in the rename sheet: the new file name and the linking pages, two plans.
void BM_RenameSheetKeystroke(benchmark::State &state)
{
    const Fixture &data = fixture();
    PageOperationSubject subject;
    subject.page = {QStringLiteral("guide/setup.md"), std::nullopt};
    subject.title = QStringLiteral("Setup");
    subject.name = QStringLiteral("setup.md");
    subject.parent = QStringLiteral("guide");
    subject.namesInFolder = data.guideNames;
    // Copied into the optional once, before the loop, because the sheet's functions take the files
    // in this form.
    const std::optional<PageSnapshot> files = data.snapshot;
    int keystroke = 0;
    for (auto _ : state) {
        const RenameChoices::State typed{QStringLiteral("Installation %1").arg(++keystroke % 10), {}, true};
        // Both calls get the same typed state, as both answers belong to one keystroke; the time
        // reported is their sum.
        benchmark::DoNotOptimize(RenameChoices::newFileName(subject, typed, files));
        benchmark::DoNotOptimize(RenameChoices::linkingPages(subject, typed, files));
    }
}
BENCHMARK(BM_RenameSheetKeystroke)->Unit(benchmark::kMillisecond);

// The move sheet's summary for one selected row.
void BM_MoveSheetSummary(benchmark::State &state)
{
    const Fixture &data = fixture();
    PageOperationSubject subject;
    subject.page = {QStringLiteral("guide/setup.md"), std::nullopt};
    subject.title = QStringLiteral("Setup");
    subject.parent = QStringLiteral("guide");
    // The destination is the other folder, so the links between the page and its 200 linking pages
    // cross a different path after the move.
    const MoveDestination notes{QStringLiteral("notes"), QStringLiteral("Notes"), 1, false, std::nullopt};
    // The subject and destination stay the same, so each iteration works out the same text from
    // the start of the call.
    for (auto _ : state)
        benchmark::DoNotOptimize(MoveChoices::summaryText(subject, notes, data.snapshot));
}
BENCHMARK(BM_MoveSheetSummary)->Unit(benchmark::kMillisecond);

} // namespace

// The plans work on plain values without widgets or an event loop, so the library's own main is
// enough.
BENCHMARK_MAIN();
