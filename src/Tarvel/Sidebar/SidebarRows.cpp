/*
 * Turns a documentation tree and the starred pages into the linked items a sidebar view walks, and
 * prunes a tree down to the pages a filter keeps. The constructor builds Home and the tree's nodes
 * under a Pages group, and puts a flat Starred group before it when there are starred pages.
 * Storage owns the items, while the root, child, parent and lookup links are plain pointers into
 * it, so they live no longer than the rows.
 */
#include "Tarvel/Sidebar/SidebarRows.h"

#include <QCoreApplication>

namespace Tarvel {

namespace {

QString homeTitle()
{
    return QCoreApplication::translate("Tarvel::SidebarRows", "Home");
}

// Lets a row hold its node without a copy of the whole subtree. Fields are copied one by one, so
// one that is not listed here keeps its default in the rows and in filtered trees.
TreeNode withoutChildren(const TreeNode &node)
{
    TreeNode copy;
    copy.id = node.id;
    copy.kind = node.kind;
    copy.title = node.title;
    copy.fileURL = node.fileURL;
    copy.status = node.status;
    return copy;
}

} // namespace

QString SidebarIDs::pages()
{
    // The leading null character keeps group ids apart from page ids, even for a page called
    // "pages".
    return QString(QChar(0)) + QStringLiteral("pages");
}

QString SidebarIDs::starred()
{
    return QString(QChar(0)) + QStringLiteral("starred");
}

QString SidebarIDs::starredRow(const QString &pageID)
{
    // The prefix lets one page have two rows: "a/b.md" keeps its own id under Pages and has a
    // second one under Starred.
    return starred() + QLatin1Char('/') + pageID;
}

QString SidebarRows::displayTitle(const TreeNode &node, bool showsFileNames)
{
    if (!showsFileNames)
        return node.title;
    if (node.kind == TreeNode::Kind::section) {
        // Skipping empty parts makes both "guide/setup" and "guide/setup/" give "setup"; an id
        // with no parts falls back to the title.
        const QStringList parts = node.id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return parts.isEmpty() ? node.title : parts.last();
    }
    if (!node.fileURL)
        return node.title;
    const QString name = node.fileURL->fileName();
    return name.isEmpty() ? node.title : name;
}

SidebarItem *SidebarRows::make()
{
    m_storage.push_back(std::make_unique<SidebarItem>());
    // Each item is allocated on its own, so this pointer stays good when the storage grows.
    return m_storage.back().get();
}

// Sets both directions of the link together, so that a child's row is its position in the parent's
// list.
void SidebarRows::adopt(SidebarItem *parent, const QList<SidebarItem *> &children)
{
    parent->children = children;
    for (int i = 0; i < children.size(); ++i) {
        children[i]->parent = parent;
        children[i]->row = i;
    }
}

// Works from the leaves up: the children exist before their parent adopts them. The returned item
// has no parent until the caller adopts it in turn.
SidebarItem *SidebarRows::makeNodeItem(const TreeNode &node, bool showsFileNames)
{
    QList<SidebarItem *> children;
    children.reserve(node.children.size());
    for (const TreeNode &child : node.children)
        children.append(makeNodeItem(child, showsFileNames));
    SidebarItem *item = make();
    item->id = node.id;
    item->pageID = node.id;
    item->node = withoutChildren(node);
    item->title = displayTitle(node, showsFileNames);
    adopt(item, children);
    m_items.insert(item->id, item);
    return item;
}

SidebarRows::SidebarRows(const DocumentationTree &tree, const QList<TreeNode> &starred, bool showsFileNames)
{
    // Only a size estimate; a low one costs a reallocation but breaks no item pointer.
    m_storage.reserve(size_t(tree.pageCount()) + size_t(starred.size()) + 4);
    QList<SidebarItem *> pageRows;
    if (const auto &home = tree.home()) {
        SidebarItem *item = make();
        item->id = home->id;
        item->pageID = home->id;
        item->node = withoutChildren(*home);
        item->title = homeTitle();
        item->isHome = true;
        m_items.insert(item->id, item);
        // Home must stay first in the group, because computeDrop subtracts its row from the drop
        // index. Home is kept apart from the tree's children, so it is added here by hand.
        pageRows.append(item);
    }
    for (const TreeNode &node : tree.children())
        pageRows.append(makeNodeItem(node, showsFileNames));

    SidebarItem *pages = make();
    pages->id = SidebarIDs::pages();
    pages->pageID = pages->id;
    pages->title = QCoreApplication::translate("Tarvel::SidebarRows", "Pages");
    pages->isGroup = true;
    adopt(pages, pageRows);

    if (!starred.isEmpty()) {
        const std::optional<QString> homeID = tree.home() ? std::optional(tree.home()->id) : std::nullopt;
        QList<SidebarItem *> starredRows;
        for (const TreeNode &node : starred) {
            SidebarItem *item = make();
            item->id = SidebarIDs::starredRow(node.id);
            item->pageID = node.id;
            item->isStarredRow = true;
            item->node = withoutChildren(node);
            // Without a Home page, homeID is empty and equals no id, so no starred row is marked.
            item->isHome = homeID == node.id;
            item->title = item->isHome ? homeTitle() : displayTitle(node, showsFileNames);
            m_items.insert(item->id, item);
            starredRows.append(item);
        }
        SidebarItem *group = make();
        group->id = SidebarIDs::starred();
        group->pageID = group->id;
        group->title = QCoreApplication::translate("Tarvel::SidebarRows", "Starred");
        group->isGroup = true;
        adopt(group, starredRows);
        m_root.append(group);
    }
    // Pages comes last and is present even when it has no rows; starredGroup() relies on this
    // order.
    m_root.append(pages);
    for (int i = 0; i < m_root.size(); ++i)
        m_root[i]->row = i;
}

SidebarItem *SidebarRows::starredGroup() const
{
    // A single root row is Pages, so there is a Starred group only from two rows on.
    return m_root.size() > 1 ? m_root.first() : nullptr;
}

// A section survives for a kept descendant even if it is not kept itself: with "a/b" kept, "a"
// stays and holds only b. A kept section does not bring its other children along.
QList<TreeNode> filterNodes(const QList<TreeNode> &nodes, const QSet<QString> &keep)
{
    QList<TreeNode> kept;
    for (const TreeNode &node : nodes) {
        QList<TreeNode> children = filterNodes(node.children, keep);
        if (!keep.contains(node.id) && children.isEmpty())
            continue;
        TreeNode copy = withoutChildren(node);
        copy.children = std::move(children);
        kept.append(std::move(copy));
    }
    return kept;
}

DocumentationTree filteredTree(const DocumentationTree &tree, const QSet<QString> &keep)
{
    DocumentationTree copy = tree;
    copy.setChildren(filterNodes(tree.children(), keep));
    // Home is not among the children pruned above, so it needs its own check.
    if (tree.home() && !keep.contains(tree.home()->id))
        copy.setHome(std::nullopt);
    return copy;
}

} // namespace Tarvel
