#pragma once

#include "Search/Folding.h"
#include "Search/PackedBlocks.h"
#include "Search/PageEntry.h"
#include "Search/SearchHit.h"

#include "Platform/CancelToken.h"

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace Tarvel {

class SerialExecutor;

// The in-memory index of one folder's pages: folded titles, file names, headings
// and packed readable text, answered by byte searches. Every operation runs on the
// index's own serial executor; a cancelled query gives none.
class SearchIndex
{
public:
    struct Indexed
    {
        PageEntry entry; // as fed, without blocks
        Folded title;
        Folded fileName;
        QList<Folded> headings;
        PackedBlocks blocks;
    };

    // The index's state, used on the executor; plain and synchronous for tests.
    class State
    {
    public:
        qint64 version() const { return m_version; }
        qint64 count() const { return qint64(m_entries.size()); }
        const QStringList &order() const { return m_order; }

        void update(const QList<PageEntry> &entries);
        void remove(const QStringList &ids);
        void retain(const QSet<QString> &ids);
        void rebuildOrder();
        std::optional<PageEntry> entry(const QString &id) const;
        std::optional<SearchResults> search(const QString &query, int limit, const CancelToken &cancel) const;
        std::optional<QHash<QString, FilterMatch>> filter(const QString &query, const CancelToken &cancel) const;

    private:
        std::map<QString, Indexed> m_entries;
        QStringList m_order;
        qint64 m_version = 0;
    };

    static Indexed indexed(PageEntry entry, qsizetype packLimit = PackedBlocks::defaultLimit);

    SearchIndex();
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    QFuture<qint64> version() const;
    QFuture<qint64> count() const;
    QFuture<void> update(QList<PageEntry> entries);
    QFuture<void> remove(QStringList ids);
    QFuture<void> retain(QSet<QString> ids);
    QFuture<void> rebuildOrder();
    QFuture<std::optional<PageEntry>> entry(QString id) const;
    QFuture<std::optional<SearchResults>> search(QString query, int limit, CancelToken cancel = {}) const;
    QFuture<std::optional<QHash<QString, FilterMatch>>> filter(QString query, CancelToken cancel = {}) const;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<SerialExecutor> m_executor;
};

} // namespace Tarvel
