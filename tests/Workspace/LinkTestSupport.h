/*
 * Gives link tests a real documentation folder on disk together with its scanned tree and link
 * index. The constructor writes the files and scans them; the tree then stays fixed until rescan()
 * is called, while index() reads page bytes afresh through the file URLs in that tree. A test that
 * moves files therefore has to rescan before it asks for a new index.
 */
#pragma once

#include "Workspace/LinkIndex.h"
#include "Workspace/TreeScanner.h"

#include "WorkspaceTestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Tarvel::WorkspaceTest {

// Writes the pages and files of `files` (relative path -> bytes; a path ending in "/"
// is a folder) under a fresh temporary folder and scans it.
class LinkFolder
{
public:
    explicit LinkFolder(const QList<std::pair<QString, QByteArray>> &files)
    {
        for (const auto &[path, bytes] : files) {
            if (path.endsWith(QLatin1Char('/')))
                makeFolder(root(), path);
            else
                writeFile(root(), path, bytes);
        }
        rescan();
    }

    QString root() const { return m_dir.path(); }
    const DocumentationTree &tree() const { return m_tree; }

    // A failed scan keeps the previous tree and records a non-fatal failure, because a fatal
    // assertion cannot be used in the constructor that calls this.
    void rescan()
    {
        const TreeScanner::ScanResult result = TreeScanner().scan(QUrl::fromLocalFile(root()));
        if (const auto *tree = std::get_if<DocumentationTree>(&result))
            m_tree = *tree;
        else
            ADD_FAILURE() << "scan failed";
    }

    LinkIndex::FileExists fileExists() const
    {
        const QString rootPath = root();
        // The root is captured by value, so the function does not refer back to this object.
        return [rootPath](const QString &path) { return QFileInfo::exists(rootPath + QLatin1Char('/') + path); };
    }

    // The bytes of every page of the tree, keyed by page id.
    QHash<QString, QByteArray> pageSources() const
    {
        QHash<QString, QByteArray> sources;
        // The lambda receives itself as an argument in order to recurse, which also requires the
        // explicit return type.
        const auto add = [&sources](const TreeNode &node, const auto &self) -> void {
            // A node without a file adds no entry, but its children are still visited.
            if (node.fileURL) {
                QFile file(node.fileURL->toLocalFile());
                if (file.open(QIODevice::ReadOnly))
                    sources.insert(node.id, file.readAll());
            }
            for (const TreeNode &child : node.children)
                self(child, self);
        };
        // The home page is held apart from the children and needs its own visit.
        if (m_tree.home())
            add(*m_tree.home(), add);
        for (const TreeNode &child : m_tree.children())
            add(child, add);
        return sources;
    }

    LinkIndex index() const { return LinkIndex::make(m_tree, pageSources(), fileExists()); }

private:
    // Deletes the folder and its contents when the object is destroyed.
    QTemporaryDir m_dir;
    DocumentationTree m_tree;
};

} // namespace Tarvel::WorkspaceTest
