#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace Tarvel {

// Paints a sidebar row: the hover highlight, the symbol, the title with the filter's
// highlights and match label, the conflict mark and the "+" and "…" buttons of the
// row under the pointer.
class SidebarDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Button { none, add, more };

    explicit SidebarDelegate(QObject *parent = nullptr);

    // The row under the pointer and whether it has an add button.
    void setHover(const QPersistentModelIndex &index, bool hasAdd);
    const QPersistentModelIndex &hoverIndex() const { return m_hover; }
    void setMenuTarget(const QPersistentModelIndex &index) { m_menuTarget = index; }
    void setQuery(const QString &query) { m_query = query; }
    // The row being dragged is drawn dimmed.
    void setDragged(const QPersistentModelIndex &index) { m_dragged = index; }

    // Where the buttons of a row whose visual rectangle spans `row` lie.
    static QRect addButtonRect(const QRect &row);
    // The row's disclosure triangle; the row's content starts right after it.
    static QRect disclosureRect(const QRect &row, int level);
    static int levelOf(const QModelIndex &index);
    static QRect moreButtonRect(const QRect &row);
    Button buttonAt(const QRect &row, const QPoint &point) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPersistentModelIndex m_hover;
    QPersistentModelIndex m_menuTarget;
    QPersistentModelIndex m_dragged;
    bool m_hoverHasAdd = false;
    QString m_query;
};

} // namespace Tarvel
