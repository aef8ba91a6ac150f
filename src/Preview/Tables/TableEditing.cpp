/*
 * Locates pipe tables in Markdown bytes and turns changes of their shape into splices of the old
 * source. An edit checks its indexes, gathers the byte ranges to replace in offsets of the
 * unchanged page, applies them together through spliced, and gives the caret as an offset into the
 * result. Those ranges come from the table, so it must have been read from the same bytes that are
 * passed with it. Row edits and insertColumn work out the caret from lengths, while deleteColumn
 * and moveColumn read the changed page again through tableAt. A new table is first built as text
 * and then placed by insertBlockText, which knows nothing of tables.
 */
#include "Preview/Tables/TableEditing.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Tables/TableEditing_p.h"

#include <QCoreApplication>

#include <algorithm>
#include <numeric>

namespace Tarvel::TableEditing {

using namespace Detail;
using Row = MarkdownTable::Row;

// An empty view counts as blank, which deleteTable needs to recognise a line with no characters.
// Line breaks do not count, so a line is passed without its break.
bool Detail::isBlank(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' ' || c == '\t'; });
}

namespace {

// The context must be the one named in QT_TRANSLATE_NOOP at the callers; with another one Qt finds
// no translation and gives back the English text.
QString translated(const char *english)
{
    return QCoreApplication::translate("Preview", english);
}

bool isBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Looks only at the byte before the offset, so an offset equal to the page size is allowed, and
// one just past a break is already a line start.
qsizetype lineStartBefore(const QByteArray &bytes, qsizetype offset)
{
    while (offset > 0 && !isBreak(bytes[offset - 1]))
        --offset;
    return offset;
}

// An offset on a break, or at or past the end of the page, comes back unchanged.
qsizetype lineEndAfter(const QByteArray &bytes, qsizetype offset)
{
    while (offset < bytes.size() && !isBreak(bytes[offset]))
        ++offset;
    return offset;
}

// Just past the line break at offset (none at the end of the page).
qsizetype pastBreak(const QByteArray &bytes, qsizetype offset)
{
    if (offset >= bytes.size())
        return offset;
    // "\r\n" is one break of two bytes: in "a\r\nb" offset 1 gives 3. Tested first, since the
    // single-byte case below would stop between the two.
    if (bytes[offset] == '\r' && offset + 1 < bytes.size() && bytes[offset + 1] == '\n')
        return offset + 2;
    return isBreak(bytes[offset]) ? offset + 1 : offset;
}

// The table of the changed page at the old table's start, for a caret inside it.
template<class Caret>
qsizetype caretInLookup(const QByteArray &bytes, qsizetype start, Caret caret)
{
    const std::optional<MarkdownTable> table = tableAt(start, bytes);
    // The changed text may no longer read as a table here; the caret then falls back to the old
    // table's start.
    return table ? caret(*table) : start;
}

qsizetype headerContentStart(const MarkdownTable &table, qsizetype column)
{
    const QList<MarkdownTable::Cell> &cells = table.header.cells;
    // Must come before the clamp, whose upper bound would be -1 for a header without cells.
    if (cells.isEmpty())
        return table.header.line.start;
    return cells[std::clamp<qsizetype>(column, 0, cells.size() - 1)].content.start;
}

} // namespace

std::optional<MarkdownTable> tableAt(qsizetype offset, const QByteArray &bytes)
{
    return tableAt(offset, MarkdownDocument(bytes, true), bytes);
}

std::optional<MarkdownTable> tableAt(qsizetype offset, const MarkdownDocument &document, const QByteArray &bytes)
{
    std::optional<MarkdownTable> found;
    // In the line test below, the min keeps lineStartBefore from reading beyond the page, and the
    // max keeps a block ending at 0 from giving offset -1.
    document.forEachBlock([&](const MarkdownBlock &block) {
        if (!block.kind.is(MarkdownBlock::Kind::Tag::table))
            return;
        // A table's rows start on its first line and end with its last line.
        if (offset < lineStartBefore(bytes, std::min(block.range.start, bytes.size()))
            || offset > lineEndAfter(bytes, std::max<qsizetype>(block.range.end - 1, 0)))
            return;
        // The test on whole lines is only a coarse filter that spares building tables far from the
        // offset; the range of the table itself decides.
        std::optional<MarkdownTable> table = MarkdownTable::fromBlock(block, bytes);
        if (!table || offset < table->range.start || offset > table->range.end)
            return;
        // A nested table is shorter than the one around it and so wins in whichever order they are
        // visited. The strict comparison keeps the earlier of two equally long ones.
        if (!found || table->range.size() < found->range.size())
            found = std::move(table);
    });
    return found;
}

std::optional<TableCellPosition> cellAt(qsizetype offset, const MarkdownTable &table)
{
    for (qsizetype row = 0; row < rowCount(table); ++row) {
        const Row &line = rowAt(table, row);
        if (offset < line.line.start || offset > line.line.end)
            continue;
        // Both ends of a cell count, so an offset just before a pipe belongs to the cell on its
        // left. In "|a|b|" offset 2 gives column 0 and offset 3 column 1; offset 5, behind the
        // last pipe, lies in no cell and falls through to column 0.
        for (qsizetype column = 0; column < line.cells.size(); ++column) {
            const ByteRange range = line.cells[column].range;
            if (offset >= range.start && offset <= range.end)
                return TableCellPosition{row, column};
        }
        return TableCellPosition{row, 0};
    }
    return std::nullopt;
}

EmptyRow emptyRow(const Row &model, qsizetype cellCount, const QByteArray &bytes)
{
    // Empty cells with fewer than two pipes among them ("  ", "|  ", "  |  ") do not
    // read as a table row: the line would end the table. Such a row gets both
    // outer pipes.
    const qsizetype pipes = (model.leadingPipe ? 1 : 0) + (model.trailingPipe ? 1 : 0) + cellCount - 1;
    // Two cells without outer pipes have one pipe, so the row becomes "|  |  |"; three such cells
    // have two and stay "  |  |  ".
    const bool closed = pipes < 2;
    EmptyRow row;
    row.line = slice(bytes, model.prefix).toByteArray();
    if (model.leadingPipe || closed)
        row.line += '|';
    // Between the two blanks of the first cell, which are appended next.
    row.caret = row.line.size() + 1;
    row.line += "  ";
    for (qsizetype i = 1; i < cellCount; ++i)
        row.line += "|  ";
    if (model.trailingPipe || closed)
        row.line += '|';
    return row;
}

std::optional<Edit> insertRow(qsizetype row, bool below, const MarkdownTable &table, const QByteArray &bytes,
                              const PageEditing::Style &style)
{
    // Nothing can go above the header, as the table's first line has to stay the header.
    if (row < 0 || row >= rowCount(table) || (row == 0 && !below))
        return std::nullopt;
    // Next to the header the first body row is the model, so that the new row looks like its
    // neighbours in the body; the header serves only when there is no body.
    const Row &model = row > 0 ? table.body[row - 1] : table.body.isEmpty() ? table.header : table.body.first();
    const EmptyRow newRow = emptyRow(model, table.columnCount(), bytes);
    const QByteArray lineEnding = lineEndingBytes(style);
    if (below) {
        // Below the header means below the delimiter line, which has to follow the header
        // directly. The line break goes in front of the new row, so this also works on a last line
        // that has no break.
        const qsizetype at = row == 0 ? table.delimiter.line.end : rowAt(table, row).line.end;
        return makeEdit(spliced(bytes, {{{at, at}, lineEnding + newRow.line}}), at + lineEnding.size() + newRow.caret,
                        translated(QT_TRANSLATE_NOOP("Preview", "Insert Row Below")));
    }
    // Here the break follows the new row and parts it from the old one. The row is at least 1, so
    // this point lies behind the delimiter line.
    const qsizetype at = rowAt(table, row).line.start;
    return makeEdit(spliced(bytes, {{{at, at}, newRow.line + lineEnding}}), at + newRow.caret,
                    translated(QT_TRANSLATE_NOOP("Preview", "Insert Row Above")));
}

std::optional<Edit> duplicateRow(qsizetype row, const MarkdownTable &table, const QByteArray &bytes,
                                 const PageEditing::Style &style)
{
    if (row < 1 || row >= rowCount(table))
        return std::nullopt;
    const Row &original = table.body[row - 1];
    const QByteArray lineEnding = lineEndingBytes(style);
    const qsizetype at = original.line.end;
    // The caret keeps its distance from the line start. For a row at 40 to 50 with its first
    // content at 42 and a one-byte break, the copy starts at 51 and the caret lands at 53.
    const qsizetype copyStart = at + lineEnding.size();
    return makeEdit(spliced(bytes, {{{at, at}, lineEnding + slice(bytes, original.line).toByteArray()}}),
                    copyStart + firstContentStart(original) - original.line.start,
                    translated(QT_TRANSLATE_NOOP("Preview", "Duplicate Row")));
}

std::optional<Edit> deleteRow(qsizetype row, const MarkdownTable &table, qsizetype caret, const QByteArray &bytes)
{
    if (row < 1 || row >= rowCount(table))
        return std::nullopt;
    const Row &line = table.body[row - 1];
    qsizetype start = line.line.start;
    // The break before the row goes with it, not the one after, so deleting the last line of a
    // page leaves no empty line behind. Both bytes of "\r\n" have to go, since a "\r" left alone
    // would still be a break.
    if (start > 0 && bytes[start - 1] == '\n') {
        --start;
        if (start > 0 && bytes[start - 1] == '\r')
            --start;
    } else if (start > 0 && bytes[start - 1] == '\r') {
        --start;
    }
    // Row 0 at the least, so it exists, and it lies before the removed bytes, so its offset holds
    // in the new page too. A caret before this point stays; others move to it.
    const qsizetype reference = firstContentStart(rowAt(table, row - 1));
    const qsizetype newCaret = caret < start ? std::min(caret, reference) : reference;
    return makeEdit(spliced(bytes, {{{start, line.line.end}, {}}}), newCaret,
                    translated(QT_TRANSLATE_NOOP("Preview", "Delete Row")));
}

QByteArray reorderBody(const QList<qsizetype> &permutation, const MarkdownTable &table, const QByteArray &bytes)
{
    QList<Splice> splices;
    for (qsizetype i = 0; i < permutation.size() && i < table.body.size(); ++i) {
        const qsizetype from = permutation[i];
        // Rows already in place, and indexes outside the body, keep the line as it is.
        if (from == i || from < 0 || from >= table.body.size())
            continue;
        const Row &target = table.body[i];
        const Row &source = table.body[from];
        // The text is cut from the unchanged page, so two rows can swap without one reading what
        // the other has written.
        splices.append({{target.prefix.end, target.line.end},
                        slice(bytes, {source.prefix.end, source.line.end}).toByteArray()});
    }
    return spliced(bytes, std::move(splices));
}

std::optional<Edit> moveRow(qsizetype from, qsizetype to, const MarkdownTable &table, const QByteArray &bytes)
{
    const qsizetype rows = rowCount(table);
    if (from < 1 || to < 1 || from >= rows || to >= rows || from == to)
        return std::nullopt;
    QList<qsizetype> permutation(table.body.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    // Removing first makes `to` the final position. Moving row 1 to row 3 of three body rows turns
    // 0, 1, 2 into 1, 2 and then 1, 2, 0.
    permutation.remove(from - 1);
    permutation.insert(to - 1, from - 1);
    // Reordering keeps every line's prefix and line break in place, so row `to` of
    // the new page is found without reading it again: it starts where it did, moved
    // by the rows before it that changed length, and holds old row `from`'s text.
    qsizetype shift = 0;
    // With row texts of 10, 4 and 6 bytes and the order 1, 2, 0, the two rows before the target
    // change by -6 and +2, so the shift is -4.
    for (qsizetype i = 0; i < to - 1; ++i) {
        const Row &source = table.body[permutation[i]];
        const Row &target = table.body[i];
        shift += (source.line.end - source.prefix.end) - (target.line.end - target.prefix.end);
    }
    const Row &moved = table.body[from - 1];
    const qsizetype caret =
        table.body[to - 1].prefix.end + shift + (firstContentStart(moved) - moved.prefix.end);
    return makeEdit(reorderBody(permutation, table, bytes), caret,
                    translated(QT_TRANSLATE_NOOP("Preview", "Move Row")));
}

QString newColumnTitle(qint64 number)
{
    // The third argument is part of Qt's lookup key, so changing it loses the existing
    // translations of this title.
    return QCoreApplication::translate("Preview", "Column %1", "The header of a new table column").arg(number);
}

std::optional<Edit> insertColumn(qsizetype column, bool right, const MarkdownTable &table, const QByteArray &bytes)
{
    if (column < 0 || column >= table.columnCount())
        return std::nullopt;
    // The index the new column will have: right of column 1 gives position 2 and the title "Column
    // 3".
    const qsizetype position = right ? column + 1 : column;
    const QByteArray title = newColumnTitle(position + 1).toUtf8();
    QList<Splice> splices;
    bool headerLead = false;
    const QList<const Row *> lines = lineList(table);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const Row &line = *lines[index];
        const qsizetype count = line.cells.size();
        // A ragged line that ends before the position is left alone; one with exactly that many
        // cells gets the new cell at its end.
        if (count == 0 || position > count)
            continue;
        // The neighbouring cell decides whether the new one is padded, line by line. The min is
        // for an insertion to the left of a column that this line lacks.
        const MarkdownTable::Cell &model = line.cells[std::min(column, count - 1)];
        const bool lead = model.range.start < model.content.start;
        const bool trail = model.content.end < model.range.end;
        if (index == 0)
            headerLead = lead;
        // The order of lineList matters here: the header comes first, the delimiter line second,
        // then the body.
        const QByteArray text = index == 0 ? title : index == 1 ? QByteArray("---") : QByteArray(" ");
        const QByteArray cell = (lead ? " " : "") + text + (trail ? " " : "");
        // The new cell brings one pipe, on the side facing its neighbour. With X for the cell,
        // "|a|b|" becomes "|a|X|b|" at position 1 and "|a|b|X|" at position 2.
        if (position < count) {
            const qsizetype at = line.cells[position].range.start;
            splices.append({{at, at}, cell + '|'});
        } else {
            const qsizetype at = line.cells.last().range.end;
            splices.append({{at, at}, '|' + cell});
        }
    }
    const QList<MarkdownTable::Cell> &header = table.header.cells;
    // The header is the first line changed and nothing before this point moves, so old offsets
    // still hold. The added 1 steps over the new pipe when the column is appended, and over the
    // leading blank if there is one.
    const qsizetype caret = (position < header.size() ? header[position].range.start : header.last().range.end + 1)
        + (headerLead ? 1 : 0);
    const QString name = right ? translated(QT_TRANSLATE_NOOP("Preview", "Insert Column Right"))
                               : translated(QT_TRANSLATE_NOOP("Preview", "Insert Column Left"));
    return makeEdit(spliced(bytes, std::move(splices)), caret, name, caret + title.size());
}

std::optional<Edit> deleteColumn(qsizetype column, const MarkdownTable &table, const QByteArray &bytes)
{
    const qsizetype columns = table.columnCount();
    // The only column of a table cannot be deleted.
    if (columns < 2 || column < 0 || column >= columns)
        return std::nullopt;
    QList<Splice> splices;
    for (const Row *line : lineList(table)) {
        const QList<MarkdownTable::Cell> &cells = line->cells;
        if (cells.size() == 1 && column == 0) {
            // A row of one cell keeps a cell, but not the deleted column's text: left
            // standing, that text would move under the next column's header.
            const MarkdownTable::Cell &cell = cells.first();
            if (cell.content.isEmpty())
                continue;
            if (line->leadingPipe || line->trailingPipe)
                splices.append(Splice{cell.content, {}});
            else
                splices.append({cell.range, "|  |"});
            continue;
        }
        // A line that ends before the column has nothing to remove.
        if (cells.size() <= std::max<qsizetype>(column, 1))
            continue;
        // One pipe goes with the cell: the one behind it, or for the last cell the one before it.
        // From "|a|b|c|" column 1 takes out "b|" and column 2 takes out "|c", so outer pipes
        // survive in both cases.
        if (column + 1 < cells.size())
            splices.append(Splice{{cells[column].range.start, cells[column].range.end + 1}, {}});
        else
            splices.append(Splice{{cells[column].range.start - 1, cells[column].range.end}, {}});
    }
    QByteArray result = spliced(bytes, std::move(splices));
    const qsizetype caret = caretInLookup(result, table.range.start, [&](const MarkdownTable &found) {
        // One column fewer remains, so its last index is columns - 2: after deleting column 2 of
        // three the caret goes to column 1.
        return headerContentStart(found, std::min(column, columns - 2));
    });
    return makeEdit(std::move(result), caret, translated(QT_TRANSLATE_NOOP("Preview", "Delete Column")));
}

std::optional<Edit> moveColumn(qsizetype from, qsizetype to, const MarkdownTable &table, const QByteArray &bytes)
{
    const qsizetype columns = table.columnCount();
    if (from == to || from < 0 || to < 0 || from >= columns || to >= columns)
        return std::nullopt;
    QList<Splice> splices;
    // The delimiter line is among these lines, so a column's alignment moves with it.
    for (const Row *line : lineList(table)) {
        QList<QByteArray> cells;
        for (const MarkdownTable::Cell &cell : line->cells)
            cells.append(slice(bytes, cell.range).toByteArray());
        if (cells.isEmpty())
            continue;
        // Short lines are filled up to the larger index, or the moved cell would land under the
        // wrong header. Moving column 0 to 2 turns "|a|" into "|  |  |a|".
        while (cells.size() < std::max(from, to) + 1)
            cells.append("  ");
        const QByteArray moved = cells.takeAt(from);
        cells.insert(to, moved);
        // Only the span from the first cell to the last is rewritten, which keeps each line's
        // prefix and outer pipes.
        splices.append({{line->cells.first().range.start, line->cells.last().range.end}, cells.join('|')});
    }
    QByteArray result = spliced(bytes, std::move(splices));
    const qsizetype caret = caretInLookup(result, table.range.start,
                                          [&](const MarkdownTable &found) { return headerContentStart(found, to); });
    return makeEdit(std::move(result), caret, translated(QT_TRANSLATE_NOOP("Preview", "Move Column")));
}

std::optional<Edit> alignColumn(qsizetype column, Alignment alignment, const MarkdownTable &table, qsizetype caret,
                                const QByteArray &bytes)
{
    if (column < 0 || column >= table.delimiter.cells.size())
        return std::nullopt;
    const ByteRange content = table.delimiter.cells[column].content;
    const QByteArrayView old = slice(bytes, content);
    // The dashes already there are kept in number, but at least three are written: ":--:" aligned
    // right becomes "---:".
    const QByteArray dashes(std::max<qsizetype>(3, std::count(old.begin(), old.end(), '-')), '-');
    QByteArray written;
    QString name;
    switch (alignment) {
    case Alignment::none:
        written = dashes;
        name = translated(QT_TRANSLATE_NOOP("Preview", "Align Column"));
        break;
    case Alignment::left:
        written = ':' + dashes;
        name = translated(QT_TRANSLATE_NOOP("Preview", "Align Left"));
        break;
    case Alignment::center:
        written = ':' + dashes + ':';
        name = translated(QT_TRANSLATE_NOOP("Preview", "Align Center"));
        break;
    case Alignment::right:
        written = dashes + ':';
        name = translated(QT_TRANSLATE_NOOP("Preview", "Align Right"));
        break;
    }
    // Compared with the exact old text, so choosing the present alignment can still give an edit
    // when fewer than three dashes stood there.
    if (written == old)
        return std::nullopt;
    // A caret up to the start of the marker stays, one inside goes to its new end, and one behind
    // shifts by the change in length. If "---" at 10 to 13 becomes ":---:", caret 11 goes to 15
    // and caret 20 to 22.
    qsizetype newCaret = caret;
    if (content.isEmpty() && caret == content.start)
        newCaret = caret + written.size();
    else if (caret < content.end)
        newCaret = caret <= content.start ? caret : content.start + written.size();
    else
        newCaret = caret + written.size() - content.size();
    return makeEdit(spliced(bytes, {{content, written}}), newCaret, name);
}

Edit deleteTable(const MarkdownTable &table, const QByteArray &bytes)
{
    qsizetype start = table.range.start;
    qsizetype end = pastBreak(bytes, table.range.end);
    const qsizetype nextLineEnd = lineEndAfter(bytes, end);
    // At most one neighbouring blank line goes with the table, the following one by preference, so
    // that the text around it stays separated by the other. At the end of the page there is no
    // following line, and the one before is tried instead.
    if (end < bytes.size() && isBlank(slice(bytes, {end, nextLineEnd}))) {
        end = pastBreak(bytes, nextLineEnd);
    } else if (start > 0) {
        // Steps back over the break that ends the previous line, two bytes for "\r\n" and one
        // otherwise, so that the search starts within that line and not behind it.
        const qsizetype previousStart = lineStartBefore(bytes, start - 1 - (start >= 2 && bytes[start - 1] == '\n'
                                                                                 && bytes[start - 2] == '\r'));
        const qsizetype previousEnd = lineEndAfter(bytes, previousStart);
        if (isBlank(slice(bytes, {previousStart, previousEnd})))
            start = previousStart;
    }
    QByteArray result = spliced(bytes, {{{start, end}, {}}});
    const qsizetype caret = std::min(start, result.size());
    return makeEdit(std::move(result), caret, translated(QT_TRANSLATE_NOOP("Preview", "Delete Table")));
}

TableTemplate newTableText(const QString &lineEnding)
{
    const QByteArray ending = lineEnding.toUtf8();
    const QByteArray first = newColumnTitle(1).toUtf8();
    TableTemplate table;
    table.text = "| " + first + " | " + newColumnTitle(2).toUtf8() + " | " + newColumnTitle(3).toUtf8() + " |"
        + ending + "| --- | --- | --- |" + ending + "|  |  |  |" + ending + "|  |  |  |";
    // The title begins after "| ", and its length is counted in UTF-8 bytes because translations
    // vary: "Column 1" gives 2 to 10.
    table.selection = {2, 2 + first.size()};
    return table;
}

std::optional<InsertedBlock> insertBlockText(const QByteArray &blockText, const AttributedText &pageText,
                                             qsizetype caretIndex, const QByteArray &bytes,
                                             const PageEditing::Style &style)
{
    const BoxPointer box = PageEditing::containerBoxFor(pageText, caretIndex, 0);
    if (!box)
        return std::nullopt;
    const TextContainer container = box->container();
    const QByteArray separator = style.blockSeparator();
    // A pending paragraph marks the insertion point itself, so no block has to be looked up. The
    // separator goes behind the text for `before` and in front of it otherwise.
    if (container.kind.tag == TextContainer::Kind::Tag::paragraph && container.pending) {
        const qsizetype at = container.byteRange.start;
        if (*container.pending == TextContainer::Pending::before)
            return InsertedBlock{spliced(bytes, {{{at, at}, blockText + separator}}), at};
        return InsertedBlock{spliced(bytes, {{{at, at}, separator + blockText}}), at + separator.size()};
    }
    const MarkdownDocument document(bytes, true);
    const qsizetype start = container.byteRange.start;
    for (const MarkdownBlock &block : document.blocks()) {
        // The second test also accepts a container that starts exactly where a block ends. The
        // first match in page order is used, and the text goes behind that whole block even if the
        // container lies deep inside it.
        if (!(block.range.contains(start) || block.range.end == start))
            continue;
        qsizetype at = block.range.end;
        // Breaks at the end of the block's range are stepped over, or they would add to the
        // separator. For a block "text\n\n" at 0 the insertion point is 4.
        while (at > block.range.start && isBreak(bytes[at - 1]))
            --at;
        return InsertedBlock{spliced(bytes, {{{at, at}, separator + blockText}}), at + separator.size()};
    }
    return std::nullopt;
}

std::optional<Edit> insertTable(const AttributedText &pageText, qsizetype caretIndex, const QByteArray &bytes,
                                const PageEditing::Style &style)
{
    const TableTemplate table = newTableText(style.lineEnding);
    std::optional<InsertedBlock> inserted = insertBlockText(table.text, pageText, caretIndex, bytes, style);
    if (!inserted)
        return std::nullopt;
    // The template's selection counts from its own first byte, so it is moved by this offset: a
    // table placed at 20 with the title at 2 to 10 selects 22 to 30.
    const qsizetype start = inserted->textStart;
    return makeEdit(std::move(inserted->bytes), start + table.selection.start,
                    translated(QT_TRANSLATE_NOOP("Preview", "Insert Table")), start + table.selection.end);
}

} // namespace Tarvel::TableEditing
