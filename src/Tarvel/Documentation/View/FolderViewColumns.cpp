/*
 * Builds the plain sidebar tree and the read-only text column of a documentation window. The tree
 * is refilled from the folder on treeChanged; choosing or expanding a row goes to the navigation
 * object, whose signals in turn set the current row and the open sections. Both directions work on
 * one view, so the flag m_applying mutes the tree's own handlers while code, not the user, is
 * changing it. The text column shares ownership of the page's document and copies its bytes into
 * the editor again on bytesChanged.
 */
#include "Tarvel/Documentation/View/FolderViewColumns.h"

#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTreeView>

namespace Tarvel {

namespace {

constexpr int pageIDRole = Qt::UserRole + 1;

void addNodes(QStandardItem *parent, const QList<TreeNode> &nodes)
{
    for (const TreeNode &node : nodes) {
        auto *item = new QStandardItem(node.title);
        item->setEditable(false);
        // The id travels with the row under a role of its own, so rows are found and reported by
        // id and two pages may share a title.
        item->setData(node.id, pageIDRole);
        // A section without a page of its own only groups its children.
        item->setSelectable(node.fileURL.has_value());
        addNodes(item, node.children);
        parent->appendRow(item);
    }
}

// Searches depth first, testing a row before its children, and returns an invalid index when no
// row carries the id.
QModelIndex findItem(const QStandardItemModel &model, const QModelIndex &parent, const QString &id)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data(pageIDRole).toString() == id)
            return index;
        if (QModelIndex found = findItem(model, index, id); found.isValid())
            return found;
    }
    return {};
}

// The folder's pages as a tree; choosing a row opens its page, and the row of the
// selected page follows the navigation, with its sections expanded.
class PageTree final : public QTreeView
{
public:
    PageTree(OpenFolder &folder, WindowNavigation &navigation, QWidget *parent)
        : QTreeView(parent)
        , m_folder(&folder)
        , m_navigation(&navigation)
    {
        setObjectName(QStringLiteral("sidebarTree"));
        setHeaderHidden(true);
        setModel(&m_model);
        setSelectionMode(QAbstractItemView::SingleSelection);
        connect(&folder, &OpenFolder::treeChanged, this, &PageTree::rebuild);
        connect(&navigation, &WindowNavigation::selectionChanged, this, &PageTree::followSelection);
        connect(&navigation, &WindowNavigation::expandedChanged, this, &PageTree::followExpansion);
        connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) { setSectionExpanded(index, true); });
        connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) { setSectionExpanded(index, false); });
        rebuild();
    }

private:
    void rebuild()
    {
        // Muted while the rows are swapped, so that a passing change of the current row or of a
        // section is not sent to the navigation as the user's choice.
        m_applying = true;
        m_model.clear();
        const DocumentationTree &tree = m_folder->tree();
        if (tree.home())
            addNodes(m_model.invisibleRootItem(), {*tree.home()});
        addNodes(m_model.invisibleRootItem(), tree.children());
        // Dropping the earlier connection keeps a single handler however often the tree is
        // rebuilt. On the first run the handle is empty and disconnect does nothing.
        disconnect(m_selectionConnection);
        m_selectionConnection = connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                                        [this](const QModelIndex &current) { chosen(current); });
        // The flag is a plain bool, not a counter, and both follow methods clear it when they end,
        // so they run after this block and not inside it. Expansion goes first: making a row
        // current can scroll to it and open its ancestors, which applying the stored set
        // afterwards could close again.
        m_applying = false;
        followExpansion();
        followSelection();
    }

    void chosen(const QModelIndex &index)
    {
        // A section without a page can still become the current row, for which there is nothing to
        // open.
        if (m_applying || !index.isValid() || !(index.flags() & Qt::ItemIsSelectable))
            return;
        m_navigation->navigate(index.data(pageIDRole).toString());
    }

    void setSectionExpanded(const QModelIndex &index, bool expanded)
    {
        if (m_applying)
            return;
        // Edits a copy and hands the whole set back. If that raises expandedChanged,
        // followExpansion applies the set with the handlers muted, so the call does not come back
        // here.
        QSet<QString> sections = m_navigation->expanded();
        const QString id = index.data(pageIDRole).toString();
        if (expanded)
            sections.insert(id);
        else
            sections.remove(id);
        m_navigation->setExpanded(sections);
    }

    void followExpansion()
    {
        m_applying = true;
        const QSet<QString> &sections = m_navigation->expanded();
        // Held in a std::function because the lambda calls itself for nested sections.
        std::function<void(const QModelIndex &)> apply = [&](const QModelIndex &parent) {
            for (int row = 0; row < m_model.rowCount(parent); ++row) {
                const QModelIndex index = m_model.index(row, 0, parent);
                if (m_model.hasChildren(index)) {
                    // Works both ways: a section missing from the set is collapsed, not left as it
                    // was. With the set {a}, section a opens and its sibling b closes.
                    setExpanded(index, sections.contains(index.data(pageIDRole).toString()));
                    apply(index);
                }
            }
        };
        apply({});
        m_applying = false;
    }

    void followSelection()
    {
        m_applying = true;
        const std::optional<QString> &page = m_navigation->selection();
        // No selection and a page that is not in the tree both give an invalid index, and then no
        // row stays highlighted.
        const QModelIndex index = page ? findItem(m_model, {}, *page) : QModelIndex();
        if (index.isValid())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        else
            selectionModel()->clearSelection();
        m_applying = false;
    }

    QPointer<OpenFolder> m_folder;
    QPointer<WindowNavigation> m_navigation;
    QStandardItemModel m_model;
    QMetaObject::Connection m_selectionConnection;
    bool m_applying = false;
};

// The page's Markdown text, read only, kept in step with its document.
class PlainPageArea final : public PageAreaColumn
{
public:
    explicit PlainPageArea(QWidget *parent)
        : m_text(new QPlainTextEdit(parent))
    {
        m_text->setObjectName(QStringLiteral("pageText"));
        m_text->setReadOnly(true);
    }

    // The editor belongs to its parent widget and may outlive this column, while the connected
    // lambda captures this. Without the disconnect, a later bytesChanged could call into a
    // destroyed column.
    ~PlainPageArea() override { QObject::disconnect(m_bytesConnection); }

    QWidget *widget() override { return m_text; }

    void showPage(std::shared_ptr<PageDocument> document) override
    {
        // The old document may live on through other owners, so its signal is cut before the
        // pointer is replaced; otherwise its changes would still trigger a redraw here.
        QObject::disconnect(m_bytesConnection);
        m_document = std::move(document);
        if (!m_document) {
            showNoPage();
            return;
        }
        m_bytesConnection = QObject::connect(m_document.get(), &PageDocument::bytesChanged, m_text,
                                             [this] { showBytes(); });
        // The signal reports later changes, so the present bytes have to be shown once by hand.
        showBytes();
    }

    void showNoPage() override
    {
        QObject::disconnect(m_bytesConnection);
        m_document.reset();
        m_text->clear();
    }

private:
    // Needs a document, which showPage ensures before connecting or calling. The whole text is
    // replaced, and bytes that are not valid UTF-8 appear as replacement characters on screen
    // without touching the document.
    void showBytes() { m_text->setPlainText(QString::fromUtf8(m_document->bytes())); }

    // The parent widget can delete the editor first; the pointer then becomes null instead of
    // dangling.
    QPointer<QPlainTextEdit> m_text;
    std::shared_ptr<PageDocument> m_document;
    QMetaObject::Connection m_bytesConnection;
};

} // namespace

QWidget *PlainFolderViewColumns::makeSidebar(OpenFolder &folder, WindowNavigation &navigation, WindowPresentation &,
                                             QWidget *parent)
{
    return new PageTree(folder, navigation, parent);
}

std::unique_ptr<PageAreaColumn> PlainFolderViewColumns::makePageArea(OpenFolder &, WindowNavigation &,
                                                                     WindowPresentation &, QWidget *parent)
{
    return std::make_unique<PlainPageArea>(parent);
}

} // namespace Tarvel
