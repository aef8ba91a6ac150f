/*
 * Compares each new set of window inputs with what the rows were last built from, and rebuilds
 * them only when something that shapes them differs. While a filter is set, the rows come from a
 * pruned copy of the tree, without the starred pages, and are all shown expanded. After an update,
 * the caller asks whether the expansion must be applied, expands the listed rows and reports back
 * what it applied. Row pointers are good only until the next rebuild.
 */
#include "Tarvel/Sidebar/SidebarOutlineState.h"

namespace Tarvel {

bool SidebarOutlineState::reloadIfChanged(const DocumentationTree &tree, const QList<TreeNode> &starred,
                                          bool showsFileNames, const std::function<void()> &aboutToRebuild)
{
    QStringList ids;
    ids.reserve(starred.size());
    for (const TreeNode &node : starred)
        ids.append(node.id);
    // Comparing starred ids is enough: the starred nodes are resolved in the tree, so a new title
    // already shows up as a changed tree.
    if (m_lastTree && *m_lastTree == tree && ids == m_lastStarred && showsFileNames == m_lastShowsFileNames)
        return false;
    m_lastShowsFileNames = showsFileNames;
    m_lastTree = tree;
    m_lastStarred = ids;
    SidebarRows rows(tree, starred, showsFileNames);
    // The new rows are complete by now, but m_rows still holds the old ones, so the callback can
    // still use item pointers it kept.
    if (aboutToRebuild)
        aboutToRebuild();
    m_rows = std::move(rows);
    m_appliedExpansion.reset();
    return true;
}

SidebarOutlineState::Update SidebarOutlineState::update(const SidebarInputs &inputs,
                                                        const std::function<void()> &aboutToRebuild)
{
    Update result;
    m_unavailableReason = inputs.unavailableReason;

    if (inputs.changedOnDisk != m_changedOnDisk) {
        // Pages in just one of the two sets: going from {a, b} to {b, c} repaints a and c.
        result.repaint = (m_changedOnDisk - inputs.changedOnDisk) + (inputs.changedOnDisk - m_changedOnDisk);
        m_changedOnDisk = inputs.changedOnDisk;
    }

    if (inputs.filter != m_filter) {
        const bool wasFiltered = m_filter.has_value();
        m_filter = inputs.filter;
        if (!m_filter) {
            m_filteredFrom.reset();
            if (wasFiltered) {
                m_appliedExpansion.reset();
                // Forces a rebuild below, even when the filter had matched every page and the
                // pruned tree equals the full one.
                m_lastTree.reset();
            }
        }
    }

    if (m_filter) {
        const bool same = m_filteredFrom && m_filteredFrom->filter == *m_filter
                          && m_filteredFrom->showsFileNames == inputs.showsFileNames
                          && m_filteredFrom->tree == inputs.tree;
        if (!same) {
            m_filteredFrom = FilteredFrom{inputs.tree, *m_filter, inputs.showsFileNames};
            // A changed query or match position must rebuild the rows even if it keeps the same
            // pages, which the tree comparison alone would not notice.
            m_lastTree.reset();
            QSet<QString> keep;
            keep.reserve(m_filter->matches.size());
            for (auto it = m_filter->matches.cbegin(); it != m_filter->matches.cend(); ++it)
                keep.insert(it.key());
            result.rebuilt = reloadIfChanged(filteredTree(inputs.tree, keep), {}, inputs.showsFileNames,
                                             aboutToRebuild);
        }
    } else {
        result.rebuilt = reloadIfChanged(inputs.tree, inputs.starred, inputs.showsFileNames, aboutToRebuild);
    }
    // New rows are drawn from scratch, so single repaints are pointless.
    if (result.rebuilt)
        result.repaint.clear();
    return result;
}

bool SidebarOutlineState::needsExpansion(const QSet<QString> &expanded) const
{
    return !m_filter && (!m_appliedExpansion || *m_appliedExpansion != expanded);
}

QList<const SidebarItem *> SidebarOutlineState::rowsToExpand(const QSet<QString> &expanded,
                                                              bool starredCollapsed) const
{
    QList<const SidebarItem *> result;
    const bool all = m_filter.has_value();
    auto visit = [&](auto &&self, const QList<SidebarItem *> &items) -> void {
        for (const SidebarItem *item : items) {
            // A section left out ends the descent: with "a/b" in the set but not "a", neither is
            // returned.
            if (!item->isExpandable())
                continue;
            if (all || expanded.contains(item->id)) {
                result.append(item);
                self(self, item->children);
            }
        }
    };
    for (const SidebarItem *group : m_rows.root()) {
        if (group == m_rows.starredGroup() && starredCollapsed && !all)
            continue;
        result.append(group);
        visit(visit, group->children);
    }
    return result;
}

} // namespace Tarvel
