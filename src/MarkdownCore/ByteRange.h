/*
 * Compares and measures spans of offsets as plain values; nothing here enforces that start comes
 * before end.
 */
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <ostream>

namespace Tarvel {

// A half-open range [start, end) of UTF-8 byte offsets into a page's bytes.
struct ByteRange
{
    qsizetype start = 0;
    qsizetype end = 0;

    // Negative for a reversed range, which isEmpty counts as empty.
    qsizetype size() const { return end - start; }
    bool isEmpty() const { return end <= start; }
    bool contains(qsizetype offset) const { return offset >= start && offset < end; }
    // An empty range at the end still counts: [2, 5) contains [5, 5), though not offset 5.
    bool contains(const ByteRange &other) const { return other.start >= start && other.end <= end; }
    // Ranges that only touch do not overlap: [0, 3) and [3, 5) fail on 3 < 3.
    bool overlaps(const ByteRange &other) const { return start < other.end && other.start < end; }

    friend bool operator==(const ByteRange &, const ByteRange &) = default;
};

inline std::ostream &operator<<(std::ostream &out, const ByteRange &range)
{
    return out << '[' << range.start << ", " << range.end << ')';
}

} // namespace Tarvel
