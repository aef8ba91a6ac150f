/*
 * Lists the places where a query occurs in a text, then picks one of them relative to a position,
 * such as the end of a selection. The picking relies on the list being in text order.
 */
#include "SourceEditor/TextFinder.h"

namespace Tarvel::TextFinder {

QList<Match> matches(QStringView text, QStringView query, Options options)
{
    QList<Match> found;
    if (query.isEmpty())
        return found;
    const Qt::CaseSensitivity sensitivity = options.matchesCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = 0;
    // A query longer than the text makes the bound negative, so nothing is searched.
    while (from <= text.size() - query.size()) {
        const qsizetype at = text.indexOf(query, from, sensitivity);
        if (at < 0)
            break;
        found.append({at, query.size()});
        // Going on behind the whole match prevents overlaps: "aa" in "aaa" is found once, at 0.
        from = at + query.size();
    }
    return found;
}

std::optional<qsizetype> nearest(const QList<Match> &found, qsizetype from, bool backward)
{
    if (found.isEmpty())
        return std::nullopt;
    if (!backward) {
        for (qsizetype i = 0; i < found.size(); ++i)
            if (found[i].start >= from)
                return i;
        return 0;
    }
    for (qsizetype i = found.size() - 1; i >= 0; --i)
        if (found[i].end() <= from)
            return i;
    return found.size() - 1;
}

} // namespace Tarvel::TextFinder
