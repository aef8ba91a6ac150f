#pragma once

#include "Platform/FileAttributes.h"
#include "Platform/Scheduler.h"
#include "Search/SearchIndex.h"
#include "Tarvel/Folder/LinkFactsCache.h"
#include "Tarvel/Documents/PageDocumentStore.h"
#include "Tarvel/State/WindowRoute.h"
#include "Workspace/DocumentationTree.h"
#include "Workspace/DocumentationWorkspace.h"
#include "Workspace/LinkIndex.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Tarvel {

class NodeTitles;

// What an open folder works with; tests put in their own timers and writer.
struct OpenFolderServices
{
    PageDocument::Environment documents = PageDocument::Environment::standard();
    // Timers of the availability poll and the link rebuild debounce.
    Scheduler *scheduler = nullptr; // main-thread timers when null
};

// One opened documentation folder, shared by every window that shows it: its tree,
// workspace, open page documents, link index with its facts cache and search index.
// Follows the workspace's events, notices the root going away and coming back, and
// keeps open documents in step with changes made outside. Main thread only; file
// work runs on worker threads and comes back to the main thread.
//
// The folder's own saves are recognised through its page writer: while a write of
// its own runs, indexing passes skip that page; when it has saved, the page is
// indexed from the bytes just written and the stamp (size and modification time)
// read right after the write goes into `indexedDates` and the link facts cache, so
// the watcher's passes and link rebuilds read no page for it.
class OpenFolder final : public QObject
{
    Q_OBJECT

public:
    struct IndexProgress
    {
        qint64 done = 0;
        qint64 total = 0;
        friend bool operator==(const IndexProgress &, const IndexProgress &) = default;
    };

    using Services = OpenFolderServices;

    static constexpr qint64 linkIndexDebounce = 400; // milliseconds
    static constexpr qint64 factsChunkSize = 64;

    OpenFolder(DocumentationID id, QUrl url, std::shared_ptr<DocumentationWorkspace> workspace,
               DocumentationTree tree, bool stopsAccessOnClose, Services services = {},
               QObject *parent = nullptr);
    ~OpenFolder() override;

    const DocumentationID &id() const { return m_id; }
    const QUrl &url() const { return m_url; }
    const DocumentationTree &tree() const { return m_tree; }
    bool isUnavailable() const { return m_isUnavailable; }
    // The folder watcher could not start (errno); changes on disk are then seen only
    // on a rescan. 0 while the folder is watched or not yet started.
    int watchError() const { return m_watchError; }
    PageDocumentStore &documents() { return *m_documents; }
    const std::optional<LinkIndex> &linkIndex() const { return m_linkIndex; }
    const std::shared_ptr<LinkFactsCache> &linkFacts() const { return m_linkFacts; }
    const std::shared_ptr<DocumentationWorkspace> &workspace() const { return m_workspace; }
    SearchIndex &searchIndex() { return *m_searchIndex; }
    qint64 searchVersion() const { return m_searchVersion; }
    const std::optional<IndexProgress> &indexProgress() const { return m_indexProgress; }
    const QHash<QString, FileTimestamp> &indexedDates() const { return m_indexedDates; }
    bool isStarted() const { return m_eventsTaskPresent; }

    int windowCount = 0;
    bool stopsAccessOnClose() const { return m_stopsAccessOnClose; }
    int indexBatchSize = 96;
    qint64 availabilityPollInterval = 3000; // milliseconds
    // Page operations running on the folder's files; raised and lowered by their flows.
    int operations = 0;

    // The first start also removes what interrupted saves left in the folder
    // (FileSystem::removeStaleTemporaries), on a worker thread.
    void start();
    void stop();
    // The removal of the first start, with the paths removed; empty before it.
    const QFuture<QStringList> &temporarySweep() const { return m_temporarySweep; }
    // Finishes once the folder follows its new place.
    QFuture<void> relocate(const QUrl &url, std::shared_ptr<DocumentationWorkspace> workspace,
                           const DocumentationTree &tree, bool stopsAccessOnClose);
    QFuture<void> refreshTree();
    void rebuildLinkIndex();
    // Starts a pass, or asks for one more when a pass runs; never waited for.
    void reindex();
    QFuture<void> handleFolderChange(const std::optional<DocumentationTree> &tree);
    void applicationBecameActive();

Q_SIGNALS:
    void urlChanged();
    void treeChanged();
    void isUnavailableChanged();
    void watchErrorChanged();
    void linkIndexChanged();
    void searchVersionChanged();
    void indexProgressChanged();

private:
    using Done = std::function<void()>;
    struct Move
    {
        QString pageID;
        QUrl fileURL;
        QString place;
    };
    struct PageToIndex
    {
        QString filePath;
        QString pageID;
        QString title;
        QString location;
        std::optional<FileTimestamp> date; // when the page was chosen; none for a page not indexed before
    };
    struct IndexPass;
    struct RebuildTask;

    Scheduler &scheduler() const;
    void setURL(const QUrl &url);
    void setTree(const DocumentationTree &tree);
    void setIsUnavailable(bool unavailable);
    void setIndexProgress(const std::optional<IndexProgress> &progress);
    void raiseSearchVersion();

    void watchEvents();
    void drainEvents(quint64 generation);
    void handleEvent(const DocumentationWorkspace::Event &event, Done done);
    void applyTree(const DocumentationTree &tree);
    void markUnavailable();
    void schedulePoll();
    void folderReturned(Done done);
    bool rootIsDirectory() const;

    void handleFolderChange(const std::optional<DocumentationTree> &tree, Done done);
    void findMovedDocuments(const QList<std::shared_ptr<PageDocument>> &missing, const DocumentationTree &tree,
                            std::function<void(QHash<PageDocument *, Move>)> done);

    void runReindexPass();
    void indexPages(Done done);
    // Takes the chosen pages once the index holds only the tree's pages.
    void startIndexPass(const QUrl &root, const DocumentationTree::FileTable &fileTable, QList<PageToIndex> pages,
                        const QFuture<std::shared_ptr<const NodeTitles>> &titles, Done done);
    struct IndexWork;
    // On the pool: takes the pass's next pages and makes them for the index.
    static void buildIndexPages(const std::shared_ptr<IndexWork> &work);
    // Files the batch once it is made, then awaits the next.
    void indexBatch(std::shared_ptr<IndexPass> pass, qint64 batch, Done done);
    // stamp: size in bytes and modification time of what was written; absent when
    // nothing was saved.
    void ownWriteEnded(const QString &path, const QByteArray &bytes,
                       const std::optional<std::pair<qint64, FileTimestamp>> &stamp);
    QString filePathOf(const QUrl &fileURL) const;

    const DocumentationID m_id;
    QUrl m_url;
    DocumentationTree m_tree;
    bool m_isUnavailable = false;
    int m_watchError = 0;
    std::unique_ptr<PageDocumentStore> m_documents;
    std::optional<LinkIndex> m_linkIndex;
    std::shared_ptr<RebuildTask> m_indexTask;
    std::shared_ptr<LinkFactsCache> m_linkFacts;
    std::shared_ptr<DocumentationWorkspace> m_workspace;
    bool m_stopsAccessOnClose = false;
    bool m_eventsTaskPresent = false;
    quint64 m_eventsGeneration = 0;
    bool m_handlingEvent = false;
    std::unique_ptr<SearchIndex> m_searchIndex;
    qint64 m_searchVersion = 0;
    std::optional<IndexProgress> m_indexProgress;
    QHash<QString, FileTimestamp> m_indexedDates;
    QHash<QString, int> m_ownWritesInFlight; // file path -> writes of our own not yet ended
    bool m_reindexing = false;
    bool m_reindexAgain = false;
    QMetaObject::Connection m_activationObserver;
    std::optional<std::pair<DocumentationTree, qint64>> m_linkIndexInputs;
    ScheduledTimer m_availabilityTask;
    QFuture<QStringList> m_temporarySweep;
    Scheduler *m_scheduler = nullptr;
};

} // namespace Tarvel
