/*
 * Checks how table cells read as plain text and are written back as Markdown, and the edits that
 * rewrite cell contents: clearing, sorting, pasting and adding text. Most tests build a small page
 * as bytes, read its table, run one call against those same bytes and compare the result, with ^
 * standing for the caret. A table's offsets belong to the bytes it was read from, so a test reads
 * the table again before looking into an edited page. Sorting and pasting run from case lists,
 * pasting also once per line ending. Growth by pasting is checked against a slower construction
 * that adds columns, rows and cells one step at a time.
 */
#include "Editing/EditTestSupport.h"
#include "Preview/Tables/TableCellText.h"
#include "Preview/Tables/TableEditing.h"
#include "Tables/TableTestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;
using TableEditing::CellRows;

namespace {

// The cell sits in the first body row with a second column after it. A pipe left unescaped in the
// cell then splits it, and the text read back comes out cut short instead of passing unnoticed.
QByteArray oneCellPage(const QByteArray &cell)
{
    return "| h | x |\n| - | - |\n| " + cell + " | y |\n";
}

QString shownText(const QByteArray &cell)
{
    const QByteArray page = oneCellPage(cell);
    const auto table = firstTable(page);
    // The ASSERT macros need a function returning void, so a page that doesn't read as a table
    // gives a marker text, which then shows up in the failing comparison.
    if (!table)
        return QStringLiteral("<no table>");
    // Row 0 is the header, so value(1) is the first body row. A missing row or cell gives an empty
    // text here instead of an index out of range.
    return TableEditing::cellTexts(*table, page).value(1).value(0);
}

TEST(TableCellText, CellTexts_WhatAReaderSees)
{
    struct Row
    {
        const char *cell;
        QString text;
    };
    // A br tag turns into a line break, while other inline HTML such as the span stays as typed.
    // The backslash before a pipe is dropped even inside a code span, because the escape belongs
    // to the table and not to the code.
    const Row rows[] = {
        {"**bold** and *em*", QStringLiteral("bold and em")},
        {"a \\| b", QStringLiteral("a | b")},
        {"one<br>two", QStringLiteral("one\ntwo")},
        {"one<BR />two", QStringLiteral("one\ntwo")},
        {"[text](page.md)", QStringLiteral("text")},
        {"![alt text](i.png)", QStringLiteral("alt text")},
        {"`code \\| bar`", QStringLiteral("code | bar")},
        {"<span>x</span>", QStringLiteral("<span>x</span>")},
        {"~~gone~~", QStringLiteral("gone")},
        // Punctuation as written, not made typographic.
        {"--verbose", QStringLiteral("--verbose")},
        {"\"quoted\" it's...", QStringLiteral("\"quoted\" it's...")},
        {"\\*literal\\*", QStringLiteral("*literal*")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(shownText(row.cell), row.text) << row.cell;
}

TEST(TableCellText, CellTexts_RaggedRowsComeOutColumnCountWide)
{
    // The header sets the width to three. The row with one cell is filled up with two empty texts,
    // and the fourth cell of the last row is left out.
    const QByteArray page("| a | b | c |\n| - | - | - |\n| 1 |\n| 1 | 2 | 3 | 4 |\n");
    const auto table = firstTable(page);
    ASSERT_TRUE(table);
    const CellRows expected{{"a", "b", "c"}, {"1", "", ""}, {"1", "2", "3"}};
    EXPECT_EQ(TableEditing::cellTexts(*table, page), expected);
}

TEST(TableCellText, CellMarkdown_ReadsBackAsTheSameText)
{
    // These texts hold characters that Markdown or the table would otherwise read as markup. The
    // literal br text is the counterpart of the line break: the first must come back as four
    // characters, the second as a newline.
    const QString texts[] = {
        QStringLiteral("--verbose"),    QStringLiteral("a|b"),      QStringLiteral("line\nbreak"),
        QStringLiteral("*not em*"),     QStringLiteral("`tick`"),   QStringLiteral("<br>"),
        QStringLiteral("\"quotes\" ok"), QStringLiteral("[x](y)"),  QStringLiteral("back\\slash"),
        QStringLiteral("# not heading"), QStringLiteral("naïve café"),
    };
    for (const QString &text : texts) {
        const QByteArray markdown = TableEditing::cellMarkdown(text).toUtf8();
        // A raw newline would end the table row, so a line break in the text has to be written in
        // some other form.
        EXPECT_FALSE(markdown.contains('\n')) << markdown.constData();
        EXPECT_EQ(shownText(markdown), text) << markdown.constData();
    }
}

TEST(TableCellText, TableMarkdown_FirstRowIsTheHeader)
{
    // The second row has one text against two in the header and is filled up with an empty cell.
    // Line breaks stand only between lines, so the result doesn't end with one.
    EXPECT_EQ(TableEditing::tableMarkdown({{"a", "b|c"}, {"1"}}, QStringLiteral("\r\n")),
              QStringLiteral("| a | b\\|c |\r\n| --- | --- |\r\n| 1 |  |"));
    EXPECT_EQ(TableEditing::tableMarkdown({{"only", "header"}}, QStringLiteral("\n")),
              QStringLiteral("| only | header |\n| --- | --- |"));
}

TEST(TableCellText, Clearing_RefusesOnlyWhenNothingChanges)
{
    // The caret starts inside xyz, one byte after its beginning, and the ^ itself is not part of
    // page.bytes. The last row is empty on purpose, as is the first cell of the row above.
    const MarkedPage page = marked("| a | b |\n| - | - |\n|  | x^yz |\n|  |  |\n");
    const auto table = firstTable(page.bytes);
    ASSERT_TRUE(table);
    const qsizetype caret = *page.caret;

    // Only the text between the paddings goes, and a caret inside it falls back to where the text
    // began.
    const auto row = TableEditing::clearRow(1, *table, caret, page.bytes);
    ASSERT_TRUE(row);
    EXPECT_EQ(withMarkers(*row), "| a | b |\n| - | - |\n|  | ^ |\n|  |  |\n");
    EXPECT_EQ(row->actionName, QStringLiteral("Clear Contents"));
    // Clearing a row that is already empty still returns an edit, with the bytes unchanged.
    // clearCells below differs: over empty cells it returns none.
    const auto emptyRow = TableEditing::clearRow(2, *table, caret, page.bytes);
    ASSERT_TRUE(emptyRow) << "an empty row still clears";
    EXPECT_EQ(emptyRow->bytes, page.bytes);

    // A column includes its header cell. Removing the a shifts everything after it by one byte,
    // and the caret moves along so that it stays between x and y.
    const auto header = TableEditing::clearColumn(0, *table, caret, page.bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(withMarkers(*header), "|  | b |\n| - | - |\n|  | x^yz |\n|  |  |\n");

    EXPECT_FALSE(TableEditing::clearCells({1, 0}, {2, 0}, *table, caret, page.bytes));
    // The corners come in reverse order, lower one first, and still cover rows 0 to 2 of the
    // second column, header included.
    const auto cells = TableEditing::clearCells({2, 1}, {0, 1}, *table, caret, page.bytes);
    ASSERT_TRUE(cells);
    EXPECT_EQ(withMarkers(*cells), "| a |  |\n| - | - |\n|  | ^ |\n|  |  |\n");
}

// The keys fill the sorted column from top to bottom. The expected list holds the original row
// numbers in their new order, so {2, 1, 0} means the last row came first.
struct SortCase
{
    const char *name;
    QStringList keys;
    QStringList expected; // empty: refused
};

class TableSort : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(TableSort, OrdersTheBodyByTheColumn)
{
    const SortCase &row = GetParam();
    QByteArray page("| n | key |\n| - | --- |\n");
    // The first column records where a row started. Rows with equal keys can then be told apart
    // after the sort, which is what shows whether they kept their order.
    for (qsizetype i = 0; i < row.keys.size(); ++i)
        page += "| " + QByteArray::number(i) + " | " + row.keys[i].toUtf8() + " |\n";
    const auto table = firstTable(page);
    ASSERT_TRUE(table);
    const auto edit = TableEditing::sortColumn(1, *table, page);
    if (row.expected.isEmpty()) {
        EXPECT_FALSE(edit);
        return;
    }
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->actionName, QStringLiteral("Sort A→Z"));
    // The caret goes to the title of the sorted column. The header doesn't move in a sort, so the
    // offset taken from the old page holds for the new one too.
    EXPECT_EQ(edit->caret, page.indexOf("key"));
    const auto sorted = firstTable(edit->bytes);
    ASSERT_TRUE(sorted);
    QStringList order;
    // The first row of texts is the header and takes no part in the order.
    for (const QStringList &texts : TableEditing::cellTexts(*sorted, edit->bytes).mid(1))
        order.append(texts[0]);
    EXPECT_EQ(order, row.expected);
}

// Numbers inside a text count by value, so item 2 comes before item 10. Keys differing only in
// case or in character width are equal and keep their order: the full-width b of row 0 stays
// before the plain b of row 2, giving 1, 0, 2. A key of blanks counts as empty and goes last with
// the others. A sort that would move nothing is refused.
const SortCase sortCases[] = {
    {"NumbersByValue", {"item 10", "item 2", "item 1"}, {"2", "1", "0"}},
    {"CaseIgnored_EqualKeysKeepOrder", {"b", "Apple", "apple", "APPLE"}, {"1", "2", "3", "0"}},
    {"EmptyKeysLast", {"", "b", "  ", "a"}, {"3", "1", "0", "2"}},
    {"MarkupIgnored", {"**b**", "a", "`c`"}, {"1", "0", "2"}},
    {"WidthIgnored", {"ｂ", "a", "b"}, {"1", "0", "2"}},
    {"AlreadySorted_Refused", {"a", "b", "c"}, {}},
    {"OneRow_Refused", {"z"}, {}},
};

INSTANTIATE_TEST_SUITE_P(TableCellText, TableSort, ::testing::ValuesIn(sortCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TableCellText, Sort_KeepsPrefixesAndLineBreaks)
{
    // The swapped rows sit in a quote with two-byte line breaks; only their cells may trade
    // places, while the quote marks and breaks stay intact.
    const QByteArray page("> | k |\r\n> | - |\r\n> | b |\r\n> | a |\r\n");
    const auto table = firstTable(page);
    ASSERT_TRUE(table);
    const auto edit = TableEditing::sortColumn(0, *table, page);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->bytes, QByteArray("> | k |\r\n> | - |\r\n> | a |\r\n> | b |\r\n"));
}

// Row 0 is the header and row 1 the first body row. The expected page has ^ right after the last
// text pasted.
struct PasteCase
{
    const char *name;
    const char *page;
    CellRows block;
    qsizetype row;
    qsizetype column;
    const char *expected; // nullptr: refused
};

// In the first case a block of two by two at row 1, column 1 needs three columns and three rows:
// the new column gets a numbered title and the new row an empty first cell. Text replaced in a
// filled cell leaves the padding around it alone, while an empty cell is rewritten with one space
// on either side. A short row in the block touches only the cells it has. An anchor must lie
// inside the table; growth starts from there and never bridges a gap.
const PasteCase pasteCases[] = {
    {"GrowsRightAndDown", "| a | b |\n| - | - |\n| 1 | 2 |\n", {{"p", "q"}, {"r", "s"}}, 1, 1,
     "| a | b | Column 3 |\n| - | - | --- |\n| 1 | p | q |\n|  | r | s^ |\n"},
    {"EmptyCellGetsSpacesTextKeepsPadding", "| a | b |\n| - | - |\n|    | two   |\n", {{"x", "y"}}, 1, 0,
     "| a | b |\n| - | - |\n| x | y^   |\n"},
    {"EmptyTextClearsACell", "| a | b |\n| - | - |\n| one | two |\n", {{"", "z"}}, 1, 0,
     "| a | b |\n| - | - |\n|  | z^ |\n"},
    {"PipesEscaped", "| a |\n| - |\n| 1 |\n", {{"x|y"}, {"ok"}}, 1, 0, "| a |\n| - |\n| x\\|y |\n| ok^ |\n"},
    {"ShortRowLeavesCellsBeyondIt", "| a | b |\n| - | - |\n| 1 | 2 |\n| 3 | 4 |\n", {{"x", "y"}, {"z"}}, 1, 0,
     "| a | b |\n| - | - |\n| x | y |\n| z^ | 4 |\n"},
    {"IntoTheHeader", "| a | b |\n| - | - |\n", {{"H"}}, 0, 1, "| a | H^ |\n| - | - |\n"},
    {"ShortRowsPadded", "| a | b | c |\n| - | - | - |\n| 1 |\n", {{"x", "y"}}, 1, 1,
     "| a | b | c |\n| - | - | - |\n| 1 | x | y^ |\n"},
    {"InQuoteNewRowsKeepPrefix", "> | a |\n> | - |\n> | 1 |\n", {{"x"}, {"y"}, {"z"}}, 1, 0,
     "> | a |\n> | - |\n> | x |\n> | y |\n> | z^ |\n"},
    {"WithoutPipes_GrowsDown", "a | b\n--|--\n1 | 2\n", {{"p"}, {"q"}}, 1, 1,
     "a | b\n--|--\n1 | p\n|  | q^ |\n"},
    {"AnchorOutside_Refused", "| a |\n| - |\n", {{"x"}}, 1, 0, nullptr},
    {"EmptyBlock_Refused", "| a |\n| - |\n| 1 |\n", {{}}, 1, 0, nullptr},
};

class TablePaste : public ::testing::TestWithParam<std::tuple<PasteCase, QByteArray>>
{
};

TEST_P(TablePaste, WritesTheBlockGrowingTheTable)
{
    const auto &[row, lineEnding] = GetParam();
    // The cases are written with plain newlines, so page and expected result are both converted to
    // the line ending under test.
    const QByteArray page = QByteArray(row.page).replace("\n", lineEnding);
    const auto table = firstTable(page);
    ASSERT_TRUE(table);
    const auto paste = TableEditing::pasteCells(row.block, row.row, row.column, *table, page, styleWith(lineEnding));
    // A missing edit alone could mean a refusal or a question to the user. This flag tells them
    // apart, and no case here is large enough to ask.
    EXPECT_FALSE(paste.needsConfirmation);
    if (!row.expected) {
        EXPECT_FALSE(paste.edit);
        return;
    }
    ASSERT_TRUE(paste.edit);
    EXPECT_EQ(withMarkers(*paste.edit), QByteArray(row.expected).replace("\n", lineEnding));
    EXPECT_EQ(paste.edit->actionName, QStringLiteral("Paste"));
}

INSTANTIATE_TEST_SUITE_P(TableCellText, TablePaste,
                         ::testing::Combine(::testing::ValuesIn(pasteCases),
                                            ::testing::Values(QByteArray("\n"), QByteArray("\r\n"),
                                                              QByteArray("\r"))),
                         [](const auto &info) {
                             // Test names must be unique within the suite, and the same case runs
                             // once per line ending, so the ending becomes part of the name.
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + lineEndingName(std::get<1>(info.param));
                         });

// The growth a paste makes, step by step on the whole page as the table reader sees
// it after each step: a column right of the last one at a time, an empty row at a
// time, then the missing cells of the target rows.
std::optional<QByteArray> grownStepByStep(QByteArray bytes, qsizetype start, qsizetype columns, qsizetype rows,
                                          qsizetype firstRow, qsizetype targetEnd, const QByteArray &lineEnding)
{
    // The start offset stays good for every lookup because all growth happens behind it. The other
    // offsets don't, so the table is read again after each insertion.
    auto table = TableEditing::tableAt(start, bytes);
    while (table && table->columnCount() < columns) {
        const auto edit = TableEditing::insertColumn(table->columnCount() - 1, true, *table, bytes);
        if (!edit)
            return std::nullopt;
        bytes = edit->bytes;
        table = TableEditing::tableAt(start, bytes);
    }
    while (table && table->body.size() + 1 < rows) {
        // The new row is modelled on the last row, or on the header when there is no body. In that
        // case it must still go after the delimiter line, or it would split the header from it.
        const MarkdownTable::Row &last = table->body.isEmpty() ? table->header : table->body.last();
        const qsizetype at = table->body.isEmpty() ? table->delimiter.line.end : last.line.end;
        // The line break is put in front of the new row, so the break that already followed the
        // old last line now ends the new one.
        bytes.insert(at, lineEnding + TableEditing::emptyRow(last, table->columnCount(), bytes).line);
        table = TableEditing::tableAt(start, bytes);
    }
    if (!table)
        return std::nullopt;
    // The table isn't read again in this loop. Going from the bottom up leaves the offsets of the
    // rows still to come unchanged.
    for (qsizetype row = rows - 1; row >= firstRow; --row) {
        const MarkdownTable::Row &line = row == 0 ? table->header : table->body[row - 1];
        // With targetEnd 3, a row of one cell lacks two. The text goes in before the closing pipe,
        // so "| 1 |" becomes "| 1 |  |  |".
        const qsizetype missing = targetEnd - line.cells.size();
        if (missing > 0)
            bytes.insert(line.cells.last().range.end, QByteArray("|  ").repeated(missing));
    }
    return bytes;
}

TEST(TableCellText, PasteGrowth_SameBytesAsGrowingStepByStep)
{
    const char *pages[] = {
        "| a | b |\n| --- | --- |\n| 1 | 2 |\n",
        "|a|b|\n|-|-|\n|1|2|\n",
        "a | b\n--|--\n1 | 2\n",
        "| a |\n| - |\n",
        "> | a | b |\n> | - | - |\n> | 1 |\n> | 1 | 2 | 3 | 4 |\n",
        "- item\n\n  | a | b |\n  | :- | -: |\n  | x | y |\n\nAfter\n",
        "Before\n\n| a | b |\n|---|---|\n|  |  |\n| 1 | 2 |\n",
    };
    struct Paste
    {
        qsizetype width, height, row, column;
    };
    // Width and height come first, then the anchor row and column. The set covers a paste that
    // fits, growth in both directions, a start in the header and a start below the first body row.
    const Paste pastes[] = {{1, 1, 1, 0}, {2, 2, 1, 1}, {5, 3, 0, 0}, {3, 6, 2, 1}, {1, 4, 1, 1}};
    for (const QByteArray lineEnding : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        for (const char *text : pages) {
            const QByteArray page = QByteArray(text).replace("\n", lineEnding);
            const auto table = firstTable(page);
            ASSERT_TRUE(table) << text;
            for (const Paste &paste : pastes) {
                // Anchors outside the table are refused by pasteCells, so pairs of page and paste
                // that don't fit are passed over.
                if (paste.row > table->body.size() || paste.column >= table->columnCount())
                    continue;
                // Empty texts keep the pasted content out of the comparison, which leaves the
                // growth and the clearing of the target cells.
                CellRows block(paste.height, QStringList(paste.width, QString()));
                const auto pasted = TableEditing::pasteCells(block, paste.row, paste.column, *table, page,
                                                             styleWith(lineEnding));
                // The sizes are totals and never less than the table already has. A paste of two
                // by two at row 1, column 1 into two columns and one body row asks for three
                // columns and three rows, header included.
                const auto stepped = grownStepByStep(page, table->range.start,
                                                     std::max(table->columnCount(), paste.column + paste.width),
                                                     std::max(table->body.size() + 1, paste.row + paste.height),
                                                     paste.row, paste.column + paste.width, lineEnding);
                ASSERT_TRUE(stepped);
                ASSERT_TRUE(pasted.edit) << text;
                // Empty texts into empty cells write each cell's range as two spaces:
                // compare before that, on the grown table alone.
                const auto grown = TableEditing::tableAt(table->range.start, *stepped);
                ASSERT_TRUE(grown);
                QByteArray expected = *stepped;
                // Rows and cells are handled last to first, since the offsets come from the grown
                // table and each change shifts whatever follows it.
                for (qsizetype i = paste.height - 1; i >= 0; --i) {
                    const qsizetype target = paste.row + i;
                    const auto &cells = (target == 0 ? grown->header : grown->body[target - 1]).cells;
                    for (qsizetype j = paste.width - 1; j >= 0; --j) {
                        const auto &cell = cells[paste.column + j];
                        // A filled cell loses only its text, so an unpadded "|1|" turns into "||",
                        // while an empty cell of any width ends up as two spaces.
                        if (cell.content.isEmpty())
                            expected.replace(cell.range.start, cell.range.size(), "  ");
                        else
                            expected.remove(cell.content.start, cell.content.size());
                    }
                }
                EXPECT_EQ(pasted.edit->bytes, expected)
                    << lineEndingName(lineEnding) << " " << text << " paste " << paste.width << "x" << paste.height
                    << " at " << paste.row << "," << paste.column;
            }
        }
    }
}

TEST(TableCellText, PastePastTheLimits_AsksFirst)
{
    const QByteArray page("| a |\n| - |\n| 1 |\n");
    const auto table = firstTable(page);
    ASSERT_TRUE(table);
    // One column over the limit is enough to be asked. Without the consent argument the call
    // returns the question and no edit.
    const CellRows wide{QStringList(TableEditing::pasteColumnLimit + 1, QStringLiteral("x"))};
    const auto asked = TableEditing::pasteCells(wide, 1, 0, *table, page, PageEditing::Style{});
    EXPECT_FALSE(asked.edit);
    ASSERT_TRUE(asked.needsConfirmation);
    // The growth reports the size the table would have, not what is added: the two rows are the
    // header and the existing body row.
    EXPECT_EQ(*asked.needsConfirmation, (TableEditing::CellPaste::Growth{TableEditing::pasteColumnLimit + 1, 2}));

    const auto confirmed = TableEditing::pasteCells(wide, 1, 0, *table, page, PageEditing::Style{},
                                                    TableEditing::GrowthConsent::confirmed);
    ASSERT_TRUE(confirmed.edit);
    const auto grown = firstTable(confirmed.edit->bytes);
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->columnCount(), TableEditing::pasteColumnLimit + 1);

    // The block itself has exactly the permitted number of rows, but the header above it counts as
    // well and takes the total one past the limit.
    const CellRows tall(TableEditing::pasteRowLimit, QStringList{QStringLiteral("x")});
    const auto rows = TableEditing::pasteCells(tall, 1, 0, *table, page, PageEditing::Style{});
    ASSERT_TRUE(rows.needsConfirmation);
    EXPECT_EQ(rows.needsConfirmation->rows, TableEditing::pasteRowLimit + 1);

    // The limit itself is still allowed without asking.
    const CellRows atLimit{QStringList(TableEditing::pasteColumnLimit, QStringLiteral("x"))};
    EXPECT_TRUE(TableEditing::pasteCells(atLimit, 1, 0, *table, page, PageEditing::Style{}).edit);
}

TEST(TableCellText, PasteTable_SingleRowBecomesAHeaderOnlyTable)
{
    const QByteArray page("Some text.\n");
    const PageText text = pageTextOf(page);
    // The position is counted in the page's text, not its bytes. The table goes after the
    // paragraph holding it, set off by a blank line.
    const auto edit = TableEditing::pasteTable({{"a", "b"}}, text.string, at(text.string, QStringLiteral("text")),
                                               page, PageEditing::Style{});
    ASSERT_TRUE(edit);
    EXPECT_EQ(withMarkers(*edit), "Some text.\n\n| a | b^ |\n| --- | --- |\n");
    EXPECT_EQ(edit->actionName, QStringLiteral("Paste"));
    EXPECT_FALSE(TableEditing::pasteTable({}, text.string, 0, page, PageEditing::Style{}));
}

TEST(TableCellText, SelectionMarkdown_AlwaysWithHeaderAndDelimiter)
{
    const QByteArray page("> | a | b | c |\n> | :- | - | -: |\n> | 1 | 2 | 3 |\n> | 4 |\n");
    const auto table = firstTable(page);
    ASSERT_TRUE(table);
    struct Row
    {
        TableLineSelection selection;
        QString markdown;
    };
    // Header and delimiter cells are added even when the selection leaves them out, cut down to
    // the selected columns. A whole row is copied with the cells it has, so "| 4 |" stays short,
    // whereas column and cell selections fill the gap with an empty cell. The quote prefix is
    // dropped and the requested line break used.
    const Row rows[] = {
        {TableLineSelection::row(0), QStringLiteral("| a | b | c |\r\n| :- | - | -: |")},
        {TableLineSelection::row(2), QStringLiteral("| a | b | c |\r\n| :- | - | -: |\r\n| 4 |")},
        {TableLineSelection::column(1), QStringLiteral("| b |\r\n| - |\r\n| 2 |\r\n|  |")},
        {TableLineSelection::cellRange({{2, 2}, {1, 1}}),
         QStringLiteral("| b | c |\r\n| - | -: |\r\n| 2 | 3 |\r\n|  |  |")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TableEditing::selectionMarkdown(row.selection, *table, page, QStringLiteral("\r\n")), row.markdown);
}

TEST(TableCellText, TextAddedToACellKeepsTheRowWhole)
{
    struct Case
    {
        const char *name;
        QByteArray page;
        qsizetype row, column;
        QByteArray expected;
    };
    const Case cases[] = {
        {"after the text, one space between", "| A |\n|---|\n| x |\n", 1, 0, "| A |\n|---|\n| x ![a\\|b](p.png) |\n"},
        {"blank cell, spaces on both sides", "| A |\n|---|\n| |\n", 1, 0, "| A |\n|---|\n| ![a\\|b](p.png) |\n"},
        {"blank cell without blanks", "| A |\n|---|\n||\n", 1, 0, "| A |\n|---|\n|![a\\|b](p.png) |\n"},
        {"header cell", "| A | B |\n|---|---|\n", 0, 1, "| A | B ![a\\|b](p.png) |\n|---|---|\n"},
    };
    for (const Case &c : cases) {
        const std::optional<MarkdownTable> table = TableEditing::tableAt(0, c.page);
        ASSERT_TRUE(table) << c.name;
        const std::optional<qsizetype> offset = cellInsertionOffset(*table, c.row, c.column, c.page);
        ASSERT_TRUE(offset) << c.name;
        // The pipe in the alt text gets a backslash, as it would otherwise cut the cell in two.
        // The result also has a space before the closing pipe, even where the cell was "||".
        const auto [bytes, caret] = escapeTableCellPipes(QStringLiteral("![a|b](p.png)"), *offset, c.page);
        EXPECT_EQ(bytes, c.expected) << c.name;
        // The seven bytes before the caret are the end of the added text. A caret that ignored the
        // added backslash would sit one byte too early.
        EXPECT_EQ(bytes.mid(caret - 7, 7), "(p.png)") << c.name;
        // The cell still reads as one cell.
        const std::optional<MarkdownTable> after = TableEditing::tableAt(0, bytes);
        ASSERT_TRUE(after) << c.name;
        EXPECT_TRUE(TableEditing::cellTexts(*after, bytes)[c.row][c.column].endsWith(u"a|b")) << c.name;
    }
    const std::optional<MarkdownTable> table = TableEditing::tableAt(0, QByteArray("| A |\n|---|\n"));
    // The table has only a header, so row 1 doesn't exist and there is no place to insert.
    EXPECT_FALSE(cellInsertionOffset(*table, 1, 0, "| A |\n|---|\n"));
}

} // namespace
