/*
 * Makes small documentation trees for the sidebar tests and answers the page rules from them.
 * Tests nest page() and section() nodes and pass them to treeOf(), which roots them at /docs under
 * the title "Docs". The file URLs are only built from the ids, and whether a node has one is what
 * the rules go by: a section without a file counts as having no page.
 */
#pragma once

#include "Tarvel/Sidebar/SidebarPageRules.h"
#include "Workspace/DocumentationTree.h"

#include <QUrl>

namespace Tarvel::SidebarTest {

// An empty title is replaced by the whole id, folders included, so a page made from
// "guide/part/p.md" alone is titled exactly that.
inline TreeNode page(const QString &id, const QString &title = {})
{
    TreeNode node;
    node.id = id;
    node.kind = TreeNode::Kind::page;
    node.title = title.isEmpty() ? id : title;
    node.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/") + id);
    return node;
}

// Without ownPage the file URL stays unset. With it, the id "guide" gives /docs/guide/README.md.
inline TreeNode section(const QString &id, QList<TreeNode> children, bool ownPage = false,
                        const QString &title = {})
{
    TreeNode node;
    node.id = id;
    node.kind = TreeNode::Kind::section;
    node.title = title.isEmpty() ? id : title;
    if (ownPage)
        node.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/") + id + QStringLiteral("/README.md"));
    node.children = std::move(children);
    return node;
}

// Home is handed over apart from the children, so it takes no place in their order.
inline DocumentationTree treeOf(QList<TreeNode> children, std::optional<TreeNode> home = std::nullopt)
{
    return DocumentationTree(QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("Docs"), home, children);
}

// Page rules read from the tree alone, as the operations answer them for pages on disk.
class TreePageRules final : public SidebarPageRules
{
public:
    std::optional<Subject> subject(const QString &pageID, const DocumentationTree &tree) const override
    {
        const std::optional<TreeNode> node = tree.node(pageID);
        // Unknown ids and sections without a page give no subject, since there is no file to act
        // on.
        if (!node || !node->fileURL)
            return std::nullopt;
        Subject subject;
        subject.isHome = tree.home() && tree.home()->id == pageID;
        if (node->hasSectionPage())
            subject.folder = pageID;
        // The parent is the text before the last slash: "guide/setup.md" gives "guide". "notes.md"
        // has no slash, so its parent is empty, which stands for the top level.
        const qsizetype slash = pageID.lastIndexOf(QLatin1Char('/'));
        subject.parent = slash < 0 ? QString() : pageID.left(slash);
        return subject;
    }
    bool canHaveChildPages(const QString &pageID, const DocumentationTree &tree) const override
    {
        const std::optional<TreeNode> node = tree.node(pageID);
        // True for plain pages other than Home. Sections get false here even with a README.
        return node && node->kind == TreeNode::Kind::page && !(tree.home() && tree.home()->id == pageID);
    }
    QStringList folderOrder(const QString &folder, const DocumentationTree &tree) const override
    {
        QList<TreeNode> children = tree.children();
        // An empty folder means the top level, and an unknown one gives an empty list. Names are
        // the last part of each id, so "guide/deep" is listed as "deep"; Home is not among them.
        if (!folder.isEmpty()) {
            const std::optional<TreeNode> node = tree.node(folder);
            children = node ? node->children : QList<TreeNode>();
        }
        QStringList names;
        for (const TreeNode &child : children)
            names.append(child.id.mid(child.id.lastIndexOf(QLatin1Char('/')) + 1));
        return names;
    }
    std::optional<QString> pageUnavailableReason(const QString &pageID, const DocumentationTree &tree,
                                                 const QString &sectionText) const override
    {
        const std::optional<TreeNode> node = tree.node(pageID);
        if (!node)
            return QStringLiteral("no page");
        // The text for a section without a page comes from the caller, so each menu entry can word
        // its own reason.
        return node->fileURL ? std::nullopt : std::optional(sectionText);
    }
    std::optional<QString> sectionPageToggleUnavailableReason(const QString &pageID,
                                                              const DocumentationTree &tree) const override
    {
        return tree.node(pageID) && tree.node(pageID)->fileURL ? std::nullopt : std::optional(QStringLiteral("no"));
    }
    std::optional<QString> moveUnavailableReason(const QString &pageID, const DocumentationTree &tree) const override
    {
        const std::optional<TreeNode> node = tree.node(pageID);
        if (!node || !node->fileURL)
            return QStringLiteral("Only pages can be moved; this section has no page");
        if (tree.home() && tree.home()->id == pageID)
            return QStringLiteral("Home stays at the top of the documentation");
        return std::nullopt;
    }
};

} // namespace Tarvel::SidebarTest
