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
#include <vector>

namespace Tarvel {

class SerialExecutor;

namespace Search {
class TrigramIndex;
}

// The in-memory index of one folder's pages: folded titles, file names, headings
// and packed readable text, answered by byte searches of the pages whose trigrams
// hold every word. Every operation runs on the index's own serial executor; a
// cancelled query gives none.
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
        const QStringList &order() const;

        void update(const QList<PageEntry> &entries);
        // Pages prepared with indexed(), as workers can do it in parallel.
        void updateIndexed(QList<Indexed> pages);
        void remove(const QStringList &ids);
        void retain(const QSet<QString> &ids);
        void rebuildOrder();
        std::optional<PageEntry> entry(const QString &id) const;
        std::optional<SearchResults> search(const QString &query, int limit, const CancelToken &cancel) const;
        std::optional<QHash<QString, FilterMatch>> filter(const QString &query, const CancelToken &cancel) const;

    private:
        // The page order, the pages in that order and their trigrams follow the
        // entries on the first read after a change, so a run of updates sorts once.
        void refresh() const;

        // One page's folded texts as ranges of m_folded.
        struct FoldedTexts
        {
            qsizetype title = 0, titleSize = 0;
            qsizetype fileName = 0, fileNameSize = 0;
            qsizetype blocks = 0, blocksSize = 0;
            qsizetype headingsBegin = 0, headingsEnd = 0; // into m_headingRanges
            qsizetype blockStarts = 0, blockCount = 0;    // into m_blockStarts, one more than blocks
        };

        std::map<QString, Indexed> m_entries;
        mutable QStringList m_order;
        mutable std::vector<const Indexed *> m_pages; // in m_order
        // Every page's folded texts in page order in one run of bytes, so that a query
        // reads them one after the other rather than each from its own allocation.
        mutable QByteArray m_folded;
        mutable std::vector<FoldedTexts> m_foldedTexts; // in m_order
        mutable std::vector<std::pair<qsizetype, qsizetype>> m_headingRanges;
        mutable std::vector<std::int32_t> m_blockStarts; // each page's PackedBlocks::foldedStarts
        mutable std::shared_ptr<const Search::TrigramIndex> m_trigrams;
        mutable bool m_stale = true;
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
    QFuture<void> updateIndexed(QList<Indexed> pages);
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
