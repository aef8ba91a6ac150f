/*
 * Drives the handle and insert button beside a paragraph with synthetic mouse and key events, and
 * checks both the widgets and the page source. HandlePage shows three paragraphs and hovers over
 * the first, because the controls act on the block last hovered. A press and release on the handle
 * then either opens the menu or, after enough movement, drops the block between others. The source
 * bytes held by the host show whether a move really took place.
 */
#include "Preview/View/BlockControls.h"

#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

constexpr char page[] = "First para\n\nSecond para\n\nThird para\n";

// An editable page of three paragraphs with the pointer over the first one.
struct HandlePage
{
    // Events are processed before the controls are looked up and hovered, so that the shown page
    // has settled.
    HandlePage() : host(QByteArray(page))
    {
        Testing::showHostedPage(view, host, QSize(600, 400));
        QApplication::processEvents();
        controls = view.findChild<BlockControls *>();
        handle = controls->handle();
        hoverOver(QStringLiteral("First"));
    }

    QPoint pointAt(const QString &needle) const
    {
        // The caret position after the needle's first letter gives a point inside the line. The
        // needle must occur in the page, or the position falls back to 0.
        QTextCursor cursor(view.document());
        cursor.setPosition(int(view.cycle().text().string().indexOf(needle)) + 1);
        return view.cursorRect(cursor).center();
    }

    void hoverOver(const QString &needle)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(pointAt(needle)), view.viewport()->mapToGlobal(QPointF(pointAt(needle))),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }

    // Mouse events on the handle at a point given relative to its press point.
    void send(QEvent::Type type, QPoint offset, Qt::MouseButtons buttons)
    {
        // The press point is the middle of the 14 by 22 handle. Offsets count from there and not
        // from the previous move, so two moves don't add up.
        const QPointF local = QPointF(7, 11) + QPointF(offset);
        QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    }
    // A control's left edge in viewport coordinates, where the text column is measured.
    int viewportX(QWidget *control) const { return view.viewport()->mapFrom(&view, control->pos()).x(); }
    void press() { send(QEvent::MouseButtonPress, {}, Qt::LeftButton); }
    void moveBy(QPoint offset) { send(QEvent::MouseMove, offset, Qt::LeftButton); }
    void release(QPoint offset) { send(QEvent::MouseButtonRelease, offset, Qt::NoButton); }

    // The host is declared before the view and therefore outlives it.
    MemoryPageHost host;
    PageTextView view;
    BlockControls *controls = nullptr;
    BlockHandleView *handle = nullptr;
};

TEST(BlockControlsTest, HandleStandsBesideTheBlockUnderThePointer)
{
    HandlePage p;
    ASSERT_TRUE(p.handle->isVisible());
    EXPECT_EQ(p.handle->size(), QSize(14, 22));
    // The handle is 14 wide, so starting 20 left of the text it leaves a gap of 6. The button
    // starts another 24 further left.
    EXPECT_EQ(p.viewportX(p.handle), int(p.view.document()->documentMargin()) - 20);
    EXPECT_EQ(p.viewportX(p.controls->insertButton()), int(p.view.document()->documentMargin()) - 44);
    // The button shows its plus whatever the icon theme holds.
    ASSERT_TRUE(p.controls->insertButton()->isVisible());
    const QImage plus = p.controls->insertButton()->grab().toImage();
    // A button without a drawn plus would show a single colour.
    QSet<QRgb> colours;
    for (int y = 0; y < plus.height(); ++y)
        for (int x = 0; x < plus.width(); ++x)
            colours.insert(plus.pixel(x, y));
    EXPECT_GT(colours.size(), 1);
    EXPECT_EQ(p.handle->cursor().shape(), Qt::OpenHandCursor);
    // This is the text caret's rectangle, taken before the hover; the handle must end up lower
    // than it.
    const QRect second = p.view.cursorRect();
    p.hoverOver(QStringLiteral("Second"));
    EXPECT_GT(p.handle->y(), second.y());
    ASSERT_TRUE(p.controls->handleBlock().has_value());
    EXPECT_EQ(p.controls->handleBlock()->location, p.view.cycle().text().string().indexOf(QStringLiteral("Second")));

    // The handle is gone once the pointer moves over a read-only page.
    p.view.setReadOnly(true);
    p.hoverOver(QStringLiteral("Third"));
    EXPECT_FALSE(p.handle->isVisible());
}

// A centred column narrows the viewport by margins; the controls stand in that margin.
TEST(BlockControlsTest, ControlsStandInTheMarginOfACentredColumn)
{
    HandlePage p;
    // The new margins have to be laid out before the hover places the controls.
    p.view.setColumnMargins(80, 80);
    QApplication::processEvents();
    p.hoverOver(QStringLiteral("Second"));
    for (QWidget *control : {static_cast<QWidget *>(p.handle), static_cast<QWidget *>(p.controls->insertButton())}) {
        ASSERT_TRUE(control->isVisible());
        // Whole: not cut off by the viewport's edge.
        EXPECT_EQ(control->visibleRegion().boundingRect().size(), control->size()) << control->objectName().toStdString();
    }
    // The distance to the text is the same as without margins, which here puts the button's left
    // edge outside the viewport.
    EXPECT_EQ(p.viewportX(p.controls->insertButton()), int(p.view.document()->documentMargin()) - 44);
    EXPECT_LT(p.controls->insertButton()->x(), p.view.viewport()->x());

    // A drag measured from the handle still lands between the blocks of the viewport.
    p.press();
    // 80 pixels down from the second paragraph is past the third, so the two swap places.
    p.moveBy({0, 80});
    p.release({0, 80});
    EXPECT_EQ(p.host.bytes, QByteArray("First para\n\nThird para\n\nSecond para\n"));
}

TEST(BlockControlsTest, SmallMovementsClickAndLargerOnesMoveTheBlock)
{
    struct Case
    {
        const char *name;
        QList<QPoint> moves;
        bool menu;
        bool moved;
    };
    // Up to 3 pixels from the press point still count as a click, and 4 start a drag. In
    // "twoPixels" the moves are 2 right and then 2 down, each measured from the press point.
    const Case cases[] = {
        {"still", {}, true, false},
        {"twoPixels", {{2, 0}, {0, 2}}, true, false},
        {"threePixels", {{3, 0}}, true, false},
        {"fourPixels", {{0, 4}}, false, true},
    };
    for (const Case &c : cases) {
        HandlePage p;
        // Offset from the press point to 60 pixels below the middle of the third paragraph's line.
        // Both ends are taken in viewport coordinates, so the handle's point is mapped through the
        // view first.
        const int belowLast = p.pointAt(QStringLiteral("Third")).y() + 60 - p.view.viewport()->mapFrom(&p.view, p.handle->mapTo(&p.view, QPoint(7, 11))).y();
        p.press();
        QPoint last;
        for (QPoint move : c.moves) {
            p.moveBy(move);
            last = move;
        }
        if (c.moved) {
            // Farther than the slop, then down below the last block.
            p.moveBy({0, belowLast});
            EXPECT_TRUE(p.controls->dropLine()->isVisible()) << c.name;
            EXPECT_EQ(p.handle->cursor().shape(), Qt::ClosedHandCursor) << c.name;
            last = {0, belowLast};
        }
        p.release(last);
        QApplication::processEvents();
        // The menu may not exist at all after a drag, hence the null check.
        EXPECT_EQ(p.controls->menu() != nullptr && p.controls->menu()->isVisible(), c.menu) << c.name;
        EXPECT_FALSE(p.controls->dropLine()->isVisible()) << c.name;
        EXPECT_EQ(p.host.bytes, c.moved ? QByteArray("Second para\n\nThird para\n\nFirst para\n") : QByteArray(page))
            << c.name << " " << p.host.bytes.toStdString();
        // Neither a click nor a finished drag may leave the keyboard grabbed, or keys would no
        // longer reach the page.
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << c.name;
        // An open popup is closed before its page is destroyed at the end of the loop.
        if (p.controls->menu())
            p.controls->menu()->close();
    }
}

TEST(BlockControlsTest, EscapeDuringADragRestoresEverything)
{
    HandlePage p;
    p.press();
    p.moveBy({0, 80});
    ASSERT_TRUE(p.controls->dropLine()->isVisible());
    // The line is drawn in the accent, not in the page's cleared highlight.
    EXPECT_EQ(p.controls->dropLine()->grab().toImage().pixelColor(1, 0),
              QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    // Escape goes to the handle while the button is still down, so the drag ends without a
    // release.
    QTest::keyClick(p.handle, Qt::Key_Escape);
    EXPECT_FALSE(p.controls->dropLine()->isVisible());
    EXPECT_EQ(p.handle->cursor().shape(), Qt::OpenHandCursor);
    // The release after Escape neither drops nor opens the menu.
    p.release({0, 80});
    QApplication::processEvents();
    EXPECT_EQ(p.host.bytes, QByteArray(page));
    EXPECT_TRUE(p.controls->menu() == nullptr || !p.controls->menu()->isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);

    // The picture is written only when the environment variable names a folder; the test's result
    // doesn't depend on it.
    if (const QByteArray dir = qgetenv("TARVEL_SCREENSHOTS"); !dir.isEmpty())
        p.view.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("page-block-handle.png")));
}

TEST(BlockControlsTest, MenuMovesTheBlockDown)
{
    HandlePage p;
    // Press and release at the same point count as a click and open the menu.
    p.press();
    p.release({});
    QMenu *menu = p.controls->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> actions = menu->actions();
    // Asserted rather than expected, since the calls below index into the list.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions.at(0)->text(), QStringLiteral("Move Up"));
    actions.at(1)->trigger();
    EXPECT_EQ(p.host.bytes, QByteArray("Second para\n\nFirst para\n\nThird para\n"));
    menu->close();
}

TEST(BlockControlsTest, InsertBelowOpensAnEmptyParagraphAfterTheBlock)
{
    HandlePage p;
    // Stays empty unless the hook runs, which tells a call with index 0 from no call.
    std::optional<int> menuAt;
    p.view.hooks().onInsertMenu = [&](int index) { menuAt = index; };
    ASSERT_TRUE(p.controls->insertButton()->isVisibleTo(&p.view));
    const qsizetype firstEnd = p.view.cycle().text().string().indexOf(QLatin1Char('\n'));
    p.controls->insertButton()->click();
    ASSERT_TRUE(menuAt.has_value());
    // The caret stands in a new, empty paragraph right after the first one; the source
    // is unchanged until something is typed there.
    EXPECT_EQ(*menuAt, p.view.textCursor().position());
    EXPECT_GT(*menuAt, firstEnd);
    // The position of "Second" is looked up again after the click, because the new paragraph has
    // pushed it further down.
    EXPECT_LT(*menuAt, p.view.cycle().text().string().indexOf(QStringLiteral("Second")));
    EXPECT_EQ(p.host.bytes, QByteArray(page));
    EXPECT_FALSE(p.handle->isVisible());
}

} // namespace
} // namespace Tarvel
