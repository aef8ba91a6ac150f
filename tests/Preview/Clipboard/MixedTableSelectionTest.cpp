/*
 * Checks a selection that covers some cells of a table together with text before or after it. Each
 * case renders a page, finds the table in the shown text and in the source, and builds one
 * character range reaching from the table to the text edge. The same range, table and cell
 * selection then go to the copy and to the deletion, so both are tested on identical input.
 */
#include "Preview/Clipboard/MixedTableSelection.h"

#include "Preview/Session/MemoryPageHost.h"
#include "Preview/Tables/TableEditing.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using PageEditing::CharacterRange;

struct MixedCase
{
    const char *name;
    QByteArray page;
    // True when the text part follows the table, false when it comes before. It decides which end
    // of the range the table sits at.
    bool textAfter;
    QString textEnd; // the text part reaches to the end (after) or start (before) of this
    // Two corner cells, both included, as row and column. Row 0 is the header and the delimiter
    // line is not counted, so {1, 0} in the grid below is "x".
    TableCellRange cells;
    QString copied;
    QByteArray deleted;
};

class MixedTableSelectionTest : public testing::TestWithParam<MixedCase>
{
};

TEST_P(MixedTableSelectionTest, CopiesCellsAndTextInReadingOrderAndDeletesBothAtOnce)
{
    const MixedCase &test = GetParam();
    const auto snapshot = Testing::MemoryPageHost(test.page).renderCurrent();
    const AttributedText &text = snapshot->pageText.string;
    // The whole table is one object replacement character in the shown text, whatever its size.
    const qsizetype table = text.string().indexOf(QChar(0xFFFC));
    ASSERT_GE(table, 0);
    const qsizetype edge = text.string().indexOf(test.textEnd);
    ASSERT_GE(edge, 0) << test.textEnd.toStdString();
    // The table's character belongs to the range in both directions. With text before, "tro"
    // starts at 2 and the range ends at table + 1; with text after, it runs from the table to the
    // end of the needle.
    const CharacterRange selected = test.textAfter ? CharacterRange{table, edge + test.textEnd.size() - table}
                                                   : CharacterRange{edge, table + 1 - edge};
    // The source is searched for its first pipe, so a page used here must have none before its
    // table.
    const std::optional<MarkdownTable> markdown = TableEditing::tableAt(test.page.indexOf('|'), test.page);
    ASSERT_TRUE(markdown.has_value());
    const MixedTableSelection mixed{0, test.cells, test.textAfter};

    const auto copied =
        MixedSelection::copied(text, test.page, snapshot->editStyle, selected, table, *markdown, mixed);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->markdown, test.copied);
    EXPECT_TRUE(copied->isBlocks);
    const MixedSelection::Deletion deletion =
        MixedSelection::deleted(text, test.page, snapshot->editStyle, selected, table, *markdown, mixed);
    EXPECT_EQ(deletion.bytes, test.deleted) << deletion.bytes.toStdString();
}

const QByteArray grid = "Intro\n\n| a | b |\n|---|---|\n| x |  |\n| y | z |\n\nAfter\n";

// Deleting empties the selected cells but keeps the rows and columns, and cuts the text part out
// of its paragraph: "After" without "Aft" leaves "er". An empty cell adds nothing to the copy, so
// four selected cells give three pieces, joined by blank lines. In the last case the whole "End"
// paragraph is selected and goes with its separating blank line.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixedTableSelectionTest,
    testing::Values(
        // Two rows by two columns with one empty cell: three cell texts, then the text.
        MixedCase{"cellsThenTextAfter", grid, true, QStringLiteral("Aft"), {{1, 0}, {2, 1}},
                  QStringLiteral("x\n\ny\n\nz\n\nAft"),
                  "Intro\n\n| a | b |\n|---|---|\n|  |  |\n|  |  |\n\ner\n"},
        MixedCase{"textThenHeaderCells", grid, false, QStringLiteral("tro"), {{0, 0}, {0, 1}},
                  QStringLiteral("tro\n\na\n\nb"), "In\n\n|  |  |\n|---|---|\n| x |  |\n| y | z |\n\nAfter\n"},
        // The line break before the table is no text: only the cells go.
        MixedCase{"breakBesideTheTable", grid, false, QStringLiteral("\n"), {{2, 0}, {2, 1}},
                  QStringLiteral("y\n\nz"), "Intro\n\n| a | b |\n|---|---|\n| x |  |\n|  |  |\n\nAfter\n"},
        // Escaped pipes and line breaks of a cell are copied as the text they show.
        MixedCase{"cellEscapes", "Top\n\n| a\\|b | c |\n|---|---|\n| one<br>two | d |\n\nEnd\n", true,
                  QStringLiteral("End"), {{0, 0}, {1, 0}}, QStringLiteral("a|b\n\none\ntwo\n\nEnd"),
                  "Top\n\n|  | c |\n|---|---|\n|  | d |\n"}),
    [](const testing::TestParamInfo<MixedCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvel
