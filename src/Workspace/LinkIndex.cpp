/*
 * Turns page bytes into links and heading anchors, resolves the links against the documentation
 * tree and answers queries from the stored results. loadFacts reads the pages, build fills the
 * lookup tables and anchors, then resolves the outbound links and last inverts them into the
 * inbound table. That order matters, because resolving a link reads both the lookup tables and the
 * anchors of the target page. update repeats the work for one changed page and, where its anchors
 * changed, for the pages that link to it.
 */
#include "Workspace/LinkIndex.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/PageLinks.h"
#include "MarkdownCore/ScannedBlocks.h"
#include "Platform/ParallelFor.h"
#include "Platform/UnicodeText.h"

#include <algorithm>
#include <vector>

namespace Tarvel {

namespace {

constexpr qsizetype cancellationInterval = 256; // pages between two cancellation checks

QString key(const QString &text)
{
    return UnicodeText::canonical(text);
}

// Slugs are stored in canonical form because anchorProblem looks an anchor up by its canonical
// form.
QSet<QString> slugSet(const QList<HeadingSlugs::Anchor> &headings)
{
    QSet<QString> slugs;
    slugs.reserve(headings.size());
    for (const HeadingSlugs::Anchor &anchor : headings)
        slugs.insert(key(anchor.slug));
    return slugs;
}

QStringList sortedUnique(QStringList ids)
{
    // std::unique drops only neighbouring duplicates, so the sort has to come first: b, a, b
    // becomes a, b, b and then a, b.
    std::sort(ids.begin(), ids.end(), UnicodeText::scalarLess);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Pre-order walk without recursion, so that deep trees cannot exhaust the stack.
template<typename Visit>
void walkPreOrder(const QList<TreeNode> &roots, const Visit &visit)
{
    // Siblings are pushed last to first, so the first one is popped first. With roots A (children
    // A1, A2) and B the stack starts as B, A; popping A pushes A2, A1, and the visits run A, A1,
    // A2, B. The stack holds pointers into the tree, which must not change during the walk.
    QList<const TreeNode *> stack;
    for (auto it = roots.crbegin(); it != roots.crend(); ++it)
        stack.append(&*it);
    while (!stack.isEmpty()) {
        const TreeNode *node = stack.takeLast();
        visit(*node);
        for (auto it = node->children.crbegin(); it != node->children.crend(); ++it)
            stack.append(&*it);
    }
}

} // namespace

LinkIndex::PageFacts LinkIndex::PageFacts::fromData(const QByteArray &bytes)
{
    MarkdownSource source(bytes);
    // The scan only reads the source, so it is still whole when it is moved into a document after
    // the scan gives nothing.
    if (const std::optional<QList<MarkdownBlock>> blocks = ScannedBlocks::read(source))
        return fromBlocks(source, *blocks);
    return fromDocument(MarkdownDocument(std::move(source), /*countsMarkers=*/false));
}

LinkIndex::PageFacts LinkIndex::PageFacts::fromBlocks(const MarkdownSource &source,
                                                      const QList<MarkdownBlock> &topLevel)
{
    return {PageLinks::extract(source, topLevel), HeadingSlugs::anchors(source.bytes(), topLevel)};
}

LinkIndex::PageFacts LinkIndex::PageFacts::fromDocument(const MarkdownDocument &document)
{
    return {PageLinks::extract(document), HeadingSlugs::anchors(document)};
}

LinkIndex::LinkIndex() = default;

LinkIndex LinkIndex::make(const DocumentationTree &tree, const QHash<QString, QByteArray> &sources,
                          FileExists fileExists)
{
    QList<std::pair<QString, Loader>> pages;
    pages.reserve(sources.size());
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        // The loader captures its own QByteArray, which shares the data instead of copying it and
        // does not depend on the iterator.
        const QByteArray bytes = it.value();
        pages.append({it.key(), [bytes]() -> std::optional<QByteArray> { return bytes; }});
    }
    return build(tree, loadFacts(pages), std::move(fileExists));
}

LinkIndex::FactsByID LinkIndex::loadFacts(const QList<std::pair<QString, Loader>> &pages)
{
    // One slot per page, allocated before the parallel part. Each call writes only the slot of its
    // own index, so no lock is needed; inserting into the shared hash from several threads would
    // need one.
    std::vector<std::optional<PageFacts>> slots(std::size_t(pages.size()));
    parallelFor(slots.size(), [&pages, &slots](std::size_t i) {
        if (const std::optional<QByteArray> bytes = pages[qsizetype(i)].second())
            slots[i] = PageFacts::fromData(*bytes);
    });
    // Filled on one thread in the order of the input, which is what lets the later of two pairs
    // with one id win.
    FactsByID result;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i])
            result.insert(pages[qsizetype(i)].first, std::move(*slots[i]));
    }
    return result;
}

LinkIndex LinkIndex::build(const DocumentationTree &tree, const FactsByID &facts, FileExists fileExists,
                           const CancelToken &cancel)
{
    LinkIndex index;
    index.m_tree = tree;
    index.m_fileExists = std::move(fileExists);
    index.m_pageIDByFile = tree.fileTable();

    // By the page's own id, and by its canonical spelling for callers that have only that.
    for (auto it = index.m_pageIDByFile.cbegin(); it != index.m_pageIDByFile.cend(); ++it) {
        index.m_fileByPageID.insert(it.value(), it.key());
        const QString canonical = key(it.key());
        // A file spelled canonically takes the entry whatever the iteration order; among other
        // spellings the first one met keeps it.
        if (!index.m_pageIDByCanonicalFile.contains(canonical) || canonical == it.key())
            index.m_pageIDByCanonicalFile.insert(canonical, it.value());
    }
    // A second pass, once every page's own id is in the table, so that a canonical alias cannot
    // take the place of a page whose id is spelled that way.
    for (auto it = index.m_pageIDByFile.cbegin(); it != index.m_pageIDByFile.cend(); ++it) {
        const QString id = key(it.value());
        if (!index.m_fileByPageID.contains(id))
            index.m_fileByPageID.insert(id, it.key());
    }

    // Node ids (Home first, then tree order) before page-file paths, so that
    // caseVariant prefers a node id.
    QStringList known;
    if (tree.home())
        known.append(tree.home()->id);
    walkPreOrder(tree.children(), [&](const TreeNode &node) {
        known.append(node.id);
        if (node.kind == TreeNode::Kind::section) {
            // Sections are stored by canonical id, the form in which resolveDocumentationPath asks
            // for them. A section with a file of its own counts as a page there, one without stays
            // a plain section.
            index.m_sectionIDs.insert(key(node.id));
            if (node.fileURL)
                index.m_sectionsWithPage.insert(key(node.id));
        }
    });
    QStringList files = index.m_pageIDByFile.keys();
    // Sorted so that the candidates caseVariant chooses from stand in a fixed order.
    std::sort(files.begin(), files.end(), UnicodeText::scalarLess);
    known += files;
    // Made canonical again after lowercasing, since changing case can leave the canonical form;
    // caseVariant builds its lookup key the same way. "Guide/Setup.md" and "guide/setup.md" both
    // land under "guide/setup.md".
    for (const QString &path : std::as_const(known))
        index.m_pathsByLowercased[key(key(path).toLower())].append(path);

    index.m_facts.reserve(facts.size());
    for (auto it = facts.cbegin(); it != facts.cend(); ++it) {
        index.m_facts.insert(it.key(), it.value());
        index.noteSpelling(it.key());
    }
    // The anchors of all pages must be in place before the first link is resolved. anchorProblem
    // takes a page without an entry for one never read, so a missing anchor in it would go
    // unreported.
    index.m_anchors.reserve(index.m_facts.size());
    for (auto it = index.m_facts.cbegin(); it != index.m_facts.cend(); ++it)
        index.m_anchors.insert(it.key(), slugSet(it.value().headings));

    index.m_outbound.reserve(index.m_facts.size());
    qsizetype done = 0;
    for (auto it = index.m_facts.cbegin(); it != index.m_facts.cend(); ++it, ++done) {
        // The checks fall before pages 0, 256, 512 and so on, so a token that has already fired
        // resolves nothing.
        if (done % cancellationInterval == 0 && cancel.isCancelled())
            break;
        index.m_outbound.insert(it.key(), index.resolvedLinks(it.key()));
    }
    index.rebuildInbound();
    return index;
}

void LinkIndex::update(const QString &id, const QByteArray &bytes)
{
    // Taken before anything is stored, so that another spelling of a known id replaces that page's
    // entries and does not add a second page. An unknown id is used as it stands.
    const QString page = pageKey(id);
    noteSpelling(page);
    PageFacts facts = PageFacts::fromData(bytes);
    QSet<QString> slugs = slugSet(facts.headings);
    m_facts.insert(page, std::move(facts));

    // Compared before the insert below, which overwrites the old set and may invalidate the
    // iterator.
    const auto previous = m_anchors.constFind(page);
    const bool anchorsKept = previous != m_anchors.cend() && *previous == slugs;
    m_anchors.insert(page, std::move(slugs));
    // Comes after the new anchors are stored, because the page may link to its own headings.
    m_outbound.insert(page, resolvedLinks(page));

    // Of what changes here, other pages' links depend only on this page's anchors, so an equal set
    // spares resolving them again. The inbound table still dates from before the update, which is
    // enough to find the sources: their own links have not changed.
    if (!anchorsKept) {
        QStringList sources;
        for (const Inbound &entry : m_inbound.value(page)) {
            if (entry.source != page)
                sources.append(entry.source);
        }
        for (const QString &source : sortedUnique(sources))
            m_outbound.insert(source, resolvedLinks(source));
    }
    rebuildInbound();
}

QList<ResolvedLink> LinkIndex::resolvedLinks(const QString &id) const
{
    const QString page = pageKey(id);
    const auto facts = m_facts.constFind(page);
    if (facts == m_facts.cend())
        return {};
    // A page without a file in the tree has its id stand in as the path from which its links are
    // read.
    const QString sourceFile = m_fileByPageID.value(page, page);
    QList<ResolvedLink> links;
    links.reserve(facts->links.size());
    for (const PageLink &link : facts->links) {
        Resolution resolution = resolve(link.destination, sourceFile, page);
        links.append({link, std::move(resolution.target), std::move(resolution.problem)});
    }
    return links;
}

void LinkIndex::rebuildInbound()
{
    // Counted first, so that each entry is allocated once.
    QHash<QString, qsizetype> counts;
    for (const QList<ResolvedLink> &links : std::as_const(m_outbound)) {
        for (const ResolvedLink &link : links) {
            if (link.target.tag == ResolvedLink::Target::Tag::page)
                ++counts[link.target.text];
        }
    }
    QHash<QString, QList<Inbound>> inbound;
    inbound.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        inbound[it.key()].reserve(it.value());
    for (auto it = m_outbound.cbegin(); it != m_outbound.cend(); ++it) {
        for (const ResolvedLink &link : it.value()) {
            // Same-document links have another tag and never get here, but a page that links to
            // itself by path does; linkingPages filters that out.
            if (link.target.tag == ResolvedLink::Target::Tag::page)
                inbound[link.target.text].append({it.key(), link});
        }
    }
    m_inbound = std::move(inbound);
}

QList<ResolvedLink> LinkIndex::brokenLinks(const QString &id) const
{
    QList<ResolvedLink> broken;
    // Reads the stored results, so a file that appeared or vanished since the page was last
    // resolved does not show.
    for (const ResolvedLink &link : m_outbound.value(pageKey(id))) {
        if (link.isBroken())
            broken.append(link);
    }
    return broken;
}

QList<HeadingSlugs::Anchor> LinkIndex::pageHeadings(const QString &id) const
{
    const auto facts = m_facts.constFind(pageKey(id));
    return facts == m_facts.cend() ? QList<HeadingSlugs::Anchor>{} : facts->headings;
}

QStringList LinkIndex::linkingPages(const QString &id) const
{
    const QString page = pageKey(id);
    QStringList sources;
    // The inbound table is keyed by the ids that links lead to, so an id found there as given is
    // preferred to the spelling of the facts.
    for (const Inbound &entry : m_inbound.value(m_inbound.contains(id) ? id : page)) {
        if (entry.source != page)
            sources.append(entry.source);
    }
    return sortedUnique(sources);
}

QStringList LinkIndex::pagesLinkingToFile(const QString &path) const
{
    const QString wanted = key(path);
    QStringList sources;
    for (auto it = m_outbound.cbegin(); it != m_outbound.cend(); ++it) {
        for (const ResolvedLink &link : it.value()) {
            // One matching link is enough to list the page. Missing targets do not count, even
            // with the same path.
            if (link.target.tag == ResolvedLink::Target::Tag::file && key(link.target.text) == wanted) {
                sources.append(it.key());
                break;
            }
        }
    }
    return sortedUnique(sources);
}

QSet<QString> LinkIndex::pagesLinkingIntoFolder(const QString &folderPath) const
{
    // The slash keeps "images" from matching "images-old/a.png", and it also leaves out a link to
    // the folder itself.
    const QString prefix = key(key(folderPath).toLower()) + QLatin1Char('/');
    QSet<QString> sources;
    for (auto it = m_outbound.cbegin(); it != m_outbound.cend(); ++it) {
        for (const ResolvedLink &link : it.value()) {
            const auto tag = link.target.tag;
            if ((tag == ResolvedLink::Target::Tag::file || tag == ResolvedLink::Target::Tag::missing)
                && key(key(link.target.text).toLower()).startsWith(prefix)) {
                sources.insert(it.key());
                break;
            }
        }
    }
    return sources;
}

QList<LinkIndex::Attachment> LinkIndex::attachments(const QString &id) const
{
    QList<Attachment> result;
    QSet<QString> seen;
    for (const ResolvedLink &link : m_outbound.value(pageKey(id))) {
        const auto tag = link.target.tag;
        if (tag != ResolvedLink::Target::Tag::file && tag != ResolvedLink::Target::Tag::missing)
            continue;
        const bool missing = tag == ResolvedLink::Target::Tag::missing;
        // A missing path ending in ".md", in any letter case, counts as a missing page and not as
        // an attachment. An existing file with that ending is kept.
        if (missing && link.target.text.toLower().endsWith(QLatin1String(".md")))
            continue;
        // Spellings with one canonical form count as one attachment, listed under the first
        // spelling met.
        if (seen.contains(key(link.target.text)))
            continue;
        seen.insert(key(link.target.text));
        result.append({link.target.text, missing});
    }
    return result;
}

QString LinkIndex::pageKey(const QString &id) const
{
    // The exact spelling goes first, so that two pages that differ only in normalisation each
    // reach their own tables. An id that nothing matches comes back unchanged, and lookups with it
    // then find nothing.
    if (m_facts.contains(id))
        return id;
    return m_spellings.value(key(id), id);
}

void LinkIndex::noteSpelling(const QString &id)
{
    // Of two spellings with one canonical form, the canonical one answers for both.
    const QString canonical = key(id);
    if (!m_spellings.contains(canonical) || id == canonical)
        m_spellings.insert(canonical, id);
}

} // namespace Tarvel
