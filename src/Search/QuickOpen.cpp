#include "Search/QuickOpen.h"

#include "Platform/NameOrder.h"
#include "Search/Folding.h"
#include "Search/TextMatching_p.h"
#include "Platform/UnicodeText.h"
#include "Platform/RelativePaths.h"


#include <algorithm>

namespace Tarvel::QuickOpen {

namespace {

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
    if (folded.startsWith(foldedQuery))
        return Score{40, {{0, length}}};

    qsizetype first = -1;
    for (qsizetype at = folded.indexOf(foldedQuery); at >= 0;) {
        if (first < 0)
            first = at;
        if (!isLetterOrNumberBefore(folded, at)) {
            const qsizetype start = Search::characterCount(folded, at);
            return Score{30, {{start, start + length}}};
        }
        // One character after the start of this occurrence.
        const qsizetype next = at + (folded[at].isHighSurrogate() ? 2 : 1);
        at = folded.indexOf(foldedQuery, next);
    }
    if (first >= 0) {
        const qsizetype start = Search::characterCount(folded, first);
        return Score{20, {{start, start + length}}};
    }

    const QStringList wanted = UnicodeText::graphemes(foldedQuery);
    const QStringList available = UnicodeText::graphemes(folded);
    QList<CharacterRange> ranges;
    qsizetype from = 0;
    for (const QString &character : wanted) {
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
            matches.append({candidate, {}, file->score - 1});
        }
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return localizedStandardCompare(a.entry.title, b.entry.title) < 0;
    });
    if (matches.size() > limit)
        matches.resize(std::max(limit, 0));
    return matches;
}

} // namespace Tarvel::QuickOpen
