#include "Preview/View/Tables/TableAccessible.h"

#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace Tarvel {

namespace {

class TableViewAccessible;

// One cell, made when asked for and kept until its table goes.
class CellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    CellAccessible(TableAttachmentView *view, int row, int column) : m_view(view), m_row(row), m_column(column) {}

    bool isValid() const override { return !m_view.isNull(); }
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override
    {
        return m_row == 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (!m_view || (kind != QAccessible::Name && kind != QAccessible::Value))
            return QString();
        QString joined;
        for (const InlineRun &run : m_view->grid()->runs(m_row, m_column))
            joined += run.text;
        return joined;
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_view)
            return QRect();
        TableRowsCanvas *grid = m_view->grid();
        const QRect frame = grid->cellFrame(m_row, m_column).toAlignedRect();
        return QRect(grid->mapToGlobal(frame.topLeft()), frame.size());
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPointer<TableAttachmentView> m_view;
    int m_row;
    int m_column;
};

class TableViewAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TableViewAccessible(TableAttachmentView *view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~TableViewAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    TableAttachmentView *view() const { return static_cast<TableAttachmentView *>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? view()->accessibleLabel() : QAccessibleWidget::text(kind);
    }
    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface *child(int index) const override
    {
        const int columns = columnCount();
        return columns > 0 && index >= 0 && index < childCount() ? cellAt(index / columns, index % columns) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface())
            return cell->rowIndex() * columnCount() + cell->columnIndex();
        return -1;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface *>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        const qint64 key = (qint64(row) << 20) | column;
        auto found = m_cells.constFind(key);
        if (found == m_cells.constEnd())
            found = m_cells.insert(key, QAccessible::registerAccessibleInterface(new CellAccessible(view(), row, column)));
        return QAccessible::accessibleInterface(*found);
    }
    int columnCount() const override { return int(view()->tableLayout().columnCount()); }
    int rowCount() const override { return int(view()->table().rows.size() + 1); }
    QString columnDescription(int column) const override
    {
        QAccessibleInterface *header = cellAt(0, column);
        return header ? header->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int) const override { return QString(); }
    int selectedCellCount() const override { return 0; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

private:
    mutable QHash<qint64, QAccessible::Id> m_cells;
};

QList<QAccessibleInterface *> CellAccessible::columnHeaderCells() const
{
    if (!m_view || m_row == 0)
        return {};
    QAccessibleInterface *table = parent();
    QAccessibleTableInterface *cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface *header = cells ? cells->cellAt(0, m_column) : nullptr;
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Tarvel::TableAttachmentView"))
        if (auto *view = qobject_cast<TableAttachmentView *>(object))
            return new TableViewAccessible(view);
    return nullptr;
}

} // namespace

void TableAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace Tarvel
