/*
 * Attaches one rails widget to whichever table is active and turns what the widget reports into
 * selections, inserts, moves and a row menu. updateRails picks the table, hands the widget
 * callbacks that read its geometry and contents, and lays it over the table area plus a strip to
 * the left and above. Reports come back in the rows the table shows, so they pass through
 * sourceRow or sourceLine before they touch the Markdown table; the selection travels the other
 * way through shownLine. The two numberings can differ only for a surface that shows its own rows.
 */
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableController_p.h"

#include "Preview/Tables/TableEditing.h"
#include "Preview/View/TableHost.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableRailsView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"
#include "Preview/View/Tables/TableSurface.h"

#include <QMenu>

#include <cmath>

// The rails of the table controller: their placement over the active table, what
// they report and the row menu.

namespace Tarvel {

using Tag = TableLineSelection::Tag;
using TableRails::railWidth;

namespace {

// The rails' view of a table shown in the page, in its table area's coordinates.
std::optional<TableRails::Geometry> railsGeometry(const TableAttachmentView &view)
{
    const TableLayout &layout = view.tableLayout();
    const qsizetype columns = layout.columnCount();
    QWidget *area = view.tableArea();
    if (!area || columns == 0)
        return std::nullopt;
    TableRowsCanvas *grid = view.grid();
    TableRowsCanvas *frozen = view.frozenColumn();
    // isVisibleTo asks whether the column would show along with the view, so the answer does not
    // depend on the view itself being on screen.
    const bool frozenShown = frozen && frozen->isVisibleTo(&view);
    const QPointF gridOrigin = grid->mapTo(area, QPoint(0, 0));
    const QPointF frozenOrigin = frozenShown ? QPointF(frozen->pos()) : QPointF();
    const auto frame = [&](qsizetype row, qsizetype column) -> std::optional<QRectF> {
        // With a frozen column shown, column 0 is measured there and the others in the grid. Each
        // canvas has its own origin, hence the two translations into the area's coordinates.
        if (column == 0 && frozenShown)
            return frozen->cellFrame(row, 0).translated(frozenOrigin);
        return grid->cellFrame(row, column).translated(gridOrigin);
    };
    TableRails::Geometry geometry;
    for (qsizetype column = 0; column < columns; ++column)
        geometry.headerCells.append(frame(0, column));
    // The bound is inclusive: three entries in rowHeights give the frames of rows 0 to 3, row 0
    // being the header.
    for (qsizetype row = 0; row <= layout.rowHeights.size(); ++row)
        geometry.rowCells.append(frame(row, 0));
    geometry.bounds = QRectF(area->rect());
    geometry.frozenColumnWidth = frozenShown ? layout.columnWidths.first() : 0;
    return geometry;
}

} // namespace

TableRailsView *TableController::rails() const
{
    return m_rails;
}

std::optional<qint64> TableController::activeTable() const
{
    if (m_editing)
        return m_editing->ordinal;
    if (m_lineSelection)
        return m_lineSelection->ordinal;
    // Asked only when the controller itself has neither an editor nor a selected line, and ahead
    // of a table selected as a whole.
    if (const std::optional<qint64> open = m_host.tableWithOpenCell())
        return open;
    return m_host.wholeSelectedTable();
}

// Null, whether the host has no widget for the ordinal or one of another kind, is read by the
// conversions below as "shown rows are source rows".
TableSurface *TableController::ownSurface(qint64 ordinal) const
{
    return dynamic_cast<TableSurface *>(m_host.tableSurface(ordinal));
}

qint64 TableController::sourceRow(qint64 shownRow, qint64 ordinal) const
{
    const TableSurface *own = ownSurface(ordinal);
    return own ? own->sourceRow(shownRow) : shownRow;
}

// Only the corners of a range are converted. If shown rows 1 and 2 stand for source rows 2 and 5,
// a range over both becomes source rows 2 to 5 and so takes in rows 3 and 4 between them.
TableLineSelection TableController::sourceLine(const TableLineSelection &shown, qint64 ordinal) const
{
    switch (shown.tag) {
    case Tag::row: return TableLineSelection::row(sourceRow(shown.index, ordinal));
    case Tag::column: return shown;
    case Tag::cells:
        return TableLineSelection::cellRange(
            {{sourceRow(shown.cells.anchor.row, ordinal), shown.cells.anchor.column},
             {sourceRow(shown.cells.focus.row, ordinal), shown.cells.focus.column}});
    }
    return shown;
}

// A range survives when a row inside it is hidden, because only its two corner rows are looked up;
// losing either corner loses the whole range.
std::optional<TableLineSelection> TableController::shownLine(const TableLineSelection &source, qint64 ordinal) const
{
    const TableSurface *own = ownSurface(ordinal);
    if (!own || source.tag == Tag::column)
        return source;
    if (source.tag == Tag::row) {
        const std::optional<qint64> row = own->shownRow(source.index);
        return row ? std::optional(TableLineSelection::row(*row)) : std::nullopt;
    }
    const std::optional<qint64> anchor = own->shownRow(source.cells.anchor.row);
    const std::optional<qint64> focus = own->shownRow(source.cells.focus.row);
    if (!anchor || !focus)
        return std::nullopt;
    return TableLineSelection::cellRange(
        {{*anchor, source.cells.anchor.column}, {*focus, source.cells.focus.column}});
}

void TableController::updateOverlays()
{
    updateRails();
}

void TableController::updateRails()
{
    const std::optional<qint64> ordinal = activeTable();
    // Where the rails go, the table area they frame and what they read of it.
    QWidget *parent = nullptr;
    QWidget *area = nullptr;
    TableRailsView::Surface railsSurface;
    if (ordinal && m_host.cellsEditable()) {
        if (TableSurface *own = ownSurface(*ordinal)) {
            // A surface showing its own rows: the rails go into the host view, in
            // the margin it leaves around the table area.
            QWidget *host = m_host.hostView();
            if (host && host->isVisible() && own->tableArea()) {
                parent = host;
                area = own->tableArea();
                // The rails keep these callbacks after this call returns, so each one looks the
                // surface up through a guarded pointer and yields nothing once it is destroyed.
                const QPointer<QWidget> guard(m_host.tableSurface(*ordinal));
                const auto alive = [guard]() { return guard ? dynamic_cast<TableSurface *>(guard.data()) : nullptr; };
                railsSurface.geometry = [alive]() -> std::optional<TableRails::Geometry> {
                    const TableSurface *surface = alive();
                    return surface ? surface->railsGeometry() : std::nullopt;
                };
                railsSurface.table = [alive]() -> std::optional<RenderBlock::Table> {
                    const TableSurface *surface = alive();
                    return surface ? surface->railsTable() : std::nullopt;
                };
                railsSurface.scrollHorizontally = [alive](double dx) {
                    if (TableSurface *surface = alive())
                        surface->scrollHorizontally(dx);
                };
            }
        } else if (TableAttachmentView *view = surface(*ordinal);
                   view && view->tableArea() && view->isVisible() && view->parentWidget()) {
            parent = view->parentWidget();
            area = view->tableArea();
            const QPointer<TableAttachmentView> surface(view);
            railsSurface.geometry = [surface] { return surface ? railsGeometry(*surface) : std::nullopt; };
            railsSurface.table = [surface]() -> std::optional<RenderBlock::Table> {
                return surface ? std::optional(surface->table()) : std::nullopt;
            };
            railsSurface.scrollHorizontally = [surface](double dx) {
                if (surface)
                    surface->scrollHorizontally(dx);
            };
        }
    }
    if (!parent) {
        // Hiding runs the rails' hideEvent, which ends a followed press without its move. A
        // tracking widget is therefore left as it is until a later call.
        if (m_rails && m_rails->isVisible() && !m_rails->isTracking())
            m_rails->hide();
        return;
    }
    // The parent widget owns the rails, so they can vanish with it; m_rails is then null and the
    // next call builds new ones with all their callbacks.
    if (!m_rails) {
        m_rails = new TableRailsView(parent);
        // The rails are no child of the controller and may outlive it, so each callback checks
        // that it still exists.
        const QPointer<TableController> self(this);
        m_rails->onSelect = [self](TableLineSelection line) {
            if (self)
                self->railsDidSelect(line);
        };
        m_rails->onInsert = [self](TableRails::Insertion insertion) {
            if (self)
                self->railsDidInsert(insertion);
        };
        m_rails->onMove = [self](TableLineSelection line, qint64 target) {
            if (self)
                self->railsDidMove(line, target);
        };
        m_rails->onMoveStep = [self](TableLineSelection line, int step) {
            return self && self->railsDidStep(line, step);
        };
        m_rails->onRowMenu = [self](qint64 row, QRectF segment) {
            if (self)
                self->railsDidRequestRowMenu(row, segment);
        };
    }
    // A drag in progress keeps its widget and its mouse grab.
    if (m_rails->parentWidget() != parent && !m_rails->isTracking())
        m_rails->setParent(parent);
    m_rails->setSurface(std::move(railsSurface));
    const QRect table(area->mapTo(m_rails->parentWidget(), QPoint(0, 0)), area->size());
    // Grows to the left and up only. With a rail width of 10, an area at (40, 60) of 300 by 200
    // would give a frame at (30, 50) of 310 by 210.
    const QRect frame = table.adjusted(-int(railWidth), -int(railWidth), 0, 0);
    if (m_rails->geometry() != frame)
        m_rails->setGeometry(frame);
    // A parent is found only in the branch that tested ordinal, so it holds a value here. A line
    // selected in another table, or one whose row is hidden, leaves the rails without a selection.
    m_rails->setSelection(m_lineSelection && m_lineSelection->ordinal == *ordinal
                              ? shownLine(m_lineSelection->line, *ordinal)
                              : std::nullopt);
    // Comes after the new surface and frame, since it checks the insertion dot against the current
    // geometry and rebuilds the mask.
    m_rails->refresh();
    m_rails->show();
    m_rails->raise();
}

void TableController::railsDidSelect(TableLineSelection line)
{
    if (const std::optional<qint64> ordinal = activeTable())
        selectLine(sourceLine(line, *ordinal), *ordinal);
}

void TableController::railsDidInsert(TableRails::Insertion insertion)
{
    const std::optional<qint64> ordinal = activeTable();
    const std::optional<QByteArray> bytes = m_host.pageBytes();
    if (!ordinal || !bytes || !m_host.cellsEditable())
        return;
    const std::optional<MarkdownTable> table = markdownTable(*ordinal, *bytes);
    if (!table) {
        refuse();
        return;
    }
    std::optional<ListEditing::Edit> edit;
    EditedCell pending{*ordinal, {}};
    bool selectsAll = false;
    QList<qint64> keeping;
    if (insertion.axis == TableRails::Insertion::Axis::row) {
        // Under the row shown there, kept shown under a filter.
        const qint64 row = sourceRow(insertion.index, *ordinal);
        // Row 0 is the header, so a body of three rows accepts 0 to 3. Any other row leaves the
        // edit empty and ends in refuse below.
        if (row >= 0 && row <= table->body.size())
            edit = TableEditing::insertRow(row, true, *table, *bytes, m_host.editStyle());
        // The new row takes the number after the one it follows: inserting under source row 2
        // opens the cell in row 3, column 0, and asks for row 3 to stay shown.
        pending.cell = {row + 1, 0};
        keeping = {row + 1};
    } else {
        const qint64 index = insertion.index;
        // An insertion index is turned into a neighbour and a side. Index 2 becomes column 1 with
        // true, after it; index 0 has no column before it and becomes column 0 with false. Both
        // ways the new column ends up with the number the pending cell names.
        edit = TableEditing::insertColumn(index > 0 ? index - 1 : 0, index > 0, *table, *bytes);
        pending.cell = {0, index};
        selectsAll = true;
    }
    // Tested before any state changes, so a refused insertion leaves the selection and an open
    // editor alone.
    if (!edit) {
        refuse();
        return;
    }
    clearLineSelection();
    endCellEditing(true);
    // Set once the old editor is closed and ahead of the commit. The cell exists only in the new
    // page source, so it can be opened only after that.
    m_pendingCell = pending;
    m_pendingSelectsAll = selectsAll;
    commit(*edit, *bytes, keeping);
    reopenPendingCell();
}

// Both the line and its target arrive in shown rows. If shown rows 1 to 3 are source rows 2, 5 and
// 7, dragging row 3 to target 1 moves source row 7 before source row 2. Column targets need no
// conversion.
void TableController::railsDidMove(TableLineSelection line, qint64 target)
{
    const std::optional<qint64> ordinal = activeTable();
    if (!ordinal)
        return;
    // A row lands before the row shown at the target, or after the last one shown.
    moveLine(sourceLine(line, *ordinal), line.tag == Tag::row ? sourceRow(target, *ordinal) : target);
}

bool TableController::railsDidStep(TableLineSelection shown, int offset)
{
    const std::optional<qint64> ordinal = activeTable();
    if (!ordinal)
        return false;
    const TableLineSelection line = sourceLine(shown, *ordinal);
    // The move functions below take no line and work on the selection, so the reported line has to
    // be selected first. It stays selected even when the step turns out to be impossible.
    if (!m_lineSelection || *m_lineSelection != SelectedLine{*ordinal, line})
        selectLine(line, *ordinal);
    const bool columns = line.tag == Tag::column;
    if (!canMoveSelectedLine(offset, columns))
        return false;
    moveSelectedLine(offset, columns);
    return true;
}

void TableController::railsDidRequestRowMenu(qint64 row, QRectF segment)
{
    if (!m_rails)
        return;
    const std::optional<qint64> ordinal = activeTable();
    QMenu *menu = rowMenu(ordinal ? sourceRow(row, *ordinal) : row);
    // The segment is in the rails' own coordinates. A right edge at 12.5 gives 16.5 and rounds to
    // x 17, which leaves a small gap beside the segment.
    const QPoint at(int(std::lround(segment.right() + 4)), int(std::lround(segment.top())));
    if (presentMenu)
        presentMenu(menu, m_rails, at);
    else
        menu->popup(m_rails->mapToGlobal(at));
}

// The row only decides which items appear. The actions pass a bare command name, and the rails
// report a row as selected before they ask for its menu.
QMenu *TableController::rowMenu(qint64 row)
{
    auto *menu = new QMenu(tr("Row"), m_host.hostView());
    // popup returns at once, so no caller could delete the menu after use; it has to do so itself.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<TableController> self(this);
    const auto item = [&](const QString &title, QByteArray command, const QKeySequence &keys = {}) {
        QAction *action = menu->addAction(title);
        action->setShortcut(keys);
        // Shown for the reader; the keys themselves reach the page as always.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, [self, command] {
            if (self)
                self->performCommand(command);
        });
    };
    // Row 0 is the header, which a Markdown table keeps as its first line. It gets no items for
    // inserting above, duplicating or deleting.
    if (row > 0)
        item(tr("Insert Row Above"), "insertRowAbove", QKeySequence(Qt::AltModifier | Qt::Key_Up));
    item(tr("Insert Row Below"), "insertRowBelow", QKeySequence(Qt::AltModifier | Qt::Key_Down));
    if (row > 0)
        item(tr("Duplicate Row"), "duplicateTableRow");
    menu->addSeparator();
    item(tr("Copy as Spreadsheet Data"), "copyAsSpreadsheetData");
    item(tr("Clear Contents"), "clearTableRow", QKeySequence(Qt::Key_Backspace));
    if (row > 0) {
        menu->addSeparator();
        item(tr("Delete Row"), "deleteTableRow");
    }
    return menu;
}

} // namespace Tarvel
