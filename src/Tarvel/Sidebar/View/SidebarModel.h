#pragma once

#include "Tarvel/Sidebar/SidebarDrop.h"
#include "Tarvel/Sidebar/SidebarOutlineState.h"

#include <QAbstractItemModel>

#include <functional>

namespace Tarvel {

class SidebarPageRules;

// The sidebar's rows as an item model over SidebarOutlineState: one column, the
// groups at the top level. Rows are reset only when the state rebuilds them; a
// change of conflict marks repaints the affected rows alone. Drags carry the page id
// under SidebarDragging::mimeType. Main thread.
class SidebarModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        IDRole = Qt::UserRole + 1,
        PageIDRole,
        IsGroupRole,
        IsHomeRole,
        IsStarredRowRole,
        ChangedOnDiskRole, // the page's open document conflicts with its file
        UnreadableRole,
        MatchLabelRole, // "heading" or "in text" while a filter shows the row
    };

    explicit SidebarModel(QObject *parent = nullptr);

    // Brings the rows up to date; returns what changed.
    SidebarOutlineState::Update setInputs(const SidebarInputs &inputs);
    const SidebarOutlineState &state() const { return m_state; }
    SidebarOutlineState &state() { return m_state; }

    // Rules for dragging and dropping; without them no row can be dragged.
    void setPageRules(const SidebarPageRules *rules) { m_rules = rules; }
    // Called with every accepted drop; without it no row can be dragged.
    void setDropHandler(std::function<void(const SidebarDrop &)> onDrop) { m_onDrop = std::move(onDrop); }

    const SidebarItem *itemAt(const QModelIndex &index) const;
    QModelIndex indexOf(const SidebarItem *item) const;
    QModelIndex indexOfID(const QString &id) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    // The drop a payload would make at (row, parent); row -1 is onto `parent`.
    std::optional<SidebarDrop> dropFor(const QMimeData *data, Qt::DropAction action, int row,
                                       const QModelIndex &parent) const;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    bool canDrag(const SidebarItem *item) const;

private:
    SidebarOutlineState m_state;
    const SidebarPageRules *m_rules = nullptr;
    std::function<void(const SidebarDrop &)> m_onDrop;
};

} // namespace Tarvel
