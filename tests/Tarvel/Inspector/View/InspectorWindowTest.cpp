/*
 * Drives the inspector column in the real application window, with menus, mouse and keyboard, and
 * checks what reaches the page, the stores and the disk. Each test starts the program on a small
 * guide folder, opens the column and waits until the outline or the page information has arrived,
 * since both are filled in after the window appears. Clicks and drags go to the viewport of the
 * list at positions worked out from its rows. The inspector drops the outline view when it shows
 * page information, so widgets taken from it must be fetched again after a change of tab.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Tarvel/Commands/CommandID.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Inspector/OutlineCollapse.h"
#include "Tarvel/Inspector/View/InspectorTabs.h"
#include "Tarvel/Inspector/View/InspectorView.h"
#include "Tarvel/Inspector/View/OutlineView.h"
#include "Tarvel/Inspector/View/PageInfoView.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/View/WindowColumns.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include "Preview/View/PageTextView.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// Gives empty bytes when the file cannot be opened, so a test that polls it simply tries again.
QByteArray readBack(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The 120 paragraphs push "Last Steps" far below the first screen, so a jump to it moves the
// scroll bar past its middle.
QByteArray longHome()
{
    QByteArray bytes = "# Field Guide\n\nWelcome.\n\n## Getting Started\n\n";
    for (int n = 0; n < 120; ++n)
        bytes += "Paragraph " + QByteArray::number(n) + " of the long way to the end.\n\n";
    bytes += "## Last Steps\n\nDone.\n\n### Deeper\n\nDeep text.\n";
    return bytes;
}

// Adds the start of the program and lookups in its window to the shared guide fixture. The lookups
// return null when they find nothing, so tests check their results before using them.
class InspectorWindowTest : public GuideWindowTest
{
protected:
    // The program as it runs: the real window with its menus and page area.
    DocumentationWindow *startOn(const QByteArray &home)
    {
        // Both pages must be on disk before the launch. The link in install.md gives README.md its
        // backlink.
        writeText(page(QStringLiteral("README.md")), home);
        writeText(page(QStringLiteral("install.md")), "# Install\n\nSee [the guide](README.md).\n");
        Application::Options options;
        // Keeps the program's state inside the test's own home folder, where a test can later open
        // the same files.
        options.location = AppStateLocation{home_path()};
        options.settings = settings.get();
        app = std::make_unique<Application>(std::move(options));
        return launchOnGuide();
    }

    // Spelled as a function because the parameter `home` of startOn hides the fixture's member of
    // that name.
    QString home_path() const { return this->home.path(QStringLiteral("data/Tarvel")); }

    // The View menu's item for a command, checked as when the menu opens.
    static QAction *viewItem(QMainWindow &window, CommandID id)
    {
        auto *menu = window.menuBar()->findChild<QMenu *>(QStringLiteral("menu:View"));
        if (!menu)
            return nullptr;
        // A test never opens the menu, so the signal is sent by hand to let the items take their
        // current state first. Without it an item could still show an outdated enabled or checked
        // state.
        Q_EMIT menu->aboutToShow();
        for (QAction *action : menu->actions())
            if (action->objectName() == QStringLiteral("command:") + id.name())
                return action;
        return nullptr;
    }

    // Accepts a null window, which is what a failed start hands over.
    static InspectorView *inspectorOf(DocumentationWindow *window)
    {
        return window ? window->findChild<InspectorView *>() : nullptr;
    }

    // Compares the whole text and returns the first match, so the headings in a test page need
    // different names.
    static QListWidgetItem *rowItem(QListWidget *list, const QString &text)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text)
                return list->item(i);
        return nullptr;
    }

    static QStringList rowTexts(QListWidget *list)
    {
        QStringList texts;
        // Entries with a negative row number are not headings and are left out. An item without
        // that data would read as 0 and be counted.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(OutlineView::rowRole).toInt() >= 0)
                texts << list->item(i)->text();
        return texts;
    }

    // Two thirds across the row lies on its text, well to the right of the chevron, so a click
    // there chooses the row and does not collapse it. The point is in viewport coordinates.
    static QPoint textPoint(QListWidget *list, QListWidgetItem *item)
    {
        const QRect rect = list->visualItemRect(item);
        return QPoint(rect.left() + rect.width() * 2 / 3, rect.center().y());
    }
};

TEST_F(InspectorWindowTest, TheViewMenuOpensTheOutlineAndAClickedRowScrollsThePageToItsHeading)
{
    DocumentationWindow *window = startOn(longHome());
    ASSERT_NE(window, nullptr);
    InspectorView *inspector = inspectorOf(window);
    ASSERT_NE(inspector, nullptr);
    // The column starts hidden, so its later visibility is the work of the menu command.
    EXPECT_FALSE(inspector->isVisible());

    QAction *showOutline = viewItem(*window, CommandID::showOutline);
    ASSERT_NE(showOutline, nullptr);
    ASSERT_TRUE(showOutline->isEnabled());
    showOutline->trigger();
    ASSERT_TRUE(inspector->isVisible());
    EXPECT_TRUE(inspector->tabs()->isVisible());
    EXPECT_TRUE(inspector->tabs()->outlineButton()->isChecked());
    OutlineView *outline = inspector->outlineView();
    ASSERT_NE(outline, nullptr);
    QListWidget *list = outline->list();
    // The outline is made from the page after the column opens, so the row has to be waited for.
    ASSERT_TRUE(waitForCondition([&] { return rowItem(list, QStringLiteral("Last Steps")) != nullptr; }));
    EXPECT_EQ(rowTexts(list), (QStringList{"Field Guide", "Getting Started", "Last Steps", "Deeper"}));

    auto *area = window->findChild<PageAreaView *>();
    ASSERT_NE(area, nullptr);
    QScrollBar *bar = area->visualView()->verticalScrollBar();
    // Until the page is laid out the maximum is 0 and the comparisons with half of it would mean
    // nothing.
    ASSERT_TRUE(waitForCondition([&] { return bar->maximum() > 0; }));
    // Starting in the upper half is what makes the check for the lower half after the click a
    // proof of scrolling.
    EXPECT_LT(bar->value(), bar->maximum() / 2);
    QListWidgetItem *last = rowItem(list, QStringLiteral("Last Steps"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, textPoint(list, last));
    // The window jumps to the heading; the page scrolls there and the row stays chosen.
    ASSERT_TRUE(waitForCondition([&] { return !window->navigation()->jumpRequest().has_value(); }));
    // A served jump request does not mean that the bar has arrived, so the position gets its own
    // wait.
    ASSERT_TRUE(waitForCondition([&] { return bar->value() > bar->maximum() / 2; }));
    // The jump within the page left one entry to go back to.
    EXPECT_EQ(window->navigation()->backStack().size(), 1);
    // Looks the row up again instead of relying on the pointer from before the click.
    EXPECT_TRUE(rowItem(list, QStringLiteral("Last Steps"))->data(OutlineView::highlightedRole).toBool());
    EXPECT_TRUE(inspector->isVisible());

    // The outline follows an edit of the page.
    std::shared_ptr<PageDocument> document = window->shownDocument();
    ASSERT_TRUE(document);
    // Start and end are both the length of the page, so nothing is replaced and the text is added
    // at the end.
    document->replace(document->bytes().size(), document->bytes().size(), "\n## Added Later\n", QStringLiteral("Typing"),
                      true);
    ASSERT_TRUE(waitForCondition([&] { return rowItem(list, QStringLiteral("Added Later")) != nullptr; }));

    // Show Page Info takes the Info tab; again, it hides the column.
    QAction *pageInfo = viewItem(*window, CommandID::pageInfo);
    ASSERT_NE(pageInfo, nullptr);
    pageInfo->trigger();
    EXPECT_TRUE(inspector->tabs()->infoButton()->isChecked());
    // The outline view is gone, not just hidden, while the Info tab is chosen.
    ASSERT_EQ(inspector->outlineView(), nullptr);
    EXPECT_TRUE(inspector->isVisible());
    // The command closes the column only when the Info tab is already showing; the first trigger
    // switched the tab and left it open.
    pageInfo->trigger();
    EXPECT_FALSE(inspector->isVisible());
    EXPECT_FALSE(window->presentation()->isPageInfoShown());
}

TEST_F(InspectorWindowTest, PageInfoShowsThePagesFiguresAndItsBacklinks)
{
    // There is no page for "notes" itself, which makes it the section without a page used at the
    // end of this test.
    writeText(page(QStringLiteral("notes/one.md")), "# One\n");
    // Six words from the title and the paragraph, and the image's alternative text "Map" as the
    // seventh. The image file is not written here, so the attachment row has to report it as
    // missing.
    DocumentationWindow *window = startOn("# Field Guide\n\nWelcome to the guide.\n\n![Map](assets/map.png)\n");
    ASSERT_NE(window, nullptr);
    window->presentation()->togglePageInfo();
    InspectorView *inspector = inspectorOf(window);
    ASSERT_NE(inspector, nullptr);
    PageInfoView *info = inspector->pageInfoView();
    ASSERT_NE(info, nullptr);
    // The figures and the backlinks arrive separately, so each has its own wait before the labels
    // are read.
    ASSERT_TRUE(waitForCondition([&] { return info->info().has_value(); }));
    // Backlinks need the folder's link index.
    ASSERT_TRUE(waitForCondition([&] { return info->findChild<QLabel *>(QStringLiteral("linkingPage")) != nullptr; }));
    EXPECT_EQ(info->findChild<QLabel *>(QStringLiteral("pageInfoLocation"))->text(), QStringLiteral("Field Guide"));
    EXPECT_EQ(info->findChild<QLabel *>(QStringLiteral("pageInfoPath"))->text(), QStringLiteral("README.md"));
    EXPECT_EQ(info->findChild<QLabel *>(QStringLiteral("pageInfoSize"))->text(), QStringLiteral("7 words"));
    EXPECT_NE(info->findChild<QLabel *>(QStringLiteral("pageInfoUpdated")), nullptr);
    // The label is rich text with a link in it, so only a part of it is compared.
    EXPECT_TRUE(info->findChild<QLabel *>(QStringLiteral("linkingPage"))->text().contains(QStringLiteral("Install")));
    QWidget *attachment = info->findChild<QWidget *>(QStringLiteral("attachmentRow"));
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->findChild<QLabel *>(QStringLiteral("attachmentSize"))->text(), QStringLiteral("missing"));
    EXPECT_NE(info->findChild<QLabel *>(QStringLiteral("brokenLink")), nullptr);

    // A backlink opens its page in the window.
    Q_EMIT info->findChild<QLabel *>(QStringLiteral("linkingPage"))->linkActivated(QStringLiteral("#"));
    ASSERT_TRUE(waitForCondition([&] { return shows(window, QStringLiteral("install.md")); }));
    // The window can show the new page before its information is loaded. The label is looked up on
    // each try, because the old one may have been replaced in between.
    ASSERT_TRUE(waitForCondition([&] {
        const QLabel *location = inspector->pageInfoView()->findChild<QLabel *>(QStringLiteral("pageInfoLocation"));
        return location && location->text() == QStringLiteral("Install");
    }));

    // A section without a page of its own: no tabs, its information, whatever the tab.
    window->presentation()->setInspectorTab(WindowPresentation::InspectorTab::outline);
    EXPECT_NE(inspector->outlineView(), nullptr);
    // The chosen tab stays outline while the section shows its information, which is why the
    // outline is back after the move to install.md.
    window->navigation()->navigate(QStringLiteral("notes"));
    EXPECT_FALSE(inspector->tabs()->isVisible());
    ASSERT_NE(inspector->pageInfoView(), nullptr);
    ASSERT_TRUE(waitForCondition([&] {
        const QLabel *size = inspector->pageInfoView()->findChild<QLabel *>(QStringLiteral("pageInfoSize"));
        return size && size->text() == QStringLiteral("1 pages");
    }));
    window->navigation()->navigate(QStringLiteral("install.md"));
    EXPECT_TRUE(inspector->tabs()->isVisible());
    EXPECT_NE(inspector->outlineView(), nullptr);
}

TEST_F(InspectorWindowTest, RowsFollowNestedAndSkippedLevelsAndCollapsingIsKeptInTheStore)
{
    // "Skipped" jumps from level 1 to 3 and "Deep" from 2 to 4, so depth cannot be taken from the
    // row above.
    DocumentationWindow *window = startOn("# Field Guide\n\n### Skipped\n\n## Second\n\n#### Deep\n\n##### Deeper\n\n"
                                          "## Third\n");
    ASSERT_NE(window, nullptr);
    window->presentation()->toggleOutline();
    InspectorView *inspector = inspectorOf(window);
    ASSERT_NE(inspector, nullptr);
    QListWidget *list = inspector->outlineView()->list();
    ASSERT_TRUE(waitForCondition([&] { return rowItem(list, QStringLiteral("Third")) != nullptr; }));
    struct Row
    {
        QString text;
        int relativeLevel;
        bool hasChildren;
    };
    // The relative level counts from the title: "###" is 2 and "####" is 3, gaps included. A
    // heading has children when the next one is deeper, so Second has them although no level 3
    // lies between it and Deep, while Skipped is followed by the higher Second and has none.
    const Row rows[] = {
        {"Field Guide", 0, true}, {"Skipped", 2, false}, {"Second", 1, true},
        {"Deep", 3, true},        {"Deeper", 4, false},  {"Third", 1, false},
    };
    ASSERT_EQ(rowTexts(list).size(), std::size(rows));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        QListWidgetItem *item = rowItem(list, row.text);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->data(OutlineView::relativeLevelRole).toInt(), row.relativeLevel);
        EXPECT_EQ(item->data(OutlineView::hasChildrenRole).toBool(), row.hasChildren);
    }

    // A click on Second's chevron hides everything below it, and the store keeps it.
    QListWidgetItem *second = rowItem(list, QStringLiteral("Second"));
    const QRect rect = list->visualItemRect(second);
    // The point 26 pixels in from the row's left edge hits the chevron of a row at relative level
    // 1. It depends on how OutlineView lays out its rows and has to follow a change there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 4 + 14 + 8, rect.center().y()));
    // Deeper disappears together with Deep, so the whole subtree is hidden and not just the direct
    // children.
    EXPECT_EQ(rowTexts(list), (QStringList{"Field Guide", "Skipped", "Second", "Third"}));
    // Info and back: the collapsed heading stays, the filter starts empty again.
    inspector->outlineView()->filterField()->setText(QStringLiteral("Thi"));
    QTest::mouseClick(inspector->tabs()->infoButton(), Qt::LeftButton);
    EXPECT_NE(inspector->pageInfoView(), nullptr);
    QTest::mouseClick(inspector->tabs()->outlineButton(), Qt::LeftButton);
    ASSERT_NE(inspector->outlineView(), nullptr);
    // The old list went away with its view, so the pointer must be renewed before it is used.
    list = inspector->outlineView()->list();
    EXPECT_TRUE(inspector->outlineView()->filterField()->text().isEmpty());
    EXPECT_EQ(rowTexts(list), (QStringList{"Field Guide", "Skipped", "Second", "Third"}));
    // A second store on the same file shows that the slug reached the disk and not just the memory
    // of the running program.
    OutlineCollapse reloaded(AppStateLocation{home_path()}.filePath(AppStateLocation::outlineCollapseFileName));
    EXPECT_EQ(reloaded.collapsed(home.path(QStringLiteral("Guide")), QStringLiteral("README.md")),
              QSet<QString>{QStringLiteral("second")});

    // The keyboard: Down from the filter field, then Right on a collapsed row expands it.
    QLineEdit *filter = inspector->outlineView()->filterField();
    filter->setFocus();
    // The filter ignores outer spaces and letter case. It finds Deep and Deeper although Second is
    // still collapsed, so it looks at the whole outline and not only at the visible rows.
    QTest::keyClicks(filter, QStringLiteral("  DEE "));
    EXPECT_EQ(rowTexts(list), (QStringList{"Deep", "Deeper"}));
    filter->clear();
    // The first Down goes from the field to the top row, and the next two pass Skipped and reach
    // Second. This works out only because the filter was cleared and the list is back to four
    // rows.
    QTest::keyClick(filter, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(rowItem(list, QStringLiteral("Second"))->data(OutlineView::highlightedRole).toBool());
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(rowTexts(list).size(), std::size(rows));
    // Expanding the last collapsed heading takes its page and folder out of the file as well.
    EXPECT_TRUE(OutlineCollapse(AppStateLocation{home_path()}.filePath(AppStateLocation::outlineCollapseFileName))
                    .pagesByFolder()
                    .isEmpty());
}

TEST_F(InspectorWindowTest, DraggingARowMovesItsSectionAsOneUndoStepAndTheBytesReachTheDisk)
{
    DocumentationWindow *window = startOn("# Field Guide\n\n## One\n\nfirst\n\n## Two\n\nsecond\n\n## Three\n\nthird\n");
    ASSERT_NE(window, nullptr);
    window->presentation()->toggleOutline();
    InspectorView *inspector = inspectorOf(window);
    ASSERT_NE(inspector, nullptr);
    QListWidget *list = inspector->outlineView()->list();
    ASSERT_TRUE(waitForCondition([&] { return rowItem(list, QStringLiteral("Three")) != nullptr; }));
    // The text is inserted straight into the document, at byte 15, just after the title and its
    // blank line. That moves the headings 13 bytes further on.
    std::shared_ptr<PageDocument> document = window->shownDocument();
    ASSERT_TRUE(document);
    // Typing above the headings leaves the shown outline a revision behind for a moment.
    document->replace(15, 15, "A new line.\n\n", QStringLiteral("Typing"), true);

    // There is no wait for the new outline before this, so the drag may start on rows whose
    // offsets are out of date. The move has to come out right either way.
    const QPoint from = textPoint(list, rowItem(list, QStringLiteral("Three")));
    const QPoint to = textPoint(list, rowItem(list, QStringLiteral("One")));
    // The order matters: the press picks the row, the first move goes beyond the start distance so
    // that a drag begins, the second reaches the target, and the release drops there.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(list->viewport(), from + QPoint(0, -QApplication::startDragDistance() - 2));
    QTest::mouseMove(list->viewport(), to);
    // Dropped on the middle of One, the section lands before that heading and not after it.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
    const QByteArray moved = "# Field Guide\n\nA new line.\n\n## Three\n\nthird\n\n## One\n\nfirst\n\n## Two\n\nsecond\n";
    ASSERT_TRUE(waitForCondition([&] { return document->bytes() == moved; }));
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Move Section"));
    // The move changes only the document in memory, so the page is saved before the file is
    // compared.
    document->save(true);
    ASSERT_TRUE(waitForCondition([&] { return readBack(page(QStringLiteral("README.md"))) == moved; }));

    // A single undo puts Three back at the end but keeps the typed line, so the move did not merge
    // with the typing before it.
    document->undo();
    EXPECT_EQ(document->bytes(), "# Field Guide\n\nA new line.\n\n## One\n\nfirst\n\n## Two\n\nsecond\n\n## Three\n\nthird\n");
}

} // namespace
} // namespace Tarvel
