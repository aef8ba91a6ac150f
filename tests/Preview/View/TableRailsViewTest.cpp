/*
 * Drives the row and column rails of a table with real mouse, key and accessibility events and
 * checks the Markdown they leave behind. A fixture shows a small page held in memory, swaps the
 * menu and sound hooks for recorders, and turns rows and columns into points on the rails. Tests
 * select a line first so that the rails show, act on the rails widget, then compare the host's
 * bytes, the reported edits, the selection and the collected menu texts. Rows are numbered with
 * the header as 0, so body row 1 is the first line under the delimiter; columns count from 0.
 */
#include "Preview/View/Tables/TableRailsView.h"

#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using L = TableLineSelection;
using Testing::MemoryPageHost;

// The first cell of each body row equals its row number, so the bytes after a move show at once
// which row went where. Tests name their fixture page too, which hides this constant; they reach
// it as ::Tarvel::page.
const QByteArray page = "Intro\n\n| a | b |\n|---|---|\n| 1 | x |\n| 2 | y |\n| 3 | z |\n\nAfter\n";

// A page with a table whose first body row is selected, so that its rails show.
struct RailsPage
{
    explicit RailsPage(const QByteArray &bytes = page) : host(bytes)
    {
        // The player captures this and is set through a static call, so it outlives the fixture
        // unless the destructor replaces it.
        PageSound::setPlayer([this] { ++beeps; });
        Testing::showHostedPage(view, host, QSize(700, 500));
        view.placeAttachmentViews();
        // Stands in for showing the menu, which would wait for a user. It takes over the menu and
        // deletes it, so the texts have to be copied out first. Items append across menus; a test
        // that looks at a second menu must clear the list.
        tables().presentMenu = [this](QMenu *menu, QWidget *, QPoint) {
            for (QAction *action : menu->actions())
                if (!action->isSeparator())
                    menuItems.append(action->text());
            delete menu;
        };
    }
    ~RailsPage() { PageSound::setPlayer({}); }

    TableController &tables() { return view.tableController(); }
    TableRailsView *rails() { return tables().rails(); }
    std::optional<L> selected()
    {
        const auto selection = tables().lineSelection();
        return selection ? std::optional(selection->line) : std::nullopt;
    }
    // The point is in the rails widget's own coordinates, ready for QTest. An unknown line fails
    // the test but still returns (0, 0), so the caller runs on.
    QPoint segmentCenter(const L &line)
    {
        for (const auto &segment : rails()->railsGeometry()->segments())
            if (segment.line == line)
                return segment.rect.center().toPoint();
        ADD_FAILURE() << "no segment";
        return {};
    }
    // Cell frames start to the right of and below the rails, so the rail width is added to get a
    // point in the rails widget. The 1 taken off puts the point just above the row's top edge:
    // rowBorder(1) lies between the header and the first body row.
    double rowBorder(qint64 row)
    {
        return TableRails::railWidth + rails()->railsGeometry()->rowCells.at(row)->top() - 1;
    }
    void drag(const L &line, QPoint to, bool escape = false)
    {
        const QPoint from = segmentCenter(line);
        QTest::mousePress(rails(), Qt::LeftButton, {}, from);
        // A first step of 4 points, towards the target, takes the press past the 3 points that
        // still count as a click. The second move then goes to the drop point as part of a running
        // drag.
        QTest::mouseMove(rails(), from + QPoint(0, to.y() > from.y() ? 4 : -4));
        QTest::mouseMove(rails(), to);
        if (escape)
            QTest::keyClick(&view, Qt::Key_Escape);
        QTest::mouseRelease(rails(), Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }

    MemoryPageHost host;
    PageTextView view;
    QStringList menuItems;
    int beeps = 0;
};

TEST(TableRailsView, DraggingRow2AboveRow1MovesItAsOneStep)
{
    RailsPage page;
    ASSERT_TRUE(page.tables().selectLine(L::row(1), 0));
    ASSERT_NE(page.rails(), nullptr);
    ASSERT_TRUE(page.rails()->isVisible());
    // Edits are counted from here, so that whatever was reported while the page was set up does
    // not matter. One more entry after the drop means that the move is a single step.
    const qsizetype before = page.host.reported.size();
    page.drag(L::row(2), QPoint(8, int(page.rowBorder(1))));
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n| 2 | y |\n| 1 | x |\n| 3 | z |\n\nAfter\n");
    ASSERT_EQ(page.host.reported.size(), before + 1);
    EXPECT_EQ(page.host.reported.last().actionName, QStringLiteral("Move Row"));
    // The moved row stays selected; no menu opened after the drop.
    EXPECT_EQ(page.selected(), L::row(1));
    EXPECT_TRUE(page.menuItems.isEmpty());
    EXPECT_FALSE(page.rails()->dragGhost().has_value());
}

TEST(TableRailsView, EscapeDuringADragMovesNothingAndOpensNoMenu)
{
    RailsPage page;
    ASSERT_TRUE(page.tables().selectLine(L::row(1), 0));
    const qsizetype before = page.host.reported.size();
    const QPoint from = page.segmentCenter(L::row(3));
    const QPoint to(8, int(page.rowBorder(1)));
    // The events are sent one by one here, as the ghost and the drop indicator have to be looked
    // at while the button is still down.
    QTest::mousePress(page.rails(), Qt::LeftButton, {}, from);
    QTest::mouseMove(page.rails(), to);
    EXPECT_TRUE(page.rails()->dragGhost().has_value());
    EXPECT_TRUE(page.rails()->dropIndicator().has_value());
    // The key goes to the page view and not to the rails, so the view has to pass it on to the
    // running drag.
    QTest::keyClick(&page.view, Qt::Key_Escape);
    EXPECT_FALSE(page.rails()->dragGhost().has_value());
    EXPECT_FALSE(page.rails()->dropIndicator().has_value());
    // The button is still down after Escape. Neither a further move nor the release may bring the
    // drag back or count as a click.
    QTest::mouseMove(page.rails(), to + QPoint(0, 1));
    QTest::mouseRelease(page.rails(), Qt::LeftButton, {}, to);
    EXPECT_EQ(page.host.bytes, ::Tarvel::page);
    EXPECT_EQ(page.host.reported.size(), before);
    EXPECT_TRUE(page.menuItems.isEmpty());
    // The row the press selected stays selected.
    EXPECT_EQ(page.selected(), L::row(3));
}

TEST(TableRailsView, AClickWithin3PointsSelectsAndOpensTheRowMenu)
{
    RailsPage page;
    ASSERT_TRUE(page.tables().selectLine(L::row(1), 0));
    const QPoint from = page.segmentCenter(L::row(2));
    QTest::mousePress(page.rails(), Qt::LeftButton, {}, from);
    QTest::mouseMove(page.rails(), from + QPoint(0, 3));
    // Escape before the drag starts is ignored: the click goes on.
    QTest::keyClick(&page.view, Qt::Key_Escape);
    QTest::mouseRelease(page.rails(), Qt::LeftButton, {}, from + QPoint(0, 3));
    EXPECT_EQ(page.selected(), L::row(2));
    // The list is compared whole and in order, with the separators already left out by the
    // fixture.
    EXPECT_EQ(page.menuItems, (QStringList{"Insert Row Above", "Insert Row Below", "Duplicate Row",
                                           "Copy as Spreadsheet Data", "Clear Contents", "Delete Row"}));
    EXPECT_EQ(page.host.bytes, ::Tarvel::page);

    // The header row never drags: moved far, it ends in its own shorter menu.
    page.menuItems.clear();
    page.drag(L::row(0), QPoint(8, int(page.rowBorder(3))));
    EXPECT_EQ(page.host.bytes, ::Tarvel::page);
    EXPECT_EQ(page.menuItems, (QStringList{"Insert Row Below", "Copy as Spreadsheet Data", "Clear Contents"}));
}

TEST(TableRailsView, AColumnSegmentSelectsTheColumnAndADragMovesIt)
{
    RailsPage page;
    ASSERT_TRUE(page.tables().selectLine(L::row(1), 0));
    QTest::mouseClick(page.rails(), Qt::LeftButton, {}, page.segmentCenter(L::column(1)));
    EXPECT_EQ(page.selected(), L::column(1));
    EXPECT_EQ(page.rails()->selection(), L::column(1));
    EXPECT_TRUE(page.menuItems.isEmpty());

    // The left edge of column 0 in rails coordinates. Dropping one point inside it puts column 1
    // before column 0, so the header, the delimiter row and the body cells all swap.
    const double left = TableRails::railWidth + page.rails()->railsGeometry()->headerCells.at(0)->left();
    page.drag(L::column(1), QPoint(int(left) + 1, 8));
    EXPECT_EQ(page.host.bytes, "Intro\n\n| b | a |\n|---|---|\n| x | 1 |\n| y | 2 |\n| z | 3 |\n\nAfter\n");
    EXPECT_EQ(page.host.reported.last().actionName, QStringLiteral("Move Column"));
    EXPECT_EQ(page.selected(), L::column(0));
}

TEST(TableRailsView, PlusDotsInsertWithoutSelectingAndRightClicksInsertToo)
{
    RailsPage page;
    ASSERT_TRUE(page.tables().selectLine(L::row(1), 0));
    const auto dots = page.rails()->railsGeometry()->dots();
    // Works on the copy of the dots taken before any insertion; once the table has changed, these
    // points are out of date.
    const auto dot = [&](TableRails::Insertion insertion) {
        for (const auto &each : dots)
            if (each.insertion == insertion)
                return each.center.toPoint();
        ADD_FAILURE() << "no dot";
        return QPoint();
    };
    // Under the header: a new first body row, its first cell opened.
    QTest::mouseMove(page.rails(), dot(TableRails::Insertion::rowBelow(0)));
    QTest::mouseClick(page.rails(), Qt::LeftButton, {}, dot(TableRails::Insertion::rowBelow(0)));
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n|  |  |\n| 1 | x |\n| 2 | y |\n| 3 | z |\n\nAfter\n");
    EXPECT_EQ(page.host.reported.last().actionName, QStringLiteral("Insert Row Below"));
    ASSERT_TRUE(page.tables().editedCell().has_value());
    // Row 1, column 0 is the first cell of the new row, as the header is row 0.
    EXPECT_EQ(page.tables().editedCell()->cell, (TableCellPosition{1, 0}));

    // A right-click on the dot after the last column adds a column there.
    const QPoint last = page.rails()->railsGeometry()->dots().at(2).center.toPoint();
    QTest::mouseClick(page.rails(), Qt::RightButton, {}, last);
    EXPECT_TRUE(page.host.bytes.startsWith("Intro\n\n| a | b | Column 3 |\n|---|---|---|\n"));
    ASSERT_TRUE(page.tables().editedCell().has_value());
    EXPECT_EQ(page.tables().editedCell()->cell, (TableCellPosition{0, 2}));
}

TEST(TableRailsView, SegmentsAreButtonsThatMoveTheirLineByOnePlace)
{
    RailsPage page;
    ASSERT_TRUE(page.tables().selectLine(L::row(1), 0));
    QAccessibleInterface *rails = QAccessible::queryAccessibleInterface(page.rails());
    ASSERT_NE(rails, nullptr);
    EXPECT_EQ(rails->text(QAccessible::Name), QStringLiteral("Table rows and columns"));
    // Two columns and four rows, the header among them. Columns come first, so the header row is
    // child 2 and body row n is child 2 + n: row 2 is child 4.
    ASSERT_EQ(rails->childCount(), 2 + 4);
    EXPECT_EQ(rails->child(0)->text(QAccessible::Name), QStringLiteral("Select Column a"));
    EXPECT_EQ(rails->child(2)->text(QAccessible::Name), QStringLiteral("Select Header Row"));
    QAccessibleInterface *row2 = rails->child(4);
    EXPECT_EQ(row2->text(QAccessible::Name), QStringLiteral("Select Row 2"));
    ASSERT_NE(row2->actionInterface(), nullptr);
    // The first action name is skipped, so only the two moves and their order are fixed here.
    EXPECT_EQ(row2->actionInterface()->actionNames().mid(1), (QStringList{"Move Up", "Move Down"}));
    row2->actionInterface()->doAction(QStringLiteral("Move Up"));
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n| 2 | y |\n| 1 | x |\n| 3 | z |\n\nAfter\n");
    EXPECT_EQ(page.selected(), L::row(1));
    // The first body row never moves into the header's place.
    rails->child(3)->actionInterface()->doAction(QStringLiteral("Move Up"));
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n| 2 | y |\n| 1 | x |\n| 3 | z |\n\nAfter\n");
}

TEST(TableRailsView, AColumnHeldNearTheRightEdgeScrollsTheTableSidewaysWhileTheMouseStandsStill)
{
    QByteArray wide = "Intro\n\n| one | two | three | four | five | six | seven | eight |\n|---|---|---|---|---|---|---|---|\n";
    for (int row = 0; row < 3; ++row)
        wide += "| some longer words | in every cell | of this table | that is | much wider | than its column "
                "| and then some | more of them |\n";
    // Eight columns of long words need far more than the 700-point view, which the scrolling below
    // depends on.
    RailsPage page(wide + "\nAfter\n");
    TableAttachmentView *table = page.view.findChild<TableAttachmentView *>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->scrollsSideways());
    ASSERT_TRUE(page.tables().selectLine(L::column(0), 0));
    const QPoint from = page.segmentCenter(L::column(0));
    // Ten points inside the right edge, close enough for the drag to scroll the table.
    const QPoint edge(page.rails()->width() - 10, 8);
    QTest::mousePress(page.rails(), Qt::LeftButton, {}, from);
    QTest::mouseMove(page.rails(), edge);
    // The move event itself already scrolls once. What is added later without any event must come
    // from the timer, at least 24 points in 300 ms.
    const double moved = table->horizontalOffset();
    EXPECT_GT(moved, 0);
    // The periodic events go on scrolling with the pointer held still.
    QTest::qWait(300);
    EXPECT_GE(table->horizontalOffset(), moved + 24);
    QTest::keyClick(&page.view, Qt::Key_Escape);
    // Escape has to stop the timer as well as the drag; the offset read here must be the same 150
    // ms later.
    const double cancelled = table->horizontalOffset();
    QTest::qWait(150);
    EXPECT_EQ(table->horizontalOffset(), cancelled);
    QTest::mouseRelease(page.rails(), Qt::LeftButton, {}, edge);
    EXPECT_TRUE(page.host.bytes.startsWith("Intro\n\n| one | two |"));
}

TEST(TableRailsView, SelectionAnnouncementsNameTheLine)
{
    RenderBlock::Table table;
    // Three header cells, of which the first has text. A column without a name is announced by its
    // number counted from 1, so index 2 becomes Column 3.
    table.header = {{InlineRun{}}, {}, {}};
    table.header[0][0].text = QStringLiteral("Name");
    EXPECT_EQ(TableRailsView::selectionAnnouncement(L::row(0), table), QStringLiteral("Header row selected"));
    EXPECT_EQ(TableRailsView::selectionAnnouncement(L::row(2), table), QStringLiteral("Row 2 selected"));
    EXPECT_EQ(TableRailsView::selectionAnnouncement(L::column(0), table), QStringLiteral("Column Name selected"));
    EXPECT_EQ(TableRailsView::selectionAnnouncement(L::column(2), table), QStringLiteral("Column 3 selected"));
    // The corners are given in reverse and must be put in order. Row numbers are spoken as they
    // are, with 0 for the header, while columns count from 1: {0, 0} to {2, 1} reads row 0, column
    // 1 to row 2, column 2.
    EXPECT_EQ(TableRailsView::selectionAnnouncement(L::cellRange({{2, 1}, {0, 0}}), table),
              QStringLiteral("Cells from row 0, column 1 to row 2, column 2 selected"));
}

} // namespace
} // namespace Tarvel
