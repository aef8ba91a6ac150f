/*
 * Reads table cells as plain text, writes plain text as table Markdown, and builds the page edits
 * that clear, sort and paste cells. An edit is worked out from byte offsets into the page as it
 * was parsed and holds a new copy of the page with a caret that counts in the new bytes; the bytes
 * passed in stay as they are. Pasting into a table first grows copies of its lines, then writes
 * the cells, joins the page and reads the table again to check the result and place the caret.
 */
#include "Preview/Tables/TableCellText.h"

#include "MarkdownCore/MarkdownBlock.h"
#include "Platform/MarkdownTree.h"
#include "Preview/Render/InlineMarkdown.h"
#include "Preview/Tables/TableEditing.h"
#include "Preview/Tables/TableEditing_p.h"

#include <QCollator>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace Tarvel::TableEditing {

using namespace Detail;
using Row = MarkdownTable::Row;
using Cell = MarkdownTable::Cell;

namespace {

// Looked up at each call rather than kept, so the name follows the translators installed at that
// moment.
QString pasteName()
{
    return QCoreApplication::translate("Preview", "Paste");
}

QString clearName()
{
    return QCoreApplication::translate("Preview", "Clear Contents");
}

// Removes the contents of cells, given in page order; the caret follows each removal.
std::optional<ListEditing::Edit> clearing(const QList<ByteRange> &contents, qsizetype caret, const QByteArray &bytes,
                                          bool evenWhenUnchanged)
{
    QList<Splice> splices;
    // Goes from last to first, so that a removal does not move the contents still to come and the
    // caret can be compared with their original offsets. With contents at 2 to 5 and 8 to 10 and
    // the caret at 12, the caret goes to 10 and then to 7.
    for (qsizetype i = contents.size() - 1; i >= 0; --i) {
        const ByteRange content = contents[i];
        if (content.isEmpty())
            continue;
        if (caret >= content.start && caret <= content.end)
            caret = content.start;
        else if (caret > content.end)
            caret -= content.size();
        splices.append(Splice{content, {}});
    }
    if (splices.isEmpty() && !evenWhenUnchanged)
        return std::nullopt;
    return makeEdit(spliced(bytes, std::move(splices)), caret, clearName());
}

// ---- The one-pass growth of a table for a paste ----
//
// Each line of the table is held as its own bytes with its cells read from them
// (offsets from the line's start). A line changes only through its own cells, so
// the growth steps (a column added right of the last one, an empty row added after
// the last row, missing cells added to a row) are made line by line on these copies
// and the page is put together once at the end, with the bytes the same steps give
// when each is made on the whole page and the page read again after it.

struct Line
{
    QByteArray text;
    // These ranges fit the text only until it changes: insertInto reads them again, writeCell does
    // not.
    Row row;
};

// Shifts the line, prefix and cell ranges by the start of the line: in a line that starts at byte
// 40, a cell at 42 is then held at 2. Inserting into one line therefore leaves the offsets of the
// others valid.
Row relative(Row row, qsizetype start)
{
    auto move = [start](ByteRange &range) {
        range.start -= start;
        range.end -= start;
    };
    move(row.line);
    move(row.prefix);
    for (Cell &cell : row.cells) {
        move(cell.range);
        move(cell.content);
    }
    return row;
}

// The row that the page's table reader reads from one line, with the table's prefix
// being the first prefixLength bytes.
std::optional<Row> readLine(const QByteArray &text, qsizetype prefixLength)
{
    // The line is given twice so that the block has a second line where a table has its delimiter.
    // Only the header is returned, and as it is the first line its offsets already count from the
    // start of text.
    const QByteArray twice = text + '\n' + text;
    const MarkdownBlock block(0, MarkdownBlock::Kind::plain(MarkdownBlock::Kind::Tag::table),
                              {prefixLength, twice.size()});
    const std::optional<MarkdownTable> table = MarkdownTable::fromBlock(block, twice);
    if (!table)
        return std::nullopt;
    return table->header;
}

// The bytes go in before the line is read again, so after a failure the text has changed and the
// row has not. Callers then give up the whole growth.
bool insertInto(Line &line, qsizetype at, const QByteArray &inserted, qsizetype prefixLength)
{
    line.text.insert(at, inserted);
    std::optional<Row> row = readLine(line.text, prefixLength);
    if (!row)
        return false;
    line.row = std::move(*row);
    return true;
}

// Keeps references to the page and the table, so both must outlive it. There is one separator
// fewer than there are lines, and the separator at i - 1 stands before line i. When a growing step
// returns false, some lines may already be changed, and the object must be dropped without asking
// it for the page.
class GrowingTable
{
public:
    GrowingTable(const MarkdownTable &table, const QByteArray &bytes) : m_bytes(bytes), m_table(table)
    {
        // The prefix is measured without its trailing blanks: a quote mark and a space count as 1
        // byte, so the block that readLine builds starts at the space.
        QByteArrayView prefix = slice(bytes, table.header.prefix);
        while (!prefix.isEmpty() && (prefix.back() == ' ' || prefix.back() == '\t'))
            prefix.chop(1);
        m_prefixLength = prefix.size();
        const QList<const Row *> rows = lineList(table);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row &row = *rows[i];
            m_lines.append({slice(bytes, row.line).toByteArray(), relative(row, row.line.start)});
            // Taken from the page and not from a style, so the existing line endings come back as
            // they were.
            if (i + 1 < rows.size())
                m_separators.append(slice(bytes, {row.line.end, rows[i + 1]->line.start}).toByteArray());
        }
    }

    // Counts the cells of the header alone; a body row can have fewer or more.
    qsizetype columnCount() const { return m_lines[0].row.cells.size(); }
    // The delimiter is not counted: four lines are three rows, and row skips the line at index 1.
    qsizetype rowCount() const { return m_lines.size() - 1; }
    // Row 0 is the header.
    Line &row(qsizetype index) { return m_lines[index == 0 ? 0 : index + 1]; }

    // A column right of the last one, in every line that reaches it.
    bool addColumn()
    {
        // Both numbers are fixed before the loop. The header is the first line to gain its cell,
        // and columnCount would give one more from then on.
        const qsizetype column = columnCount() - 1;
        const qsizetype position = column + 1;
        const QByteArray title = newColumnTitle(position + 1).toUtf8();
        for (qsizetype index = 0; index < m_lines.size(); ++index) {
            Line &line = m_lines[index];
            const QList<Cell> &cells = line.row.cells;
            const qsizetype count = cells.size();
            // A row too short to reach the new column is left alone: with three header columns, a
            // row of two cells is passed over. padRow fills up such rows later where the paste
            // needs them.
            if (count == 0 || position > count)
                continue;
            // The new cell copies the padding of the cell next to it: a delimiter written as | ---
            // | gains a cell with spaces around the dashes, one written as |---| gains a cell
            // without them.
            const Cell &model = cells[std::min(column, count - 1)];
            const QByteArray cell = (model.range.start < model.content.start ? " " : "")
                + (index == 0 ? title : index == 1 ? QByteArray("---") : QByteArray(" "))
                + (model.content.end < model.range.end ? " " : "");
            // A row longer than the header gets the new cell in front of its first surplus cell,
            // with the pipe behind it. Otherwise the cell goes behind the last one, with the pipe
            // in front.
            const bool ok = position < count ? insertInto(line, cells[position].range.start, cell + '|', m_prefixLength)
                                             : insertInto(line, cells.last().range.end, '|' + cell, m_prefixLength);
            if (!ok)
                return false;
        }
        // Read again, the header and the delimiter must both have gained the column.
        return columnCount() == position + 1 && m_lines[1].row.cells.size() == position + 1;
    }

    // An empty row after the last one, shaped like it.
    bool addRow(const QByteArray &lineEnding)
    {
        // With no body rows, the header is the model. The reference points into m_lines, so it
        // must not be used once the append below has run.
        const Line &model = m_lines.size() > 2 ? m_lines.last() : m_lines[0];
        // A large paste adds many rows. While the model's text and the column count stay the same,
        // the row made last time is appended again without being built and read anew.
        if (model.text != m_lastModel || columnCount() != m_lastCount) {
            m_lastModel = model.text;
            m_lastCount = columnCount();
            const EmptyRow empty = emptyRow(model.row, columnCount(), model.text);
            const std::optional<Row> row = readLine(empty.line, m_prefixLength);
            // A blank line would end the table instead of adding a row to it.
            if (!row || isBlank(QByteArrayView(empty.line).sliced(row->prefix.end)))
                return false;
            m_lastMade = {empty.line, *row};
        }
        // The line ending goes in front of the new row, so whatever followed the table's last line
        // now follows the added one.
        m_separators.append(lineEnding);
        m_lines.append(m_lastMade);
        return true;
    }

    // Missing cells up to count, added before the trailing pipe.
    bool padRow(qsizetype index, qsizetype count)
    {
        Line &line = row(index);
        // With two cells and a count of four, | a | b | becomes | a | b |  |  |. Both pieces go in
        // behind b, and the old closing pipe ends the last new cell.
        const qsizetype missing = count - line.row.cells.size();
        if (missing <= 0)
            return true;
        return insertInto(line, line.row.cells.last().range.end, QByteArray("|  ").repeated(missing), m_prefixLength);
    }

    QByteArray page() const
    {
        // Only a reservation: it counts the old table as well as the new lines, and leaves out the
        // separators of added rows.
        qsizetype size = m_bytes.size();
        for (const Line &line : m_lines)
            size += line.text.size();
        QByteArray result;
        result.reserve(size);
        result.append(m_bytes.constData(), m_table.range.start);
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (i > 0)
                result.append(m_separators[i - 1]);
            result.append(m_lines[i].text);
        }
        result.append(m_bytes.constData() + m_table.range.end, m_bytes.size() - m_table.range.end);
        return result;
    }

private:
    const QByteArray &m_bytes;
    const MarkdownTable &m_table;
    qsizetype m_prefixLength = 0;
    QList<Line> m_lines;            // header, delimiter, body
    QList<QByteArray> m_separators; // the line breaks between them
    QByteArray m_lastModel;
    // No table has this column count, so the first addRow cannot take m_lastMade before it has
    // been filled.
    qsizetype m_lastCount = -1;
    Line m_lastMade;
};

// The ranges in line.row are not read again after the change. The cells of one line must therefore
// be written from right to left, so that each write moves only bytes to the right of the cells
// still to come.
void writeCell(Line &line, qsizetype column, const QByteArray &markdown)
{
    const QList<Cell> &cells = line.row.cells;
    if (column >= cells.size()) {
        // Missing cells at the end of a row without a closing pipe read as none.
        if (!markdown.isEmpty())
            line.text.insert(cells.last().range.end, "| " + markdown + ' ');
        return;
    }
    const Cell &cell = cells[column];
    // An empty cell is replaced together with its blanks, so that three spaces become the text
    // with one space on each side. A filled cell keeps the spacing around its content.
    if (cell.content.isEmpty())
        line.text.replace(cell.range.start, cell.range.size(), ' ' + markdown + ' ');
    else
        line.text.replace(cell.content.start, cell.content.size(), markdown);
}

} // namespace

// Visits the node itself and then everything below it in reading order. Node types that the switch
// does not name add no text of their own, but their children are still reached, so emphasized
// words appear without their markers. A br tag becomes a line feed, and other inline HTML is kept
// as written.
QString plainText(const MarkdownNode &node)
{
    static const QRegularExpression lineBreakTag(QStringLiteral("^<br\\s*/?>$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QByteArray text;
    auto append = [&](const MarkdownNode &each) {
        switch (each.type()) {
        case MarkdownNode::Type::Text:
        case MarkdownNode::Type::Code: text += each.literalView(); break;
        case MarkdownNode::Type::SoftBreak: text += ' '; break;
        case MarkdownNode::Type::LineBreak: text += '\n'; break;
        case MarkdownNode::Type::HtmlInline: {
            const QByteArray html = each.literal();
            text += lineBreakTag.match(QString::fromUtf8(html)).hasMatch() ? QByteArray("\n") : html;
            break;
        }
        default: break;
        }
    };
    append(node);
    for (MarkdownNode each = node.nextInPreOrder(node); each; each = each.nextInPreOrder(node))
        append(each);
    return QString::fromUtf8(text);
}

// Gives exactly width texts: surplus cells are dropped and missing ones are empty, so that callers
// can index by column.
QStringList rowCellTexts(const MarkdownNode &row, qsizetype width)
{
    QStringList texts;
    texts.reserve(width);
    for (MarkdownNode cell = row.firstChild(); cell && texts.size() < width; cell = cell.next())
        texts.append(plainText(cell));
    while (texts.size() < width)
        texts.append(QString());
    return texts;
}

// Joins the table's lines without their prefixes and parses them as a page of their own, so a
// table inside a quote reads like a plain one. The result has rowCount rows, the header first,
// with columnCount texts in each. Where the parser finds no table or fewer rows, the remaining
// texts are empty.
CellRows cellTexts(const MarkdownTable &table, const QByteArray &bytes)
{
    const qsizetype width = table.columnCount();
    QByteArray text;
    text.reserve(table.range.size());
    for (const Row *line : lineList(table)) {
        if (!text.isEmpty())
            text += '\n';
        text += slice(bytes, {line->prefix.end, line->line.end});
    }
    // Smart punctuation stays off: these texts go to the clipboard and into sort keys,
    // and must be what the cells hold.
    const MarkdownTree tree = MarkdownTree::parse(text, MarkdownTree::Options{});
    CellRows rows;
    rows.reserve(rowCount(table));
    const MarkdownNode first = tree.root().firstChild();
    if (first && first.type() == MarkdownNode::Type::Table) {
        for (MarkdownNode row = first.firstChild(); row && rows.size() < rowCount(table); row = row.next())
            rows.append(rowCellTexts(row, width));
    }
    while (rows.size() < rowCount(table))
        rows.append(QStringList(width, QString()));
    return rows;
}

QString cellMarkdown(const QString &text)
{
    InlineMarkdown::Piece piece;
    piece.text = text;
    return InlineMarkdown::write({piece}, InlineMarkdown::Markers(QStringLiteral("**"), QStringLiteral("*")), false,
                                 true);
}

// The width is a minimum: a longer row keeps all its cells. A row holding just a, with width 3, is
// written as | a |  |  |.
QString rowMarkdown(const QStringList &row, qsizetype width)
{
    QStringList cells;
    cells.reserve(std::max(width, row.size()));
    for (const QString &text : row)
        cells.append(cellMarkdown(text));
    while (cells.size() < width)
        cells.append(QString());
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

// The first row of the block becomes the header, and the widest row sets the width of all lines. A
// block of two rows gives three lines, as the delimiter is added between them.
QString tableMarkdown(const CellRows &block, const QString &lineEnding)
{
    qsizetype width = 0;
    for (const QStringList &row : block)
        width = std::max(width, row.size());
    QStringList lines;
    lines.append(rowMarkdown(block.value(0), width));
    lines.append(QStringLiteral("| ") + QStringList(width, QStringLiteral("---")).join(QStringLiteral(" | "))
                 + QStringLiteral(" |"));
    for (qsizetype i = 1; i < block.size(); ++i)
        lines.append(rowMarkdown(block[i], width));
    return lines.join(lineEnding);
}

// Row 0 is the header. An already empty row still gives an edit here, whereas clearColumn and
// clearCells give none when there is nothing to remove.
std::optional<ListEditing::Edit> clearRow(qsizetype row, const MarkdownTable &table, qsizetype caret,
                                          const QByteArray &bytes)
{
    if (row < 0 || row >= rowCount(table))
        return std::nullopt;
    QList<ByteRange> contents;
    for (const Cell &cell : rowAt(table, row).cells)
        contents.append(cell.content);
    return clearing(contents, caret, bytes, true);
}

std::optional<ListEditing::Edit> clearColumn(qsizetype column, const MarkdownTable &table, qsizetype caret,
                                             const QByteArray &bytes)
{
    if (column < 0 || column >= table.columnCount())
        return std::nullopt;
    QList<ByteRange> contents;
    for (qsizetype row = 0; row < rowCount(table); ++row) {
        const Row &line = rowAt(table, row);
        // A row may end before this column and then has nothing to clear.
        if (column < line.cells.size())
            contents.append(line.cells[column].content);
    }
    return clearing(contents, caret, bytes, false);
}

std::optional<ListEditing::Edit> clearCells(TableCellPosition first, TableCellPosition second,
                                            const MarkdownTable &table, qsizetype caret, const QByteArray &bytes)
{
    // The two positions are opposite corners in either order: (3, 2) and (1, 0) cover rows 1 to 3
    // and columns 0 to 2. Parts of that rectangle outside the table are passed over, not refused.
    const auto [top, bottom] = std::minmax(first.row, second.row);
    const auto [left, right] = std::minmax(first.column, second.column);
    QList<ByteRange> contents;
    for (qsizetype row = std::max<qsizetype>(top, 0); row <= bottom && row < rowCount(table); ++row) {
        const Row &line = rowAt(table, row);
        for (qsizetype column = std::max<qsizetype>(left, 0); column <= right && column < line.cells.size(); ++column)
            contents.append(line.cells[column].content);
    }
    return clearing(contents, caret, bytes, false);
}

// Sorts a list of body row indices by the plain text of their cells, then has reorderBody build
// the page in that order. The header does not take part. Fewer than two body rows, or an order
// that comes out unchanged, gives no edit.
std::optional<ListEditing::Edit> sortColumn(qsizetype column, const MarkdownTable &table, const QByteArray &bytes)
{
    if (column < 0 || column >= table.columnCount() || table.body.size() < 2)
        return std::nullopt;
    const CellRows texts = cellTexts(table, bytes);
    // The C locale compares code points and ignores every option: sorting there
    // follows the neutral English order instead.
    const QLocale locale;
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits are compared by their value, which puts item 9 before item 10.
    collator.setNumericMode(true);
    struct Key
    {
        bool empty = true;
        QCollatorSortKey key;
    };
    QList<Key> keys;
    keys.reserve(table.body.size());
    // Row 0 of the texts is the header. Starting at 1 makes keys[i] belong to body row i, the
    // index that order holds.
    for (qsizetype row = 1; row < texts.size(); ++row) {
        const QString key = texts[row].value(column).trimmed();
        keys.append({key.isEmpty(), collator.sortKey(key)});
    }
    QList<qsizetype> order(table.body.size());
    std::iota(order.begin(), order.end(), 0);
    // Empty cells go to the end, and two empty ones count as equal. The sort has to be stable so
    // that rows with equal keys keep their order and sorting a sorted column again moves nothing.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (keys[a].empty || keys[b].empty)
            return !keys[a].empty && keys[b].empty;
        return keys[a].key.compare(keys[b].key) < 0;
    });
    // The list started as 0, 1, 2 and so on, so if it is still ascending no row has moved.
    if (std::is_sorted(order.cbegin(), order.cend()))
        return std::nullopt;
    // The header stands before the reordered body and keeps its bytes: the caret in
    // it is where it was.
    const QList<Cell> &header = table.header.cells;
    const qsizetype caret =
        header.isEmpty() ? table.header.line.start : header[std::min(column, header.size() - 1)].content.start;
    return makeEdit(reorderBody(order, table, bytes), caret, QCoreApplication::translate("Preview", "Sort A→Z"));
}

// Row and column name the cell that takes the block's top left text. There are three outcomes: an
// edit; a Growth without an edit, when the user's consent is needed first; or an empty result,
// when the block has no cells, the start lies outside the table or the grown lines do not read as
// expected.
CellPaste pasteCells(const CellRows &block, qsizetype row, qsizetype column, const MarkdownTable &table,
                     const QByteArray &bytes, const PageEditing::Style &style, GrowthConsent consent)
{
    qsizetype width = 0;
    for (const QStringList &texts : block)
        width = std::max(width, texts.size());
    const qsizetype height = block.size();
    if (width == 0 || row < 0 || column < 0 || row >= rowCount(table) || column >= table.columnCount())
        return {};
    // Pasting 4 columns at column 2 of a table with 3 columns needs 2 + 4 = 6 columns; a block
    // that fits inside leaves the count as it is.
    const qsizetype columns = std::max(table.columnCount(), column + width);
    const qsizetype rows = std::max(rowCount(table), row + height);
    // A limit matters only in a direction in which the table grows: a table already above it takes
    // a paste that fits inside without a question.
    if (consent == GrowthConsent::ask
        && ((columns > pasteColumnLimit && columns > table.columnCount())
            || (rows > pasteRowLimit && rows > rowCount(table))))
        return {std::nullopt, CellPaste::Growth{columns, rows}};

    GrowingTable growing(table, bytes);
    // Columns are added before rows, because addRow shapes its rows by the column count of that
    // moment. Each round adds one column or gives up, so the loop ends.
    while (growing.columnCount() < column + width) {
        if (!growing.addColumn())
            return {};
    }
    const QByteArray lineEnding = lineEndingBytes(style);
    while (growing.rowCount() < row + height) {
        if (!growing.addRow(lineEnding))
            return {};
    }
    // Only the rows under the block are filled up, as far as its right edge; other short rows keep
    // their bytes.
    for (qsizetype index = row + height - 1; index >= row; --index) {
        if (!growing.padRow(index, column + width))
            return {};
    }
    // Going from right to left within a line is what writeCell requires. Each block row writes
    // only its own texts: cells beyond the end of a shorter row stay as they are, while an empty
    // text clears its cell.
    for (qsizetype i = height - 1; i >= 0; --i) {
        Line &line = growing.row(row + i);
        for (qsizetype j = block[i].size() - 1; j >= 0; --j)
            writeCell(line, column + j, cellMarkdown(block[i][j]).toUtf8());
    }
    QByteArray pasted = growing.page();
    // A grown line that the page's parser does not take as a row of the table would
    // leave pasted text outside it: the paste refuses instead. (Texts written into
    // the header can make the lines stop being a table at all; that paste stands.)
    const std::optional<MarkdownTable> found = tableAt(table.range.start, pasted);
    if (found && rowCount(*found) != growing.rowCount())
        return {};
    // The caret goes to the end of the last cell written in the block's bottom row, found in the
    // new page because the old offsets no longer fit. Without a table it goes to the start of the
    // page.
    qsizetype caret = 0;
    if (found) {
        const QList<Cell> &cells = rowAt(*found, row + height - 1).cells;
        const qsizetype lastColumn = column + std::max<qsizetype>(block.last().size() - 1, 0);
        caret = cells[std::min(lastColumn, cells.size() - 1)].content.end;
    }
    return {makeEdit(std::move(pasted), caret, pasteName()), std::nullopt};
}

// Writes the block as a new table, inserts it at the caret and looks it up again in the new page.
// If it does not read as a table there, nothing is pasted.
std::optional<ListEditing::Edit> pasteTable(const CellRows &block, const AttributedText &pageText,
                                            qsizetype caretIndex, const QByteArray &bytes,
                                            const PageEditing::Style &style)
{
    if (block.isEmpty())
        return std::nullopt;
    const QByteArray text = tableMarkdown(block, style.lineEnding).toUtf8();
    std::optional<InsertedBlock> inserted = insertBlockText(text, pageText, caretIndex, bytes, style);
    if (!inserted)
        return std::nullopt;
    const std::optional<MarkdownTable> table = tableAt(inserted->textStart, inserted->bytes);
    if (!table)
        return std::nullopt;
    // A block of one row gives a table without a body, so the caret then goes into the header.
    const Row &last = table->body.isEmpty() ? table->header : table->body.last();
    if (last.cells.isEmpty())
        return std::nullopt;
    const qsizetype caret = last.cells.last().content.end;
    return makeEdit(std::move(inserted->bytes), caret, pasteName());
}

// A column that the row does not have gives an empty cell, so that each line of a selection has
// the same number of cells. Contents are taken as written, Markdown included.
QString cellRangeLine(const Row &row, qsizetype first, qsizetype last, const QByteArray &bytes)
{
    QStringList cells;
    for (qsizetype column = first; column <= last; ++column) {
        cells.append(column >= 0 && column < row.cells.size()
                         ? QString::fromUtf8(slice(bytes, row.cells[column].content))
                         : QString());
    }
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

// Row, column and cell selections all begin with a header and a delimiter, so that the copied
// lines form a table of their own. A row selection keeps the spacing of its lines after the
// prefix; the other two are put together anew from the cell contents.
QString selectionMarkdown(const TableLineSelection &selection, const MarkdownTable &table, const QByteArray &bytes,
                          const QString &lineEnding)
{
    auto written = [&](const Row &row) { return QString::fromUtf8(slice(bytes, {row.prefix.end, row.line.end})); };
    auto content = [&](const Row &row, qsizetype column, const QString &missing) {
        return column >= 0 && column < row.cells.size() ? QString::fromUtf8(slice(bytes, row.cells[column].content))
                                                        : missing;
    };
    QStringList lines;
    switch (selection.tag) {
    case TableLineSelection::Tag::row:
        lines.append(written(table.header));
        lines.append(written(table.delimiter));
        // Index 0 is the header, which is already written; body rows count from 1.
        if (selection.index > 0 && selection.index < rowCount(table))
            lines.append(written(table.body[selection.index - 1]));
        break;
    case TableLineSelection::Tag::column: {
        const qsizetype column = selection.index;
        auto line = [](const QString &text) { return QStringLiteral("| ") + text + QStringLiteral(" |"); };
        lines.append(line(content(table.header, column, QString())));
        lines.append(line(content(table.delimiter, column, QStringLiteral("---"))));
        for (const Row &row : table.body)
            lines.append(line(content(row, column, QString())));
        break;
    }
    case TableLineSelection::Tag::cells: {
        const auto [top, bottom] = selection.cells.rowSpan();
        const auto [left, right] = selection.cells.columnSpan();
        lines.append(cellRangeLine(table.header, left, right, bytes));
        QStringList delimiter;
        for (qsizetype column = left; column <= right; ++column)
            delimiter.append(content(table.delimiter, column, QStringLiteral("---")));
        lines.append(QStringLiteral("| ") + delimiter.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
        // The header is written above whether it is selected or not, so a span that starts at row
        // 0 continues here with row 1.
        for (qsizetype row = std::max<qsizetype>(top, 1); row <= bottom && row < rowCount(table); ++row)
            lines.append(cellRangeLine(table.body[row - 1], left, right, bytes));
        break;
    }
    }
    return lines.join(lineEnding);
}

} // namespace Tarvel::TableEditing

namespace Tarvel {

// In a filled cell the offset is the end of its content. In a blank one it is behind the first
// space or tab, so the padding on the left remains: with two spaces between the pipes, it falls
// between them. A row or cell that does not exist gives none.
std::optional<qsizetype> cellInsertionOffset(const MarkdownTable &table, qsizetype row, qsizetype column,
                                             const QByteArray &bytes)
{
    const MarkdownTable::Row *found = row == 0                      ? &table.header
                                      : row > 0 && row <= table.body.size() ? &table.body[row - 1]
                                                                            : nullptr;
    if (!found || column < 0 || column >= found->cells.size())
        return std::nullopt;
    const MarkdownTable::Cell &cell = found->cells[column];
    if (!cell.content.isEmpty() || cell.range.isEmpty())
        return cell.content.end;
    const char first = bytes.at(cell.range.start);
    return cell.range.start + (first == ' ' || first == '\t' ? 1 : 0);
}

// Each pipe in the text gets a backslash so that it does not split the cell. Inserting x|y at
// offset 2 of |a| gives |a x\|y | with the caret at 7, counted in UTF-8 bytes.
std::pair<QByteArray, qsizetype> escapeTableCellPipes(const QString &text, qsizetype offset, const QByteArray &bytes)
{
    const qsizetype at = std::clamp<qsizetype>(offset, 0, bytes.size());
    QByteArray inserted = text.toUtf8();
    inserted.replace("|", "\\|");
    if (at > 0 && bytes.at(at - 1) != ' ' && bytes.at(at - 1) != '|')
        inserted.prepend(' ');
    // Taken before the space for a following pipe is added, so that the caret stands directly
    // behind the inserted text.
    const qsizetype caret = at + inserted.size();
    if (at < bytes.size() && bytes.at(at) == '|')
        inserted.append(' ');
    QByteArray result = bytes;
    result.insert(at, inserted);
    return {result, caret};
}

} // namespace Tarvel
