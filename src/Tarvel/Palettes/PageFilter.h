#pragma once

#include "Search/SearchHit.h"

#include "Platform/CancelToken.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace Tarvel {

class SearchIndex;

// The sidebar filter of one window: its query and the pages that match it. Each
// change of the query starts the index's filter at once and cancels the previous
// run; only the run of the latest query stores its matches. Main thread.
class PageFilter final : public QObject
{
    Q_OBJECT

public:
    explicit PageFilter(SearchIndex &index, QObject *parent = nullptr);
    ~PageFilter() override;

    const QString &query() const { return m_query; }
    // None while the trimmed query is empty.
    const std::optional<QHash<QString, FilterMatch>> &matches() const { return m_matches; }
    // The query the matches were found for: the one before while a new one runs.
    const QString &matchedQuery() const { return m_matchedQuery; }

    void setQuery(const QString &query);
    // Runs the filter again, as after a change of the index.
    void refilter();
    // The index changed: the filter runs again while one is active.
    void indexChanged();

Q_SIGNALS:
    void queryChanged();
    void matchesChanged();

private:
    void setMatches(const std::optional<QHash<QString, FilterMatch>> &matches, const QString &query);

    SearchIndex &m_index;
    QString m_query;
    std::optional<QHash<QString, FilterMatch>> m_matches;
    QString m_matchedQuery;
    CancelToken m_cancel;
    quint64 m_generation = 0;
};

} // namespace Tarvel
