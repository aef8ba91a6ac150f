/*
 * Sends mouse and key events to a shown page and checks selections that cover page text and table
 * cells at once. Each test builds a page from markdown bytes, drags between a character and a
 * cell, and compares what the view and the table's grid then hold as selected. Copying is judged
 * by the clipboard, deleting and typing by the host's bytes. Points come from the current layout
 * in window coordinates, so the page is shown and its table placed before a test asks for one.
 */
#include "Preview/View/PageMixedSelection.h"

#include "Preview/Clipboard/ClipboardFormats.h"
#include "Preview/Clipboard/MarkdownClipboard.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// Row 0 is the header and the delimiter line is no row, so "one" is cell (1, 0) and the empty last
// cell is (2, 1).
const QByteArray page = "Intro text\n\n| a | b |\n|---|---|\n| one | two |\n| 3 |  |\n\nAfter words\n";

struct MixedPage
{
    explicit MixedPage(const QByteArray &bytes = page) : host(bytes)
    {
        // The player captures this fixture and is set through a static call, so the destructor
        // must replace it before the counter goes away.
        PageSound::setPlayer([this] { ++beeps; });
        Testing::showHostedPage(view, host, QSize(700, 500));
        view.placeAttachmentViews();
        QApplication::processEvents();
    }
    ~MixedPage() { PageSound::setPlayer({}); }

    TableAttachmentView *table() { return view.findChild<TableAttachmentView *>(); }
    QWindow *window() { return view.window()->windowHandle(); }
    // The window point of a character of the page text.
    QPoint atCharacter(qsizetype index)
    {
        // The index is a document position. The point lies one pixel right of the caret, and is
        // mapped to the window because the mouse events go to the window, not to the viewport.
        QTextCursor cursor(view.document());
        cursor.setPosition(int(index));
        const QRect caret = view.cursorRect(cursor);
        return view.viewport()->mapTo(view.window(), QPoint(caret.left() + 1, caret.center().y()));
    }
    QPoint atCell(qint64 row, qint64 column)
    {
        TableRowsCanvas *grid = table()->grid();
        return grid->mapTo(view.window(), grid->cellFrame(row, column).center().toPoint());
    }
    qsizetype indexOf(const QString &text) { return view.document()->toPlainText().indexOf(text); }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        // Dividing a QPoint rounds, so four steps can miss the target: a distance of 10 gives
        // steps of 3, ending at 12. The last move therefore uses the exact end point.
        const QPoint step = (to - from) / 4;
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(window(), i == 4 ? to : from + step * i);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }
    const std::optional<MixedTableSelection> &mixed() { return view.mixedSelection().current(); }
    QString copied()
    {
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        const QMimeData *data = QApplication::clipboard()->mimeData();
        return data ? data->text() : QString();
    }
    // Empty also when the page has no table.
    std::optional<TableLineSelection> shownCells()
    {
        return table() ? table()->grid()->selection : std::nullopt;
    }

    // Declared before the view, so that the view is destroyed while its host still exists.
    Testing::MemoryPageHost host;
    PageTextView view;
    int beeps = 0;
};

TEST(PageMixedSelectionTest, ATextDragIntoATableSelectsTheTextAndWholeRowsDownToThePointer)
{
    MixedPage page;
    const qsizetype start = page.indexOf(QStringLiteral("text"));
    page.drag(page.atCharacter(start), page.atCell(1, 0));
    ASSERT_TRUE(page.mixed().has_value());
    EXPECT_FALSE(page.mixed()->textAfter);
    // The pointer is over column 0, yet the range reaches column 1: a drag coming from the text
    // takes whole rows, beginning at the header.
    EXPECT_EQ(page.mixed()->cells, (TableCellRange{{0, 0}, {1, 1}}));
    EXPECT_EQ(page.shownCells(), TableLineSelection::cellRange({{0, 0}, {1, 1}}));
    EXPECT_EQ(page.view.textCursor().selectionStart(), start);
    // The table shows its selected cells, not the tint of a table selected whole.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A tint dropped with deleteLater would still be found here without the flush of deferred
    // deletes above.
    EXPECT_EQ(page.table()->findChild<QWidget *>(QStringLiteral("tarvelSelectionTint"), Qt::FindDirectChildrenOnly),
              nullptr);

    // Copied as blocks: the text, then the cells' texts in reading order.
    EXPECT_EQ(page.copied(), QStringLiteral("text\n\na\n\nb\n\none\n\ntwo"));
    const QMimeData *data = QApplication::clipboard()->mimeData();
    const auto record = MarkdownClipboard::decode(data->data(QString::fromLatin1(ClipboardFormats::markdownType)));
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->isBlocks);

    // Typing over it: the text and the cells go in one edit, then the letter is typed.
    QTest::keyClicks(&page.view, QStringLiteral("X"));
    EXPECT_EQ(page.host.bytes, "Intro X\n\n|  |  |\n|---|---|\n|  |  |\n| 3 |  |\n\nAfter words\n");
    EXPECT_FALSE(page.mixed().has_value());
    EXPECT_EQ(page.shownCells(), std::nullopt);
}

TEST(PageMixedSelectionTest, ACellDragOutOfTheTableSelectsToItsCornerAndDeletesAsOne)
{
    MixedPage page;
    const qsizetype end = page.indexOf(QStringLiteral("words"));
    page.drag(page.atCell(1, 1), page.atCharacter(end));
    ASSERT_TRUE(page.mixed().has_value());
    EXPECT_TRUE(page.mixed()->textAfter);
    EXPECT_EQ(page.mixed()->cells, (TableCellRange{{1, 1}, {2, 1}}));
    EXPECT_FALSE(page.view.tableController().lineSelection().has_value());
    // The range also holds the empty cell (2, 1), which adds no block to the copied text.
    EXPECT_EQ(page.copied(), QStringLiteral("two\n\nAfter "));

    QTest::keyClick(&page.view, Qt::Key_Delete);
    EXPECT_EQ(page.host.bytes, "Intro text\n\n| a | b |\n|---|---|\n| one |  |\n| 3 |  |\n\nwords\n");
    EXPECT_FALSE(page.mixed().has_value());
    EXPECT_EQ(page.beeps, 0);
}

TEST(PageMixedSelectionTest, ACellDragThatComesBackIntoTheTableIsACellRangeAgain)
{
    MixedPage page;
    // Pressed and moved by hand, since the pointer must leave the table and return before the
    // button is released.
    QTest::mousePress(page.window(), Qt::LeftButton, {}, page.atCell(1, 0));
    QTest::mouseMove(page.window(), page.atCharacter(page.indexOf(QStringLiteral("words"))));
    ASSERT_TRUE(page.mixed().has_value());
    QTest::mouseMove(page.window(), page.atCell(2, 1));
    QTest::mouseRelease(page.window(), Qt::LeftButton, {}, page.atCell(2, 1));
    EXPECT_FALSE(page.mixed().has_value());
    ASSERT_TRUE(page.view.tableController().lineSelection().has_value());
    EXPECT_EQ(page.view.tableController().lineSelection()->line, TableLineSelection::cellRange({{1, 0}, {2, 1}}));
}

TEST(PageMixedSelectionTest, AnUpwardCellDragReachesTheHeadersFirstCellAndEmptyCellsAloneOnlyBeep)
{
    MixedPage page("Intro\n\n| a | b |\n|---|---|\n|  |  |\n\nAfter\n");
    // Up out of the empty body row to just before the table's character.
    page.drag(page.atCell(1, 0), page.atCharacter(page.indexOf(QStringLiteral("Intro")) + 5));
    ASSERT_TRUE(page.mixed().has_value());
    EXPECT_FALSE(page.mixed()->textAfter);
    // The range keeps the pressed cell first, so it runs backwards from (1, 0) to (0, 0). It stays
    // in column 0, which is why "b" survives the deletion.
    EXPECT_EQ(page.mixed()->cells, (TableCellRange{{1, 0}, {0, 0}}));
    QTest::keyClick(&page.view, Qt::Key_Backspace);
    const QByteArray emptied = "Intro\n\n|  | b |\n|---|---|\n|  |  |\n\nAfter\n";
    EXPECT_EQ(page.host.bytes, emptied);
    EXPECT_EQ(page.beeps, 0);

    // The same cells once more: nothing is left to delete.
    page.drag(page.atCell(1, 0), page.atCharacter(page.indexOf(QStringLiteral("Intro")) + 5));
    ASSERT_TRUE(page.mixed().has_value());
    QTest::keyClick(&page.view, Qt::Key_Backspace);
    EXPECT_EQ(page.host.bytes, emptied);
    // The bytes stay as they were, but the selection is still dropped.
    EXPECT_EQ(page.beeps, 1);
    EXPECT_FALSE(page.mixed().has_value());
}

} // namespace
} // namespace Tarvel
