#pragma once

#include "Search/Folding.h"
#include "Search/PackedBlocks.h"
#include "Search/PageEntry.h"
#include "Search/SearchHit.h"

#include "Platform/CancelToken.h"

#include <QCollatorSortKey>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Tarvel {

class SerialExecutor;

namespace Search {
class TrigramIndex;
}

// The in-memory index of one folder's pages: folded titles, file names, headings
// and packed readable text, answered by byte searches of the pages whose trigrams
// hold every word. Everything a page needs is made with the page (by indexed(), on
// any thread), so that filing and ordering pages only arranges what is made. Every
// operation runs on the index's own serial executor; a cancelled query gives none.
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
        std::optional<QCollatorSortKey> titleKey; // orders as entry.title compares
        // The sorted distinct byte trigrams of title, fileName, each heading and
        // blocks.folded, none spanning two of them.
        std::vector<std::uint32_t> trigrams;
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

        // How a query's pass over the pages shares its work: automatic runs on the
        // calling thread and wakes helpers only for what remains after a short while;
        // the others force one way, to compare them.
        enum class Sharing { automatic, calling, allCores };
        void setSharing(Sharing sharing) { m_sharing = sharing; }

    private:
        // The page order, the pages in that order and their trigrams follow the
        // entries on the first read after a change, so a run of updates sorts once.
        void refresh() const;

        // One page's folded texts, viewed where the page holds them.
        struct FoldedTexts
        {
            QByteArrayView title, fileName, blocks;
            std::span<const std::int32_t> blockStarts; // one more than blocks
            qsizetype headingsBegin = 0, headingsEnd = 0; // into m_headings
        };

        std::map<QString, Indexed> m_entries;
        // m_entries in page order, while m_sortedValid; m_merged is room for merging.
        mutable std::vector<const Indexed *> m_sorted, m_merged;
        mutable bool m_sortedValid = true;
        mutable QStringList m_order;
        mutable std::vector<const Indexed *> m_pages; // in m_order
        mutable std::vector<FoldedTexts> m_foldedTexts; // in m_order
        mutable std::vector<QByteArrayView> m_headings;
        mutable std::shared_ptr<Search::TrigramIndex> m_trigrams; // pages in m_order
        mutable bool m_stale = true;
        qint64 m_version = 0;
        Sharing m_sharing = Sharing::automatic;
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
