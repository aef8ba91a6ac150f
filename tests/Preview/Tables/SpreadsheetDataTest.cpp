/*
 * Checks the tab-separated form in which table cells travel over the clipboard. encode writes rows
 * as text, parse splits text into rows, and decode adds the checks and the padding that make a
 * table of them. write and read connect this to QMimeData, where text under the spreadsheet type
 * is trusted to be cells and plain text has to prove it with tabs.
 */
#include "Preview/Tables/SpreadsheetData.h"

#include <QMimeData>

#include <gtest/gtest.h>

using namespace Tarvel;
using Rows = SpreadsheetData::Rows;

namespace {

TEST(SpreadsheetData, Encode_QuotesOnlyCellsThatNeedIt)
{
    struct Row
    {
        Rows rows;
        QString text;
    };
    // A tab, a quote or a line break puts a cell in quotes, and inner quotes are doubled. Rows are
    // joined by a line feed with none after the last, so the empty last cell leaves the text
    // ending in a tab.
    const Row rows[] = {
        {{{"a", "b\tc"}}, QStringLiteral("a\t\"b\tc\"")},
        {{{"say \"hi\""}}, QStringLiteral("\"say \"\"hi\"\"\"")},
        {{{"one\r\ntwo", "x"}, {"y", ""}}, QStringLiteral("\"one\r\ntwo\"\tx\ny\t")},
        {{{"plain", "it's"}}, QStringLiteral("plain\tit's")},
        {{}, QString()},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SpreadsheetData::encode(row.rows), row.text);
}

TEST(SpreadsheetData, RoundTrip_TabsQuotesAndLineBreaksInCells)
{
    // The rows of each table have equal length, because decode pads short ones. Breaks inside
    // cells are plain line feeds, since parse turns a quoted CR LF into one and the result would
    // differ.
    const Rows tables[] = {
        {{"a", "b"}, {"c", "d"}},
        {{"tab\there", "quote \" inside"}, {"\"starts quoted", "line\nbreak"}},
        {{"", "empty first"}, {"x", ""}},
        {{"trailing\n", "\n"}, {"lf", "\"\""}},
        {{"one column"}, {"two rows"}},
    };
    for (const Rows &rows : tables) {
        const QString text = SpreadsheetData::encode(rows);
        // Tabs are not required here, as the one-column table has none.
        EXPECT_EQ(SpreadsheetData::decode(text, false), std::optional(rows)) << text.toStdString();
    }
}

TEST(SpreadsheetData, Parse_StateMachine)
{
    struct Row
    {
        const char *name;
        QString text;
        Rows rows;
    };
    // A quote opens a quoted cell only at the start of a field, so the one in 5" disk is ordinary
    // text. Trailing breaks add no row, but an empty line in the middle gives a row with one empty
    // cell.
    const Row rows[] = {
        {"TrailingBreaksAddNoRow", QStringLiteral("a\tb\r\n\n"), {{"a", "b"}}},
        {"EmptyLineInTheMiddle", QStringLiteral("a\n\nb"), {{"a"}, {""}, {"b"}}},
        {"CrLfInQuotesIsLineFeed", QStringLiteral("\"x\r\ny\"\tz"), {{"x\ny", "z"}}},
        {"CrOutsideQuotesEndsRow", QStringLiteral("a\rb"), {{"a"}, {"b"}}},
        {"QuoteInsideFieldStays", QStringLiteral("5\" disk\tx"), {{"5\" disk", "x"}}},
        {"TextAfterClosingQuoteKept", QStringLiteral("\"ab\"cd\te"), {{"abcd", "e"}}},
        {"UnmatchedQuoteTakesTheRest", QStringLiteral("\"open\tstill\nthere"), {{"open\tstill\nthere"}}},
        {"Empty", QString(), {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SpreadsheetData::parse(row.text), row.rows) << row.name;
}

TEST(SpreadsheetData, Decode_ChecksAndPadding)
{
    struct Row
    {
        const char *name;
        QString text;
        bool tabsRequired;
        std::optional<Rows> rows;
    };
    // With tabs required, one non-empty line without a tab rejects the whole text, while empty
    // lines pass and are padded. A single cell is rejected even when tabs are not required.
    const Row rows[] = {
        {"PaddedToLongestRow", QStringLiteral("a\tb\tc\nd"), false, Rows{{"a", "b", "c"}, {"d", "", ""}}},
        {"PlainLineWithoutTab", QStringLiteral("a\tb\nno tab here"), true, std::nullopt},
        {"SameUnderTsvType", QStringLiteral("a\tb\nno tab here"), false, Rows{{"a", "b"}, {"no tab here", ""}}},
        {"PlainEmptyLinesPassTheCheck", QStringLiteral("a\tb\n\nc\td\n"), true,
         Rows{{"a", "b"}, {"", ""}, {"c", "d"}}},
        {"SingleWordNot", QStringLiteral("word"), false, std::nullopt},
        {"SingleColumnOfTwo", QStringLiteral("one\ntwo"), false, Rows{{"one"}, {"two"}}},
        {"NothingNot", QStringLiteral("\n"), false, std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SpreadsheetData::decode(row.text, row.tabsRequired), row.rows) << row.name;
}

TEST(SpreadsheetData, Clipboard_OffersBothFormsAndReadsSpreadsheetsOnly)
{
    const Rows rows{{"a", "b c"}, {"1", "two\tthree"}};
    QMimeData data;
    // The earlier text must be gone after write, which sets both forms to the same string.
    data.setText(QStringLiteral("stale"));
    SpreadsheetData::write(rows, data);
    EXPECT_EQ(QString::fromUtf8(data.data(QString::fromLatin1(SpreadsheetData::pasteboardType))),
              SpreadsheetData::encode(rows));
    EXPECT_EQ(data.text(), SpreadsheetData::encode(rows));
    EXPECT_EQ(SpreadsheetData::read(data), std::optional(rows));

    QMimeData column;
    // The same kind of column is accepted under the spreadsheet type and refused below as plain
    // text.
    column.setData(QString::fromLatin1(SpreadsheetData::pasteboardType), "one\ntwo\n");
    EXPECT_EQ(SpreadsheetData::read(column), std::optional(Rows{{"one"}, {"two"}}));

    QMimeData plain;
    plain.setText(QStringLiteral("one\ntwo"));
    EXPECT_FALSE(SpreadsheetData::read(plain)) << "plain lines without tabs are text, not cells";
    plain.setText(QStringLiteral("x\ty\r\nz\tw\r\n"));
    EXPECT_EQ(SpreadsheetData::read(plain), std::optional(Rows{{"x", "y"}, {"z", "w"}}));

    EXPECT_FALSE(SpreadsheetData::read(QMimeData()));
}

} // namespace
