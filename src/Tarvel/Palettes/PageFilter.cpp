/*
 * Turns the typed filter text into a stored set of matching pages, found asynchronously. A changed
 * query is stored and announced first, then a run starts with its own cancel token and generation
 * number, and its callback stores the matches only while both still belong to the latest run.
 * Matches are kept together with the query that found them, so the old pair stays readable until
 * the new one replaces it.
 */
#include "Tarvel/Palettes/PageFilter.h"

#include "Search/SearchIndex.h"
#include "Tarvel/Documents/FutureSupport_p.h"

#include <QPointer>

namespace Tarvel {

PageFilter::PageFilter(SearchIndex &index, QObject *parent)
    : QObject(parent)
    , m_index(index)
{}

PageFilter::~PageFilter()
{
    m_cancel.cancel();
}

void PageFilter::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    refilter();
}

void PageFilter::indexChanged()
{
    if (m_matches)
        refilter();
}

void PageFilter::refilter()
{
    m_cancel.cancel();
    // Goes up for a blank query too: a run that is already finishing is then dropped and cannot
    // bring matches back after they were cleared.
    const quint64 generation = ++m_generation;
    qsizetype start = 0;
    qsizetype end = m_query.size();
    while (start < end && (m_query[start] == u' ' || m_query[start] == u'\t'))
        ++start;
    while (end > start && (m_query[end - 1] == u' ' || m_query[end - 1] == u'\t'))
        --end;
    const QString trimmed = m_query.mid(start, end - start);
    if (trimmed.isEmpty()) {
        setMatches(std::nullopt, QString());
        return;
    }
    m_cancel = CancelToken();
    const CancelToken cancel = m_cancel;
    QPointer<PageFilter> self(this);
    whenFinished(this, m_index.filter(trimmed, cancel),
                 [self, generation, cancel, query = m_query](
                     const std::optional<std::optional<QHash<QString, FilterMatch>>> &result) {
                     if (!self || generation != self->m_generation || cancel.isCancelled() || !result || !*result)
                         return;
                     // Kept with the query as typed: for " ab " the index is asked for "ab", but
                     // the matched query keeps its spaces.
                     self->setMatches(**result, query);
                 });
}

// A longer query often keeps the same pages: their highlighted letters still change.
void PageFilter::setMatches(const std::optional<QHash<QString, FilterMatch>> &matches, const QString &query)
{
    if (matches == m_matches && query == m_matchedQuery)
        return;
    m_matches = matches;
    m_matchedQuery = query;
    Q_EMIT matchesChanged();
}

} // namespace Tarvel
