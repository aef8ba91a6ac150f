/*
 * Drives the formatting controls and the window toolbar as real widgets. The first tests put a
 * FormattingState into the controls, click or trigger them, and watch the command arrive at the
 * focused editor. The toolbar tests change the navigation and the presentation, then read back the
 * toolbar's actions, widgets and popup without running the event loop in between. A change can
 * rebuild the toolbar, so items are looked up again after it.
 */
#include "Tarvel/Toolbar/View/FormattingControls.h"
#include "Tarvel/Toolbar/View/OutlinePopover.h"
#include "Tarvel/Toolbar/View/PageInfoToggle.h"
#include "Tarvel/Toolbar/View/WindowToolbar.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"
#include "Workspace/DocumentationTree.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// An editor that takes the formatting commands sent to it.
class Receiver final : public QLineEdit
{
public:
    // Commands in the order in which they arrived.
    QList<FormattingAction> received;

protected:
    bool event(QEvent *event) override
    {
        // The type check is what makes the cast below valid. Other events must go on to QLineEdit,
        // or the editor would no longer handle focus and input.
        if (event->type() == FormattingActionEvent::eventType()) {
            received.append(static_cast<FormattingActionEvent *>(event)->action());
            // Accepting marks the command as taken. A plain line edit does not do so, and send
            // then returns false.
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }
};

PageEditing::Context paragraph()
{
    PageEditing::Context c;
    c.formatsText = true;
    c.setsParagraphStyle = true;
    c.level = 0;
    c.makesLists = true;
    return c;
}

TEST(FormattingControlsTest, ControlsSendTheirCommandToTheFocusedEditorOnly)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *controls = new FormattingControls(&window);
    // Both editors are created without a parent. Adding them to the layout makes them children of
    // the window, which deletes them.
    auto *editor = new Receiver;
    auto *plain = new QLineEdit;
    layout->addWidget(controls);
    layout->addWidget(editor);
    layout->addWidget(plain);
    window.show();
    window.activateWindow();
    // A widget has the keyboard focus only while its window is active, and the commands go to the
    // focused editor, so the test cannot go on without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // A click on a disabled button does nothing, so a state that enables bold has to be set first.
    controls->setState(FormattingState::make(paragraph(), false, false));

    editor->setFocus();
    QTest::mouseClick(controls->button("bold"), Qt::LeftButton);
    ASSERT_EQ(editor->received, QList<FormattingAction>{FormattingAction::toggleBold});
    EXPECT_TRUE(editor->hasFocus()); // the controls never take the focus
    EXPECT_FALSE(controls->button("bold")->isChecked()); // the face waits for the editor's report

    // Choosing a checked item sends the same command as an unchecked one.
    PageEditing::Context quoted = paragraph();
    quoted.inQuote = true;
    controls->setState(FormattingState::make(quoted, false, false));
    // In FormattingState the quote has index 5. The separator counts as an action in the menu and
    // moves it to 6.
    QAction *quote = controls->styleMenu()->actions().value(6); // after the five styles and a separator
    ASSERT_NE(quote, nullptr);
    EXPECT_TRUE(quote->isChecked());
    quote->trigger();
    EXPECT_EQ(editor->received.last(), FormattingAction::formatQuote);

    // Nobody answers: the command is dropped.
    plain->setFocus();
    EXPECT_FALSE(FormattingActionEvent::send(FormattingAction::toggleItalic));
    // Still the two commands from before, bold and quote: the italic one did not reach the editor
    // that had lost the focus.
    EXPECT_EQ(editor->received.size(), 2);
}

TEST(FormattingControlsTest, CompactAndReadOnlyRows)
{
    FormattingControls controls;
    controls.setState(FormattingState::make(paragraph(), true, false));
    // The row is never shown, so isVisible would be false for every button. isHidden still tells
    // the buttons held back from the others.
    for (const char *name : {"bold", "italic", "link", "lists", "table"})
        EXPECT_TRUE(controls.button(name)->isHidden()) << name;
    EXPECT_FALSE(controls.button("style")->isHidden());
    EXPECT_FALSE(controls.button("insert")->isHidden());

    controls.setState(FormattingState::make(paragraph(), false, true));
    for (const char *name : {"style", "bold", "italic", "link", "lists", "table", "insert"})
        EXPECT_FALSE(controls.button(name)->isEnabled()) << name;

    // Neither text formatting nor lists are allowed in this context. inCode alone names the style
    // and keeps the callouts available.
    PageEditing::Context code;
    code.inCode = true;
    controls.setState(FormattingState::make(code, false, false));
    EXPECT_EQ(controls.styleName(), QStringLiteral("Code Block"));
    QMenu *callouts = controls.insertMenu()->findChild<QMenu *>("calloutMenu");
    ASSERT_NE(callouts, nullptr);
    EXPECT_TRUE(callouts->isEnabled());
}

class ToolbarWidget : public testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse. Each one takes those above it, and
    // the toolbar keeps a callback into the fixture and pointers to its members, so it must stay
    // last and go first.
    ManualClock clock;
    ManualScheduler scheduler{clock};
    WindowNavigation navigation{0, scheduler};
    WindowPresentation presentation{scheduler};
    DocumentationTree tree;
    WindowToolbar toolbar{[this]() -> const DocumentationTree & { return tree; }, &navigation, &presentation};

    // Names in toolbar order. Actions without an object name are skipped, so they do not disturb
    // the comparisons.
    QStringList shown() const
    {
        QStringList ids;
        for (QAction *action : toolbar.actions())
            if (!action->objectName().isEmpty())
                ids << action->objectName();
        return ids;
    }
};

TEST_F(ToolbarWidget, FollowsTheFormAndTheWindowsStates)
{
    navigation.select(QStringLiteral("a.md"));
    presentation.windowWidth = 4000;
    // The form is worked out from windowWidth here, so each change of width is followed by this
    // call.
    presentation.updateLayout();
    ASSERT_EQ(presentation.toolbarForm(), ToolbarForm::labeled);
    // The plan has one mode-wide item, but the toolbar makes one action for each of the three
    // modes. page-info is not part of the plan and comes after its items.
    EXPECT_EQ(shown(), (QStringList{"back", "forward", "format-wide", "mode-wide-visual", "mode-wide-markdown",
                                    "mode-wide-preview", "side-by-side", "search", "more", "page-info"}));
    // The measured width rule is the presentation's.
    ASSERT_TRUE(presentation.toolbarWidthNeed);
    EXPECT_EQ(presentation.toolbarWidthNeed(ToolbarForm::minimal, {false, false}), 304);

    // The sum is 1066, which lands in the tight form: the formatting is compact and the modes are
    // in a menu.
    presentation.windowWidth = 256 + 280 + 530;
    presentation.updateLayout();
    ASSERT_EQ(presentation.toolbarForm(), ToolbarForm::tight);
    EXPECT_EQ(shown(), (QStringList{"back", "forward", "format-compact", "mode-menu", "side-by-side", "search", "more",
                                    "page-info"}));

    presentation.enterFocusMode();
    EXPECT_EQ(shown(), (QStringList{"focus-outline", "exit-focus"}));
    // Triggering the action and not calling the presentation covers the way back, from the toolbar
    // to the presentation and then to the rebuilt items.
    toolbar.item("exit-focus")->trigger();
    EXPECT_FALSE(presentation.isFocusMode());
    EXPECT_TRUE(shown().contains("more"));
}

TEST_F(ToolbarWidget, OnlyShapesNewToTheFormFadeIn)
{
    navigation.select(QStringLiteral("a.md"));
    presentation.windowWidth = 4000;
    // Settles in the labeled form first, so that the next change has an earlier form to differ
    // from.
    presentation.updateLayout();
    // A widget counts as fading while it carries a graphics effect. A missing action or widget
    // reads as not fading.
    const auto fading = [this](const char *id) {
        QAction *action = toolbar.item(QString::fromUtf8(id));
        QWidget *widget = action ? toolbar.widgetForAction(action) : nullptr;
        return widget && widget->graphicsEffect() != nullptr;
    };
    presentation.windowWidth = 256 + 280 + 530; // labeled -> tight
    presentation.updateLayout();
    // Checked right after the change, before the event loop can carry the fade to its end.
    EXPECT_TRUE(fading("format-compact"));
    EXPECT_TRUE(fading("mode-menu"));
    // A rebuild for another reason keeps them as they are.
    presentation.setReadOnly(true, QStringLiteral("a.md"));
    // The new button proves that the toolbar was rebuilt. Without that, the two checks below would
    // say nothing.
    ASSERT_NE(toolbar.item(QStringLiteral("allow-editing")), nullptr);
    EXPECT_FALSE(fading("format-compact"));
    EXPECT_FALSE(fading("mode-menu"));
}

TEST_F(ToolbarWidget, PageInfoToggleFollowsTheColumnAndTheSelection)
{
    auto *toggle = toolbar.findChild<PageInfoToggle *>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isEnabled()); // no page selected
    navigation.select(QStringLiteral("a.md"));
    // Fetched again after the selection, and once more after the click, because a rebuild may have
    // replaced the widget.
    toggle = toolbar.findChild<PageInfoToggle *>();
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_TRUE(presentation.isPageInfoShown());
    toggle = toolbar.findChild<PageInfoToggle *>();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Hide Outline and Page Info"));
}

// The focus-mode "Outline" button: a popup of the page's headings below it.
TEST_F(ToolbarWidget, FocusOutlinePopupListsTheHeadingsAndClosesOnAJumpOrWhenFocusModeEnds)
{
    toolbar.show();
    navigation.select(QStringLiteral("a.md"));
    PageOutline outline;
    // Each entry starts with its level, title, anchor and source offset. The last one has no
    // title, to bring out the text shown in its place.
    outline.entries = {{2, QStringLiteral("Start"), QStringLiteral("start"), 0, std::nullopt},
                       {3, QStringLiteral("Setup"), QStringLiteral("setup"), 20, 0},
                       {3, QString(), QStringLiteral("empty"), 40, 0}};
    presentation.publishOutline(outline, QStringLiteral("a.md"));
    // The two offsets point at different headings: 25 lies past Setup at 20, while 7 is still in
    // Start. Row 1 being current later shows that this call decides, not topSourceOffset.
    presentation.setCurrentSourceOffset(25);
    presentation.topSourceOffset = 7;
    // The outline button belongs to the focus-mode toolbar, so this must come before it is looked
    // up.
    presentation.enterFocusMode();
    OutlinePopover *popover = toolbar.outlinePopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(popover->list()->count(), 0); // the rows are made when it opens

    toolbar.item(QStringLiteral("focus-outline"))->trigger();
    EXPECT_TRUE(presentation.isOutlinePopoverShown());
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->size(), QSize(OutlinePopover::width, OutlinePopover::height));
    QWidget *button = toolbar.widgetForAction(toolbar.item(QStringLiteral("focus-outline")));
    // The popup's geometry is in screen coordinates, so the lower edge of the button is mapped to
    // the screen before the two are compared.
    EXPECT_GE(popover->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y());
    QListWidget *list = popover->list();
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        rows << list->item(row)->text();
    // Level 3 is indented by two spaces, and the empty title reads as Untitled.
    EXPECT_EQ(rows, (QStringList{"Start", "  Setup", "  Untitled"}));
    EXPECT_EQ(list->currentRow(), 1); // the heading at the top of the visible page
    // Open, it follows the page's outline.
    outline.entries.append({2, QStringLiteral("Later"), QStringLiteral("later"), 60, std::nullopt});
    presentation.publishOutline(outline, QStringLiteral("a.md"));
    // The same list widget is filled again while it is open, and the current row must survive
    // that.
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Later"));
    EXPECT_EQ(list->currentRow(), 1);
    // The picture is saved only when the variable names a folder, so an ordinary run writes
    // nothing.
    if (const QString folder = qEnvironmentVariable("TARVEL_SCREENSHOTS"); !folder.isEmpty())
        popover->grab().save(folder + QStringLiteral("/outline-popover.png"));

    // An item view takes mouse input on its viewport, and visualItemRect gives its rectangle in
    // the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(navigation.jumpRequest().has_value());
    EXPECT_EQ(navigation.jumpRequest()->anchor, QStringLiteral("setup"));
    EXPECT_EQ(navigation.jumpRequest()->sourceOffset, 20);
    EXPECT_FALSE(presentation.isOutlinePopoverShown());
    EXPECT_FALSE(popover->isVisible());

    // Closed from outside (a click beside it, Esc) the presentation learns of it too.
    presentation.toggleOutline();
    ASSERT_TRUE(popover->isVisible());
    // Hiding the popup directly goes past the presentation, so the flag can turn false only if the
    // hiding is reported back.
    popover->hide();
    EXPECT_FALSE(presentation.isOutlinePopoverShown());

    // Leaving focus mode takes the button and its popup away.
    presentation.toggleOutline();
    ASSERT_TRUE(popover->isVisible());
    // The popup is still read after this call, so it has to outlive the button that opened it.
    presentation.exitFocusMode();
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(presentation.isOutlinePopoverShown());
}

} // namespace
