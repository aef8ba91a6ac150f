#pragma once

#include <QString>

namespace Tarvel {

// The file browser's order of names: locale-aware, case-insensitive, runs of
// digits compared by value ("Page 2" before "Page 10"). Negative, zero or
// positive like strcmp. Safe from any thread.
int localizedStandardCompare(const QString &a, const QString &b);

inline bool localizedStandardLess(const QString &a, const QString &b)
{
    return localizedStandardCompare(a, b) < 0;
}

} // namespace Tarvel
