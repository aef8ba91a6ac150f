/*
 * Renders small Markdown pages and checks the tables that come out: cell text, the page bytes
 * behind it, link numbering and column alignment. tableOf renders a page and hands its blocks to
 * firstTable, which searches nested content until a table turns up. The parameterized cases look
 * at one cell, then pass the same page to checkRenderedPage, which compares the shown text of the
 * whole page with its bytes.
 */
#include "PreviewTestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;
using Tag = RenderBlock::Kind::Tag;

// Defined in RenderPropertyTest.cpp and declared by hand here, so the two signatures must stay
// alike. Inside the unnamed namespace it would name a different, undefined function.
void checkRenderedPage(const QByteArray &page, const QString &name);

namespace {

struct CellCase
{
    const char *name;
    QByteArray page;
    qsizetype row; // -1 for the header
    qsizetype column;
    QString shown;
    // Half-open range of page bytes, without the spaces around the cell's text; nullopt means the
    // runs must carry no container.
    std::optional<ByteRange> container;
};

void PrintTo(const CellCase &c, std::ostream *out)
{
    *out << c.name;
}

// Searches depth-first and returns the first table in document order. Only quotes, callouts and
// list items are entered; other kinds without a table give nullopt.
std::optional<RenderBlock::Table> firstTable(const RenderBlock::Kind &kind)
{
    if (kind.is(Tag::table))
        return kind.tableValue();
    if (kind.is(Tag::quote) || kind.is(Tag::callout)) {
        for (const auto &child : kind.content()) {
            if (auto table = firstTable(child))
                return table;
        }
    }
    if (kind.is(Tag::list)) {
        for (const auto &item : kind.items()) {
            for (const auto &child : item.content) {
                if (auto table = firstTable(child))
                    return table;
            }
        }
    }
    return std::nullopt;
}

std::optional<RenderBlock::Table> tableOf(const QByteArray &page)
{
    for (const RenderBlock &block : render(page)) {
        if (auto table = firstTable(block.kind))
            return table;
    }
    return std::nullopt;
}

class TableCells : public testing::TestWithParam<CellCase>
{
};

TEST_P(TableCells, GetRunsAndContainers)
{
    const CellCase &c = GetParam();
    const auto table = tableOf(c.page);
    ASSERT_TRUE(table);
    // value() gives an empty list for a row the table lacks, so the assertion below fails before
    // the index is used. The conditional yields a copy, which the reference keeps alive.
    const QList<QList<InlineRun>> &cells = c.row < 0 ? table->header : table->rows.value(c.row);
    ASSERT_LT(c.column, cells.size());
    const QList<InlineRun> &runs = cells[c.column];
    EXPECT_EQ(shown(runs), c.shown);
    for (const InlineRun &run : runs) {
        ASSERT_EQ(run.container.has_value(), c.container.has_value()) << run.text.toStdString();
        if (!c.container)
            continue;
        EXPECT_EQ(run.container->byteRange, *c.container);
        EXPECT_EQ(run.container->blockRange, *c.container);
        EXPECT_EQ(run.container->kind, TextContainer::Kind::of(TextContainer::Kind::Tag::cell));
    }
    checkRenderedPage(c.page, QString::fromLatin1(c.name));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableCells,
    testing::Values(
        CellCase{"HeaderCell", "| a | bc |\n|---|---|\n| d | e |\n", -1, 1, QStringLiteral("bc"), ByteRange{6, 8}},
        CellCase{"BodyCell", "| a | bc |\n|---|---|\n| d | e |\n", 0, 1, QStringLiteral("e"), ByteRange{27, 28}},
        CellCase{"NoOuterPipes", "a | b\n--|--\nc | d\n", 0, 0, QStringLiteral("c"), ByteRange{12, 13}},
        CellCase{"EmptyCell", "| a |  |\n|---|---|\n", -1, 1, QString(), ByteRange{6, 6}},
        CellCase{"EscapedPipe", "| a \\| b | c |\n|---|---|\n", -1, 0, QStringLiteral("a | b"), ByteRange{2, 8}},
        CellCase{"EscapedPipeBeforeStrongText", "| x | a \\| **b** \\| c |\n|---|---|\n", -1, 1,
                 QStringLiteral("a | b | c"), ByteRange{6, 21}},
        CellCase{"CodeAndLink", "| `x` [l](o.md) | y |\n|---|---|\n", -1, 0, QStringLiteral("x l"), ByteRange{2, 15}},
        CellCase{"InsideQuote", "> | a | b |\n> |---|---|\n> | c | d |\n", 0, 1, QStringLiteral("d"),
                 ByteRange{32, 33}},
        CellCase{"CarriageReturnLineFeeds", "| a | b |\r\n|---|---|\r\n| c | d |\r\n", 0, 1, QStringLiteral("d"),
                 ByteRange{28, 29}},
        // The parser fills a short row with empty cells that have no source bytes.
        CellCase{"CellMissingFromTheSource", "| a | b |\n|---|---|\n| c |\n", 0, 1, QString(), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Tables, EscapedPipeShiftsTheLaterSourceOffsets)
{
    const auto table = tableOf("| a \\| [l](x.md) |\n|---|\n");
    ASSERT_TRUE(table);
    const QList<InlineRun> &runs = table->header[0];
    ASSERT_EQ(shown(runs), QStringLiteral("a | l"));
    const auto link = std::find_if(runs.begin(), runs.end(), [](const InlineRun &run) { return run.link.has_value(); });
    ASSERT_NE(link, runs.end());
    // Without the shift the suffix would start one byte early, inside the link text.
    EXPECT_EQ(link->linkSource, (LinkSource{1, QStringLiteral("](x.md)"), std::nullopt}));
    // The backslash at byte 4 belongs to the range, which ends after the closing parenthesis at
    // byte 15.
    EXPECT_EQ(link->container->byteRange, (ByteRange{2, 16}));
}

TEST(Tables, LinkSourcesAreNumberedWithinEachCell)
{
    const auto table = tableOf("| [a](x.md) [b](y.md) | [c](z.md) |\n|---|---|\n| [d](w.md) | e |\n| f |\n");
    ASSERT_TRUE(table);
    auto indices = [](const QList<InlineRun> &runs) {
        QList<qint64> result;
        for (const InlineRun &run : runs) {
            if (run.linkSource)
                result.append(run.linkSource->index);
        }
        return result;
    };
    // Numbers start again at 1 in each cell: the links to x.md and y.md share a cell and get 1 and
    // 2, the link to z.md gets 1.
    EXPECT_EQ(indices(table->header[0]), (QList<qint64>{1, 2}));
    EXPECT_EQ(indices(table->header[1]), (QList<qint64>{1}));
    EXPECT_EQ(indices(table->rows[0][0]), (QList<qint64>{1}));
}

TEST(Tables, DelimiterColonsGiveAlignments)
{
    const auto table = tableOf("| a | b | c | d |\n|:--|:-:|--:|---|\n");
    ASSERT_TRUE(table);
    using Alignment = RenderBlock::Table::Alignment;
    // Dashes without colons are expected to read as leading, the same as a colon on the left.
    EXPECT_EQ(table->alignments,
              (QList<Alignment>{Alignment::leading, Alignment::center, Alignment::trailing, Alignment::leading}));
}

} // namespace
