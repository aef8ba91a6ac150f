/*
 * Checks what a shown page exposes through Qt's accessibility layer and that acting on it edits
 * the page. A test builds a page from Markdown bytes, which an in-memory host holds and a view
 * displays, then filters the view's accessible children by role. Edits made through the view
 * arrive in the host's bytes, so the toggle cases compare two separately built pages byte for
 * byte. Lists of children are queried anew after an edit, because the items belong to the page as
 * it stood.
 */
#include "Preview/View/PageTextView.h"

#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/ShownPage.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

struct AccessiblePage
{
    explicit AccessiblePage(const QByteArray &bytes) : host(bytes)
    {
        Testing::showHostedPage(view, host);
    }
    // Looks at direct children of the view's interface, in their index order, so a test can
    // address a task by position. The pointers are borrowed and nothing here deletes them. A view
    // without an interface gives an empty list.
    QList<QAccessibleInterface *> children(QAccessible::Role role)
    {
        QList<QAccessibleInterface *> found;
        QAccessibleInterface *page = QAccessible::queryAccessibleInterface(&view);
        if (!page)
            return found;
        for (int i = 0; i < page->childCount(); ++i)
            if (QAccessibleInterface *child = page->child(i); child && child->role() == role)
                found.append(child);
        return found;
    }

    // Declared before the view, so it is destroyed after it; the view is shown on this host and
    // keeps a live one until it is gone itself.
    MemoryPageHost host;
    PageTextView view;
};

TEST(PageAccessibilityTest, HeadingsReadAsHeadingsWithTheirLevel)
{
    // The third heading has a marker and no text. It is absent from the expected names, so three
    // headings are read out of four heading lines.
    AccessiblePage page("# Guide\n\nIntro text.\n\n## Install\n\n##    \n\n### Notes\n");
    QStringList names;
    for (QAccessibleInterface *heading : page.children(QAccessible::Heading)) {
        names.append(heading->text(QAccessible::Name));
        EXPECT_EQ(heading->parent(), QAccessible::queryAccessibleInterface(&page.view));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Heading level 1, Guide"), QStringLiteral("Heading level 2, Install"),
                                  QStringLiteral("Heading level 3, Notes")}));
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&page.view);
    ASSERT_TRUE(view && view->textInterface());
    EXPECT_TRUE(view->textInterface()->text(0, view->textInterface()->characterCount()).contains(u"Intro text."));
}

struct ToggleCase
{
    const char *name;
    QByteArray page;
    int task;        // which checkbox is pressed
    QString caretIn; // where the toggle command runs on the same page
};

class PageAccessibilityToggleTest : public ::testing::TestWithParam<ToggleCase>
{
};

// Pressing a task's checkbox through accessibility changes the page bytes exactly
// as the page's toggle command does on that task.
TEST_P(PageAccessibilityToggleTest, PressingATaskChangesThePageAsTheToggleCommand)
{
    const ToggleCase &row = GetParam();
    AccessiblePage pressed(row.page);
    const QList<QAccessibleInterface *> boxes = pressed.children(QAccessible::CheckBox);
    // The task number counts from zero, so task 1 needs at least two boxes before it may index the
    // list.
    ASSERT_GT(boxes.size(), row.task);
    QAccessibleActionInterface *actions = boxes[row.task]->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    const bool wasChecked = boxes[row.task]->state().checked;
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();

    AccessiblePage commanded(row.page);
    const qsizetype at = commanded.view.cycle().text().string().indexOf(row.caretIn);
    ASSERT_GE(at, 0);
    QTextCursor cursor = commanded.view.textCursor();
    // One past the match puts the caret inside the word, between "s" and "e" of "second", and not
    // at its edge.
    cursor.setPosition(int(at + 1));
    commanded.view.setTextCursor(cursor);
    ASSERT_TRUE(commanded.view.performCommand("toggleTask"));
    QApplication::processEvents();

    // Equal bytes alone would also pass if neither route changed anything; this rules that out.
    EXPECT_NE(pressed.host.bytes, row.page);
    EXPECT_EQ(pressed.host.bytes, commanded.host.bytes);
    // The new state reads back from the page's fresh items.
    const QList<QAccessibleInterface *> after = pressed.children(QAccessible::CheckBox);
    ASSERT_GT(after.size(), row.task);
    EXPECT_NE(after[row.task]->state().checked, wasChecked);
}

INSTANTIATE_TEST_SUITE_P(Tasks, PageAccessibilityToggleTest,
                         ::testing::Values(ToggleCase{"checks", "# Plan\n\n- [ ] first\n- [ ] second\n", 1,
                                                      QStringLiteral("second")},
                                           ToggleCase{"unchecks", "# Plan\n\n- [x] done\n- [ ] open\n", 0,
                                                      QStringLiteral("done")}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PageAccessibilityTest, TaskReadsItsLabelAndStateAndAPressAfterTheViewClosedDoesNothing)
{
    auto page = std::make_unique<AccessiblePage>("- [x] ship it\n- [ ] write notes\n");
    const QList<QAccessibleInterface *> boxes = page->children(QAccessible::CheckBox);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->text(QAccessible::Name), QStringLiteral("ship it"));
    EXPECT_TRUE(boxes[0]->state().checked);
    EXPECT_FALSE(boxes[1]->state().checked);
    EXPECT_EQ(boxes[1]->text(QAccessible::Value), QStringLiteral("0"));

    // The interface pointers must not be used once the view is destroyed, so the id is kept to
    // look the item up again.
    const QAccessible::Id id = QAccessible::uniqueId(boxes[1]);
    page.reset();
    QAccessibleInterface *gone = QAccessible::accessibleInterface(id);
    // Both outcomes are accepted: the id no longer resolves, or it resolves to an interface that
    // reports itself invalid.
    if (gone) {
        EXPECT_FALSE(gone->isValid());
        gone->actionInterface()->doAction(QAccessibleActionInterface::toggleAction()); // no crash, no effect
    }
}

} // namespace
} // namespace Tarvel
