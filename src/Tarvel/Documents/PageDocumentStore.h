#pragma once

#include "Tarvel/Documents/PageDocument.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>

namespace Tarvel {

// The open page documents of one documentation folder, keyed by page id. Loads a
// page at most once however many views ask at the same time, re-keys documents
// when pages move and holds writes back while the folder is unavailable. Lives on
// the main thread.
class PageDocumentStore final : public QObject
{
    Q_OBJECT

public:
    using Documents = std::map<QString, std::shared_ptr<PageDocument>>;

    explicit PageDocumentStore(PageDocument::Environment environment = PageDocument::Environment::standard(),
                               QObject *parent = nullptr);
    ~PageDocumentStore() override;

    const Documents &documents() const { return m_documents; }
    std::shared_ptr<PageDocument> document(const QString &pageID) const;
    // The new-page flow puts its untitled document in directly.
    void insertDocument(const QString &pageID, std::shared_ptr<PageDocument> document);
    const PageDocument::Environment &environment() const { return m_environment; }

    // The folder's real path (symbolic links resolved). Once it is set, a page whose
    // file lies outside it opens read-only (PageDocument::readOnlyReason), and no
    // write of the store's documents goes to a file outside it: such a save fails
    // with SaveFailure::outsideFolder. Empty (the default) checks nothing.
    void setFolderRoot(const QString &realRoot);
    QString folderRoot() const;
    // The reason a page outside the folder is read-only.
    static QString outsideFolderReason();
    bool isLoading(const QString &pageID) const { return m_loading.contains(pageID); }

    // The page's document, reading the file when it is not open yet; null when the
    // file cannot be read. Concurrent opens of one page share one read and one document.
    QFuture<std::shared_ptr<PageDocument>> open(const QString &pageID, const QUrl &fileURL);
    void removeDocument(const QString &pageID);
    // Puts the document under its new id, replacing any document there.
    void moveDocument(const QString &oldPageID, const QString &newPageID);
    // Re-keys all moved documents at once (removals before insertions), so chains and
    // exchanges come out right. The documents' own pageID and fileURL stay as they are.
    void applyMoves(const QHash<QString, QString> &moves);

    bool isWaitingForFolder() const { return m_isWaitingForFolder; }
    void setIsWaitingForFolder(bool waiting);

    // Documents that need attention before quitting: deleted, in conflict, failed, or
    // with bytes other than their base; in ascending page-id order.
    QList<std::shared_ptr<PageDocument>> unsavedDocuments() const;
    QSet<QString> conflictedPageIDs() const;

    // Writes a copy of every titled page into folder under a name not yet taken there
    // (compared without letter case); stops at the first copy that cannot be written.
    // Gives the copies' URLs in the order written.
    FileResult<QList<QUrl>> saveCopies(const QString &folder) const;

    // Flushes every document, one after the other.
    QFuture<void> flushAll();

    // The root as the store's writer reads it, from any thread.
    struct Root;

Q_SIGNALS:
    void documentsChanged();
    void isWaitingForFolderChanged();

private:
    std::shared_ptr<Root> m_root; // read by the writer's checks on worker threads
    PageDocument::Environment m_environment;
    Documents m_documents;
    QHash<QString, QFuture<std::shared_ptr<PageDocument>>> m_loading;
    bool m_isWaitingForFolder = false;
};

} // namespace Tarvel
