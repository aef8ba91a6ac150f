#pragma once

#include "Platform/AttributedText.h"

#include <QList>

#include <ostream>

// Which blocks of a shown page text changed in a newly built one. Blocks are told
// apart by their "TarvelBlockKey" and their length; the view replaces only the
// characters of the blocks that differ and keeps the rest, with its attachments.
// Locations and lengths are UTF-16 code units of the page texts.
namespace Tarvel::BlockRunDiff {

// One run of "TarvelBlockKey" over a text; key 0 where the attribute is missing or
// not an integer.
struct Run
{
    qint64 key = 0;
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    // Locations are not compared: a block that moved is still the same block.
    friend bool operator==(const Run &a, const Run &b) { return a.key == b.key && a.length == b.length; }
};

// The old text's [oldLocation, oldLocation + oldLength) is to be replaced by the new
// text's [newLocation, newLocation + newLength).
struct Replacement
{
    qsizetype oldLocation = 0;
    qsizetype oldLength = 0;
    qsizetype newLocation = 0;
    qsizetype newLength = 0;

    friend bool operator==(const Replacement &, const Replacement &) = default;
};

void PrintTo(const Run &run, std::ostream *out);
void PrintTo(const Replacement &replacement, std::ostream *out);

// Past this product of the two differing run counts no anchor is searched for and
// the whole differing middle is replaced at once.
inline constexpr qsizetype anchorSearchLimit = 40'000;

// The block runs of the whole text, in text order.
QList<Run> collectBlockRuns(const AttributedText &text);
// The block runs of [start, end), in text order: those of the whole text there when
// start and end are edges of its runs.
QList<Run> collectBlockRuns(const AttributedText &text, qsizetype start, qsizetype end);
// [start, end) of the run of the whole text that holds index (clamped to the text).
std::pair<qsizetype, qsizetype> blockRunAt(const AttributedText &text, qsizetype index);

// Runs x ..< y as one character range (location, length) of a text of textLength:
// the empty range at run x (at textLength past the last run) when x == y.
std::pair<qsizetype, qsizetype> runSpan(const QList<Run> &runs, qsizetype x, qsizetype y, qsizetype textLength);

// Appends to output, in increasing text order, the replacements that turn the old
// runs [oldStart, oldEnd) into the new runs [newStart, newEnd). Out-of-range indexes
// are clamped to the lists.
void diffBlockRuns(const QList<Run> &oldRuns, qsizetype oldStart, qsizetype oldEnd, const QList<Run> &newRuns,
                   qsizetype newStart, qsizetype newEnd, qsizetype oldLength, qsizetype newLength,
                   QList<Replacement> &output);

// Last first, so that applying them one after the other keeps the ranges of those
// still to apply valid.
QList<Replacement> reversedReplacements(const QList<Replacement> &replacements);

} // namespace Tarvel::BlockRunDiff
