#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <utility>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace Tarvel::Bench {

// Adds the median and 99th percentile of the timed steps, in milliseconds.
inline void reportPercentiles(benchmark::State &state, std::vector<double> milliseconds)
{
    if (milliseconds.empty())
        return;
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double fraction) {
        return milliseconds[std::min(milliseconds.size() - 1, size_t(fraction * double(milliseconds.size())))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
}

// An application that times the events it delivers from the event loop and, with
// TARVEL_BENCH_TURNS=<ms> set, writes every one that took longer than that to stderr,
// with the events delivered inside it that took 1 ms or more: what ran in a long turn.
class TurnLoggingApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_threshold <= 0) {
            if (m_depth > 0)
                return QApplication::notify(receiver, event);
            ++m_depth;
            QElapsedTimer clock;
            clock.start();
            const bool result = QApplication::notify(receiver, event);
            --m_depth;
            m_longest = std::max(m_longest, double(clock.nsecsElapsed()) / 1e6);
            return result;
        }
        const int depth = m_depth++;
        QElapsedTimer clock;
        clock.start();
        const QByteArray what = describe(receiver, event);
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (depth > 0) {
            if (ms >= 1)
                m_inside += "    " + QByteArray(2 * depth, ' ') + QByteArray::number(ms, 'f', 1) + " ms " + what + "\n";
        } else {
            if (ms >= m_threshold)
                std::fprintf(stderr, "turn %.1f ms %s\n%s", ms, what.constData(), m_inside.constData());
            if (ms >= 1)
                m_recent += "  " + QByteArray::number(ms, 'f', 1) + " ms " + what + "\n";
            m_longest = std::max(m_longest, ms);
            m_inside.clear();
        }
        return result;
    }

    // With the log on: the events of 1 ms or more delivered from the event loop since
    // the last call, one a line.
    static QByteArray takeRecent()
    {
        auto *application = dynamic_cast<TurnLoggingApplication *>(QCoreApplication::instance());
        return application ? std::exchange(application->m_recent, QByteArray()) : QByteArray();
    }
    // The longest event delivered from the event loop since the last call, in ms: the
    // longest an input event waited behind one other.
    static double takeLongestEvent()
    {
        auto *application = dynamic_cast<TurnLoggingApplication *>(QCoreApplication::instance());
        return application ? std::exchange(application->m_longest, 0.0) : 0.0;
    }
    static double threshold()
    {
        auto *application = dynamic_cast<TurnLoggingApplication *>(QCoreApplication::instance());
        return application ? application->m_threshold : 0;
    }

private:
    static QByteArray describe(QObject *receiver, QEvent *event)
    {
        QByteArray what = QByteArray::number(int(event->type())) + " to " + receiver->metaObject()->className();
        if (!receiver->objectName().isEmpty())
            what += " '" + receiver->objectName().toUtf8() + "'";
        // Timers told apart by how they were set.
        if (const auto *timer = qobject_cast<QTimer *>(receiver))
            what += " (" + QByteArray::number(timer->interval()) + " ms" + (timer->timerType() == Qt::PreciseTimer ? ", precise)" : ")");
        if (QObject *parent = receiver->parent())
            what += QByteArray(" in ") + parent->metaObject()->className();
        return what;
    }

    double m_threshold = qEnvironmentVariableIntValue("TARVEL_BENCH_TURNS");
    int m_depth = 0;
    QByteArray m_inside;
    QByteArray m_recent;
    double m_longest = 0;
};

// Runs the benchmarks of a program that drives widgets, offscreen unless a platform
// is named.
inline int runWithWidgets(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TurnLoggingApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace Tarvel::Bench
