#pragma once

#include "Preview/Commands/PageCommand.h"

#include <QByteArrayView>

#include <optional>

// The Insert commands that put a new table or an empty code block next to the caret's
// text: into the caret's paragraph that exists only in the view, else after the
// top-level block holding it, with one blank line between.
namespace Tarvel::BlockInserts {

// True for the names these commands answer ("insertTable", "insertCodeBlock").
bool answers(QByteArrayView name);

// The edit for one of them: the table's first column title selected, or the caret
// inside the empty code block. None where it cannot be made (read-only page, a table
// cell's editor, no text at the caret).
std::optional<ListEditing::Edit> edit(QByteArrayView name, const PageCommandInput &input);

} // namespace Tarvel::BlockInserts
