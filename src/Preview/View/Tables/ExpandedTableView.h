#pragma once

#include "Preview/Render/RenderBlock.h"
#include "Preview/Tables/ExpandedTableModel.h"
#include "Preview/Tables/TableCells.h"
#include "Preview/Tables/TableLayout.h"
#include "Preview/View/Tables/TableSurface.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>



namespace Tarvel {

struct MarkdownTable;
class CellEditorFrame;
class ExpandedTableHost;
class PageTextView;
class TableController;
class TableRowsCanvas;

// One table of a page shown large: a grid that scrolls both ways inside a rounded
// box, its header row kept at the top, its first column kept at the left while the
// table is wider than the box and freezing is asked for, zoomed, columns fitted to
// the box or at natural widths, body rows filtered. Rows have two numberings: a
// source row counts the whole table (0 the header, k body row k - 1), a shown row
// counts the rows left by the filter (0 the header, k the k-th shown body row).
// Everything stored about cells is in shown rows. Columns take the widths the whole
// table needs, so a filter only picks row heights. Lengths in device-independent
// pixels with the zoom applied; positions in viewport (box) coordinates. While
// editing is present a click, Return or typing opens the page's own cell editor
// over the cell, its every keystroke an edit of the cell's bytes in the page (Tab,
// Shift-Tab, Return and the arrows at the cell's edges move along the rows shown;
// Tab in the last one appends a row); a drag over cells, Shift-click and the table commands select
// cell ranges, rows and columns through the view's own table controller, which
// sorts, copies, pastes and changes them as edits of the page. The controller's
// rails sit in the margin above and left of the box, in the rows shown. Main thread only.
class ExpandedTableView final : public QAbstractScrollArea, public TableSurface
{
    Q_OBJECT
public:
    struct Configuration
    {
        RenderBlock::Table table;
        QList<qint64> rows; // shown body rows, ascending indexes into table.rows
        bool fitsToWindow = true;
        bool freezesFirstColumn = true;
        double zoom = 1.0;
        friend bool operator==(const Configuration &, const Configuration &) = default;
    };

    // The margin left on the left and top edges of an editable table, where its row
    // and column rails go.
    static constexpr int railMargin = 14;

    explicit ExpandedTableView(QWidget *parent = nullptr);
    ~ExpandedTableView() override;

    std::function<void(const RenderLink &link)> openLink;
    // Held weakly.
    void setModel(const std::shared_ptr<ExpandedTableModel> &model) { m_model = model; }
    qint64 ordinal = 0;
    // Present: the table may be edited. Taking it away closes an open cell editor.
    void setEditing(std::optional<ExpandedTableEditing> editing);
    const std::optional<ExpandedTableEditing> &editing() const { return m_editing; }

    // Shows a configuration; one equal to the shown one changes nothing.
    void apply(const Configuration &configuration);
    const std::optional<Configuration> &configuration() const { return m_configuration; }
    // The configuration's table with only its listed body rows, in list order.
    static RenderBlock::Table filteredTable(const Configuration &configuration);
    // The size the table needs at a width, its one-pixel border included.
    static QSizeF fittingSize(const Configuration &configuration, double width);
    // A new table after an edit made here, with the body rows to keep shown.
    void setTable(const RenderBlock::Table &table, const QList<qint64> &keeping);

    // Shown row 1 and up to source row rows[shown - 1] + 1; others unchanged.
    static qint64 sourceRow(qint64 shownRow, const QList<qint64> &rows);
    // None for a filtered-out row.
    static std::optional<qint64> shownRow(qint64 sourceRow, const QList<qint64> &rows);
    qint64 sourceRow(qint64 shownRow) const override;
    std::optional<qint64> shownRow(qint64 sourceRow) const override;

    // Geometry, in shown rows and viewport coordinates; none without a layout.
    std::optional<TableCellPosition> cellAt(QPointF point) const;
    std::optional<QRectF> cellFrame(const TableCellPosition &cell) const;
    const std::optional<TableLayout> &tableLayout() const { return m_layout; }
    const std::optional<RenderBlock::Table> &shownTable() const { return m_shownTable; }
    bool isFirstColumnFrozen() const;
    double frozenColumnWidth() const;
    void scrollHorizontally(double dx) override;
    void scrollToCell(const TableCellPosition &cell);

    // The controller's cell editor over a shown cell, its text selected; false (with
    // a beep) when the cell has no Markdown to edit or the table is read-only.
    bool openCell(const TableCellPosition &shownCell);
    // The open editor's text view, in its frame; null while no cell is open.
    PageTextView *cellEditor() const;
    // The edited cell in shown rows.
    const std::optional<TableCellPosition> &editingCell() const { return m_editingCell; }
    // Commits a new whole page source as the smallest byte-range edit, then shows
    // the table it renders to, keeping the given source rows shown.
    void commit(const QByteArray &newBytes, const QByteArray &base, const QString &actionName,
                const QList<qint64> &keepingSourceRows);
    // The byte range [start, end) of base and the bytes of next that replace it:
    // next without the prefix and suffix it shares with base.
    struct Replacement
    {
        qsizetype start = 0;
        qsizetype end = 0;
        QByteArray bytes;
        friend bool operator==(const Replacement &, const Replacement &) = default;
    };
    static Replacement smallestChange(const QByteArray &base, const QByteArray &next);
    // The table's Markdown in page bytes, found through its cells' source ranges.
    std::optional<MarkdownTable> markdownTable(const QByteArray &bytes) const;

    // What the menus are told while the table is edited here: in a table, the edited
    // cell or the selected lines in rows of the Markdown table, the size of the whole
    // table.
    PageEditing::Context tableContext() const;

    // Selection, commands and clipboard of the table; made with the view.
    TableController &controller() const { return *m_controller; }
    // The controller's host: the page as this view reaches it.
    ExpandedTableHost &controllerHost() const { return *m_host; }
    // The line selection as drawn, in shown rows.
    const std::optional<TableLineSelection> &shownLineSelection() const { return m_lineSelection; }
    // The menu messages of the table ("sortTableAscending", "copy", "selectTableRow",
    // …); false for other names.
    Q_INVOKABLE bool performCommand(const QByteArray &name);

    void showSourceSelection(const std::optional<TableLineSelection> &line) override;
    QWidget *cellEditorParent() const override { return m_editorClip; }
    void setCellEditor(CellEditorFrame *frame, std::optional<TableCellPosition> shownCell) override;
    bool hasOpenCell() const override;
    // An edit recorded from the cell editor moved the bytes after offset by delta:
    // the cells' source ranges follow until the page is rendered again. They move
    // when they are next read (applyPendingShifts), not at each keystroke.
    void shiftTables(qint64 offset, qint64 delta);
    void applyPendingShifts();
    // The box; the rails go in the margin above and left of it.
    QWidget *tableArea() const override { return viewport(); }
    std::optional<TableRails::Geometry> railsGeometry() const override;
    std::optional<RenderBlock::Table> railsTable() const override { return m_shownTable; }
    void reportEditingContext();

    TableRowsCanvas *gridCanvas() const { return m_grid; }
    TableRowsCanvas *headerCanvas() const { return m_header; }
    TableRowsCanvas *firstColumnCanvas() const { return m_firstColumn; }
    TableRowsCanvas *cornerCanvas() const { return m_corner; }
    // Times measured, for checks that equal configurations cost nothing.
    qint64 measureCount() const { return m_measureCount; }

Q_SIGNALS:
    // Escape with no cell open: the views around the table may close it.
    void escapePressed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void relayout();
    void placeParts();
    void updateFrozenColumn();
    void updateHeaderLabels();
    void updateScrollBars();
    void syncCanvases();
    void placeEditor();
    bool handleCellPress(QPointF viewportPoint, Qt::KeyboardModifiers modifiers);
    bool handleCellDrag(QPointF viewportPoint);
    bool handleCellRelease(QPointF viewportPoint);
    std::optional<TableCellPosition> heldCellAt(QPointF viewportPoint) const;
    // Closes an open editor and selects its row or column instead.
    bool selectEditedLine(TableLineSelection::Tag tag);
    QPointF scrollOrigin() const;

    std::unique_ptr<ExpandedTableHost> m_host;
    TableController *m_controller = nullptr;
    std::optional<TableLineSelection> m_lineSelection;
    // A press in a cell that the controller tracks (rows of the Markdown table).
    std::optional<TableCellPosition> m_pressed;
    std::weak_ptr<ExpandedTableModel> m_model;
    std::optional<ExpandedTableEditing> m_editing;
    std::optional<Configuration> m_configuration;
    double m_laidOutWidth = -1;
    std::optional<TableLayout> m_layout;
    // The whole table's measurement, and what it was measured for.
    std::optional<TableLayout> m_wholeLayout;
    std::optional<Configuration> m_measured;
    double m_measuredFitWidth = -1;
    std::optional<RenderBlock::Table> m_shownTable;
    TableRowsCanvas *m_grid = nullptr;
    TableRowsCanvas *m_header = nullptr;
    TableRowsCanvas *m_firstColumn = nullptr;
    TableRowsCanvas *m_corner = nullptr;
    QWidget *m_shadow = nullptr;
    QWidget *m_border = nullptr;
    QWidget *m_editorClip = nullptr;
    // Edits (offset, delta) not yet applied to the tables' source ranges.
    QList<std::pair<qint64, qint64>> m_pendingShifts;
    QPointer<CellEditorFrame> m_cellEditor;
    std::optional<TableCellPosition> m_editingCell;
    qint64 m_measureCount = 0;
};

} // namespace Tarvel
