/*
 * Checks how a Markdown table is measured, drawn, scrolled and placed in a page. Bytes are
 * rendered by a host in memory and the table is taken out of the page text; a layout is then
 * measured from it, and a view draws that layout in tiles. The measuring tests hold the quick ways
 * of finding a width, and the update after an edit, to the result of measuring everything in full.
 * The view tests send clicks and wheel events or read pixels from a grabbed image. The last ones
 * let a page view create and place its table views, which needs placeAttachmentViews() again after
 * scrolling.
 */
#include "Preview/View/Tables/TableAttachmentView.h"

#include "Preview/PageText/PageText.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/PageTextView.h"
#include "ShownPage.h"
#include "Preview/View/Tables/CellImages.h"
#include "Preview/Tables/CellTextMeasurer.h"
#include "Preview/Tables/TableLayout.h"
#include "Preview/View/Tables/CellText.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
using Key = TableRowsCanvas::TileKey;

// Goes through the same rendering as a page, so the tables carry real inline runs and alignments.
// A failed search is an EXPECT because ASSERT cannot be used in a function that returns a value;
// the empty pair then keeps the caller from reading an empty optional.
std::pair<RenderBlock::Table, PageAttachment::TableInfo> tableOf(const QByteArray &bytes)
{
    MemoryPageHost host(bytes);
    const auto found = findTableAttachment(0, host.renderCurrent()->pageText.string);
    EXPECT_TRUE(found.has_value());
    return found.value_or(std::pair<RenderBlock::Table, PageAttachment::TableInfo>{});
}

// Fixed colours make the pixel checks independent of the desktop theme. Both groups are set
// because a widget under test may or may not be in the active window.
QPalette plainPalette()
{
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, QColor(220, 235, 220));
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::Highlight, QColor(0, 0, 255));
        palette.setColor(group, QPalette::Link, QColor(0, 0, 200));
    }
    return palette;
}

struct TileCase
{
    const char *name;
    QRectF visible;
    QSizeF content;
    // Keys are column first, then row, and the lists are compared in order.
    QList<Key> wanted;
};

TEST(TableRowsCanvasTest, WantsTheTilesOfTheVisibleRectangleGrownAboveAndBelow)
{
    // The keys fit tiles of 512 points. Rows 600 to 900 lie in tile row 1 (512 to 1024), and the
    // growth above and below adds rows 0 and 2. A canvas of exactly 1024 points ends with row 1,
    // as the growth is cut at the content. Nothing is added sideways: x from 600 to 700 gives
    // column 1 alone, although column 0 ends only 88 points away.
    const TileCase cases[] = {
        {"rows 600 to 900 of a long table", QRectF(0, 600, 400, 300), QSizeF(400, 5000), {{0, 0}, {0, 1}, {0, 2}}},
        {"a 1024-point canvas seen whole", QRectF(0, 0, 400, 1024), QSizeF(400, 1024), {{0, 0}, {0, 1}}},
        {"a wide visible strip", QRectF(0, 0, 1100, 100), QSizeF(1100, 100), {{0, 0}, {1, 0}, {2, 0}}},
        {"far down, not sideways", QRectF(600, 2000, 100, 100), QSizeF(1000, 5000), {{1, 3}, {1, 4}}},
        {"no columns", QRectF(0, 0, 400, 300), QSizeF(0, 300), {}},
        {"nothing visible", QRectF(), QSizeF(400, 300), {}},
    };
    for (const TileCase &row : cases)
        EXPECT_EQ(TableRowsCanvas::wantedTiles(row.visible, row.content), row.wanted) << row.name;
}

TEST(TableAttachmentViewTest, APageWidthTableIsWidenedAroundTheColumnWithinTheView)
{
    // A 760-point column centred in a 1000-point view, a table needing 900.
    EXPECT_EQ(TableAttachmentView::pageWidthFrame(QRectF(120, 40, 760, 200), 900, 1000), QRectF(50, 40, 900, 200));
    // A 700-point view leaves 644 points.
    EXPECT_EQ(TableAttachmentView::pageWidthFrame(QRectF(50, 0, 600, 90), 900, 700), QRectF(28, 0, 644, 90));
    // A table that fits its column keeps the column.
    EXPECT_EQ(TableAttachmentView::pageWidthFrame(QRectF(120, 0, 760, 90), 500, 1000), QRectF(120, 0, 760, 90));
    // A table 0.4 points too wide still counts as fitting, so rounding does not widen the frame.
    EXPECT_EQ(TableAttachmentView::pageWidthFrame(QRectF(120, 0, 760, 90), 760.4, 1000), QRectF(120, 0, 760, 90));
}

TEST(TableAttachmentViewTest, CaptionCountsColumnsAndBodyRows)
{
    EXPECT_EQ(TableAttachmentView::caption(3, 4, false), QStringLiteral("3 columns · 4 rows"));
    EXPECT_EQ(TableAttachmentView::caption(4, 12, true), QStringLiteral("4 columns · 12 rows · scroll sideways"));
}

TEST(TableAttachmentViewTest, TheTableIdentityNamesOrdinalAndHeader)
{
    const auto [table, info] = tableOf("| Name | Value |\n|---|---|\n| a | 1 |\n");
    // The whole string is compared, so any change in how identities are formed shows here. The 0
    // in front is the place of the page's first table.
    EXPECT_EQ(info.identity, QStringLiteral("0-1546de0a26981dcf"));
}

TEST(TableAttachmentViewTest, DrawsTheHeaderFillStripesSelectionAndAlignedText)
{
    const auto [table, info] =
        tableOf("| Name | Amount |\n|---|--:|\n| alpha | 1 |\n| beta | 2 |\n| gamma | 3 |\n| delta | 4 |\n");
    TableAttachmentView view(table, {}, 1);
    view.setPalette(plainPalette());
    // The height follows from the column width, so the width is set before heightForWidth() is
    // asked.
    view.setColumnWidth(600);
    view.resize(600, view.heightForWidth(600));
    TableRowsCanvas *grid = view.grid();
    grid->setStriped(true);
    // The selection is assigned as a plain field, so the tiles are told to redraw before the grab.
    grid->selection = TableLineSelection::row(3);
    grid->redrawTiles();
    const QImage image = grid->grab().toImage();
    const TableLayout &layout = view.tableLayout();
    const auto middle = [&](qsizetype row) { return int(grid->cellFrame(row, 0).center().y()); };
    // Three points from the left edge is before the text begins, so the samples below see only the
    // row's background.
    const int x = 3;

    const QColor header = image.pixelColor(x, middle(0));
    const QColor first = image.pixelColor(x, middle(1));
    const QColor striped = image.pixelColor(x, middle(2));
    const QColor selected = image.pixelColor(x, middle(3));
    // Body row 1 keeps the base colour and row 2 takes the alternate one, so the stripes start
    // with the second body row. The header is only required to be a grey darker than 250, and the
    // selected row to lean clearly towards the blue highlight.
    EXPECT_EQ(first, QColor(Qt::white));
    EXPECT_LT(header.red(), 250);
    EXPECT_EQ(header.red(), header.blue());
    EXPECT_EQ(striped, QColor(220, 235, 220));
    EXPECT_GT(selected.blue(), selected.red() + 20);

    // The right-aligned column's figure stands in the right half of its cell.
    const QRectF cell = grid->cellFrame(1, 1);
    // Counts the dark pixels on each side of the cell's middle. Two points at the top and bottom
    // are left out so that row borders are not taken for text.
    int leftInk = 0, rightInk = 0;
    for (int px = int(cell.left()); px < int(cell.right()); ++px)
        for (int py = int(cell.top()) + 2; py < int(cell.bottom()) - 2; ++py)
            if (image.pixelColor(px, py).lightness() < 128)
                ++(px < cell.center().x() ? leftInk : rightInk);
    EXPECT_EQ(leftInk, 0);
    EXPECT_GT(rightInk, 0);
    EXPECT_GT(layout.columnWidths[0], 60 - 1);
}

TEST(TableAttachmentViewTest, IsAnAccessibleTableOfRowsAndCells)
{
    const auto [table, info] = tableOf("| Name | Kind | Size |\n|---|---|---|\n| a | x | 1 |\n| b | y | 2 |\n"
                                       "| c | z | 3 |\n| d | w | 4 |\n");
    TableAttachmentView view(table, {}, 1);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Table);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Table, 5 rows, 3 columns"));
    QAccessibleTableInterface *cells = accessible->tableInterface();
    ASSERT_NE(cells, nullptr);
    // The header counts as a row here, so four body rows make five and body indexes are shifted by
    // one.
    EXPECT_EQ(cells->rowCount(), 5);
    EXPECT_EQ(cells->columnCount(), 3);
    EXPECT_EQ(cells->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Kind"));
    EXPECT_EQ(cells->cellAt(0, 1)->role(), QAccessible::ColumnHeader);
    QAccessibleInterface *cell = cells->cellAt(3, 2);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("3")); // body row 2
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 3);
    EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
              QStringLiteral("Size"));
    EXPECT_EQ(cells->cellAt(3, 2), cell); // kept, not made again
    // Valid rows are 0 to 4; an index past the end gives null and no failure.
    EXPECT_EQ(cells->cellAt(5, 0), nullptr);
}

TEST(CellTextTest, MarksLinksCodeAndAlignment)
{
    const auto [table, info] = tableOf("| A |\n|:-:|\n| see `code` and [docs](other.md) |\n");
    const CellText text = CellText::of(table.rows[0][0], false, table.alignments[0], 14, plainPalette());
    EXPECT_EQ(text.text, QStringLiteral("see code and docs"));
    EXPECT_EQ(text.alignment, Qt::AlignHCenter);
    ASSERT_EQ(text.links.size(), 1);
    // Positions count in the shown text, without the Markdown signs: "see " is 0 to 3, "code" 4 to
    // 7, " and " 8 to 12, so "docs" starts at 13.
    EXPECT_EQ(text.links[0].start, 13);
    EXPECT_EQ(text.links[0].length, 4);
    EXPECT_EQ(text.links[0].link.destination, QStringLiteral("other.md"));
    bool codeFilled = false;
    // The code run must have a range of its own, exactly 4 to 7, with a background brush.
    for (const QTextLayout::FormatRange &range : text.formats)
        if (range.start == 4 && range.length == 4)
            codeFilled = range.format.background().style() != Qt::NoBrush;
    EXPECT_TRUE(codeFilled);
}

TEST(CellTextTest, TheCheapWidthBoundIsNeverBelowTheMeasuredWidth)
{
    const FontCellTextMeasurer &measurer = FontCellTextMeasurer::shared();
    // The texts bring together what makes widths hard to add up: pairs that move closer,
    // ligatures, bold and italic, code in another font, and letters beyond Latin.
    const auto [table, info] = tableOf("| A | B |\n|---|---|\n"
                                       "| AVAVAV To Wa Yo | **AVAVAV To** |\n"
                                       "| office affluent ffi fl | *Te Ty Vo ffl* |\n"
                                       "| `x = 1; y = 22;` | Привет, мир — ёжик |\n"
                                       "| ÆØÅ ĳ Ωμέγα «quoted» | 1234567890 ... !!! |\n");
    for (double fontSize : {9.8, 14.0, 21.0})
        for (const auto &row : table.rows)
            for (const auto &cell : row) {
                const AttributedText text = TableLayout::cellString(cell, false, fontSize, &measurer);
                const std::optional<double> bound = measurer.naturalWidthBound(text);
                ASSERT_TRUE(bound) << text.string().toStdString();
                // The bound may be too large but not too small. A layout that uses it to rule out
                // a cell would otherwise pass over the one that sets the column's width.
                EXPECT_GE(*bound, measurer.naturalWidth(text)) << text.string().toStdString() << " at " << fontSize;
            }
    // Other scripts, marks and line breaks have no cheap bound.
    for (const char16_t *string : {u"日本語", u"e\u0301", u"one\ntwo", u"שלום"}) {
        AttributedText text;
        text.append(QString::fromUtf16(string), {});
        EXPECT_FALSE(measurer.naturalWidthBound(text));
    }
}

// The font measurer without its cheap bound: every cell measured exactly.
struct ExactMeasurer final : CellTextMeasurer
{
    // Both methods forward to the shared font measurer, so a layout measured with this type can
    // differ from the usual one only through the shortcuts it does not offer.
    double naturalWidth(const AttributedText &text) const override
    {
        return FontCellTextMeasurer::shared().naturalWidth(text);
    }
    double height(const AttributedText &text, double width) const override
    {
        return FontCellTextMeasurer::shared().height(text, width);
    }
};

TEST(CellTextTest, MeasuringWithTheBoundGivesTheSameTableAsMeasuringEveryCell)
{
    QByteArray bytes = "| Name | Notes | Size |\n|---|---|--:|\n";
    // Rows 3, 10, 17, 24, 31 and 38 get the long note, so wrapped and single-line rows stand side
    // by side. The last column holds row % 5 nines, which leaves it empty in every fifth row.
    for (int row = 0; row < 40; ++row)
        bytes += "| item " + QByteArray::number(row) + " | "
               + (row % 7 == 3 ? QByteArray("a long note that wraps over several lines of its column because it "
                                            "goes on and on well past the widest column a table allows")
                               : "short " + QByteArray::number(row * 37))
               + " | " + QByteArray(row % 5, '9') + " |\n";
    const auto [table, info] = tableOf(bytes);
    for (const bool natural : {false, true})
        for (const double zoom : {1.0, 1.5}) {
            const TableLayout bounded = TableLayout::measure(table, 700, natural, zoom, FontCellTextMeasurer::shared());
            const TableLayout exact = TableLayout::measure(table, 700, natural, zoom, ExactMeasurer());
            // Exact equality is meant: the shortcut may save work but must not shift a width by a
            // fraction.
            EXPECT_EQ(bounded.columnWidths, exact.columnWidths) << natural << zoom;
            EXPECT_EQ(bounded.rowHeights, exact.rowHeights) << natural << zoom;
            EXPECT_EQ(bounded.headerHeight, exact.headerHeight);
        }
}

// Cell texts met in real folders (this program's sample pages, the Node.js docs) and
// the styles and scripts around them, three to a row.
enum class Measured { plain, shaped };
struct RealCell
{
    const char *markdown;
    // Plain means that plainNaturalWidth() gives a width without shaping. Shaped means that it
    // must give none, even if a guess would be close.
    Measured measured;
};
// An entry's place in the list is its place in the table: index 7 is row 2, column 1. The escaped
// pipe in one text is needed because a bare one would split the cell and shift the ones after it.
const RealCell realCells[] = {
    {"Insert Row Below", Measured::plain},
    {"Alt+Down", Measured::plain},
    {"Format ▸ Table", Measured::shaped},
    {"`../other.md`", Measured::plain},
    {"a page one folder up", Measured::plain},
    {"`other.md#part`", Measured::plain},
    {"Ctrl+Shift+K", Measured::plain},
    {"**Quit Tarvel**", Measured::plain},
    {"*the rendered page, read only*", Measured::plain},
    {"'windows-1252'", Measured::plain},
    {"'cp1256', 'x-cp1256'", Measured::plain},
    {"[dnsPromises.resolveTxt()][]", Measured::plain},
    {"[Web Streams API](webstreams.html)", Measured::plain},
    {"RegExp.prototype[@@match]", Measured::plain},
    {"partial/full (depends on OS)", Measured::plain},
    {"(1) Experimental", Measured::plain},
    {"linux-armv7l", Measured::plain},
    {"@nodejs/test\\_runner", Measured::plain},
    {"AVAVAV To Wa Yo", Measured::plain},
    {"**AVAVAV To** Ty *Vo*", Measured::plain},
    {"**A**VA *T*o", Measured::plain},
    {"`x = 1; y = 22;` and `AV`", Measured::plain},
    {"***WAVE Té***", Measured::plain},
    {"L'Tr “quoted” — dash…", Measured::plain},
    {"Привет, мир — ёжик", Measured::plain},
    {"ÆØÅ Ωμέγα «quoted»", Measured::plain},
    {"the top line<br>a second, longer line", Measured::plain},
    {"first file<br>configuration", Measured::plain},
    {"", Measured::plain},
    {"office affluent ffi fl", Measured::plain},
    {"fifi fjord *efficient* **ffl**", Measured::plain},
    {"![alt text](assets/none.png) after", Measured::plain},
    {"日本語のページ", Measured::shaped},
    {"e\u0301te\u0301", Measured::shaped},
    {"tab\\|pipe", Measured::plain},
    {"The version of Node.js that is being documented. It defaults to process.version", Measured::plain},
};

QByteArray realTable()
{
    QByteArray bytes = "| Command | Shortcut | Where |\n|:--|:-:|--:|\n";
    for (size_t index = 0; index < std::size(realCells); index += 3) {
        bytes += "|";
        // Past the end of the list the cells are written empty, so the last row has three cells
        // whatever the number of texts.
        for (size_t k = index; k < index + 3; ++k)
            bytes += " " + QByteArray(k < std::size(realCells) ? realCells[k].markdown : "") + " |";
        bytes += "\n";
    }
    return bytes;
}

// Widths summed from a font's advances and pair adjustments are the shaped widths of
// real cell texts, at every zoom, and a table measured from them is the table
// measured by shaping every cell.
TEST(CellTextTest, PlainWidthsOfRealCellTextsAreTheirShapedWidths)
{
    const auto [table, info] = tableOf(realTable());
    // The division rounds up: 36 texts make 12 rows, and a 37th would start another. It is an
    // ASSERT because the loops below index the rows by these numbers.
    ASSERT_EQ(table.rows.size(), qsizetype((std::size(realCells) + 2) / 3));
    const FontCellTextMeasurer &measurer = FontCellTextMeasurer::shared();
    // Twice: the first texts of a font are checked against shaping as they are met.
    for (int pass = 0; pass < 2; ++pass)
        for (const double fontSize : {9.8, 14.0, 21.0}) {
            for (const auto &cell : table.header) {
                // Header cells are measured with the header flag set, as cellString() gets it
                // below; both sides must agree on it for the widths to be comparable.
                const std::optional<double> plain = measurer.plainNaturalWidth({cell, true, fontSize});
                ASSERT_TRUE(plain);
                // The summed width has to equal the shaped one to the last bit. A near match would
                // not do, since the layouts compared below are tested with ==.
                EXPECT_EQ(*plain, measurer.naturalWidth(TableLayout::cellString(cell, true, fontSize, &measurer)));
            }
            for (size_t index = 0; index < std::size(realCells); ++index) {
                const QList<InlineRun> &cell = table.rows[qsizetype(index / 3)][qsizetype(index % 3)];
                const char *what = realCells[index].markdown;
                const std::optional<double> plain = measurer.plainNaturalWidth({cell, false, fontSize});
                const double shaped =
                    measurer.naturalWidth(TableLayout::cellString(cell, false, fontSize, &measurer));
                if (realCells[index].measured == Measured::plain)
                    EXPECT_TRUE(plain) << what << " at " << fontSize;
                else
                    EXPECT_FALSE(plain) << what << " at " << fontSize;
                // Compared whenever there is a plain width, so a text listed as shaped by mistake
                // still has its value checked.
                if (plain)
                    EXPECT_EQ(*plain, shaped) << what << " at " << fontSize;
            }
        }
    for (const bool natural : {false, true})
        for (const double zoom : {0.7, 1.0, 1.5}) {
            TableMeasures measures;
            // One side uses the shortcuts and also fills the measures, the other shapes each cell.
            // Whole layouts are compared, so neither the shortcuts nor the recording of measures
            // may change the outcome.
            EXPECT_EQ(TableLayout::measure(table, 1200, natural, zoom, measurer, &measures),
                      TableLayout::measure(table, 1200, natural, zoom, ExactMeasurer()))
                << natural << " " << zoom;
        }
}

// A table measured again after each of a run of edits, from the measures of the one
// before, comes out as the whole measure of the edited table, in the view too.
TEST(CellTextTest, RemeasuringAfterEachEditGivesTheWholeMeasure)
{
    const QByteArray header = "| Name | Notes | Size |\n|---|---|--:|\n";
    QList<QByteArray> rows;
    for (int row = 0; row < 30; ++row)
        rows.append("| item " + QByteArray::number(row) + " | note " + QByteArray::number(row * 37) + " | "
                    + QByteArray(row % 5 + 1, '9') + " |\n");
    const QByteArray wide = "| the widest name of them all | x | 1 |\n";
    const QByteArray wider = "| the widest name of them all, typed on | x | 1 |\n";
    const QByteArray wrapping = "| w | a long note that wraps over several lines of its column because it goes on "
                                "and on well past the widest column a table allows | 2 |\n";
    struct Edit
    {
        const char *what;
        // Changes the list of Markdown rows in place. The table is rendered anew from the list
        // afterwards, as it would be after typing.
        std::function<void(QList<QByteArray> &)> apply;
    };
    // The order matters, since the edits build on each other. The row called wide goes in at 3, is
    // typed longer, typed back, narrowed and restored, and each of these finds it by its current
    // text. Moved elsewhere, indexOf() would return -1 and the row access would be out of range.
    // The hard cases are those where the widest cell shrinks or goes away, as the column then has
    // to find its next widest.
    const QList<Edit> edits{
        {"insert a row in the middle", [](auto &r) { r.insert(12, "| item new | note | 7 |\n"); }},
        {"append a row", [](auto &r) { r.append("| item last | note last | 77 |\n"); }},
        {"insert the widest row", [&](auto &r) { r.insert(3, wide); }},
        {"type in the widest cell", [&](auto &r) { r[r.indexOf(wide)] = wider; }},
        {"the widest cell typed back", [&](auto &r) { r[r.indexOf(wider)] = wide; }},
        {"the widest cell narrowed", [&](auto &r) { r[r.indexOf(wide)] = "| narrow | x | 1 |\n"; }},
        {"the widest cell again", [&](auto &r) { r[r.indexOf("| narrow | x | 1 |\n")] = wide; }},
        {"edit a cell inside its column", [](auto &r) { r[5] = "| item 5b | note 185 | 9 |\n"; }},
        {"delete a row", [](auto &r) { r.removeAt(20); }},
        {"delete the widest row", [&](auto &r) { r.removeAll(wide); }},
        {"a wrapping cell", [&](auto &r) { r.insert(8, wrapping); }},
        {"a name widened beside the wrapping cell", [](auto &r) { r[0] = "| item 0, its name longer now | note 0 | 9 |\n"; }},
        {"edit below the wrapping cell", [](auto &r) { r[15] = "| item 15 | **bold note** | 15 |\n"; }},
        {"delete the wrapping cell", [&](auto &r) { r.removeAll(wrapping); }},
        {"a row with more cells", [](auto &r) { r.insert(2, "| a | b | c | d |\n"); }},
        {"no rows", [](auto &r) { r.clear(); }},
        {"rows again", [](auto &r) { r = {"| one | two | 3 |\n", "| four | five | 6 |\n"}; }},
    };
    const FontCellTextMeasurer &measurer = FontCellTextMeasurer::shared();
    for (const bool natural : {true, false})
        for (const double zoom : {1.0, 1.3}) {
            // Each mode and zoom starts from the unedited rows, with a table, layout and measures
            // of its own.
            QList<QByteArray> current = rows;
            RenderBlock::Table table = tableOf(header + current.join()).first;
            TableMeasures measures;
            TableLayout layout = TableLayout::measure(table, 700, natural, zoom, measurer, &measures);
            for (const Edit &edit : edits) {
                edit.apply(current);
                const RenderBlock::Table edited = tableOf(header + current.join()).first;
                // The table, layout and measures passed in must belong together. The same measures
                // go into the next round, so remeasure() has to leave them describing the edited
                // table. As each result feeds the next, a mistake in one edit can still show in a
                // later one.
                layout = TableLayout::remeasure(table, layout, measures, edited, 700, natural, zoom, measurer);
                EXPECT_EQ(layout, TableLayout::measure(edited, 700, natural, zoom, measurer))
                    << edit.what << " natural " << natural << " zoom " << zoom;
                // Keeps the old table in step with the layout and measures just replaced.
                table = edited;
            }
        }

    // The page's table view measures only what an edit changed.
    const RenderBlock::Table before = tableOf(header + rows.join()).first;
    QList<QByteArray> inserted = rows;
    inserted.insert(10, wide);
    const RenderBlock::Table after = tableOf(header + inserted.join()).first;
    TableAttachmentView view(before, {}, 1);
    view.setTable(after);
    // The view has been given no column width, so its layout is the natural one at zoom 1; the
    // expected measure is taken with the same settings and a width of 0.
    EXPECT_EQ(view.tableLayout(), TableLayout::measure(after, 0, true, 1, measurer));
}

struct LinkClick : ::testing::Test
{
    LinkClick()
        : parts(tableOf("| Where |\n|---|\n| [docs](other.md) and more words after it |\n")),
          view(parts.first, [this](const RenderLink &link, Qt::KeyboardModifiers) { opened.append(link); }, 1)
    {
        view.setColumnWidth(600);
        view.resize(600, view.heightForWidth(600));
        view.show();
        QApplication::processEvents();
    }
    // Row 1 is the body row, whose text starts with the link. Four points in and six down lands on
    // its first letters.
    QPoint onLink() const { return view.grid()->textRect(1, 0).topLeft().toPoint() + QPoint(4, 6); }

    // The order of the members counts: the view is built from parts and its callback writes to
    // opened, so both come before it and outlive it.
    std::pair<RenderBlock::Table, PageAttachment::TableInfo> parts;
    QList<RenderLink> opened;
    TableAttachmentView view;
};

TEST_F(LinkClick, AClickOnALinkInACellOpensIt)
{
    QTest::mouseClick(view.grid(), Qt::LeftButton, {}, onLink());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].destination, QStringLiteral("other.md"));
}

TEST_F(LinkClick, ReleasingAwayFromTheLinkOpensNothing)
{
    // Near the right end of the text area, well past the link, which is followed by plain words.
    const QPoint away = view.grid()->textRect(1, 0).topRight().toPoint() + QPoint(-4, 6);
    // The press alone must not open the link, and neither may a release somewhere else. The full
    // click that follows shows that the text beside the link is no link either.
    QTest::mousePress(view.grid(), Qt::LeftButton, {}, onLink());
    QTest::mouseRelease(view.grid(), Qt::LeftButton, {}, away);
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(view.grid(), Qt::LeftButton, {}, away);
    EXPECT_TRUE(opened.isEmpty());
}

// A wide table inside a page that scrolls.
struct WideTable : ::testing::Test
{
    WideTable()
    {
        QByteArray bytes = "| one | two | three | four | five | six |\n|---|---|---|---|---|---|\n";
        for (int row = 0; row < 40; ++row)
            bytes += "| some longer words | in every cell | of this table | that is | much wider | than 300 |\n";
        table = new TableAttachmentView(tableOf(bytes).first, {}, 1);
        // The content takes over the table, and the scroll area takes over the content in
        // setWidget(), so the fixture deletes nothing itself.
        auto *content = new QWidget;
        // At 4000 points against a page of 300 there is plenty of room to scroll down, which the
        // vertical wheel checks need.
        content->resize(320, 4000);
        table->setParent(content);
        table->setColumnWidth(300);
        table->setGeometry(0, 0, 300, table->heightForWidth(300));
        page.setWidget(content);
        page.resize(320, 300);
        page.show();
        QApplication::processEvents();
    }

    // Hands the event straight to routeWheel(), with the same numbers as pixel and angle delta.
    // Without a phase it is a plain wheel step and no part of a gesture. Negative values move the
    // content left or up, so -30 sideways makes the offset 30.
    void wheel(QPoint pixels, Qt::ScrollPhase phase = Qt::NoScrollPhase)
    {
        const QPointF at(50, 50);
        QWheelEvent event(at, table->mapToGlobal(at), pixels, pixels, Qt::NoButton, Qt::NoModifier, phase, false);
        table->routeWheel(&event);
    }

    QScrollArea page;
    TableAttachmentView *table = nullptr;
};

TEST_F(WideTable, ShowsTheBarAndScrollsSidewaysWhileVerticalWheelsScrollThePage)
{
    EXPECT_TRUE(table->bar()->isVisible());
    // The bar takes the top 36 points and the table starts below it.
    EXPECT_EQ(table->tableArea()->y(), 36);
    EXPECT_TRUE(table->caption().endsWith(QStringLiteral(" · scroll sideways")));
    wheel(QPoint(-30, 0));
    EXPECT_EQ(table->horizontalOffset(), 30);
    // The frozen column is there once the table has been scrolled sideways.
    EXPECT_TRUE(table->frozenColumn()->isVisible());
    wheel(QPoint(0, -40));
    EXPECT_EQ(table->horizontalOffset(), 30);
    EXPECT_GT(page.verticalScrollBar()->value(), 0);
}

TEST_F(WideTable, AGestureIsHeldUntilItHasTravelledFourPointsThenGoesOneWay)
{
    // The first two events add up to 3 points and are held back. The third brings the sum to 6
    // across and 1 down, past the 4 points and mainly sideways, so the gesture goes to the table.
    // All of the held travel is then applied at once, hence an offset of 6 and not 3.
    wheel(QPoint(-1, 0), Qt::ScrollBegin);
    wheel(QPoint(-2, 0), Qt::ScrollUpdate);
    EXPECT_EQ(table->horizontalOffset(), 0);
    wheel(QPoint(-3, -1), Qt::ScrollUpdate);
    EXPECT_EQ(table->horizontalOffset(), 6);
    // Locked sideways: a later vertical move of the same gesture stays with the table.
    wheel(QPoint(0, -10), Qt::ScrollUpdate);
    EXPECT_EQ(page.verticalScrollBar()->value(), 0);
    wheel(QPoint(0, 0), Qt::ScrollEnd);
}

TEST_F(WideTable, ATableThatFitsItsColumnHasNoBar)
{
    // The column is 0.4 points narrower than the table, which still counts as fitting. The bar
    // goes away and the table moves up to 0.
    table->setColumnWidth(table->tableLayout().tableWidth() - 0.4);
    table->resize(int(table->tableLayout().tableWidth()), table->height());
    EXPECT_FALSE(table->bar()->isVisible());
    EXPECT_EQ(table->tableArea()->y(), 0);
    EXPECT_FALSE(table->caption().contains(QStringLiteral("sideways")));
}

TEST(CellImagesTest, PicturesShrinkToFitSixteenByFiveFontSizesAndNeverGrow)
{
    // At font size 14 the box is 16 * 14 = 224 by 5 * 14 = 70. A 400 by 100 picture is limited by
    // its width, factor 0.56, and becomes 224 by 56. One of 800 by 600 is limited by its height,
    // 70 / 600, which gives 93.3 and is rounded to 93. At size 4 the box is 64 by 20, and the 16
    // by 16 picture stays as it is.
    EXPECT_EQ(CellImages::shownSize(QSizeF(400, 100), 14), QSizeF(224, 56));
    EXPECT_EQ(CellImages::shownSize(QSizeF(16, 16), 4), QSizeF(16, 16));
    EXPECT_EQ(CellImages::shownSize(QSizeF(800, 600), 14), QSizeF(93, 70));
    QTemporaryDir dir;
    const QString wide = Testing::writePicture(dir, QStringLiteral("wide.png"), QSize(1600, 400));
    // A large picture is already made smaller while decoding, here to a quarter in both
    // directions, so the proportions stay.
    EXPECT_EQ(CellImages::decode(wide).size(), QSize(400, 100));
    EXPECT_TRUE(CellImages::decode(dir.filePath(QStringLiteral("missing.png"))).isNull());
}

TEST(CellImagesTest, AReplacedPictureGivesANewThumbnail)
{
    QTemporaryDir dir;
    CellImages images;
    // The spy is in place before the first request. That request returns nothing and starts the
    // decoding, and drawn tells when to ask again.
    QSignalSpy drawn(&images, &CellImages::drawn);
    const QUrl url = QUrl::fromLocalFile(Testing::writePicture(dir, QStringLiteral("shot.png"), QSize(40, 20), Qt::red));
    EXPECT_FALSE(images.image(url).has_value()); // decoding now
    ASSERT_TRUE(drawn.wait(5000));
    ASSERT_TRUE(images.image(url).has_value());
    EXPECT_EQ(images.image(url)->size(), QSize(40, 20));
    EXPECT_EQ(images.image(url)->pixelColor(5, 5), QColor(Qt::red));

    // The same path now holds another picture. The URL alone is therefore not enough to find the
    // thumbnail: the next request must notice the change, give no outdated picture and decode
    // again.
    Testing::writePicture(dir, QStringLiteral("shot.png"), QSize(30, 30), Qt::blue);
    EXPECT_FALSE(images.image(url).has_value());
    ASSERT_TRUE(drawn.wait(5000));
    ASSERT_TRUE(images.image(url).has_value());
    EXPECT_EQ(images.image(url)->size(), QSize(30, 30));
    EXPECT_EQ(images.image(url)->pixelColor(5, 5), QColor(Qt::blue));
}

TEST(CellImagesTest, ACellShowsItsPictureOnceItIsReady)
{
    QTemporaryDir dir;
    Testing::writePicture(dir, QStringLiteral("icon.png"), QSize(64, 48), Qt::red);
    MemoryPageHost host("| Icon | Name |\n|---|---|\n| ![icon](icon.png) | red |\n");
    // Set before rendering, as the relative path in the cell is resolved against it. The slash at
    // the end marks the last part as a folder.
    host.settings.root = QUrl::fromLocalFile(dir.path() + u'/');
    const auto found = findTableAttachment(0, host.renderCurrent()->pageText.string);
    ASSERT_TRUE(found.has_value());
    TableAttachmentView view(found->first, {}, 1);
    view.setPalette(plainPalette());
    // The row's height while the picture is not there yet. Nothing here asks for the picture;
    // building the view has to do so.
    const double before = view.tableLayout().rowHeights.value(0);
    QSignalSpy drawn(&CellImages::shared(), &CellImages::drawn);
    ASSERT_TRUE(drawn.wait(5000));
    // Lets the view take in the finished picture and measure itself again before the sizes are
    // read.
    QApplication::processEvents();
    EXPECT_GT(view.tableLayout().rowHeights.value(0), before + 20);
    EXPECT_GE(view.tableLayout().columnWidths.value(0), 64);
    view.setColumnWidth(600);
    view.resize(600, view.heightForWidth(600));
    const QImage image = view.grid()->grab().toImage();
    const QRectF cell = view.grid()->cellFrame(1, 0);
    int red = 0;
    for (int x = int(cell.left()); x < int(cell.right()); ++x)
        for (int y = int(cell.top()); y < int(cell.bottom()); ++y)
            red += image.pixelColor(x, y) == QColor(Qt::red);
    // The picture has 64 * 48 = 3072 pixels. Asking for more than 1200 leaves room for scaling and
    // smoothed edges and still rules out a stray mark.
    EXPECT_GT(red, 40 * 30);
}

TEST(CellImagesTest, APictureAfterTextWidensItsColumnByItsWidth)
{
    QTemporaryDir dir;
    Testing::writePicture(dir, QStringLiteral("icon.png"), QSize(64, 48), Qt::red);
    // At the end of the text, at its start, and alone: the column holds the picture.
    struct Case
    {
        const char *cell;
        bool withText;
    };
    for (const Case &c : {Case{"total ![icon](icon.png)", true}, Case{"![icon](icon.png) total", true},
                          Case{"![icon](icon.png)", false}}) {
        MemoryPageHost host(QByteArray("| Name | Icon |\n|---|---|\n| red | ") + c.cell + " |\n");
        host.settings.root = QUrl::fromLocalFile(dir.path() + u'/');
        const auto found = findTableAttachment(0, host.renderCurrent()->pageText.string);
        ASSERT_TRUE(found.has_value());
        // Asked for ahead of the view, so that the first layout can already count the picture's
        // width.
        CellImages::shared().image(QUrl::fromLocalFile(dir.filePath(QStringLiteral("icon.png"))));
        QSignalSpy drawn(&CellImages::shared(), &CellImages::drawn);
        // The result is not checked. The cases share one picture, so from the second on it may
        // already be there, and the wait then just runs out without a signal.
        drawn.wait(2000);
        TableAttachmentView view(found->first, {}, 1);
        // The text is measured in the default font, which need not be the cell's, so only 80
        // percent of its width is demanded beside the picture's 64 points.
        const double text = c.withText ? QFontMetricsF(QFont()).horizontalAdvance(QStringLiteral("total")) * 0.8 : 0;
        EXPECT_GE(view.tableLayout().columnWidths.value(1), 64 + text) << c.cell;
    }
}

QByteArray widePage()
{
    QByteArray bytes = "# Wide\n\n| one | two | three | four | five | six | seven | eight |\n"
                       "|---|---|---|---|---|---|---|---|\n";
    for (int row = 0; row < 3; ++row)
        bytes += "| some longer words | in every cell | of this table | that is | much wider | than its column "
                 "| and then some | more of them |\n";
    return bytes + "\nAfter.\n";
}

TEST(PageTableViewsTest, APageShowsItsTableAsATableThatWidensToThePageArea)
{
    MemoryPageHost host(widePage());
    PageTextView view;
    // The column narrowed by margins beside it, as the page area does.
    view.setColumnMargins(150, 150);
    Testing::showHostedPage(view, host, QSize(1000, 600));
    view.placeAttachmentViews();
    auto *table = view.findChild<TableAttachmentView *>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    EXPECT_EQ(table->parentWidget(), view.viewport());
    // The table's position is relative to the viewport at first and to the view later. Moving it
    // into the view's coordinates here lets the two be compared.
    const QRect column = table->geometry().translated(view.viewport()->pos());
    EXPECT_EQ(table->columnWidth(), column.width());
    EXPECT_GT(table->tableLayout().tableWidth(), column.width());
    EXPECT_TRUE(table->bar()->isVisible());
    EXPECT_NEAR(table->height(), table->heightForWidth(column.width()), 1);

    table->bar()->pageWidthButton()->click();
    EXPECT_TRUE(table->isPageWidth());
    // Standing on the view over the margins, centred on the column.
    EXPECT_EQ(table->parentWidget(), &view);
    // At most 904 points, which leaves 48 on each side of the 1000-point view.
    const double wanted = std::min(table->tableLayout().tableWidth(), 1000.0 - 96);
    EXPECT_NEAR(table->geometry().width(), wanted, 1);
    EXPECT_NEAR(table->geometry().center().x(), column.center().x(), 1);
    // The frame widens but the column width the table knows stays, so the second click can bring
    // back exactly the first geometry under the old parent.
    EXPECT_EQ(table->columnWidth(), column.width());
    table->bar()->pageWidthButton()->click();
    EXPECT_FALSE(table->isPageWidth());
    EXPECT_EQ(table->parentWidget(), view.viewport());
    EXPECT_EQ(table->geometry().translated(view.viewport()->pos()), column);
}

TEST(PageTableViewsTest, TheHeaderFloatsAtTheTopWhileThePageScrollsThroughATallTable)
{
    QByteArray bytes = "# Tall\n\n| Name | Value |\n|---|---|\n";
    for (int row = 0; row < 60; ++row)
        bytes += "| row " + QByteArray::number(row) + " | value |\n";
    MemoryPageHost host(bytes + "\nAfter.\n");
    PageTextView view;
    Testing::showHostedPage(view, host, QSize(700, 400));
    view.placeAttachmentViews();
    auto *table = view.findChild<TableAttachmentView *>();
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->stickyHeader()->isVisible());

    // The table's y is relative to the viewport, so the current scroll value is added to get its
    // place in the page. The top of the view then stands 100 points below the table's top.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + table->y() + 100);
    // The views are placed at once, without waiting for the page to do it by itself.
    view.placeAttachmentViews();
    ASSERT_TRUE(table->stickyHeader()->isVisible());
    // The floating header is a child position within the table, so it sits as far down as the
    // table is scrolled out, here 100 points.
    EXPECT_NEAR(table->stickyHeader()->y(), 100, 1);

    view.verticalScrollBar()->setValue(0);
    view.placeAttachmentViews();
    EXPECT_FALSE(table->stickyHeader()->isVisible());
}

TEST(PageTableViewsTest, ALinkInACellFollowsThePagesLinkRules)
{
    MemoryPageHost host("# Links\n\n| Where |\n|---|\n| [install](install.md) |\n");
    PageTextView view;
    QList<RenderLink> followed;
    // A click in a cell must come out at the page's own link hook, like a link in the text around
    // the table. It is set before the page is shown, so that it is there when the table view is
    // made.
    view.hooks().onLink = [&](const RenderLink &link, Qt::KeyboardModifiers) { followed.append(link); };
    Testing::showHostedPage(view, host);
    view.placeAttachmentViews();
    auto *table = view.viewport()->findChild<TableAttachmentView *>();
    ASSERT_NE(table, nullptr);
    const QPoint onLink = table->grid()->textRect(1, 0).topLeft().toPoint() + QPoint(4, 6);
    QTest::mouseClick(table->grid(), Qt::LeftButton, {}, onLink);
    ASSERT_EQ(followed.size(), 1);
    EXPECT_EQ(followed[0].destination, QStringLiteral("install.md"));
}

} // namespace
} // namespace Tarvel
