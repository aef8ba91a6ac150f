#pragma once

#include <cstddef>
#include <functional>

namespace Tarvel {

// Runs fn(i) for every i in [0, count) on a dedicated worker pool and returns when
// all have finished. The calling thread takes part, so a nested call cannot
// deadlock waiting for a pool that is busy with its own caller.
void parallelFor(std::size_t count, const std::function<void(std::size_t)> &fn);
// The same with at most maxHelpers pool threads woken beside the calling one: waking
// a thread costs about what a few microseconds of work do.
void parallelFor(std::size_t count, const std::function<void(std::size_t)> &fn, int maxHelpers);

} // namespace Tarvel
