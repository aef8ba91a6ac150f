/*
 * Tests the disk cache of drawn diagrams on its own, then the drawing object that sits over it,
 * with a fake page in place of an engine. The cache tests plant files of chosen size and age in a
 * temporary folder and look at what trimming or reading leaves there. The drawing tests share a
 * fixture whose folder, host and page log outlive the drawing object, so a new drawing object
 * stands for a new run over the same disk. The log's list of drawn sources tells a fresh drawing
 * from a cached answer.
 */
#include "Diagrams/DiagramCache/DiagramDiskCache.h"
#include "Diagrams/DiagramCache/DiagramDrawing.h"

#include "FakeDiagramPage.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace std::chrono_literals;
using Case = DiagramNotation::Case;

namespace {

QByteArray smallPdf(QSizeF points)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // ExactMatch keeps Qt from replacing the size with a nearby standard one; the read test
    // expects 120 x 80 points back.
    writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.drawRect(QRectF(0, 0, 10, 10));
    // Ending the painter makes the writer finish the document, so this has to come before the
    // buffer's bytes are taken.
    painter.end();
    return buffer.data();
}

// A failed ASSERT_TRUE in here leaves only this helper; the calling test is marked as failed but
// runs on.
void writeAged(const QString &path, qint64 size, int ageSeconds)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    file.flush(); // a later flush would date the file now
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

// Looks exactly one folder below the root, where the cache keeps its files, and sorts the bare
// names so that the result does not depend on folder order.
QStringList remaining(const QString &root)
{
    QStringList names;
    for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString &name : QDir(root + u'/' + folder).entryList(QDir::Files | QDir::Hidden))
            names.append(name);
    names.sort();
    return names;
}

// Each key has 64 characters, and its first two name the folder its file goes into, so keyA is
// stored under "aa".
const QString keyA = QStringLiteral("aa") + QString(62, u'1');
const QString keyB = QStringLiteral("aa") + QString(62, u'2'); // same folder as keyA
const QString keyC = QStringLiteral("cc") + QString(62, u'3');

} // namespace

TEST(DiagramDiskCache, TrimRemovesTheLeastRecentlyUsedUntilAtTheLimit)
{
    // The three files make 600 bytes. A limit of 600 removes nothing; 599 costs the oldest file,
    // leaving 400; 200 leaves only the newest; 0 leaves none.
    const struct
    {
        const char *name;
        qint64 limit;
        const char *left;
    } cases[] = {
        {"exactlyAtLimit", 600, "new.pdf,old.pdf,older.pdf"},
        {"oneByteOver", 599, "new.pdf,old.pdf"},
        {"roomForOne", 200, "new.pdf"},
        {"nothingFits", 0, ""},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        writeAged(dir.filePath("ab/older.pdf"), 200, 300);
        writeAged(dir.filePath("cd/old.pdf"), 200, 200);
        writeAged(dir.filePath("ab/new.pdf"), 200, 10);
        DiagramDiskCache(dir.path(), c.limit).trim();
        EXPECT_EQ(remaining(dir.path()).join(u','), QString::fromUtf8(c.left)) << c.name;
        EXPECT_TRUE(QFileInfo(dir.filePath("ab")).isDir()) << "empty folders stay";
    }
}

TEST(DiagramDiskCache, TrimCountsOnlyRegularFilesHiddenIncluded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeAged(dir.filePath("ab/.hidden"), 300, 500);
    writeAged(dir.filePath("ab/kept.pdf"), 300, 5);
    writeAged(dir.filePath("outside/big.bin"), 10000, 1);
    QDir().mkpath(dir.filePath("cd"));
    ASSERT_TRUE(QFile::link(dir.filePath("outside/big.bin"), dir.filePath("cd/link.pdf")));
    // The regular files add up to 300 + 300 + 10000 = 10600, which is 200 too many, and removing
    // the oldest, .hidden, brings them to 10300. Were the hidden file not counted, the sum would
    // already fit and it would stay; were the link counted with its target's size, kept.pdf would
    // have to go too.
    DiagramDiskCache(dir.path(), 10400).trim();
    EXPECT_FALSE(QFile::exists(dir.filePath("ab/.hidden")));
    EXPECT_TRUE(QFile::exists(dir.filePath("ab/kept.pdf")));
    EXPECT_TRUE(QFileInfo(dir.filePath("cd/link.pdf")).isSymLink()) << "links are neither counted nor removed";
}

TEST(DiagramDiskCache, ReadChecksThePdfAndMarksItUsed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DiagramDiskCache cache(dir.path(), DiagramDiskCache::defaultLimit);
    const QByteArray pdf = smallPdf(QSizeF(120, 80));
    cache.write(pdf, keyA);
    // Writing does not check the bytes, so half a PDF is stored like a whole one; the check comes
    // with the read.
    cache.write(pdf.left(pdf.size() / 2), keyB);
    EXPECT_EQ(cache.filePath(keyA), dir.path() + QStringLiteral("/aa/") + keyA + QStringLiteral(".pdf"));
    ASSERT_TRUE(QFile::exists(cache.filePath(keyB)));

    // The file is opened for writing below to change its time, which needs the owner's write
    // permission whatever mode the cache gave it.
    QFile::setPermissions(cache.filePath(keyA), QFile::ReadOwner | QFile::WriteOwner);
    QFile aged(cache.filePath(keyA));
    ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
    // With the time set three days back, a time within the last minute can only come from the
    // read.
    aged.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
    aged.close();

    const auto drawn = cache.read(keyA);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->pdf, pdf);
    EXPECT_NEAR(drawn->size.width(), 120, 0.5);
    EXPECT_NEAR(drawn->size.height(), 80, 0.5);
    EXPECT_GT(QFileInfo(cache.filePath(keyA)).lastModified(), QDateTime::currentDateTime().addSecs(-60));

    EXPECT_FALSE(cache.read(keyB)) << "a truncated PDF is a miss";
    EXPECT_FALSE(QFile::exists(cache.filePath(keyB))) << "and is removed";
    EXPECT_FALSE(cache.read(keyC));
}

namespace {

// Members are destroyed in reverse order, so the drawing object goes before the host it gets by
// reference, and the host before the log and the folder.
class DiagramDrawingFake : public testing::Test
{
protected:
    QTemporaryDir dir;
    std::shared_ptr<FakePageLog> log = std::make_shared<FakePageLog>();
    // Every page the host makes gets the same log, so the list of drawn sources goes on across
    // pages and across reopen.
    DiagramHost host{QStringLiteral("fake"), 10s, [this] { return std::make_unique<FakeDiagramPage>(log); }};
    std::unique_ptr<DiagramDrawing> drawing;
    QObject context;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The source "hang" is answered as too slow only after a watchdog runs out, so short ones
        // keep that test quick.
        host.setWatchdogs(150ms, 150ms);
        log->pdf = smallPdf(QSizeF(10, 20));
        reopen();
    }

    // A new run of the program over the same disk cache.
    void reopen(qint64 limit = DiagramDiskCache::defaultLimit)
    {
        drawing = std::make_unique<DiagramDrawing>(DiagramDiskCache(dir.path(), limit),
                                                   [this](DiagramNotation) -> DiagramHost & { return host; });
        // The version text is set on each new object, so the same source keeps its key, and so its
        // file name, from one run to the next.
        drawing->setKeyVersionText(QStringLiteral("1/0000000000000000"));
    }

    DiagramResult draw(const QString &source)
    {
        std::optional<DiagramResult> result;
        drawing->draw(DiagramNotation(Case::graphviz), source, DiagramAppearance::light, 0, DiagramHost::Priority::visible,
                      &context, [&](const DiagramResult &answer) { result = answer; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // The answer may arrive before the file is written, and the tests look at the file or
        // reopen right afterwards.
        drawing->waitForDisk();
        // Without an answer the expectation above has already failed; this value only gives the
        // caller something to examine.
        return result.value_or(DiagramFailure::host(QStringLiteral("no answer")));
    }

    QString fileOf(const QString &source) const
    {
        const auto key = drawing->keyFor(DiagramNotation(Case::graphviz), source, DiagramAppearance::light, 0);
        // The limit plays no part in a path, so 0 will do for this short-lived cache object.
        return DiagramDiskCache(dir.path(), 0).filePath(key.hex());
    }
};

} // namespace

TEST_F(DiagramDrawingFake, DrawnOnceThenFromMemoryThenFromDiskInTheNextRun)
{
    ASSERT_TRUE(std::holds_alternative<DrawnDiagram>(draw(QStringLiteral("a"))));
    EXPECT_TRUE(QFile::exists(fileOf(QStringLiteral("a"))));
    EXPECT_TRUE(drawing->cachedDrawing(drawing->keyFor(DiagramNotation(Case::graphviz), QStringLiteral("a"),
                                                       DiagramAppearance::light, 0)));
    ASSERT_TRUE(std::holds_alternative<DrawnDiagram>(draw(QStringLiteral("a"))));
    EXPECT_EQ(log->drawn.size(), 1) << "the second came from memory";

    // The new drawing object has nothing in memory, so an answer without another entry in the log
    // must come from the file.
    reopen();
    const DiagramResult fromDisk = draw(QStringLiteral("a"));
    ASSERT_TRUE(std::holds_alternative<DrawnDiagram>(fromDisk));
    EXPECT_EQ(std::get<DrawnDiagram>(fromDisk).pdf, log->pdf);
    EXPECT_EQ(log->drawn.size(), 1) << "the next run read the disk";
}

TEST_F(DiagramDrawingFake, TooSlowIsRefusedForTheRestOfTheRunEvenWithADiskCopy)
{
    EXPECT_EQ(std::get<DiagramFailure>(draw(QStringLiteral("hang"))), DiagramFailure::tooSlow());
    // A copy on disk, made by another run.
    DiagramDiskCache(dir.path(), DiagramDiskCache::defaultLimit)
        .write(log->pdf, drawing->keyFor(DiagramNotation(Case::graphviz), QStringLiteral("hang"), DiagramAppearance::light, 0).hex());
    // The refusal is remembered by the drawing object and wins over the valid file; the log stays
    // at one entry, so the page was not asked again.
    EXPECT_EQ(std::get<DiagramFailure>(draw(QStringLiteral("hang"))), DiagramFailure::tooSlow());
    EXPECT_EQ(log->drawn.size(), 1);
    // The refusal is not stored on disk: the next run finds the copy and uses it.
    reopen();
    EXPECT_TRUE(std::holds_alternative<DrawnDiagram>(draw(QStringLiteral("hang"))));
}

TEST_F(DiagramDrawingFake, FailuresAreNotKept)
{
    EXPECT_EQ(std::get<DiagramFailure>(draw(QStringLiteral("error:no"))).kind, DiagramFailure::Kind::engine);
    EXPECT_EQ(std::get<DiagramFailure>(draw(QStringLiteral("error:no"))).kind, DiagramFailure::Kind::engine);
    // Two entries for the same source show that the second request went to the page again.
    EXPECT_EQ(log->drawn.size(), 2);
    EXPECT_FALSE(QFile::exists(fileOf(QStringLiteral("error:no"))));
}

TEST_F(DiagramDrawingFake, BrokenDiskCopyIsRemovedAndRedrawn)
{
    const QString path = fileOf(QStringLiteral("b"));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first 40 bytes are no complete PDF, so the read is a miss and the request goes on to the
    // page, whose drawing then replaces the file.
    file.write(log->pdf.left(40));
    file.close();
    ASSERT_TRUE(std::holds_alternative<DrawnDiagram>(draw(QStringLiteral("b"))));
    EXPECT_EQ(log->drawn, QStringList{"b"});
    QFile rewritten(path);
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_EQ(rewritten.readAll(), log->pdf);
}

TEST_F(DiagramDrawingFake, FirstRequestTrimsOnceEvenWhenRefused)
{
    writeAged(dir.filePath("ff/old.pdf"), 5000, 100);
    reopen(100);
    // One character over the text limit is refused without a drawing, yet as the first request of
    // this run it still trims the 5000-byte file against the limit of 100.
    EXPECT_EQ(std::get<DiagramFailure>(draw(QString(DiagramHost::textLimit + 1, u'x'))), DiagramFailure::tooLarge());
    EXPECT_FALSE(QFile::exists(dir.filePath("ff/old.pdf")));

    writeAged(dir.filePath("ff/later.pdf"), 5000, 100);
    draw(QStringLiteral("c"));
    EXPECT_TRUE(QFile::exists(dir.filePath("ff/later.pdf"))) << "one trim a run";
}

TEST_F(DiagramDrawingFake, CancelWithdrawsAQueuedRequest)
{
    std::optional<DiagramResult> first;
    std::optional<DiagramResult> second;
    drawing->draw(DiagramNotation(Case::graphviz), QStringLiteral("slow:60"), DiagramAppearance::light, 0,
                  DiagramHost::Priority::visible, &context, [&](const DiagramResult &r) { first = r; });
    const quint64 ticket = drawing->draw(DiagramNotation(Case::graphviz), QStringLiteral("later"), DiagramAppearance::light, 0,
                                         DiagramHost::Priority::visible, &context, [&](const DiagramResult &r) { second = r; });
    // Waits until the first request is being drawn and the second is in the queue, so that the
    // cancellation meets a request that has not started.
    ASSERT_TRUE(waitUntil([&] { return host.isDrawing() && host.queued() == 1; }));
    drawing->cancel(ticket);
    // A cancelled request still gets its callback, with the cancelled failure, and never appears
    // in the log.
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    EXPECT_TRUE(std::holds_alternative<DrawnDiagram>(*first));
    EXPECT_EQ(std::get<DiagramFailure>(*second), DiagramFailure::cancelled());
    EXPECT_EQ(log->drawn, QStringList{"slow:60"});
}
