#pragma once

#include "Preview/Render/RenderBlock.h"
#include "Preview/Tables/TableCells.h"
#include "Preview/Tables/TableRails.h"

#include <QString>

#include <optional>

class QWidget;

namespace Tarvel {

class CellEditorFrame;

// A view that shows one table of its controller's host and may hide some of its
// rows (the filtered expanded table). The controller speaks in rows of the Markdown
// table; the surface converts to the rows it shows. The controller's cell editor
// is laid over a cell of the surface, which keeps it there as it scrolls.
class TableSurface
{
public:
    virtual ~TableSurface() = default;

    // The selection to draw, in rows of the Markdown table; a hidden row draws none.
    virtual void showSourceSelection(const std::optional<TableLineSelection> &line) = 0;
    // Where the cell editor's frame goes.
    virtual QWidget *cellEditorParent() const = 0;
    // Lays the frame over a shown cell (scrolled into view when the cell is new) and
    // leaves that cell undrawn; no frame: the cell is drawn again.
    virtual void setCellEditor(CellEditorFrame *frame, std::optional<TableCellPosition> shownCell) = 0;
    // A cell is being edited over the surface.
    virtual bool hasOpenCell() const = 0;

    // What the rails read and ask, in shown rows. The table area's rectangle is the
    // visible part of the table; the geometry is in its coordinates.
    virtual QWidget *tableArea() const = 0;
    virtual std::optional<TableRails::Geometry> railsGeometry() const = 0;
    virtual std::optional<RenderBlock::Table> railsTable() const = 0;
    virtual void scrollHorizontally(double dx) = 0;

    // Row mappings between the rows shown and the rows of the Markdown table.
    virtual qint64 sourceRow(qint64 shownRow) const = 0;
    // None for a row that is not shown.
    virtual std::optional<qint64> shownRow(qint64 sourceRow) const = 0;
};

} // namespace Tarvel
