#include "Tarvel/Folder/OpenFolder.h"

#include "Platform/FutureJob.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/ScannedBlocks.h"
#include "Platform/FileSystem.h"
#include "Platform/ParallelFor.h"
#include "Search/PageEntry.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"
#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Folder/NotificationHub.h"
#include "Tarvel/Documents/PageWriting.h"
#include "Platform/UnicodeText.h"

#include <QCoreApplication>
#include <QDir>
#include <QPromise>
#include <QSet>
#include <QThreadPool>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <vector>
#include <numeric>
#include <chrono>

namespace Tarvel {

namespace {

QThreadPool *sharedWorkPool = nullptr;
std::atomic_bool workEnding = false; // set as the program ends: jobs queue no more of themselves

// Jobs still running when the program ends would outlive the statics they use (the
// system locale among them): the application object, as it goes, drops the jobs not
// started and waits for the running ones.
void endWork()
{
    workEnding = true;
    sharedWorkPool->clear();
    sharedWorkPool->waitForDone();
}

// Reading, hashing, indexing and link builds; never the pool of a caller, so a
// parallelFor inside cannot starve it.
QThreadPool &workPool()
{
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        sharedWorkPool = created;
        qAddPostRoutine(endWork);
        return created;
    }();
    return *pool;
}

template<typename Fn>
auto runDetached(Fn fn) -> QFuture<std::invoke_result_t<Fn>>
{
    return runOnPool(workPool(), std::move(fn));
}

// Runs fn on the main thread.
void onMainThread(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

struct FileStamp
{
    qint64 size = -1;
    FileTimestamp date = LinkFactsCache::unknownDate;
};

// One stat, following symbolic links as reading does.
std::optional<FileStamp> fileStamp(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{qint64(info.st_size), FileTimestamp{qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)}};
}

QString standardisedPath(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

QString rootPrefix(const QUrl &root)
{
    QString prefix = standardisedPath(root);
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    return prefix;
}

QUrl fileURLIn(const QUrl &root, const QString &filePath)
{
    return QUrl::fromLocalFile(rootPrefix(root) + filePath);
}

// A page's bytes for link facts, indexing and disk checks: regular files only, of a
// bounded size, read without waiting on a FIFO or device.
std::optional<QByteArray> readBytes(const QString &path)
{
    RegularFileRead read = FileSystem::readRegularFile(path, CoordinatedPageWriter::maximumPageSize);
    if (read.isOk())
        return std::move(read.bytes);
    return std::nullopt;
}

// The ids of the folders that hold the page, outermost first.
QStringList pageAncestorIDs(const QString &pageID)
{
    QStringList pieces = pageID.split(u'/', Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        pieces.removeLast();
    QStringList ids;
    QString prefix;
    for (const QString &piece : pieces) {
        prefix = prefix.isEmpty() ? piece : prefix + u'/' + piece;
        ids.append(prefix);
    }
    return ids;
}

QString pageTitle(const DocumentationTree &tree, const QString &pageID, const QString &filePath)
{
    if (std::optional<TreeNode> node = tree.node(pageID))
        return node->title;
    return filePath.section(u'/', -1);
}

QString locationText(const DocumentationTree &tree, const QString &pageID)
{
    QStringList titles;
    for (const QString &ancestor : pageAncestorIDs(pageID)) {
        if (std::optional<TreeNode> node = tree.node(ancestor))
            titles.append(node->title);
    }
    return titles.isEmpty() ? tree.displayName() : titles.join(QStringLiteral(" \u203A "));
}

QString placeTitle(const DocumentationTree &tree, const QString &pageID)
{
    const QStringList ancestors = pageAncestorIDs(pageID);
    if (!ancestors.isEmpty()) {
        if (std::optional<TreeNode> node = tree.node(ancestors.last()))
            return node->title;
    }
    return tree.displayName();
}

} // namespace

// The titles of a tree's nodes for many lookups: by exact id from one walk of the
// tree, the first node in pre-order winning as in DocumentationTree::node, which
// answers every other id.
class NodeTitles
{
public:
    explicit NodeTitles(DocumentationTree tree) : m_tree(std::move(tree))
    {
        std::vector<const TreeNode *> stack, preOrder;
        for (auto it = m_tree.children().crbegin(); it != m_tree.children().crend(); ++it)
            stack.push_back(&*it);
        if (m_tree.home())
            stack.push_back(&*m_tree.home());
        while (!stack.empty()) {
            const TreeNode *node = stack.back();
            stack.pop_back();
            preOrder.push_back(node);
            for (auto it = node->children.crbegin(); it != node->children.crend(); ++it)
                stack.push_back(&*it);
        }
        // Filed from the last node back, each written over by any before it with the
        // same id: one look-up a node, in a table made large enough at once.
        m_titles.reserve(qsizetype(preOrder.size()));
        for (auto it = preOrder.crbegin(); it != preOrder.crend(); ++it)
            m_titles.insert((*it)->id, (*it)->title);
    }

    std::optional<QString> title(const QString &id) const
    {
        if (const auto found = m_titles.constFind(id); found != m_titles.cend())
            return *found;
        if (std::optional<TreeNode> node = m_tree.node(id))
            return node->title;
        return std::nullopt;
    }

    // As pageTitle and locationText give them.
    QString pageTitle(const QString &pageID, const QString &filePath) const
    {
        if (std::optional<QString> found = title(pageID))
            return *found;
        return filePath.section(u'/', -1);
    }
    QString locationText(const QString &pageID) const
    {
        QStringList titles;
        for (const QString &ancestor : pageAncestorIDs(pageID)) {
            if (std::optional<QString> found = title(ancestor))
                titles.append(*found);
        }
        return titles.isEmpty() ? m_tree.displayName() : titles.join(QStringLiteral(" \u203A "));
    }

private:
    DocumentationTree m_tree;
    QHash<QString, QString> m_titles;
};

namespace {

// Reads a page's blocks once for both indexes, without a parse where ScannedBlocks
// can, giving its link facts with the entry.
PageEntry buildEntry(const QString &pageID, const QString &filePath, const QString &title, const QString &location,
                     const QByteArray &bytes, LinkIndex::PageFacts &facts)
{
    MarkdownSource source(bytes);
    if (const std::optional<QList<MarkdownBlock>> blocks = ScannedBlocks::read(source)) {
        facts = LinkIndex::PageFacts::fromBlocks(source, *blocks);
        return PageEntry::fromBlocks(pageID, filePath, title, location, bytes, *blocks, facts.headings);
    }
    const MarkdownDocument document(std::move(source), false);
    facts = LinkIndex::PageFacts::fromDocument(document);
    // The facts' anchors are the page entry's: made once.
    return PageEntry::fromDocument(pageID, filePath, title, location, document, facts.headings);
}

// The same, leaving the page's facts in the cache.
PageEntry buildEntry(const QString &pageID, const QString &filePath, const QString &title, const QString &location,
                     const QByteArray &bytes, const std::optional<FileStamp> &stamp, LinkFactsCache &cache)
{
    const FileStamp known = stamp.value_or(FileStamp{});
    LinkIndex::PageFacts facts;
    PageEntry entry = buildEntry(pageID, filePath, title, location, bytes, facts);
    cache.record(filePath, known.size, known.date, facts);
    return entry;
}

// Gives the link facts of every page of the file table, by page id, reading only
// pages whose cached entry was read at another size or date; none when cancelled.
std::optional<LinkIndex::FactsByID> gatherLinkFacts(const DocumentationTree::FileTable &fileTable,
                                                    const DocumentationTree &tree, LinkFactsCache &cache,
                                                    const CancelToken &cancel)
{
    struct Pending
    {
        QString filePath;
        QString pageID;
        FileStamp stamp;
    };
    const LinkFactsCache::Entries cached = cache.snapshot();
    const QString prefix = rootPrefix(tree.rootURL());
    LinkIndex::FactsByID result;
    QList<Pending> pending;
    for (auto it = fileTable.cbegin(); it != fileTable.cend(); ++it) {
        if (cancel.isCancelled())
            return std::nullopt;
        const FileStamp stamp = fileStamp(prefix + it.key()).value_or(FileStamp{});
        const auto entry = cached.constFind(it.key());
        if (entry != cached.cend() && entry->size == stamp.size && entry->date == stamp.date)
            result.insert(it.value(), entry->facts);
        else
            pending.append({it.key(), it.value(), stamp});
    }
    LinkFactsCache::Entries newEntries;
    for (qsizetype start = 0; start < pending.size(); start += OpenFolder::factsChunkSize) {
        if (cancel.isCancelled())
            return std::nullopt;
        const QList<Pending> chunk = pending.mid(start, OpenFolder::factsChunkSize);
        QList<std::pair<QString, LinkIndex::Loader>> pairs;
        for (const Pending &record : chunk) {
            const QString path = prefix + record.filePath;
            pairs.append({record.filePath, [path] { return readBytes(path); }});
        }
        const LinkIndex::FactsByID read = LinkIndex::loadFacts(pairs);
        for (const Pending &record : chunk) {
            const auto facts = read.constFind(record.filePath);
            if (facts == read.cend())
                continue;
            result.insert(record.pageID, *facts);
            newEntries.insert(record.filePath, LinkFactsCache::Entry{record.stamp.size, record.stamp.date, *facts});
        }
    }
    cache.commit(fileTable, newEntries);
    return result;
}

std::optional<LinkIndex> buildLinkIndex(const DocumentationTree &tree, LinkFactsCache &cache,
                                        const CancelToken &cancel)
{
    const std::optional<LinkIndex::FactsByID> facts = gatherLinkFacts(tree.fileTable(), tree, cache, cancel);
    if (!facts)
        return std::nullopt;
    const QString root = standardisedPath(tree.rootURL());
    return LinkIndex::build(tree, *facts,
                            [root](const QString &path) { return FileAttributes::exists(root + u'/' + path); },
                            cancel);
}

// The folder's page writer: passes every call on and tells the folder when a write
// of its own begins (on the calling thread, the main thread) and how it ended, with
// the stamp read right after a saved write.
class OwnWriteRecorder final : public PageWriting
{
public:
    using Began = std::function<void(const QString &path)>;
    // stamp is absent when nothing was saved.
    using Ended = std::function<void(const QString &path, const QByteArray &bytes, std::optional<FileStamp> stamp)>;

    OwnWriteRecorder(std::shared_ptr<PageWriting> inner, Began began, Ended ended)
        : m_inner(std::move(inner)), m_began(std::move(began)), m_ended(std::move(ended))
    {
    }

    QFuture<FileResult<QByteArray>> readPageBytes(const QUrl &url) override { return m_inner->readPageBytes(url); }

    QFuture<WriteResult> writePage(const QByteArray &bytes, const QUrl &url,
                                   const std::optional<QByteArray> &expectedHash, bool force) override
    {
        Ended ended = m_ended;
        const QString path = url.toLocalFile();
        m_began(path);
        return m_inner->writePage(bytes, url, expectedHash, force).then([ended, path, bytes](WriteResult result) {
            ended(path, bytes,
                  result.kind == WriteResult::Kind::saved ? fileStamp(path) : std::optional<FileStamp>());
            return result;
        });
    }

private:
    std::shared_ptr<PageWriting> m_inner;
    Began m_began;
    Ended m_ended;
};

} // namespace

// A batch's pages made for the index, with the dates they were chosen or read at. Handed
// over by pointer, so that the pages move into the index: a list still shared with
// the finished future would be copied page by page as the index takes it.
struct PreparedPages
{
    QList<SearchIndex::Indexed> entries;
    QList<FileTimestamp> dates; // one for each entry
};

// A pass's pages, read and made for the index on the pool by workers that take them
// one at a time in path order, all batches in one loop: a batch is handed over as soon
// as its last page is made, and no core waits for a batch's slowest page while others
// are still to be read.
struct OpenFolder::IndexWork
{
    struct Slot
    {
        std::optional<SearchIndex::Indexed> indexed;
        LinkFactsCache::Entry facts;
    };

    IndexWork(QList<PageToIndex> chosen, qint64 size, std::shared_ptr<const NodeTitles> nodeTitles, QString rootPrefix,
              std::shared_ptr<LinkFactsCache> factsCache)
        : pages(std::move(chosen))
        , batchSize(std::max<qint64>(1, size))
        , batchCount((qint64(pages.size()) + batchSize - 1) / batchSize)
        , titles(std::move(nodeTitles))
        , prefix(std::move(rootPrefix))
        , cache(std::move(factsCache))
        , room(new SlotRoom[std::size_t(pages.size())])
        , made(std::size_t(pages.size()), 0)
        , unbuilt(std::make_unique<std::atomic<qint64>[]>(std::size_t(batchCount)))
        , built(std::make_unique<QPromise<std::shared_ptr<PreparedPages>>[]>(std::size_t(batchCount)))
    {
        for (qint64 batch = 0; batch < batchCount; ++batch) {
            unbuilt[batch].store(batchEnd(batch) - batch * batchSize, std::memory_order_relaxed);
            built[batch].start();
        }
    }

    ~IndexWork()
    {
        for (std::size_t page = 0; page < made.size(); ++page)
            if (made[page])
                slot(page).~Slot();
    }

    qint64 batchEnd(qint64 batch) const { return std::min(qint64(pages.size()), (batch + 1) * batchSize); }
    Slot &slot(std::size_t page) { return *std::launder(reinterpret_cast<Slot *>(room[page].bytes)); }

    const QList<PageToIndex> pages;
    const qint64 batchSize;
    const qint64 batchCount;
    const std::shared_ptr<const NodeTitles> titles;
    const QString prefix;
    const std::shared_ptr<LinkFactsCache> cache;
    // Room for each page's slot, made and written only by the worker that takes the
    // page: the main thread that makes the work does not clear it, and no slot is
    // allocated on one thread to be freed on another (BM_IndexBuildOpenFolder/50000:
    // 294–368 ms, against 402–428 ms with a slot allocated for each page).
    struct SlotRoom
    {
        alignas(Slot) std::byte bytes[sizeof(Slot)];
    };
    std::unique_ptr<SlotRoom[]> room;
    std::vector<char> made; // whether each page's slot is made and not yet handed over
    std::unique_ptr<std::atomic<qint64>[]> unbuilt; // pages of each batch not yet made
    std::unique_ptr<QPromise<std::shared_ptr<PreparedPages>>[]> built; // one for each batch
    std::atomic<qint64> next{0}; // the next page to take
    std::atomic_bool abandoned = false; // nothing will take the pages in
};

struct OpenFolder::IndexPass
{
    ~IndexPass()
    {
        if (work)
            work->abandoned = true;
    }

    std::shared_ptr<IndexWork> work;
    qint64 done = 0; // pages filed in the index
};

struct OpenFolder::RebuildTask
{
    CancelToken cancel;
    ScheduledTimer sleep;
};

OpenFolder::OpenFolder(DocumentationID id, QUrl url, std::shared_ptr<DocumentationWorkspace> workspace,
                       DocumentationTree tree, bool stopsAccessOnClose, Services services, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_url(std::move(url))
    , m_tree(std::move(tree))
    , m_linkFacts(std::make_shared<LinkFactsCache>())
    , m_workspace(std::move(workspace))
    , m_stopsAccessOnClose(stopsAccessOnClose)
    , m_searchIndex(std::make_unique<SearchIndex>())
    , m_scheduler(services.scheduler)
{
    PageDocument::Environment environment = services.documents;
    if (!environment.writer)
        environment.writer = std::make_shared<CoordinatedPageWriter>();
    QPointer<OpenFolder> self(this);
    environment.writer = std::make_shared<OwnWriteRecorder>(
        environment.writer,
        [self](const QString &path) {
            if (self)
                self->m_ownWritesInFlight[self->filePathOf(QUrl::fromLocalFile(path))] += 1;
        },
        [self](const QString &path, const QByteArray &bytes, std::optional<FileStamp> stamp) {
            std::optional<std::pair<qint64, FileTimestamp>> written;
            if (stamp)
                written = std::pair(stamp->size, stamp->date);
            onMainThread([self, path, bytes, written] {
                if (self)
                    self->ownWriteEnded(path, bytes, written);
            });
        });
    m_documents = std::make_unique<PageDocumentStore>(environment);
    m_documents->setFolderRoot(FileSystem::realPath(m_url.toLocalFile()));
}

OpenFolder::~OpenFolder()
{
    if (m_indexTask)
        m_indexTask->cancel.cancel();
    if (m_workspace)
        m_workspace->events()->setNotifier({});
}

Scheduler &OpenFolder::scheduler() const
{
    return m_scheduler ? *m_scheduler : Scheduler::mainThread();
}

void OpenFolder::setURL(const QUrl &url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
}

void OpenFolder::setTree(const DocumentationTree &tree)
{
    const bool changed = !(m_tree == tree);
    m_tree = tree;
    if (changed)
        Q_EMIT treeChanged();
}

void OpenFolder::setIsUnavailable(bool unavailable)
{
    if (m_isUnavailable == unavailable)
        return;
    m_isUnavailable = unavailable;
    Q_EMIT isUnavailableChanged();
}

void OpenFolder::setIndexProgress(const std::optional<IndexProgress> &progress)
{
    m_indexProgress = progress;
    Q_EMIT indexProgressChanged();
}

void OpenFolder::raiseSearchVersion()
{
    ++m_searchVersion;
    Q_EMIT searchVersionChanged();
}

// Lifecycle and events

void OpenFolder::start()
{
    if (m_eventsTaskPresent)
        return;
    if (!m_temporarySweep.isValid()) {
        m_temporarySweep = runDetached([root = m_workspace->rootURL().toLocalFile()] {
            return FileSystem::removeStaleTemporaries(root);
        });
    }
    reindex();
    watchEvents();
    if (!m_activationObserver) {
        m_activationObserver = connect(&NotificationHub::instance(), &NotificationHub::applicationBecameActive,
                                       this, &OpenFolder::applicationBecameActive);
    }
}

void OpenFolder::stop()
{
    m_eventsTaskPresent = false;
    ++m_eventsGeneration;
    m_workspace->events()->setNotifier({});
    m_availabilityTask.cancel();
    if (m_activationObserver) {
        disconnect(m_activationObserver);
        m_activationObserver = {};
    }
    // Not waited for: the folder keeps its workspace, and the workspace's own
    // teardown finishes the stop. A continuation holding the workspace would outlive
    // the folder and could end it after the application, when nothing can run it.
    m_workspace->stopWatching();
}

void OpenFolder::watchEvents()
{
    m_eventsTaskPresent = true;
    const quint64 generation = ++m_eventsGeneration;
    std::shared_ptr<DocumentationWorkspace> workspace = m_workspace;
    whenFinished(this, workspace->startWatching(), [this, generation, workspace] {
        if (generation != m_eventsGeneration)
            return;
        QPointer<OpenFolder> self(this);
        workspace->events()->setNotifier([self, generation] {
            onMainThread([self, generation] {
                if (self)
                    self->drainEvents(generation);
            });
        });
        drainEvents(generation);
    });
}

void OpenFolder::drainEvents(quint64 generation)
{
    if (generation != m_eventsGeneration || !m_eventsTaskPresent || m_handlingEvent)
        return;
    std::optional<DocumentationWorkspace::Event> event = m_workspace->events()->next(std::chrono::milliseconds(0));
    if (!event)
        return;
    m_handlingEvent = true;
    QPointer<OpenFolder> self(this);
    handleEvent(*event, [self] {
        if (!self)
            return;
        self->m_handlingEvent = false;
        self->drainEvents(self->m_eventsGeneration);
    });
}

void OpenFolder::handleEvent(const DocumentationWorkspace::Event &event, Done done)
{
    using Kind = DocumentationWorkspace::Event::Kind;
    switch (event.kind) {
    case Kind::rootUnavailable:
        markUnavailable();
        done();
        return;
    case Kind::watchUnavailable:
        if (m_watchError != event.watchError) {
            m_watchError = event.watchError;
            Q_EMIT watchErrorChanged();
        }
        done();
        return;
    case Kind::filesChanged:
        NotificationHub::instance().postDocumentationFilesMayHaveChanged();
        if (operations > 0) {
            done();
            return;
        }
        handleFolderChange(std::nullopt, [this, done] {
            reindex();
            done();
        });
        return;
    case Kind::tree: {
        if (operations > 0 || !event.tree) {
            done();
            return;
        }
        const DocumentationTree tree = *event.tree;
        auto check = [this, tree, done] { handleFolderChange(tree, done); };
        if (m_isUnavailable)
            folderReturned(check);
        else
            check();
        return;
    }
    }
    done();
}

void OpenFolder::applyTree(const DocumentationTree &tree)
{
    if (tree == m_tree)
        return;
    setTree(tree);
    reindex();
}

QFuture<void> OpenFolder::refreshTree()
{
    Completion completion;
    using Refreshed = std::optional<std::optional<DocumentationTree>>;
    whenFinished(this, m_workspace->refresh(), [this, completion](Refreshed tree) {
        if (tree && *tree && !(**tree == m_tree)) {
            setTree(**tree);
            reindex();
        }
        completion();
    });
    return completion.future();
}

// Availability

bool OpenFolder::rootIsDirectory() const
{
    return QFileInfo(m_url.toLocalFile()).isDir();
}

void OpenFolder::markUnavailable()
{
    if (m_isUnavailable)
        return;
    setIsUnavailable(true);
    m_documents->setIsWaitingForFolder(true);
    m_availabilityTask.cancel();
    schedulePoll();
}

void OpenFolder::schedulePoll()
{
    QPointer<OpenFolder> self(this);
    m_availabilityTask = scheduler().after(availabilityPollInterval, [self] {
        if (!self || !self->m_isUnavailable)
            return;
        if (self->rootIsDirectory())
            self->folderReturned([] {});
        else
            self->schedulePoll();
    });
}

void OpenFolder::folderReturned(Done done)
{
    if (!m_isUnavailable) {
        done();
        return;
    }
    m_availabilityTask.cancel();
    setIsUnavailable(false);
    m_documents->setIsWaitingForFolder(false);
    std::shared_ptr<DocumentationWorkspace> workspace = m_workspace;
    workspace->stopWatching();
    whenFinished(this, workspace->refresh(),
                 [this, workspace, done](std::optional<std::optional<DocumentationTree>> tree) {
                     if (tree && *tree) {
                         setTree(**tree);
                         rebuildLinkIndex();
                     }
                     whenFinished(this, workspace->startWatching(), [this, done] {
                         handleFolderChange(std::nullopt,
                                            [this, done] { whenFinished(this, m_documents->flushAll(), done); });
                     });
                 });
}

void OpenFolder::applicationBecameActive()
{
    if (rootIsDirectory()) {
        if (m_isUnavailable)
            folderReturned([] {});
        else
            handleFolderChange(std::nullopt, [] {});
    } else {
        markUnavailable();
    }
}

QFuture<void> OpenFolder::relocate(const QUrl &url, std::shared_ptr<DocumentationWorkspace> workspace,
                                   const DocumentationTree &tree, bool stopsAccessOnClose)
{
    Completion completion;
    const QUrl oldURL = m_url;
    m_eventsTaskPresent = false;
    ++m_eventsGeneration;
    std::shared_ptr<DocumentationWorkspace> oldWorkspace = m_workspace;
    oldWorkspace->events()->setNotifier({});
    whenFinished(this, oldWorkspace->stopWatching(),
                 [this, completion, oldURL, oldWorkspace, url, workspace, tree, stopsAccessOnClose] {
                     setURL(url);
                     m_documents->setFolderRoot(FileSystem::realPath(url.toLocalFile()));
                     m_workspace = workspace;
                     setTree(tree);
                     m_stopsAccessOnClose = stopsAccessOnClose;
                     const QString oldPrefix = rootPrefix(oldURL);
                     for (const auto &[pageID, document] : m_documents->documents()) {
                         const QString path = standardisedPath(document->fileURL());
                         if (!path.startsWith(oldPrefix))
                             continue;
                         const QString relative = path.mid(oldPrefix.size());
                         document->setPageID(relative);
                         document->setFileURL(fileURLIn(url, relative));
                     }
                     rebuildLinkIndex();
                     setIsUnavailable(true);
                     folderReturned([this, completion] {
                         start();
                         completion();
                     });
                 });
    return completion.future();
}

// Link index upkeep

void OpenFolder::rebuildLinkIndex()
{
    if (m_indexTask) {
        m_indexTask->cancel.cancel();
        m_indexTask->sleep.cancel();
    }
    const DocumentationTree tree = m_tree;
    std::shared_ptr<LinkFactsCache> cache = m_linkFacts;
    if (m_linkIndex && m_linkIndexInputs && m_linkIndexInputs->first == tree
        && cache->changes() == m_linkIndexInputs->second)
        return;
    auto task = std::make_shared<RebuildTask>();
    m_indexTask = task;
    QPointer<OpenFolder> self(this);
    auto run = [self, task, tree, cache] {
        if (!self || task->cancel.isCancelled())
            return;
        const qint64 count = cache->changes();
        whenFinished(self.data(), runDetached([tree, cache, cancel = task->cancel] {
                         return buildLinkIndex(tree, *cache, cancel);
                     }),
                     [self, task, tree, count](std::optional<std::optional<LinkIndex>> index) {
                         if (!self || !index || !*index || task->cancel.isCancelled())
                             return;
                         self->m_linkIndex = std::move(**index);
                         self->m_linkIndexInputs = std::pair(tree, count);
                         Q_EMIT self->linkIndexChanged();
                     });
    };
    if (m_linkIndex)
        task->sleep = scheduler().after(linkIndexDebounce, run);
    else
        run();
}

// Search index feeding

void OpenFolder::reindex()
{
    if (m_reindexing) {
        m_reindexAgain = true;
        return;
    }
    m_reindexing = true;
    m_reindexAgain = false;
    runReindexPass();
}

void OpenFolder::runReindexPass()
{
    QPointer<OpenFolder> self(this);
    indexPages([self] {
        if (!self)
            return;
        if (self->m_reindexAgain) {
            self->m_reindexAgain = false;
            self->runReindexPass();
        } else {
            self->m_reindexing = false;
        }
    });
}

void OpenFolder::indexPages(Done done)
{
    const DocumentationTree tree = m_tree;
    const QUrl root = m_url;
    const DocumentationTree::FileTable fileTable = tree.fileTable();
    const QHash<QString, FileTimestamp> indexed = m_indexedDates;
    QFuture<QList<PageToIndex>> chosen = runDetached([tree, root, fileTable, indexed] {
        const QString prefix = rootPrefix(root);
        // The date of every file indexed before is read and compared, and each changed
        // page's key made, on every core; then the changed pages are put in scalar
        // order of their paths. A page not indexed before is read without a look at
        // its date, which its read gives; titles are made with the batches.
        std::vector<std::pair<QString, QString>> files; // path, page id
        files.reserve(size_t(fileTable.size()));
        for (auto it = fileTable.cbegin(); it != fileTable.cend(); ++it)
            files.emplace_back(it.key(), it.value());
        struct Candidate
        {
            std::optional<FileTimestamp> date;
            bool changed = false;
            QString key; // canonical path; changed pages only
        };
        std::vector<Candidate> candidates(files.size());
        parallelFor(candidates.size(), [&](size_t i) {
            Candidate &candidate = candidates[i];
            const auto before = indexed.constFind(files[i].first);
            if (before != indexed.cend()) {
                candidate.date = fileStamp(prefix + files[i].first).value_or(FileStamp{}).date;
                candidate.changed = !(*before == *candidate.date);
            } else {
                candidate.changed = true;
            }
            if (candidate.changed)
                candidate.key = UnicodeText::canonical(files[i].first);
        });
        std::vector<std::pair<QStringView, size_t>> byPath; // key, candidate
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i].changed)
                byPath.emplace_back(candidates[i].key, i);
        }
        std::stable_sort(byPath.begin(), byPath.end(), [](const auto &a, const auto &b) {
            return UnicodeText::scalarOrderLess(a.first, b.first);
        });
        QList<PageToIndex> pages;
        pages.reserve(qsizetype(byPath.size()));
        for (const auto &[key, i] : byPath)
            pages.append({files[i].first, files[i].second, QString(), QString(), candidates[i].date});
        return pages;
    });
    // Made beside the choice: the ids the index keeps, and the titles from one walk
    // of the tree.
    QFuture<QSet<QString>> kept = runDetached([fileTable] {
        QSet<QString> ids;
        ids.reserve(fileTable.size());
        for (const QString &id : fileTable)
            ids.insert(id);
        return ids;
    });
    QFuture<std::shared_ptr<const NodeTitles>> titles =
        runDetached([tree] { return std::make_shared<const NodeTitles>(tree); });
    whenFinished(this, kept, [this, root, fileTable, done, chosen, titles](std::optional<QSet<QString>> pageIDs) {
        QSet<QString> ids = pageIDs ? std::move(*pageIDs) : QSet<QString>(fileTable.cbegin(), fileTable.cend());
        whenFinished(this, m_searchIndex->retain(std::move(ids)), [this, root, fileTable, done, chosen, titles] {
            whenFinished(this, chosen, [this, root, fileTable, done, titles](std::optional<QList<PageToIndex>> chosen) {
                QList<PageToIndex> pages;
                if (chosen)
                    pages = std::move(*chosen);
                startIndexPass(root, fileTable, std::move(pages), titles, done);
            });
        });
    });
}

void OpenFolder::startIndexPass(const QUrl &root, const DocumentationTree::FileTable &fileTable, QList<PageToIndex> pages,
                                const QFuture<std::shared_ptr<const NodeTitles>> &titles, Done done)
{
    for (auto it = m_indexedDates.begin(); it != m_indexedDates.end();) {
        if (fileTable.contains(it.key()))
            ++it;
        else
            it = m_indexedDates.erase(it);
    }
    // Pages the folder is writing itself are indexed from their bytes when the
    // write ends (ownWriteEnded), and so are those it wrote meanwhile.
    pages.removeIf([this](const PageToIndex &page) {
        const auto indexed = m_indexedDates.constFind(page.filePath);
        return m_ownWritesInFlight.contains(page.filePath)
               || (indexed != m_indexedDates.cend() && page.date && *indexed == *page.date);
    });
    if (pages.isEmpty()) {
        raiseSearchVersion();
        rebuildLinkIndex();
        done();
        return;
    }
    setIndexProgress(IndexProgress{0, qint64(pages.size())});
    whenFinished(this, titles, [this, root, pages = std::move(pages), done](
                                   std::optional<std::shared_ptr<const NodeTitles>> made) mutable {
        auto pass = std::make_shared<IndexPass>();
        pass->work = std::make_shared<IndexWork>(std::move(pages), indexBatchSize,
                                                 made ? *made : std::make_shared<const NodeTitles>(m_tree),
                                                 rootPrefix(root), m_linkFacts);
        // Room at once for what the pass records, not grown batch by batch.
        const qsizetype recorded = m_indexedDates.size() + pass->work->pages.size();
        if (recorded > m_indexedDates.capacity())
            m_indexedDates.reserve(recorded);
        m_linkFacts->reserve(m_tree.fileTable().size());
        const int workers = int(std::min<qint64>(workPool().maxThreadCount(), pass->work->pages.size()));
        for (int worker = 0; worker < workers; ++worker)
            workPool().start([work = pass->work] { buildIndexPages(work); });
        indexBatch(pass, 0, done);
    });
}

void OpenFolder::buildIndexPages(const std::shared_ptr<IndexWork> &work)
{
    IndexWork &pass = *work;
    const qint64 total = pass.pages.size();
    // Pages of one folder share their location, and come one after the other.
    QString place, location;
    bool placed = false;
    // A worker gives way after a batch's worth of pages and queues itself again, so
    // that other work on the pool waits for a batch, not for the pass.
    for (qint64 taken = 0; taken < pass.batchSize; ++taken) {
        // Also once the folder that awaits the pages has gone.
        if (workEnding.load(std::memory_order_relaxed) || pass.abandoned.load(std::memory_order_relaxed))
            return;
        const qint64 index = pass.next.fetch_add(1, std::memory_order_relaxed);
        if (index >= total)
            return;
        const PageToIndex &page = pass.pages[index];
        // What the ancestors come from: the id up to its last piece.
        QStringView pagePlace(page.pageID);
        while (pagePlace.endsWith(u'/'))
            pagePlace.chop(1);
        pagePlace.truncate(std::max<qsizetype>(pagePlace.lastIndexOf(u'/'), 0));
        if (!placed || pagePlace != place) {
            place = pagePlace.toString();
            location = pass.titles->locationText(page.pageID);
            placed = true;
        }
        // The stamp is the opened file's, without looking its path up again.
        const RegularFileRead read =
            FileSystem::readRegularFile(pass.prefix + page.filePath, CoordinatedPageWriter::maximumPageSize);
        if (read.isOk()) {
            IndexWork::Slot &slot = *new (pass.room[std::size_t(index)].bytes) IndexWork::Slot();
            pass.made[std::size_t(index)] = 1;
            slot.facts.size = read.size;
            slot.facts.date = FileTimestamp{read.modifiedSeconds, read.modifiedNanoseconds};
            slot.indexed = SearchIndex::indexed(buildEntry(page.pageID, page.filePath,
                                                           pass.titles->pageTitle(page.pageID, page.filePath),
                                                           location, read.bytes, slot.facts.facts));
        }
        const qint64 batch = index / pass.batchSize;
        // The worker that makes a batch's last page sees every other page of it made.
        if (pass.unbuilt[batch].fetch_sub(1, std::memory_order_acq_rel) != 1)
            continue;
        const qint64 begin = batch * pass.batchSize, end = pass.batchEnd(batch);
        // The batch's facts go to the cache at once, under one lock.
        QList<std::pair<QString, LinkFactsCache::Entry>> facts;
        auto prepared = std::make_shared<PreparedPages>();
        facts.reserve(end - begin);
        prepared->entries.reserve(end - begin);
        prepared->dates.reserve(end - begin);
        for (qint64 at = begin; at < end; ++at) {
            if (!pass.made[std::size_t(at)])
                continue;
            IndexWork::Slot &slot = pass.slot(std::size_t(at));
            if (slot.indexed) {
                prepared->dates.append(pass.pages[at].date.value_or(slot.facts.date));
                facts.append({pass.pages[at].filePath, std::move(slot.facts)});
                prepared->entries.append(std::move(*slot.indexed));
            }
            slot.~Slot();
            pass.made[std::size_t(at)] = 0;
        }
        pass.cache->recordAll(std::move(facts));
        pass.built[batch].addResult(std::move(prepared));
        pass.built[batch].finish();
    }
    if (!workEnding.load(std::memory_order_relaxed))
        workPool().start([work] { buildIndexPages(work); });
}

void OpenFolder::indexBatch(std::shared_ptr<IndexPass> pass, qint64 batch, Done done)
{
    const qint64 sliceSize = pass->work->batchEnd(batch) - batch * pass->work->batchSize;
    whenFinished(this, pass->work->built[batch].future(), [this, pass, batch, sliceSize, done](
                                                             std::optional<std::shared_ptr<PreparedPages>> prepared) {
        // A batch goes to the index as soon as it is ready, and the next one is awaited
        // while the index files it. The index's executor files the batches in order.
        const bool last = batch + 1 >= pass->work->batchCount;
        PreparedPages pages;
        if (prepared && *prepared)
            pages = std::move(**prepared);
        QList<std::pair<QString, FileTimestamp>> fed;
        fed.reserve(pages.entries.size());
        for (qsizetype index = 0; index < pages.entries.size(); ++index)
            fed.append({pages.entries[index].entry.file, pages.dates[index]});
        whenFinished(this, m_searchIndex->updateIndexed(std::move(pages.entries)), [this, pass, fed, sliceSize, last, done] {
            for (const auto &[file, date] : fed)
                m_indexedDates.insert(file, date);
            pass->done += sliceSize;
            const qint64 total = pass->work->pages.size();
            setIndexProgress(pass->done < total ? std::optional(IndexProgress{pass->done, total}) : std::nullopt);
            raiseSearchVersion();
            if (pass->done >= total || last) {
                rebuildLinkIndex();
                done();
            }
        });
        if (!last)
            indexBatch(pass, batch + 1, done);
    });
}

QString OpenFolder::filePathOf(const QUrl &fileURL) const
{
    const QString prefix = rootPrefix(m_url);
    const QString path = standardisedPath(fileURL);
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

void OpenFolder::ownWriteEnded(const QString &path, const QByteArray &bytes,
                               const std::optional<std::pair<qint64, FileTimestamp>> &stamp)
{
    const QString filePath = filePathOf(QUrl::fromLocalFile(path));
    const auto inFlight = m_ownWritesInFlight.find(filePath);
    if (inFlight != m_ownWritesInFlight.end() && --inFlight.value() <= 0)
        m_ownWritesInFlight.erase(inFlight);
    const QString pageID = m_tree.fileTable().value(filePath);
    if (!stamp || filePath.isEmpty() || pageID.isEmpty()) {
        // Nothing of ours to index (a failed write, or a page the tree does not hold
        // yet): a pass that skipped the page catches up.
        reindex();
        return;
    }
    const QString title = pageTitle(m_tree, pageID, filePath);
    const QString location = locationText(m_tree, pageID);
    std::shared_ptr<LinkFactsCache> cache = m_linkFacts;
    const FileStamp written{stamp->first, stamp->second};
    QFuture<PageEntry> built = runDetached([pageID, filePath, title, location, bytes, written, cache] {
        return buildEntry(pageID, filePath, title, location, bytes, written, *cache);
    });
    // Recorded at once, so that a pass starting before the entry is fed skips the page.
    m_indexedDates.insert(filePath, written.date);
    whenFinished(this, built, [this](std::optional<PageEntry> entry) {
        if (!entry)
            return;
        whenFinished(this, m_searchIndex->update({*entry}), [this] { raiseSearchVersion(); });
    });
}

// Open documents and outside changes

QFuture<void> OpenFolder::handleFolderChange(const std::optional<DocumentationTree> &tree)
{
    Completion completion;
    handleFolderChange(tree, [completion] { completion(); });
    return completion.future();
}

void OpenFolder::handleFolderChange(const std::optional<DocumentationTree> &tree, Done done)
{
    if (m_isUnavailable || operations > 0) {
        if (tree)
            applyTree(*tree);
        done();
        return;
    }
    struct DiskState
    {
        std::optional<QByteArray> bytes;
        std::optional<FileTimestamp> modified;
        bool exists = false;
    };
    QList<std::shared_ptr<PageDocument>> candidates;
    QList<QByteArray> baseHashes; // each candidate's base when its file is read
    QStringList paths;
    for (const auto &[pageID, document] : m_documents->documents()) {
        if (document->awaitingName() || document->isWriting())
            continue;
        candidates.append(document);
        baseHashes.append(document->baseHash());
        paths.append(document->fileURL().toLocalFile());
    }
    QFuture<QList<DiskState>> read = runDetached([paths] {
        QList<DiskState> states;
        for (const QString &path : paths) {
            DiskState state;
            state.bytes = readBytes(path);
            FileResult<FileTimestamp> modified = FileAttributes::modificationTime(path);
            if (auto *time = std::get_if<FileTimestamp>(&modified))
                state.modified = *time;
            state.exists = QFileInfo::exists(path);
            states.append(state);
        }
        return states;
    });
    whenFinished(this, read, [this, tree, done, candidates, baseHashes](std::optional<QList<DiskState>> read) {
        const QList<DiskState> states = read.value_or(QList<DiskState>());
        if (states.size() != candidates.size()) {
            done();
            return;
        }
        QList<std::shared_ptr<PageDocument>> missing;
        QList<QByteArray> missingBases;
        for (qsizetype index = 0; index < candidates.size(); ++index) {
            if (!states[index].exists) {
                missing.append(candidates[index]);
                missingBases.append(baseHashes[index]);
            }
        }
        auto finish = [this, tree, done, candidates, baseHashes, states, missing,
                       missingBases](QHash<PageDocument *, Move> moves) {
            // A document that took a new base while its file was read (a save of its
            // own, a reload) is newer than what was read: its findings are stale.
            for (qsizetype index = 0; index < candidates.size(); ++index) {
                if (states[index].bytes && candidates[index]->baseHash() == baseHashes[index])
                    candidates[index]->diskChanged(*states[index].bytes, states[index].modified);
            }
            QHash<QString, QString> pageMoves;
            for (qsizetype index = 0; index < missing.size(); ++index) {
                const std::shared_ptr<PageDocument> &document = missing[index];
                if (document->baseHash() != missingBases[index] || document->isWriting())
                    continue;
                const auto move = moves.constFind(document.get());
                if (move != moves.cend()) {
                    pageMoves.insert(document->pageID(), move->pageID);
                    document->movedOnDisk(move->pageID, move->fileURL, move->place);
                } else if (!document->awaitingName() && document->state().kind != PageDocumentState::Kind::deleted) {
                    document->cancelAutosaveTask();
                    document->cancelNoticeTask();
                    document->setState(PageDocumentState::deleted());
                }
            }
            m_documents->applyMoves(pageMoves);
            // The windows follow the moved pages before they see the tree, which no longer
            // holds the old ids: a window showing a moved page keeps showing it.
            if (!pageMoves.isEmpty()) {
                QVariantMap movesInfo;
                for (auto it = pageMoves.cbegin(); it != pageMoves.cend(); ++it)
                    movesInfo.insert(it.key(), it.value());
                NotificationHub::instance().postPagesMovedOutside(
                    {{NotificationHub::folderKey, m_id.rawValue}, {NotificationHub::movesKey, movesInfo}});
            }
            if (tree)
                applyTree(*tree);
            done();
        };
        if (missing.isEmpty())
            finish({});
        else
            findMovedDocuments(missing, tree.value_or(m_tree), finish);
    });
}

void OpenFolder::findMovedDocuments(const QList<std::shared_ptr<PageDocument>> &missing,
                                    const DocumentationTree &tree,
                                    std::function<void(QHash<PageDocument *, Move>)> done)
{
    struct Digest
    {
        QString filePath;
        QString pageID;
        QByteArray hash;
    };
    const QString prefix = rootPrefix(m_url);
    QSet<QString> claimed;
    for (const auto &[pageID, document] : m_documents->documents())
        claimed.insert(standardisedPath(document->fileURL()));
    QList<std::pair<QString, QString>> unclaimed;
    const DocumentationTree::FileTable fileTable = tree.fileTable();
    for (auto it = fileTable.cbegin(); it != fileTable.cend(); ++it) {
        if (!claimed.contains(prefix + it.key()))
            unclaimed.append({it.key(), it.value()});
    }
    QFuture<QList<Digest>> digests = runDetached([prefix, unclaimed] {
        QList<Digest> result;
        for (const auto &[filePath, pageID] : unclaimed) {
            if (std::optional<QByteArray> bytes = readBytes(prefix + filePath))
                result.append({filePath, pageID, CoordinatedPageWriter::hash(*bytes)});
        }
        return result;
    });
    const QUrl root = m_url;
    whenFinished(this, digests, [missing, tree, root, done](std::optional<QList<Digest>> read) {
        const QList<Digest> digests = read.value_or(QList<Digest>());
        QHash<PageDocument *, Move> moves;
        QSet<QString> taken; // one file becomes the new place of at most one document
        for (const std::shared_ptr<PageDocument> &document : missing) {
            const Digest *match = nullptr;
            int matches = 0;
            for (const Digest &digest : digests) {
                if (digest.hash == document->baseHash()) {
                    ++matches;
                    match = &digest;
                }
            }
            if (matches != 1 || taken.contains(match->filePath))
                continue;
            taken.insert(match->filePath);
            moves.insert(document.get(),
                         Move{match->pageID, fileURLIn(root, match->filePath), placeTitle(tree, match->pageID)});
        }
        done(moves);
    });
}

} // namespace Tarvel
