#pragma once

#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Render/PageEditingStyle.h"
#include "Preview/Tables/TableCells.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Tarvel {

class AttributedText;
class MarkdownDocument;

// Every change of a pipe table's shape as a change of the page source: pure
// functions of the page bytes and a table read from them (TableEditing::tableAt on
// the same bytes). Each edit carries the whole new source, the caret (and, where
// text is selected afterwards, the anchor) as byte offsets into it, and its undo
// name; none means the operation refuses and nothing changes. Rows count the header
// as row 0 and the body from 1; the delimiter line has no row index. Columns are
// indexes into each line's own cells, so ragged rows keep their extra cells.
namespace TableEditing {

using Alignment = MarkdownTable::Alignment;
using Edit = ListEditing::Edit;

// The innermost table whose range holds offset, both ends inclusive (the first in
// page order among equally long ones). Parses the whole page.
std::optional<MarkdownTable> tableAt(qsizetype offset, const QByteArray &bytes);
// The same in a document already parsed from bytes.
std::optional<MarkdownTable> tableAt(qsizetype offset, const MarkdownDocument &document, const QByteArray &bytes);
// The header or body row whose line holds offset (both ends inclusive) and the cell
// there (column 0 when between cells); none on the delimiter line or outside.
std::optional<TableCellPosition> cellAt(qsizetype offset, const MarkdownTable &table);

// One row line of cellCount empty cells shaped like model (prefix and outer pipes),
// without a line break, and the caret offset inside it.
struct EmptyRow
{
    QByteArray line;
    qsizetype caret = 0;
};
EmptyRow emptyRow(const MarkdownTable::Row &model, qsizetype cellCount, const QByteArray &bytes);

std::optional<Edit> insertRow(qsizetype row, bool below, const MarkdownTable &table, const QByteArray &bytes,
                              const PageEditing::Style &style);
std::optional<Edit> duplicateRow(qsizetype row, const MarkdownTable &table, const QByteArray &bytes,
                                 const PageEditing::Style &style);
std::optional<Edit> deleteRow(qsizetype row, const MarkdownTable &table, qsizetype caret, const QByteArray &bytes);
std::optional<Edit> moveRow(qsizetype from, qsizetype to, const MarkdownTable &table, const QByteArray &bytes);

// The page with the body rows in a new order: body row i takes the text (after its
// prefix) of old body row permutation[i]; prefixes and line breaks stay in place.
QByteArray reorderBody(const QList<qsizetype> &permutation, const MarkdownTable &table, const QByteArray &bytes);

// The header of a new column, "Column 3" for the number 3.
QString newColumnTitle(qint64 number);
// Selects the new header text.
std::optional<Edit> insertColumn(qsizetype column, bool right, const MarkdownTable &table, const QByteArray &bytes);
std::optional<Edit> deleteColumn(qsizetype column, const MarkdownTable &table, const QByteArray &bytes);
std::optional<Edit> moveColumn(qsizetype from, qsizetype to, const MarkdownTable &table, const QByteArray &bytes);
std::optional<Edit> alignColumn(qsizetype column, Alignment alignment, const MarkdownTable &table, qsizetype caret,
                                const QByteArray &bytes);

// Never refused.
Edit deleteTable(const MarkdownTable &table, const QByteArray &bytes);

// The text of a new three-column table with two empty body rows, its lines joined by
// lineEnding, and the byte range of the first column's title in it.
struct TableTemplate
{
    QByteArray text;
    ByteRange selection;
};
TableTemplate newTableText(const QString &lineEnding);

// The page with blockText inserted as a new block next to the text container at
// caretIndex (a character index of pageText), separated by one blank line, and the
// offset where the text begins; none when no container is at the caret or no
// top-level block holds its start.
struct InsertedBlock
{
    QByteArray bytes;
    qsizetype textStart = 0;
};
std::optional<InsertedBlock> insertBlockText(const QByteArray &blockText, const AttributedText &pageText,
                                             qsizetype caretIndex, const QByteArray &bytes,
                                             const PageEditing::Style &style);
// Selects the first column's title.
std::optional<Edit> insertTable(const AttributedText &pageText, qsizetype caretIndex, const QByteArray &bytes,
                                const PageEditing::Style &style);

} // namespace TableEditing

} // namespace Tarvel
