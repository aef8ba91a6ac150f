/*
 * Checks how PageTableHost finds, selects and leaves the tables of a shown page, and when it gives
 * a file for quick look. A test builds a TablePage from Markdown bytes, which shows the page in
 * the view, then calls the table host and reads the outcome from the view's text cursor. Tables go
 * by ordinal, counted from 0.
 */
#include "Preview/View/PageTableHost.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

struct TablePage
{
    explicit TablePage(const QByteArray &bytes) : host(bytes), tables(view)
    {
        Testing::showHostedPage(view, host, QSize(600, 400));
    }

    // The order matters: tables is built on view, and members are destroyed in reverse, so the
    // table host goes before the view and the view before the page's host.
    MemoryPageHost host;
    PageTextView view;
    PageTableHost tables;
};

TEST(PageTableHostTest, FindsTablesByOrdinalAndNothingForAnUnknownOne)
{
    TablePage page("Intro\n\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\nAfter\n");
    ASSERT_TRUE(page.tables.tableCharacter(0).has_value());
    // The size counts the header row, the content's rows below do not: 3 against 2.
    EXPECT_EQ(page.tables.tableSize(0), (std::pair{3, 2}));
    ASSERT_TRUE(page.tables.tableContent(0).has_value());
    EXPECT_EQ(page.tables.tableContent(0)->rows.size(), 2);
    // "Intro" is 5 bytes and two line breaks follow, so the table's source begins at byte 7.
    EXPECT_EQ(page.tables.tableSourceOffset(0), 7);
    EXPECT_TRUE(page.tables.cellsEditable());

    // An ordinal no table has: nothing found, nothing changes.
    const QTextCursor before = page.view.textCursor();
    EXPECT_FALSE(page.tables.tableSize(4).has_value());
    EXPECT_FALSE(page.tables.tableContent(4).has_value());
    EXPECT_EQ(page.tables.tableSurface(4), nullptr);
    page.tables.selectTable(4);
    page.tables.leaveTable(4, false);
    EXPECT_EQ(page.view.textCursor().position(), before.position());
    EXPECT_EQ(page.host.reported.size(), 0);
}

TEST(PageTableHostTest, SelectsLeavesAndDropsTheTableSelection)
{
    TablePage page("Intro\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nAfter\n");
    const qsizetype table = *page.tables.tableCharacter(0);
    page.tables.selectTable(0);
    EXPECT_EQ(page.tables.wholeSelectedTable(), 0);
    page.tables.dropAttachmentSelection();
    EXPECT_FALSE(page.view.textCursor().hasSelection());
    EXPECT_EQ(page.view.textCursor().position(), table);

    page.tables.leaveTable(0, false);
    // Leaving forwards passes the table's one character and the break after it, hence + 2; leaving
    // backwards stops at the end of "Intro".
    EXPECT_EQ(page.view.textCursor().position(), table + 2);
    page.tables.leaveTable(0, true);
    EXPECT_EQ(page.view.textCursor().position(), table - 1);
}

TEST(PageTableHostTest, QuickLookNeedsASelectedLocalMedium)
{
    TablePage page("Intro\n\n![shot](shot.png)\n");
    EXPECT_FALSE(page.tables.quickLookURL().has_value());
    const qsizetype image = page.view.cycle().text().string().indexOf(QChar(PageAttachment::character));
    ASSERT_GE(image, 0);
    QTextCursor cursor(page.view.document());
    cursor.setPosition(int(image));
    cursor.setPosition(int(image + 1), QTextCursor::KeepAnchor);
    page.view.setTextCursor(cursor);
    ASSERT_TRUE(page.tables.quickLookURL().has_value());
    EXPECT_EQ(page.tables.quickLookURL()->fileName(), QStringLiteral("shot.png"));
    EXPECT_FALSE(page.tables.wholeSelectedTable().has_value());
}

} // namespace
} // namespace Tarvel
