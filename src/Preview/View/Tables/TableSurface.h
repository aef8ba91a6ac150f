#pragma once

#include "Preview/Tables/TableCells.h"

#include <QString>

#include <optional>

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
};

} // namespace Tarvel
