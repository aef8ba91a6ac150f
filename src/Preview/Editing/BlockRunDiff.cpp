/*
 * Finds the character ranges to replace so that an old page text turns into a new one, block by
 * block. Runs are collected from both texts, and diffBlockRuns narrows the two lists to the parts
 * that differ and emits replacements, each pairing a range of the old text with one of the new.
 * These come out in rising order, and reversedReplacements turns them round for applying in place.
 */
#include "Preview/Editing/BlockRunDiff.h"

#include "Preview/PageText/PageText.h"

#include <algorithm>

namespace Tarvel::BlockRunDiff {

void PrintTo(const Run &run, std::ostream *out)
{
    *out << "run " << run.key << " @" << run.location << "+" << run.length;
}

void PrintTo(const Replacement &replacement, std::ostream *out)
{
    *out << "[" << replacement.oldLocation << "+" << replacement.oldLength << " -> " << replacement.newLocation << "+"
         << replacement.newLength << "]";
}

QList<Run> collectBlockRuns(const AttributedText &text) { return collectBlockRuns(text, 0, text.length()); }

QList<Run> collectBlockRuns(const AttributedText &text, qsizetype start, qsizetype end)
{
    QList<Run> runs;
    text.enumerate(PageAttribute::blockKey, start, end - start,
                   [&runs](const AttributeValue *value, qsizetype location, qsizetype length) {
                       const qint64 *key = value ? std::get_if<qint64>(value) : nullptr;
                       runs.append(Run{key ? *key : 0, location, length});
                   });
    return runs;
}

// Looks only at the spans that carry a key. An index between two of them gets the whole gap, from
// the end of the one before to the start of the one after, or to the text's edge.
std::pair<qsizetype, qsizetype> blockRunAt(const AttributedText &text, qsizetype index)
{
    if (text.isEmpty())
        return {0, 0};
    // An index at the end of the text counts as its last character; the empty text has none and is
    // answered above.
    index = std::clamp<qsizetype>(index, 0, text.length() - 1);
    const auto spans = text.spans(PageAttribute::blockKey);
    const auto after = std::upper_bound(spans.begin(), spans.end(), index,
                                        [](qsizetype at, const AttributedText::SpanRef &span) { return at < span.end; });
    if (after != spans.end() && after->start <= index)
        return {after->start, after->end};
    // Between keyed runs.
    const qsizetype start = after == spans.begin() ? 0 : (after - 1)->end;
    const qsizetype end = after == spans.end() ? text.length() : after->start;
    return {start, end};
}

// Needs y to be at most the number of runs when x < y. The length is taken from the first start to
// the last end, not summed.
std::pair<qsizetype, qsizetype> runSpan(const QList<Run> &runs, qsizetype x, qsizetype y, qsizetype textLength)
{
    if (x >= y)
        return {x < runs.size() ? runs[x].location : textLength, 0};
    return {runs[x].location, runs[y - 1].end() - runs[x].location};
}

namespace {

// An empty side gives a range of length 0 at the place of its next run: a pure insertion when a ==
// b, a pure deletion when c == d.
void appendSpanReplacement(const QList<Run> &oldRuns, qsizetype a, qsizetype b, const QList<Run> &newRuns,
                           qsizetype c, qsizetype d, qsizetype oldLength, qsizetype newLength,
                           QList<Replacement> &output)
{
    const auto [oldLocation, oldSpanLength] = runSpan(oldRuns, a, b, oldLength);
    const auto [newLocation, newSpanLength] = runSpan(newRuns, c, d, newLength);
    output.append(Replacement{oldLocation, oldSpanLength, newLocation, newSpanLength});
}

} // namespace

// Example with keys and equal lengths: old 1 2 3 against new 4 2 5 6 has no common ends and
// unequal counts. Run 2 is the anchor, so 1 is replaced by 4 in the recursive call, and the loop
// goes on with 3 against 5 6, which becomes one replacement.
void diffBlockRuns(const QList<Run> &oldRuns, qsizetype oldStart, qsizetype oldEnd, const QList<Run> &newRuns,
                   qsizetype newStart, qsizetype newEnd, qsizetype oldLength, qsizetype newLength,
                   QList<Replacement> &output)
{
    // The ends are clamped first, because each start is then clamped to its end and the counts
    // cannot be negative.
    qsizetype b = std::clamp<qsizetype>(oldEnd, 0, oldRuns.size());
    qsizetype a = std::clamp<qsizetype>(oldStart, 0, b);
    qsizetype d = std::clamp<qsizetype>(newEnd, 0, newRuns.size());
    qsizetype c = std::clamp<qsizetype>(newStart, 0, d);

    // Each anchor found continues here with the spans after it; the part before an
    // anchor holds no run equal to any new run, so the recursion is one level deep.
    for (;;) {
        while (a < b && c < d && oldRuns[a] == newRuns[c]) {
            ++a;
            ++c;
        }
        // Runs after the prefix only: a and c have already moved, so a run is never counted at
        // both ends.
        while (a < b && c < d && oldRuns[b - 1] == newRuns[d - 1]) {
            --b;
            --d;
        }
        const qsizetype oldCount = b - a;
        const qsizetype newCount = d - c;
        if (oldCount == 0 && newCount == 0)
            return;
        // Equal counts are taken as blocks changed in place, run k of one side against run k of
        // the other, which keeps each replacement as small as one block.
        if (oldCount == newCount) {
            for (qsizetype k = 0; k < oldCount; ++k) {
                const Run &oldRun = oldRuns[a + k];
                const Run &newRun = newRuns[c + k];
                output.append(Replacement{oldRun.location, oldRun.length, newRun.location, newRun.length});
            }
            return;
        }
        if (oldCount == 0 || newCount == 0 || oldCount * newCount > anchorSearchLimit) {
            appendSpanReplacement(oldRuns, a, b, newRuns, c, d, oldLength, newLength, output);
            return;
        }
        qsizetype anchorOld = -1;
        qsizetype anchorNew = -1;
        for (qsizetype i = a; i < b && anchorOld < 0; ++i) {
            for (qsizetype j = c; j < d; ++j) {
                if (oldRuns[i] == newRuns[j]) {
                    anchorOld = i;
                    anchorNew = j;
                    break;
                }
            }
        }
        if (anchorOld < 0) {
            appendSpanReplacement(oldRuns, a, b, newRuns, c, d, oldLength, newLength, output);
            return;
        }
        // Must come before a and c move on, so that output stays in text order.
        diffBlockRuns(oldRuns, a, anchorOld, newRuns, c, anchorNew, oldLength, newLength, output);
        a = anchorOld + 1;
        c = anchorNew + 1;
    }
}

QList<Replacement> reversedReplacements(const QList<Replacement> &replacements)
{
    QList<Replacement> reversed(replacements.rbegin(), replacements.rend());
    return reversed;
}

} // namespace Tarvel::BlockRunDiff
