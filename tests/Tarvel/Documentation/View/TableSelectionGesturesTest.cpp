/*
 * Drives a real page window with simulated mouse and keyboard input to check column selection and
 * selections that mix page text with table cells. A test opens the same small Markdown page, makes
 * its gesture, runs a command and compares the whole file on disk with the expected bytes, so an
 * unwanted change anywhere in the page fails it too. Drags go through window coordinates because
 * they start in one widget and end in another. Where undo is tested, a single undo has to bring
 * back the original bytes.
 */
#include "Documentation/View/TablePageWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/View/PageMixedSelection.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableColumnToolbar.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRowsCanvas.h"
#include "Tarvel/Commands/CommandID.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/PageArea/View/PageAreaView.h"

#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace Tarvel {
namespace {

using namespace Testing;



// Selections of a table's column and of text with cells in the real window: the
// column toolbar, and text dragged into a table or cells dragged out of it; the page
// file's bytes checked after the autosave.
class TableSelectionGestures : public TablePageWindowTest
{
protected:
    // Grid rows count the header as row 0, so cell (1, 0) is "Install", (1, 1) is "here" and (2,
    // 1) is "there".
    static inline const QByteArray initial =
        "# Field Guide\n\n| Step | Where |\n|---|---|\n| Install | here |\n| Use | there |\n\nAfter words.\n";

    TableAttachmentView *open() { return openPage(initial); }

    // Goes through the Edit menu, as a user would. A failed ASSERT leaves only this helper, so the
    // calling test still runs on to its own checks.
    void undo()
    {
        QAction *item = menuItem(QStringLiteral("Edit"), CommandID::undo);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }

    // The cell's centre comes in the grid's own coordinates and is mapped to the window, since
    // drag() sends its events there.
    QPoint atCell(TableAttachmentView *table, qint64 row, qint64 column)
    {
        TableRowsCanvas *grid = table->grid();
        return grid->mapTo(window, grid->cellFrame(row, column).center().toPoint());
    }
    // The window point of a character, once the page's layout has settled there.
    QPoint atCharacter(const QString &text)
    {
        // The first occurrence counts, so the text given has to be in the page and its first match
        // has to be the one meant.
        const int index = int(view->document()->toPlainText().indexOf(text));
        QPoint point;
        // The point is accepted only when it maps back to the same character: one pixel right of
        // the caret's left edge, at mid-height of the line. While layout is still moving, the
        // round trip gives another position and the point is worked out again.
        waitForCondition([&] {
            QTextCursor cursor(view->document());
            cursor.setPosition(index);
            const QRect caret = view->cursorRect(cursor);
            point = QPoint(caret.left() + 1, caret.center().y());
            return view->cursorForPosition(point).position() == index;
        });
        return view->viewport()->mapTo(window, point);
    }
    // Each point is taken when its event is sent: the window may still be settling
    // its layout around the page.
    void drag(const std::function<QPoint()> &from, const std::function<QPoint()> &to)
    {
        // Sending to the window handle rather than to a widget lets Qt route the events itself,
        // which a drag crossing between the table and the text needs.
        QWindow *handle = window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, from());
        // Four moves cover a quarter, half, three quarters and all of the way. From (100, 40) to
        // (180, 80) they land on (120, 50), (140, 60), (160, 70) and (180, 80).
        for (int i = 1; i <= 4; ++i) {
            const QPoint start = from();
            QTest::mouseMove(handle, start + (to() - start) * i / 4);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, to());
        QApplication::processEvents();
    }
};

TEST_F(TableSelectionGestures, ASelectedColumnsToolbarAlignsItInOneUndoStep)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    // The click puts the cell editor into "here", and that cell's column, "Where", is the one the
    // command then selects.
    QTest::mouseClick(table->grid(), Qt::LeftButton, {}, table->grid()->cellFrame(1, 1).center().toPoint());
    ASSERT_NE(view->tableController().cellEditor(), nullptr);
    QAction *select = menuItem(QStringLiteral("Format"), CommandID::selectColumn);
    ASSERT_NE(select, nullptr);
    ASSERT_TRUE(select->isEnabled());
    select->trigger();
    TableColumnToolbarHost *bar = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (bar = view->tableController().columnToolbar()) != nullptr; }));
    EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("Column “Where”"));
    saveScreenshot(window, QStringLiteral("table-column-toolbar"));

    QTest::mouseClick(bar->alignButton(), Qt::LeftButton);
    ASSERT_TRUE(bar->alignMenu()->isVisible());
    QAction *right = nullptr;
    for (QAction *toggle : bar->alignMenu()->actions())
        if (toggle->text() == QStringLiteral("Align Right"))
            right = toggle;
    ASSERT_NE(right, nullptr);
    // Triggering the action directly does not close the menu as a click on it would, hence the
    // explicit hide.
    right->trigger();
    bar->alignMenu()->hide();
    // Alignment lives in the delimiter row alone: `---` becomes `---:` and the cells keep their
    // bytes.
    const QByteArray aligned =
        "# Field Guide\n\n| Step | Where |\n|---|---:|\n| Install | here |\n| Use | there |\n\nAfter words.\n";
    const QByteArray onDisk = saved(initial);
    EXPECT_EQ(onDisk, aligned) << onDisk.toStdString();
    EXPECT_EQ(window->undoStep(false).name, QStringLiteral("Align Right"));
    // The page keeps the keyboard; the column stays selected under its toolbar.
    EXPECT_EQ(window->focusWidget(), view);
    EXPECT_NE(view->tableController().columnToolbar(), nullptr);

    undo();
    EXPECT_EQ(saved(onDisk), initial);
}

TEST_F(TableSelectionGestures, CellsDraggedOutIntoTheTextCopyAndDeleteAsOneUndoStep)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    // The drag ends at the left edge of "words", so "After " is inside the selection and "words."
    // is not.
    drag([&] { return atCell(table, 1, 1); }, [&] { return atCharacter(QStringLiteral("words")); });
    ASSERT_TRUE(view->mixedSelection().current().has_value());
    saveScreenshot(window, QStringLiteral("table-mixed-selection"));

    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
    // Of the cells, only those in the column where the drag began are taken: "here" and "there",
    // without the "Use" that stands between them in the file. A blank line parts the pieces.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), QStringLiteral("here\n\nthere\n\nAfter "));

    QTest::keyClick(view, Qt::Key_Backspace);
    // Deleting empties the cells but keeps rows and columns, while the selected text is really
    // removed.
    const QByteArray deleted =
        "# Field Guide\n\n| Step | Where |\n|---|---|\n| Install |  |\n| Use |  |\n\nwords.\n";
    const QByteArray onDisk = saved(initial);
    EXPECT_EQ(onDisk, deleted) << onDisk.toStdString();
    EXPECT_EQ(window->undoStep(false).name, QStringLiteral("Delete"));

    undo();
    EXPECT_EQ(saved(onDisk), initial);
}

TEST_F(TableSelectionGestures, TextDraggedIntoTheTableIsCutWithItsRows)
{
    TableAttachmentView *table = open();
    ASSERT_NE(table, nullptr);
    drag([&] { return atCharacter(QStringLiteral("Guide")); }, [&] { return atCell(table, 1, 0); });
    ASSERT_TRUE(view->mixedSelection().current().has_value());

    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
    // Coming from the text, the selection takes whole rows. It stops over "Install" in column 0,
    // yet "here" beside it is included, and cells follow row by row from the header.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), QStringLiteral("Guide\n\nStep\n\nWhere\n\nInstall\n\nhere"));
    const QByteArray onDisk = saved(initial);
    // The header and first body row are blanked, the delimiter row and the "Use" row stay, and the
    // heading keeps the space before the cut word.
    EXPECT_EQ(onDisk, "# Field \n\n|  |  |\n|---|---|\n|  |  |\n| Use | there |\n\nAfter words.\n")
        << onDisk.toStdString();
}

} // namespace
} // namespace Tarvel
