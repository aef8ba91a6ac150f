/*
 * Presents a SidebarView to assistive technologies as a tree interface with a flat list of row
 * interfaces. Once install has registered the factory, Qt obtains a TreeAccessible for a view, and
 * that object creates a RowAccessible when a row is first asked for and caches it by persistent
 * index. Child positions are not stored: they are counted by walking the view from its first row
 * with indexBelow, so they follow expansion and collapse. After a model reset the cached indexes
 * turn invalid, and the next row request clears them out.
 */
#include "Tarvel/Sidebar/View/SidebarAccessible.h"

#include "Tarvel/Sidebar/View/SidebarView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

namespace Tarvel::SidebarAccessible {

namespace {

// The rows on screen, top to bottom: every row whose ancestors are expanded.
QModelIndex rowAt(const SidebarView &view, int position)
{
    // The walk costs one step per row. A position past the last row ends on an invalid index,
    // which callers must expect.
    QModelIndex index = view.model() ? view.model()->index(0, 0) : QModelIndex();
    for (int at = 0; index.isValid() && at < position; ++at)
        index = view.indexBelow(index);
    return index;
}

// The inverse of rowAt. A row under a collapsed ancestor is not met by the walk and gives -1. The
// target must be in column 0, as the walked indexes are.
int positionOf(const SidebarView &view, const QModelIndex &target)
{
    int at = 0;
    for (QModelIndex index = view.model() ? view.model()->index(0, 0) : QModelIndex(); index.isValid();
         index = view.indexBelow(index), ++at) {
        if (index == target)
            return at;
    }
    return -1;
}

// One row as a client sees it. A client may hold on to it after the view is destroyed or the rows
// are reloaded, so it keeps a guarded pointer and a persistent index, and the methods that read
// the row check isValid first.
class RowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowAccessible(SidebarView *view, const QModelIndex &index)
        : m_view(view)
        , m_index(index)
    {}

    bool isValid() const override { return m_view && m_index.isValid(); }
    // A row has no QObject behind it, which is why TreeAccessible registers it by hand and finds
    // it again by id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_view ? m_view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    // Rows below a section are children of the tree interface, not of the section's row; nesting
    // shows only in the expandable and expanded states.
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            const QString text = m_index.data(Qt::AccessibleTextRole).toString();
            return text.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : text;
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect answers in viewport coordinates, while accessibility clients expect screen
        // coordinates.
        const QRect shown = m_view->visualRect(m_index);
        return QRect(m_view->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const Qt::ItemFlags flags = m_index.flags();
        state.selectable = flags.testFlag(Qt::ItemIsSelectable);
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
        state.focusable = true;
        state.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        // The sidebar model answers hasChildren by the kind of row, so a section without pages is
        // still reported as expandable.
        if (m_view->model()->hasChildren(m_index)) {
            state.expandable = true;
            state.expanded = m_view->isExpanded(m_index);
            state.collapsed = !state.expanded;
        }
        // Rows scrolled out of the viewport remain children of the tree and are only marked
        // invisible.
        state.invisible = !m_view->viewport()->rect().intersects(m_view->visualRect(m_index));
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the action part sits at another address than the
        // object itself, and the caller gets only a void pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (!isValid())
            return names;
        for (const SidebarView::AccessibilityAction &action : m_view->accessibilityActions(m_index))
            names.append(action.name);
        return names;
    }
    QString localizedActionName(const QString &name) const override { return name; }
    QString localizedActionDescription(const QString &name) const override { return name; }
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        // The actions are asked for again instead of being remembered from actionNames, so a name
        // that no longer applies to the row does nothing. The first action with the name runs and
        // ends the search.
        for (const SidebarView::AccessibilityAction &action : m_view->accessibilityActions(m_index)) {
            if (action.name == name) {
                action.perform();
                return;
            }
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<SidebarView> m_view;
    QPersistentModelIndex m_index;
};

// The interface of the whole view. It owns the registrations of its rows, while the view itself is
// reached through widget() on each call and may be gone by then.
class TreeAccessible final : public QAccessibleWidget
{
public:
    explicit TreeAccessible(SidebarView *view)
        : QAccessibleWidget(view, QAccessible::Tree)
    {}

    // Registered row interfaces belong to Qt's accessibility cache and would outlive the tree if
    // they were not deleted by id here.
    ~TreeAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Counts with the same walk as rowAt, so the valid child positions are exactly 0 to
    // childCount() - 1.
    int childCount() const override
    {
        int count = 0;
        if (const SidebarView *tree = view()) {
            for (QModelIndex index = tree->model() ? tree->model()->index(0, 0) : QModelIndex(); index.isValid();
                 index = tree->indexBelow(index))
                ++count;
        }
        return count;
    }

    QAccessibleInterface *child(int position) const override
    {
        const SidebarView *tree = view();
        return tree && position >= 0 ? rowInterface(rowAt(*tree, position)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const SidebarView *tree = view();
        if (!tree || !child)
            return -1;
        // The child arrives as a bare interface pointer, so it is compared with the cached rows to
        // recover its index. An interface that is not in the cache, or whose row is gone, gives
        // -1.
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key().isValid() ? positionOf(*tree, it.key()) : -1;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const SidebarView *tree = view();
        if (!tree)
            return nullptr;
        const QModelIndex index = tree->indexAt(tree->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? rowInterface(index.siblingAtColumn(0)) : nullptr;
    }

    // Gives a row only while the view itself has keyboard focus; the current row of an unfocused
    // sidebar is not reported.
    QAccessibleInterface *focusChild() const override
    {
        const SidebarView *tree = view();
        if (!tree || !tree->hasFocus() || !tree->currentIndex().isValid())
            return nullptr;
        return rowInterface(tree->currentIndex().siblingAtColumn(0));
    }

private:
    SidebarView *view() const { return qobject_cast<SidebarView *>(widget()); }

    // Returns the one interface of a row, creating it on first use. indexOfChild depends on a row
    // keeping the same interface for as long as its index is valid. The cache is mutable because
    // the const queries of the tree fill it.
    QAccessibleInterface *rowInterface(const QModelIndex &index) const
    {
        if (!index.isValid())
            return nullptr;
        // Rows that went with a reload leave the cache.
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (!it.key().isValid()) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = m_rows.erase(it);
            } else {
                ++it;
            }
        }
        const QPersistentModelIndex key(index);
        if (const auto found = m_rows.constFind(key); found != m_rows.cend())
            return QAccessible::accessibleInterface(*found);
        auto *row = new RowAccessible(view(), index);
        // Registering hands the new interface to Qt's cache; only its id is kept here, and the
        // destructor or the sweep above deletes it.
        m_rows.insert(key, QAccessible::registerAccessibleInterface(row));
        return row;
    }

    mutable QHash<QPersistentModelIndex, QAccessible::Id> m_rows;
};

} // namespace

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt offers the factory other classes of widgets too; null leaves those to the next factory.
    if (className != QLatin1String(SidebarView::staticMetaObject.className()))
        return nullptr;
    auto *view = qobject_cast<SidebarView *>(object);
    return view ? new TreeAccessible(view) : nullptr;
}

void install()
{
    // The static initializer runs once per process, so later calls do not add the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace Tarvel::SidebarAccessible
