/*
 * Makes the table views readable by assistive technology through Qt's accessible table interfaces.
 * Qt calls the installed factory with a class name and an object, and either kind of table view
 * gets a TableViewAccessible. That object makes a CellAccessible when a cell is first asked for
 * and keeps its registered id until a model change or its own end. Neither class stores table
 * content: each question goes through Shown to the view's canvas, so the rows, text and selection
 * reported are those held there at that moment.
 */
#include "Preview/View/Tables/TableAccessible.h"

#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/ExpandedTableView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace Tarvel {

namespace {

// What the accessible table reads of a table view in the page or of the expanded
// table: the rows it shows (the header first), their cells and the selection drawn.
struct Shown
{
    // Null for a null view as well as for a widget of another type, since qobject_cast passes null
    // through. Callers test the result before using it.
    static TableRowsCanvas *grid(QWidget *view)
    {
        if (auto *page = qobject_cast<TableAttachmentView *>(view))
            return page->grid();
        if (auto *expanded = qobject_cast<ExpandedTableView *>(view))
            return expanded->gridCanvas();
        return nullptr;
    }
    // The header is not part of table().rows, hence the added one: 3 body rows count as 4. A table
    // without columns has no rows at all, not a lone empty header.
    static int rows(QWidget *view)
    {
        TableRowsCanvas *canvas = grid(view);
        return canvas && canvas->columnCount() > 0 ? int(canvas->table().rows.size() + 1) : 0;
    }
    static int columns(QWidget *view)
    {
        TableRowsCanvas *canvas = grid(view);
        return canvas ? int(canvas->columnCount()) : 0;
    }
    // The view must not be null here: the fallback reads it directly.
    static QString label(QWidget *view)
    {
        if (auto *page = qobject_cast<TableAttachmentView *>(view))
            return page->accessibleLabel();
        return view->accessibleName();
    }
    static QRect screenRect(QWidget *view, int row, int column)
    {
        // The expanded table gives cell frames in viewport coordinates, so they are mapped from
        // the viewport. The page's table gives them in the grid's own coordinates, and the
        // sideways scroll comes in through the grid's position when mapToGlobal runs.
        if (auto *expanded = qobject_cast<ExpandedTableView *>(view)) {
            const std::optional<QRectF> frame = expanded->cellFrame({row, column});
            if (!frame)
                return QRect();
            // toAlignedRect rounds outwards, so a cell with fractional edges is covered
            // completely.
            const QRect rect = frame->toAlignedRect();
            return QRect(expanded->viewport()->mapToGlobal(rect.topLeft()), rect.size());
        }
        TableRowsCanvas *canvas = grid(view);
        if (!canvas)
            return QRect();
        const QRect frame = canvas->cellFrame(row, column).toAlignedRect();
        return QRect(canvas->mapToGlobal(frame.topLeft()), frame.size());
    }
    static bool selected(QWidget *view, int row, int column)
    {
        TableRowsCanvas *canvas = grid(view);
        if (!canvas)
            return false;
        // Tested before the line selection, so a wholly selected table reports its cells as
        // selected even when no line is set.
        if (canvas->wholeSelected)
            return true;
        const std::optional<TableLineSelection> &line = canvas->selection;
        if (!line)
            return false;
        // A row or column selection covers a cell when one coordinate matches, while a cell range
        // must contain both. Row 0 is the header.
        switch (line->tag) {
        case TableLineSelection::Tag::row: return line->index == row;
        case TableLineSelection::Tag::column: return line->index == column;
        case TableLineSelection::Tag::cells: return line->cells.contains({row, column});
        }
        return false;
    }
};

class TableViewAccessible;

// One cell, made when asked for and kept until its table goes.
class CellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    CellAccessible(QWidget *view, int row, int column) : m_view(view), m_row(row), m_column(column) {}

    bool isValid() const override { return !m_view.isNull(); }
    // A cell has no QObject behind it, so Qt cannot find it through one. It is registered and
    // looked up by id instead, in TableViewAccessible::cellAt().
    QObject *object() const override { return nullptr; }
    // Asks Qt for the view's interface instead of keeping a pointer to it, so a cell holds nothing
    // that could dangle.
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
        state.selectable = true;
        state.selected = m_view && Shown::selected(m_view, m_row, m_column);
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        // Name and Value give the same string, the texts of the cell's runs joined: runs "Total "
        // and "cost" read as "Total cost". Other kinds are empty.
        if (!m_view || (kind != QAccessible::Name && kind != QAccessible::Value))
            return QString();
        TableRowsCanvas *grid = Shown::grid(m_view);
        QString joined;
        if (grid)
            for (const InlineRun &run : grid->runs(m_row, m_column))
                joined += run.text;
        return joined;
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        return m_view ? Shown::screenRect(m_view, m_row, m_column) : QRect();
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller turns the void pointer straight back into a QAccessibleTableCellInterface.
        // With two base classes that part has its own address, so the static_cast must come before
        // the conversion to void.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override { return m_view && Shown::selected(m_view, m_row, m_column); }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // A registered cell can outlive the widget. The pointer then reads null, isValid() turns
    // false, and text, rectangle and selection come back empty.
    QPointer<QWidget> m_view;
    int m_row;
    int m_column;
};

// Children are numbered row by row from the header, with an open cell editor after the last cell.
// child() and indexOfChild() must agree on that order.
class TableViewAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TableViewAccessible(QWidget *view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The cells belong to Qt's registry, not to this object, so they have to be removed there by
    // id.
    ~TableViewAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    QWidget *view() const { return widget(); }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? Shown::label(view()) : QAccessibleWidget::text(kind);
    }
    // The cells, then the expanded table's open cell editor.
    int childCount() const override { return rowCount() * columnCount() + (editor() ? 1 : 0); }
    // With 3 columns, index 7 is row 2, column 1. The index just past the cells is the editor, or
    // null when none is open. Testing columns first keeps the division from running with zero.
    QAccessibleInterface *child(int index) const override
    {
        const int columns = columnCount();
        const int cells = rowCount() * columns;
        if (index == cells && editor())
            return QAccessible::queryAccessibleInterface(editor());
        return columns > 0 && index >= 0 && index < cells ? cellAt(index / columns, index % columns) : nullptr;
    }
    // The inverse of child(): row 2, column 1 of 3 columns gives 7. The const_cast is needed
    // because tableCellInterface() is not a const method.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface())
            return cell->rowIndex() * columnCount() + cell->columnIndex();
        if (editor() && child->object() == editor())
            return rowCount() * columnCount();
        return -1;
    }
    // Null for a table in the page, where the cast fails, so such a table has only its cells as
    // children.
    QWidget *editor() const
    {
        auto *expanded = qobject_cast<ExpandedTableView *>(view());
        return expanded ? expanded->cellEditor() : nullptr;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface *>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    // The bounds are checked against the current counts, so a cell kept from a larger table is not
    // handed out once its row or column is gone.
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        // The column takes the low 20 bits and the row those above: row 2, column 1 gives 2097153.
        // Keys stay distinct while there are fewer than 1048576 columns.
        const qint64 key = (qint64(row) << 20) | column;
        auto found = m_cells.constFind(key);
        // Registration passes ownership of the new cell to Qt and returns the id to keep.
        if (found == m_cells.constEnd())
            found = m_cells.insert(key, QAccessible::registerAccessibleInterface(new CellAccessible(view(), row, column)));
        return QAccessible::accessibleInterface(*found);
    }
    int columnCount() const override { return Shown::columns(view()); }
    int rowCount() const override { return Shown::rows(view()); }
    QString columnDescription(int column) const override
    {
        QAccessibleInterface *header = cellAt(0, column);
        return header ? header->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int) const override { return QString(); }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    // Leaves early when nothing is selected, which spares the walk over the table. Otherwise only
    // selected cells are asked for, so the others are not created.
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        TableRowsCanvas *grid = Shown::grid(view());
        if (!grid || (!grid->selection && !grid->wholeSelected))
            return cells;
        for (int row = 0; row < rowCount(); ++row)
            for (int column = 0; column < columnCount(); ++column)
                if (Shown::selected(view(), row, column))
                    cells.append(cellAt(row, column));
        return cells;
    }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        for (int column = 0; column < columnCount(); ++column)
            if (isColumnSelected(column))
                columns.append(column);
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (int row = 0; row < rowCount(); ++row)
            if (isRowSelected(row))
                rows.append(row);
        return rows;
    }
    // True only for a column selection or a wholly selected table. A cell range does not count,
    // even when it spans the column from top to bottom.
    bool isColumnSelected(int column) const override
    {
        TableRowsCanvas *grid = Shown::grid(view());
        return grid && (grid->wholeSelected
                        || (grid->selection && grid->selection->tag == TableLineSelection::Tag::column
                            && grid->selection->index == column));
    }
    bool isRowSelected(int row) const override
    {
        TableRowsCanvas *grid = Shown::grid(view());
        return grid && (grid->wholeSelected
                        || (grid->selection && grid->selection->tag == TableLineSelection::Tag::row
                            && grid->selection->index == row));
    }
    // The selection can be read here but not changed; false reports that nothing was done.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Drops every cell whatever the event says; they are made again on demand. The hash must be
    // emptied too, or cellAt() would look up ids that no longer name a cell.
    void modelChange(QAccessibleTableModelChangeEvent *) override
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

private:
    // Mutable because the const cellAt() fills it.
    mutable QHash<qint64, QAccessible::Id> m_cells;
};

// Goes through the table's cellAt(), so the header returned is the same registered object a reader
// gets by walking the table. Header cells have no header of their own.
QList<QAccessibleInterface *> CellAccessible::columnHeaderCells() const
{
    if (!m_view || m_row == 0)
        return {};
    QAccessibleInterface *table = parent();
    QAccessibleTableInterface *cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface *header = cells ? cells->cellAt(0, m_column) : nullptr;
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}

// Names are compared with their namespace, as the meta-object reports them. Null tells Qt that
// this factory does not serve the class, and Qt goes on looking.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Tarvel::TableAttachmentView"))
        if (auto *view = qobject_cast<TableAttachmentView *>(object))
            return new TableViewAccessible(view);
    if (className == QLatin1String("Tarvel::ExpandedTableView"))
        if (auto *view = qobject_cast<ExpandedTableView *>(object))
            return new TableViewAccessible(view);
    return nullptr;
}

} // namespace

void TableAccessible::install()
{
    // The initialiser of a function-local static runs at the first call only, so each view's
    // constructor may call install().
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace Tarvel
