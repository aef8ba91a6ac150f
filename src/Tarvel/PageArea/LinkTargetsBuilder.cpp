/*
 * Gathers what a link written on the current page can point to: other pages, headings, recent
 * pages and attachment files. The file table is sorted and the current page's path found first,
 * because the destinations of pages, headings and files are written relative to that path. One
 * pass over the sorted entries then fills pages and headings together. LinkSearch::prepare comes
 * last, once the lists are filled.
 */
#include "Tarvel/PageArea/LinkTargetsBuilder.h"

#include "Preview/Links/LinkSearch.h"

#include "FileOps/AttachmentPlanner.h"
#include "MarkdownCore/LinkTarget.h"
#include "Tarvel/PageArea/PageLocation.h"
#include "Workspace/LinkIndex.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Tarvel {

LinkTargets buildLinkTargets(const DocumentationTree &tree, const QString &currentPageID, const LinkIndex *linkIndex,
                             const QStringList &recent)
{
    LinkTargets targets;
    const DocumentationTree::FileTable table = tree.fileTable();
    QList<std::pair<QString, QString>> entries; // (path, id)
    entries.reserve(table.size());
    for (auto it = table.begin(); it != table.end(); ++it)
        entries.append({it.key(), it.value()});
    // Pairs compare by path first, so pages and headings come out in path order whatever order the
    // table gives.
    std::sort(entries.begin(), entries.end());

    // Destinations are written from the page's file; a page not in the table yet
    // writes them from its id.
    QString currentPath = currentPageID;
    for (const auto &[path, id] : entries) {
        if (id == currentPageID) {
            currentPath = path;
            break;
        }
    }

    for (const auto &[path, id] : entries) {
        QString title = id;
        QStringList sections;
        if (const std::optional<PageLocation> location = PageLocation::build(id, tree)) {
            title = location->title;
            for (const PageLocation::Crumb &crumb : location->breadcrumbs) {
                if (crumb.kind == PageLocation::Crumb::Kind::section)
                    sections.append(crumb.title);
            }
        }
        // Stays empty for the current page, so its own headings get a bare "#slug", while those of
        // another page get its relative path before the '#'.
        QString pageDestination;
        if (path != currentPath) {
            pageDestination = LinkTarget::relativeDestination(currentPath, path);
            targets.pages.append({id, title, sections.join(QStringLiteral(" › ")), pageDestination});
        }
        if (!linkIndex)
            continue;
        QList<HeadingSlugs::Anchor> kept = linkIndex->pageHeadings(id);
        // Dropped before the counting below, so the numbers cover only the headings that are
        // offered.
        kept.removeIf([](const HeadingSlugs::Anchor &anchor) { return anchor.level < 2 || anchor.slug.isEmpty(); });
        QHash<QString, int> counts;
        for (const HeadingSlugs::Anchor &anchor : kept)
            ++counts[anchor.text];
        // Headings with the same text are told apart by place and total: of two named "Usage", the
        // first gets 1 and 2, the second 2 and 2.
        QHash<QString, int> seen;
        for (const HeadingSlugs::Anchor &anchor : kept) {
            targets.headings.append({id, title, anchor.text, anchor.slug,
                                     pageDestination + QLatin1Char('#') + anchor.slug, ++seen[anchor.text],
                                     counts.value(anchor.text)});
        }
    }

    // Starting from the current page keeps it out of the recent list; a repeated id keeps its
    // first place, the newest.
    QSet<QString> taken{currentPageID};
    for (const QString &id : recent) {
        if (!taken.contains(id)) {
            taken.insert(id);
            targets.recent.append(id);
        }
    }

    const QString root = tree.rootURL().toLocalFile();
    if (!root.isEmpty()) {
        for (const AttachmentPlanner::File &file : AttachmentPlanner::attachmentFiles(root)) {
            targets.files.append({file.path, file.path.section(QLatin1Char('/'), -1),
                                  LinkTarget::relativeDestination(currentPath, file.path)});
        }
    }
    LinkSearch::prepare(targets);
    return targets;
}

} // namespace Tarvel
