// Adding twenty 50 MB files to a page: the copy throughput against `cp` of the same
// files, and the longest the main thread goes without running its event loop while
// the copies run (a 1 ms timer records the gaps between its ticks).

#include "Preview/Clipboard/AttachmentAdding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace Tarvel;

constexpr int fileCount = 20;
// Decimal megabytes: the twenty files come to 1000 MB, the numerator of both throughput counters.
constexpr qint64 fileSize = 50LL * 1000 * 1000;

// Keeps the page in memory, so an edit the adder commits is a byte array assignment with no page
// file written. Selection and refresh do nothing, as there is no view behind the page.
struct MemoryPage : AttachmentPage
{
    QByteArray bytes = "# Bench\n";
    AttachmentContext context;
    std::optional<QByteArray> documentBytes() const override { return bytes; }
    std::optional<AttachmentContext> attachmentContext() const override { return context; }
    QString lineEnding() const override { return QStringLiteral("\n"); }
    void commit(const ListEditing::Edit &edit) override { bytes = edit.bytes; }
    void selectAttachment(qsizetype) override {}
    void refreshAfterAttachmentEdit(bool) override {}
};

// Returns an empty list as soon as one file can't be opened; the caller tells success by comparing
// the list's size with fileCount.
QStringList makeSources(const QString &folder)
{
    QStringList paths;
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < fileCount; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("file-%1.bin").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // A chunk is 1,048,576 bytes, which doesn't divide the file size: 47 full chunks make
        // 49,283,072 bytes and the 48th write is cut to the remaining 716,928.
        for (qint64 written = 0; written < fileSize; written += chunk.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            file.write(chunk.constData(), std::min<qint64>(chunk.size(), fileSize - written));
        }
        paths.append(path);
    }
    return paths;
}

void BM_AddTwentyFiles(benchmark::State &state)
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
    // locals declared before it.
    int argc = 1;
    char name[] = "BenchAttachmentAdding";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir sources;
    const QStringList files = makeSources(sources.path());
    if (files.size() != fileCount) {
        state.SkipWithError("cannot write the source files");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir copyTarget;
        QElapsedTimer timer;
        timer.start();
        QProcess cp;
        cp.start(QStringLiteral("cp"), QStringList(files) << copyTarget.path());
        // No time limit: the default of 30 seconds could end the wait in the middle of a slow
        // copy.
        cp.waitForFinished(-1);
        // cp leaves the data in the page cache; so does the adder (fsync aside).
        QProcess::execute(QStringLiteral("sync"), {});
        const double cpSeconds = double(timer.nsecsElapsed()) / 1e9;

        QTemporaryDir root;
        MemoryPage page;
        page.context = AttachmentContext(root.path(), QStringLiteral("bench.md"));
        AttachmentAdder adder(&page);
        QList<AttachmentSource> added;
        for (const QString &path : files)
            added.append({AttachmentSource::Tag::file, QUrl::fromLocalFile(path), {}});
        // The timer's callback holds references to this and to sinceTick, so both are declared
        // before the ticker and outlive it.
        qint64 longestStall = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // A busy main thread delays the next tick, so the gap grows by the length of the
            // stall. The gap includes the normal 1 ms interval.
            longestStall = std::max(longestStall, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        timer.restart();
        // Started before add, so the time add itself holds the main thread falls in the first gap.
        sinceTick.start();
        ticker.start();
        adder.add(added, page.bytes.size(), false);
        // Sleeps until an event comes instead of spinning. The ticker supplies one about every
        // millisecond, so isIdle is soon asked again even when the adder posts nothing.
        while (!adder.isIdle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ticker.stop();
        const double adderSeconds = double(timer.nsecsElapsed()) / 1e9;
        const double megabytes = double(fileCount * fileSize) / 1e6;
        // With UseManualTime this is the time reported, which leaves out the cp run and the setup
        // in the same iteration.
        state.SetIterationTime(adderSeconds);
        state.counters["cp_MBps"] = megabytes / cpSeconds;
        state.counters["adder_MBps"] = megabytes / adderSeconds;
        // Above 1 the adder is faster: cp 2 s against adder 2.5 s gives 500 and 400 MB/s and a
        // ratio of 0.8.
        state.counters["ratio_vs_cp"] = cpSeconds / adderSeconds;
        state.counters["longest_stall_ms"] = double(longestStall) / 1e6;
        std::printf("twenty files of %lld bytes: cp %.2f s, adder %.2f s, longest main-thread stall %.2f ms\n",
                    static_cast<long long>(fileSize), cpSeconds, adderSeconds, double(longestStall) / 1e6);
    }
}

BENCHMARK(BM_AddTwentyFiles)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
