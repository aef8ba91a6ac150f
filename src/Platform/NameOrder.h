#pragma once

#include <QCollatorSortKey>
#include <QString>

namespace Tarvel {

// The file browser's order of names: locale-aware, case-insensitive, runs of
// digits compared by value ("Page 2" before "Page 10"). Negative, zero or
// positive like strcmp. Safe from any thread.
int localizedStandardCompare(const QString &a, const QString &b);

// A key that orders as localizedStandardCompare does (compare keys made on any
// threads with QCollatorSortKey::compare), for sorting many names.
QCollatorSortKey localizedStandardSortKey(const QString &name);

inline bool localizedStandardLess(const QString &a, const QString &b)
{
    return localizedStandardCompare(a, b) < 0;
}

} // namespace Tarvel
