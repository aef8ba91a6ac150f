#pragma once

#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Clipboard/MarkdownClipboard.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Tables/TableCells.h"

#include <QByteArray>

#include <optional>

namespace Tarvel {

class AttributedText;

// A selection that runs from page text into a rectangle of one table's cells: the
// text on one side of the table's attachment character plus the cells.
struct MixedTableSelection
{
    qint64 ordinal = 0;   // the table's ordinal in the page
    TableCellRange cells; // row 0 the header row
    bool textAfter = false; // the text lies after the table, else before it
    friend bool operator==(const MixedTableSelection &, const MixedTableSelection &) = default;
};

// What copying and deleting such a selection make of the page: pure functions of the
// shown text, the page bytes and the table read from them.
namespace MixedSelection {

// The text part of the selected range, whose table character is at tableIndex; a
// line break right beside the table is not part of it.
PageEditing::CharacterRange textPart(const QString &text, PageEditing::CharacterRange selected, qsizetype tableIndex,
                                     bool textAfter);

// The cell texts (content bytes, "<br>" as a line break, "\|" as "|"), empty ones
// dropped, then the text part's Markdown, in reading order and joined by a blank
// line, as blocks; none when neither part holds anything.
std::optional<MarkdownClipboard::Copied> copied(const AttributedText &text, const QByteArray &bytes,
                                                const PageEditing::Style &style,
                                                PageEditing::CharacterRange selected, qsizetype tableIndex,
                                                const MarkdownTable &table, const MixedTableSelection &mixed);

// The page with the text part deleted and the selected cells emptied (the table
// keeps its rows, columns and pipes), and the caret as a source offset; the bytes
// are the page's own when nothing changes.
struct Deletion
{
    QByteArray bytes;
    qsizetype caret = 0;
    friend bool operator==(const Deletion &, const Deletion &) = default;
};
Deletion deleted(const AttributedText &text, const QByteArray &bytes, const PageEditing::Style &style,
                 PageEditing::CharacterRange selected, qsizetype tableIndex, const MarkdownTable &table,
                 const MixedTableSelection &mixed);

} // namespace MixedSelection

} // namespace Tarvel
