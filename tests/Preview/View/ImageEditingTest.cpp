/*
 * Checks the image-editing rules and the toolbar that offers them. The rule tests call the
 * `ImageEditing` functions with plain numbers and bytes, so they need no widget. The toolbar tests
 * push a `State` into an `ImageToolbarView` with `setState`, then read the controls back, and
 * collect what clicks and menu items send through the callback given to the constructor. The last
 * test shows the bar in a real window, because keyboard focus depends on one.
 */
#include "Preview/View/ImageEditing.h"
#include "Preview/View/ImageToolbarView.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Width = ImageMarkdown::Width;
using Size = ImageToolbarView::Size;

TEST(ImageEditingRules, SharesSnapToTheMarksAndToStepsOfFive)
{
    // Results stay within 10 to 100, so 4 and -20 both give 10 and 130 gives 100. A value halfway
    // between two steps goes up: 62.4 falls to 60, but 62.5 rises to 65.
    const std::pair<double, double> cases[] = {{48.5, 50}, {52, 50}, {73.1, 75}, {98.2, 100}, {63, 65},
                                               {62.4, 60}, {62.5, 65}, {4, 10}, {130, 100}, {-20, 10}};
    for (const auto &[raw, snapped] : cases)
        EXPECT_EQ(ImageEditing::snapShare(raw), snapped) << raw;
}

TEST(ImageEditingRules, ADragOfSixtyInASixHundredColumnTakesFortyToSixty)
{
    // The right-hand handle moved right, and the left-hand one moved left.
    EXPECT_DOUBLE_EQ(ImageEditing::dragShare(40, 500, 560, 1, 600), 60);
    // The pointer's travel counts twice, as for a picture that grows on both sides: 60 of 600 is
    // 10 %, doubled to 20, and 40 + 20 = 60. The sign -1 turns the leftward move of -60 into
    // growth.
    EXPECT_DOUBLE_EQ(ImageEditing::dragShare(40, 200, 140, -1, 600), 60);
    EXPECT_DOUBLE_EQ(ImageEditing::snapShare(ImageEditing::dragShare(40, 500, 560, 1, 600)), 60);
    // Full width writes no width unless the column is wider than the picture.
    EXPECT_EQ(ImageEditing::resizedWidth(100, 800, 600), Width::fit());
    // With the natural width unknown, a full share still falls back to fit.
    EXPECT_EQ(ImageEditing::resizedWidth(100, std::nullopt, 600), Width::fit());
    EXPECT_EQ(ImageEditing::resizedWidth(100, 400, 600), Width::percent(100));
    EXPECT_EQ(ImageEditing::resizedWidth(60, 800, 600), Width::percent(60));
}

TEST(ImageEditingRules, SizeTexts)
{
    struct Case
    {
        Width width;
        std::optional<double> natural;
        const char *text;
    };
    // A pixel width reads "Original" only when it equals the known natural width. Without a
    // natural width to compare with, the pixels are shown. A fraction such as 33.5 is kept, while
    // 75 prints without decimals.
    const Case cases[] = {
        {Width::percent(75), std::nullopt, "75 %"}, {Width::percent(33.5), 640, "33.5 %"},
        {Width::pixels(640), 640, "Original"},       {Width::pixels(480), 640, "480 px"},
        {Width::pixels(480), std::nullopt, "480 px"}, {Width::fit(), 640, "Fit Width"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageEditing::sizeText(c.width, c.natural), QString::fromUtf8(c.text));
}

TEST(ImageEditingRules, TheToolbarStandsBelowTheImageOrAboveWithoutRoom)
{
    // The gap to the image is 8. In the first case the image ends at 300, so the bar starts at
    // 308, and its left edge is 300 - 300 / 2 = 150. In the second, 580 + 8 + 30 passes 600, so
    // the top becomes 300 - 8 - 30 = 262.
    const QSizeF bar(300, 30);
    const QRectF visible(0, 0, 800, 600);
    // Below, centred.
    EXPECT_EQ(ImageEditing::toolbarFrame(QRectF(100, 100, 400, 200), visible, bar), QRectF(150, 308, 300, 30));
    // No room below, room above.
    EXPECT_EQ(ImageEditing::toolbarFrame(QRectF(100, 300, 400, 280), visible, bar), QRectF(150, 262, 300, 30));
    // No room either side: below, cut off.
    EXPECT_EQ(ImageEditing::toolbarFrame(QRectF(100, 20, 400, 570), visible, bar), QRectF(150, 598, 300, 30));
    // Kept 8 inside the sides.
    EXPECT_EQ(ImageEditing::toolbarFrame(QRectF(0, 100, 40, 40), visible, bar).left(), 8);
    EXPECT_EQ(ImageEditing::toolbarFrame(QRectF(780, 100, 40, 40), visible, bar).left(), 800 - 300 - 8);
}

TEST(ImageEditingRules, OnlyTheSameImageAtTheOffsetIsTheImage)
{
    // "Intro" and two newlines take 7 bytes, so the first image starts at 7. It is 11 bytes long
    // and two more newlines follow, which puts the tag at 20. The offset must hit the image's
    // first byte: 8 is already inside it.
    const QByteArray bytes = "Intro\n\n![a](x.png)\n\n<img src=\"y.png\" width=\"50%\">\n";
    EXPECT_TRUE(ImageEditing::holdsImage(bytes, 7, "x.png"));
    EXPECT_FALSE(ImageEditing::holdsImage(bytes, 7, "y.png"));
    EXPECT_FALSE(ImageEditing::holdsImage(bytes, 8, "x.png"));
    EXPECT_TRUE(ImageEditing::holdsImage(bytes, 20, "y.png"));
    EXPECT_FALSE(ImageEditing::holdsImage("![a][ref]\n", 0, ""));
}

// Titles of the ticked items in menu order; the list is empty when nothing is ticked.
QStringList checked(QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            titles.append(action->text());
    }
    return titles;
}

TEST(ImageToolbar, TheStateSetsTheControls)
{
    // Declared before the bar because the callback holds a reference to it and must not outlive
    // it.
    QList<ImageToolbarView::Action> sent;
    ImageToolbarView bar([&](ImageToolbarView::Action action) { sent.append(action); });
    ImageToolbarView::State state;
    state.size = Size::half;
    state.sizeTitle = QStringLiteral("Size: 50 %");
    state.fileName = QStringLiteral("chart.png");
    bar.setState(state);
    EXPECT_EQ(checked(bar.sizeMenu()), QStringList{"50 %"});
    EXPECT_EQ(bar.sizeButton()->text(), "Size: 50 %");
    EXPECT_EQ(bar.openButton()->toolTip(), "Open chart.png in its default app (Space for Quick Look)");
    QMenu *menu = bar.sizeMenu();
    bar.setState(state);
    EXPECT_EQ(bar.sizeMenu(), menu); // an equal state changes nothing

    // Without a preset size no menu item may stay ticked from the state before.
    state.size.reset();
    state.isEditable = false;
    state.opensWithMenu = true;
    state.fileName = QStringLiteral("flow.bpmn");
    bar.setState(state);
    EXPECT_TRUE(checked(bar.sizeMenu()).isEmpty());
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget *control : {static_cast<QWidget *>(bar.sizeButton()), static_cast<QWidget *>(bar.altButton()),
                             static_cast<QWidget *>(bar.captionButton()), static_cast<QWidget *>(bar.replaceButton())}) {
        EXPECT_FALSE(control->isEnabled());
        EXPECT_EQ(control->toolTip(), "This image’s link is defined elsewhere on the page — edit it in Markdown");
    }
    EXPECT_TRUE(bar.openButton()->isEnabled());
    EXPECT_EQ(bar.openButton()->text(), "Open With…");
    EXPECT_EQ(bar.openButton()->toolTip(), "Choose an app to open flow.bpmn (Space for Quick Look)");

    // The size menu's items and the buttons send their actions.
    state.isEditable = true;
    // Must come before the clicks, since a disabled button ignores them.
    bar.setState(state);
    bar.sizeMenu()->actions().at(2)->trigger(); // after the title: Fit Width, 75 %
    QTest::mouseClick(bar.altButton(), Qt::LeftButton);
    bar.moreMenu()->actions().at(2)->trigger();
    using T = ImageToolbarView::Action::Tag;
    // Comparing the whole list also proves the order, and that none of the `setState` calls sent
    // an action by itself.
    EXPECT_EQ(sent, (QList<ImageToolbarView::Action>{ImageToolbarView::Action::sized(Size::seventyFive), {T::altText},
                                                     {T::copyImage}}));
}

TEST(ImageToolbar, TabGoesRoundTheEnabledControlsAndEscapeLeaves)
{
    ImageToolbarView bar([](ImageToolbarView::Action) {});
    int escapes = 0;
    bar.onEscape = [&] { ++escapes; };
    ImageToolbarView::State state;
    // Leaves only the open and more buttons of those tested here enabled, so two Tabs make a full
    // round.
    state.isEditable = false;
    bar.setState(state);
    bar.show();
    // Stops the test here on failure, as `hasFocus()` is true only in an active window and the
    // checks below would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    bar.activateWindow();
    bar.openButton()->setFocus();
    QTest::keyClick(bar.openButton(), Qt::Key_Tab);
    EXPECT_TRUE(bar.moreButton()->hasFocus());
    QTest::keyClick(bar.moreButton(), Qt::Key_Tab);
    EXPECT_TRUE(bar.openButton()->hasFocus()); // the disabled ones are skipped
    QTest::keyClick(bar.openButton(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    // A menu opens at its button without holding up the event loop.
    QTest::mouseClick(bar.moreButton(), Qt::LeftButton);
    // Reached only because the click returns while the menu is still open.
    EXPECT_TRUE(bar.moreMenu()->isVisible());
    bar.moreMenu()->hide();
}

} // namespace
} // namespace Tarvel
