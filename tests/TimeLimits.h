#pragma once

#include <QtGlobal>

// The time limits of the pathological-input tests hold for optimised builds; a
// sanitizer build runs many times slower, so its limits stretch by this factor.
namespace Tarvel::Testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 timeLimitScale = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr qint64 timeLimitScale = 10;
#else
inline constexpr qint64 timeLimitScale = 1;
#endif
#else
inline constexpr qint64 timeLimitScale = 1;
#endif

// A limit in milliseconds for this build.
inline constexpr qint64 timeLimit(qint64 milliseconds)
{
    return milliseconds * timeLimitScale;
}

} // namespace Tarvel::Testing
