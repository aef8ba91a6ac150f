/*
 * Drives a page view with keys, menus, scrolling, drags and spell checkers, and checks the
 * resulting Markdown, the reported edits and the widgets laid over the text. Most tests show a
 * page from bytes, place the caret or selection by searching the page text, and then act through
 * the view or its commands. A change is read back from the in-memory host, which holds the bytes
 * and a list of reported edits with their action names. Hooks and signal spies stand in for the
 * surrounding application, so they are installed before the action they observe. Events are
 * processed by hand where the view finishes its work on a later turn.
 */
#include "Preview/View/PageCommands.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/PageLayout.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/PageTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

struct ShownPage
{
    explicit ShownPage(const QByteArray &bytes) : host(bytes)
    {
        Testing::showHostedPage(view, host);
    }
    // Finds the first match of the needle and sets the anchor offset characters into it and the
    // caret length characters further on. With length 0 the two coincide and nothing is selected;
    // ("Hello", 0, 5) selects the word. The assertion leaves just this helper when the needle is
    // missing, so the calling test still runs on with its old selection.
    void select(const QString &needle, qsizetype offset, qsizetype length = 0)
    {
        const qsizetype index = view.cycle().text().string().indexOf(needle);
        ASSERT_GE(index, 0) << needle.toStdString();
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(int(index + offset));
        cursor.setPosition(int(index + offset + length), QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    // Gives a position in the page text, not in the Markdown bytes, and -1 when the needle is not
    // found. Callers that go on to use it as a position assert on it first where a miss would
    // mislead.
    qsizetype indexOf(const QString &needle) const { return view.cycle().text().string().indexOf(needle); }

    // Must outlive the view that is shown on it. Members are destroyed in reverse order of
    // declaration, so the view goes first.
    MemoryPageHost host;
    PageTextView view;
};

// One row of the key test: the caret goes offset characters into the first match of near, the key
// is pressed once, and the bytes and the reported action name are compared.
struct KeyCase
{
    const char *name;
    QByteArray page;
    QString near;
    qsizetype offset;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QByteArray pageAfter;
    QString actionName;
};

// GoogleTest finds this overload by its name and prints the row's name in a failure message in
// place of the raw bytes of the struct.
void PrintTo(const KeyCase &row, std::ostream *out)
{
    *out << row.name;
}

class PageCommandKeys : public testing::TestWithParam<KeyCase>
{
};

TEST_P(PageCommandKeys, RunTheirCommandAsOneUndoStep)
{
    const KeyCase &row = GetParam();
    ShownPage page(row.page);
    page.select(row.near, row.offset);
    QTest::keyClick(&page.view, row.key, row.modifiers);
    EXPECT_EQ(page.host.bytes, row.pageAfter);
    // One key press must give one reported edit. A command that changed the page in two edits
    // could reach the right bytes and still need two undos.
    ASSERT_EQ(page.host.reported.size(), 1);
    EXPECT_EQ(page.host.reported.front().actionName, row.actionName);
    // The view's own text after the edit must equal what a fresh render of the new bytes gives, so
    // the edit left the two in step.
    EXPECT_EQ(page.view.cycle().text().string(), page.host.renderCurrent()->pageText.string.string());
}

// The carets carry no selection, so each command works out its own range. With the caret after
// "He", bold takes in the whole word and gives "**Hello**". Moving "1. one" down swaps the texts
// while the numbers stay in order, giving "1. two" and "2. one".
INSTANTIATE_TEST_SUITE_P(
    Cases, PageCommandKeys,
    testing::Values(
        KeyCase{"BoldWord", "Intro\n\nHello world\n", "Hello", 2, Qt::Key_B, Qt::ControlModifier,
                "Intro\n\n**Hello** world\n", "Bold"},
        KeyCase{"HeadingTwo", "Intro\n\nHello\n", "Hello", 1, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier,
                "Intro\n\n## Hello\n", "Heading 2"},
        KeyCase{"ToggleTask", "- [ ] one\n", "one", 1, Qt::Key_Return, Qt::ControlModifier, "- [x] one\n",
                "Toggle Task"},
        KeyCase{"MoveNumberedItemDown", "1. one\n2. two\n", "one", 1, Qt::Key_Down,
                Qt::AltModifier | Qt::ShiftModifier, "1. two\n2. one\n", "Move Block"}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(PageCommands, RefusedMoveBeepsAndChangesNothing)
{
    ShownPage page("first\n\nsecond\n");
    // The caret is in the first block, which has nothing above it to trade places with.
    page.select(QStringLiteral("first"), 0);
    QSignalSpy refused(&page.view, &PageTextView::refused);
    QTest::keyClick(&page.view, Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_TRUE(page.host.reported.isEmpty());
    EXPECT_EQ(page.host.bytes, "first\n\nsecond\n");
}

TEST(PageCommands, ListCommandOnAReadOnlyPageIsSilent)
{
    ShownPage page("one\n");
    page.view.cycle().setEditable(false);
    page.select(QStringLiteral("one"), 1);
    QSignalSpy refused(&page.view, &PageTextView::refused);
    // Unlike the move that finds no room, a command on a read-only page returns false and emits no
    // refusal, so the user hears nothing.
    EXPECT_FALSE(page.view.commands().run(PageCommand::taskList));
    EXPECT_EQ(refused.count(), 0);
    EXPECT_TRUE(page.host.reported.isEmpty());
}

TEST(PageCommands, CalloutTypeMenuChecksTheCurrentTypeAndChangesIt)
{
    ShownPage page("> [!WARNING]\n> Mind the gap\n");
    const qsizetype title = page.indexOf(QStringLiteral("Warning"));
    ASSERT_GE(title, 0);
    QMenu *menu = page.view.commands().makeCalloutMenu(title, &page.view);
    ASSERT_TRUE(menu);
    const QList<QAction *> actions = menu->actions();
    // The positions used below depend on this count: the first five entries are the callout types,
    // and the last one shows the marker as it is written in the source.
    ASSERT_EQ(actions.size(), 10);
    QStringList checked;
    for (int i = 0; i < 5; ++i) {
        if (actions[i]->isChecked())
            checked << actions[i]->text();
    }
    EXPECT_EQ(checked, QStringList{QStringLiteral("■ Warning")});
    EXPECT_TRUE(actions.last()->text().endsWith(QStringLiteral("[!WARNING]")));
    EXPECT_FALSE(actions.last()->isEnabled());
    actions[4]->trigger(); // Caution
    // Just the word in the marker is replaced; the quoted text under it keeps its bytes.
    EXPECT_EQ(page.host.bytes, "> [!CAUTION]\n> Mind the gap\n");
    ASSERT_EQ(page.host.reported.size(), 1);
    EXPECT_EQ(page.host.reported.front().actionName, QStringLiteral("Caution"));
    delete menu;
}

TEST(PageCommands, DeletingACalloutOffersItsUndo)
{
    ShownPage page("Intro\n\n> [!TIP]\n> Try it\n\nAfter\n");
    int undos = 0;
    // Takes the place of the real undo and counts the calls. It returns no position and restores
    // nothing, so the page stays without its callout after the click.
    page.view.hooks().onUndo = [&]() -> std::optional<qsizetype> {
        ++undos;
        return std::nullopt;
    };
    const qsizetype title = page.indexOf(QStringLiteral("Tip"));
    ASSERT_GE(title, 0);
    std::unique_ptr<QMenu> menu(page.view.commands().makeCalloutMenu(title, nullptr));
    ASSERT_TRUE(menu);
    // The entry is picked by its place in the menu, and the text check below makes a reordered
    // menu fail before the wrong command runs.
    QAction *remove = menu->actions().at(7);
    ASSERT_EQ(remove->text(), QStringLiteral("Delete Callout and Its Text"));
    remove->trigger();
    // The blank lines on both sides of the callout become a single one, so the neighbours remain
    // separate paragraphs.
    EXPECT_EQ(page.host.bytes, "Intro\n\nAfter\n");
    ASSERT_EQ(page.host.reported.size(), 1);
    EXPECT_EQ(page.host.reported.front().actionName, QStringLiteral("Delete Callout"));
    QWidget *notice = page.view.commands().undoNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    ASSERT_TRUE(notice->findChild<QLabel *>());
    EXPECT_EQ(notice->findChild<QLabel *>()->text(), QStringLiteral("Callout deleted."));
    QToolButton *undo = notice->findChild<QToolButton *>();
    ASSERT_TRUE(undo);
    undo->click();
    EXPECT_EQ(undos, 1);
}

TEST(PageCommands, EachCalloutTitleLineHasItsTypeButton)
{
    ShownPage page("Intro\n\n> [!WARNING]\n> Careful\n\n> [!TIP]\n> Try\n");
    QApplication::processEvents();
    QList<QWidget *> buttons = page.view.commands().calloutButtons();
    ASSERT_EQ(buttons.size(), 2);
    // The list's order is not relied on. Sorting by height on the page makes index 0 the button of
    // the upper callout.
    std::sort(buttons.begin(), buttons.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    EXPECT_EQ(qobject_cast<QToolButton *>(buttons[0])->text(), QStringLiteral("Warning ▾"));
    EXPECT_EQ(qobject_cast<QToolButton *>(buttons[1])->text(), QStringLiteral("Tip ▾"));
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Callout type"));
    EXPECT_EQ(buttons[0]->focusPolicy(), Qt::NoFocus);
    // Beside its own title line.
    const QTextBlock title = page.view.document()->findBlock(int(page.indexOf(QStringLiteral("Warning"))));
    // The layout gives the block's rectangle in document coordinates. Subtracting the scroll value
    // turns it into viewport coordinates, which the button's geometry is compared in.
    const QRectF line = page.view.document()->documentLayout()->blockBoundingRect(title).translated(
        0, -page.view.verticalScrollBar()->value());
    EXPECT_LT(std::abs(buttons[0]->geometry().center().y() - line.center().y()), line.height() / 2);

    // A callout that goes takes its button along.
    page.view.commands().runCallout(CalloutAction::deleteCallout, page.indexOf(QStringLiteral("Tip")),
                                    MarkdownBlock::AlertType::tip);
    QApplication::processEvents();
    EXPECT_EQ(page.view.commands().calloutButtons().size(), 1);
}

// A long page of callouts: the buttons are those of the callouts in the viewport,
// and scrolling to the end brings the last callout's button beside its title line.
TEST(PageCommands, OnlyCalloutsInTheViewportHaveTheirButtons)
{
    QByteArray bytes;
    for (int i = 0; i < 80; ++i)
        bytes += "> [!NOTE]\n> Callout " + QByteArray::number(i) + ".\n\n";
    ShownPage page(bytes);
    page.view.completeMirror();
    // The rectangle itself is dropped; the call is made for its effect on the layout, before the
    // scroll bar's maximum is read further down.
    page.view.document()->documentLayout()->blockBoundingRect(page.view.document()->lastBlock());
    // Checks the buttons at the present scroll position and returns them. There must be some, but
    // fewer than the 80 callouts, and each must overlap the viewport. The checks are EXPECT
    // because a fatal assertion cannot be used in a function that returns a value.
    const auto shownButtons = [&](const char *where) {
        QApplication::processEvents();
        const QList<QWidget *> buttons = page.view.commands().calloutButtons();
        EXPECT_GT(buttons.size(), 0) << where;
        EXPECT_LT(buttons.size(), 80) << where;
        for (QWidget *button : buttons)
            EXPECT_TRUE(page.view.viewport()->rect().intersects(button->geometry())) << where;
        return buttons;
    };
    shownButtons("top");
    page.view.verticalScrollBar()->setValue(page.view.verticalScrollBar()->maximum());
    const QList<QWidget *> buttons = shownButtons("end");
    const auto titles = page.view.cycle().text().spans(PageAttribute::calloutTitle);
    ASSERT_FALSE(titles.empty());
    const QTextBlock lastTitle = page.view.document()->findBlock(int(titles.back().start));
    const QRectF line = page.view.document()->documentLayout()->blockBoundingRect(lastTitle).translated(
        0, -page.view.verticalScrollBar()->value());
    // One matching button is enough: its centre has to lie less than a line's height from the
    // centre of the last title. The others belong to callouts further up.
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](QWidget *button) {
        return std::abs(button->geometry().center().y() - line.center().y()) < line.height();
    }));
}

// Flattens a menu to its texts, with "-" for a separator, so that content, order and grouping can
// be compared in a single expectation.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST(PageCommands, ContextMenuOfTheTextFollowsTheSelection)
{
    ShownPage page("Intro\n\nHello world\n\nMore text\n");
    page.select(QStringLiteral("Hello"), 0, 5);
    std::unique_ptr<QMenu> inParagraph(page.view.commands().makeContextMenu({10, 10}, nullptr));
    const QStringList textItems{QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"),
                                QStringLiteral("-"), QStringLiteral("Select All")};
    // With a selection inside one paragraph the menu offers both the inline format and the
    // footnote ahead of the plain text items.
    EXPECT_EQ(menuTexts(inParagraph.get()),
              QStringList({QStringLiteral("Code"), QStringLiteral("Insert Footnote"), QStringLiteral("-")}) + textItems);
    EXPECT_EQ(inParagraph->actions().front()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    page.select(QStringLiteral("world"), 0, 10); // into the next paragraph
    std::unique_ptr<QMenu> across(page.view.commands().makeContextMenu({10, 10}, nullptr));
    // A selection that crosses a paragraph border loses the Code entry but keeps the footnote.
    EXPECT_EQ(menuTexts(across.get()), QStringList({QStringLiteral("Insert Footnote"), QStringLiteral("-")}) + textItems);

    page.view.cycle().setEditable(false);
    std::unique_ptr<QMenu> readOnly(page.view.commands().makeContextMenu({10, 10}, nullptr));
    // A page that cannot be edited drops the page commands together with their separator, so the
    // menu does not begin with a stray line.
    EXPECT_EQ(menuTexts(readOnly.get()), textItems);
}

TEST(PageCommands, ShiftTabLeavesAParagraphButOutdentsAListItem)
{
    ShownPage page("Intro\n\nplain\n\n- one\n  - two\n");
    QSignalSpy leaving(&page.view.commands(), &PageCommands::leaveForSidebar);
    page.select(QStringLiteral("plain"), 1);
    // In a paragraph there is nothing to outdent, so the key asks to leave for the sidebar and the
    // page reports no edit.
    QTest::keyClick(&page.view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(leaving.count(), 1);
    EXPECT_TRUE(page.host.reported.isEmpty());
    page.select(QStringLiteral("two"), 1);
    QTest::keyClick(&page.view, Qt::Key_Backtab, Qt::ShiftModifier);
    // The count is still the one from the paragraph: in a nested item the same key is spent on the
    // outdent and does not leave the page.
    EXPECT_EQ(leaving.count(), 1);
    EXPECT_EQ(page.host.bytes, "Intro\n\nplain\n\n- one\n- two\n");
}

TEST(PageCommands, TabIndentsAListItemAndElsewhereMovesTheFocusOn)
{
    // Built by hand, since moving the focus on needs a second widget in the same window to receive
    // it.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    MemoryPageHost host("Intro\n\nplain\n\n- one\n- two\n");
    auto *view = new PageTextView(&window);
    auto *next = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(next);
    view->setHost(&host);
    const auto snapshot = host.renderCurrent();
    // The style that edits are written in comes from the same snapshot that is shown below, and it
    // is set before the page appears.
    view->cycle().setEditStyle(snapshot->editStyle);
    window.resize(800, 600);
    window.show();
    view->show(snapshot, PageStyle{}, false);
    QApplication::processEvents();
    view->setFocus();

    // Puts the caret directly behind the needle. The position is looked up at each call, because
    // an edit may have shifted the text since the last one.
    const auto caretAfter = [&](const QString &needle) {
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(int(view->cycle().text().string().indexOf(needle) + needle.size()));
        view->setTextCursor(cursor);
    };
    caretAfter(QStringLiteral("two"));
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(host.bytes, "Intro\n\nplain\n\n- one\n  - two\n");
    EXPECT_TRUE(view->hasFocus() || QApplication::focusWidget() == view);

    caretAfter(QStringLiteral("plain"));
    QTest::keyClick(view, Qt::Key_Tab);
    // The bytes are still those left by the indent, so in a paragraph Tab inserts no character.
    EXPECT_EQ(host.bytes, "Intro\n\nplain\n\n- one\n  - two\n");
    EXPECT_EQ(QApplication::focusWidget(), next);
}

TEST(PageCommands, SlashAtAParagraphStartOpensTheInsertMenu)
{
    ShownPage page("Intro\n\nHello\n");
    std::optional<int> openedAt;
    page.view.hooks().onInsertMenu = [&](int at) { openedAt = at; };
    // Offset 0 is the very start of the paragraph. There the slash is taken as a command: the hook
    // receives the caret's position and the bytes stay as they were.
    page.select(QStringLiteral("Hello"), 0);
    QTest::keyClick(&page.view, Qt::Key_Slash, Qt::NoModifier);
    ASSERT_TRUE(openedAt);
    EXPECT_EQ(*openedAt, page.indexOf(QStringLiteral("Hello")));
    EXPECT_EQ(page.host.bytes, "Intro\n\nHello\n");

    // Cleared so that the first opening cannot pass for a second one. Behind the word the slash is
    // ordinary text and is typed, giving "Hello/".
    openedAt.reset();
    page.select(QStringLiteral("Hello"), 5);
    QTest::keyClick(&page.view, Qt::Key_Slash, Qt::NoModifier);
    EXPECT_FALSE(openedAt);
    EXPECT_EQ(page.host.bytes, "Intro\n\nHello/\n");
}

TEST(PageCommands, RightArrowOntoATableOpensItsHeaderCell)
{
    ShownPage page("Intro\n\nBefore\n\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\nAfter\n");
    std::optional<std::tuple<qint64, qint64, qint64>> opened;
    page.view.commands().hooks().onOpenTableCell = [&](qint64 ordinal, qint64 row, qint64 column) {
        opened = std::make_tuple(ordinal, row, column);
    };
    // Six characters in is the end of "Before", so the next step to the right meets the table.
    page.select(QStringLiteral("Before"), 6);
    QTest::keyClick(&page.view, Qt::Key_Right);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, std::make_tuple(qint64(0), qint64(0), qint64(0)));

    opened.reset();
    page.select(QStringLiteral("After"), 0);
    QTest::keyClick(&page.view, Qt::Key_Left);
    ASSERT_TRUE(opened);
    // Rows count from the header as 0, and the dashed line is not a row. "3 | 4" is therefore row
    // 2, and coming from below opens that last row at its first column.
    EXPECT_EQ(*opened, std::make_tuple(qint64(0), qint64(2), qint64(0)));
}

TEST(PageCommands, EditingContextIsReportedOncePerChange)
{
    ShownPage page("Intro\n\nHello world\n\n## Heading\n");
    QList<PageEditing::Context> reported;
    // The caret enters the heading before the hook is installed, so that context is not in the
    // list and the next move is a real change.
    page.select(QStringLiteral("Heading"), 1);
    page.view.commands().hooks().onEditingContext = [&](const PageEditing::Context &context) {
        reported.append(context);
    };
    page.select(QStringLiteral("Hello"), 1);
    page.select(QStringLiteral("Hello"), 2);
    page.select(QStringLiteral("world"), 3);
    // Three caret moves within one paragraph leave the context as it was after the first, so a
    // single report is expected, with level 0 for plain text.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.front().level, 0);
    page.select(QStringLiteral("Heading"), 2);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.back().level, 2);
}

TEST(PageCommands, FormatBarShowsOverSelectedTextWithoutTakingFocus)
{
    ShownPage page("Intro\n\nHello world\n");
    page.view.setFocus();
    page.view.commands().setShowsFormatBar(true);
    page.select(QStringLiteral("world"), 0, 5);
    QWidget *bar = page.view.commands().formatBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // A bar or button that took the focus on a press would take the keyboard away from the page,
    // so the bar and its children are all checked.
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
    for (QWidget *child : bar->findChildren<QWidget *>())
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
    EXPECT_GE(bar->x(), 4);
    // Its shadow margin lets presses through to the page; its body takes them.
    const auto takes = [&](QPoint inBar) {
        // Asks the view which widget lies at a point given in the bar's coordinates. A hit on the
        // bar or on something inside it counts as taken; any other widget means the press goes
        // past the bar.
        QWidget *hit = page.view.childAt(bar->mapTo(&page.view, inBar));
        return hit == bar || bar->isAncestorOf(hit);
    };
    EXPECT_FALSE(takes(QPoint(1, 1)));
    EXPECT_TRUE(takes(QPoint(bar->width() / 2, bar->height() / 2)));

    QTest::keyClick(&page.view, Qt::Key_Escape);
    // Escape hides the bar for the present selection without switching it off, so the next
    // selection brings it back.
    EXPECT_FALSE(bar->isVisible());
    page.select(QStringLiteral("Hello"), 0, 5);
    EXPECT_TRUE(bar->isVisible());
}

// The bar stays over its selection as the page scrolls, and goes while the selection
// is out of sight.
TEST(PageCommands, FormatBarFollowsItsSelectionAsThePageScrolls)
{
    QByteArray bytes = "Intro\n";
    // Paragraph 30 of 80 carries the text to select, which leaves room to scroll both ways around
    // it.
    for (int i = 0; i < 80; ++i)
        bytes += (i == 30 ? "\nHello world\n" : "\nFiller paragraph " + QByteArray::number(i) + ".\n");
    ShownPage page(bytes);
    page.view.resize(500, 300);
    page.view.setFocus();
    page.view.commands().setShowsFormatBar(true);
    // Gives the height of the selection's start in the view's coordinates, the ones the bar's
    // position is compared in. It works on a copy of the cursor, so collapsing it leaves the
    // view's selection alone.
    const auto selectionTop = [&] {
        QTextCursor first = page.view.textCursor();
        first.setPosition(first.selectionStart());
        return page.view.viewport()->mapTo(&page.view, page.view.cursorRect(first).topLeft()).y();
    };
    QScrollBar *scroll = page.view.verticalScrollBar();
    page.select(QStringLiteral("world"), 0, 5);
    // Brings the selection's top to about 150, halfway down a view 300 high. If it stood at 900
    // with the scroll value at 0, the new value would be 750.
    scroll->setValue(scroll->value() + selectionTop() - 150);
    QWidget *bar = page.view.commands().formatBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->isVisible());
    const int middle = scroll->value();
    // The distance between bar and text is measured once and must hold at later scroll positions;
    // its actual size does not matter here.
    const int gap = selectionTop() - bar->y();

    scroll->setValue(middle + 20);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(selectionTop() - bar->y(), gap);

    scroll->setValue(scroll->maximum());
    EXPECT_FALSE(bar->isVisible());
    // Returning to the earlier value shows that the bar was hidden for the time being and not
    // dismissed, as it is after Escape.
    scroll->setValue(middle);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(selectionTop() - bar->y(), gap);
}

TEST(PageCommands, SelectionTintLeavesAttachmentsOut)
{
    ShownPage page("Intro\n\nabove\n\n---\n\nbelow\n");
    const qsizetype from = page.indexOf(QStringLiteral("above"));
    const qsizetype to = page.indexOf(QStringLiteral("below")) + 5;
    const qsizetype object = page.view.cycle().text().string().indexOf(QChar(PageAttachment::character));
    ASSERT_GT(object, from);
    ASSERT_LT(object, to);
    page.select(QStringLiteral("above"), 0, to - from);
    const QList<QTextEdit::ExtraSelection> tint = page.view.extraSelections();
    // The divider is one object character in the text. The tint is split around it into one range
    // ending at that character and another starting just behind it.
    ASSERT_EQ(tint.size(), 2);
    EXPECT_EQ(tint[0].cursor.selectionStart(), from);
    EXPECT_EQ(tint[0].cursor.selectionEnd(), object);
    EXPECT_EQ(tint[1].cursor.selectionStart(), object + 1);
    EXPECT_EQ(tint[1].cursor.selectionEnd(), to);

    // The divider's own view carries the tint instead, until the selection leaves it.
    const auto divider = page.view.cycle().text().object<PageAttachment>(PageAttribute::attachment, object);
    ASSERT_TRUE(divider);
    QWidget *hosted = page.view.hostedView(divider.get());
    ASSERT_TRUE(hosted);
    // Searches anew at each call, so that after the overlay is deleted the result is null and not
    // a stale pointer.
    const auto overlay = [&] {
        return hosted->findChild<QWidget *>(QStringLiteral("tarvelSelectionTint"), Qt::FindDirectChildrenOnly);
    };
    ASSERT_TRUE(overlay());
    EXPECT_TRUE(overlay()->isVisible());
    // A translucent accent over the view, not the page's opaque background.
    const QColor tinted = hosted->grab().toImage().pixelColor(hosted->width() / 2, 1);
    // The margin of 20 asks for a visible blue cast, which a neutral grey or white pixel would not
    // have.
    EXPECT_GT(tinted.blue(), tinted.red() + 20) << tinted.name().toStdString();
    page.select(QStringLiteral("above"), 0, 2);
    QApplication::processEvents(); // the overlay goes on a later turn
    // Processing events outside a running event loop does not carry out deferred deletions, so
    // they are sent explicitly before the overlay is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(overlay());
}

TEST(PageCommands, SelectionTintFollowsANewApplicationPalette)
{
    const QPalette before = QApplication::palette();
    ShownPage page("Intro\n\nHello world\n");
    page.select(QStringLiteral("Hello"), 0, 5);
    // The view's own highlight brush is empty, so the selection's colour comes from the extra
    // selections and would not be painted twice.
    EXPECT_EQ(page.view.palette().brush(QPalette::Active, QPalette::Highlight).style(), Qt::NoBrush);
    QPalette themed = before;
    themed.setColor(QPalette::Highlight, QColor(200, 30, 30));
    QApplication::setPalette(themed);
    QApplication::processEvents();
    const QList<QTextEdit::ExtraSelection> tint = page.view.extraSelections();
    // The palette belongs to the whole application. It is put back before the first assertion that
    // could end the test, and the tint has been copied by then.
    QApplication::setPalette(before);
    ASSERT_EQ(tint.size(), 1);
    EXPECT_EQ(tint[0].format.background().color(), QColor(200, 30, 30));
    // A new application palette must not bring the view's own highlight back, or the text would be
    // tinted by both.
    EXPECT_EQ(page.view.palette().brush(QPalette::Active, QPalette::Highlight).style(), Qt::NoBrush);
}

TEST(PageCommands, EscapeWithAnAttachmentSelectedPutsTheCaretAfterIt)
{
    ShownPage page("Intro\n\nabove\n\n---\n\nbelow\n");
    const qsizetype object = page.view.cycle().text().string().indexOf(QChar(PageAttachment::character));
    ASSERT_GT(object, 0);
    QTextCursor cursor = page.view.textCursor();
    cursor.setPosition(int(object));
    // Extends the selection over exactly one character, the object that stands for the divider.
    cursor.setPosition(int(object + 1), QTextCursor::KeepAnchor);
    page.view.setTextCursor(cursor);
    QTest::keyClick(&page.view, Qt::Key_Escape);
    EXPECT_FALSE(page.view.textCursor().hasSelection());
    EXPECT_EQ(page.view.textCursor().position(), object + 1);
}

class EveryWordWrong : public SpellChecker
{
public:
    bool isCorrect(QStringView) const override { return false; }
};

// Reads the formats of the block's layout, where the marks are kept, and not the character formats
// of the document. Looking for the spelling style keeps other underlines from counting.
bool underlined(const QTextBlock &block)
{
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            return true;
    }
    return false;
}

TEST(PageCommands, NoSpellingMarksInCode)
{
    ShownPage page("Intro\n\nwrods here\n\n```\nwrods there\n```\n");
    page.view.commands().setSpellChecker(std::make_shared<EveryWordWrong>());
    QApplication::processEvents();
    const QTextBlock prose = page.view.document()->findBlock(int(page.indexOf(QStringLiteral("wrods here"))));
    const QTextBlock code = page.view.document()->findBlock(int(page.indexOf(QStringLiteral("wrods there"))));
    EXPECT_TRUE(underlined(prose));
    EXPECT_FALSE(underlined(code));
    page.view.commands().setSpellChecker(nullptr);
    // No events are processed in between, so taking the checker away has to clear the marks at
    // once.
    EXPECT_FALSE(underlined(prose));
}

// Knows every Latin word. Takes a Cyrillic word as correct, provisionally, until its
// dictionary "comes in"; then every Cyrillic word is wrong.
class LateDictionary : public SpellChecker
{
public:
    bool isCorrect(QStringView word) const override
    {
        // The first character decides the script of the whole word, so the word must not be empty.
        // Latin words are counted to show which blocks were checked.
        if (word.front().script() != QChar::Script_Cyrillic) {
            ++latinChecks;
            return true;
        }
        // Counts answers given before the dictionary is in. Comparing the count before and after
        // checking a block tells whether it got an answer that may change.
        if (!loaded)
            ++provisional;
        return !loaded;
    }
    void whenAnswersChange(QObject *receiver, std::function<void()> changed) const override
    {
        // Nothing is filtered here: a repeated registration adds another entry, which lets the
        // test count how often the page registered itself.
        listeners.emplace_back(receiver, std::move(changed));
    }
    quint64 provisionalAnswerCount() const override { return provisional; }
    void comeIn()
    {
        // Set before the listeners are called, so a page that checks its words again from within
        // the callback already gets the final answers.
        loaded = true;
        for (auto &[receiver, changed] : listeners) {
            // The guarded pointer turns null when its receiver is destroyed, and the callback of
            // such a receiver is skipped.
            if (receiver)
                changed();
        }
    }

    bool loaded = false;
    // Mutable, like the other bookkeeping, because the checker interface's methods are const.
    mutable quint64 provisional = 0;
    mutable int latinChecks = 0;
    mutable std::vector<std::pair<QPointer<QObject>, std::function<void()>>> listeners;
};

TEST(PageCommands, BlocksCheckedWhileADictionaryLoadedAreCheckedAgainWhenItIsIn)
{
    ShownPage page("Intro\n\nслвоо here\n\nonly latin words\n\nмир\n");
    auto late = std::make_shared<LateDictionary>();
    page.view.commands().setSpellChecker(late);
    page.view.commands().setSpellChecker(late); // once more: still one listener
    QApplication::processEvents();
    const auto block = [&page](const char *needle) {
        return page.view.document()->findBlock(int(page.indexOf(QString::fromUtf8(needle))));
    };
    EXPECT_FALSE(underlined(block("here")));
    EXPECT_FALSE(underlined(block("мир")));
    ASSERT_EQ(late->listeners.size(), 1u);
    // Drops the checks of the first pass, so that the count below covers just the second one.
    late->latinChecks = 0;
    late->comeIn();
    QApplication::processEvents();
    EXPECT_TRUE(underlined(block("here")));
    EXPECT_TRUE(underlined(block("мир")));
    EXPECT_FALSE(underlined(block("latin")));
    // "here" is checked again with its block; "Intro" and "only latin words" are not.
    EXPECT_EQ(late->latinChecks, 1);

    // A checker that was replaced no longer repaints the page.
    page.view.commands().setSpellChecker(std::make_shared<LateDictionary>());
    QApplication::processEvents();
    EXPECT_FALSE(underlined(block("here")));
    // This checker would now call the Cyrillic word wrong, while the new one still takes it as
    // correct. A mark appearing after this would mean the old checker is still in use.
    late->comeIn();
    QApplication::processEvents();
    EXPECT_FALSE(underlined(block("here")));
}

// While a word is being composed, its preedit text stands in the block's layout: the
// input method's format of it stays, and the marks after it move with it.
TEST(PageCommands, SpellingMarksMovePastAPreeditAndLeaveItsFormat)
{
    ShownPage page("Intro\n\nab wrods\n");
    page.view.commands().setSpellChecker(std::make_shared<EveryWordWrong>());
    QApplication::processEvents();
    const QTextBlock block = page.view.document()->findBlock(int(page.indexOf(QStringLiteral("wrods"))));
    // Collects the start and length of each spelling mark from the layout as it is at the time of
    // the call, since the preedit changes them.
    const auto marks = [&block] {
        QList<std::pair<int, int>> ranges;
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                ranges.append({range.start, range.length});
        }
        return ranges;
    };
    using Ranges = QList<std::pair<int, int>>;
    ASSERT_EQ(marks(), (Ranges{{0, 2}, {3, 5}}));

    page.select(QStringLiteral("ab wrods"), 3);
    QTextCharFormat composing;
    composing.setUnderlineStyle(QTextCharFormat::DashUnderline);
    // The format covers the three composed characters, with its start counted from the beginning
    // of the preedit text and not of the block.
    QInputMethodEvent preedit(QStringLiteral("xyz"), {{QInputMethodEvent::TextFormat, 0, 3, composing}});
    QApplication::sendEvent(&page.view, &preedit);
    ASSERT_EQ(block.layout()->preeditAreaText(), QStringLiteral("xyz"));
    // The three characters stand at position 3, in front of the second word, so its mark moves
    // from 3 to 6 and keeps its length of 5. The mark on "ab" lies before them and stays.
    EXPECT_EQ(marks(), (Ranges{{0, 2}, {6, 5}}));
    bool composingKept = false;
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        composingKept = composingKept || (range.start == 3 && range.length == 3 && range.format.underlineStyle() == QTextCharFormat::DashUnderline);
    EXPECT_TRUE(composingKept);

    // An empty event ends the composition without committing text, and the marks return to their
    // first places.
    QInputMethodEvent cancel;
    QApplication::sendEvent(&page.view, &cancel);
    EXPECT_EQ(marks(), (Ranges{{0, 2}, {3, 5}}));
}

// Takes every word as wrong and notes each word it is asked about.
class NotingChecker : public SpellChecker
{
public:
    bool isCorrect(QStringView word) const override
    {
        asked.insert(word.toString());
        return false;
    }
    // Filled from a const method. It shows which words were asked about, even where no mark can be
    // seen yet.
    mutable QSet<QString> asked;
};

TEST(PageCommands, ABlockIsCheckedWhenItsLinesAreLaidOutAndLosesItsMarksWithTheChecker)
{
    // The words at both ends occur once each, so finding one among the asked words proves that its
    // own block was checked.
    QByteArray bytes = "Intro\n\nqwfirst words\n\n";
    for (int i = 0; i < 300; ++i)
        bytes += "Filler paragraph with a few more words in it.\n\n";
    bytes += "zyxlast words\n";
    ShownPage page(bytes);
    auto checker = std::make_shared<NotingChecker>();
    page.view.commands().setSpellChecker(checker);
    QApplication::processEvents();
    auto *layout = qobject_cast<PageLayout *>(page.view.document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    // Lays out the remaining blocks one at a time until none is left. Had layout alone been enough
    // to trigger checking, the last word would be among those asked by now.
    while (layout->layOutNextBlock()) {
    }
    const QTextBlock first = page.view.document()->findBlock(int(page.indexOf(QStringLiteral("qwfirst"))));
    const QTextBlock last = page.view.document()->findBlock(int(page.indexOf(QStringLiteral("zyxlast"))));
    EXPECT_TRUE(underlined(first));
    EXPECT_TRUE(checker->asked.contains(QStringLiteral("qwfirst")));
    EXPECT_FALSE(checker->asked.contains(QStringLiteral("zyxlast"))) << "a block far from the view is only measured";

    page.view.verticalScrollBar()->setValue(page.view.verticalScrollBar()->maximum());
    // Repainting at once draws the blocks now in view, and the last one must have been checked by
    // the time this returns.
    page.view.viewport()->repaint();
    EXPECT_TRUE(checker->asked.contains(QStringLiteral("zyxlast")));
    EXPECT_TRUE(underlined(last));

    page.view.commands().setSpellChecker(nullptr);
    EXPECT_FALSE(underlined(first));
    EXPECT_FALSE(underlined(last));
}

TEST(PageCommands, DroppedFilesGoToTheAttachmentAdderBetweenBlocks)
{
    ShownPage page("Intro\n\nfirst\n\nsecond\n");
    std::optional<std::pair<QList<QUrl>, qsizetype>> added;
    // Records the call and adds nothing, which is why the page's bytes are expected to be
    // unchanged after the drop.
    page.view.commands().hooks().onAddAttachments = [&](const QList<QUrl> &files, qsizetype offset, bool) {
        added = std::make_pair(files, offset);
    };
    const QTextBlock first = page.view.document()->findBlock(int(page.indexOf(QStringLiteral("first"))));
    const QRectF frame = page.view.document()->documentLayout()->blockBoundingRect(first);
    // Two pixels above the block's lower edge, in viewport coordinates, so the drop falls in the
    // lower half and means the place after the block.
    const QPointF lowerHalf(frame.center().x(), frame.bottom() - 2 - page.view.verticalScrollBar()->value());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/chart.png"))});
    QDragEnterEvent enter(lowerHalf.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.view.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drag is tracked from the accepted entry until the drop, and the check after the drop
    // expects it to have ended.
    EXPECT_TRUE(page.view.commands().tracksDrag());
    QDropEvent drop(lowerHalf, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.view.viewport(), &drop);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->first, data.urls());
    // Counted in the Markdown source: 5 for "Intro", 2 for the line breaks and 5 for "first" make
    // 12.
    EXPECT_EQ(added->second, 12); // just after "first"
    EXPECT_FALSE(page.view.commands().tracksDrag());
    EXPECT_EQ(page.host.bytes, "Intro\n\nfirst\n\nsecond\n");
}

TEST(PageCommands, FilesDroppedOnCodeAreRefused)
{
    ShownPage page("Intro\n\n```\none\ntwo\nthree\n```\n\nafter\n");
    bool added = false;
    page.view.commands().hooks().onAddAttachments = [&](const QList<QUrl> &, qsizetype, bool) { added = true; };
    const QTextBlock code = page.view.document()->findBlock(int(page.indexOf(QStringLiteral("two"))));
    const QRectF frame = page.view.document()->documentLayout()->blockBoundingRect(code);
    // The middle of the code's second line, so there is code above and below the point and no gap
    // between blocks nearby.
    const QPointF inside(frame.center().x(), frame.center().y() - page.view.verticalScrollBar()->value());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/chart.png"))});
    QDragEnterEvent enter(inside.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.view.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Sent although the entry was refused, so the drop has to be turned down on its own account
    // and not just by way of the earlier event.
    QDropEvent drop(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.view.viewport(), &drop);
    EXPECT_FALSE(added);
    EXPECT_EQ(page.host.bytes, "Intro\n\n```\none\ntwo\nthree\n```\n\nafter\n");
}

} // namespace
} // namespace Tarvel
