/*
 * Checks the diff that turns a base list into a side list, over units with BlockMerge::diff() and
 * over plain ids with BlockDiff::hunks(). Written cases fix exact hunks, random texts are compared
 * with the simple table walk in referenceDiff(), and random id lists are tested for being valid
 * and as short as possible. Several shortest diffs can exist for one pair of lists, so the
 * reference's rule for ties is part of what diff() must match. The random seeds are fixed, so a
 * failing trial can be repeated.
 */
#include "Printers.h"
#include "Sync/BlockDiff_p.h"
#include "Sync/BlockMerge.h"

#include <gtest/gtest.h>

#include <random>

using namespace Tarvel;
using Unit = BlockMerge::Unit;
using Hunk = BlockMerge::Hunk;

namespace {

// Makes one unit of a single byte and no kind from each letter, so "ab" gives two units.
QList<Unit> unitsOf(const std::string &letters)
{
    QList<Unit> units;
    for (char letter : letters)
        units.append({QByteArray(1, letter), std::nullopt});
    return units;
}

// The walk along the full, untrimmed table of common subsequence lengths.
QList<Hunk> referenceDiff(const QList<Unit> &base, const QList<Unit> &side)
{
    const qsizetype n = base.size(), m = side.size();
    std::vector<std::vector<int>> lengths(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    // lengths[i][j] is the common length of base from i on and side from j on. Each cell reads the
    // row below and the column to the right, so the table is filled from the end; the extra row
    // and column stay 0 for empty tails.
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j) {
            lengths[i][j] = base[i].bytes == side[j].bytes
                ? lengths[i + 1][j + 1] + 1
                : std::max(lengths[i + 1][j], lengths[i][j + 1]);
        }
    }
    QList<Hunk> hunks;
    // Base and side positions where the current hunk began, or nothing while units match.
    std::optional<std::pair<qsizetype, qsizetype>> open;
    qsizetype i = 0, j = 0;
    // Ends the open hunk just before the given positions. It does nothing when none is open, so
    // each match may call it.
    auto close = [&](qsizetype upperI, qsizetype upperJ) {
        if (open)
            hunks.append({{open->first, upperI}, side.mid(open->second, upperJ - open->second)});
        open.reset();
    };
    while (i < n || j < m) {
        if (i < n && j < m && base[i].bytes == side[j].bytes) {
            close(i, j);
            ++i;
            ++j;
            continue;
        }
        if (!open)
            open = std::pair{i, j};
        // Once one list is used up, the rest of the other joins the open hunk. Otherwise the walk
        // steps to the longer remainder, and a tie moves along side, putting insertions first.
        // From AB to BA both remainders are 1, so B is inserted at 0, A matches, and the old B is
        // deleted as 1 to 2.
        if (j == m)
            ++i;
        else if (i == n)
            ++j;
        else if (lengths[i][j + 1] >= lengths[i + 1][j])
            ++j;
        else
            ++i;
    }
    // Closes a hunk that runs to the end, such as the "c" inserted at 2 from "ab" to "abc".
    close(n, m);
    return hunks;
}

struct DiffCase
{
    const char *name;
    // Makes GoogleTest print the case's name instead of the bytes of the struct.
    friend void PrintTo(const DiffCase &c, std::ostream *out) { *out << c.name; }
    std::string base;
    std::string side;
    QList<Hunk> expected;
};

class BlockDiffCases : public testing::TestWithParam<DiffCase>
{
};

TEST_P(BlockDiffCases, GiveHunksInBaseOrder)
{
    EXPECT_EQ(BlockMerge::diff(unitsOf(GetParam().base), unitsOf(GetParam().side)), GetParam().expected);
}

// A hunk is a half-open base range and the units that replace it. An empty range inserts before
// that index, and an empty list deletes the range.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockDiffCases,
    testing::Values(
        DiffCase{"bothEmpty", "", "", {}},
        DiffCase{"equal", "abc", "abc", {}},
        DiffCase{"sideEmpty", "abc", "", {{{0, 3}, {}}}},
        DiffCase{"baseEmpty", "", "ab", {{{0, 0}, unitsOf("ab")}}},
        DiffCase{"swapTakesInsertionFirst", "AB", "BA", {{{0, 0}, unitsOf("B")}, {{1, 2}, {}}}},
        DiffCase{"replaceInMiddle", "axc", "ayc", {{{1, 2}, unitsOf("y")}}},
        DiffCase{"insertAtEnd", "ab", "abc", {{{2, 2}, unitsOf("c")}}},
        // The first unit of the common suffix ("Y") reappears in the inserted tail:
        // the untrimmed walk matches it at once and inserts after it.
        DiffCase{"tailMeetsSuffixHead", "XCY", "CYY", {{{0, 1}, {}}, {{3, 3}, unitsOf("Y")}}},
        DiffCase{"deletedTailMeetsSuffixHead", "CYY", "XCY", {{{0, 0}, unitsOf("X")}, {{2, 3}, {}}}}));

// Trimming the common prefix and suffix must not change a single hunk.
TEST(BlockDiff, RandomSequences_MatchUntrimmedWalk)
{
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> shortLength(0, 20);
    std::uniform_int_distribution<int> longLength(60, 200); // rows of several table words
    for (int trial = 0; trial < 4000; ++trial) {
        // Two letters repeat more than four do, which gives more ties between equally short diffs.
        const int letters = trial % 3 == 0 ? 2 : 4;
        std::uniform_int_distribution<int> letter(0, letters - 1);
        auto make = [&] {
            std::string text;
            for (int index = trial % 10 == 0 ? longLength(random) : shortLength(random); index > 0; --index)
                text += char('a' + letter(random));
            return text;
        };
        const std::string base = make();
        std::string side = make();
        // With a base of 9 letters, side gets its first 3, the random middle and its last 3. Every
        // tenth trial is even, so the long texts share their ends too.
        if (trial % 2 == 0) // share a prefix and a suffix so that trimming happens
            side = base.substr(0, base.size() / 3) + side + base.substr(base.size() * 2 / 3);
        ASSERT_EQ(BlockMerge::diff(unitsOf(base), unitsOf(side)), referenceDiff(unitsOf(base), unitsOf(side)))
            << "base " << base << ", side " << side;
    }
}

// Length of a longest common subsequence, by the textbook table.
qsizetype lcsLength(const std::vector<int> &base, const std::vector<int> &side)
{
    // Two rows are enough, as a cell needs only the row before it and the cell to its left. Index
    // 0 stands for an empty side and stays 0.
    std::vector<qsizetype> row(side.size() + 1, 0), previous(side.size() + 1, 0);
    for (size_t i = 0; i < base.size(); ++i) {
        for (size_t j = 0; j < side.size(); ++j)
            row[j + 1] = base[i] == side[j] ? previous[j] + 1 : std::max(previous[j + 1], row[j]);
        std::swap(row, previous);
    }
    // The last swap left the finished row in previous. An empty base never enters the loop and
    // gives 0.
    return previous[side.size()];
}

// Hunks in base order, not touching, and turning base into side; the units they leave
// unmatched are exactly those outside one longest common subsequence.
void expectShortestValidHunks(const std::vector<int> &base, const std::vector<int> &side,
                              const std::vector<BlockDiff::IndexHunk> &hunks)
{
    std::vector<int> rebuilt;
    qsizetype cursor = 0, sideCursor = 0, unmatched = 0;
    for (const BlockDiff::IndexHunk &hunk : hunks) {
        ASSERT_LE(cursor, hunk.baseLower);
        ASSERT_LE(hunk.baseLower, hunk.baseUpper);
        ASSERT_LE(hunk.sideLower, hunk.sideUpper);
        ASSERT_TRUE(hunk.baseLower < hunk.baseUpper || hunk.sideLower < hunk.sideUpper);
        ASSERT_EQ(hunk.baseLower - cursor, hunk.sideLower - sideCursor); // matched run between hunks
        // Only the first hunk may start right at the cursor, at position 0. Any later one must
        // leave a matched unit before it, or the two should have been one hunk.
        if (&hunk != &hunks.front()) {
            ASSERT_LT(cursor, hunk.baseLower) << "hunks touch";
        }
        rebuilt.insert(rebuilt.end(), base.begin() + cursor, base.begin() + hunk.baseLower);
        rebuilt.insert(rebuilt.end(), side.begin() + hunk.sideLower, side.begin() + hunk.sideUpper);
        unmatched += (hunk.baseUpper - hunk.baseLower) + (hunk.sideUpper - hunk.sideLower);
        cursor = hunk.baseUpper;
        sideCursor = hunk.sideUpper;
    }
    rebuilt.insert(rebuilt.end(), base.begin() + cursor, base.end());
    EXPECT_EQ(rebuilt, side);
    // A matched unit counts once in each list, hence twice the common length. AB to BA leaves 2 +
    // 2 - 2 * 1 = 2 units unmatched.
    EXPECT_EQ(unmatched, qsizetype(base.size() + side.size()) - 2 * lcsLength(base, side));
}

// Random small id lists: the diff leaves exactly a longest common subsequence matched,
// and the reverse-search walk and the table walk give the same hunks.
TEST(BlockDiff, RandomIdLists_KeepALongestCommonSubsequenceAndAgreeWithTheTable)
{
    std::mt19937 random(1512);
    for (int trial = 0; trial < 3000; ++trial) {
        std::uniform_int_distribution<int> length(0, 24);
        // The ids range from two distinct values to seven, so some trials are full of repeats and
        // others have few.
        std::uniform_int_distribution<int> id(0, 1 + trial % 6);
        auto make = [&] {
            std::vector<int> ids(size_t(length(random)));
            for (int &value : ids)
                value = id(random);
            return ids;
        };
        const std::vector<int> base = make();
        const std::vector<int> side = make();
        const std::vector<BlockDiff::IndexHunk> found = BlockDiff::hunks(base, side);
        // A failed ASSERT in the helper returns only from the helper, so the trial still reaches
        // the comparison below.
        expectShortestValidHunks(base, side, found);
        // Both calls must choose the very same hunks, not just equally short ones.
        ASSERT_TRUE(found == BlockDiff::hunks(base, side, 1)) << "trial " << trial;
    }
}

// Long pages with a few scattered edits, the case the reverse search is for.
TEST(BlockDiff, LongListsWithScatteredEdits_MatchTheUntrimmedWalk)
{
    std::mt19937 random(4242);
    for (int trial = 0; trial < 12; ++trial) {
        std::uniform_int_distribution<int> length(400, 1500);
        std::uniform_int_distribution<int> letter(0, trial % 2 == 0 ? 3 : 25);
        std::string base;
        for (int index = length(random); index > 0; --index)
            base += char('a' + letter(random));
        std::string side = base;
        std::uniform_int_distribution<int> edits(1, 30);
        // edit counts down, so erasing, inserting and replacing take turns. The check for an empty
        // side keeps size() - 1 below from wrapping around.
        for (int edit = edits(random); edit > 0 && !side.empty(); --edit) {
            const size_t at = std::uniform_int_distribution<size_t>(0, side.size() - 1)(random);
            switch (edit % 3) {
            case 0: side.erase(at, 1); break;
            case 1: side.insert(at, 1, char('a' + letter(random))); break;
            default: side[at] = char('a' + letter(random)); break;
            }
        }
        ASSERT_EQ(BlockMerge::diff(unitsOf(base), unitsOf(side)), referenceDiff(unitsOf(base), unitsOf(side)))
            << "trial " << trial;
    }
}

// Units match by their bytes alone.
TEST(BlockDiff, UnitsOfOtherKindButSameBytes_Match)
{
    // One unit is a paragraph and the other has no kind, yet no hunk is expected.
    const QList<Unit> base{{"a\n", MarkdownBlock::Kind::plain(MarkdownBlock::Kind::Tag::paragraph)}};
    const QList<Unit> side{{"a\n", std::nullopt}};
    EXPECT_EQ(BlockMerge::diff(base, side), QList<Hunk>{});
}

} // namespace
