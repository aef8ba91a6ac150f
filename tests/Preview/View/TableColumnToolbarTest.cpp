/*
 * Drives the bar that appears for a selected table column, on a page view shown from bytes held in
 * memory. A test selects a column through the table controller, presses a button or triggers a
 * menu action of the bar, then compares the host's bytes, the selection and the bar itself. The
 * page must be shown and its attachment views placed before that, since the table widget is looked
 * up among the view's children. One test builds the bar without a page to see how it cuts a long
 * name.
 */
#include "Preview/View/Tables/TableColumnToolbar.h"

#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using L = TableLineSelection;

// Rows count from 0 at the header, and the delimiter row is not counted. Column 1 reads "two"
// above "1", so an ascending sort has rows to swap.
const QByteArray page = "Intro\n\n| a | b |\n|---|---|\n| one | two |\n| 3 | 1 |\n\nAfter\n";

struct ToolbarPage
{
    explicit ToolbarPage(const QByteArray &bytes = page, QSize size = QSize(700, 500)) : host(bytes)
    {
        // The player holds a pointer to this fixture, so it must be replaced before the fixture
        // dies; the destructor does that.
        PageSound::setPlayer([this] { ++beeps; });
        Testing::showHostedPage(view, host, size);
        view.placeAttachmentViews();
    }
    ~ToolbarPage() { PageSound::setPlayer({}); }

    TableController &tables() { return view.tableController(); }
    TableAttachmentView *table() { return view.findChild<TableAttachmentView *>(); }
    // Asked anew at each call: null while no column is selected, so a test can see the bar come
    // and go.
    TableColumnToolbarHost *bar() { return tables().columnToolbar(); }
    QAction *item(QMenu *menu, const QString &title)
    {
        for (QAction *action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
    // The table's area in viewport coordinates, the same ones the bar's geometry uses as a child
    // of the viewport.
    QRect tableArea()
    {
        QWidget *area = table()->tableArea();
        return QRect(area->mapTo(view.viewport(), QPoint(0, 0)), area->size());
    }

    // Declared before the view, so that the view is destroyed first, while the host it shows still
    // exists.
    Testing::MemoryPageHost host;
    PageTextView view;
    int beeps = 0;
};

TEST(TableColumnToolbarTest, ASelectedColumnShowsTheBarBelowTheTableAndItsAlignMenuWritesTheDelimiterRow)
{
    ToolbarPage page;
    EXPECT_EQ(page.bar(), nullptr);
    ASSERT_TRUE(page.tables().selectLine(L::column(1), 0));
    TableColumnToolbarHost *bar = page.bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), page.view.viewport());
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("Column “b”"));
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Column b"));
    EXPECT_TRUE(bar->alignButton()->text().startsWith(QStringLiteral("Align Left")));
    // The visible bar begins 8 below the table and lines up with its left edge.
    const QRect area = page.tableArea();
    // The widget is larger than the visible bar by the margin on each side, so its own corner lies
    // that much further up and to the left.
    EXPECT_EQ(bar->geometry().top(), area.y() + area.height() + 8 - TableColumnToolbarHost::margin);
    EXPECT_EQ(bar->geometry().left(), area.x() - TableColumnToolbarHost::margin);
    EXPECT_EQ(bar->height(), TableColumnToolbarHost::barHeight + 2 * TableColumnToolbarHost::margin);

    bar->alignButton()->click();
    ASSERT_TRUE(bar->alignMenu()->isVisible());
    page.item(bar->alignMenu(), QStringLiteral("Align Center"))->trigger();
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|:---:|\n| one | two |\n| 3 | 1 |\n\nAfter\n")
        << page.host.bytes.toStdString();
    // The same column stays selected under a bar that says so.
    ASSERT_EQ(page.bar(), bar);
    EXPECT_EQ(page.tables().lineSelection()->line, L::column(1));
    EXPECT_TRUE(bar->alignButton()->text().startsWith(QStringLiteral("Align Center")));
    // Collecting the checked titles proves that no second alignment stays checked beside the new
    // one.
    QStringList on;
    for (QAction *toggle : bar->alignMenu()->actions())
        if (toggle->isChecked())
            on.append(toggle->text());
    EXPECT_EQ(on, QStringList{QStringLiteral("Align Center")});
    bar->alignMenu()->hide();

    // Choosing the alignment it has again changes nothing.
    page.item(bar->alignMenu(), QStringLiteral("Align Center"))->trigger();
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|:---:|\n| one | two |\n| 3 | 1 |\n\nAfter\n");

    // A cell selection is no column: the bar goes.
    ASSERT_TRUE(page.tables().selectLine(L::cellRange({{1, 0}, {1, 0}}), 0));
    EXPECT_EQ(page.bar(), nullptr);
}

TEST(TableColumnToolbarTest, EachCommandOfTheBarIsATableCommandOnTheSelectedColumn)
{
    struct Case
    {
        const char *name;
        std::function<void(TableColumnToolbarHost &, ToolbarPage &)> choose;
        QByteArray bytes;
        L selectedAfter;
    };
    // The inner lambda keeps the bare pointer, which is enough because the titles passed in are
    // string literals and live as long as the program.
    const auto more = [](const char *title) {
        return [title](TableColumnToolbarHost &bar, ToolbarPage &page) {
            bar.moreButton()->click();
            page.item(bar.moreMenu(), QString::fromUtf8(title))->trigger();
        };
    };
    // A new column is named after its place counted from 1: right of "b" it is the third, left of
    // "b" the second. The selection follows the new column, and deleting the last column selects
    // the one before it.
    const Case cases[] = {
        {"insert right", [](TableColumnToolbarHost &bar, ToolbarPage &) { bar.insertRightButton()->click(); },
         "Intro\n\n| a | b | Column 3 |\n|---|---|---|\n| one | two |   |\n| 3 | 1 |   |\n\nAfter\n", L::column(2)},
        {"insert left", more("Insert Column Left"),
         "Intro\n\n| a | Column 2 | b |\n|---|---|---|\n| one |   | two |\n| 3 |   | 1 |\n\nAfter\n", L::column(1)},
        {"sort", [](TableColumnToolbarHost &bar, ToolbarPage &) { bar.sortButton()->click(); },
         "Intro\n\n| a | b |\n|---|---|\n| 3 | 1 |\n| one | two |\n\nAfter\n", L::column(1)},
        {"clear", more("Clear Contents"), "Intro\n\n| a |  |\n|---|---|\n| one |  |\n| 3 |  |\n\nAfter\n",
         L::column(1)},
        {"delete", more("Delete Column"), "Intro\n\n| a |\n|---|\n| one |\n| 3 |\n\nAfter\n", L::column(0)},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh page for each case, so that no edit or selection carries over to the next.
        ToolbarPage page;
        ASSERT_TRUE(page.tables().selectLine(L::column(1), 0));
        ASSERT_NE(page.bar(), nullptr);
        test.choose(*page.bar(), page);
        EXPECT_EQ(page.host.bytes, test.bytes) << page.host.bytes.toStdString();
        ASSERT_TRUE(page.tables().lineSelection().has_value());
        EXPECT_EQ(page.tables().lineSelection()->line, test.selectedAfter);
        EXPECT_NE(page.bar(), nullptr);
    }
}

TEST(TableColumnToolbarTest, TheOnlyColumnCannotBeDeleted)
{
    ToolbarPage page("| solo |\n|---|\n| x |\n");
    ASSERT_TRUE(page.tables().selectLine(L::column(0), 0));
    ASSERT_NE(page.bar(), nullptr);
    QAction *remove = page.item(page.bar()->moreMenu(), QStringLiteral("Delete Column"));
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(page.item(page.bar()->moreMenu(), QStringLiteral("Insert Column Left"))->isEnabled());
}

TEST(TableColumnToolbarTest, ALongNameIsCutOnTheBarButNotInItsAccessibleLabel)
{
    // Declared before the bar, so the bar goes first and leaves its parent before the parent
    // deletes its children.
    QWidget parent;
    const QString name = QStringLiteral("A column name much longer than the bar has room for, and then some more");
    TableColumnToolbarView root;
    root.name = name;
    root.alignment = RenderBlock::Table::Alignment::center;
    TableColumnToolbarHost bar(root, &parent);
    // Measured in the label's own font, so the limit holds in pixels and not in characters.
    EXPECT_LE(bar.titleLabel()->fontMetrics().horizontalAdvance(bar.titleLabel()->text()), 180);
    EXPECT_TRUE(bar.titleLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("Column ") + name);
    EXPECT_TRUE(bar.alignButton()->text().startsWith(QStringLiteral("Align Center")));
}

TEST(TableColumnToolbarTest, AClickInTheBarsMarginReachesTheCellBeneathAndOneOnTheBarDoesNot)
{
    // A table taller than the view: the bar is lifted over its cells.
    QByteArray bytes = "| name | value |\n|---|---|\n";
    // Thirty rows cannot fit in a view 300 high, so there is no room below the table for the bar.
    for (int row = 1; row <= 30; ++row)
        bytes += "| row " + QByteArray::number(row) + " | " + QByteArray::number(row * 10) + " |\n";
    ToolbarPage page(bytes, QSize(600, 300));
    ASSERT_TRUE(page.tables().selectLine(L::column(1), 0));
    TableColumnToolbarHost *bar = page.bar();
    ASSERT_NE(bar, nullptr);
    const QRect shown = bar->geometry();
    // QRect::bottom() is one less than top plus height, hence the + 1. The visible bar then ends 8
    // above the viewport's lower edge.
    EXPECT_EQ(shown.bottom() + 1 - TableColumnToolbarHost::margin, page.view.viewport()->height() - 8);
    EXPECT_GE(shown.top(), page.tableArea().top());

    // A point in the margin above the bar, over a cell.
    const QPoint inMargin(shown.left() + 40, shown.top() + 4);
    TableRowsCanvas *grid = page.table()->grid();
    // Looked up before the clicks, to compare with the cell that opens in the end.
    const std::optional<TableCellPosition> beneath =
        grid->cellAt(QPointF(grid->mapFrom(page.view.viewport(), inMargin)));
    ASSERT_TRUE(beneath.has_value());
    QWidget *window = page.view.window();
    const QPoint onTitle = bar->titleLabel()->mapTo(window, bar->titleLabel()->rect().center());
    // Sent to the window and not to a widget, so that Qt itself finds the receiver; a click sent
    // straight to the bar or the grid would prove nothing about the margin.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onTitle);
    EXPECT_EQ(page.tables().cellEditor(), nullptr);
    EXPECT_EQ(page.bar(), bar);

    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, page.view.viewport()->mapTo(window, inMargin));
    ASSERT_NE(page.tables().cellEditor(), nullptr);
    // The click fell through to the grid and opened the cell there, which ends the column
    // selection and takes the bar away.
    EXPECT_EQ(page.tables().editedCell()->cell, *beneath);
    EXPECT_EQ(page.bar(), nullptr);
}

} // namespace
} // namespace Tarvel
