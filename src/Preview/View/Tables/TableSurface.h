#pragma once

#include "Preview/Render/RenderBlock.h"
#include "Preview/Tables/TableCells.h"
#include "Preview/Tables/TableRails.h"

#include <QString>

#include <optional>

class QWidget;

namespace Tarvel {

// A view that shows one table of its controller's host and may hide some of its
// rows (the filtered expanded table). The controller speaks in rows of the Markdown
// table; the surface converts to the rows it shows. A surface with its own cell
// editor opens it when the controller opens a cell.
class TableSurface
{
public:
    virtual ~TableSurface() = default;

    // The selection to draw, in rows of the Markdown table; a hidden row draws none.
    virtual void showSourceSelection(const std::optional<TableLineSelection> &line) = 0;
    // Opens the cell (a row of the Markdown table) for editing: its whole text
    // selected, else the caret at its end; false when it cannot be edited.
    virtual bool openSourceCell(const TableCellPosition &cell, bool selectsAll) = 0;
    // Text typed into the editor it opened, over its selection.
    virtual void typeIntoOpenCell(const QString &text) = 0;
    // A cell is open in the surface's own editor.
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
