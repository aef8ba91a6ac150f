/*
 * Drives work inside a rendered table of a Markdown page: an editor frame over one cell, and a
 * selection of one row, one column or a rectangle of cells. Keys and pointer gestures end in
 * openCell or selectLine, and each of those ends the other's state first, so an open cell and a
 * line selection replace one another. Tables come on two kinds of widget: a TableSurface, which
 * shows its own choice of rows and needs shown and source row numbers translated, and a
 * TableAttachmentView, whose canvases are painted from here. After the page is rendered again,
 * pageDidRender checks the open editor and the selection against the new table and drops what no
 * longer fits.
 */
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableController_p.h"

#include "Preview/Editing/PageEditing.h"
#include "Preview/PageText/PageText.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Tables/TableCellText.h"
#include "Preview/Tables/TableEditing.h"
#include "Preview/View/PageCommands.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/TableHost.h"
#include "Preview/View/Tables/CellEditorFrame.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableRailsView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"
#include "Preview/View/Tables/TableSurface.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>

namespace Tarvel {

using Command = TableController::TableCommand;
using Tag = TableLineSelection::Tag;


namespace {

// Paints a state in full: passing nullopt for both values clears the selection and brings a hidden
// cell's text back. A TableSurface receives just the selection, since its edited cell is reported
// through setCellEditor.
void showOnCanvases(QWidget &view, std::optional<TableLineSelection> selection,
                    std::optional<TableCellPosition> hidden)
{
    if (auto *surface = dynamic_cast<TableSurface *>(&view)) {
        surface->showSourceSelection(selection);
    } else {
        for (TableRowsCanvas *canvas : view.findChildren<TableRowsCanvas *>()) {
            // Canvases that already show this state are skipped, which spares redrawing their
            // tiles on repeated calls.
            if (canvas->selection == selection && canvas->hiddenCell == hidden)
                continue;
            canvas->selection = selection;
            canvas->hiddenCell = hidden;
            canvas->redrawTiles();
        }
    }
    // Assistive technologies read the selected rows, columns and cells of the table.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(&view, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
    }
}

// Rows count the header as row 0, and the spans of a cell range are inclusive at both ends. In a
// table of 3 rows, a range whose bottom is 2 fits and one whose bottom is 3 does not.
bool inside(const TableLineSelection &line, int rows, int columns)
{
    switch (line.tag) {
    case Tag::row: return line.index >= 0 && line.index < rows;
    case Tag::column: return line.index >= 0 && line.index < columns;
    case Tag::cells: {
        const auto [top, bottom] = line.cells.rowSpan();
        const auto [left, right] = line.cells.columnSpan();
        return top >= 0 && bottom < rows && left >= 0 && right < columns;
    }
    }
    return false;
}

} // namespace

TableController::TableController(TableControllerHost &host, QObject *parent) : QObject(parent), m_host(host) {}

// These widgets hang under other parents, the cell frame for example under the table's own area,
// so they would outlive the controller unless deleted here. A widget its parent has already
// destroyed reads as null, and deleting null does nothing.
TableController::~TableController()
{
    delete m_columnToolbar.data();
    if (m_editing && m_editing->frame)
        delete m_editing->frame.data();
    delete m_rails.data();
}

// Matches the exact, case-sensitive command name and gives nullopt for an unknown one. Some
// strings differ from their enumerators, such as clearTableRow for clearContents, so renaming one
// side must leave the other alone.
std::optional<TableController::TableCommand> TableController::commandNamed(const QByteArray &name)
{
    static const std::pair<const char *, Command> names[] = {
        {"insertRowAbove", Command::insertRowAbove},       {"insertRowBelow", Command::insertRowBelow},
        {"insertColumnLeft", Command::insertColumnLeft},   {"insertColumnRight", Command::insertColumnRight},
        {"deleteTableRow", Command::deleteRow},            {"deleteTableColumn", Command::deleteColumn},
        {"duplicateTableRow", Command::duplicateRow},      {"clearTableRow", Command::clearContents},
        {"alignColumnLeft", Command::alignLeft},           {"alignColumnCenter", Command::alignCenter},
        {"alignColumnRight", Command::alignRight},         {"deleteTable", Command::deleteTable},
    };
    for (const auto &[text, command] : names)
        if (name == text)
            return command;
    return std::nullopt;
}

// The text becomes the action name of an edit, as in appendRowAndOpen. A new command needs its own
// case here, or its name comes out empty.
QString TableController::undoName(TableCommand command)
{
    switch (command) {
    case Command::insertRowAbove: return QStringLiteral("Insert Row Above");
    case Command::insertRowBelow: return QStringLiteral("Insert Row Below");
    case Command::insertColumnLeft: return QStringLiteral("Insert Column Left");
    case Command::insertColumnRight: return QStringLiteral("Insert Column Right");
    case Command::deleteRow: return QStringLiteral("Delete Row");
    case Command::deleteColumn: return QStringLiteral("Delete Column");
    case Command::duplicateRow: return QStringLiteral("Duplicate Row");
    case Command::clearContents: return QStringLiteral("Clear Contents");
    case Command::alignLeft: return QStringLiteral("Align Left");
    case Command::alignCenter: return QStringLiteral("Align Center");
    case Command::alignRight: return QStringLiteral("Align Right");
    case Command::deleteTable: return QStringLiteral("Delete Table");
    }
    return {};
}

// Null when the host has no widget for the table and also when that widget is of another class, so
// callers test for a TableSurface first.
TableAttachmentView *TableController::surface(qint64 ordinal) const
{
    return qobject_cast<TableAttachmentView *>(m_host.tableSurface(ordinal));
}

std::optional<MarkdownTable> TableController::markdownTable(qint64 ordinal, const QByteArray &bytes) const
{
    return m_host.markdownTable(ordinal, bytes);
}

std::optional<std::pair<int, int>> TableController::tableSize(qint64 ordinal) const
{
    return m_host.tableSize(ordinal);
}

void TableController::refuse() const
{
    PageSound::beep();
}

// The base has to be the very bytes the edit was computed from, because the edit's positions refer
// to them.
void TableController::commit(const ListEditing::Edit &edit, const QByteArray &base, const QList<qint64> &keepingRows)
{
    m_host.commit(edit, base, keepingRows);
}

// The cell editor.

bool TableController::openCell(qint64 row, qint64 column, qint64 ordinal, std::optional<QPoint> windowPoint,
                               bool selectsAll)
{
    // Takes a source row, with the header as 0, and returns true once the editor is in place and
    // focused. The checks that can fail come before the present editor and selection are given up.
    if (!m_host.cellsEditable())
        return false;
    // The tables shown map their cells into the page as it was rendered: after an
    // edit since (typed in a cell, in the page or from outside) the page is rendered
    // now, so that the cell opened maps into the current bytes.
    if (m_host.shownRevision() != m_host.pageRevision()) {
        m_host.rerenderNow();
        m_host.revealTable(ordinal);
    }
    // Exactly one of own and view is used from here on: the attachment view is looked up just when
    // the widget is no TableSurface.
    QWidget *ownWidget = m_host.tableSurface(ordinal);
    auto *own = dynamic_cast<TableSurface *>(ownWidget);
    TableAttachmentView *view = own ? nullptr : surface(ordinal);
    const std::optional<RenderBlock::Table> table = m_host.tableContent(ordinal);
    // A surface showing its own rows holds the shown rows in its table.
    const std::optional<qint64> shown = own ? own->shownRow(row) : std::optional<qint64>(row);
    if ((!view && !own) || !table || !shown)
        return false;
    // The first run's container carries the byte range the cell occupies in the page. Without it
    // the editor would have nowhere to write, so such a cell is refused.
    const std::optional<QList<InlineRun>> runs = table->placedCell(*shown, column);
    if (!runs || runs->isEmpty() || !runs->first().container) {
        refuse();
        return false;
    }
    // Focus is not handed back to the host view here, because the new editor takes it a few steps
    // later.
    endCellEditing(false);
    clearLineSelection();
    const CellEditorEnvironment environment = m_host.cellEditorEnvironment();
    // A row can have more cells than the table has alignments; the extra columns are treated as
    // leading.
    const auto alignment = column < table->alignments.size() ? table->alignments[column]
                                                             : RenderBlock::Table::Alignment::leading;
    auto *frame = new CellEditorFrame(*runs, alignment, row == 0, environment, this,
                                      own ? own->cellEditorParent() : view->tableArea());
    // The callbacks are stored in the frame, which may still exist when the controller is gone, so
    // they hold a guarded pointer and test it.
    const QPointer<TableController> self(this);
    frame->onUndo = [self](bool redo) {
        if (self)
            self->undoFromCellEditor(redo);
    };
    // Ending the edit clears onStale itself, so doing it inside the callback would destroy the
    // function that is still running. The zero timer lets the callback return first.
    frame->pageHost().onStale = [self] {
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->endCellEditing(true);
        });
    };
    // The frame is the context object, so the connection disappears together with the editor it
    // belongs to.
    connect(&frame->editor()->commands(), &PageCommands::editingContextChanged, frame, [self] {
        if (self)
            self->m_host.reportEditingContext();
    });
    // Has to be set before placeEditor, which reads the cell and the surface from it. The source
    // row is stored, while the surface below is told the shown row.
    m_editing = std::make_unique<Editing>(Editing{ordinal, {row, column}, view, own ? ownWidget : nullptr, frame});
    if (own)
        own->setCellEditor(frame, TableCellPosition{*shown, column});
    placeEditor();
    frame->show();
    frame->raise();
    // The canvas leaves out the text of the cell being edited, which would otherwise be painted
    // under the frame.
    if (view)
        showOnCanvases(*view, std::nullopt, TableCellPosition{row, column});
    frame->editor()->setFocus(Qt::OtherFocusReason);
    m_host.dropAttachmentSelection();
    updateOverlays();
    const qsizetype n = frame->textLength();
    // Selecting the text wins over a click point, and with neither the caret goes to the end. The
    // click arrives in window coordinates and must be mapped to the viewport, which is what
    // cursorForPosition expects.
    if (selectsAll) {
        selectAllInEditor();
    } else if (windowPoint) {
        PageTextView *editor = frame->editor();
        const QPoint local = editor->viewport()->mapFrom(editor->window(), *windowPoint);
        setCaretInEditor(std::clamp<qsizetype>(editor->cursorForPosition(local).position(), 0, n));
    } else {
        setCaretInEditor(n);
    }
    Q_EMIT stateChanged();
    m_host.reportEditingContext();
    return true;
}

// Selects up to the frame's textLength and not to the end of the document, which may hold a
// closing newline that is not part of the cell.
void TableController::selectAllInEditor()
{
    if (!m_editing || !m_editing->frame)
        return;
    PageTextView *editor = m_editing->frame->editor();
    QTextCursor cursor(editor->document());
    cursor.setPosition(0);
    cursor.setPosition(int(m_editing->frame->textLength()), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

void TableController::setCaretInEditor(qsizetype position)
{
    if (!m_editing || !m_editing->frame)
        return;
    PageTextView *editor = m_editing->frame->editor();
    QTextCursor cursor(editor->document());
    // Out-of-range positions are pulled to the nearest end: in a text of 5 characters, 9 becomes 5
    // and -1 becomes 0.
    cursor.setPosition(int(std::clamp<qsizetype>(position, 0, m_editing->frame->textLength())));
    editor->setTextCursor(cursor);
}

// Brings the frame over its cell again whenever the layout, the scroll position or the view has
// changed. Without an open frame it does nothing.
void TableController::placeEditor()
{
    if (!m_editing || !m_editing->frame)
        return;
    // A TableSurface places the editor itself and just needs the cell in shown rows. If the row is
    // not shown at present, the frame is left where it was.
    if (auto *own = dynamic_cast<TableSurface *>(m_editing->ownSurface.data())) {
        const std::optional<qint64> shown = own->shownRow(m_editing->cell.row);
        if (shown)
            own->setCellEditor(m_editing->frame, TableCellPosition{*shown, m_editing->cell.column});
        return;
    }
    if (!m_editing->surface)
        return;
    TableAttachmentView *view = m_editing->surface;
    TableRowsCanvas *grid = view->grid();
    const QRectF cell = grid->cellFrame(m_editing->cell.row, m_editing->cell.column);
    if (cell.isEmpty())
        return;
    // The cell's column in view, then the frame over it in the table area.
    const double left = cell.left() - view->horizontalOffset();
    const double shown = view->scrollArea()->viewport()->width();
    // The amount is relative to the present offset. With 300 visible, a cell at 250 of width 100
    // scrolls by min(250, 50) = 50, and a cell at -30 scrolls by -30. A cell wider than the
    // viewport, at 20 with width 400, scrolls by 20, so its left edge stays visible.
    if (left < 0 || left + cell.width() > shown)
        view->scrollHorizontally(left < 0 ? left : std::min(left, left + cell.width() - shown));
    // Read after the scrolling above, which moves the grid inside the table area; an origin taken
    // earlier would put the frame beside its cell.
    const QPointF origin = grid->mapTo(view->tableArea(), QPoint(0, 0));
    const TableLayout &layout = view->tableLayout();
    m_editing->frame->placeOver(cell.translated(origin), QSizeF(layout.horizontalPadding, layout.verticalPadding));
}

// Pass refocus as false when another widget is about to take the focus, as openCell does. Calling
// it with no open cell is harmless and emits nothing.
void TableController::endCellEditing(bool refocus)
{
    if (!m_editing)
        return;
    // The state is moved out before anything else runs, so a call that comes back here during the
    // teardown or the rendering below finds no open cell and returns.
    const std::unique_ptr<Editing> editing = std::move(m_editing);
    if (editing->surface)
        showOnCanvases(*editing->surface, std::nullopt, std::nullopt);
    if (auto *own = dynamic_cast<TableSurface *>(editing->ownSurface.data()))
        own->setCellEditor(nullptr, std::nullopt);
    if (editing->frame) {
        editing->frame->hide();
        // Keys and undo may be running inside the editor: it goes once they return.
        editing->frame->editor()->setCellController(nullptr);
        // The frame lives on until the event loop deletes it, so its ways back to the controller
        // are cut now.
        editing->frame->setOwner(nullptr);
        editing->frame->onUndo = nullptr;
        editing->frame->pageHost().onStale = nullptr;
        editing->frame->deleteLater();
    }
    // The editor wrote its cell into the bytes, not into the page shown: the table
    // shows what was written once the page is rendered again.
    if (m_host.shownRevision() != m_host.pageRevision())
        m_host.rerenderNow();
    if (refocus)
        m_host.hostView()->setFocus(Qt::OtherFocusReason);
    updateOverlays();
    Q_EMIT stateChanged();
    m_host.reportEditingContext();
}

std::optional<TableController::EditedCell> TableController::editedCell() const
{
    if (!m_editing)
        return std::nullopt;
    return EditedCell{m_editing->ordinal, m_editing->cell};
}

PageTextView *TableController::cellEditor() const
{
    return m_editing && m_editing->frame ? m_editing->frame->editor() : nullptr;
}

// True means the key is used up, including when the move is refused with a beep. False, for no
// open cell, no surface or a hidden row, leaves the key to the caller.
bool TableController::handleCellKey(CellKey key)
{
    if (!m_editing)
        return false;
    // Moves go along the rows the surface shows; s is the edited cell's shown row.
    auto *own = dynamic_cast<TableSurface *>(m_editing->ownSurface.data());
    // The stored view may have been destroyed since the cell was opened; the table's present view
    // is then looked up by its ordinal.
    TableAttachmentView *view =
        own ? nullptr : m_editing->surface ? m_editing->surface.data() : surface(m_editing->ordinal);
    if (!view && !own)
        return false;
    // Copied with the row and column because openCell replaces m_editing, and the moves below
    // still need the old values.
    const qint64 ordinal = m_editing->ordinal;
    const std::optional<qint64> shownRow = own ? own->shownRow(m_editing->cell.row) : m_editing->cell.row;
    if (!shownRow)
        return false;
    const qint64 s = *shownRow;
    const qint64 c = m_editing->cell.column;
    // Only the count of rows shown is read here.
    const std::optional<RenderBlock::Table> shownTable = own ? own->railsTable() : std::nullopt;
    const qint64 bodyRows = own ? (shownTable ? shownTable->rows.size() : 0) : view->table().rows.size();
    const qint64 columns = own ? tableSize(ordinal).value_or(std::pair{0, 0}).second
                               : view->tableLayout().columnWidths.size();
    // Turns the shown row back into the source row that openCell takes. When neither flag is set,
    // openCell leaves the caret at the end of the text.
    const auto open = [&](qint64 row, qint64 column, bool selectsAll, bool atStart) {
        const qint64 source = own ? own->sourceRow(row) : row;
        if (openCell(source, column, ordinal, std::nullopt, selectsAll) && atStart)
            setCaretInEditor(0);
    };
    // Row 0 is the header, so the last row's number equals the count of body rows: with 2 body
    // rows the rows are 0, 1 and 2, and 2 is the last.
    const bool lastRow = s >= bodyRows;
    switch (key) {
    // Runs through the cells in reading order: with 3 columns, Tab in row 0, column 2 opens row 1,
    // column 0. In the last cell of the table a new row is added and its first cell opened.
    case CellKey::tab:
        if (c + 1 < columns)
            open(s, c + 1, true, false);
        else if (!lastRow)
            open(s + 1, 0, true, false);
        else if (!appendRowAndOpen(0))
            refuse();
        return true;
    case CellKey::backtab:
        if (c > 0)
            open(s, c - 1, true, false);
        else if (s > 0)
            open(s - 1, columns - 1, true, false);
        else
            refuse();
        return true;
    // Goes down in the same column with the caret at the start, and on the last row adds a row
    // below.
    case CellKey::newline:
        if (!lastRow)
            open(s + 1, c, false, true);
        else if (!appendRowAndOpen(c))
            refuse();
        return true;
    // The editor is closed first, then the table as a whole becomes the selection.
    case CellKey::escape:
        endCellEditing(true);
        m_host.selectTable(ordinal);
        return true;
    case CellKey::up:
        if (s > 0)
            open(s - 1, c, false, true);
        else
            leaveTable(true);
        return true;
    case CellKey::down:
        if (!lastRow)
            open(s + 1, c, false, true);
        else
            leaveTable(false);
        return true;
    // The caret enters the previous cell at its end, and the right key enters the next one at its
    // start, so it travels as if the cells were one text. Past the first or last cell it leaves
    // the table.
    case CellKey::left:
        if (c > 0)
            open(s, c - 1, false, false);
        else if (s > 0)
            open(s - 1, columns - 1, false, false);
        else
            leaveTable(true);
        return true;
    case CellKey::right:
        if (c + 1 < columns)
            open(s, c + 1, false, true);
        else if (!lastRow)
            open(s + 1, 0, false, true);
        else
            leaveTable(false);
        return true;
    }
    return false;
}

// Turns an open cell into a range of two cells, the edited one being the anchor: from row 1,
// column 1, extendDown selects rows 1 to 2 of column 1. Plain and extending arrows act alike, and
// other keys give false.
bool TableController::extendSelectionFromEditor(SelectionKey key)
{
    if (!m_editing)
        return false;
    const std::optional<std::pair<int, int>> size = tableSize(m_editing->ordinal);
    if (!size)
        return false;
    const qint64 ordinal = m_editing->ordinal;
    const TableCellPosition from = m_editing->cell;
    TableCellPosition to = from;
    switch (key) {
    case SelectionKey::up:
    case SelectionKey::extendUp: --to.row; break;
    case SelectionKey::down:
    case SelectionKey::extendDown: ++to.row; break;
    case SelectionKey::left:
    case SelectionKey::extendLeft: --to.column; break;
    case SelectionKey::right:
    case SelectionKey::extendRight: ++to.column; break;
    default: return false;
    }
    // No beep at the table's edge: false tells the caller that nothing was selected.
    if (to.row < 0 || to.row >= size->first || to.column < 0 || to.column >= size->second)
        return false;
    const TableLineSelection range = TableLineSelection::cellRange({from, to});
    if (m_lineSelection && *m_lineSelection == SelectedLine{ordinal, range})
        return true;
    return selectLine(range, ordinal);
}

// Inserts a row below the edited one and opens its cell in the given column. A false result comes
// before anything was changed, so the editor is still open and the caller can beep.
bool TableController::appendRowAndOpen(qint64 column)
{
    if (!m_editing)
        return false;
    const std::optional<QByteArray> bytes = m_host.pageBytes();
    if (!bytes)
        return false;
    const qint64 ordinal = m_editing->ordinal;
    const qint64 row = m_editing->cell.row;
    const std::optional<MarkdownTable> table = markdownTable(ordinal, *bytes);
    // Row 0 is the header and body rows start at 1, so a row equal to the body's size is the last
    // one and still valid.
    if (!table || row > table->body.size())
        return false;
    std::optional<ListEditing::Edit> edit = TableEditing::insertRow(row, true, *table, *bytes, m_host.editStyle());
    if (!edit)
        return false;
    edit->actionName = undoName(Command::insertRowBelow);
    endCellEditing(true);
    // Must follow endCellEditing, which may render the page, and precede the commit. Adding below
    // row 2 makes the new row number 3, which is also the row named to the commit.
    m_pendingCell = EditedCell{ordinal, {row + 1, column}};
    commit(*edit, *bytes, {row + 1});
    reopenPendingCell();
    return true;
}

void TableController::leaveTable(bool before)
{
    if (!m_editing)
        return;
    // Kept because endCellEditing discards m_editing. A refusal below returns before that, so the
    // cell stays open.
    const qint64 ordinal = m_editing->ordinal;
    if (!m_host.caretMayLeaveTable()) {
        refuse();
        return;
    }
    endCellEditing(true);
    m_host.leaveTable(ordinal, before);
}

void TableController::reopenPendingCell()
{
    if (!m_pendingCell)
        return;
    // Both pending values are emptied before the cell is opened, so a render set off by the
    // opening cannot open it a second time.
    const EditedCell pending = *std::exchange(m_pendingCell, std::nullopt);
    const bool selectsAll = std::exchange(m_pendingSelectsAll, false);
    m_host.revealTable(pending.ordinal);
    openCell(pending.cell.row, pending.cell.column, pending.ordinal, std::nullopt, selectsAll);
}

// The environment is fetched and the editor closed before the undo runs, since undoing changes the
// page bytes the open cell is mapped to.
void TableController::undoFromCellEditor(bool redo)
{
    const CellEditorEnvironment environment = m_host.cellEditorEnvironment();
    endCellEditing(true);
    if (environment.undo)
        environment.undo(redo);
}

// A line selection holds only as long as its table is the host's wholly selected one, a state
// selectLine sets up. Once the host's selection is elsewhere, the line is dropped.
void TableController::keepLineSelectionForSelection()
{
    if (m_lineSelection && m_host.wholeSelectedTable() != m_lineSelection->ordinal)
        clearLineSelection();
    updateOverlays();
}

// To be called after each rendering, when tables may have new widgets and new sizes. A selected
// row 4 is dropped if the table now has 4 rows, as the last is then 3. What survives is painted
// again, as a new widget knows nothing of it.
void TableController::pageDidRender()
{
    if (m_lineSelection) {
        const auto size = tableSize(m_lineSelection->ordinal);
        if (!size || !inside(m_lineSelection->line, size->first, size->second))
            clearLineSelection();
    }
    if (m_editing && !resyncEditor())
        endCellEditing(true);
    showSelectionOnSurface();
    updateOverlays();
    updateColumnToolbar();
}

// Ties the open editor to the freshly rendered table without touching its text. It needs m_editing
// to be set, and returns false when it can't show that the place still holds the same cell; the
// caller then ends the edit.
bool TableController::resyncEditor()
{
    if (!m_editing->frame)
        return false;
    QWidget *ownWidget = m_host.tableSurface(m_editing->ordinal);
    auto *own = dynamic_cast<TableSurface *>(ownWidget);
    TableAttachmentView *view = own ? nullptr : surface(m_editing->ordinal);
    if (!view && !own)
        return false;
    // An editor inside a TableSurface is not moved to a new widget; the edit ends instead.
    if (own && ownWidget != m_editing->ownSurface)
        return false;
    if (view && view != m_editing->surface) {
        // The table has a new view: the editor moves onto it.
        m_editing->frame->setParent(view->tableArea());
        m_editing->surface = view;
    }
    // A filter may have hidden the edited row.
    const std::optional<qint64> shownRow = own ? own->shownRow(m_editing->cell.row) : m_editing->cell.row;
    if (!shownRow)
        return false;
    const std::optional<RenderBlock::Table> table = m_host.tableContent(m_editing->ordinal);
    const std::optional<QList<InlineRun>> runs =
        table ? table->placedCell(*shownRow, m_editing->cell.column) : std::nullopt;
    if (!runs || runs->isEmpty() || !runs->first().container)
        return false;
    PageTextView *editor = m_editing->frame->editor();
    const AttributedText &text = editor->cycle().text();
    // The editor's text must begin in a cell box, since that box holds the mapping compared and
    // replaced below.
    const BoxPointer box = PageEditing::boxAt(text, 0);
    if (!box || box->held().kind.tag != TextContainer::Kind::Tag::cell)
        return false;
    // A cell stores its content trimmed: the fresh mapping is widened over the blanks
    // the editor holds at its ends, then it must be exactly what the editor maps, or
    // the cell is another one now (rows moved, the page reloaded from disk).
    TextContainer fresh = *runs->first().container;
    const QByteArray bytes = m_host.pageBytes().value_or(QByteArray());
    QString shown = text.string();
    if (shown.endsWith(u'\n'))
        shown.chop(1);
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // Text made up of blanks alone is counted as trailing only, so no blank is counted twice:
    // three spaces give trailing 3 and leading 0, while a space, ab and two spaces give 2 and 1.
    qsizetype trailing = 0, leading = 0;
    while (trailing < shown.size() && isBlank(shown[shown.size() - 1 - trailing]))
        ++trailing;
    if (trailing < shown.size()) {
        while (leading < shown.size() && isBlank(shown[leading]))
            ++leading;
    }
    // Widens by at most the blanks counted in the editor, and only across real blanks in the page.
    // With leading 1 and trailing 2, a range of 10 to 12 becomes 9 to 14 if the bytes around it
    // are blank.
    ByteRange range = fresh.byteRange;
    for (qsizetype i = 0; i < trailing && range.end < bytes.size() && (bytes[range.end] == ' ' || bytes[range.end] == '\t'); ++i)
        ++range.end;
    for (qsizetype i = 0; i < leading && range.start > 0 && (bytes[range.start - 1] == ' ' || bytes[range.start - 1] == '\t'); ++i)
        --range.start;
    if (range != box->byteRange())
        return false;
    // The same place may hold another cell's text now: the bytes there must be the
    // ones the editor's text stands for.
    const QByteArray written =
        InlineMarkdown::fromAttributedText(text, false, editor->cycle().editStyle(), false, true).toUtf8();
    if (QByteArrayView(bytes).sliced(range.start, range.size()) != QByteArrayView(written))
        return false;
    // The block range has to enclose the widened cell range, so its ends are pushed outward where
    // needed: 10 to 12 becomes 9 to 14 in the example above.
    fresh.byteRange = range;
    if (fresh.blockRange.start > range.start)
        fresh.blockRange.start = range.start;
    if (fresh.blockRange.end < range.end)
        fresh.blockRange.end = range.end;
    // From here the box maps to the new position in the page, and the page host is told that
    // editor and page agree again.
    box->setContainer(fresh);
    m_editing->frame->pageHost().markSynced();
    // Column widths and row heights may differ after rendering, so the frame is fitted to the cell
    // again.
    placeEditor();
    m_editing->frame->raise();
    if (view)
        showOnCanvases(*view, std::nullopt, m_editing->cell);
    return true;
}

// Pointer selection.

void TableController::configureSurface(TableAttachmentView &view, qint64 ordinal)
{
    // The handlers keep the ordinal by value, so a view that comes to stand for another table has
    // to be configured again.
    const QPointer<TableController> self(this);
    view.onCellPressed = [self, ordinal](TableCellPosition cell, bool extends) {
        if (self)
            self->cellPressed(ordinal, cell, extends);
    };
    view.onCellDragged = [self, ordinal](TableCellPosition cell) {
        if (self)
            self->cellDragged(ordinal, cell);
    };
    view.onCellReleased = [self, ordinal](TableCellPosition cell, QPoint windowPoint) {
        if (self)
            self->cellReleased(ordinal, cell, windowPoint);
    };
    view.onCellDraggedBeyond = [self, ordinal](QPoint windowPoint) {
        if (self)
            self->cellDraggedBeyond(ordinal, windowPoint);
    };
    // Configuring a view again simply replaces the handlers above, but a second connect would add
    // another slot. The property on the view keeps it to one connection.
    if (!view.property("tarvelFollowsScroll").toBool()) {
        view.setProperty("tarvelFollowsScroll", true);
        connect(view.scrollArea()->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, &view] {
            if (m_editing && m_editing->surface == &view)
                placeEditor();
            updateOverlays();
        });
    }
}

void TableController::cellPressed(qint64 ordinal, TableCellPosition cell, bool extends)
{
    // A new press forgets what an earlier gesture left behind, even if the cells turn out not to
    // be editable.
    m_pressed.reset();
    m_spanning = false;
    if (!m_host.cellsEditable())
        return;
    // Extending starts from the open cell or, failing that, from the anchor of the present cell
    // range: with the anchor at row 1, column 0, a press on row 3, column 2 selects the rectangle
    // between them. m_pressed stays empty, so moving on with the button down changes nothing. On
    // the anchor itself it counts as a plain press.
    if (extends) {
        std::optional<TableCellPosition> anchor;
        if (m_editing && m_editing->ordinal == ordinal)
            anchor = m_editing->cell;
        else if (m_lineSelection && m_lineSelection->ordinal == ordinal && m_lineSelection->line.tag == Tag::cells)
            anchor = m_lineSelection->line.cells.anchor;
        if (anchor && *anchor != cell) {
            selectLine(TableLineSelection::cellRange({*anchor, cell}), ordinal);
            return;
        }
    }
    m_pressed = EditedCell{ordinal, cell};
    const TableLineSelection range = TableLineSelection::cellRange({cell, cell});
    // Selecting the same cell again would clear and rebuild the selection and report it twice.
    if (!m_lineSelection || *m_lineSelection != SelectedLine{ordinal, range})
        selectLine(range, ordinal);
}

void TableController::cellDragged(qint64 ordinal, TableCellPosition cell)
{
    if (!m_pressed || m_pressed->ordinal != ordinal)
        return;
    // The pointer is back in the table after a drag beyond it, so the selection spanning into the
    // page gives way to a range of cells.
    if (std::exchange(m_spanning, false))
        m_host.dropSpanningSelection(ordinal);
    const TableLineSelection range = TableLineSelection::cellRange({m_pressed->cell, cell});
    if (!m_lineSelection || *m_lineSelection != SelectedLine{ordinal, range})
        selectLine(range, ordinal);
}

void TableController::cellReleased(qint64 ordinal, TableCellPosition cell, QPoint windowPoint)
{
    Q_UNUSED(windowPoint);
    // The gesture ends here whatever follows. After a drag that left the table, or a press that
    // belongs to another one, no cell is opened.
    const std::optional<EditedCell> pressed = std::exchange(m_pressed, std::nullopt);
    if (std::exchange(m_spanning, false) || !pressed || pressed->ordinal != ordinal)
        return;
    // A click without a drag opens the cell with its text selected.
    if (pressed->cell == cell && m_lineSelection && m_lineSelection->line.tag == Tag::cells
        && m_lineSelection->line.cells.anchor == m_lineSelection->line.cells.focus)
        openCell(cell.row, cell.column, ordinal, std::nullopt, true);
}

void TableController::cellDraggedBeyond(qint64 ordinal, QPoint windowPoint)
{
    if (!m_pressed || m_pressed->ordinal != ordinal || !m_host.cellsEditable())
        return;
    // The flag is set only if the host took the selection over; cellDragged and cellReleased read
    // it to know that the range is no longer theirs.
    if (m_host.spanSelectionFromCell(ordinal, int(m_pressed->cell.row), int(m_pressed->cell.column), windowPoint))
        m_spanning = true;
}

// Line selection.

bool TableController::selectLine(TableLineSelection line, qint64 ordinal)
{
    // Tables without a widget, uneditable cells and lines outside the table are turned down before
    // the present editor or selection is touched.
    if (!m_host.cellsEditable() || !m_host.tableSurface(ordinal))
        return false;
    const std::optional<std::pair<int, int>> size = tableSize(ordinal);
    if (!size || !inside(line, size->first, size->second))
        return false;
    endCellEditing(true);
    if (!m_host.hostView()->hasFocus())
        m_host.hostView()->setFocus(Qt::OtherFocusReason);
    // The column toolbar stays while one column follows another.
    m_reselecting = true;
    clearLineSelection();
    m_reselecting = false;
    // Done while no line is stored: if the change of selection leads back to
    // keepLineSelectionForSelection, there is nothing yet for it to drop.
    m_host.selectTable(ordinal);
    m_lineSelection = SelectedLine{ordinal, line};
    m_host.setTableLineSelected(true);
    showSelectionOnSurface();
    updateOverlays();
    updateColumnToolbar();
    // Spoken by assistive technologies that follow the rails' description.
    if (m_rails)
        m_rails->setAccessibleDescription(TableRailsView::selectionAnnouncement(line, m_host.tableContent(ordinal)));
    Q_EMIT stateChanged();
    m_host.reportEditingContext();
    return true;
}

void TableController::clearLineSelection()
{
    if (!m_lineSelection)
        return;
    const qint64 ordinal = m_lineSelection->ordinal;
    // Reset before the host is told, so a call back into this method returns at once.
    m_lineSelection.reset();
    m_host.setTableLineSelected(false);
    if (QWidget *view = m_host.tableSurface(ordinal))
        showOnCanvases(*view, std::nullopt, std::nullopt);
    updateOverlays();
    // During a reselection selectLine updates the toolbar itself once the new line is stored.
    if (!m_reselecting)
        updateColumnToolbar();
    Q_EMIT stateChanged();
    m_host.reportEditingContext();
}

void TableController::showSelectionOnSurface()
{
    if (!m_lineSelection)
        return;
    // No cell is hidden, because selectLine has closed the editor before a line is shown.
    if (QWidget *view = m_host.tableSurface(m_lineSelection->ordinal))
        showOnCanvases(*view, m_lineSelection->line, std::nullopt);
}

// Returns false only without a selection. Otherwise the key is used up, if need be with a beep,
// and doesn't reach the page.
bool TableController::handleSelectionKey(SelectionKey key)
{
    if (!m_lineSelection)
        return false;
    // A copy, since openCell and selectLine reset m_lineSelection while line is still in use
    // below.
    const SelectedLine selected = *m_lineSelection;
    const TableLineSelection &line = selected.line;
    // A table whose size is unknown counts as 0 by 0, so no cell is within it and no step is
    // taken.
    const std::pair<int, int> size = tableSize(selected.ordinal).value_or(std::pair{0, 0});
    const auto [rows, columns] = size;
    const auto within = [&](TableCellPosition cell) {
        return cell.row >= 0 && cell.row < rows && cell.column >= 0 && cell.column < columns;
    };
    // The line is captured by value, and the edit is computed from the table and bytes handed to
    // the function, so its positions match that page.
    const auto clearLines = [&] {
        applyLineEdit(
            [line](const MarkdownTable &table, const QByteArray &bytes) -> std::optional<ListEditing::Edit> {
                switch (line.tag) {
                case Tag::row: return TableEditing::clearRow(line.index, table, table.range.start, bytes);
                case Tag::column: return TableEditing::clearColumn(line.index, table, table.range.start, bytes);
                case Tag::cells:
                    return TableEditing::clearCells(line.cells.anchor, line.cells.focus, table, table.range.start, bytes);
                }
                return std::nullopt;
            },
            line, true);
    };
    if (line.tag == Tag::cells) {
        const TableCellPosition anchor = line.cells.anchor;
        const TableCellPosition focus = line.cells.focus;
        const auto step = [&](SelectionKey direction) {
            TableCellPosition next = focus;
            switch (direction) {
            case SelectionKey::up:
            case SelectionKey::extendUp: --next.row; break;
            case SelectionKey::down:
            case SelectionKey::extendDown: ++next.row; break;
            case SelectionKey::left:
            case SelectionKey::extendLeft: --next.column; break;
            default: ++next.column; break;
            }
            return next;
        };
        switch (key) {
        case SelectionKey::up:
        case SelectionKey::down:
        case SelectionKey::left:
        case SelectionKey::right: {
            // A plain arrow opens the cell next to the focus with its text selected. At the edge
            // the focus cell itself opens: up from row 0 stays in row 0.
            const TableCellPosition next = step(key);
            const TableCellPosition target = within(next) ? next : focus;
            openCell(target.row, target.column, selected.ordinal, std::nullopt, true);
            return true;
        }
        case SelectionKey::newline:
            openCell(anchor.row, anchor.column, selected.ordinal, std::nullopt, false);
            return true;
        case SelectionKey::deleteKey: clearLines(); return true;
        default: {
            // The extending arrows move the focus and leave the anchor: with the anchor at row 1,
            // column 1 and the focus at column 2, extendRight selects columns 1 to 3.
            const TableCellPosition next = step(key);
            if (!within(next)) {
                refuse();
                return true;
            }
            // The range has shrunk back to its anchor, so the cell is opened for editing, the
            // reverse of what extendSelectionFromEditor does.
            if (next == anchor)
                openCell(anchor.row, anchor.column, selected.ordinal, std::nullopt, true);
            else
                selectLine(TableLineSelection::cellRange({anchor, next}), selected.ordinal);
            return true;
        }
        }
    }
    // Bounds are left to selectLine: stepping up from row 0 asks for row -1, which it turns down,
    // and the old selection stays.
    const auto select = [&](TableLineSelection next) {
        if (!selectLine(next, selected.ordinal))
            refuse();
    };
    switch (key) {
    case SelectionKey::newline:
        // A selected row opens at its first cell, a selected column at its header cell, both with
        // the caret at the end.
        if (line.tag == Tag::row)
            openCell(line.index, 0, selected.ordinal, std::nullopt, false);
        else
            openCell(0, line.index, selected.ordinal, std::nullopt, false);
        return true;
    case SelectionKey::up:
    case SelectionKey::down:
        // Rows move up and down and columns left and right; an arrow across the line is refused.
        if (line.tag != Tag::row) {
            refuse();
            return true;
        }
        select(TableLineSelection::row(line.index + (key == SelectionKey::up ? -1 : 1)));
        return true;
    case SelectionKey::left:
    case SelectionKey::right:
        if (line.tag != Tag::column) {
            refuse();
            return true;
        }
        select(TableLineSelection::column(line.index + (key == SelectionKey::left ? -1 : 1)));
        return true;
    case SelectionKey::deleteKey: clearLines(); return true;
    // Extending keys end here, as a whole row or column is not widened into a range.
    default: refuse(); return true;
    }
}

} // namespace Tarvel
