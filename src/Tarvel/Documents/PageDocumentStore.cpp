/*
 * Keeps the open documents in a map from page id to shared document and makes sure that what they
 * write stays inside the folder. The constructor wraps the environment's writer, so a document
 * built from that environment has its target compared with the current root before the write
 * begins. The root sits in a shared, locked object because the wrapped writer can outlive the
 * store and be used from other threads. open() runs the file read and the link check side by side,
 * and then publishes the document back in the store's own callbacks. Code that re-keys, flushes or
 * copies relies on the map holding no null pointers.
 */
#include "Tarvel/Documents/PageDocumentStore.h"

#include "Workspace/PageNames.h"

#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Documents/PageWriting.h"
#include "Platform/FileSystem.h"
#include "Platform/FutureJob.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

namespace Tarvel {

struct PageDocumentStore::Root
{
    // Guards path; mutable so that get() can lock through the pointer to const that the writer
    // holds.
    mutable std::mutex mutex;
    QString path;

    QString get() const
    {
        // The copy is made while the lock is held, so a caller keeps a consistent string even if
        // setFolderRoot() runs right after.
        std::lock_guard lock(mutex);
        return path;
    }
};

namespace {

// A pool of its own for resolving links, limited to two threads, so that checks stuck on a slow
// disk do not use up the threads of the global pool. It is created on first use and not deleted,
// so its destructor cannot hold up the program's exit waiting for a check.
QThreadPool &checkPool()
{
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(2);
        return created;
    }();
    return *pool;
}

// Refuses, without writing, a page write whose file lies outside the folder's real
// path (a page that links out, or a link retargeted after the page opened). The
// check (resolving the path's links) runs before the write starts, so writes keep
// their order.
class FolderBoundWriter final : public PageWriting
{
public:
    FolderBoundWriter(std::shared_ptr<PageWriting> inner, std::shared_ptr<const PageDocumentStore::Root> root)
        : m_inner(std::move(inner)), m_root(std::move(root))
    {
    }

    QFuture<FileResult<QByteArray>> readPageBytes(const QUrl &url) override { return m_inner->readPageBytes(url); }

    // The root is read anew for each write, so a later setFolderRoot() also covers documents that
    // are already open. An empty root skips the check. force is passed on but does not lift the
    // check, and a refused write gives a future that is already finished.
    QFuture<WriteResult> writePage(const QByteArray &bytes, const QUrl &url,
                                   const std::optional<QByteArray> &expectedHash, bool force) override
    {
        const QString root = m_root->get();
        if (!root.isEmpty() && !FileSystem::writesInside(url.toLocalFile(), root))
            return QtFuture::makeReadyFuture(WriteResult::failed(SaveFailure::outsideFolder()));
        return m_inner->writePage(bytes, url, expectedHash, force);
    }

private:
    std::shared_ptr<PageWriting> m_inner;
    std::shared_ptr<const PageDocumentStore::Root> m_root;
};

// Orders by UTF-8 bytes, which is code point order. QString's own comparison goes by UTF-16 units
// and would differ for characters outside the basic plane: U+1F600 sorts before U+FF5E there, but
// after it here.
bool precedes(const QString &a, const QString &b)
{
    return a.toUtf8() < b.toUtf8();
}

} // namespace

PageDocumentStore::PageDocumentStore(PageDocument::Environment environment, QObject *parent)
    : QObject(parent)
    , m_root(std::make_shared<Root>())
    , m_environment(std::move(environment))
{
    // Replacing the writer inside the environment also covers documents that others create from
    // environment(), such as untitled pages. open() uses the writer without a test, so a store
    // that loads pages needs one.
    if (m_environment.writer)
        m_environment.writer = std::make_shared<FolderBoundWriter>(m_environment.writer, m_root);
}

void PageDocumentStore::setFolderRoot(const QString &realRoot)
{
    std::lock_guard lock(m_root->mutex);
    m_root->path = realRoot;
}

QString PageDocumentStore::folderRoot() const
{
    return m_root->get();
}

QString PageDocumentStore::outsideFolderReason()
{
    return tr("This page is a link to a file outside the documentation folder, so Tarvel shows it read-only "
              "and never saves it.");
}

PageDocumentStore::~PageDocumentStore() = default;

std::shared_ptr<PageDocument> PageDocumentStore::document(const QString &pageID) const
{
    const auto found = m_documents.find(pageID);
    return found == m_documents.end() ? nullptr : found->second;
}

void PageDocumentStore::insertDocument(const QString &pageID, std::shared_ptr<PageDocument> document)
{
    // Null is refused here because the loops over m_documents dereference each value without a
    // test.
    if (!document)
        return;
    m_documents[pageID] = std::move(document);
    Q_EMIT documentsChanged();
}

// Tries an open document first, then a load under way, and only then starts a read. The result
// arrives in callbacks tied to this store. A failed read gives null and leaves nothing behind, so
// a later open() tries the file again.
QFuture<std::shared_ptr<PageDocument>> PageDocumentStore::open(const QString &pageID, const QUrl &fileURL)
{
    if (auto existing = document(pageID))
        return QtFuture::makeReadyFuture(existing);
    if (const auto loading = m_loading.constFind(pageID); loading != m_loading.constEnd())
        return *loading;

    auto promise = std::make_shared<QPromise<std::shared_ptr<PageDocument>>>();
    QFuture<std::shared_ptr<PageDocument>> future = promise->future();
    promise->start();
    // Entered before the read starts, so that a second open() of the same page finds this future
    // and shares it.
    m_loading.insert(pageID, future);
    const QString root = folderRoot();
    // The check works on the root as it is now, copied into the task; without a root the answer is
    // false at once.
    const QFuture<bool> outside = root.isEmpty() ? QtFuture::makeReadyFuture(false)
                                                 : runOnPool(checkPool(), [path = fileURL.toLocalFile(), root] {
                                                       return !FileSystem::writesInside(path, root);
                                                   });
    whenFinished(this, m_environment.writer->readPageBytes(fileURL),
                 [this, promise, pageID, fileURL, outside](std::optional<FileResult<QByteArray>> read) {
                     whenFinished(this, outside, [this, promise, pageID, fileURL, read](std::optional<bool> isOutside) {
                         std::shared_ptr<PageDocument> result;
                         if (read && std::holds_alternative<QByteArray>(*read)) {
                             // A document put in while the page was loading wins.
                             result = document(pageID);
                             if (!result) {
                                 result = std::make_shared<PageDocument>(pageID, fileURL, std::get<QByteArray>(*read),
                                                                         m_environment);
                                 // setIsWaitingForFolder() reaches only documents already in the
                                 // map, so one created later has to take over the current value
                                 // here.
                                 result->setIsWaitingForFolder(m_isWaitingForFolder);
                                 // A check that ended without an answer counts as outside: the
                                 // page then opens read-only.
                                 if (isOutside.value_or(true))
                                     result->setReadOnlyReason(outsideFolderReason());
                                 m_documents[pageID] = result;
                                 Q_EMIT documentsChanged();
                             }
                         }
                         // Removed before the promise finishes, so whoever is waiting finds the
                         // page no longer loading and a new open() goes by m_documents.
                         m_loading.remove(pageID);
                         promise->addResult(result);
                         promise->finish();
                     });
                 });
    return future;
}

void PageDocumentStore::removeDocument(const QString &pageID)
{
    if (m_documents.erase(pageID) > 0)
        Q_EMIT documentsChanged();
}

void PageDocumentStore::moveDocument(const QString &oldPageID, const QString &newPageID)
{
    applyMoves({{oldPageID, newPageID}});
}

// Takes all moved documents out first and puts them in afterwards. With a to b and b to a,
// inserting at once would overwrite b's document before it was taken out. Ids without an open
// document are skipped, a document at a target that does not move itself is replaced, and one
// signal covers the whole batch.
void PageDocumentStore::applyMoves(const QHash<QString, QString> &moves)
{
    Documents moved;
    for (auto move = moves.constBegin(); move != moves.constEnd(); ++move) {
        const auto found = m_documents.find(move.key());
        if (found == m_documents.end())
            continue;
        moved[move.value()] = std::move(found->second);
        m_documents.erase(found);
    }
    if (moved.empty())
        return;
    for (auto &[pageID, document] : moved)
        m_documents[pageID] = std::move(document);
    Q_EMIT documentsChanged();
}

// The signal is sent only on a change, but the value is handed to the documents on each call.
void PageDocumentStore::setIsWaitingForFolder(bool waiting)
{
    if (m_isWaitingForFolder != waiting) {
        m_isWaitingForFolder = waiting;
        Q_EMIT isWaitingForFolderChanged();
    }
    for (const auto &[pageID, document] : m_documents)
        document->setIsWaitingForFolder(waiting);
}

QList<std::shared_ptr<PageDocument>> PageDocumentStore::unsavedDocuments() const
{
    QList<std::shared_ptr<PageDocument>> unsaved;
    for (const auto &[pageID, document] : m_documents) {
        const auto kind = document->state().kind;
        // A page deleted on disk with nothing typed since it was read loses nothing.
        if (kind == PageDocument::State::Kind::conflict || kind == PageDocument::State::Kind::failed
            || document->bytes() != document->baseBytes())
            unsaved.append(document);
    }
    // The map is ordered by QString's comparison, so the list still needs sorting into UTF-8
    // order.
    std::stable_sort(unsaved.begin(), unsaved.end(),
                     [](const auto &a, const auto &b) { return precedes(a->pageID(), b->pageID()); });
    return unsaved;
}

QSet<QString> PageDocumentStore::conflictedPageIDs() const
{
    QSet<QString> conflicted;
    for (const auto &[pageID, document] : m_documents) {
        // Gives the document's own id, not the map's key; the two can differ, since applyMoves()
        // changes only the key.
        if (document->state().kind == PageDocument::State::Kind::conflict)
            conflicted.insert(document->pageID());
    }
    return conflicted;
}

// Works synchronously on the calling thread. Copies written before a failure stay in the folder,
// though the caller gets only the error.
FileResult<QList<QUrl>> PageDocumentStore::saveCopies(const QString &folder) const
{
    QList<std::shared_ptr<PageDocument>> sorted;
    for (const auto &[pageID, document] : m_documents)
        sorted.append(document);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return precedes(a->pageID(), b->pageID()); });

    QList<QUrl> written;
    for (const auto &document : sorted) {
        if (document->awaitingName())
            continue;
        const QString fileName = QFileInfo(document->fileURL().toLocalFile()).fileName();
        // Splits at the last dot unless it is the first character: "a.b.md" gives "a.b" and "md",
        // while ".notes" stays whole and has no extension.
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? fileName.left(dot) : fileName;
        const QString extension = dot > 0 ? fileName.mid(dot + 1) : QString();
        // Listed again for every page, so that earlier copies count as taken.
        const QStringList present
            = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QString path = QDir(folder).filePath(PageNames::freeFileName(stem, extension.isEmpty() ? std::nullopt : std::optional<QString>(extension), present));
        if (const std::optional<FileError> failure = FileSystem::writeAtomically(path, document->bytes()))
            return *failure;
        written.append(QUrl::fromLocalFile(path));
    }
    return written;
}

QFuture<void> PageDocumentStore::flushAll()
{
    // A snapshot that shares ownership: documents removed or re-keyed while the flushes run are
    // still flushed, and the map can change without harm to the loop.
    auto pending = std::make_shared<QList<std::shared_ptr<PageDocument>>>();
    for (const auto &[pageID, document] : m_documents)
        pending->append(document);
    Completion done;
    auto next = std::make_shared<std::function<void()>>();
    // The step holds itself only weakly; each pending flush keeps it alive.
    *next = [this, pending, done, weakNext = std::weak_ptr<std::function<void()>>(next)] {
        if (pending->isEmpty())
            return done();
        const std::shared_ptr<PageDocument> document = pending->takeFirst();
        whenFinished(this, document->flush(), [step = weakNext.lock()] {
            if (step)
                (*step)();
        });
    };
    (*next)();
    return done.future();
}

} // namespace Tarvel
