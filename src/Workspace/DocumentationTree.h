#pragma once

#include "Workspace/TreeNode.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace Tarvel {

// The scanned form of one documentation folder: a plain value, copied freely between
// threads. Lookups by id and by file path are built on first use, at most once per
// Lookup, and are safe from any thread; copies share one Lookup until a copy writes
// `rootURL`, `home` or `children`, which gives that copy a new, empty one.
class DocumentationTree
{
public:
    // Relative file path, spelled as on disk (never normalised, so it opens the file)
    // -> node id as the node spells it.
    using FileTable = QHash<QString, QString>;

    DocumentationTree();
    DocumentationTree(const QUrl &rootURL, const QString &displayName,
                      const std::optional<TreeNode> &home, const QList<TreeNode> &children);

    const QUrl &rootURL() const { return m_rootURL; }
    const QString &displayName() const { return m_displayName; }
    const std::optional<TreeNode> &home() const { return m_home; }
    const QList<TreeNode> &children() const { return m_children; }

    void setRootURL(const QUrl &rootURL);
    void setDisplayName(const QString &displayName); // keeps the built lookups
    void setHome(const std::optional<TreeNode> &home);
    void setChildren(const QList<TreeNode> &children);

    // A copy of the first node in pre-order (Home first) whose id is `id` exactly,
    // else of the first whose id is canonically equal to it.
    std::optional<TreeNode> node(const QString &id) const;
    int pageCount() const;
    // Built once per Lookup; of several nodes whose files give one path the last in
    // pre-order wins.
    FileTable fileTable() const;
    FileTable makeFileTable() const;

    // Compares displayName, home, rootURL and children; the lookups never count.
    friend bool operator==(const DocumentationTree &, const DocumentationTree &);

private:
    struct Lookup;

    QUrl m_rootURL;
    QString m_displayName;
    std::optional<TreeNode> m_home;
    QList<TreeNode> m_children;
    std::shared_ptr<Lookup> m_lookup;
};

} // namespace Tarvel
