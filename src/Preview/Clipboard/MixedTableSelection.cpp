/*
 * Works out what copy and delete do with a selection that covers page text and some cells of one
 * table. Both operations use textPart to cut the text side free of the table character, and then
 * treat text and cells separately. Copying joins the two in reading order, while deletion edits
 * the text first, finds the table again in the changed bytes and clears the cells there. The
 * inputs are left as they are, and results are returned as new values.
 */
#include "Preview/Clipboard/MixedTableSelection.h"

#include "Platform/AttributedText.h"
#include "Preview/Editing/BlockDeletion.h"
#include "Preview/Editing/PageTyping.h"
#include "Preview/Tables/TableCellText.h"
#include "Preview/Tables/TableEditing.h"

#include <variant>

namespace Tarvel::MixedSelection {

using PageEditing::CharacterRange;

CharacterRange textPart(const QString &text, CharacterRange selected, qsizetype tableIndex, bool textAfter)
{
    qsizetype start = 0;
    qsizetype end = 0;
    if (textAfter) {
        start = tableIndex + 1;
        // In "ab", line break, table character, line break, "cd", the table is at 3. Text after it
        // starts at 5, past the break at 4; text before it ends at 2, ahead of the other break.
        if (start < text.size() && text.at(start) == u'\n')
            ++start;
        end = selected.end();
    } else {
        start = selected.location;
        end = tableIndex;
        if (end > 0 && end <= text.size() && text.at(end - 1) == u'\n')
            --end;
    }
    // The clamps keep an out-of-range index from reaching past the text. A selection ending at the
    // table character itself puts end before start, and the length then becomes 0 instead of
    // negative.
    start = std::clamp<qsizetype>(start, 0, text.size());
    end = std::clamp<qsizetype>(end, 0, text.size());
    return {start, std::max<qsizetype>(0, end - start)};
}

std::optional<MarkdownClipboard::Copied> copied(const AttributedText &text, const QByteArray &bytes,
                                                const PageEditing::Style &style, CharacterRange selected,
                                                qsizetype tableIndex, const MarkdownTable &table,
                                                const MixedTableSelection &mixed)
{
    const QList<MarkdownTable::Row> rows = table.rows();
    const auto [top, bottom] = mixed.cells.rowSpan();
    const auto [left, right] = mixed.cells.columnSpan();
    QStringList cells;
    // The span is cut to the rows that exist, and the inner loop does the same for each row's own
    // cells, so a short row or a span larger than the table reads nothing out of bounds.
    for (qint64 row = std::max<qint64>(top, 0); row <= bottom && row < rows.size(); ++row) {
        const MarkdownTable::Row &line = rows[row];
        for (qint64 column = std::max<qint64>(left, 0); column <= right && column < line.cells.size(); ++column) {
            const ByteRange content = line.cells[column].content;
            // The content range counts bytes, so the slice is taken from the page bytes before it
            // is converted to text.
            QString cell = QString::fromUtf8(bytes.mid(content.start, content.size()));
            cell.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
            cell.replace(QStringLiteral("\\|"), QStringLiteral("|"));
            if (!cell.isEmpty())
                cells.append(cell);
        }
    }
    const CharacterRange part = textPart(text.string(), selected, tableIndex, mixed.textAfter);
    QString written;
    if (part.length >= 1) {
        if (const auto markdown = MarkdownClipboard::selectionMarkdown(text, bytes, style, part))
            written = markdown->markdown;
    }
    QStringList parts;
    const QString cellPart = cells.join(QStringLiteral("\n\n"));
    // Dropping empty pieces before the join keeps a blank line from being left at either end when
    // only one side holds something.
    for (const QString &piece : mixed.textAfter ? QStringList{cellPart, written} : QStringList{written, cellPart})
        if (!piece.isEmpty())
            parts.append(piece);
    if (parts.isEmpty())
        return std::nullopt;
    return MarkdownClipboard::Copied{parts.join(QStringLiteral("\n\n")), true};
}

Deletion deleted(const AttributedText &text, const QByteArray &bytes, const PageEditing::Style &style,
                 CharacterRange selected, qsizetype tableIndex, const MarkdownTable &table,
                 const MixedTableSelection &mixed)
{
    // Starts as the unchanged page, so each step below that declines leaves its part of the page
    // as it was.
    Deletion result{bytes, table.range.start};
    std::optional<qsizetype> caret;
    const CharacterRange part = textPart(text.string(), selected, tableIndex, mixed.textAfter);
    if (part.length >= 1) {
        // The deletion across blocks is tried first. If it declines, the range goes through the
        // ordinary replace rules with empty text, and only a result holding an Edit changes the
        // bytes.
        if (const auto edit = PageEditing::deleteAcrossBlocks(text, part.location, part.length, QString(), bytes, style)) {
            result.bytes = edit->bytes;
            caret = edit->caret;
        } else {
            const PageEditing::EditResult local = PageEditing::editReplacing(text, part.location, part.length, QString(), style);
            if (const auto *edit = std::get_if<PageEditing::Edit>(&local)) {
                result.bytes = bytes.left(edit->byteRange.start) + edit->replacement + bytes.mid(edit->byteRange.end);
                // The caret is a byte offset into the new bytes, just behind whatever the edit put
                // in place of the removed range.
                caret = edit->byteRange.start + edit->replacement.size();
            }
        }
    }
    // The table moved by the text's change in length when that text lay before it.
    const qsizetype start = table.range.start + (mixed.textAfter ? 0 : result.bytes.size() - bytes.size());
    // The ranges in the table passed in belong to the old bytes, so the table is read again at its
    // new start. If 5 bytes went from the text before a table at 40, it is looked up at 35; text
    // after the table does not move it.
    if (const auto moved = TableEditing::tableAt(start, result.bytes)) {
        const qsizetype from = caret.value_or(moved->range.start);
        // When the cells cannot be cleared, the text deletion and its caret still stand.
        if (const auto cleared = TableEditing::clearCells(mixed.cells.anchor, mixed.cells.focus, *moved, from, result.bytes)) {
            result.bytes = cleared->bytes;
            caret = cleared->caret;
        }
    }
    result.caret = caret.value_or(table.range.start);
    return result;
}

} // namespace Tarvel::MixedSelection
