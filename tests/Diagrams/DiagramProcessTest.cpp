/*
 * Runs real child processes to check both ends of the drawing connection. The DiagramProcess tests
 * act as the program: they load pages or draw through a DiagramHost, then kill the child, leave it
 * idle or replace it with a shell that sends bad bytes. The DiagramHelper tests start the helper
 * directly, write frames to its input and look at its exit code or answers. Results arrive through
 * the event loop, so the tests wait with waitUntil(), and /proc shows whether a child is really
 * gone.
 */
#include "Diagrams/DiagramHost/DiagramHost.h"
#include "Diagrams/DiagramHost/DiagramProcess.h"

#include "FakeDiagramPage.h"

#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>

using namespace Tarvel;
using namespace std::chrono_literals;
using Kind = DiagramMessage::Kind;

namespace {

QByteArray frameOf(const QByteArray &payload)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

// Builds a frame from loose fields, so that a test can send maps with a missing field or a wrong
// type.
QByteArray cborFrame(std::initializer_list<std::pair<const char *, QCborValue>> fields)
{
    QCborMap map;
    for (const auto &[key, value] : fields)
        map.insert(QString::fromLatin1(key), value);
    return frameOf(map.toCborValue().toCbor());
}

// Asks for one drawing and runs until its answer arrives; an empty result means that the time ran
// out. The callback writes to a local variable, so it must not run after this function has
// returned.
std::optional<DiagramResult> drawWith(DiagramHost &host, const QString &source, int timeoutMs = 150000)
{
    std::optional<DiagramResult> result;
    QObject context;
    host.draw(DiagramNotation(DiagramNotation::Case::mermaid), source, DiagramAppearance::light, 0,
              DiagramHost::Priority::visible, &context, [&result](const DiagramResult &answer) { result = answer; });
    waitUntil([&] { return result.has_value(); }, timeoutMs);
    return result;
}

// Turns a result into text for assertion messages, keeping a timeout apart from a failure that was
// answered.
std::string describe(const std::optional<DiagramResult> &result)
{
    if (!result)
        return "no answer";
    if (const auto *failure = std::get_if<DiagramFailure>(&*result))
        return QStringLiteral("failure %1: %2").arg(int(failure->kind)).arg(failure->message).toStdString();
    return "drawn";
}

// The children of this process named so (their comm), reaped or not.
QList<qint64> children(const QByteArray &name)
{
    QList<qint64> found;
    // Linux lists children per thread, so every thread of this process has to be looked at to find
    // those started from any of them.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks.filePath(task + QStringLiteral("/children")));
        // A thread can end between the listing and this open; it is then skipped.
        if (!list.open(QIODevice::ReadOnly))
            continue;
        // The list ends with a space, so the split leaves an empty last piece, which the check
        // below drops before its file is opened.
        for (const QByteArray &child : list.readAll().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child.trimmed())));
            // The kernel keeps at most 15 characters of a process name; "tarvel-diagrams" has
            // exactly 15 and so compares equal in full. A longer name would never match.
            if (!child.trimmed().isEmpty() && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
                found.append(child.trimmed().toLongLong());
        }
    }
    return found;
}

// The one child named so that is not in before, or 0.
qint64 newChild(const QByteArray &name, const QList<qint64> &before)
{
    QList<qint64> now = children(name);
    now.removeIf([&before](qint64 pid) { return before.contains(pid); });
    // Two or more new children also give 0, since the right one could not be told.
    return now.size() == 1 ? now.first() : 0;
}

const QString helperProgram = QStringLiteral(TARVEL_DIAGRAMS_HELPER);

} // namespace

// A drawing process that dies with a drawing under way: that drawing fails with the
// process's text, and the next request starts a new process that draws.
TEST(DiagramProcess, CrashFailsTheDrawingInFlightAndTheNextRequestRestartsIt)
{
    // Taken before the process starts, so that newChild() can tell this test's child from any left
    // by others.
    const QList<qint64> others = children("tarvel-diagrams");
    DiagramProcess process; // the program's own, found in the build
    // The host calls this to get pages, so process has to outlive it; being declared first, it is
    // destroyed last.
    DiagramHost host(QStringLiteral("crash"), 60s, [&process] { return process.makePage(); });
    // Each limit is below the 150 seconds that drawWith() waits by default.
    host.setWatchdogs(120s, 120s);

    // The first drawing brings the process and its page up, so the next request can start drawing
    // at once.
    const auto first = drawWith(host, QStringLiteral("graph TD\n  A --> B\n"));
    ASSERT_TRUE(first && std::holds_alternative<DrawnDiagram>(*first)) << describe(first);
    ASSERT_TRUE(process.isRunning());
    EXPECT_EQ(process.starts(), 1);
    const qint64 pid = newChild("tarvel-diagrams", others);
    ASSERT_NE(pid, 0);

    std::optional<DiagramResult> inFlight;
    QObject context;
    host.draw(DiagramNotation(DiagramNotation::Case::mermaid), QStringLiteral("graph TD\n  C --> D\n"),
              DiagramAppearance::light, 0, DiagramHost::Priority::visible, &context,
              [&inFlight](const DiagramResult &answer) { inFlight = answer; });
    // The kill must hit a drawing under way; if the request were still waiting, the test would
    // check something else.
    ASSERT_TRUE(host.isDrawing());
    ::kill(pid_t(pid), SIGKILL);
    // 20 seconds is well under the watchdogs' 120, so an answer in this time comes from the death
    // of the process and not from a watchdog.
    ASSERT_TRUE(waitUntil([&] { return inFlight.has_value(); }, 20000));
    ASSERT_TRUE(std::holds_alternative<DiagramFailure>(*inFlight));
    EXPECT_EQ(std::get<DiagramFailure>(*inFlight), DiagramFailure::host(QStringLiteral("The drawing process ended")));
    EXPECT_FALSE(process.isRunning());

    // Uses the same host and process objects with no reset between, so the restart has to come
    // from the request itself.
    const auto next = drawWith(host, QStringLiteral("graph TD\n  E --> F\n"));
    ASSERT_TRUE(next && std::holds_alternative<DrawnDiagram>(*next)) << describe(next);
    EXPECT_TRUE(std::get<DrawnDiagram>(*next).pdf.startsWith("%PDF"));
    EXPECT_EQ(process.starts(), 2);
    // A killed child stays listed until it is reaped, so this also shows that the old process was
    // collected.
    EXPECT_FALSE(children("tarvel-diagrams").contains(pid));
}

// With no page left the process ends after its idle time; a new page starts it again.
TEST(DiagramProcess, EndsWhenNoPageIsLeft)
{
    const QList<qint64> others = children("tarvel-diagrams");
    DiagramProcess process;
    process.setIdleQuit(50ms);
    auto page = process.makePage();
    // The outer optional tells whether the signal came, the inner one holds the error text. A load
    // that worked is a set outer value with an empty inner one.
    std::optional<std::optional<QString>> loaded;
    QObject::connect(page.get(), &DiagramPage::loadFinished, [&loaded](std::optional<QString> error) { loaded = error; });
    page->load();
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 60000));
    ASSERT_FALSE(*loaded) << loaded->value_or(QString()).toStdString();
    const qint64 pid = newChild("tarvel-diagrams", others);
    ASSERT_NE(pid, 0);
    // Drops the last page, which starts the idle time of 50 ms set above.
    page.reset();
    // Waits for both the object's own state and the process table, as the child could outlast the
    // former.
    EXPECT_TRUE(waitUntil([&] { return !process.isRunning() && !children("tarvel-diagrams").contains(pid); }, 10000));
}

// What a broken drawing process sends ends it, never this program: the page loading in
// it fails with a text and the process is gone.
TEST(DiagramProcess, MalformedAnswersEndTheProcess)
{
    // The first three cases fail as frames or CBOR, the fourth has a field of the wrong type. The
    // last is a well-formed message, but open is a request that goes from the program to the
    // process.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"four gigabytes announced", QByteArrayLiteral("\xff\xff\xff\xff")},
        {"an empty frame", QByteArray(4, '\0')},
        {"not CBOR", frameOf(QByteArrayLiteral("\xff\xfe\xfd"))},
        {"page as text", cborFrame({{"k", int(Kind::loaded)}, {"p", QStringLiteral("1")}})},
        {"a request from the process", cborFrame({{"k", int(Kind::open)}, {"p", 1}})},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        // The file's path follows the shell's command string as an argument, so the script sees it
        // as $0 and needs no quoting of the name.
        QFile file(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        // Writes the bytes, then keeps its output open.
        DiagramProcess process(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cat \"$0\"; exec sleep 30"), file.fileName()});
        auto page = process.makePage();
        std::optional<std::optional<QString>> loaded;
        QObject::connect(page.get(), &DiagramPage::loadFinished, [&loaded](std::optional<QString> error) { loaded = error; });
        page->load();
        ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 10000)) << c.name;
        EXPECT_EQ(*loaded, QStringLiteral("The drawing process sent a malformed message")) << c.name;
        EXPECT_FALSE(process.isRunning()) << c.name;
        // After exec the shell's process is named sleep, so both names are checked. The wait of 5
        // seconds is shorter than the sleep of 30, so the child can't have ended by itself.
        EXPECT_TRUE(waitUntil([] { return children("sh").isEmpty() && children("sleep").isEmpty(); }, 5000)) << c.name;
    }
}

// A program that is not there: the page fails to load with a text.
TEST(DiagramProcess, MissingHelperFailsTheLoad)
{
    DiagramProcess process(QStringLiteral("/nonexistent/tarvel-diagrams"));
    auto page = process.makePage();
    std::optional<std::optional<QString>> loaded;
    QObject::connect(page.get(), &DiagramPage::loadFinished, [&loaded](std::optional<QString> error) { loaded = error; });
    page->load();
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 10000));
    EXPECT_EQ(*loaded, QStringLiteral("The drawing process did not start"));
}

// The drawing process ends itself with code 2 on anything malformed from the program,
// and with 0 at the end of its input.
TEST(DiagramHelper, MalformedRequestsEndIt)
{
    DiagramMessage drawMissingPage = DiagramMessage::of(Kind::draw, 9, 1);
    drawMissingPage.notation = QStringLiteral("mermaid");
    // Code 0 belongs to the plain end of input and 2 to bad data. In the last case both frames are
    // valid alone; what is wrong is opening page 1 while it is open.
    const struct
    {
        const char *name;
        QByteArray bytes;
        int exitCode;
    } cases[] = {
        {"end of input", QByteArray(), 0},
        {"four gigabytes announced", QByteArrayLiteral("\xff\xff\xff\xff"), 2},
        {"an empty frame", QByteArray(4, '\0'), 2},
        {"not CBOR", frameOf(QByteArrayLiteral("abc")), 2},
        {"draw without a source", cborFrame({{"k", int(Kind::draw)}, {"p", 1}, {"c", 1}, {"n", QStringLiteral("mermaid")}}), 2},
        {"an answer from the program", DiagramMessage::of(Kind::loaded, 1).frame(), 2},
        {"a page opened twice", DiagramMessage::opening(1).frame() + DiagramMessage::opening(1).frame(), 2},
    };
    for (const auto &c : cases) {
        QProcess helper;
        // Sends the helper's error output to the test's own, apart from the frames on standard
        // output.
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(helperProgram);
        ASSERT_TRUE(helper.waitForStarted(10000)) << c.name;
        helper.write(c.bytes);
        // In the other cases the input stays open, so the exit has to come from the bytes and not
        // from the end of input.
        if (c.exitCode == 0)
            helper.closeWriteChannel();
        ASSERT_TRUE(helper.waitForFinished(60000)) << c.name;
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(helper.exitCode(), c.exitCode) << c.name;
    }
}

// A drawing for a page that is not open is answered with a failure, not ignored.
TEST(DiagramHelper, DrawingOnAPageNotOpenFails)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(helperProgram);
    ASSERT_TRUE(helper.waitForStarted(10000));
    // Page 4 is never opened here, while the message itself is well-formed, so it gets an answer
    // instead of ending the helper.
    DiagramMessage draw = DiagramMessage::of(Kind::draw, 4, 2);
    draw.notation = QStringLiteral("mermaid");
    draw.source = QStringLiteral("graph TD");
    helper.write(draw.frame());
    DiagramFrameReader reader;
    QList<DiagramMessage> answers;
    ASSERT_TRUE(waitUntil([&] {
        // The reader lives outside the loop because an answer may arrive split over several polls;
        // it keeps the part it has.
        reader.read(helper.readAllStandardOutput(), answers);
        return !answers.isEmpty();
    }, 30000));
    EXPECT_EQ(answers.first().kind, Kind::drawn);
    // The answer repeats the call number of the request, which ties the two together.
    EXPECT_EQ(answers.first().call, 2);
    EXPECT_EQ(answers.first().failure, QStringLiteral("The drawing page is not open"));
    helper.closeWriteChannel();
    EXPECT_TRUE(helper.waitForFinished(30000));
}
