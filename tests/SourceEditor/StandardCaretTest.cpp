/*
 * Checks where the bar of a caret drawn over a text view sits, and when it shows and blinks. Each
 * test builds its own CaretFixture, changes the plain fields that the caret reads through lambdas,
 * and calls restart() before it looks at isShown() and isBlinking().
 */
#include "SourceEditor/StandardCaret.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace Tarvel {
namespace {

// A caret over a plain view whose caret rectangle, selection and interactivity the
// test sets by hand.
struct CaretFixture
{
    CaretFixture()
        : caret(&view, {[this] { return rect; }, [this] { return selected; }, [this] { return interactive; }})
    {
        view.resize(300, 200);
        view.show();
        view.activateWindow();
        view.setFocus();
        // Lets the activation and focus requests above take effect before a test asks for the
        // focus.
        QApplication::processEvents();
    }

    // The caret is declared last, so the view and the three fields exist before it and outlive it.
    // Its lambdas read those fields through this.
    QPlainTextEdit view;
    QRect rect{10, 5, 3, 16};
    bool selected = false;
    bool interactive = true;
    StandardCaret caret;
};

TEST(StandardCaret, BarIsCentredOnThePlatformCaret)
{
    CaretFixture fixture;
    // x = floor(10 + (3 - 1.5) / 2) = 10, 1.5 wide, its edges on whole pixels at ratio 1
    ASSERT_EQ(fixture.view.devicePixelRatioF(), 1.0);
    EXPECT_EQ(fixture.caret.barRect(), QRectF(10, 5, 2, 16));
}

TEST(StandardCaret, ShowsOnlyWhenActiveWithoutSelection)
{
    CaretFixture fixture;
    ASSERT_TRUE(fixture.view.hasFocus());
    fixture.caret.restart();
    EXPECT_TRUE(fixture.caret.isShown());
    EXPECT_TRUE(fixture.caret.isBlinking());

    fixture.selected = true;
    fixture.caret.restart();
    EXPECT_FALSE(fixture.caret.isShown());
    EXPECT_FALSE(fixture.caret.isBlinking());
    fixture.selected = false;
    fixture.caret.restart();
    EXPECT_TRUE(fixture.caret.isShown());

    // The caret is shown again by now, so the hiding below comes from interactive alone.
    fixture.interactive = false;
    fixture.caret.restart();
    EXPECT_FALSE(fixture.caret.isShown());
    EXPECT_FALSE(fixture.caret.isBlinking());
}

TEST(StandardCaret, WithoutFocusOnlyAnAssumedActiveCaretShows)
{
    CaretFixture fixture;
    fixture.view.clearFocus();
    fixture.caret.restart();
    EXPECT_FALSE(fixture.caret.isShown());
    EXPECT_FALSE(fixture.caret.isBlinking());
    fixture.caret.assumesActive = true;
    fixture.caret.restart();
    EXPECT_TRUE(fixture.caret.isShown());
}

TEST(StandardCaret, BlinksAndARestartShowsItAtOnce)
{
    CaretFixture fixture;
    fixture.caret.restart();
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.caret.isShown(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.caret.isShown(), 3000);
    // Waits for a second dark phase, so that the check after restart() cannot pass merely because
    // the caret was still lit.
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.caret.isShown(), 3000);
    fixture.caret.restart();
    EXPECT_TRUE(fixture.caret.isShown());
}

} // namespace
} // namespace Tarvel
