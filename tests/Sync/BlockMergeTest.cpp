/*
 * Checks a three-way merge of pages: a base, a disk and a mine version are cut into units of
 * bytes, and their differences become changes and conflicts that are then chosen by id. The
 * describe helpers turn a merge into short strings that the case tables compare, while exact bytes
 * are checked by joining the merged pieces back into a page. idsOfChanges and resolveAll build the
 * two arguments of merged that select one side's version. Tests on small fixed pages pin down
 * ranges, origins and ids, and RandomPages then sends generated pages down the same path of build,
 * choose and join.
 */
#include "Printers.h"
#include "Sync/BlockMerge.h"
#include "Sync/Sync.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace Tarvel;
using Unit = BlockMerge::Unit;
using Side = BlockMerge::Side;
using Resolution = BlockMerge::Resolution;
using OriginTag = BlockMerge::Origin::Tag;
using Strings = std::vector<std::string>;

namespace {

// "[A,B2]": each unit's bytes without the line breaks and spaces at its end.
std::string describe(const QList<Unit> &units)
{
    std::string text = "[";
    for (qsizetype index = 0; index < units.size(); ++index) {
        // A copy, so that trimming leaves the unit itself alone. Only the end is trimmed: a line
        // break at the front stays visible, as in "[\nN]".
        QByteArray bytes = units[index].bytes;
        while (!bytes.isEmpty() && QByteArrayView("\r\n ").contains(bytes.back()))
            bytes.chop(1);
        text += (index ? "," : "") + bytes.toStdString();
    }
    return text + "]";
}

// Uses the stream output of the range, which is half open: "1..<2" covers unit 1 alone, and
// "1..<1" covers nothing and marks the point in front of unit 1.
std::string describe(const BlockMerge::UnitRange &range)
{
    std::ostringstream out;
    out << range;
    return out.str();
}

// "disk 1..<2 [B2] @Section" per change, then "conflict 1..<2 disk [] mine [B2] @Section".
Strings describe(const BlockMerge &merge)
{
    // Changes come before conflicts whatever their place in the page, so a table row with both
    // kinds must list its changes first.
    Strings lines;
    for (const auto &change : merge.changes) {
        lines.push_back(std::string(rawValue(change.side)) + " " + describe(change.baseRange) + " "
                        + describe(change.units) + " @" + change.section.toStdString());
    }
    for (const auto &conflict : merge.conflicts) {
        lines.push_back("conflict " + describe(conflict.baseRange) + " disk " + describe(conflict.disk)
                        + " mine " + describe(conflict.mine) + " @" + conflict.section.toStdString());
    }
    return lines;
}

// Unlike describe, this keeps the line breaks at the end and adds the kind, because the tests of
// the cut care about which unit owns a blank line.
Strings describeUnits(const QList<Unit> &units)
{
    Strings lines;
    for (const Unit &unit : units) {
        std::ostringstream out;
        out << unit;
        lines.push_back(out.str());
    }
    return lines;
}

// Gives the first argument of merged. To rebuild one side, pass that side together with
// Side::both: a change made alike on both sides is stored once under Side::both and would
// otherwise be left out.
QSet<QString> idsOfChanges(const BlockMerge &merge, std::initializer_list<Side> sides)
{
    QSet<QString> ids;
    for (const auto &change : merge.changes) {
        if (std::find(sides.begin(), sides.end(), change.side) != sides.end())
            ids.insert(change.id);
    }
    return ids;
}

// Gives the second argument of merged, with the same answer for every conflict. A merge without
// conflicts gives an empty hash.
QHash<QString, Resolution> resolveAll(const BlockMerge &merge, const Resolution &resolution)
{
    QHash<QString, Resolution> resolutions;
    for (const auto &conflict : merge.conflicts)
        resolutions.insert(conflict.id, resolution);
    return resolutions;
}

struct CutCase
{
    const char *name;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name for a failing
    // parameter, where it would otherwise dump the raw bytes of the struct.
    friend void PrintTo(const CutCase &c, std::ostream *out) { *out << c.name; }
    QByteArray page;
    Strings units;
};

class BlockMergeUnits : public testing::TestWithParam<CutCase>
{
};

TEST_P(BlockMergeUnits, CoverThePageExactly)
{
    const QList<Unit> units = BlockMerge::units(GetParam().page);
    EXPECT_EQ(describeUnits(units), GetParam().units);
    // The expected strings are written by hand, so a wrong row could agree with a wrong cut.
    // Joining the units checks independently that no byte is lost, repeated or moved.
    QByteArray joined;
    for (const Unit &unit : units)
        joined += unit.bytes;
    EXPECT_EQ(joined, GetParam().page);
}

// The row with a NUL byte passes explicit lengths, since a plain literal would end at the NUL. Its
// expected text has 10 characters: two quotes, the four bytes of the page, a space and "raw".
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockMergeUnits,
    testing::Values(
        CutCase{"empty", "", {}},
        CutCase{"onlyBlankLines", "\n\n  \n", {"\"\n\n  \n\" (no kind)"}},
        CutCase{"blankLinesBelongToTheBlockAbove", "# T\n\nText\n\n\n",
                {"\"# T\n\n\" heading(1, atx)", "\"Text\n\n\n\" paragraph"}},
        CutCase{"bytesInFrontOfTheFirstBlock", "\n\nText\n", {"\"\n\n\" (no kind)", "\"Text\n\" paragraph"}},
        CutCase{"byteOrderMarkLeadsWithoutKind", QByteArray("\xEF\xBB\xBFText\n"),
                {"\"\xEF\xBB\xBF\" (no kind)", "\"Text\n\" paragraph"}},
        CutCase{"invalidUtf8IsOneRawUnit", QByteArray("# T\n\n\xFF\n"), {"\"# T\n\n\xFF\n\" raw"}},
        CutCase{"nulByteIsOneRawUnit", QByteArray("a\0b\n", 4), {std::string("\"a\0b\n\" raw", 10)}}));

struct MergeCase
{
    const char *name;
    friend void PrintTo(const MergeCase &c, std::ostream *out) { *out << c.name; }
    QByteArray base;
    QByteArray disk;
    QByteArray mine;
    // One string per change, then one per conflict, in the form that describe gives. An empty list
    // means that the merge found no difference.
    Strings expected;
};

class BlockMergeCases : public testing::TestWithParam<MergeCase>
{
};

TEST_P(BlockMergeCases, GiveChangesAndConflicts)
{
    const MergeCase &c = GetParam();
    const BlockMerge merge = BlockMerge::build(c.base, c.disk, c.mine);
    EXPECT_EQ(describe(merge), c.expected);

    // Every side's bytes come back from its own changes and resolutions, and the
    // base from no choices at all.
    EXPECT_EQ(BlockMerge::joinPieces(merge.merged({}, {})), c.base);
    // Both arguments are needed for a full side: the ids bring in its changes, and the resolutions
    // replace the base units that an undecided conflict would leave in place.
    EXPECT_EQ(BlockMerge::joinPieces(merge.merged(idsOfChanges(merge, {Side::disk, Side::both}),
                                                  resolveAll(merge, Resolution::makeDisk()))),
              c.disk);
    EXPECT_EQ(BlockMerge::joinPieces(merge.merged(idsOfChanges(merge, {Side::mine, Side::both}),
                                                  resolveAll(merge, Resolution::makeMine()))),
              c.mine);
}

// Ranges count base units: in "A, B, C" an edit of B is 1..<2. An insertion collides with a change
// that starts at the same point, so deleting B (1..<2) against inserting N in front of it (1..<1)
// is one conflict whose mine side is [N,B]. An insertion at the end of a changed range does not
// collide: editing B (1..<2) and adding N after it (2..<2) stay two changes. Where only line
// endings differ, the row shows [A,B] because describe trims them. The byte order mark is a
// separate literal, as the A after it would be read as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockMergeCases,
    testing::Values(
        MergeCase{"allEmpty", "", "", "", {}},
        MergeCase{"identical", "A\n\nB\n", "A\n\nB\n", "A\n\nB\n", {}},
        MergeCase{"mineEqualsBase", "A\n\nB\n\nC\n", "A\n\nB2\n\nC\n", "A\n\nB\n\nC\n",
                  {"disk 1..<2 [B2] @Introduction"}},
        MergeCase{"sameChangeOnBothSides", "A\n\nB\n\nC\n", "A\n\nB2\n\nC\n", "A\n\nB2\n\nC\n",
                  {"both 1..<2 [B2] @Introduction"}},
        MergeCase{"differentInsertionsAtOnePoint", "A\n\nC\n", "A\n\nX\n\nC\n", "A\n\nY\n\nC\n",
                  {"conflict 1..<1 disk [X] mine [Y] @Introduction"}},
        MergeCase{"deleteVersusEdit", "A\n\nB\n\nC\n", "A\n\nC\n", "A\n\nB2\n\nC\n",
                  {"conflict 1..<2 disk [] mine [B2] @Introduction"}},
        MergeCase{"deleteVersusInsertionInFront", "A\n\nB\n\nC\n", "A\n\nC\n", "A\n\nN\n\nB\n\nC\n",
                  {"conflict 1..<2 disk [] mine [N,B] @Introduction"}},
        MergeCase{"editsOfNeighbouringBlocks", "A\n\nB\n\nC\n\nD\n", "A\n\nB2\n\nC\n\nD\n",
                  "A\n\nB\n\nC2\n\nD\n", {"disk 1..<2 [B2] @Introduction", "mine 2..<3 [C2] @Introduction"}},
        MergeCase{"editThenInsertionAfterIt", "A\n\nB\n\nC\n", "A\n\nB2\n\nC\n", "A\n\nB\n\nN\n\nC\n",
                  {"disk 1..<2 [B2] @Introduction", "mine 2..<2 [N] @Introduction"}},
        MergeCase{"editsInDifferentSections", "# T\n\n## One\n\nA\n\n## Two\n\nB\n",
                  "# T\n\n## One\n\nA2\n\n## Two\n\nB\n", "# T\n\n## One\n\nA\n\n## Two\n\nB2\n",
                  {"disk 2..<3 [A2] @One", "mine 4..<5 [B2] @Two"}},
        // Text added after the last block gives that block a blank line; the block
        // itself is unchanged and the addition carries the blank line.
        MergeCase{"appendAfterTheLastBlock", "A\n\nB\n", "A\n\nB\n\nN\n", "A2\n\nB\n",
                  {"mine 0..<1 [A2] @Introduction", "disk 2..<2 [\nN] @Introduction"}},
        MergeCase{"appendAfterALastBlockWithoutLineFeed", "A\n\nB", "A\n\nB\n\nN\n\nM\n", "A\n\nB",
                  {"disk 2..<2 [\n\nN,M] @Introduction"}},
        MergeCase{"swappedBlocks", "A\n\nB\n\n", "B\n\nA\n\n", "A\n\nB\n\n",
                  {"disk 0..<0 [B] @Introduction", "disk 1..<2 [] @Introduction"}},
        MergeCase{"emptyDiskVersion", "A\n\nB\n\nC\n", "", "A\n\nB\n\nC\n", {"disk 0..<3 [] @Introduction"}},
        MergeCase{"emptyDiskVersionAgainstAnEdit", "A\n\nB\n\nC\n", "", "A\n\nB2\n\nC\n",
                  {"conflict 0..<3 disk [] mine [A,B2,C] @Introduction"}},
        MergeCase{"emptyDiskVersionAgainstAnAppendedBlock", "A\n\nB\n\nC\n\n", "", "A\n\nB\n\nC\n\nD\n",
                  {"disk 0..<3 [] @Introduction", "mine 3..<3 [D] @Introduction"}},
        MergeCase{"bothSidesEmptied", "A\n\nB\n", "", "", {"both 0..<2 [] @Introduction"}},
        MergeCase{"diskAddsByteOrderMark", "A\n", "\xEF\xBB\xBF" "A\n", "A\n",
                  {"disk 0..<0 [\xEF\xBB\xBF] @Introduction"}},
        MergeCase{"lineEndingsAreNotNormalised", "A\n\nB\n", "A\r\n\r\nB\r\n", "A\n\nB\n",
                  {"disk 0..<2 [A,B] @Introduction"}},
        MergeCase{"invalidUtf8EditedOnBothSides", "a\xFF\n\nb\n", "a\xFF\n\nb2\n", "a\xFF\n\nb3\n",
                  {"conflict 0..<1 disk [a\xFF\n\nb2] mine [a\xFF\n\nb3] @Introduction"}}));

// Ranges of a merge made by hand may lie outside its base; nothing is read there.
TEST(BlockMerge, RangeBeyondTheBase_IsClampedToIt)
{
    BlockMerge merge;
    // Two units, so the valid range ends at 2.
    merge.base = BlockMerge::units("A\n\nB\n");
    // Clamped, 1..<9 becomes 1..<2: B is replaced by X and A stays.
    merge.changes.append({QStringLiteral("c"), Side::disk, {1, 9}, {{"X\n", std::nullopt}}, {}, {}});
    // Lies wholly behind the base, so it has no base units to show and must add nothing to either
    // result below.
    merge.conflicts.append({QStringLiteral("k"), {12, 15}, {}, {}, {}, {}, {}});
    EXPECT_EQ(BlockMerge::joinPieces(merge.merged({QStringLiteral("c")}, {})), "A\n\nX\n");
    EXPECT_EQ(BlockMerge::joinPieces(merge.merged({}, {})), "A\n\nB\n");
}

TEST(BlockMerge, UndecidedConflict_ShowsItsBaseUnitsWithItsId)
{
    const BlockMerge merge = BlockMerge::build("A\n\nB\n\nC\n", "A\n\nB1\n\nC\n", "A\n\nB2\n\nC\n");
    // An assertion that ends the test, because the lines below index into the list. The same holds
    // for the size checks in front of other indexed access.
    ASSERT_EQ(merge.conflicts.size(), 1);
    const QList<BlockMerge::Piece> pieces = merge.merged({}, {});
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0].origin, BlockMerge::Origin::plain(OriginTag::base));
    // The origin carries the conflict's id, which ties the shown piece to the conflict that still
    // needs a decision.
    EXPECT_EQ(pieces[1].origin, BlockMerge::Origin::undecided(merge.conflicts[0].id));
    EXPECT_EQ(pieces[1].bytes, "B\n\n");
    // The piece keeps the kind of the base unit as well as its bytes.
    EXPECT_EQ(pieces[1].kind, merge.base[1].kind);
}

TEST(BlockMerge, EmptyCustomResolution_GivesOnePieceWithoutBytes)
{
    const BlockMerge merge = BlockMerge::build("A\n\nB\n\nC\n", "A\n\nB1\n\nC\n", "A\n\nB2\n\nC\n");
    ASSERT_EQ(merge.conflicts.size(), 1);
    const auto pieces = merge.merged({}, {{merge.conflicts[0].id, Resolution::makeCustom({})}});
    ASSERT_EQ(pieces.size(), 3);
    // The empty text still takes up a piece of its own between A and C, with the custom origin and
    // no kind. Dropping it would leave two pieces and no trace of the decision in the list.
    EXPECT_EQ(pieces[1], (BlockMerge::Piece{{}, std::nullopt, BlockMerge::Origin::plain(OriginTag::custom)}));
    EXPECT_EQ(BlockMerge::joinPieces(pieces), "A\n\nC\n");
}

TEST(BlockMerge, InsertionConflict_AddsNothingUntilResolved)
{
    const BlockMerge merge = BlockMerge::build("A\n\nC\n", "A\n\nX\n\nC\n", "A\n\nY\n\nC\n");
    ASSERT_EQ(merge.conflicts.size(), 1);
    // The conflict's range is 1..<1, so there are no base units to stand in for it. The result is
    // just A and C, and an open conflict of this sort can't be found by looking through the
    // pieces; merge.conflicts has to be asked.
    EXPECT_EQ(merge.merged({}, {}).size(), 2);
    const auto pieces = merge.merged({}, {{merge.conflicts[0].id, Resolution::makeDisk()}});
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[1].bytes, "X\n\n");
    EXPECT_EQ(pieces[1].origin, BlockMerge::Origin::plain(OriginTag::disk));
}

TEST(BlockMerge, ChangeOfBothSides_IsTakenAsDisk)
{
    const BlockMerge merge = BlockMerge::build("A\n\nB\n", "A\n\nB2\n", "A\n\nB2\n");
    ASSERT_EQ(merge.changes.size(), 1);
    // The id opens with the side and the base range, here unit 1 up to but not including 2. The
    // failure message prints the whole id.
    EXPECT_TRUE(merge.changes[0].id.startsWith(u"both:1-2:")) << merge.changes[0].id.toStdString();
    const auto pieces = merge.merged({merge.changes[0].id}, {});
    ASSERT_EQ(pieces.size(), 2);
    // There is no origin for both sides in the result: the bytes are the same, and the piece is
    // labelled disk.
    EXPECT_EQ(pieces[1].origin, BlockMerge::Origin::plain(OriginTag::disk));
}

TEST(BlockMerge, ChangeLeftOut_KeepsItsBaseUnits)
{
    const BlockMerge merge = BlockMerge::build("A\n\nB\n", "A\n\nB\n", "A\n\nB2\n");
    // Ids that match nothing in the merge are ignored, both for changes and for resolutions. The
    // real change of B was not chosen, so its base unit stays.
    const auto pieces = merge.merged({QStringLiteral("mine:9-9:unknown")},
                                     {{QStringLiteral("unknown"), Resolution::makeMine()}});
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[1].bytes, "B\n");
    EXPECT_EQ(pieces[1].origin, BlockMerge::Origin::plain(OriginTag::base));
}

TEST(BlockMerge, Ids_AreStableForTheSameContent)
{
    const BlockMerge first = BlockMerge::build("A\n\nB\n", "A\n\nB1\n", "A\n\nB2\n");
    const BlockMerge second = BlockMerge::build("A\n\nB\n", "A\n\nB1\n", "A\n\nB2\n");
    ASSERT_EQ(first.conflicts.size(), 1);
    // Built separately from equal input, so the id may depend on content only, not on object
    // addresses or a running counter.
    EXPECT_EQ(first.conflicts[0].id, second.conflicts[0].id);
    // A conflict's id starts with "both:" just like that of a change made on both sides, so the
    // prefix alone does not tell the two apart.
    EXPECT_TRUE(first.conflicts[0].id.startsWith(u"both:1-2:")) << first.conflicts[0].id.toStdString();
}

// A choice carried across a rebuild by id must never land on other text: the two
// conflicts below have the same range and the same bytes run together, split
// differently between disk and mine.
TEST(BlockMerge, ConflictIds_DifferWhenTheSidesSplitTheSameTextDifferently)
{
    // Disk gives [A] and mine [B,C] here, while below it is [A,B] and [C]. Run together, both read
    // A, B, C over the range 1..<2, so the id must also reflect where one side ends and the other
    // begins.
    const BlockMerge first = BlockMerge::build("P\n\nX\n\nQ\n", "P\n\nA\n\nQ\n", "P\n\nB\n\nC\n\nQ\n");
    const BlockMerge second = BlockMerge::build("P\n\nX\n\nQ\n", "P\n\nA\n\nB\n\nQ\n", "P\n\nC\n\nQ\n");
    ASSERT_EQ(first.conflicts.size(), 1);
    ASSERT_EQ(second.conflicts.size(), 1);
    EXPECT_EQ(first.conflicts[0].baseRange, second.conflicts[0].baseRange);
    EXPECT_NE(first.conflicts[0].id, second.conflicts[0].id);
}

TEST(BlockMerge, ChangeIds_DifferForBytesThatDecodeToTheSameText)
{
    const BlockMerge::UnitRange range{0, 1};
    // Neither byte is valid UTF-8, and decoding would turn both into the same replacement
    // character. The id therefore has to be made from the raw bytes.
    EXPECT_NE(BlockMerge::changeID(Side::disk, range, {{{"\xFF", std::nullopt}}}),
              BlockMerge::changeID(Side::disk, range, {{{"\xFE", std::nullopt}}}));
    // The same bytes as one unit and as two: unit borders count too.
    EXPECT_NE(BlockMerge::changeID(Side::disk, range, {{{"ab", std::nullopt}}}),
              BlockMerge::changeID(Side::disk, range, {{{"a", std::nullopt}, {"b", std::nullopt}}}));
    // One list of units against the same list followed by an empty one: the number of lists counts
    // even where the extra one adds no bytes.
    EXPECT_NE(BlockMerge::changeID(Side::both, range, {{{"a", std::nullopt}}}),
              BlockMerge::changeID(Side::both, range, {{{"a", std::nullopt}}, {}}));
}

TEST(BlockMerge, ModuleName)
{
    EXPECT_STREQ(Sync::name, "Sync");
}

// Random pages of unique paragraphs and headings; a side keeps, edits, deletes or
// inserts blocks at the positions it may touch.
class RandomPages
{
public:
    explicit RandomPages(unsigned seed)
        : m_random(seed)
    {
    }

    // Makes count blocks, and none for a count of 0. With duplicates, about one block in four is
    // the same fixed text, so that matching units between versions becomes ambiguous.
    std::vector<std::string> base(int count, bool withDuplicates)
    {
        std::vector<std::string> blocks;
        for (int index = 0; index < count; ++index)
            blocks.push_back(withDuplicates && chance(4) ? "same\n\n" : fresh());
        return blocks;
    }

    // Blocks at positions where touches(index) holds may change.
    template<typename Touches>
    std::vector<std::string> edited(const std::vector<std::string> &base, Touches touches)
    {
        std::vector<std::string> side;
        for (size_t index = 0; index < base.size(); ++index) {
            // Half of the blocks that may change are kept. The other half is split evenly between
            // replacing, deleting and inserting in front, so the result can be shorter or longer
            // than the base, or empty.
            if (!touches(index) || chance(2)) {
                side.push_back(base[index]);
                continue;
            }
            switch (std::uniform_int_distribution<int>(0, 2)(m_random)) {
            case 0:
                side.push_back(fresh());
                break;
            case 1:
                break;
            case 2:
                // The insertion goes in front of the kept block, so nothing is ever added behind
                // the last block of a page.
                side.push_back(fresh());
                side.push_back(base[index]);
                break;
            }
        }
        return side;
    }

    static QByteArray join(const std::vector<std::string> &blocks)
    {
        std::string page;
        for (const std::string &block : blocks)
            page += block;
        return QByteArray::fromStdString(page);
    }

private:
    bool chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(m_random) == 1; }

    // The counter makes each text new within one RandomPages object, so an edit can't match
    // another block by accident. The blank line at the end keeps neighbouring blocks apart once
    // they are joined.
    std::string fresh()
    {
        const std::string word = "w" + std::to_string(m_next++);
        return chance(5) ? "## " + word + "\n\n" : word + " text\n\n";
    }

    // The fixed seed makes a failing trial repeatable, provided the order of draws stays the same.
    // An added draw shifts all pages after it, and the distributions may give other values with
    // another standard library.
    std::mt19937 m_random;
    int m_next = 0;
};

// With edits of the two sides that do not collide, taking every change gives the
// base with each side's own edits in place.
TEST(BlockMerge, SeparateEditsWithoutConflicts_TakingAllChangesGivesBothSidesEdits)
{
    // Unchanged blocks always lie between the two sides' edits: with disk at 0 and 4 and mine at
    // 2, blocks 1 and 3 stay. Without that gap an insertion could meet a change at the same point
    // and become a conflict.
    RandomPages pages(7);
    for (int trial = 0; trial < 300; ++trial) {
        // Sizes run from 0 to 16 blocks, so empty pages take part. Duplicates are off because
        // equal blocks could be matched at another place and shift the ranges.
        const std::vector<std::string> base = pages.base(trial % 17, false);
        // Each side owns every fourth block: disk the first, mine the third.
        std::vector<std::string> diskBlocks, mineBlocks, bothBlocks;
        for (size_t index = 0; index < base.size(); ++index) {
            const std::vector<std::string> one{base[index]};
            // The block is edited as a page of its own, which gives no, one or two blocks. The
            // index passed to the function is then always 0, so ownership is decided here by the
            // outer index.
            const auto diskPart = index % 4 == 0 ? pages.edited(one, [](size_t) { return true; }) : one;
            const auto minePart = index % 4 == 2 ? pages.edited(one, [](size_t) { return true; }) : one;
            diskBlocks.insert(diskBlocks.end(), diskPart.begin(), diskPart.end());
            mineBlocks.insert(mineBlocks.end(), minePart.begin(), minePart.end());
            // At odd indexes neither side edits, and minePart is simply the base block.
            const auto &bothPart = index % 4 == 0 ? diskPart : minePart;
            bothBlocks.insert(bothBlocks.end(), bothPart.begin(), bothPart.end());
        }
        const BlockMerge merge = BlockMerge::build(RandomPages::join(base), RandomPages::join(diskBlocks),
                                                   RandomPages::join(mineBlocks));
        ASSERT_TRUE(merge.conflicts.isEmpty()) << "trial " << trial;
        const QSet<QString> all = idsOfChanges(merge, {Side::disk, Side::mine, Side::both});
        EXPECT_EQ(BlockMerge::joinPieces(merge.merged(all, {})), RandomPages::join(bothBlocks))
            << "trial " << trial;
    }
}

// Whatever the two sides did, each side's changes and resolutions give its bytes back
// and no choices give the base.
TEST(BlockMerge, AnyEdits_EachSidesChoicesGiveItsBytes)
{
    RandomPages pages(11);
    for (int trial = 0; trial < 300; ++trial) {
        // Up to 12 blocks with duplicates, and both sides may touch any of them. Conflicts and
        // ambiguous matches are welcome here, as the checks ask only for the bytes and not for
        // particular ranges.
        const std::vector<std::string> base = pages.base(trial % 13, true);
        const QByteArray baseBytes = RandomPages::join(base);
        const QByteArray diskBytes = RandomPages::join(pages.edited(base, [](size_t) { return true; }));
        const QByteArray mineBytes = RandomPages::join(pages.edited(base, [](size_t) { return true; }));
        const BlockMerge merge = BlockMerge::build(baseBytes, diskBytes, mineBytes);
        EXPECT_EQ(BlockMerge::joinPieces(merge.merged({}, {})), baseBytes);
        EXPECT_EQ(BlockMerge::joinPieces(merge.merged(idsOfChanges(merge, {Side::disk, Side::both}),
                                                      resolveAll(merge, Resolution::makeDisk()))),
                  diskBytes)
            << "trial " << trial;
        EXPECT_EQ(BlockMerge::joinPieces(merge.merged(idsOfChanges(merge, {Side::mine, Side::both}),
                                                      resolveAll(merge, Resolution::makeMine()))),
                  mineBytes)
            << "trial " << trial;
    }
}

} // namespace
