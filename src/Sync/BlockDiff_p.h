#pragma once

#include <QtGlobal>

#include <vector>

namespace Tarvel::BlockDiff {

// One run of unmatched steps: base [baseLower, baseUpper) replaced by side
// [sideLower, sideUpper).
struct IndexHunk
{
    qsizetype baseLower = 0;
    qsizetype baseUpper = 0;
    qsizetype sideLower = 0;
    qsizetype sideUpper = 0;
    friend bool operator==(const IndexHunk &, const IndexHunk &) = default;
};

// The hunks of the walk along a longest common subsequence of two sequences of unit
// ids (equal ids: equal units). A match is always taken; between the two ways round a
// mismatch the one that keeps the longer common subsequence goes first, an insertion
// on a tie. The walk is found in O((n + m)·D) time for D unmatched units, from the
// furthest reaches of a reverse search per number of differences (about D²/2 values).
// Where those would outgrow a table of one decision bit per pair left after trimming
// the common prefix and suffix (n'·ceil(m' / 64) 64-bit words, 12.6 MB for 10,000 by
// 10,000), and at least a megabyte, the table decides instead.
std::vector<IndexHunk> hunks(const std::vector<int> &base, const std::vector<int> &side);
// The same with the reaches held to reachBudget values (0: as above), so that tests
// reach the table.
std::vector<IndexHunk> hunks(const std::vector<int> &base, const std::vector<int> &side, qsizetype reachBudget);

} // namespace Tarvel::BlockDiff
