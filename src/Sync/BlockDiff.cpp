#include "Sync/BlockDiff_p.h"

#include "Platform/CommonEnds.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace Tarvel::BlockDiff {

namespace {

// Decision bits of the pairs (i, j), i < rows, j < columns: set when the longest
// common subsequence after skipping side id j is at least as long as after skipping
// base id i. Each row starts on a fresh 64-bit word.
class DecisionTable
{
public:
    DecisionTable(qsizetype rows, qsizetype columns)
        : m_wordsPerRow((columns + 63) / 64)
        , m_words(size_t(rows * m_wordsPerRow), 0)
    {
    }

    std::uint64_t &word(qsizetype row, qsizetype index)
    {
        return m_words[size_t(row * m_wordsPerRow + index)];
    }

    bool test(qsizetype row, qsizetype column) const
    {
        return (m_words[size_t(row * m_wordsPerRow + column / 64)] >> (column % 64)) & 1;
    }

private:
    qsizetype m_wordsPerRow;
    std::vector<std::uint64_t> m_words;
};

struct Walk
{
    std::vector<IndexHunk> hunks;
    // A unit walked past while one side was exhausted equals the first unit of the
    // common suffix: the untrimmed walk could have matched it there instead.
    bool metSuffixHead = false;
};

// The walk over base[prefix, n - suffix) and side[prefix, m - suffix); the trimmed
// prefix and suffix match unit by unit.
Walk walk(const std::vector<int> &base, const std::vector<int> &side, qsizetype prefix,
          qsizetype suffix)
{
    const qsizetype n = qsizetype(base.size()) - prefix - suffix;
    const qsizetype m = qsizetype(side.size()) - prefix - suffix;
    const int *a = base.data() + prefix;
    const int *b = side.data() + prefix;

    DecisionTable insertFirst(n, m);
    {
        // Common subsequence lengths of row i + 1 (below) while row i is filled in from
        // the right; they never exceed min(n, m). One decision word at a time.
        std::vector<std::uint32_t> below(size_t(m + 1), 0);
        std::vector<std::uint32_t> row(size_t(m + 1), 0);
        for (qsizetype i = n - 1; i >= 0; --i) {
            const int baseId = a[i];
            row[size_t(m)] = 0;
            std::uint32_t right = 0; // row[j + 1]
            for (qsizetype wordIndex = (m + 63) / 64 - 1; wordIndex >= 0; --wordIndex) {
                const qsizetype first = wordIndex * 64;
                std::uint64_t bits = 0;
                for (qsizetype j = std::min(m, first + 64) - 1; j >= first; --j) {
                    const std::uint32_t skipSide = right;
                    const std::uint32_t skipBase = below[size_t(j)];
                    right = baseId == b[j] ? below[size_t(j + 1)] + 1 : std::max(skipSide, skipBase);
                    row[size_t(j)] = right;
                    // Meaningful only for a mismatch, the one case the walk reads it.
                    bits |= std::uint64_t(skipSide >= skipBase) << (j - first);
                }
                insertFirst.word(i, wordIndex) = bits;
            }
            std::swap(row, below);
        }
    }

    Walk result;
    const bool hasSuffix = suffix > 0;
    const int suffixHead = hasSuffix ? base[size_t(prefix + n)] : 0;
    bool open = false;
    qsizetype openI = 0, openJ = 0;
    auto openHunk = [&](qsizetype i, qsizetype j) {
        if (!open) {
            open = true;
            openI = i;
            openJ = j;
        }
    };
    auto closeHunk = [&](qsizetype i, qsizetype j) {
        if (open) {
            result.hunks.push_back({prefix + openI, prefix + i, prefix + openJ, prefix + j});
            open = false;
        }
    };
    qsizetype i = 0, j = 0;
    for (;;) {
        if (i < n && j < m) {
            if (a[i] == b[j]) {
                closeHunk(i, j);
                ++i;
                ++j;
            } else {
                openHunk(i, j);
                if (insertFirst.test(i, j))
                    ++j;
                else
                    ++i;
            }
        } else if (i < n) {
            openHunk(i, j);
            result.metSuffixHead |= hasSuffix && a[i] == suffixHead;
            ++i;
        } else if (j < m) {
            openHunk(i, j);
            result.metSuffixHead |= hasSuffix && b[j] == suffixHead;
            ++j;
        } else {
            closeHunk(n, m);
            break;
        }
    }
    return result;
}


// The same walk found in O((n + m)·D) time for D unmatched units. Edit distances of
// suffix pairs never fall when both suffixes grow by one unit, so "the suffixes from
// (i, j) differ by at most d units" holds exactly for i >= reach[d][i - j], the
// furthest point toward the start that a reverse search with d steps reaches on that
// diagonal. The forward walk then asks at each mismatch whether skipping the side unit
// keeps it on a shortest way, which is the table's decision. Gives nothing when the
// reaches would need more than maximumEntries values.
std::optional<std::vector<IndexHunk>> reachWalk(const std::vector<int> &base, const std::vector<int> &side,
                                                qsizetype prefix, qsizetype maximumEntries)
{
    const qsizetype n = qsizetype(base.size()) - prefix;
    const qsizetype m = qsizetype(side.size()) - prefix;
    const int *a = base.data() + prefix;
    const int *b = side.data() + prefix;
    const qsizetype delta = n - m;
    constexpr qsizetype unreachable = std::numeric_limits<qsizetype>::max();

    // reach[first[d] + (k - (delta - d)) / 2] for the diagonals k = delta - d, delta - d + 2, …, delta + d.
    std::vector<qsizetype> reach;
    std::vector<qsizetype> first;
    auto at = [&](qsizetype d, qsizetype k) -> qsizetype {
        if (d < 0 || k < delta - d || k > delta + d)
            return unreachable;
        return reach[size_t(first[size_t(d)] + (k - (delta - d)) / 2)];
    };
    qsizetype distance = -1;
    for (qsizetype d = 0; distance < 0; ++d) {
        if (qsizetype(reach.size()) + d + 1 > maximumEntries)
            return std::nullopt;
        first.push_back(qsizetype(reach.size()));
        for (qsizetype k = delta - d; k <= delta + d; k += 2) {
            qsizetype i = unreachable;
            if (d == 0) {
                i = n;
            } else {
                // One base unit more (from diagonal k + 1) or one side unit more (from k - 1).
                const qsizetype fromAbove = at(d - 1, k + 1);
                if (fromAbove != unreachable && fromAbove - 1 >= 0)
                    i = fromAbove - 1;
                const qsizetype fromLeft = at(d - 1, k - 1);
                if (fromLeft != unreachable && fromLeft - (k - 1) - 1 >= 0)
                    i = std::min(i, fromLeft);
            }
            if (i != unreachable) {
                qsizetype j = i - k;
                while (i > 0 && j > 0 && a[i - 1] == b[j - 1]) {
                    --i;
                    --j;
                }
                // A point of fewer steps on the same diagonal counts too.
                i = std::min(i, at(d - 2, k));
                if (k == 0 && i == 0)
                    distance = d;
            } else {
                i = at(d - 2, k);
            }
            reach.push_back(i);
        }
    }

    // The suffixes from (i, j) differ by at most d units.
    auto within = [&](qsizetype i, qsizetype j, qsizetype d) {
        const qsizetype r = at(d, i - j);
        return r != unreachable && i >= r;
    };
    std::vector<IndexHunk> result;
    bool open = false;
    qsizetype openI = 0, openJ = 0;
    qsizetype i = 0, j = 0, d = distance;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            if (open) {
                result.push_back({prefix + openI, prefix + i, prefix + openJ, prefix + j});
                open = false;
            }
            ++i;
            ++j;
            continue;
        }
        if (!open) {
            open = true;
            openI = i;
            openJ = j;
        }
        if (i == n || (j < m && within(i, j + 1, d - 1)))
            ++j;
        else
            ++i;
        --d;
    }
    if (open)
        result.push_back({prefix + openI, prefix + n, prefix + openJ, prefix + m});
    return result;
}

} // namespace

std::vector<IndexHunk> hunks(const std::vector<int> &base, const std::vector<int> &side)
{
    return hunks(base, side, 0);
}

std::vector<IndexHunk> hunks(const std::vector<int> &base, const std::vector<int> &side, qsizetype reachBudget)
{
    const qsizetype n = qsizetype(base.size());
    const qsizetype m = qsizetype(side.size());
    const qsizetype prefix = CommonEnds::prefix(base, side);
    const qsizetype suffix = CommonEnds::suffix(base, side, prefix);

    // The reaches cost what the table would, at least a megabyte's worth: past that
    // many differences the table is the smaller of the two.
    const qsizetype rows = n - prefix - suffix, columns = m - prefix - suffix;
    const qsizetype tableBytes = rows * ((columns + 63) / 64) * 8;
    const qsizetype budget = reachBudget > 0 ? reachBudget : std::max<qsizetype>(tableBytes, 1 << 20) / qsizetype(sizeof(qsizetype));
    if (std::optional<std::vector<IndexHunk>> found = reachWalk(base, side, prefix, budget))
        return std::move(*found);

    // With both trimmed parts non-empty inside, the walk decides every step exactly as
    // the untrimmed one would (a common suffix adds the same length to both ways
    // round). Only past the end of one side could the untrimmed walk match the first
    // suffix unit early; then walk again without trimming the suffix.
    Walk trimmed = walk(base, side, prefix, suffix);
    if (trimmed.metSuffixHead)
        return walk(base, side, prefix, 0).hunks;
    return std::move(trimmed.hunks);
}

} // namespace Tarvel::BlockDiff
