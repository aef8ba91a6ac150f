#pragma once

#include "Workspace/DocumentationTree.h"
#include "Workspace/TreeNode.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace Tarvel {

// Ids of the rows that are not pages. They begin with NUL, which no page path holds.
namespace SidebarIDs {
QString pages();
QString starred();
QString starredRow(const QString &pageID);
} // namespace SidebarIDs

// One sidebar row; never changed after it is built. `node` is a copy of the tree
// node without its children (the children are rows of their own).
struct SidebarItem
{
    QString id;     // row identity
    QString pageID; // the page or section the row stands for; equals id except on starred rows
    bool isStarredRow = false;
    std::optional<TreeNode> node; // none on group rows
    QString title;
    bool isGroup = false;
    bool isHome = false;
    SidebarItem *parent = nullptr;
    QList<SidebarItem *> children;
    int row = 0; // index among the parent's children (or among the root rows)

    bool isSection() const { return node && node->kind == TreeNode::Kind::section; }
    // Group rows and sections other than starred rows can open.
    bool isExpandable() const { return isGroup || (!isStarredRow && isSection()); }
};

// The rows of one tree: the Starred group (when there are starred pages) and the
// Pages group, always last. Owns its items; move-only.
class SidebarRows
{
public:
    SidebarRows() = default;
    SidebarRows(const DocumentationTree &tree, const QList<TreeNode> &starred, bool showsFileNames);
    SidebarRows(SidebarRows &&) noexcept = default;
    SidebarRows &operator=(SidebarRows &&) noexcept = default;

    const QList<SidebarItem *> &root() const { return m_root; }
    // Every non-group row by its id; starred rows under their reserved id.
    SidebarItem *item(const QString &id) const { return m_items.value(id); }
    SidebarItem *pagesGroup() const { return m_root.isEmpty() ? nullptr : m_root.last(); }
    SidebarItem *starredGroup() const;
    qsizetype itemCount() const { return m_items.size(); }

    static QString displayTitle(const TreeNode &node, bool showsFileNames);

private:
    SidebarItem *make();
    SidebarItem *makeNodeItem(const TreeNode &node, bool showsFileNames);
    static void adopt(SidebarItem *parent, const QList<SidebarItem *> &children);

    std::vector<std::unique_ptr<SidebarItem>> m_storage;
    QList<SidebarItem *> m_root;
    QHash<QString, SidebarItem *> m_items;
};

// The nodes that stay for a filter: a node stays when its id is in `keep` or when one
// of its descendants stays; kept nodes carry only their kept children, in order.
QList<TreeNode> filterNodes(const QList<TreeNode> &nodes, const QSet<QString> &keep);
// A copy of the tree pruned to `keep`; the Home page stays only when it is kept.
DocumentationTree filteredTree(const DocumentationTree &tree, const QSet<QString> &keep);

} // namespace Tarvel
