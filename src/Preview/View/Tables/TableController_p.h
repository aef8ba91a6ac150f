#pragma once

#include "Preview/View/Tables/CellEditorFrame.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"

#include <QPointer>

namespace Tarvel {

// The open cell editor: its table, its cell (rows of the Markdown table), the table
// view it sits on (a page's table view, or a surface showing its own rows) and its
// frame.
struct TableController::Editing
{
    qint64 ordinal = 0;
    TableCellPosition cell;
    QPointer<TableAttachmentView> surface;
    QPointer<QWidget> ownSurface;
    QPointer<CellEditorFrame> frame;
};

} // namespace Tarvel
