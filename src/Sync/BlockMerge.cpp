/*
 * Merges two edited versions of a page, disk and mine, against their common base, unit by unit.
 * build cuts the three versions into units, diffs both sides against the base, gathers colliding
 * hunks into groups and turns a group into changes or one conflict. merged then walks the base
 * once, putting in the changes whose ids the caller included and the conflicts it resolved, and
 * joinPieces makes bytes of the result. Ranges are half-open indexes into the base units
 * throughout, and the ids made by changeID link a caller's choices to the changes and conflicts of
 * a build.
 */
#include "Sync/BlockMerge.h"

#include "Sync/BlockDiff_p.h"
#include "Sync/BlockSlices_p.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/ParallelFor.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <optional>
#include <variant>

namespace Tarvel {

using Unit = BlockMerge::Unit;
using Hunk = BlockMerge::Hunk;
using Side = BlockMerge::Side;
using UnitRange = BlockMerge::UnitRange;

namespace {

// One cut in about this many places where a page may be cut: pieces of two blocks on
// average parse fastest, fewer parses against more reuse across the versions.
constexpr int sliceSpacing = 2;

// Equal bytes, equal id: units compare as integers inside the diff tables.
class UnitIds
{
public:
    // Numbers distinct bytes 0, 1, 2 and so on in order of first appearance. The table lives on
    // between calls, so ids of two lists can be compared only if the same object made both.
    std::vector<int> ids(const QList<Unit> &units)
    {
        if (m_ids.isEmpty())
            m_ids.reserve(units.size() + units.size() / 4); // the other side adds few
        std::vector<int> result;
        result.reserve(size_t(units.size()));
        for (const Unit &unit : units) {
            auto found = m_ids.constFind(unit.bytes);
            if (found == m_ids.cend())
                found = m_ids.insert(unit.bytes, int(m_ids.size()));
            result.push_back(found.value());
        }
        return result;
    }

private:
    QHash<QByteArray, int> m_ids;
};

bool isBlank(QByteArrayView bytes)
{
    // True for empty bytes as well.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; });
}

// A block followed by nothing has no blank line after it; text that one side adds
// after it gives it one. The block itself is as it was: the blank lines go with the
// text added after it, so that the difference is the addition alone.
void moveBlankLinesToTheAddition(Hunk &hunk, const QList<Unit> &base)
{
    // There must be a base unit to compare with and a second unit to receive the blank lines.
    if (hunk.range.upper <= hunk.range.lower || hunk.units.size() < 2)
        return;
    // For a base ending in the block "A" and a side with "A\n\n" and "B", the hunk replaces [0, 1)
    // with both units. It leaves here as an insertion at [1, 1) of "\n\nB", which no longer
    // collides with the other side's edit of "A".
    const QByteArray &kept = base[hunk.range.lower].bytes;
    const QByteArray &first = hunk.units.first().bytes;
    if (first.size() <= kept.size() || !first.startsWith(kept) || !isBlank(QByteArrayView(first).sliced(kept.size())))
        return;
    // A copy, taken before removeFirst, because first refers to the unit about to be removed.
    const QByteArray blankLines = first.sliced(kept.size());
    hunk.units.removeFirst();
    hunk.units.first().bytes.prepend(blankLines);
    hunk.range.lower += 1;
}

// Both id vectors must come from one numbering and run parallel to their unit lists, since the
// indexes found in the ids are used to cut units out of side.
QList<Hunk> hunksOf(const QList<Unit> &side, const QList<Unit> &base, const std::vector<int> &baseIds,
                    const std::vector<int> &sideIds)
{
    QList<Hunk> result;
    for (const BlockDiff::IndexHunk &hunk : BlockDiff::hunks(baseIds, sideIds)) {
        Hunk made{{hunk.baseLower, hunk.baseUpper}, side.mid(hunk.sideLower, hunk.sideUpper - hunk.sideLower)};
        moveBlankLinesToTheAddition(made, base);
        result.append(std::move(made));
    }
    return result;
}

// Keeps a hunk's origin known once the hunks of both sides are sorted into one list.
struct SideHunk
{
    Side side;
    Hunk hunk;
};

// Two hunks collide when they start together, when an insertion lies strictly inside
// the other's range, or when two non-empty ranges overlap; touching ranges do not.
bool collide(const UnitRange &a, const UnitRange &b)
{
    // Covers two insertions at the same place, and an insertion at 3 against a replacement of [3,
    // 5): nothing says which should go first.
    if (a.lower == b.lower)
        return true;
    // Against [3, 5), an insertion at 4 collides, while one at 5 only touches the end and does
    // not.
    if (a.isEmpty() && !b.isEmpty())
        return b.lower < a.lower && a.lower < b.upper;
    if (b.isEmpty() && !a.isEmpty())
        return a.lower < b.lower && b.lower < a.upper;
    // Two insertions that reach this line have different places, so they are independent.
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.lower < b.upper && b.lower < a.upper;
}

// The side's version of base [lower, upper): its hunks in place, the untouched base
// units between them.
QList<Unit> sideUnits(const std::vector<const Hunk *> &hunks, qint64 lower, qint64 upper,
                      const QList<Unit> &base)
{
    QList<Unit> result;
    // The next base unit not yet accounted for. The hunks must come in ascending order: for [2, 6)
    // with a hunk on [3, 4), the result is base unit 2, the hunk's units, then base units 4 and 5.
    qint64 cursor = lower;
    for (const Hunk *hunk : hunks) {
        if (cursor < hunk->range.lower)
            result.append(base.mid(cursor, hunk->range.lower - cursor));
        result.append(hunk->units);
        // An insertion has an empty range and so leaves the cursor where it is; no base unit is
        // skipped for it.
        cursor = std::max(cursor, hunk->range.upper);
    }
    if (cursor < upper)
        result.append(base.mid(cursor, upper - cursor));
    return result;
}

// Writing a length before the data it describes keeps boundaries in the hash: the units "ab", "c"
// and "a", "bc" give different results. The fixed width and byte order make it the same on every
// platform.
void appendFramed(QCryptographicHash &hash, qint64 length)
{
    const quint64 bigEndian = qToBigEndian(quint64(length));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(&bigEndian), sizeof bigEndian));
}

QList<Unit> slice(const QList<Unit> &units, qint64 lower, qint64 upper)
{
    return units.mid(lower, upper - lower);
}

} // namespace

// These words are part of the ids from changeID as well as of the printed form, so altering one
// alters the ids.
const char *rawValue(Side side)
{
    switch (side) {
    case Side::disk:
        return "disk";
    case Side::mine:
        return "mine";
    case Side::both:
        return "both";
    }
    return "both";
}

// The units cover the bytes without gaps as long as the block starts ascend: a unit runs from its
// block's start to the next one's, so blank lines between blocks belong to the block before them.
QList<Unit> BlockMerge::units(const QByteArray &bytes)
{
    QList<Unit> result;
    if (bytes.isEmpty())
        return result;
    const MarkdownDocument document(MarkdownSource(bytes), false); // units need no marker counts
    const QList<MarkdownBlock> &blocks = document.blocks();
    // Bytes without a block still become one unit, with no kind, so that nothing is lost from the
    // page.
    if (blocks.isEmpty()) {
        result.append({bytes, std::nullopt});
        return result;
    }
    result.reserve(blocks.size() + 1);
    // Whatever precedes the first block gets a unit of its own, also without a kind.
    const qsizetype firstStart = std::clamp<qsizetype>(blocks.first().range.start, 0, bytes.size());
    if (firstStart > 0)
        result.append({bytes.first(firstStart), std::nullopt});
    for (qsizetype index = 0; index < blocks.size(); ++index) {
        // Clamping keeps the slices inside the bytes, and a lower bound of start for the end keeps
        // their length from going negative.
        const qsizetype start = std::clamp<qsizetype>(blocks[index].range.start, 0, bytes.size());
        const qsizetype end = index + 1 < blocks.size()
            ? std::clamp<qsizetype>(blocks[index + 1].range.start, start, bytes.size())
            : bytes.size();
        result.append({bytes.sliced(start, end - start), blocks[index].kind});
    }
    return result;
}

QList<Hunk> BlockMerge::diff(const QList<Unit> &baseUnits, const QList<Unit> &sideUnits)
{
    // One numbering for both lists, or equal units would not get equal ids.
    UnitIds ids;
    const std::vector<int> baseIds = ids.ids(baseUnits);
    return hunksOf(sideUnits, baseUnits, baseIds, ids.ids(sideUnits));
}

// The id reads side:lower-upper:hash, such as disk:3-5: followed by 64 hex digits. With the range
// in it, the same text inserted at two places gives two ids; with the units hashed, an edit to the
// new text gives another id.
QString BlockMerge::changeID(Side side, UnitRange range, const QList<QList<Unit>> &versions)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    appendFramed(hash, versions.size());
    for (const QList<Unit> &version : versions) {
        appendFramed(hash, version.size());
        for (const Unit &unit : version) {
            appendFramed(hash, unit.bytes.size());
            hash.addData(unit.bytes);
        }
    }
    return QStringLiteral("%1:%2-%3:%4")
        .arg(QLatin1String(rawValue(side)))
        .arg(range.lower)
        .arg(range.upper)
        .arg(QLatin1String(hash.result().toHex()));
}

BlockMerge BlockMerge::build(const QByteArray &baseBytes, const QByteArray &diskBytes,
                             const QByteArray &mineBytes)
{
    BlockMerge merge;
    std::vector<SideHunk> hunks;
    {
        // Parsing takes most of a build of a long page; the versions share most of
        // their slices, and each distinct one is parsed once. Its units come numbered
        // for the diffs, which run side by side.
        BlockSlices::NumberedUnits versions =
            BlockSlices::numberedUnits({&baseBytes, &diskBytes, &mineBytes}, sliceSpacing);
        merge.base = std::move(versions.units[0]);
        merge.disk = std::move(versions.units[1]);
        merge.mine = std::move(versions.units[2]);
        QList<Hunk> sideHunks[2];
        // The ids are ordered base, disk, mine, hence side + 1. The two tasks only read the shared
        // lists, and each writes its own element of sideHunks.
        parallelFor(2, [&](std::size_t side) {
            sideHunks[side] =
                hunksOf(side == 0 ? merge.disk : merge.mine, merge.base, versions.ids[0], versions.ids[side + 1]);
        });
        for (Hunk &hunk : sideHunks[0])
            hunks.push_back({Side::disk, std::move(hunk)});
        for (Hunk &hunk : sideHunks[1])
            hunks.push_back({Side::mine, std::move(hunk)});
    }
    // Worked out once, before the groups are handled in parallel, and only read there.
    const QStringList names = sectionNames(merge.base);
    // Grouping relies on this order. An insertion sorts before a replacement that starts at the
    // same unit, and on equal ranges the disk hunk stays ahead of mine because it was added first.
    std::stable_sort(hunks.begin(), hunks.end(), [](const SideHunk &a, const SideHunk &b) {
        if (a.hunk.range.lower != b.hunk.range.lower)
            return a.hunk.range.lower < b.hunk.range.lower;
        return a.hunk.range.upper < b.hunk.range.upper;
    });

    // The groups point into hunks, so from here on that vector must not grow or be reordered.
    std::vector<std::vector<const SideHunk *>> groups;
    for (const SideHunk &hunk : hunks) {
        // Every member of the last group is tested, not just its latest one: with disk on [0, 5)
        // and mine on [1, 2) and [3, 4), the third hunk misses the second but collides with the
        // first.
        const bool joins = !groups.empty()
            && std::any_of(groups.back().begin(), groups.back().end(), [&](const SideHunk *member) {
                   return collide(member->hunk.range, hunk.hunk.range);
               });
        if (joins)
            groups.back().push_back(&hunk);
        else
            groups.push_back({&hunk});
    }

    // Each group becomes its changes or its conflict on every core, kept in group order.
    struct Made
    {
        QList<Change> changes;
        std::optional<Conflict> conflict;
    };
    // Sized in advance so that each task fills its own element and needs no lock.
    std::vector<Made> made(groups.size());
    parallelFor(groups.size(), [&](std::size_t index) {
        const auto &group = groups[index];
        Made &out = made[index];
        const Side side = group.front()->side;
        const bool oneSide = std::all_of(group.begin(), group.end(),
                                         [&](const SideHunk *member) { return member->side == side; });
        if (oneSide) {
            // Hunks of one side never collide, so such a group holds a single hunk.
            for (const SideHunk *member : group) {
                const Hunk &hunk = member->hunk;
                Change change;
                change.id = changeID(side, hunk.range, {hunk.units});
                change.side = side;
                change.baseRange = hunk.range;
                change.units = hunk.units;
                change.section = sectionName(hunk.range.lower, hunk.range.upper, hunk.units, merge.base, names);
                change.summary = summary(slice(merge.base, hunk.range.lower, hunk.range.upper), hunk.units);
                out.changes.append(std::move(change));
            }
            return;
        }

        // The group's range spans all its hunks: disk on [2, 4) and mine on [3, 6) give [2, 6).
        qint64 lower = group.front()->hunk.range.lower;
        qint64 upper = group.front()->hunk.range.upper;
        std::vector<const Hunk *> diskHunks, mineHunks;
        for (const SideHunk *member : group) {
            lower = std::min(lower, member->hunk.range.lower);
            upper = std::max(upper, member->hunk.range.upper);
            (member->side == Side::disk ? diskHunks : mineHunks).push_back(&member->hunk);
        }
        const UnitRange range{lower, upper};
        // Both sides are written out over the same range, with base units where a side changed
        // nothing; only then can they be compared. In the example above, disk's version ends with
        // base units 4 and 5, and mine starts with base unit 2.
        const QList<Unit> diskVersion = sideUnits(diskHunks, lower, upper, merge.base);
        const QList<Unit> mineVersion = sideUnits(mineHunks, lower, upper, merge.base);
        const QList<Unit> baseVersion = slice(merge.base, lower, upper);
        const QString section = sectionName(lower, upper, diskVersion, merge.base, names);
        // Both sides arrived at the same units, so there is nothing to decide and a single change
        // stands for the two.
        if (diskVersion == mineVersion) {
            Change change;
            change.id = changeID(Side::both, range, {diskVersion});
            change.side = Side::both;
            change.baseRange = range;
            change.units = diskVersion;
            change.section = section;
            change.summary = summary(baseVersion, diskVersion);
            out.changes.append(std::move(change));
        } else {
            Conflict conflict;
            // Both versions go into the id, so a resolution stored under it stops matching once
            // either version differs.
            conflict.id = changeID(Side::both, range, {diskVersion, mineVersion});
            conflict.baseRange = range;
            conflict.disk = diskVersion;
            conflict.mine = mineVersion;
            conflict.section = section;
            conflict.diskSummary = summary(baseVersion, diskVersion);
            conflict.mineSummary = summary(baseVersion, mineVersion);
            out.conflict = std::move(conflict);
        }
    });
    // Going through the results in group order keeps both lists ordered by their place in the
    // base, whichever task finished first.
    for (Made &one : made) {
        merge.changes.append(std::move(one.changes));
        if (one.conflict)
            merge.conflicts.append(std::move(*one.conflict));
    }
    return merge;
}

// With nothing included and nothing resolved, the pieces are exactly the base units in order.
QList<BlockMerge::Piece> BlockMerge::merged(const QSet<QString> &included,
                                            const QHash<QString, Resolution> &resolutions) const
{
    using Edit = std::variant<const Change *, const Conflict *>;
    auto rangeOf = [](const Edit &edit) {
        return std::visit([](const auto *payload) { return payload->baseRange; }, edit);
    };
    std::vector<Edit> edits;
    edits.reserve(size_t(changes.size() + conflicts.size()));
    for (const Change &change : changes)
        edits.emplace_back(&change);
    for (const Conflict &conflict : conflicts)
        edits.emplace_back(&conflict);
    // Changes and conflicts are held in separate lists; the walk below needs them interleaved by
    // their place in the base.
    std::stable_sort(edits.begin(), edits.end(), [&](const Edit &a, const Edit &b) {
        const UnitRange first = rangeOf(a), second = rangeOf(b);
        if (first.lower != second.lower)
            return first.lower < second.lower;
        return first.upper < second.upper;
    });

    const qint64 count = base.size();
    QList<Piece> pieces;
    // The next base unit not yet emitted or replaced. It never moves back, so no base unit is
    // emitted twice.
    qint64 cursor = 0;
    // Ranges come from the build and lie within the base; clamping keeps a hand-made
    // merge from reading outside it.
    auto addBase = [&](qint64 upTo, Origin origin) {
        // Does nothing when upTo is at or behind the cursor.
        for (upTo = std::min(upTo, count); cursor < upTo; ++cursor)
            pieces.append({base[cursor].bytes, base[cursor].kind, origin});
    };
    auto addUnits = [&](const QList<Unit> &units, Origin::Tag tag) {
        for (const Unit &unit : units)
            pieces.append({unit.bytes, unit.kind, Origin::plain(tag)});
    };
    for (const Edit &edit : edits) {
        const UnitRange range = rangeOf(edit);
        addBase(range.lower, Origin::plain(Origin::Tag::base));
        if (const auto *conflict = std::get_if<const Conflict *>(&edit)) {
            const auto resolution = resolutions.constFind((*conflict)->id);
            // An undecided conflict shows its base units, marked with its id. Where its range is
            // empty, as with two different insertions at one place, there is no base unit to mark
            // and no piece is added.
            if (resolution == resolutions.cend()) {
                addBase(range.upper, Origin::undecided((*conflict)->id));
                continue;
            }
            switch (resolution->tag) {
            case Resolution::Tag::disk:
                addUnits((*conflict)->disk, Origin::Tag::disk);
                break;
            case Resolution::Tag::mine:
                addUnits((*conflict)->mine, Origin::Tag::mine);
                break;
            case Resolution::Tag::custom:
                // The custom text stays one piece without a kind, however many blocks it holds.
                pieces.append({resolution->custom, std::nullopt, Origin::plain(Origin::Tag::custom)});
                break;
            }
            // Steps over the base units that the resolution replaced.
            cursor = std::max(cursor, std::min(range.upper, count));
        } else {
            const Change *change = std::get<const Change *>(edit);
            // The cursor stays put for a change left out, so the next addBase emits its base units
            // as ordinary base text.
            if (!included.contains(change->id))
                continue;
            // A change made by both sides is marked as coming from disk.
            addUnits(change->units, change->side == Side::mine ? Origin::Tag::mine : Origin::Tag::disk);
            cursor = std::max(cursor, std::min(range.upper, count));
        }
    }
    addBase(count, Origin::plain(Origin::Tag::base));
    return pieces;
}

// No separator is put between pieces, since units carry their own line ends; a custom text has to
// bring its own. The first pass adds up the sizes so that the buffer is allocated once.
QByteArray BlockMerge::joinPieces(const QList<Piece> &pieces)
{
    qsizetype size = 0;
    for (const Piece &piece : pieces)
        size += piece.bytes.size();
    QByteArray joined;
    joined.reserve(size);
    for (const Piece &piece : pieces)
        joined.append(piece.bytes);
    return joined;
}

std::ostream &operator<<(std::ostream &out, Side side)
{
    return out << rawValue(side);
}

// An insertion prints with equal ends: 3..<3 stands before base unit 3.
std::ostream &operator<<(std::ostream &out, const UnitRange &range)
{
    return out << range.lower << "..<" << range.upper;
}

// The bytes are printed as they are, so quotes and line breaks inside a unit are not escaped.
std::ostream &operator<<(std::ostream &out, const Unit &unit)
{
    out << '"' << unit.bytes.toStdString() << "\" ";
    if (unit.kind)
        return out << *unit.kind;
    return out << "(no kind)";
}

std::ostream &operator<<(std::ostream &out, const Hunk &hunk)
{
    out << hunk.range << " [";
    for (qsizetype index = 0; index < hunk.units.size(); ++index)
        out << (index ? ", " : "") << hunk.units[index];
    return out << ']';
}

std::ostream &operator<<(std::ostream &out, const BlockMerge::Origin &origin)
{
    using Tag = BlockMerge::Origin::Tag;
    switch (origin.tag) {
    case Tag::undecided:
        // The only origin printed with an id, which tells which conflict the piece waits for.
        return out << "undecided(" << origin.conflictID.toStdString() << ')';
    case Tag::base:
        return out << "base";
    case Tag::disk:
        return out << "disk";
    case Tag::mine:
        return out << "mine";
    case Tag::custom:
        return out << "custom";
    }
    return out;
}

std::ostream &operator<<(std::ostream &out, const BlockMerge::Piece &piece)
{
    return out << piece.origin << " \"" << piece.bytes.toStdString() << '"';
}

} // namespace Tarvel
