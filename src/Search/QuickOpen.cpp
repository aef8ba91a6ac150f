/*
 * Ranks entries against a typed query. match folds the query once, scores each entry's title and,
 * only if that fails, the last component of its file path, then orders the best of them. score
 * runs its tests from strictest to loosest and returns at the first that holds, so a candidate
 * gets the highest score it qualifies for.
 */
#include "Search/QuickOpen.h"

#include "Platform/NameOrder.h"
#include "Search/Folding.h"
#include "Search/TextMatching_p.h"
#include "Platform/UnicodeText.h"
#include "Platform/RelativePaths.h"


#include <algorithm>

namespace Tarvel::QuickOpen {

namespace {

// Joins a surrogate pair before the test: its low half alone is no letter, so a letter beyond 16
// bits would pass for a word boundary.
bool isLetterOrNumberBefore(const QString &text, qsizetype position)
{
    if (position <= 0)
        return false;
    char32_t code = text[position - 1].unicode();
    if (text[position - 1].isLowSurrogate() && position >= 2 && text[position - 2].isHighSurrogate())
        code = QChar::surrogateToUcs4(text[position - 2], text[position - 1]);
    return QChar::isLetterOrNumber(code);
}

} // namespace

std::optional<Score> score(const QString &foldedQuery, const QString &candidate)
{
    const QString folded = Search::fold(candidate);
    const qsizetype length = Search::characterCount(foldedQuery);
    // An empty query is a prefix of everything and would score 40 here; match returns before
    // calling with one.
    if (folded.startsWith(foldedQuery))
        return Score{40, {{0, length}}};

    qsizetype first = -1;
    for (qsizetype at = folded.indexOf(foldedQuery); at >= 0;) {
        if (first < 0)
            first = at;
        // For "open" in "reopen open", the occurrence at 2 follows a letter and is only
        // remembered; the one at 7 follows a space and gives 30 with the range 7 to 11.
        if (!isLetterOrNumberBefore(folded, at)) {
            const qsizetype start = Search::characterCount(folded, at);
            return Score{30, {{start, start + length}}};
        }
        // One character after the start of this occurrence.
        const qsizetype next = at + (folded[at].isHighSurrogate() ? 2 : 1);
        // Stepping by one character, not by the query's length, also finds occurrences that
        // overlap.
        at = folded.indexOf(foldedQuery, next);
    }
    if (first >= 0) {
        const qsizetype start = Search::characterCount(folded, first);
        return Score{20, {{start, start + length}}};
    }

    // Equal graphemes in order need equal code units in order: most candidates fail
    // this cheap test and never get split into graphemes.
    qsizetype unit = 0;
    for (const QChar c : folded) {
        if (unit < foldedQuery.size() && c == foldedQuery[unit])
            ++unit;
    }
    if (unit < foldedQuery.size())
        return std::nullopt;

    // Units in order may still belong to other characters, so whole graphemes decide. "qop" in
    // "quick open" gives the ranges 0 to 1, 6 to 7 and 7 to 8.
    const QStringList wanted = UnicodeText::graphemes(foldedQuery);
    const QStringList available = UnicodeText::graphemes(folded);
    QList<CharacterRange> ranges;
    qsizetype from = 0;
    for (const QString &character : wanted) {
        // Taking the earliest place leaves the most room for the remaining characters, so no
        // possible match is missed.
        const qsizetype at = available.indexOf(character, from);
        if (at < 0)
            return std::nullopt;
        ranges.append({at, at + 1});
        from = at + 1;
    }
    if (ranges.isEmpty())
        return std::nullopt;
    return Score{10, ranges};
}

QList<Match> match(const QString &query, const QList<Entry> &candidates, int limit)
{
    const QString folded = Search::fold(UnicodeText::trimmedSpacesAndTabs(query));
    if (folded.isEmpty())
        return {};
    QList<Match> matches;
    for (const Entry &candidate : candidates) {
        if (auto title = score(folded, candidate.title)) {
            matches.append({candidate, title->ranges, title->score});
        } else if (auto file = score(folded, RelativePaths::lastComponent(candidate.file))) {
            // The ranges would count in the file name, not the title, so none are given. A file
            // name's prefix gets 39, still above a title's word start at 30.
            matches.append({candidate, {}, file->score - 1});
        }
    }
    // Only the best `limit` are ordered; equal keys keep the candidates' order, as a
    // stable sort of all of them would.
    QList<qsizetype> order(matches.size());
    // Indices are sorted while the matches stay put, so x < y below compares the candidates' own
    // order.
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto before = [&matches](qsizetype x, qsizetype y) {
        const Match &a = matches[x];
        const Match &b = matches[y];
        if (a.score != b.score)
            return a.score > b.score;
        const int titles = localizedStandardCompare(a.entry.title, b.entry.title);
        return titles != 0 ? titles < 0 : x < y;
    };
    // A negative limit counts as 0, and the sort's middle must not lie past the end.
    const qsizetype kept = std::min<qsizetype>(std::max(limit, 0), order.size());
    std::partial_sort(order.begin(), order.begin() + kept, order.end(), before);
    QList<Match> best;
    best.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i)
        best.append(matches[order[i]]);
    return best;
}

} // namespace Tarvel::QuickOpen
