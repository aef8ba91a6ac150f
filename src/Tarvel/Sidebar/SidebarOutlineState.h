#pragma once

#include "Search/SearchHit.h"
#include "Tarvel/Sidebar/SidebarRows.h"
#include "Workspace/DocumentationTree.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace Tarvel {

// The page filter: the typed query and every matching page with where it matches.
struct SidebarFilter
{
    QString query;
    QHash<QString, FilterMatch> matches;
    friend bool operator==(const SidebarFilter &, const SidebarFilter &) = default;
};

// What the window shows in its sidebar.
struct SidebarInputs
{
    DocumentationTree tree;
    QList<TreeNode> starred; // resolved in `tree`, in starred order
    bool showsFileNames = false;
    QSet<QString> changedOnDisk; // pages whose open document conflicts with its file
    std::optional<SidebarFilter> filter;
    std::optional<QString> unavailableReason;
};

// The sidebar's rows and the rules for when they are rebuilt, without any view: the
// rows are rebuilt only when the tree, the starred ids or the file-name setting
// change (or the filter, in the filtered mode); a change of the conflict set names
// the pages whose rows need repainting. Main thread.
class SidebarOutlineState
{
public:
    struct Update
    {
        bool rebuilt = false;
        // Pages whose conflict mark changed; their page and starred rows need repainting.
        QSet<QString> repaint;
    };

    // `aboutToRebuild` runs right before the rows are replaced.
    Update update(const SidebarInputs &inputs, const std::function<void()> &aboutToRebuild = {});

    const SidebarRows &rows() const { return m_rows; }
    // The tree the rows were last built from: the pruned copy while a filter is shown.
    const std::optional<DocumentationTree> &lastTree() const { return m_lastTree; }
    bool isFiltered() const { return m_filter.has_value(); }
    const std::optional<SidebarFilter> &filter() const { return m_filter; }
    const QSet<QString> &changedOnDisk() const { return m_changedOnDisk; }
    const std::optional<QString> &unavailableReason() const { return m_unavailableReason; }

    // True when the window's `expanded` must be (re)applied to the rows: after a
    // rebuild in the normal mode, or when it differs from what was last applied.
    bool needsExpansion(const QSet<QString> &expanded) const;
    void expansionApplied(const QSet<QString> &expanded) { m_appliedExpansion = expanded; }

    // Rows to show expanded, parents first. Normal mode: the groups (Starred unless
    // collapsed) and the sections in `expanded` whose parents are expanded too.
    // Filtered mode: every row that can expand.
    QList<const SidebarItem *> rowsToExpand(const QSet<QString> &expanded, bool starredCollapsed) const;

private:
    bool reloadIfChanged(const DocumentationTree &tree, const QList<TreeNode> &starred, bool showsFileNames,
                         const std::function<void()> &aboutToRebuild);

    SidebarRows m_rows;
    std::optional<DocumentationTree> m_lastTree;
    QStringList m_lastStarred;
    bool m_lastShowsFileNames = false;
    std::optional<QSet<QString>> m_appliedExpansion;
    std::optional<SidebarFilter> m_filter;
    struct FilteredFrom
    {
        DocumentationTree tree;
        SidebarFilter filter;
        bool showsFileNames = false;
    };
    std::optional<FilteredFrom> m_filteredFrom;
    QSet<QString> m_changedOnDisk;
    std::optional<QString> m_unavailableReason;
};

} // namespace Tarvel
