/*
 * Filters and ranks link destinations for the text typed after "](". queryAt decides whether the
 * caret still stands in a destination and cuts out the query; matches turns such a query into an
 * ordered list of limited length. Neither changes the candidates or keeps anything between calls.
 */
#include "SourceEditor/PathCompletion.h"

#include <algorithm>

namespace Tarvel {

QList<PathCompletion::Candidate> PathCompletion::matches(const QString &query, qsizetype limit) const
{
    QList<Candidate> result;
    if (query.isEmpty()) {
        for (const Candidate &candidate : candidates) {
            if (result.size() >= limit)
                break;
            if (!candidate.path.contains(u'#'))
                result.append(candidate);
        }
        return result;
    }
    const QString q = query.toLower();
    struct Ranked
    {
        int rank;
        QByteArray pathKey; // paths order by Unicode scalars
        const Candidate *candidate;
    };
    std::vector<Ranked> ranked;
    for (const Candidate &candidate : candidates) {
        const QString path = candidate.path.toLower();
        const QString title = candidate.title.toLower();
        if (!path.contains(q) && !title.contains(q))
            continue;
        const QString lastComponent = path.mid(path.lastIndexOf(u'/') + 1);
        // With query "in", "docs/Index.md" ranks 0 through its file name, "a.md" titled "Intro"
        // ranks 1, and "b.md" titled "Main" ranks 2.
        const int rank = lastComponent.startsWith(q) || path.startsWith(q) ? 0 : title.startsWith(q) ? 1 : 2;
        ranked.push_back({rank, candidate.path.toUtf8(), &candidate});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        return a.rank != b.rank ? a.rank < b.rank : a.pathKey < b.pathKey;
    });
    for (const Ranked &entry : ranked) {
        if (result.size() >= limit)
            break;
        result.append(*entry.candidate);
    }
    return result;
}

std::optional<QString> PathCompletion::queryAt(const QString &text, qsizetype start, qsizetype caret,
                                               bool hasSelection)
{
    // A start of at least 2 keeps both look-back reads in range. In "[a](do", start 4 and caret 6
    // give "do"; caret 4 gives an empty query, not none.
    if (hasSelection || caret < start || start > text.size() || start <= 1 || caret > text.size())
        return std::nullopt;
    if (text[start - 2] != u']' || text[start - 1] != u'(')
        return std::nullopt;
    const QString query = text.mid(start, caret - start);
    for (QChar c : query) {
        if (c == u')' || c == u' ' || c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            return std::nullopt;
    }
    return query;
}

} // namespace Tarvel
