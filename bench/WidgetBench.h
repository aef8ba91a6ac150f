#pragma once

#include <QApplication>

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

// Runs the benchmarks of a program that drives widgets, offscreen unless a platform
// is named.
inline int runWithWidgets(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace Tarvel::Bench
