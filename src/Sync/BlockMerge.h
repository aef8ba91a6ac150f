#pragma once

#include "MarkdownCore/MarkdownBlock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

namespace Tarvel {

// Three-way merge of a page by top-level blocks: the base (as last loaded or saved),
// the disk version and mine (the editor's bytes). Built once, never changed; pure
// value code that may run on any thread.
struct BlockMerge
{
    // One top-level block of one version, with the blank lines after it. The units of
    // a version, joined in order, are exactly its bytes.
    struct Unit
    {
        QByteArray bytes;
        // The kind of the block that begins the unit; none for the bytes in front of
        // the first block and for the single unit of a page without blocks.
        std::optional<MarkdownBlock::Kind> kind;

        friend bool operator==(const Unit &, const Unit &) = default;
    };

    enum class Side { disk, mine, both };

    // Half-open range [lower, upper) of base unit indices.
    struct UnitRange
    {
        qint64 lower = 0;
        qint64 upper = 0;

        bool isEmpty() const { return upper <= lower; }
        friend bool operator==(const UnitRange &, const UnitRange &) = default;
    };

    // A difference that can simply be taken or left: made on one side only, or made
    // identically on both (side both).
    struct Change
    {
        QString id;
        Side side = Side::disk;
        UnitRange baseRange; // empty: an insertion before base unit lower
        QList<Unit> units;   // what replaces the range; empty: a deletion
        QString section;
        QString summary;

        friend bool operator==(const Change &, const Change &) = default;
    };

    // Both sides changed the stretch baseRange differently; disk and mine are each
    // side's version of the whole stretch.
    struct Conflict
    {
        QString id;
        UnitRange baseRange;
        QList<Unit> disk;
        QList<Unit> mine;
        QString section;
        QString diskSummary;
        QString mineSummary;

        friend bool operator==(const Conflict &, const Conflict &) = default;
    };

    // The user's decision on one conflict.
    struct Resolution
    {
        enum class Tag { custom, disk, mine };
        Tag tag = Tag::mine;
        QByteArray custom; // custom: the text for the whole stretch

        static Resolution makeCustom(QByteArray bytes) { return {Tag::custom, std::move(bytes)}; }
        static Resolution makeDisk() { return {Tag::disk, {}}; }
        static Resolution makeMine() { return {Tag::mine, {}}; }
        friend bool operator==(const Resolution &, const Resolution &) = default;
    };

    // Where a piece of the merged page came from.
    struct Origin
    {
        enum class Tag { undecided, base, disk, mine, custom };
        Tag tag = Tag::base;
        QString conflictID; // undecided: the conflict the piece belongs to

        static Origin undecided(QString conflictID) { return {Tag::undecided, std::move(conflictID)}; }
        static Origin plain(Tag tag) { return {tag, {}}; }
        friend bool operator==(const Origin &, const Origin &) = default;
    };

    struct Piece
    {
        QByteArray bytes;
        std::optional<MarkdownBlock::Kind> kind; // none for custom text
        Origin origin;

        friend bool operator==(const Piece &, const Piece &) = default;
    };

    // One difference of one side against the base: the side's units that replace the
    // base units of range.
    struct Hunk
    {
        UnitRange range;
        QList<Unit> units;

        friend bool operator==(const Hunk &, const Hunk &) = default;
    };

    QList<Unit> base;
    QList<Unit> disk;
    QList<Unit> mine;
    QList<Change> changes;     // in the order of their base ranges
    QList<Conflict> conflicts; // in the order of their base ranges

    // Never fails; any bytes are accepted (an empty version is one without units).
    static BlockMerge build(const QByteArray &baseBytes, const QByteArray &diskBytes,
                            const QByteArray &mineBytes);

    // The merged page: the changes whose ids are in included are taken, conflicts are
    // resolved by their entries; a conflict without one shows its base units as
    // undecided. Ids that match nothing are ignored.
    QList<Piece> merged(const QSet<QString> &included,
                        const QHash<QString, Resolution> &resolutions) const;
    static QByteArray joinPieces(const QList<Piece> &pieces);

    // One unit per top-level block, led by a unit without kind for any bytes in front
    // of the first block.
    static QList<Unit> units(const QByteArray &bytes);

    // The side's hunks against the base in base order, from a longest common
    // subsequence of units equal in bytes; on a tie an insertion comes first.
    // Memory: one bit per pair of units left after the common prefix and suffix.
    static QList<Hunk> diff(const QList<Unit> &baseUnits, const QList<Unit> &sideUnits);

    // "disk:2-3:<hash>": the side's name, the base range and a SHA-256 of the
    // versions' bytes (one version for a change; disk then mine for a conflict, with
    // side both), each version and unit framed by its length, so that different
    // contents never share an id. Valid within one run; never stored.
    static QString changeID(Side side, UnitRange range, const QList<QList<Unit>> &versions);

    // Section names and summaries (user-visible, localised in context "Sync").

    // One section name per base unit, from the headings above it.
    static QStringList sectionNames(const QList<Unit> &baseUnits);
    // The section of a change or conflict replacing [lower, upper) by newUnits.
    static QString sectionName(qint64 lower, qint64 upper, const QList<Unit> &newUnits,
                               const QList<Unit> &baseUnits, const QStringList &names);
    // One line on what replacing oldUnits by newUnits did.
    static QString summary(const QList<Unit> &oldUnits, const QList<Unit> &newUnits);
    static QString kindWord(const std::optional<MarkdownBlock::Kind> &kind);
    // One line, stripped of "#>-*| " at both ends, cut to limit characters (grapheme
    // clusters) followed by "…".
    static QString clipped(const QString &text, int limit);
    static QString wordSummary(const QString &oldText, const QString &newText);
    static QString listSummary(const QString &oldText, const QString &newText);
    static QString itemText(const QString &line);
    static QString tableSummary(const QString &oldText, const QString &newText);
    static QStringList tableCells(const QString &line);

    friend bool operator==(const BlockMerge &, const BlockMerge &) = default;
};

const char *rawValue(BlockMerge::Side side);

std::ostream &operator<<(std::ostream &out, BlockMerge::Side side);
std::ostream &operator<<(std::ostream &out, const BlockMerge::UnitRange &range);
std::ostream &operator<<(std::ostream &out, const BlockMerge::Unit &unit);
std::ostream &operator<<(std::ostream &out, const BlockMerge::Hunk &hunk);
std::ostream &operator<<(std::ostream &out, const BlockMerge::Origin &origin);
std::ostream &operator<<(std::ostream &out, const BlockMerge::Piece &piece);

} // namespace Tarvel
