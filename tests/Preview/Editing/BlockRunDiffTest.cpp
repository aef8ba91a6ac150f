/*
 * Checks the diff that turns two lists of keyed block runs into text replacements. Small blocks
 * are laid out as runs with a matching text, diffed, and the replacements are then applied to the
 * old text, which must become the new one. Most of the tests also state the exact replacements,
 * since one big replacement would rebuild the text just as well. Further tests cover the limit on
 * comparing runs, empty spans, and collecting runs from attributed text.
 */
#include "Preview/Editing/BlockRunDiff.h"
#include "Preview/PageText/PageText.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tarvel {
namespace {

using BlockRunDiff::Replacement;
using BlockRunDiff::Run;

// Input for layOut, which adds the location; two blocks count as equal when both key and length
// agree, as sameKeyOtherLength shows.
struct Block
{
    qint64 key;
    qsizetype length;
};

// Runs laid end to end, and a text in which equal runs have equal characters.
struct Layout
{
    QList<Run> runs;
    QString text;
};

Layout layOut(const std::vector<Block> &blocks)
{
    Layout layout;
    for (const Block &block : blocks) {
        // The location is read before this block's letters are added, so it is the end of the
        // previous run.
        layout.runs.append(Run{block.key, layout.text.size(), block.length});
        // Equal keys give equal letters, but the reverse does not hold: 1 and 27 both give B.
        // Matching texts alone therefore do not prove matching keys.
        layout.text += QString(block.length, QChar(char16_t(u'A' + block.key % 26)));
    }
    return layout;
}

// Compares the full lists, given as half-open index ranges. The text lengths are passed along
// because an empty span behind the last run has no run to take its location from.
QList<Replacement> diff(const Layout &oldLayout, const Layout &newLayout)
{
    QList<Replacement> output;
    BlockRunDiff::diffBlockRuns(oldLayout.runs, 0, oldLayout.runs.size(), newLayout.runs, 0, newLayout.runs.size(),
                                oldLayout.text.size(), newLayout.text.size(), output);
    return output;
}

QString applied(const Layout &oldLayout, const Layout &newLayout, const QList<Replacement> &replacements)
{
    QString text = oldLayout.text;
    // Goes from the last replacement to the first. Old locations refer to the unchanged text, so a
    // change of length near the start would shift the ones still to be made.
    for (const Replacement &r : BlockRunDiff::reversedReplacements(replacements))
        text.replace(r.oldLocation, r.oldLength, newLayout.text.mid(r.newLocation, r.newLength));
    return text;
}

struct DiffCase
{
    const char *name;
    std::vector<Block> oldBlocks;
    std::vector<Block> newBlocks;
    // A replacement reads as old location, old length, new location, new length; a deletion has 0
    // as its last number and an insertion has 0 as its second.
    QList<Replacement> expected;
};

void PrintTo(const DiffCase &c, std::ostream *out)
{
    *out << c.name;
}

class DiffBlockRuns : public testing::TestWithParam<DiffCase>
{
};

TEST_P(DiffBlockRuns, GivesTheReplacementsThatRebuildTheNewText)
{
    const DiffCase &c = GetParam();
    const Layout oldLayout = layOut(c.oldBlocks);
    const Layout newLayout = layOut(c.newBlocks);
    const QList<Replacement> replacements = diff(oldLayout, newLayout);
    EXPECT_EQ(replacements, c.expected);
    EXPECT_EQ(applied(oldLayout, newLayout, replacements), newLayout.text);
}

// Every block is 10 characters long unless the case says otherwise, so run n
// starts at 10 n.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffBlockRuns,
    testing::Values(
        DiffCase{"equal", {{1, 10}, {2, 10}, {3, 10}}, {{1, 10}, {2, 10}, {3, 10}}, {}},
        DiffCase{"bothEmpty", {}, {}, {}},
        DiffCase{"replaceOneInTheMiddle", {{1, 10}, {2, 10}, {3, 10}}, {{1, 10}, {9, 10}, {3, 10}},
                 {{10, 10, 10, 10}}},
        DiffCase{"deleteInTheMiddle", {{1, 10}, {2, 10}, {3, 10}}, {{1, 10}, {3, 10}}, {{10, 10, 10, 0}}},
        DiffCase{"insertAtTheEnd", {{1, 10}, {2, 10}}, {{1, 10}, {2, 10}, {7, 10}}, {{20, 0, 20, 10}}},
        DiffCase{"insertAtTheStart", {{1, 10}, {2, 10}}, {{7, 5}, {1, 10}, {2, 10}}, {{0, 0, 0, 5}}},
        DiffCase{"deleteEverything", {{1, 10}, {2, 10}}, {}, {{0, 20, 0, 0}}},
        DiffCase{"sameKeyOtherLength", {{1, 10}, {2, 10}, {3, 10}}, {{1, 10}, {2, 11}, {3, 10}},
                 {{10, 10, 10, 11}}},
        DiffCase{"anchorThenPairs", {{1, 10}, {2, 10}, {3, 10}, {4, 10}},
                 {{5, 10}, {1, 10}, {6, 10}, {7, 10}, {4, 10}},
                 {{0, 0, 0, 10}, {10, 10, 20, 10}, {20, 10, 30, 10}}},
        DiffCase{"noAnchor", {{1, 10}, {2, 10}, {3, 10}}, {{4, 10}, {5, 10}}, {{0, 30, 0, 20}}},
        DiffCase{"equalMiddlePairIsReplacedToo", {{1, 10}, {2, 10}, {3, 10}, {4, 10}},
                 {{5, 10}, {2, 10}, {6, 10}, {4, 10}}, {{0, 10, 0, 10}, {10, 10, 10, 10}, {20, 10, 20, 10}}},
        DiffCase{"movedBlockAnchorsOnce", {{1, 10}, {2, 10}, {3, 10}}, {{3, 10}, {1, 10}, {2, 10}, {8, 10}},
                 {{0, 0, 0, 10}, {20, 10, 30, 10}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Makes blocks of 3 characters with consecutive keys, so block n, counted from 0, starts at 3 n.
std::vector<Block> numbered(qint64 firstKey, qsizetype count)
{
    std::vector<Block> blocks;
    for (qsizetype i = 0; i < count; ++i)
        blocks.push_back({firstKey + i, 3});
    return blocks;
}

// With equal counts the runs are paired one by one, whatever the counts: 201 pairs,
// not one replacement of the whole span.
TEST(DiffBlockRunsLimit, EqualCountsArePairedEvenPastTheLimit)
{
    const Layout oldLayout = layOut(numbered(1, 201));
    const Layout newLayout = layOut(numbered(1001, 201));
    const QList<Replacement> replacements = diff(oldLayout, newLayout);
    ASSERT_EQ(replacements.size(), 201);
    EXPECT_EQ(replacements.front(), (Replacement{0, 3, 0, 3}));
    EXPECT_EQ(replacements.back(), (Replacement{600, 3, 600, 3}));
    EXPECT_EQ(applied(oldLayout, newLayout, replacements), newLayout.text);
}

// Old run 0 reappears as the last new run: within the limit it anchors, past it the
// whole middle is replaced at once.
TEST(DiffBlockRunsLimit, PastTheLimitNoAnchorIsSought)
{
    // The new keys begin at 5001, so the final block with key 1 is the one run both sides share.
    const auto shifted = [](qsizetype oldCount, qsizetype newCount) {
        std::vector<Block> newBlocks = numbered(5001, newCount - 1);
        newBlocks.push_back({1, 3});
        return std::pair{layOut(numbered(1, oldCount)), layOut(newBlocks)};
    };

    const auto [oldWithin, newWithin] = shifted(199, 201); // 39,999 pairs to compare
    const QList<Replacement> within = diff(oldWithin, newWithin);
    ASSERT_EQ(within.size(), 2);
    // The 200 new runs before the shared one are inserted as 600 characters. The other 198 old
    // runs, 594 characters from 3 on, are then deleted behind it, at 603 in the new text.
    EXPECT_EQ(within[0], (Replacement{0, 0, 0, 600}));
    EXPECT_EQ(within[1], (Replacement{3, 594, 603, 0}));
    EXPECT_EQ(applied(oldWithin, newWithin, within), newWithin.text);

    const auto [oldPast, newPast] = shifted(200, 201); // 40,200
    const QList<Replacement> past = diff(oldPast, newPast);
    ASSERT_EQ(past.size(), 1);
    EXPECT_EQ(past[0], (Replacement{0, 600, 0, 603}));
    EXPECT_EQ(applied(oldPast, newPast, past), newPast.text);
}

// All 5000 by 5001 pairs would be far past the limit and the whole text would be replaced.
// Dropping the equal runs at both ends first leaves one old run against two new ones: 3 characters
// at 7500 become 4 plus 2.
TEST(DiffBlockRunsLimit, ALongPageWithOneEditComparesOnlyTheEditedRun)
{
    std::vector<Block> oldBlocks = numbered(1, 5000);
    std::vector<Block> newBlocks = oldBlocks;
    newBlocks[2500] = {99999, 4};
    newBlocks.insert(newBlocks.begin() + 2501, {99998, 2});
    const Layout oldLayout = layOut(oldBlocks);
    const Layout newLayout = layOut(newBlocks);
    const QList<Replacement> replacements = diff(oldLayout, newLayout);
    EXPECT_EQ(replacements, (QList<Replacement>{{7500, 3, 7500, 6}}));
    EXPECT_EQ(applied(oldLayout, newLayout, replacements), newLayout.text);
}

// An empty span before run 1 sits at that run's start, 4. One behind the last run has no such
// start and takes the text length, 10.
TEST(RunSpan, EmptySpansSitAtTheRunOrAtTheTextEnd)
{
    const Layout layout = layOut({{1, 4}, {2, 6}});
    EXPECT_EQ(BlockRunDiff::runSpan(layout.runs, 1, 1, 10), (std::pair<qsizetype, qsizetype>{4, 0}));
    EXPECT_EQ(BlockRunDiff::runSpan(layout.runs, 2, 2, 10), (std::pair<qsizetype, qsizetype>{10, 0}));
    EXPECT_EQ(BlockRunDiff::runSpan(layout.runs, 0, 2, 10), (std::pair<qsizetype, qsizetype>{0, 10}));
}

// The text value "seven" does not count as a key, so its run gets 0, as does the stretch with no
// attribute. The two stay separate runs although both keys are 0, and the two stretches with key 7
// are not merged either.
TEST(CollectBlockRuns, UnkeyedAndNonIntegerRunsHaveKeyZero)
{
    AttributedText text(QStringLiteral("aaabbbccdd"));
    text.setAttribute(PageAttribute::blockKey, qint64(7), 0, 3);
    text.setAttribute(PageAttribute::blockKey, QStringLiteral("seven"), 3, 3);
    text.setAttribute(PageAttribute::blockKey, qint64(7), 8, 2);
    const QList<BlockRunDiff::Run> runs = BlockRunDiff::collectBlockRuns(text);
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].key, 7);
    EXPECT_EQ(runs[1].key, 0);
    EXPECT_EQ(runs[1].location, 3);
    EXPECT_EQ(runs[2].key, 0);
    EXPECT_EQ(runs[2].location, 6);
    EXPECT_EQ(runs[2].length, 2);
    EXPECT_EQ(runs[3].key, 7);
    EXPECT_EQ(runs[3].location, 8);
    EXPECT_TRUE(BlockRunDiff::collectBlockRuns(AttributedText()).isEmpty());
}

} // namespace
} // namespace Tarvel
