/*
 * Offers the rows held by the outline state to Qt's views as an item model. An index carries a
 * pointer to its SidebarItem, so parent, children and data are read straight from the item. New
 * inputs enter through setInputs, which turns the state's answer into a model reset or into
 * repaints of single rows. Dragging goes the other way: mimeData writes a page id, dropFor works
 * out what dropping it would mean, and dropMimeData hands the result to the drop callback without
 * touching the rows.
 */
#include "Tarvel/Sidebar/View/SidebarModel.h"

#include "Tarvel/Sidebar/SidebarDrop.h"
#include "Tarvel/Sidebar/SidebarPageRules.h"

#include <QIcon>
#include <QMimeData>

namespace Tarvel {

namespace {

// The order of the tests matters: Home is recognized before its kind is looked at, and the second
// test also covers rows without a node, so that the lines after it may read the node.
QIcon rowIcon(const SidebarItem &item)
{
    if (item.isHome)
        return QIcon::fromTheme(QStringLiteral("go-home"));
    if (!item.node || item.node->kind == TreeNode::Kind::page)
        return QIcon::fromTheme(QStringLiteral("text-x-generic"));
    if (item.node->hasSectionPage())
        return QIcon::fromTheme(QStringLiteral("folder-documents"), QIcon::fromTheme(QStringLiteral("folder")));
    return QIcon::fromTheme(QStringLiteral("folder"));
}

bool unreadable(const SidebarItem &item)
{
    return item.node && !item.node->status.isOk();
}

} // namespace

SidebarModel::SidebarModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

SidebarOutlineState::Update SidebarModel::setInputs(const SidebarInputs &inputs)
{
    bool resetting = false;
    // The state is given the start of the reset as a callback, so it can open one from inside its
    // update. The flag makes sure endResetModel is called only after a matching beginResetModel.
    SidebarOutlineState::Update update = m_state.update(inputs, [&] {
        beginResetModel();
        resetting = true;
    });
    if (resetting)
        endResetModel();
    for (const QString &page : std::as_const(update.repaint)) {
        // A page can have two rows, its own and its starred one. An id without a row gives an
        // invalid index and is skipped.
        for (const QString &id : {page, SidebarIDs::starredRow(page)}) {
            const QModelIndex index = indexOfID(id);
            if (index.isValid())
                Q_EMIT dataChanged(index, index);
        }
    }
    return update;
}

// The pointer is valid only as long as the rows it came from, so a plain index must not be kept
// across a reset; persistent indexes are invalidated by it.
const SidebarItem *SidebarModel::itemAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<const SidebarItem *>(index.internalPointer()) : nullptr;
}

// Null gives the invalid index, which is how parent() reports a root row.
QModelIndex SidebarModel::indexOf(const SidebarItem *item) const
{
    return item ? createIndex(item->row, 0, const_cast<SidebarItem *>(item)) : QModelIndex();
}

QModelIndex SidebarModel::indexOfID(const QString &id) const
{
    if (const SidebarItem *item = m_state.rows().item(id))
        return indexOf(item);
    // Group rows are not in the id lookup, so they are searched among the root rows.
    for (const SidebarItem *group : m_state.rows().root())
        if (group->id == id)
            return indexOf(group);
    return {};
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QList<SidebarItem *> &list = parent.isValid() ? itemAt(parent)->children : m_state.rows().root();
    return row < list.size() ? createIndex(row, 0, list[row]) : QModelIndex();
}

QModelIndex SidebarModel::parent(const QModelIndex &child) const
{
    const SidebarItem *item = itemAt(child);
    return item ? indexOf(item->parent) : QModelIndex();
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(parent.isValid() ? itemAt(parent)->children.size() : m_state.rows().root().size());
}

int SidebarModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Answers by kind, not by count: a section without pages has a rowCount of 0 but true here, so it
// can still be opened and shows a triangle.
bool SidebarModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !m_state.rows().root().isEmpty();
    const SidebarItem *item = itemAt(parent);
    return item->isExpandable();
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    const SidebarItem *item = itemAt(index);
    if (!item)
        return {};
    // Looked up by page id, so a page's starred row reports the conflict as well.
    const bool conflict = !item->isGroup && m_state.changedOnDisk().contains(item->pageID);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item->title;
    case Qt::DecorationRole:
        return item->isGroup ? QVariant() : QVariant(rowIcon(*item));
    case Qt::ToolTipRole:
        if (conflict)
            return tr("Changed on disk while you were editing");
        if (unreadable(*item))
            return tr("Can’t be read");
        return {};
    case Qt::AccessibleTextRole:
        // Where the match was found is announced before a conflict or an unreadable page, and only
        // one of them is spoken. A page missing from the matches is treated like a title match and
        // goes on to the tests below.
        if (const auto &filter = m_state.filter(); filter && !item->isStarredRow && !item->isGroup) {
            const FilterMatch match = filter->matches.value(item->pageID, FilterMatch::title);
            if (match == FilterMatch::heading)
                return tr("%1, matches in a heading").arg(item->title);
            if (match == FilterMatch::text)
                return tr("%1, matches in text").arg(item->title);
        }
        if (conflict)
            return tr("%1, changed on disk").arg(item->title);
        if (unreadable(*item))
            return tr("%1, can’t be read").arg(item->title);
        return item->title;
    case IDRole:
        return item->id;
    case PageIDRole:
        return item->pageID;
    case IsGroupRole:
        return item->isGroup;
    case IsHomeRole:
        return item->isHome;
    case IsStarredRowRole:
        return item->isStarredRow;
    case ChangedOnDiskRole:
        return conflict;
    case UnreadableRole:
        return unreadable(*item);
    case MatchLabelRole: {
        const auto &filter = m_state.filter();
        if (!filter || item->isStarredRow)
            return {};
        // Here a missing page and a title match both end without a label.
        const auto match = filter->matches.constFind(item->pageID);
        if (match == filter->matches.cend())
            return {};
        if (*match == FilterMatch::heading)
            return tr("heading", "Filter Pages: the match is in a heading");
        if (*match == FilterMatch::text)
            return tr("in text", "Filter Pages: the match is in the page's text");
        return {};
    }
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex &index) const
{
    const SidebarItem *item = itemAt(index);
    if (!item)
        return Qt::NoItemFlags;
    // Every row accepts drops as far as the flags go; canDropMimeData decides for the particular
    // drag and position.
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    if (!item->isGroup)
        result |= Qt::ItemIsSelectable;
    if (canDrag(item))
        result |= Qt::ItemIsDragEnabled;
    return result;
}

// A row can be dragged only when a drop could be carried out: there must be rules, a drop callback
// and a tree, and no reason that makes changes unavailable. The rules and the tree are tested
// first because the last line dereferences both.
bool SidebarModel::canDrag(const SidebarItem *item) const
{
    if (!item || item->isGroup || item->isStarredRow || !m_rules || !m_onDrop || !m_state.lastTree()
        || m_state.unavailableReason())
        return false;
    return !m_rules->moveUnavailableReason(item->pageID, *m_state.lastTree());
}

QStringList SidebarModel::mimeTypes() const
{
    return {QString::fromLatin1(SidebarDragging::mimeType)};
}

QMimeData *SidebarModel::mimeData(const QModelIndexList &indexes) const
{
    // Null keeps the view from starting a drag. Only a single row can be dragged, and its
    // eligibility is tested again here.
    if (indexes.size() != 1 || !canDrag(itemAt(indexes.first())))
        return nullptr;
    auto *data = new QMimeData;
    // The payload is the page id in UTF-8; dropFor decodes it the same way, so the two must change
    // together.
    data->setData(QString::fromLatin1(SidebarDragging::mimeType), itemAt(indexes.first())->pageID.toUtf8());
    return data;
}

Qt::DropActions SidebarModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions SidebarModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

// Shared by the check while hovering and by the drop itself, so both follow the same rules. By
// Qt's convention a row of -1 means a drop on the parent itself, and an invalid parent reaches
// computeDrop as a null item. Any action other than copy is passed on as not copying.
std::optional<SidebarDrop> SidebarModel::dropFor(const QMimeData *data, Qt::DropAction action, int row,
                                                 const QModelIndex &parent) const
{
    const QString type = QString::fromLatin1(SidebarDragging::mimeType);
    if (!data || !data->hasFormat(type) || !m_rules || !m_state.lastTree())
        return std::nullopt;
    const QString page = QString::fromUtf8(data->data(type));
    return SidebarDragging::computeDrop(page, itemAt(parent), row, action == Qt::CopyAction, *m_state.lastTree(),
                                        *m_rules);
}

bool SidebarModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                   const QModelIndex &parent) const
{
    return dropFor(data, action, row, parent).has_value();
}

bool SidebarModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                const QModelIndex &parent)
{
    // Worked out anew instead of reusing the hover result, since the tree may have changed in the
    // meantime.
    const std::optional<SidebarDrop> drop = dropFor(data, action, row, parent);
    if (!drop)
        return false;
    if (m_onDrop)
        m_onDrop(*drop);
    // The flows change the files and the rows follow the rescanned tree; the model
    // removes no rows, so a move leaves the dragged row in place until then.
    return true;
}

} // namespace Tarvel
