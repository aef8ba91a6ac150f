#pragma once

#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Render/PageEditingStyle.h"
#include "Preview/Tables/TableCells.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tarvel {

class AttributedText;
class MarkdownNode;

// What a table's cells say as plain text, and the edits of cell contents: clearing,
// sorting, pasting blocks of texts and copying selections as Markdown. Pure
// functions of the page bytes and a table read from them, as the shape edits.
namespace TableEditing {

using CellRows = QList<QStringList>;

// One row per header and body row, each exactly column-count texts: what a reader
// sees (inline Markdown resolved, escapes undone, "<br>" and hard breaks as "\n").
// The source's punctuation stays as written ("--" stays two hyphens), so that texts
// copied out and pasted back are what the page held.
CellRows cellTexts(const MarkdownTable &table, const QByteArray &bytes);
// The plain texts of a parsed table row's cells, padded or cut to width.
QStringList rowCellTexts(const MarkdownNode &row, qsizetype width);
QString plainText(const MarkdownNode &node);

// The inline Markdown that shows text in one cell ("|" as "\|", line breaks "<br>").
QString cellMarkdown(const QString &text);
// "| a | b |", the row padded with empty cells to width.
QString rowMarkdown(const QStringList &row, qsizetype width);
// A whole table for a block of texts, its first row the header, its lines joined by
// lineEnding.
QString tableMarkdown(const CellRows &block, const QString &lineEnding);

// Each refuses only as its comment says; clearRow always gives an edit.
std::optional<ListEditing::Edit> clearRow(qsizetype row, const MarkdownTable &table, qsizetype caret,
                                          const QByteArray &bytes);
// Refused when nothing would change.
std::optional<ListEditing::Edit> clearColumn(qsizetype column, const MarkdownTable &table, qsizetype caret,
                                             const QByteArray &bytes);
// The rectangle between the two corners; refused when nothing would change.
std::optional<ListEditing::Edit> clearCells(TableCellPosition first, TableCellPosition second,
                                            const MarkdownTable &table, qsizetype caret, const QByteArray &bytes);
// The body in ascending order of the column's texts (locale order, case-insensitive,
// digits by value), equal keys in their old order and empty keys last; refused for
// fewer than two body rows or an order that would not change.
std::optional<ListEditing::Edit> sortColumn(qsizetype column, const MarkdownTable &table, const QByteArray &bytes);

// The sizes past which a paste grows a table only once the user has confirmed it.
inline constexpr qsizetype pasteColumnLimit = 1000;
inline constexpr qsizetype pasteRowLimit = 100000;

// A paste into cells: its edit, or, while growth is not confirmed, the size the
// table would grow to when that passes a limit; neither when refused.
struct CellPaste
{
    struct Growth
    {
        qsizetype columns = 0;
        qsizetype rows = 0; // header included
        friend bool operator==(const Growth &, const Growth &) = default;
    };
    std::optional<ListEditing::Edit> edit;
    std::optional<Growth> needsConfirmation;
};
enum class GrowthConsent { ask, confirmed };

// Writes block into the cells from (row, column) right and down, adding columns,
// rows and missing cells as needed. Refused for an empty block or an anchor outside
// the table.
CellPaste pasteCells(const CellRows &block, qsizetype row, qsizetype column, const MarkdownTable &table,
                     const QByteArray &bytes, const PageEditing::Style &style,
                     GrowthConsent consent = GrowthConsent::ask);
// The block as a new table next to the text container at caretIndex.
std::optional<ListEditing::Edit> pasteTable(const CellRows &block, const AttributedText &pageText,
                                            qsizetype caretIndex, const QByteArray &bytes,
                                            const PageEditing::Style &style);

// A row, column or rectangle as Markdown table text, always with the header and
// delimiter lines, its lines joined by lineEnding.
QString selectionMarkdown(const TableLineSelection &selection, const MarkdownTable &table, const QByteArray &bytes,
                          const QString &lineEnding);
// "| a | b |" of the row's cell contents from first to last column.
QString cellRangeLine(const MarkdownTable::Row &row, qsizetype first, qsizetype last, const QByteArray &bytes);

} // namespace TableEditing

// Where text added to cell (row, column) of a table goes: the end of its content, in
// a blank cell after its first blank; none when the table has no such cell.
std::optional<qsizetype> cellInsertionOffset(const MarkdownTable &table, qsizetype row, qsizetype column,
                                             const QByteArray &bytes);

// Text written into a table cell at a source offset: every "|" as "\|", with a
// space put in front when the byte before the offset is neither a space nor "|",
// and one after when a "|" follows. The page bytes after the insertion and the
// offset just after the inserted text (before that space).
std::pair<QByteArray, qsizetype> escapeTableCellPipes(const QString &text, qsizetype offset, const QByteArray &bytes);

} // namespace Tarvel
