/*
 * Decides whether a dragged sidebar row may land where it is held, and turns that spot into a
 * destination folder and index. The target row gives the folder first, then a section is kept out
 * of its own subtree, and last the index is corrected or a move that changes nothing is refused.
 * An empty result means refusal.
 */
#include "Tarvel/Sidebar/SidebarDrop.h"

#include "Platform/RelativePaths.h"
#include "Tarvel/Sidebar/SidebarPageRules.h"
#include "Tarvel/Sidebar/SidebarRows.h"
#include "Workspace/DocumentationTree.h"

#include <algorithm>

namespace Tarvel {

namespace {

QString withoutExtension(const QString &pageID)
{
    // A dot that starts the name is no extension: "a/n.md" gives "a/n", while "a/.md" stays whole.
    const qsizetype slash = pageID.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = pageID.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? pageID.left(dot) : pageID;
}

} // namespace

std::optional<SidebarDrop> SidebarDragging::computeDrop(const QString &page, const SidebarItem *target,
                                                        int childIndex, bool copy, const DocumentationTree &tree,
                                                        const SidebarPageRules &rules)
{
    const std::optional<SidebarPageRules::Subject> subject = rules.subject(page, tree);
    if (!subject || subject->isHome)
        return std::nullopt;
    if (!target || target->isStarredRow || target->id == SidebarIDs::starred() || target->pageID == page)
        return std::nullopt;

    QString folder;
    std::optional<QString> converting;
    std::optional<int> index; // none: onto the row
    if (target->id == SidebarIDs::pages()) {
        // Home's row comes before the tree's own children, so with Home present child index 3
        // becomes 2, and both 0 and 1 become 0.
        if (childIndex >= 0)
            index = std::max(0, childIndex - (tree.home() ? 1 : 0));
    } else {
        if (target->isHome)
            return std::nullopt;
        if (!target->node || target->node->kind == TreeNode::Kind::page) {
            if (childIndex != -1 || !rules.canHaveChildPages(target->pageID, tree))
                return std::nullopt;
            folder = withoutExtension(target->pageID);
            converting = target->pageID;
        } else {
            folder = target->pageID;
            if (childIndex >= 0)
                index = childIndex;
        }
    }

    // The added slash keeps "guide" from also ruling out a drop into "guide-old".
    if (subject->folder
        && (folder == *subject->folder || folder.startsWith(*subject->folder + QLatin1Char('/'))))
        return std::nullopt;

    if (index) {
        if (!copy && folder == subject->parent) {
            const QStringList order = rules.folderOrder(folder, tree);
            const qsizetype position = order.indexOf(RelativePaths::lastComponent(subject->folder.value_or(page)));
            if (position < 0)
                return std::nullopt;
            // In a, b, c, d, moving b to child index 3 gives 2 once b is taken out; 1 and 2 both
            // give 1, its present place, and are refused.
            int adjusted = *index;
            if (position < adjusted)
                --adjusted;
            if (adjusted == position)
                return std::nullopt;
            index = adjusted;
        }
        return SidebarDrop{page, folder, index, copy, std::nullopt};
    }
    if (!copy && !converting && folder == subject->parent)
        return std::nullopt;
    return SidebarDrop{page, folder, std::nullopt, copy, converting};
}

} // namespace Tarvel
