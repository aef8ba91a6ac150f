#pragma once

#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Tables/SpreadsheetData.h"
#include "Preview/Tables/TableCellText.h"
#include "Preview/Tables/TableCells.h"
#include "Preview/Tables/TableRails.h"
#include "Preview/View/Tables/TableColumnToolbar.h"

#include "MarkdownCore/MarkdownTable.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QMenu;
class QMimeData;

namespace Tarvel {

class CellEditorFrame;
class PageTextView;
class TableAttachmentView;
class TableControllerHost;
class TableRailsView;
class TableSurface;

// The one place where the table interaction of a view lives: the in-place cell
// editor, the selected row, column or cell range (the line selection) and the cell
// to open after a commit. Positions are rows of the Markdown table (0 the header)
// and tables are named by their ordinal in the page; every change is a whole new
// page source committed through the host as one undo step. Main thread only.
class TableController : public QObject
{
    Q_OBJECT
public:
    enum class TableCommand {
        insertRowAbove,
        insertRowBelow,
        insertColumnLeft,
        insertColumnRight,
        deleteRow,
        deleteColumn,
        duplicateRow,
        clearContents,
        alignLeft,
        alignCenter,
        alignRight,
        deleteTable,
    };
    // Keys the cell editor hands over instead of handling them itself.
    enum class CellKey { tab, backtab, newline, escape, up, down, left, right };
    // Keys while a line is selected.
    enum class SelectionKey { up, down, left, right, newline, deleteKey, extendUp, extendDown, extendLeft, extendRight };

    struct EditedCell
    {
        qint64 ordinal = 0;
        TableCellPosition cell;
        friend bool operator==(const EditedCell &, const EditedCell &) = default;
    };
    struct SelectedLine
    {
        qint64 ordinal = 0;
        TableLineSelection line;
        friend bool operator==(const SelectedLine &, const SelectedLine &) = default;
    };

    explicit TableController(TableControllerHost &host, QObject *parent = nullptr);
    ~TableController() override;

    // The command a menu message names ("insertRowAbove", "deleteTableRow", …).
    static std::optional<TableCommand> commandNamed(const QByteArray &name);
    static QString undoName(TableCommand command);

    // The cell editor.
    bool openCell(qint64 row, qint64 column, qint64 ordinal, std::optional<QPoint> windowPoint, bool selectsAll);
    void endCellEditing(bool refocus);
    bool handleCellKey(CellKey key);
    // Shift and an arrow where the caret cannot move further in the cell: the range
    // from the edited cell to its neighbour that way is selected; false outside.
    bool extendSelectionFromEditor(SelectionKey key);
    std::optional<EditedCell> editedCell() const;
    // The nested page view of the open editor; null when none is open.
    PageTextView *cellEditor() const;
    // After the host showed a new render: the editor takes the fresh mapping of its
    // cell (or closes when the cell is no longer the one it edits), the surfaces the
    // selection again.
    void pageDidRender();
    void reopenPendingCell();
    void undoFromCellEditor(bool redo);

    // Pointer selection in a surface: a press, drags over cells and the release.
    void cellPressed(qint64 ordinal, TableCellPosition cell, bool extends);
    void cellDragged(qint64 ordinal, TableCellPosition cell);
    void cellReleased(qint64 ordinal, TableCellPosition cell, QPoint windowPoint);
    // The drag went past the table's top or bottom edge: the host may span a
    // selection from the pressed cell into its text.
    void cellDraggedBeyond(qint64 ordinal, QPoint windowPoint);

    // Commands.
    void perform(TableCommand command);
    bool canPerform(TableCommand command) const;
    bool selectLine(TableLineSelection line, qint64 ordinal);
    void clearLineSelection();
    const std::optional<SelectedLine> &lineSelection() const { return m_lineSelection; }
    bool handleSelectionKey(SelectionKey key);
    // The host's selection moved: a line selection lasts only while the host selects
    // its table as a whole.
    void keepLineSelectionForSelection();
    bool canMoveSelectedLine(int offset, bool columns) const;
    void moveSelectedLine(int offset, bool columns);
    void moveLine(TableLineSelection line, qint64 target);
    void sortAscending();
    void moveSelectedColumn(int offset);

    // Clipboard: a selected row or column as Markdown, a cell range as spreadsheet
    // data; false when nothing of a table is selected.
    bool copySelectedLines(QMimeData &data);
    void copyAsSpreadsheetData();
    // Pastes rows of cell texts at the edited cell or the selection; false when no
    // cell or line of a table is the paste's place.
    bool pasteGrid(const SpreadsheetData::Rows &rows);
    bool typeIntoSelectedCell(const QString &text);

    // Keys of the host view while a line is selected: moves, Return, Delete, copy,
    // cut, paste and typed text; false when not taken.
    bool handleHostKey(QKeyEvent *event);
    // A paste of spreadsheet data into the edited cell or the selected line.
    bool pasteFrom(const QMimeData *data);

    // The menu messages the page answers for its tables; false for other names.
    bool performCommand(const QByteArray &name);
    // The table fields of the page's editing context.
    void fillContext(PageEditing::Context &context) const;

    // The floating bar under a selected column; null while none is shown.
    TableColumnToolbarHost *columnToolbar() const;
    // Shows, moves or removes the column toolbar for the line selection.
    void updateColumnToolbar();
    void performColumnToolbarAction(const TableColumnToolbarView::Action &action);

    // Wires a placed table view to the controller: presses in its cells.
    void configureSurface(TableAttachmentView &surface, qint64 ordinal);

    // The overlays of the active table (the edited one, else the line selection's,
    // else the one the host selects as a whole): the rails around its view, removed
    // when no table is active or the host cannot edit tables.
    void updateOverlays();
    // Null until a table first needed them.
    TableRailsView *rails() const;
    // What the rails report, in the rows the surface shows.
    void railsDidSelect(TableLineSelection line);
    void railsDidInsert(TableRails::Insertion insertion);
    void railsDidMove(TableLineSelection line, qint64 target);
    bool railsDidStep(TableLineSelection line, int offset);
    void railsDidRequestRowMenu(qint64 row, QRectF segment);
    // The menu of a source row, made for one showing and deleted once closed.
    QMenu *rowMenu(qint64 row);
    // Shows a menu at a point of a widget; pops it up there by default.
    std::function<void(QMenu *menu, QWidget *widget, QPoint point)> presentMenu;

Q_SIGNALS:
    // The editor opened or closed, or the line selection changed.
    void stateChanged();

private:
    struct Editing;

    TableAttachmentView *surface(qint64 ordinal) const;
    std::optional<MarkdownTable> markdownTable(qint64 ordinal, const QByteArray &bytes) const;
    std::optional<std::pair<int, int>> tableSize(qint64 ordinal) const;
    void commit(const ListEditing::Edit &edit, const QByteArray &base, const QList<qint64> &keepingRows = {});
    void refuse() const;
    void placeEditor();
    void showSelectionOnSurface();
    bool resyncEditor();
    bool appendRowAndOpen(qint64 column);
    void leaveTable(bool before);
    void performWithEditor(TableCommand command);
    void performOnSelectedLines(TableCommand command);
    bool canPerformOnSelectedLines(TableCommand command) const;
    void deleteTableWithoutEditor();
    // The shared body of the edits made from a line selection; afterwards the line
    // given is selected.
    void applyLineEdit(const std::function<std::optional<ListEditing::Edit>(const MarkdownTable &, const QByteArray &)> &edit,
                       std::optional<TableLineSelection> after, bool beeps);
    SpreadsheetData::Rows selectedCellTexts(const MarkdownTable &table, const QByteArray &bytes) const;
    bool pasteGrid(const SpreadsheetData::Rows &rows, TableEditing::GrowthConsent consent);
    void askToGrow(const SpreadsheetData::Rows &rows);
    void selectAllInEditor();
    void setCaretInEditor(qsizetype position);
    std::optional<qint64> activeTable() const;
    void updateRails();
    // The surface of a table that shows its own rows (the filtered expanded table);
    // null for a table in the page, whose rows are those of the Markdown table.
    TableSurface *ownSurface(qint64 ordinal) const;
    // A line in the rows a table shows, in rows of the Markdown table and back (none
    // when a row it needs is hidden).
    TableLineSelection sourceLine(const TableLineSelection &shown, qint64 ordinal) const;
    std::optional<TableLineSelection> shownLine(const TableLineSelection &source, qint64 ordinal) const;
    qint64 sourceRow(qint64 shownRow, qint64 ordinal) const;

    TableControllerHost &m_host;
    std::unique_ptr<Editing> m_editing;
    std::optional<EditedCell> m_pendingCell;
    bool m_pendingSelectsAll = false;
    std::optional<SelectedLine> m_lineSelection;
    // A press in a cell: where a drag started.
    std::optional<EditedCell> m_pressed;
    QPointer<TableRailsView> m_rails;
    // The drag from m_pressed is the host's selection spanning text and cells.
    bool m_spanning = false;
    QPointer<TableColumnToolbarHost> m_columnToolbar;
    bool m_reselecting = false;
};

} // namespace Tarvel
