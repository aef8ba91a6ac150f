/*
 * Tests that a focus tracker offers the values of whichever registered window has the focus. Each
 * DocumentationWindow pairs a widget with a focus source that hands out its own navigation and
 * presentation, so comparing pointers shows which window is active. Two tests call
 * focusWindowChanged() themselves, and the last one relies on the application's real focus change.
 */
#include "Tarvel/Window/View/FocusTracker.h"
#include "Tarvel/Window/WindowContext.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

struct DocumentationWindow
{
    WindowNavigation navigation;
    WindowPresentation presentation;
    QWidget widget;
    // The lambdas capture this, so the struct must stay where it was built. The source is the last
    // member and so is destroyed before the objects it points to.
    WindowFocusSource source{[this] { return WindowFocusValues{&navigation, &presentation, {}}; },
                             [this] { return WindowContext{{}, &navigation, &presentation, nullptr, nullptr}; }};
};

TEST(FocusTracker, ValuesFollowTheActiveWindow)
{
    FocusTracker tracker;
    DocumentationWindow first;
    DocumentationWindow second;
    QWidget welcome;
    // A top-level widget gets its native window when shown; before that windowHandle() would be
    // null for all three.
    for (QWidget *widget : {&first.widget, &second.widget, &welcome})
        widget->show();
    tracker.registerWindow(&first.widget, &first.source);
    tracker.registerWindow(&second.widget, &second.source);

    tracker.focusWindowChanged(first.widget.windowHandle());
    EXPECT_EQ(tracker.values().windowPresentation(), &first.presentation);
    tracker.focusWindowChanged(second.widget.windowHandle());
    EXPECT_EQ(tracker.values().windowNavigation(), &second.navigation);
    // This window is shown but was never registered, so focusing it must clear the values, not
    // keep those of the second window.
    tracker.focusWindowChanged(welcome.windowHandle());
    EXPECT_EQ(tracker.values().windowPresentation(), nullptr);
    EXPECT_FALSE(tracker.values().windowContext());
    tracker.focusWindowChanged(nullptr);
    EXPECT_FALSE(tracker.values().documentationTree());
}

TEST(FocusTracker, SheetOfADocumentationWindow_KeepsItsValues)
{
    FocusTracker tracker;
    DocumentationWindow window;
    window.widget.show();
    tracker.registerWindow(&window.widget, &window.source);
    // The dialog has a native window of its own that nobody registered, so the tracker has to find
    // its way from it to the parent widget.
    QDialog sheet(&window.widget);
    sheet.open();
    ASSERT_NE(sheet.windowHandle(), nullptr);
    tracker.focusWindowChanged(sheet.windowHandle());
    EXPECT_EQ(tracker.values().windowPresentation(), &window.presentation);
    sheet.reject();
}

TEST(FocusTracker, FollowsTheApplicationsFocusWindow)
{
    FocusTracker tracker;
    DocumentationWindow window;
    window.widget.show();
    tracker.registerWindow(&window.widget, &window.source);
    // No direct call to the tracker here: it must learn of the change from the application.
    window.widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.widget));
    EXPECT_EQ(tracker.values().windowPresentation(), &window.presentation);
}

} // namespace
