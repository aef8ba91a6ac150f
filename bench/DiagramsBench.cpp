// Diagram drawing: the first drawing of a fresh host (page launch and engine load)
// against warm drawings in the same host, for Mermaid, Graphviz and KaTeX, and the
// memory the idle host holds (this process plus the web engine's processes). With
// "process", each host draws in a drawing process of its own, as the program does.
#include "Diagrams/DiagramHost/DiagramHost.h"
#include "Diagrams/DiagramHost/DiagramProcess.h"
#include "Diagrams/DiagramHost/WebEngineDiagramPage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace Tarvel;

namespace {

double drawOnce(DiagramHost &host, DiagramNotation notation, const QString &source)
{
    QElapsedTimer timer;
    timer.start();
    bool answered = false;
    bool drawn = false;
    QObject context;
    host.draw(notation, source, DiagramAppearance::light, 0, DiagramHost::Priority::visible, &context,
              [&](const DiagramResult &result) {
                  answered = true;
                  drawn = std::holds_alternative<DrawnDiagram>(result);
              });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (answered || timer.elapsed() > 120000)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    if (!drawn)
        std::fprintf(stderr, "%s: not drawn\n", qPrintable(notation.rawValue()));
    return timer.nsecsElapsed() / 1e6;
}

// Resident set in KiB of a process and, recursively, the children of each of its
// threads (a child belongs to the thread that started it).
qint64 residentKiB(pid_t pid)
{
    qint64 total = 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                total += line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks + u'/' + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            if (!child.trimmed().isEmpty())
                total += residentKiB(pid_t(child.trimmed().toLongLong()));
        }
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    WebEngineDiagramPage::prepareApplication();
    QGuiApplication application(argc, argv);
    // [warm runs] [notation] [process]: with a notation, only that one is drawn, so that
    // its first drawing is the first of the process.
    const int warmRuns = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool drawingProcess = argc > 3 && QByteArray(argv[3]) == "process";

    const struct
    {
        DiagramNotation::Case notation;
        const char *format;
    } cases[] = {
        {DiagramNotation::Case::mermaid, "graph TD\n  A%1[Start] --> B[Step %1]\n  B --> C{Done?}\n  C -->|yes| D[End]\n"},
        {DiagramNotation::Case::graphviz, "digraph { a%1 -> b; b -> c; c -> a%1; d -> b }"},
        {DiagramNotation::Case::math, "x_{%1} = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}"},
    };
    const qint64 before = residentKiB(getpid());
    std::printf("%-10s %12s %12s %8s\n", "notation", "first ms", "warm ms", "ratio");
    qint64 idle = 0;
    QString idleNotation;
    for (const auto &c : cases) {
        const DiagramNotation notation(c.notation);
        if (!only.isEmpty() && notation.rawValue() != only)
            continue;
        DiagramProcess process;
        DiagramHost host(QStringLiteral("bench"), std::chrono::seconds(60), [&]() -> std::unique_ptr<DiagramPage> {
            if (drawingProcess)
                return process.makePage();
            return std::make_unique<WebEngineDiagramPage>();
        });
        const double first = drawOnce(host, notation, QString::fromUtf8(c.format).arg(0));
        QList<double> warm;
        for (int run = 1; run <= warmRuns; ++run)
            warm.append(drawOnce(host, notation, QString::fromUtf8(c.format).arg(run)));
        std::sort(warm.begin(), warm.end());
        const double median = warm[warm.size() / 2];
        std::printf("%-10s %12.1f %12.1f %7.1fx\n", qPrintable(notation.rawValue()), first, median, first / median);
        if (idle == 0) {
            // Idle: the page stays loaded with its engine, nothing is drawing.
            QEventLoop settle;
            QTimer::singleShot(2000, &settle, &QEventLoop::quit);
            settle.exec();
            idle = residentKiB(getpid());
            idleNotation = notation.rawValue();
        }
    }
    std::printf("memory: %lld KiB before any host, %lld KiB with the idle host holding %s (all processes)\n",
                static_cast<long long>(before), static_cast<long long>(idle), qPrintable(idleNotation));
    return 0;
}
