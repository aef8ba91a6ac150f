/*
 * Answers lookups on a scanned tree of nodes: by id, by relative file path, and the number of
 * pages. The two lookup tables are filled on first use by a pre-order walk over Home and then the
 * children, and sit in a Lookup block that copies of the tree share. The block's mutex covers both
 * building and reading, so callers that arrive together wait for one build instead of repeating
 * it. Setters that alter what the tables are built from attach a new block and leave the old one
 * to the copies that still use it.
 */
#include "Workspace/DocumentationTree.h"

#include "Platform/UnicodeText.h"

#include <QDir>

#include <mutex>

namespace Tarvel {

struct DocumentationTree::Lookup
{
    std::mutex lock;
    // An empty optional means not built yet, unlike a built table without entries. Both node
    // tables are stored together, so node() tests just this one.
    std::optional<QHash<QString, TreeNode>> nodes;          // by id exactly as spelled
    std::optional<QHash<QString, TreeNode>> canonicalNodes; // by the id's canonical spelling
    std::optional<FileTable> files;
};

namespace {

template<typename Visit>
void walkPreOrder(const TreeNode &node, const Visit &visit)
{
    // Iterative so that deep trees cannot exhaust the stack.
    QList<const TreeNode *> stack{&node};
    while (!stack.isEmpty()) {
        const TreeNode *current = stack.takeLast();
        visit(*current);
        // Pushed in reverse because takeLast pops the newest: for children A and B the stack holds
        // B, A, so A and its whole subtree are visited before B.
        for (auto it = current->children.crbegin(); it != current->children.crend(); ++it)
            stack.append(&*it);
    }
}

// The slash makes prefix tests end at a component border: "/docs/" does not match
// "/docs-old/a.md", while "/docs" would.
QString withTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

DocumentationTree::DocumentationTree() : m_lookup(std::make_shared<Lookup>()) {}

DocumentationTree::DocumentationTree(const QUrl &rootURL, const QString &displayName,
                                     const std::optional<TreeNode> &home,
                                     const QList<TreeNode> &children)
    : m_rootURL(rootURL)
    , m_displayName(displayName)
    , m_home(home)
    , m_children(children)
    , m_lookup(std::make_shared<Lookup>())
{
}

void DocumentationTree::setRootURL(const QUrl &rootURL)
{
    m_rootURL = rootURL;
    m_lookup = std::make_shared<Lookup>();
}

void DocumentationTree::setDisplayName(const QString &displayName)
{
    m_displayName = displayName;
}

void DocumentationTree::setHome(const std::optional<TreeNode> &home)
{
    m_home = home;
    m_lookup = std::make_shared<Lookup>();
}

void DocumentationTree::setChildren(const QList<TreeNode> &children)
{
    m_children = children;
    m_lookup = std::make_shared<Lookup>();
}

std::optional<TreeNode> DocumentationTree::node(const QString &id) const
{
    std::lock_guard guard(m_lookup->lock);
    if (!m_lookup->nodes) {
        QHash<QString, TreeNode> exact;
        QHash<QString, TreeNode> canonical;
        const auto enter = [&](const TreeNode &node) {
            // The first node in pre-order keeps the key; a plain insert would let a later
            // duplicate replace it.
            if (!exact.contains(node.id))
                exact.insert(node.id, node);
            const QString key = UnicodeText::canonical(node.id);
            if (!canonical.contains(key))
                canonical.insert(key, node);
        };
        if (m_home)
            walkPreOrder(*m_home, enter);
        for (const TreeNode &child : m_children)
            walkPreOrder(child, enter);
        m_lookup->nodes = std::move(exact);
        m_lookup->canonicalNodes = std::move(canonical);
    }
    // Two files whose names differ only in normalisation are two nodes: the id as
    // spelled wins over a canonically equal one.
    if (const auto found = m_lookup->nodes->constFind(id); found != m_lookup->nodes->cend())
        return *found;
    const auto found = m_lookup->canonicalNodes->constFind(UnicodeText::canonical(id));
    if (found == m_lookup->canonicalNodes->cend())
        return std::nullopt;
    return *found;
}

// Home counts as one page whatever its own children are; the rest is summed afresh on each call.
int DocumentationTree::pageCount() const
{
    int count = m_home ? 1 : 0;
    for (const TreeNode &child : m_children)
        count += child.pageCount();
    return count;
}

DocumentationTree::FileTable DocumentationTree::fileTable() const
{
    std::lock_guard guard(m_lookup->lock);
    if (!m_lookup->files)
        m_lookup->files = makeFileTable();
    return *m_lookup->files;
}

DocumentationTree::FileTable DocumentationTree::makeFileTable() const
{
    // Keys keep the spelling on disk: they name the files that readers open.
    const QString rootPrefix = withTrailingSlash(m_rootURL.toLocalFile());
    std::optional<QString> standardRootPrefix; // computed when a node first needs it
    FileTable table;

    const auto handle = [&](const TreeNode &node) {
        if (!node.fileURL)
            return;
        const QString path = node.fileURL->toLocalFile();
        QString key;
        // A path spelled below the root needs no cleaning: with root "/docs", "/docs/a/b.md" gives
        // "a/b.md". Dot components would stay in the key or lead out of the root, so such paths
        // take the slower branch.
        if (path.startsWith(rootPrefix) && !path.contains(QLatin1String("/../"))
            && !path.contains(QLatin1String("/./"))) {
            key = path.mid(rootPrefix.size());
        } else {
            if (!standardRootPrefix) {
                standardRootPrefix = withTrailingSlash(QDir::cleanPath(m_rootURL.toLocalFile()));
            }
            const QString standardPath = QDir::cleanPath(path);
            // "/docs/../x.md" cleans to "/x.md", lies outside the root and gets no entry.
            if (!standardPath.startsWith(*standardRootPrefix))
                return;
            key = standardPath.mid(standardRootPrefix->size());
        }
        table.insert(key, node.id);
    };
    if (m_home)
        walkPreOrder(*m_home, handle);
    for (const TreeNode &child : m_children)
        walkPreOrder(child, handle);
    return table;
}

bool operator==(const DocumentationTree &a, const DocumentationTree &b)
{
    return UnicodeText::same(a.m_displayName, b.m_displayName) && a.m_home == b.m_home
        && a.m_rootURL == b.m_rootURL && a.m_children == b.m_children;
}

} // namespace Tarvel
