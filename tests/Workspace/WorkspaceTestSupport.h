/*
 * Gives GoogleTest readable text for failed comparisons of strings, nodes and trees, and builds
 * files and folders on disk for workspace tests. The tree printer hands its home and its children
 * to the node printer, which recurses through descendants.
 */
#pragma once

#include "Workspace/DocumentationTree.h"
#include "Workspace/TreeNode.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <ostream>

// Sits in the global namespace beside QString, because GoogleTest finds PrintTo by
// argument-dependent lookup.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace Tarvel {

inline void PrintTo(const TreeNode &node, std::ostream *os)
{
    *os << (node.kind == TreeNode::Kind::page ? "page " : "section ") << node.id.toStdString()
        << " \"" << node.title.toStdString() << "\"";
    if (node.fileURL)
        *os << " <" << node.fileURL->toLocalFile().toStdString() << ">";
    if (node.status.unreadable)
        *os << " unreadable(" << node.status.unreadable->message.toStdString() << ")";
    if (!node.children.isEmpty()) {
        *os << " [";
        // Depth-first; the separator follows the last child too, so a section with one page prints
        // as section a "A" [page b "B"; ].
        for (const TreeNode &child : node.children) {
            PrintTo(child, os);
            *os << "; ";
        }
        *os << "]";
    }
}

inline void PrintTo(const DocumentationTree &tree, std::ostream *os)
{
    *os << "tree \"" << tree.displayName().toStdString() << "\" home ";
    if (tree.home())
        PrintTo(*tree.home(), os);
    else
        *os << "none";
    *os << " [";
    for (const TreeNode &child : tree.children()) {
        PrintTo(child, os);
        *os << "; ";
    }
    *os << "]";
}

namespace WorkspaceTest {

// Writes bytes to root/relativePath, making the folders on the way.
inline void writeFile(const QString &root, const QString &relativePath, const QByteArray &bytes)
{
    const QString path = root + QLatin1Char('/') + relativePath;
    // Opening a file doesn't create its parent folders; for docs/a.md this makes root/docs first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate means a second write to the same path replaces the earlier bytes.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline void makeFolder(const QString &root, const QString &relativePath)
{
    QDir().mkpath(root + QLatin1Char('/') + relativePath);
}

} // namespace WorkspaceTest
} // namespace Tarvel
