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
};

// The hunks of the walk along a longest common subsequence of two sequences of unit
// ids (equal ids: equal units). A match is always taken; between the two ways round a
// mismatch the one that keeps the longer common subsequence goes first, an insertion
// on a tie. The common prefix and suffix are matched without a table; the table holds
// one decision bit per remaining pair: n'·ceil(m' / 64) 64-bit words for n' base and m'
// side ids left (12.6 MB for 10,000 by 10,000), plus two rows of m' + 1 32-bit counts.
// Where the suffix's first id reappears next to it, the suffix is walked too.
std::vector<IndexHunk> hunks(const std::vector<int> &base, const std::vector<int> &side);

} // namespace Tarvel::BlockDiff
