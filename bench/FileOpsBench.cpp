// Rename planning, as the rename sheet re-plans on every keystroke: a folder of
// 2,000 pages of which 200 link to the renamed page.
#include "FileOps/PagePlanner.h"
#include "PageGenerator.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Tarvel;

constexpr int pageCount = 2000;
constexpr int linkingCount = 200;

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
        for (int i = 0; i < pageCount - 1; ++i) {
            const QString folder = i % 2 == 0 ? QStringLiteral("guide") : QStringLiteral("notes");
            const QString name = QStringLiteral("page-%1.md").arg(i);
            QByteArray page = "# Page " + QByteArray::number(i) + "\n\n";
            if (i < linkingCount) {
                page += folder == QStringLiteral("guide") ? "See [setup](setup.md#install) first.\n\n"
                                                          : "See [setup](../guide/setup.md) first.\n\n";
            }
            page += body;
            snapshot.insert(folder + u'/' + name, page);
            if (folder == QStringLiteral("guide"))
                guideNames.insert(name);
        }
        for (const QByteArray &page : std::as_const(snapshot))
            bytes += page.size();
    }
};

const Fixture &fixture()
{
    static const Fixture instance;
    return instance;
}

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
    PagePlanner::Planned planned;
    int keystroke = 0;
    for (auto _ : state) {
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

} // namespace

BENCHMARK_MAIN();
