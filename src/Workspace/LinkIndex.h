#pragma once

#include "MarkdownCore/HeadingSlugs.h"
#include "MarkdownCore/PageLink.h"
#include "Platform/CancelToken.h"
#include "Workspace/DocumentationTree.h"
#include "Workspace/ResolvedLink.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace Tarvel {

class MarkdownDocument;
class MarkdownSource;
struct MarkdownBlock;

// The links of one documentation folder: where every link of every read page leads
// and what is wrong with it, which pages link into each page, and the heading anchors
// of each page. A plain value, safe to copy and hand between threads.
//
// Paths are documentation paths. A page's own tables (facts, anchors, outbound links)
// are keyed by its id as spelled on disk, so two pages whose names differ only in
// Unicode normalisation keep their own; a lookup by another spelling of an id finds
// the page of that canonical (NFC) form. A link leads to the file it spells, else to
// the page whose file has its canonical spelling; `inbound` is keyed by the target
// page's id. Letter case always matters except in `caseVariant`.
class LinkIndex
{
public:
    struct PageFacts
    {
        QList<PageLink> links;                  // as PageLinks::extract gives them
        QList<HeadingSlugs::Anchor> headings;   // as HeadingSlugs::anchors gives them

        // Read without a parse where ScannedBlocks reads the page.
        static PageFacts fromData(const QByteArray &bytes);
        static PageFacts fromDocument(const MarkdownDocument &document);
        // The same of a page's source and its top-level blocks as a document of them holds them.
        static PageFacts fromBlocks(const MarkdownSource &source, const QList<MarkdownBlock> &topLevel);

        friend bool operator==(const PageFacts &, const PageFacts &) = default;
    };

    struct Inbound
    {
        QString source; // id of the page that holds the link
        ResolvedLink link;

        friend bool operator==(const Inbound &, const Inbound &) = default;
    };

    struct Resolution
    {
        ResolvedLink::Target target;
        std::optional<ResolvedLink::Problem> problem;

        friend bool operator==(const Resolution &, const Resolution &) = default;
    };

    struct Attachment
    {
        QString path;
        bool missing = false;

        friend bool operator==(const Attachment &, const Attachment &) = default;
    };

    // Whether anything exists at a documentation path; called from any thread.
    using FileExists = std::function<bool(const QString &path)>;
    // The bytes of one page, or none when it cannot be read; called from any thread.
    using Loader = std::function<std::optional<QByteArray>()>;
    using FactsByID = QHash<QString, PageFacts>;

    // An index of an empty tree where nothing exists.
    LinkIndex();

    // Facts of every source, then `build`. With no sources: the tree's lookup tables
    // and no facts, which never reports a missing anchor.
    static LinkIndex make(const DocumentationTree &tree, const QHash<QString, QByteArray> &sources,
                          FileExists fileExists);
    // Resolves every link of every page in `facts`. When `cancel` fires (checked
    // before every 256th page) the index comes back with only some pages resolved;
    // the caller must discard it.
    static LinkIndex build(const DocumentationTree &tree, const FactsByID &facts, FileExists fileExists,
                           const CancelToken &cancel = {});
    // Calls the loaders concurrently and parses what they return. Pages whose loader
    // gives nothing get no entry; of two pairs with one id the later wins.
    static FactsByID loadFacts(const QList<std::pair<QString, Loader>> &pages);

    // Brings the index up to date after one page changed; the tree and lookup tables
    // stay as built, so a page new to the folder is found by links only after a build.
    void update(const QString &id, const QByteArray &bytes);

    // sourceFile: the file path of the page that holds the destination.
    Resolution resolve(const QString &destination, const QString &sourceFile, const QString &sourceID) const;
    // The first known id or page-file path that differs from `path` only in letter case.
    std::optional<QString> caseVariant(const QString &path) const;
    QList<ResolvedLink> resolvedLinks(const QString &id) const;
    void rebuildInbound();

    // The page's outbound links with a problem, in page order.
    QList<ResolvedLink> brokenLinks(const QString &id) const;
    QList<HeadingSlugs::Anchor> pageHeadings(const QString &id) const;
    // Pages with a link into the page, the page itself left out; once each, ascending.
    QStringList linkingPages(const QString &id) const;
    // Pages with a link to file(path) with exactly this path; once each, ascending.
    QStringList pagesLinkingToFile(const QString &path) const;
    // Pages with a file or missing target below the folder, letter case ignored.
    QSet<QString> pagesLinkingIntoFolder(const QString &folderPath) const;
    // Files and missing non-page paths that the page links to, once each, page order.
    QList<Attachment> attachments(const QString &id) const;

    const QHash<QString, QList<ResolvedLink>> &outbound() const { return m_outbound; }
    const QHash<QString, QList<Inbound>> &inbound() const { return m_inbound; }
    const QHash<QString, QSet<QString>> &anchors() const { return m_anchors; }
    const DocumentationTree &tree() const { return m_tree; }
    const DocumentationTree::FileTable &pageIDByFile() const { return m_pageIDByFile; }
    const QHash<QString, QString> &fileByPageID() const { return m_fileByPageID; }
    const QHash<QString, QStringList> &pathsByLowercased() const { return m_pathsByLowercased; }
    const QSet<QString> &sectionIDs() const { return m_sectionIDs; }
    const QSet<QString> &sectionsWithPage() const { return m_sectionsWithPage; }
    const FactsByID &facts() const { return m_facts; }
    bool fileExists(const QString &path) const { return m_fileExists && m_fileExists(path); }

private:
    // The key of a page's own tables for an id in any spelling.
    QString pageKey(const QString &id) const;
    void noteSpelling(const QString &id);
    Resolution resolveDocumentationPath(const QString &path, const std::optional<QString> &anchor) const;
    std::optional<ResolvedLink::Problem> anchorProblem(const QString &pageKey,
                                                       const std::optional<QString> &anchor) const;

    QHash<QString, QList<ResolvedLink>> m_outbound;
    QHash<QString, QList<Inbound>> m_inbound;
    QHash<QString, QSet<QString>> m_anchors;
    DocumentationTree m_tree;
    DocumentationTree::FileTable m_pageIDByFile;
    QHash<QString, QString> m_pageIDByCanonicalFile;
    QHash<QString, QString> m_fileByPageID;
    FileExists m_fileExists;
    QHash<QString, QStringList> m_pathsByLowercased;
    QSet<QString> m_sectionIDs;
    QSet<QString> m_sectionsWithPage;
    FactsByID m_facts;
    QHash<QString, QString> m_spellings; // canonical spelling → the facts' key
};

std::ostream &operator<<(std::ostream &out, const LinkIndex::Resolution &resolution);

} // namespace Tarvel
