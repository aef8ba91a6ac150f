/*
 * Gathers the title, location and file that the palettes show for a page. PalettePages turns the
 * tree's path-to-page table around once, in its constructor, and keeps a reference to the tree,
 * which must outlive it. Quick open gets its entries from a walk down the tree, recent pages from
 * a walk back through the window's history.
 */
#include "Tarvel/Palettes/PalettePages.h"

#include "Tarvel/PageArea/PageLocation.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QSet>

#include <functional>
#include <utility>

namespace Tarvel {

QString pageLocationText(const QString &pageID, const DocumentationTree &tree)
{
    QStringList titles;
    for (const QString &ancestor : pageAncestorIDs(pageID)) {
        // An ancestor without a node is left out of the location, not shown by its id.
        if (std::optional<TreeNode> node = tree.node(ancestor))
            titles << node->title;
    }
    return titles.isEmpty() ? tree.displayName() : titles.join(QStringLiteral(" › "));
}

PalettePages::PalettePages(const DocumentationTree &tree)
    : m_tree(tree)
{
    const DocumentationTree::FileTable table = tree.fileTable();
    // The table is unordered; the first file in path order names a page with several.
    QStringList paths = table.keys();
    // With "a.md" and "b.md" both naming one page, "a.md" comes first and is kept.
    paths.sort();
    for (const QString &path : std::as_const(paths)) {
        const QString id = table.value(path);
        if (!m_files.contains(id))
            m_files.insert(id, path);
    }
}

QString PalettePages::title(const QString &pageID) const
{
    // Tested before the node lookup, which could otherwise give Home its node's own title.
    if (m_tree.home() && m_tree.home()->id == pageID)
        return m_tree.displayName();
    if (std::optional<TreeNode> node = m_tree.node(pageID))
        return node->title;
    return m_files.value(pageID, pageID);
}

QList<QuickOpen::Entry> PalettePages::entries() const
{
    QList<QuickOpen::Entry> out;
    out.reserve(m_files.size());
    QSet<QString> listed;
    const auto add = [&](const TreeNode &node) {
        // A node without a file gets no entry, but the walk still goes on to its children. The set
        // keeps a page met twice, such as a Home that is also among the children, at its first
        // place.
        if (!node.fileURL || listed.contains(node.id) || !m_files.contains(node.id))
            return;
        listed.insert(node.id);
        out.append({node.id, title(node.id), pageLocationText(node.id, m_tree), m_files.value(node.id)});
    };
    std::function<void(const QList<TreeNode> &)> walk = [&](const QList<TreeNode> &nodes) {
        for (const TreeNode &node : nodes) {
            add(node);
            walk(node.children);
        }
    };
    if (m_tree.home())
        add(*m_tree.home());
    walk(m_tree.children());
    return out;
}

QList<RecentPage> recentPages(const WindowNavigation &navigation, const DocumentationTree &tree, int limit)
{
    QList<RecentPage> out;
    if (limit <= 0)
        return out;
    QSet<QString> seen;
    // Keeps the current page out even where the back stack holds it.
    if (navigation.selection())
        seen.insert(*navigation.selection());
    const PalettePages pages(tree);
    const QList<WindowNavigation::HistoryEntry> &back = navigation.backStack();
    // With a limit of 2, a stack of A, B, A, C (newest last) and C selected, C is skipped and the
    // result is A, B. Pages without a file do not count towards the limit.
    for (auto it = back.rbegin(); it != back.rend() && out.size() < limit; ++it) {
        if (seen.contains(it->page))
            continue;
        seen.insert(it->page);
        const QString file = pages.file(it->page);
        if (file.isEmpty())
            continue;
        out.append({it->page, pages.title(it->page), pageLocationText(it->page, tree), file});
    }
    return out;
}

} // namespace Tarvel
