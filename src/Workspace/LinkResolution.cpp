#include "Workspace/LinkIndex.h"

#include "MarkdownCore/LinkTarget.h"
#include "Platform/UnicodeText.h"

namespace Tarvel {

namespace {
QString key(const QString &text)
{
    return UnicodeText::canonical(text);
}
} // namespace

LinkIndex::Resolution LinkIndex::resolve(const QString &destination, const QString &sourceFile,
                                         const QString &sourceID) const
{
    const LinkTarget target = LinkTarget::classify(destination, sourceFile);
    switch (target.tag) {
    case LinkTarget::Tag::external:
        return {ResolvedLink::Target::external(target.destination), std::nullopt};
    case LinkTarget::Tag::outside:
        return {ResolvedLink::Target::outside(target.destination), ResolvedLink::Problem::outsideDocumentation()};
    case LinkTarget::Tag::sameDocument: {
        const QString anchor = target.anchor.value_or(QString());
        // The empty anchor of a same-page link names the top of the page.
        std::optional<ResolvedLink::Problem> problem;
        if (!anchor.isEmpty())
            problem = anchorProblem(pageKey(sourceID), anchor);
        return {ResolvedLink::Target::sameDocument(anchor), problem};
    }
    case LinkTarget::Tag::documentation:
        return resolveDocumentationPath(target.path, target.anchor);
    }
    return {ResolvedLink::Target::missing(target.path), ResolvedLink::Problem::missingFile()};
}

LinkIndex::Resolution LinkIndex::resolveDocumentationPath(const QString &path,
                                                          const std::optional<QString> &anchor) const
{
    const QString pathKey = key(path);
    std::optional<QString> pageID;
    // The file as spelled, else the page of its canonical spelling.
    if (const auto found = m_pageIDByFile.constFind(path); found != m_pageIDByFile.cend())
        pageID = found.value();
    else if (const auto canonical = m_pageIDByCanonicalFile.constFind(pathKey); canonical != m_pageIDByCanonicalFile.cend())
        pageID = canonical.value();
    else if (m_sectionsWithPage.contains(pathKey))
        pageID = path;
    if (pageID)
        return {ResolvedLink::Target::page(*pageID, anchor), anchorProblem(pageKey(*pageID), anchor)};

    if (m_sectionIDs.contains(pathKey))
        return {ResolvedLink::Target::section(path), std::nullopt};

    // On a case-sensitive file system a path that exists as written names that file,
    // even when a page differs from it only in letter case; the case variant is
    // reported only for a path that names nothing, so that following it can never
    // lead to another file than the one the link names.
    const std::optional<QString> variant = caseVariant(path);
    const bool exists = fileExists(path);
    if (variant && !exists)
        return {ResolvedLink::Target::missing(path), ResolvedLink::Problem::caseMismatch(*variant)};
    if (exists)
        return {ResolvedLink::Target::file(path), std::nullopt};
    return {ResolvedLink::Target::missing(path), ResolvedLink::Problem::missingFile()};
}

std::optional<ResolvedLink::Problem> LinkIndex::anchorProblem(const QString &pageKey,
                                                              const std::optional<QString> &anchor) const
{
    if (!anchor)
        return std::nullopt;
    const auto slugs = m_anchors.constFind(pageKey);
    // A page that was never read has no known anchors and reports none missing.
    if (slugs == m_anchors.cend() || slugs->contains(key(*anchor)))
        return std::nullopt;
    return ResolvedLink::Problem::missingAnchor(*anchor);
}

std::optional<QString> LinkIndex::caseVariant(const QString &path) const
{
    const QString pathKey = key(path);
    const auto found = m_pathsByLowercased.constFind(key(pathKey.toLower()));
    if (found == m_pathsByLowercased.cend())
        return std::nullopt;
    for (const QString &known : *found) {
        if (key(known) != pathKey)
            return known;
    }
    return std::nullopt;
}

std::ostream &operator<<(std::ostream &out, const LinkIndex::Resolution &resolution)
{
    out << resolution.target;
    if (resolution.problem)
        out << " problem " << *resolution.problem;
    return out;
}

} // namespace Tarvel
