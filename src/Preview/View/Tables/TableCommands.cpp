/*
 * Turns commands, keys and clipboard data into edits of the page's Markdown. Each edit follows one
 * path: read the page bytes, find the table in them by its ordinal, let TableEditing compute an
 * edit, end cell editing, commit, then reopen a cell or select a line in the changed table. Two
 * states steer everything, m_editing for an open cell editor and m_lineSelection for selected
 * rows, columns or cells; where both could apply, the editor mostly goes first. Row 0 is the
 * header and body rows count from 1. A command that cannot run ends in refuse() or returns
 * quietly.
 */
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableController_p.h"

#include "Preview/Tables/TableCellText.h"
#include "Preview/Tables/TableEditing.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/TableHost.h"
#include "Preview/View/Tables/TableSurface.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>

// The table commands, moves, sorting and the clipboard of the table controller.

namespace Tarvel {

using Command = TableController::TableCommand;
using Tag = TableLineSelection::Tag;

// Commands.

bool TableController::canPerform(TableCommand command) const
{
    // The answer depends on the state: an open editor is asked first, then a line selection, and
    // with neither of them only a table selected as a whole can be deleted.
    if (!m_host.cellsEditable())
        return false;
    if (m_editing) {
        const qint64 row = m_editing->cell.row;
        switch (command) {
        case Command::insertRowAbove:
        case Command::deleteRow:
        // Nothing may go above the header, and the header can be neither deleted nor duplicated,
        // hence row 1 at least.
        case Command::duplicateRow: return row >= 1;
        case Command::deleteColumn: {
            const auto size = tableSize(m_editing->ordinal);
            return size && size->second > 1;
        }
        // The other commands work from any cell, the header included: a row inserted below row 0
        // becomes the first body row.
        default: return true;
        }
    }
    if (m_lineSelection)
        return canPerformOnSelectedLines(command);
    return command == Command::deleteTable && m_host.wholeSelectedTable().has_value();
}

// Row commands need a selected row and column commands a selected column; a block of cells allows
// just clearing and deleting the table. performOnSelectedLines() relies on this check before it
// computes indices.
bool TableController::canPerformOnSelectedLines(TableCommand command) const
{
    if (!m_lineSelection)
        return false;
    const TableLineSelection &line = m_lineSelection->line;
    switch (command) {
    case Command::insertRowAbove:
    case Command::deleteRow:
    case Command::duplicateRow: return line.tag == Tag::row && line.index >= 1;
    case Command::insertRowBelow: return line.tag == Tag::row;
    case Command::insertColumnLeft:
    case Command::insertColumnRight:
    case Command::alignLeft:
    case Command::alignCenter:
    case Command::alignRight: return line.tag == Tag::column;
    case Command::deleteColumn: {
        const auto size = tableSize(m_lineSelection->ordinal);
        // A table keeps at least one column, so the only one left cannot be deleted.
        return line.tag == Tag::column && size && size->second > 1;
    }
    case Command::clearContents:
    case Command::deleteTable: return true;
    }
    return false;
}

// Picks the route by state. The editor comes before the line selection, and deleteTable is handled
// before the selection is required, because it also works on a table selected as a whole.
void TableController::perform(TableCommand command)
{
    if (!m_host.cellsEditable()) {
        refuse();
        return;
    }
    if (m_editing) {
        performWithEditor(command);
        return;
    }
    if (command == Command::deleteTable) {
        deleteTableWithoutEditor();
        return;
    }
    if (!m_lineSelection) {
        refuse();
        return;
    }
    performOnSelectedLines(command);
}

namespace {

// Holds a value just for the three align commands; callers dereference it without a check, so call
// it only from those cases.
std::optional<TableEditing::Alignment> alignmentOf(TableController::TableCommand command)
{
    switch (command) {
    case Command::alignLeft: return TableEditing::Alignment::left;
    case Command::alignCenter: return TableEditing::Alignment::center;
    case Command::alignRight: return TableEditing::Alignment::right;
    default: return std::nullopt;
    }
}

} // namespace

// Runs a command on the cell being edited. The edit is computed while the editor is still open;
// after the commit the editor reopens in the cell that best continues the work, given in the
// coordinates of the changed table.
void TableController::performWithEditor(TableCommand command)
{
    const std::optional<QByteArray> bytes = m_host.pageBytes();
    if (!bytes)
        return;
    // Copies, because they are still needed after endCellEditing() below.
    const qint64 ordinal = m_editing->ordinal;
    const qint64 r = m_editing->cell.row;
    const qint64 c = m_editing->cell.column;
    const std::optional<MarkdownTable> table = markdownTable(ordinal, *bytes);
    if (!table) {
        refuse();
        return;
    }
    // The caret handed to TableEditing is the start of the editor's first box in the page bytes,
    // or the start of the table when there is no editor or no box.
    qsizetype caret = table->range.start;
    if (PageTextView *editor = cellEditor()) {
        if (const BoxPointer box = PageEditing::boxAt(editor->cycle().text(), 0))
            caret = box->byteRange().start;
    }
    // Body rows are numbered 1 to bodyRows, so r <= bodyRows is the upper bound for a valid row. A
    // row outside the bounds leaves edit empty and the command is refused.
    const qsizetype bodyRows = table->body.size();
    const PageEditing::Style style = m_host.editStyle();
    std::optional<ListEditing::Edit> edit;
    std::optional<TableCellPosition> after;
    bool selectsAll = false;
    switch (command) {
    case Command::insertRowAbove:
        if (r >= 1 && r <= bodyRows)
            edit = TableEditing::insertRow(r, false, *table, *bytes, style);
        // The new row takes index r and pushes the old one to r + 1, so the same position now
        // names the new, empty row.
        after = TableCellPosition{r, c};
        break;
    case Command::insertRowBelow:
        if (r <= bodyRows)
            edit = TableEditing::insertRow(r, true, *table, *bytes, style);
        after = TableCellPosition{r + 1, c};
        break;
    case Command::insertColumnLeft:
        edit = TableEditing::insertColumn(c, false, *table, *bytes);
        // After a column insert the editor opens in the header of the new column, whatever row was
        // being edited, with its text to be selected.
        after = TableCellPosition{0, c};
        selectsAll = true;
        break;
    case Command::insertColumnRight:
        edit = TableEditing::insertColumn(c, true, *table, *bytes);
        after = TableCellPosition{0, c + 1};
        selectsAll = true;
        break;
    case Command::deleteRow:
        edit = TableEditing::deleteRow(r, *table, caret, *bytes);
        // Goes to the row above: deleting row 1 leads to the header, row 0.
        after = TableCellPosition{r - 1, c};
        break;
    case Command::deleteColumn:
        edit = TableEditing::deleteColumn(c, *table, *bytes);
        // Goes one column to the left, and stays at 0 when the first column is deleted.
        after = TableCellPosition{r, std::max<qint64>(c - 1, 0)};
        break;
    case Command::duplicateRow:
        if (r >= 1 && r <= bodyRows)
            edit = TableEditing::duplicateRow(r, *table, *bytes, style);
        after = TableCellPosition{r + 1, c};
        break;
    // With an editor open the whole row is cleared, whereas for selected lines the same command
    // clears the selection.
    case Command::clearContents:
        if (r <= bodyRows)
            edit = TableEditing::clearRow(r, *table, caret, *bytes);
        after = TableCellPosition{r, c};
        break;
    case Command::alignLeft:
    case Command::alignCenter:
    case Command::alignRight:
        edit = TableEditing::alignColumn(c, *alignmentOf(command), *table, caret, *bytes);
        after = TableCellPosition{r, c};
        break;
    // Leaves after empty, as there is no cell to return to.
    case Command::deleteTable: edit = TableEditing::deleteTable(*table, *bytes); break;
    }
    // Refusing before endCellEditing() leaves the editor open and the page unchanged.
    if (!edit) {
        refuse();
        return;
    }
    endCellEditing(true);
    if (after) {
        // The target is recorded before the commit and opened after it, since its indices are
        // valid only in the changed table.
        m_pendingCell = EditedCell{ordinal, *after};
        m_pendingSelectsAll = selectsAll;
    }
    // Under a filter the edited row and the one the editor reopens in stay shown.
    commit(*edit, *bytes, after ? QList<qint64>{r, after->row} : QList<qint64>{r});
    reopenPendingCell();
}

// Shared path for edits of a selected line. makeEdit runs at once, on the table as parsed from the
// current bytes, and may return no edit; beeps tells whether that is refused aloud or passed over.
// after names the line to select in the changed table, so its index must already allow for the
// edit. Without a selection, page bytes or a table it returns silently.
void TableController::applyLineEdit(
    const std::function<std::optional<ListEditing::Edit>(const MarkdownTable &, const QByteArray &)> &makeEdit,
    std::optional<TableLineSelection> after, bool beeps)
{
    if (!m_lineSelection)
        return;
    const qint64 ordinal = m_lineSelection->ordinal;
    const std::optional<QByteArray> bytes = m_host.pageBytes();
    if (!bytes)
        return;
    const std::optional<MarkdownTable> table = markdownTable(ordinal, *bytes);
    if (!table)
        return;
    // The edit is computed before anything changes, so when there is none the selection stays as
    // it was.
    const std::optional<ListEditing::Edit> edit = makeEdit(*table, *bytes);
    if (!edit) {
        if (beeps)
            refuse();
        return;
    }
    endCellEditing(true);
    // A row selected afterwards stays shown under a filter.
    QList<qint64> keeping;
    if (after && after->tag == Tag::row)
        keeping.append(after->index);
    commit(*edit, *bytes, keeping);
    // Selected only after the commit, because the index may not exist earlier: a row inserted
    // below the last one is an example.
    if (after)
        selectLine(*after, ordinal);
}

// Maps a command to a TableEditing call and to the line selected afterwards. The lambdas capture
// by value and are run before applyLineEdit() returns.
void TableController::performOnSelectedLines(TableCommand command)
{
    if (!canPerformOnSelectedLines(command)) {
        refuse();
        return;
    }
    // A copy, since applyLineEdit() replaces the selection while line and i are still in use.
    const TableLineSelection line = m_lineSelection->line;
    const qint64 i = line.index;
    // The count includes the header: a table with three body rows has rows = 4.
    const int rows = tableSize(m_lineSelection->ordinal).value_or(std::pair{0, 0}).first;
    const int columns = tableSize(m_lineSelection->ordinal).value_or(std::pair{0, 0}).second;
    const PageEditing::Style style = m_host.editStyle();
    using Edit = std::optional<ListEditing::Edit>;
    switch (command) {
    case Command::insertRowAbove:
    case Command::insertRowBelow: {
        const bool below = command == Command::insertRowBelow;
        applyLineEdit([=](const MarkdownTable &table, const QByteArray &bytes) -> Edit {
            return TableEditing::insertRow(i, below, table, bytes, style);
        }, TableLineSelection::row(below ? i + 1 : i), true);
        return;
    }
    case Command::insertColumnLeft:
    case Command::insertColumnRight: {
        const bool right = command == Command::insertColumnRight;
        applyLineEdit([=](const MarkdownTable &table, const QByteArray &bytes) -> Edit {
            return TableEditing::insertColumn(i, right, table, bytes);
        }, TableLineSelection::column(right ? i + 1 : i), true);
        return;
    }
    case Command::deleteRow:
        applyLineEdit([=](const MarkdownTable &table, const QByteArray &bytes) -> Edit {
            // The selection moves to the row that slides into the gap, or to the one above if the
            // last row went. With rows = 4, deleting row 2 selects 2 again, and deleting row 3
            // selects 2.
            return TableEditing::deleteRow(i, table, table.range.start, bytes);
        }, TableLineSelection::row(i + 1 < rows ? i : i - 1), true);
        return;
    case Command::deleteColumn:
        applyLineEdit([=](const MarkdownTable &table, const QByteArray &bytes) -> Edit {
            // Columns follow the same idea: of 3 columns, deleting column 2 selects min(1, 2) = 1
            // and deleting column 0 selects 0. The check above guarantees two columns, so the
            // result is never negative.
            return TableEditing::deleteColumn(i, table, bytes);
        }, TableLineSelection::column(std::min<qint64>(columns - 2, i)), true);
        return;
    case Command::duplicateRow:
        applyLineEdit([=](const MarkdownTable &table, const QByteArray &bytes) -> Edit {
            return TableEditing::duplicateRow(i, table, bytes, style);
        }, TableLineSelection::row(i + 1), true);
        return;
    case Command::clearContents:
        // Takes the same path as the Delete key, so both clear a selection alike.
        handleSelectionKey(SelectionKey::deleteKey);
        return;
    case Command::alignLeft:
    case Command::alignCenter:
    case Command::alignRight: {
        const TableEditing::Alignment alignment = *alignmentOf(command);
        applyLineEdit([=](const MarkdownTable &table, const QByteArray &bytes) -> Edit {
            // The column stays selected, and if there is no edit to make nothing is refused aloud.
            return TableEditing::alignColumn(i, alignment, table, table.range.start, bytes);
        }, line, false);
        return;
    }
    case Command::deleteTable: deleteTableWithoutEditor(); return;
    }
}

// Serves a line selection or a table selected as a whole; the line selection decides which table
// is meant if there is one.
void TableController::deleteTableWithoutEditor()
{
    const std::optional<qint64> ordinal = m_lineSelection ? std::optional(m_lineSelection->ordinal)
                                                          : m_host.wholeSelectedTable();
    const std::optional<QByteArray> bytes = m_host.pageBytes();
    if (!ordinal || !bytes) {
        refuse();
        return;
    }
    const std::optional<MarkdownTable> table = markdownTable(*ordinal, *bytes);
    if (!table) {
        refuse();
        return;
    }
    // Cleared before the commit, as its ordinal would otherwise point to a table that is gone.
    clearLineSelection();
    commit(TableEditing::deleteTable(*table, *bytes), *bytes);
}

// Tells whether the selected line can move by offset; columns must match the kind of line
// selected, and a block of cells never moves. It is false while a cell is being edited.
bool TableController::canMoveSelectedLine(int offset, bool columns) const
{
    if (!m_host.cellsEditable() || m_editing || !m_lineSelection)
        return false;
    const auto size = tableSize(m_lineSelection->ordinal);
    if (!size)
        return false;
    const TableLineSelection &line = m_lineSelection->line;
    const qint64 target = line.index + offset;
    if (line.tag == Tag::column)
        return columns && target >= 0 && target < size->second;
    if (line.tag == Tag::row)
        return !columns && line.index >= 1 && target >= 1 && target < size->first;
    return false;
}

void TableController::moveSelectedLine(int offset, bool columns)
{
    if (!canMoveSelectedLine(offset, columns)) {
        refuse();
        return;
    }
    moveLine(m_lineSelection->line, m_lineSelection->line.index + offset);
}

void TableController::moveSelectedColumn(int offset)
{
    if (!canMoveSelectedLine(offset, true)) {
        refuse();
        return;
    }
    moveLine(m_lineSelection->line, m_lineSelection->line.index + offset);
}

// Moves a line to an absolute index, selecting it first if it is not selected yet. The target is
// passed on unchecked; moveSelectedLine() and moveSelectedColumn() test theirs with
// canMoveSelectedLine() beforehand.
void TableController::moveLine(TableLineSelection line, qint64 target)
{
    // The table is looked for in order of precision: the line selection, then the edited cell,
    // then a table selected as a whole.
    std::optional<qint64> ordinal = m_lineSelection ? std::optional(m_lineSelection->ordinal) : std::nullopt;
    if (!ordinal && m_editing)
        ordinal = m_editing->ordinal;
    if (!ordinal)
        ordinal = m_host.wholeSelectedTable();
    if (!ordinal)
        return;
    // applyLineEdit() works on m_lineSelection, so the line has to be selected before the edit.
    if (!m_lineSelection || m_lineSelection->line != line)
        selectLine(line, *ordinal);
    if (line.tag == Tag::cells || !m_lineSelection) {
        refuse();
        return;
    }
    const qint64 from = line.index;
    if (line.tag == Tag::row) {
        // The selection follows the line to its new index, so repeated moves carry the same line
        // on.
        applyLineEdit([=](const MarkdownTable &table, const QByteArray &bytes) {
            return TableEditing::moveRow(from, target, table, bytes);
        }, TableLineSelection::row(target), true);
    } else {
        applyLineEdit([=](const MarkdownTable &table, const QByteArray &bytes) {
            return TableEditing::moveColumn(from, target, table, bytes);
        }, TableLineSelection::column(target), true);
    }
}

// Sorts by the selected column. From an open editor the column of the edited cell is selected
// first, since applyLineEdit() needs a line selection. That column stays selected, and if there is
// no edit nothing is refused aloud.
void TableController::sortAscending()
{
    if (m_editing)
        selectLine(TableLineSelection::column(m_editing->cell.column), m_editing->ordinal);
    if (!m_lineSelection || m_lineSelection->line.tag != Tag::column) {
        refuse();
        return;
    }
    const qint64 column = m_lineSelection->line.index;
    applyLineEdit([=](const MarkdownTable &table, const QByteArray &bytes) {
        return TableEditing::sortColumn(column, table, bytes);
    }, m_lineSelection->line, false);
}

// Clipboard.

SpreadsheetData::Rows TableController::selectedCellTexts(const MarkdownTable &table, const QByteArray &bytes) const
{
    const TableEditing::CellRows texts = TableEditing::cellTexts(table, bytes);
    SpreadsheetData::Rows rows;
    std::optional<TableLineSelection> line = m_lineSelection ? std::optional(m_lineSelection->line) : std::nullopt;
    // While editing, the whole row of the cell counts as selected, not just the cell.
    if (!line && m_editing)
        line = TableLineSelection::row(m_editing->cell.row);
    if (!line)
        return rows;
    switch (line->tag) {
    case Tag::row:
        if (line->index >= 0 && line->index < texts.size())
            rows.append(texts[line->index]);
        break;
    case Tag::column:
        for (const QStringList &row : texts)
            rows.append({row.value(line->index)});
        break;
    case Tag::cells: {
        const auto [top, bottom] = line->cells.rowSpan();
        const auto [left, right] = line->cells.columnSpan();
        // The block is cut off at the last row, while short rows are filled with empty cells:
        // columns 0 to 1 of a row holding just "a" give "a" and "".
        for (qint64 r = top; r <= bottom && r < texts.size(); ++r) {
            QStringList cut;
            for (qint64 c = left; c <= right; ++c)
                cut.append(texts[r].value(c));
            rows.append(cut);
        }
        break;
    }
    }
    return rows;
}

// Fills data from the selection: a block of cells as spreadsheet data, whole rows or columns as
// Markdown text. On false, data is untouched and still belongs to the caller.
bool TableController::copySelectedLines(QMimeData &data)
{
    if (!m_lineSelection)
        return false;
    const std::optional<QByteArray> bytes = m_host.pageBytes();
    if (!bytes)
        return false;
    const std::optional<MarkdownTable> table = markdownTable(m_lineSelection->ordinal, *bytes);
    if (!table)
        return false;
    if (m_lineSelection->line.tag == Tag::cells) {
        SpreadsheetData::write(selectedCellTexts(*table, *bytes), data);
        return true;
    }
    data.clear();
    data.setText(TableEditing::selectionMarkdown(m_lineSelection->line, *table, *bytes,
                                                 m_host.editStyle().lineEnding));
    return true;
}

void TableController::copyAsSpreadsheetData()
{
    const std::optional<qint64> ordinal = m_lineSelection ? std::optional(m_lineSelection->ordinal)
                                          : m_editing    ? std::optional(m_editing->ordinal)
                                                         : std::nullopt;
    const std::optional<QByteArray> bytes = m_host.pageBytes();
    if (!ordinal || !bytes) {
        refuse();
        return;
    }
    const std::optional<MarkdownTable> table = markdownTable(*ordinal, *bytes);
    if (!table) {
        refuse();
        return;
    }
    // Allocated only after every check has passed, because the clipboard takes ownership and an
    // early return would leak it.
    auto *data = new QMimeData;
    SpreadsheetData::write(selectedCellTexts(*table, *bytes), *data);
    QApplication::clipboard()->setMimeData(data);
}

bool TableController::pasteGrid(const SpreadsheetData::Rows &rows)
{
    return pasteGrid(rows, TableEditing::GrowthConsent::ask);
}

// A paste that would make the table huge waits for the user's word; it is then
// worked out again on the page as it is by then.
void TableController::askToGrow(const SpreadsheetData::Rows &rows)
{
    QWidget *view = m_host.hostView();
    auto *box = new QMessageBox(QMessageBox::Question, tr("Paste"), tr("Pasting these cells makes the table very large."),
                                QMessageBox::Cancel, view ? view->window() : nullptr);
    box->setInformativeText(tr("The table would have more than 1,000 columns or 100,000 rows, "
                               "which makes the page slow to show and edit."));
    QPushButton *paste = box->addButton(tr("Paste Anyway"), QMessageBox::AcceptRole);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the answer arrives through finished; rows is captured by value to
    // last until then. The box deletes itself when closed.
    box->setWindowModality(Qt::WindowModal);
    const QPointer<TableController> self(this);
    connect(box, &QMessageBox::finished, this, [self, box, paste, rows] {
        // Goes through pasteGrid() from the start, so the target is whatever is edited or selected
        // at that moment.
        if (self && box->clickedButton() == paste)
            self->pasteGrid(rows, TableEditing::GrowthConsent::confirmed);
    });
    box->open();
}

// Pastes a grid with its first cell at the edited cell or at the start of the selection. False
// means the paste was not taken and the caller may treat it otherwise; true means it was dealt
// with, including when it was refused or awaits the user's answer.
bool TableController::pasteGrid(const SpreadsheetData::Rows &rows, TableEditing::GrowthConsent consent)
{
    if (!m_host.cellsEditable())
        return false;
    const std::optional<QByteArray> bytes = m_host.pageBytes();
    if (!bytes)
        return false;
    std::optional<qint64> ordinal;
    TableCellPosition origin;
    const bool fromEditor = bool(m_editing);
    if (m_editing) {
        ordinal = m_editing->ordinal;
        origin = m_editing->cell;
    } else if (m_lineSelection) {
        ordinal = m_lineSelection->ordinal;
        const TableLineSelection &line = m_lineSelection->line;
        switch (line.tag) {
        // A selected row takes the grid from its first column, a selected column from the header
        // down.
        case Tag::cells: origin = line.cells.topLeft(); break;
        case Tag::row: origin = {line.index, 0}; break;
        case Tag::column: origin = {0, line.index}; break;
        }
    }
    if (!ordinal)
        return false;
    const std::optional<MarkdownTable> table = markdownTable(*ordinal, *bytes);
    if (!table) {
        refuse();
        return true;
    }
    const TableEditing::CellPaste paste =
        TableEditing::pasteCells(rows, origin.row, origin.column, *table, *bytes, m_host.editStyle(), consent);
    if (!paste.edit && paste.needsConfirmation) {
        askToGrow(rows);
        return true;
    }
    if (!paste.edit) {
        refuse();
        return true;
    }
    // Rows may differ in length, so the widest one sets the width; both sizes are at least 1.
    qsizetype width = 1;
    for (const QStringList &row : rows)
        width = std::max<qsizetype>(width, row.size());
    const qsizetype height = std::max<qsizetype>(1, rows.size());
    // Saved before the commit to be restored after it. The old selection comes back, not the
    // extent of the pasted cells.
    const std::optional<SelectedLine> line = m_lineSelection;
    endCellEditing(true);
    // The editor reopens in the last pasted cell: 2 rows of 3 cells pasted at row 1, column 1 end
    // at row 2, column 3.
    if (fromEditor)
        m_pendingCell = EditedCell{*ordinal, {origin.row + height - 1, origin.column + width - 1}};
    // Under a filter the pasted rows stay shown.
    QList<qint64> pasted;
    for (qint64 row = origin.row; row < origin.row + height; ++row)
        pasted.append(row);
    commit(*paste.edit, *bytes, pasted);
    if (fromEditor)
        reopenPendingCell();
    else if (line)
        selectLine(line->line, line->ordinal);
    return true;
}

// Typing with cells selected opens the anchor cell and enters the text there. With a row or column
// selected it returns false and the text is left to the caller.
bool TableController::typeIntoSelectedCell(const QString &text)
{
    if (!m_lineSelection || m_lineSelection->line.tag != Tag::cells)
        return false;
    const TableCellPosition anchor = m_lineSelection->line.cells.anchor;
    const qint64 ordinal = m_lineSelection->ordinal;
    if (!openCell(anchor.row, anchor.column, ordinal, std::nullopt, true))
        return false;
    if (PageTextView *editor = cellEditor())
        editor->typeText(text);
    return true;
}

// Handles keys while lines are selected and no editor is open; false hands the key back to the
// host.
bool TableController::handleHostKey(QKeyEvent *event)
{
    if (!m_lineSelection || m_editing)
        return false;
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        auto *data = new QMimeData;
        // Copying comes first, so a cut whose copy fails deletes nothing.
        if (!copySelectedLines(*data)) {
            delete data;
            return false;
        }
        QApplication::clipboard()->setMimeData(data);
        if (event->matches(QKeySequence::Cut))
            handleSelectionKey(SelectionKey::deleteKey);
        return true;
    }
    if (event->matches(QKeySequence::Paste))
        return pasteFrom(QApplication::clipboard()->mimeData());
    // Keypad keys carry a modifier of their own, which would keep the keypad's arrows and Enter
    // from matching below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    if (modifiers == Qt::NoModifier || shift) {
        switch (event->key()) {
        case Qt::Key_Up: return handleSelectionKey(shift ? SelectionKey::extendUp : SelectionKey::up);
        case Qt::Key_Down: return handleSelectionKey(shift ? SelectionKey::extendDown : SelectionKey::down);
        case Qt::Key_Left: return handleSelectionKey(shift ? SelectionKey::extendLeft : SelectionKey::left);
        case Qt::Key_Right: return handleSelectionKey(shift ? SelectionKey::extendRight : SelectionKey::right);
        case Qt::Key_Return:
        // With Shift held, Return, Backspace and Delete are not handled and do not fall through to
        // typing either.
        case Qt::Key_Enter: return !shift && handleSelectionKey(SelectionKey::newline);
        case Qt::Key_Backspace:
        case Qt::Key_Delete: return !shift && handleSelectionKey(SelectionKey::deleteKey);
        case Qt::Key_Escape: clearLineSelection(); return true;
        default: break;
        }
    }
    const QString text = event->text();
    // Shift is allowed because capitals need it; Ctrl, Meta and Alt mark shortcuts, which must not
    // open a cell.
    if (!text.isEmpty() && text.at(0).isPrint() && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)))
        return typeIntoSelectedCell(text);
    return false;
}

bool TableController::pasteFrom(const QMimeData *data)
{
    if (!data || (!m_editing && !m_lineSelection))
        return false;
    const std::optional<SpreadsheetData::Rows> rows = SpreadsheetData::read(*data);
    // One cell of text is typed into the cell as any paste is.
    if (!rows || (rows->size() == 1 && rows->first().size() <= 1))
        return false;
    return pasteGrid(*rows);
}

// Runs a command by name. True says that the name belongs to the table, even if the command was
// then refused.
bool TableController::performCommand(const QByteArray &name)
{
    if (const std::optional<TableCommand> command = commandNamed(name)) {
        perform(*command);
        return true;
    }
    if (name == "sortTableAscending")
        sortAscending();
    else if (name == "moveColumnLeft")
        moveSelectedColumn(-1);
    else if (name == "moveColumnRight")
        moveSelectedColumn(1);
    else if (name == "copyAsSpreadsheetData")
        copyAsSpreadsheetData();
    else if ((name == "moveBlockUp" || name == "moveBlockDown") && m_lineSelection
             && m_lineSelection->line.tag == Tag::row)
        moveSelectedLine(name == "moveBlockUp" ? -1 : 1, false);
    else
        return false;
    return true;
}

// Describes the table under the cursor for the page. An edited cell or a selected line is filled
// in as well, whereas a table selected as a whole yields just inTable and the size.
void TableController::fillContext(PageEditing::Context &context) const
{
    std::optional<qint64> ordinal;
    if (m_editing) {
        ordinal = m_editing->ordinal;
        context.tableCell = m_editing->cell;
    } else if (m_lineSelection) {
        ordinal = m_lineSelection->ordinal;
        context.tableLine = m_lineSelection->line;
    } else {
        ordinal = m_host.wholeSelectedTable();
    }
    if (!ordinal)
        return;
    context.inTable = true;
    // If the size is unknown, the counts keep the values they came with.
    if (const auto size = tableSize(*ordinal)) {
        context.tableRows = size->first;
        context.tableColumns = size->second;
    }
}

} // namespace Tarvel

