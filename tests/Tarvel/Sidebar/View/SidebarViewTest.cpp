/*
 * Drives a real SidebarView with made-up trees, mouse and key events and accessibility calls, and
 * checks what reaches the model, the navigation and the callbacks. A test sets up the navigation
 * or the callbacks first, then hands its inputs to setInputs, and repeats that call after changing
 * them. Selection and expansion live in the WindowNavigation, which the view both follows and
 * writes to. Delayed opening runs on a manual clock, while scrolling during a drag runs in real
 * time.
 */
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "SidebarTestSupport.h"
#include "Tarvel/Sidebar/View/SidebarDelegate.h"
#include "Tarvel/Sidebar/View/SidebarModel.h"
#include "Tarvel/Sidebar/View/SidebarSplit.h"
#include "Tarvel/Sidebar/View/SidebarView.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::SidebarTest;

namespace {

TreeNode unreadablePage(const QString &id)
{
    TreeNode node = page(id);
    node.status = TreeNode::Status::unreadableBecause(TreeNode::UnreadableReason::permissionDenied());
    return node;
}

// An unlisted page titled by its file name, an untitled section without a page,
// an unreadable page, and a section with a nested section.
DocumentationTree fixture(const QString &setupTitle = QStringLiteral("Setting Up"))
{
    // The title of setup.md is a parameter so that a test can make a second tree with the same ids
    // and one changed title, which is enough to reset the model.
    return treeOf({section(QStringLiteral("guide"),
                           {page(QStringLiteral("guide/setup.md"), setupTitle),
                            section(QStringLiteral("guide/part"), {page(QStringLiteral("guide/part/p.md"))})},
                           true, QStringLiteral("Guide")),
                   page(QStringLiteral("unlisted.md"), QStringLiteral("unlisted")),
                   section(QStringLiteral("untitled"), {page(QStringLiteral("untitled/u.md"))}),
                   unreadablePage(QStringLiteral("locked.md"))},
                  page(QStringLiteral("README.md"), QStringLiteral("Welcome")));
}

// The members are declared in the order they depend on each other: the scheduler uses the clock,
// the navigation the scheduler, and the view the navigation and rules. They are destroyed in
// reverse, so the tester goes before the view and the view before the navigation.
class Sidebar : public testing::Test
{
protected:
    // The view gets no inputs here. Each test calls setInputs itself, so it can first prepare the
    // navigation or replace callbacks.
    void SetUp() override
    {
        view = std::make_unique<SidebarView>(navigation, rules);
        view->resize(300, 600);
        // Only drops are recorded by default. The empty callbacks matter too: the add button of a
        // plain page is not offered without a page operation callback.
        view->setCallbacks({.onNewPage = {},
                            .onNewSection = {},
                            .onPageOperation = {},
                            .onDrop = [this](const SidebarDrop &drop) { drops.append(drop); },
                            .openElsewhere = {}});
        // Attached before the first inputs so that it watches each later change of the model. In
        // this mode it logs a broken model contract as a warning.
        tester = std::make_unique<QAbstractItemModelTester>(&view->sidebarModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        in.tree = fixture();
        in.starred = {*in.tree.node(QStringLiteral("unlisted.md"))};
        view->show();
    }

    // Looks the index up afresh on each call, because a plain QModelIndex must not be used after
    // the model was reset.
    QModelIndex row(const QString &id) const { return view->sidebarModel().indexOfID(id); }
    bool open(const QString &id) const { return view->isExpanded(row(id)); }
    // Gives the page of the selected row, not the row's id, so a starred row and the page's own
    // row read the same here.
    std::optional<QString> selectedPage() const
    {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first().data(SidebarModel::PageIDRole).toString();
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    // 300 is the delay between an arrow key and the opening of its row, counted on the manual
    // clock.
    WindowNavigation navigation{300, scheduler};
    TreePageRules rules;
    std::unique_ptr<SidebarView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;
    SidebarInputs in;
    QList<SidebarDrop> drops;
};

} // namespace

TEST_F(Sidebar, ShowsTheFixtureRowsWithTheirMarks)
{
    view->setInputs(in);
    const SidebarModel &model = view->sidebarModel();
    // Both groups are roots, Starred at 0 and Pages at 1.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Starred"));
    const QModelIndex pages = model.index(1, 0);
    QStringList titles;
    for (int i = 0; i < model.rowCount(pages); ++i)
        titles.append(model.index(i, 0, pages).data().toString());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Home"), QStringLiteral("Guide"), QStringLiteral("unlisted"),
                                   QStringLiteral("untitled"), QStringLiteral("locked.md")}));
    // The group can't be selected because it stands for no page.
    EXPECT_FALSE(model.flags(pages) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.hasChildren(row(QStringLiteral("untitled"))));
    EXPECT_FALSE(model.hasChildren(row(SidebarIDs::starredRow(QStringLiteral("unlisted.md")))));

    const QModelIndex locked = row(QStringLiteral("locked.md"));
    EXPECT_TRUE(locked.data(SidebarModel::UnreadableRole).toBool());
    EXPECT_EQ(locked.data(Qt::ToolTipRole).toString(), QStringLiteral("Can’t be read"));
    // The spoken text adds the condition in words after the title, so it does not depend on seeing
    // the row's mark.
    EXPECT_EQ(locked.data(Qt::AccessibleTextRole).toString(), QStringLiteral("locked.md, can’t be read"));
    // Both groups are open although the navigation was told nothing about them.
    EXPECT_TRUE(open(SidebarIDs::pages()));
    EXPECT_TRUE(open(SidebarIDs::starred()));
}

TEST_F(Sidebar, ConflictMarkRepaintsBothRowsOfThePageWithoutAReset)
{
    view->setInputs(in);
    // The spies are made after the first setInputs, so the reset that filled the model is not
    // counted.
    QSignalSpy resets(&view->sidebarModel(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&view->sidebarModel(), &QAbstractItemModel::dataChanged);
    in.changedOnDisk = {QStringLiteral("unlisted.md")};
    view->setInputs(in);
    EXPECT_EQ(resets.count(), 0);
    QSet<QString> changed;
    // Only the top-left index of each signal is read, so a signal spanning several rows would show
    // up here by its first row alone.
    for (const QList<QVariant> &signal : changes)
        changed.insert(signal.at(0).toModelIndex().data(SidebarModel::IDRole).toString());
    EXPECT_EQ(changed, (QSet<QString>{QStringLiteral("unlisted.md"), SidebarIDs::starredRow(QStringLiteral("unlisted.md"))}));
    const QModelIndex unlisted = row(QStringLiteral("unlisted.md"));
    EXPECT_TRUE(unlisted.data(SidebarModel::ChangedOnDiskRole).toBool());
    EXPECT_EQ(unlisted.data(Qt::ToolTipRole).toString(), QStringLiteral("Changed on disk while you were editing"));
    EXPECT_FALSE(row(QStringLiteral("locked.md")).data(SidebarModel::ChangedOnDiskRole).toBool());
}

TEST_F(Sidebar, ExpansionIsKeptByIdAcrossAReload)
{
    // Set before the first inputs, so the view has to apply a saved state to rows it has not built
    // yet.
    navigation.setExpanded({QStringLiteral("guide"), QStringLiteral("guide/part")});
    navigation.setStarredCollapsed(true);
    view->setInputs(in);
    EXPECT_TRUE(open(QStringLiteral("guide")));
    EXPECT_TRUE(open(QStringLiteral("guide/part")));
    EXPECT_FALSE(open(QStringLiteral("untitled")));
    EXPECT_FALSE(open(SidebarIDs::starred()));

    QSignalSpy resets(&view->sidebarModel(), &QAbstractItemModel::modelReset);
    // One changed title under unchanged ids. The model resets once, and the view has to open the
    // same sections again by id.
    in.tree = fixture(QStringLiteral("Set Up"));
    view->setInputs(in);
    ASSERT_EQ(resets.count(), 1);
    EXPECT_TRUE(open(QStringLiteral("guide")));
    EXPECT_TRUE(open(QStringLiteral("guide/part")));
    EXPECT_FALSE(open(SidebarIDs::starred()));

    // The user's own collapsing is written back, and subsections keep their state.
    view->collapse(row(QStringLiteral("guide")));
    EXPECT_EQ(navigation.expanded(), QSet<QString>{QStringLiteral("guide/part")});
    // The Starred group is not part of the expanded set. It has its own flag with the opposite
    // sense, so opening the group clears it.
    view->expand(row(SidebarIDs::starred()));
    EXPECT_FALSE(navigation.starredCollapsed());
}

TEST_F(Sidebar, FilterPrunesAndOpensEverythingWithoutTouchingTheSavedExpansion)
{
    view->setInputs(in);
    // The rows follow this list of matches and not the query text: "Setting Up" contains a p as
    // well, but guide/setup.md is not listed and so loses its row.
    in.filter = SidebarFilter{QStringLiteral("p"),
                              {{QStringLiteral("guide/part/p.md"), FilterMatch::heading},
                               {QStringLiteral("untitled/u.md"), FilterMatch::title}}};
    view->setInputs(in);
    EXPECT_EQ(view->sidebarModel().rowCount(), 1) << "no Starred group while filtering";
    EXPECT_TRUE(open(QStringLiteral("guide")));
    EXPECT_TRUE(open(QStringLiteral("guide/part")));
    EXPECT_TRUE(open(QStringLiteral("untitled")));
    EXPECT_FALSE(row(QStringLiteral("guide/setup.md")).isValid());
    EXPECT_FALSE(row(QStringLiteral("README.md")).isValid());
    // The sections above are open only for the filter. Had the view written that back, ending the
    // filter would leave them open.
    EXPECT_TRUE(navigation.expanded().isEmpty());
    EXPECT_EQ(row(QStringLiteral("guide/part/p.md")).data(SidebarModel::MatchLabelRole).toString(),
              QStringLiteral("heading"));
    // Only the heading match carries a label; a match in the title gives an invalid value.
    EXPECT_FALSE(row(QStringLiteral("untitled/u.md")).data(SidebarModel::MatchLabelRole).isValid());
    EXPECT_EQ(row(QStringLiteral("guide/part/p.md")).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("guide/part/p.md, matches in a heading"));

    in.filter.reset();
    view->setInputs(in);
    EXPECT_EQ(view->sidebarModel().rowCount(), 2);
    // With the filter gone the saved expansion applies again, and guide was never in it.
    EXPECT_FALSE(open(QStringLiteral("guide")));
}

TEST_F(Sidebar, SelectionFollowsTheNavigationAndTheUsersClick)
{
    // Navigating before the rows exist means that setInputs has to find the row, open its
    // ancestors and select it.
    navigation.navigate(QStringLiteral("guide/part/p.md"));
    view->setInputs(in);
    EXPECT_TRUE(open(QStringLiteral("guide/part"))) << "the navigation opens the path to its page";
    EXPECT_EQ(selectedPage(), QStringLiteral("guide/part/p.md"));

    const QRect rect = view->visualRect(row(QStringLiteral("unlisted.md")));
    // Events go to the viewport because visualRect gives viewport coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(navigation.selection(), QStringLiteral("unlisted.md"));

    // A page the rows do not hold clears the selection.
    navigation.navigate(QStringLiteral("gone.md"));
    view->setInputs(in);
    EXPECT_EQ(selectedPage(), std::nullopt);
}

TEST_F(Sidebar, ModifierClicksOpenElsewhereAndKeepThePage)
{
    QList<std::pair<QString, SidebarView::OpenTarget>> opened;
    // Copies the current callbacks and replaces one, so the drop recorder from SetUp stays in
    // place.
    SidebarView::Callbacks callbacks = view->callbacks();
    callbacks.openElsewhere = [&](const QString &page, SidebarView::OpenTarget target) { opened.append({page, target}); };
    view->setCallbacks(callbacks);
    navigation.navigate(QStringLiteral("README.md"));
    view->setInputs(in);
    const QPoint point = view->visualRect(row(QStringLiteral("unlisted.md"))).center();
    // Control alone asks for a tab, and Shift with Control for a window. Neither click may move
    // the selection from README.md.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, point);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].second, SidebarView::OpenTarget::tab);
    EXPECT_EQ(opened[1].second, SidebarView::OpenTarget::window);
    EXPECT_EQ(navigation.selection(), QStringLiteral("README.md"));
}

TEST_F(Sidebar, DropPlaceFollowsThePointerWithinARow)
{
    // The middle of a row means into it, with no position given, and its edge means the gap beside
    // it. Dropping into unlisted.md names the folder "unlisted" and, last, the page that would
    // turn into a section. Gap positions leave Home out: Guide is 0 and unlisted 1, so the gap
    // before "untitled" is 2.
    view->setInputs(in);
    const QRect notes = view->visualRect(row(QStringLiteral("unlisted.md")));
    const QRect untitled = view->visualRect(row(QStringLiteral("untitled")));
    // Onto a plain page: it would become a section.
    EXPECT_EQ(view->dropAt(notes.center(), QStringLiteral("locked.md"), false),
              (SidebarDrop{QStringLiteral("locked.md"), QStringLiteral("unlisted"), std::nullopt, false,
                           QStringLiteral("unlisted.md")}));
    // The top edge of "untitled" is the gap after "unlisted": Home, Guide, unlisted | untitled.
    EXPECT_EQ(view->dropAt(QPoint(untitled.center().x(), untitled.top() + 1), QStringLiteral("locked.md"), false),
              (SidebarDrop{QStringLiteral("locked.md"), QString(), 2, false, std::nullopt}));
    // The same point on a section needs no page to be turned into one, and the true passed in
    // comes back as the copy flag.
    EXPECT_EQ(view->dropAt(untitled.center(), QStringLiteral("locked.md"), true),
              (SidebarDrop{QStringLiteral("locked.md"), QStringLiteral("untitled"), std::nullopt, true, std::nullopt}));
    // This point lies below the last row, where no place is offered.
    EXPECT_EQ(view->dropAt(QPoint(5, 590), QStringLiteral("locked.md"), false), std::nullopt);
}

TEST_F(Sidebar, OnlyMovablePagesCanBeDragged)
{
    view->setInputs(in);
    const SidebarModel &model = view->sidebarModel();
    EXPECT_TRUE(model.flags(row(QStringLiteral("unlisted.md"))) & Qt::ItemIsDragEnabled);
    // Home has a fixed place, "untitled" has no page file to move, a group is no page, and a
    // starred row only repeats a page that is listed elsewhere.
    for (const QString &id : {QStringLiteral("README.md"), QStringLiteral("untitled"), SidebarIDs::pages(),
                              SidebarIDs::starredRow(QStringLiteral("unlisted.md"))})
        EXPECT_FALSE(model.flags(row(id)) & Qt::ItemIsDragEnabled) << id.toStdString();
    // An unavailable folder also stops the drag of a page that the rules would let move.
    in.unavailableReason = QStringLiteral("“Docs” is unavailable");
    view->setInputs(in);
    EXPECT_FALSE(model.flags(row(QStringLiteral("unlisted.md"))) & Qt::ItemIsDragEnabled);
}

TEST_F(Sidebar, MenuItemsRunTheirPageRequests)
{
    using Kind = WindowPresentation::PageRequest::Kind;
    QList<std::pair<Kind, QString>> requests;
    QList<std::optional<QString>> newPages;
    SidebarView::Callbacks callbacks = view->callbacks();
    callbacks.onPageOperation = [&](Kind kind, const QString &page) { requests.append({kind, page}); };
    callbacks.onNewPage = [&](const std::optional<QString> &section) { newPages.append(section); };
    view->setCallbacks(callbacks);
    view->setInputs(in);

    // The assertions return from the lambda only, so after a failure the test goes on with its
    // next trigger. The menu is made without a parent, so the unique_ptr has to own it.
    auto trigger = [&](const QString &rowID, const QString &title) {
        std::unique_ptr<QMenu> menu(view->makeMenu(row(rowID), nullptr));
        ASSERT_TRUE(menu) << rowID.toStdString();
        for (QAction *action : menu->actions())
            if (action->text() == title) {
                ASSERT_TRUE(action->isEnabled()) << title.toStdString();
                action->trigger();
                return;
            }
        FAIL() << "no " << title.toStdString();
    };
    // The request carries the plain page id, without the prefix of the starred row.
    trigger(SidebarIDs::starredRow(QStringLiteral("unlisted.md")), QStringLiteral("Rename…"));
    // Three ways to a new page: below a plain page it is a page operation, since that page must
    // first become a section. In a section it is onNewPage with the section's id, and from the
    // group it is onNewPage without one, for the top level.
    trigger(QStringLiteral("unlisted.md"), QStringLiteral("New Page in “unlisted”"));
    trigger(QStringLiteral("untitled"), QStringLiteral("New Page in “untitled”"));
    trigger(SidebarIDs::pages(), QStringLiteral("New Page in Docs"));
    EXPECT_EQ(requests, (QList<std::pair<Kind, QString>>{{Kind::rename, QStringLiteral("unlisted.md")},
                                                         {Kind::newChild, QStringLiteral("unlisted.md")}}));
    EXPECT_EQ(newPages, (QList<std::optional<QString>>{QStringLiteral("untitled"), std::nullopt}));
    // There is no menu for the Starred group, so callers must expect null.
    EXPECT_EQ(view->makeMenu(row(SidebarIDs::starred()), nullptr), nullptr);

    // Return renames the selected page; with the folder unavailable it does nothing.
    requests.clear();
    // Return acts on the selection, so the page is navigated to and its row selected before the
    // key is sent.
    navigation.navigate(QStringLiteral("locked.md"));
    view->setInputs(in);
    QTest::keyClick(view.get(), Qt::Key_Return);
    in.unavailableReason = QStringLiteral("gone");
    view->setInputs(in);
    QTest::keyClick(view.get(), Qt::Key_Return);
    // Two key presses but one request, which is the one made before the folder became unavailable.
    EXPECT_EQ(requests, (QList<std::pair<Kind, QString>>{{Kind::rename, QStringLiteral("locked.md")}}));
}

TEST_F(Sidebar, AddButtonOfTheRowUnderThePointer)
{
    QList<std::optional<QString>> newPages;
    SidebarView::Callbacks callbacks = view->callbacks();
    callbacks.onNewPage = [&](const std::optional<QString> &section) { newPages.append(section); };
    view->setCallbacks(callbacks);
    view->setInputs(in);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    // A section and the Pages group make new pages through onNewPage, which is set here. A plain
    // page would need onPageOperation, which is still empty.
    EXPECT_TRUE(view->addAction(row(QStringLiteral("untitled"))));
    EXPECT_TRUE(view->addAction(row(SidebarIDs::pages())));
    EXPECT_FALSE(view->addAction(row(QStringLiteral("locked.md")))) << "no page operation callback";
    EXPECT_FALSE(view->addAction(row(SidebarIDs::starredRow(QStringLiteral("unlisted.md")))));

    const QRect rect = view->visualRect(row(QStringLiteral("untitled")));
    // The rectangle of an index starts after its indentation, so it is widened to the whole line
    // before the button's place is worked out from it.
    const QRect line(0, rect.top(), view->viewport()->width(), rect.height());
    const QPoint plus = SidebarDelegate::addButtonRect(line).center();
    QTest::mouseMove(view->viewport(), plus);
    // The move is also sent straight to the viewport, so the row counts as hovered even where
    // moving the cursor delivers no event.
    QMouseEvent move(QEvent::MouseMove, plus, view->viewport()->mapToGlobal(plus), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, plus);
    EXPECT_EQ(newPages, (QList<std::optional<QString>>{QStringLiteral("untitled")}));
    EXPECT_NE(navigation.selection(), QStringLiteral("untitled")) << "the button does not select the row";

    in.unavailableReason = QStringLiteral("gone");
    view->setInputs(in);
    EXPECT_FALSE(view->addAction(row(QStringLiteral("untitled"))));
}

TEST_F(Sidebar, SplitLookupFindsThePaneAndSetsItsWidth)
{
    QWidget window;
    // The window is on the stack and owns the splitters and panes through their Qt parents, so
    // nothing is deleted by hand.
    auto *outer = new QSplitter(&window);
    auto *inner = new QSplitter;
    auto *sidebar = new SidebarView(navigation, rules, inner);
    inner->addWidget(sidebar);
    outer->addWidget(inner);
    outer->addWidget(new QWidget);
    outer->resize(800, 400);
    window.resize(800, 400);
    window.show();

    EXPECT_EQ(SidebarSplit::outlineView(&window), sidebar);
    const SidebarSplit::Pane pane = SidebarSplit::sidebarPane(&window);
    EXPECT_EQ(pane.splitter, inner) << "the nearest splitter";
    EXPECT_EQ(pane.pane, sidebar);
    // The inner splitter's only pane is its last: no handle follows it.
    const QList<int> before = inner->sizes();
    SidebarSplit::setSidebarWidth(100, &window);
    EXPECT_EQ(inner->sizes(), before);

    inner->addWidget(new QWidget);
    // Lets the splitter lay out the pane just added, so that there are two real sizes before the
    // width is set.
    QApplication::processEvents();
    SidebarSplit::setSidebarWidth(120, &window);
    EXPECT_EQ(inner->sizes().first(), 120);

    QWidget plain;
    // A window without a sidebar gives a null splitter, and setting the width there must simply do
    // nothing.
    EXPECT_EQ(SidebarSplit::sidebarPane(&plain).splitter, nullptr);
    SidebarSplit::setSidebarWidth(50, &plain);
}

TEST_F(Sidebar, StarredRowStaysSelectedAcrossARebuild)
{
    // Starts on Home so that the click below really changes the selection.
    navigation.navigate(QStringLiteral("README.md"));
    view->setInputs(in);
    const QRect starred = view->visualRect(row(SidebarIDs::starredRow(QStringLiteral("unlisted.md"))));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, starred.center());
    ASSERT_EQ(navigation.selection(), QStringLiteral("unlisted.md"));
    view->setInputs(in);
    // Compares row ids, because both rows of the page give the same page id. value(0) gives an
    // invalid index when nothing is selected, so the check fails instead of reading past the list.
    EXPECT_EQ(view->selectionModel()->selectedRows().value(0).data(SidebarModel::IDRole).toString(),
              SidebarIDs::starredRow(QStringLiteral("unlisted.md")));

    // The changed title forces a reset, which drops the selection. The view has to choose the
    // starred row again, although the navigation knows only the page.
    in.tree = fixture(QStringLiteral("Set Up"));
    in.starred = {*in.tree.node(QStringLiteral("unlisted.md"))};
    view->setInputs(in);
    EXPECT_EQ(view->selectionModel()->selectedRows().value(0).data(SidebarModel::IDRole).toString(),
              SidebarIDs::starredRow(QStringLiteral("unlisted.md")));
}

TEST_F(Sidebar, ArrowKeysOpenOnlyTheRowTheUserRestsOn)
{
    navigation.navigate(QStringLiteral("README.md"));
    view->setInputs(in);
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Down); // Guide
    QTest::keyClick(view.get(), Qt::Key_Down); // unlisted
    EXPECT_EQ(navigation.selection(), QStringLiteral("README.md")) << "nothing opens while keys follow each other";
    // No manual time passes between the two keys, so both delays would end at 300. One pending
    // entry therefore shows that Guide's was cancelled, and the last unit of time opens
    // unlisted.md.
    scheduler.advance(299);
    EXPECT_EQ(navigation.selection(), QStringLiteral("README.md"));
    EXPECT_EQ(scheduler.pendingCount(), 1) << "each key cancels the open it replaces";
    scheduler.advance(1);
    EXPECT_EQ(navigation.selection(), QStringLiteral("unlisted.md"));
}

TEST_F(Sidebar, DraggingARowDropsWhereItIsReleased)
{
    view->setInputs(in);
    QWidget *viewport = view->viewport();
    // Sends plain events with explicit buttons and modifiers, so a test decides exactly what is
    // held at each step of a drag.
    auto send = [&](QEvent::Type type, const QPoint &point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, point, viewport->mapToGlobal(point), Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(viewport, &event);
    };
    const QPoint from = view->visualRect(row(QStringLiteral("locked.md"))).center();
    const QPoint onto = view->visualRect(row(QStringLiteral("untitled"))).center();
    auto drag = [&](Qt::KeyboardModifiers atRelease) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::NoModifier);
        // The drag starts only once the pointer has moved farther than the start distance, so this
        // step goes one pixel beyond it before heading for the target.
        send(QEvent::MouseMove, from + QPoint(0, -QApplication::startDragDistance() - 1), Qt::LeftButton, Qt::NoModifier);
        send(QEvent::MouseMove, onto, Qt::LeftButton, atRelease);
        send(QEvent::MouseButtonRelease, onto, Qt::NoButton, atRelease);
    };
    // The callback only records drops and the tree stays as it is, so the same two points serve
    // for the second drag.
    drag(Qt::NoModifier);
    drag(Qt::ControlModifier);
    ASSERT_EQ(drops.size(), 2);
    EXPECT_EQ(drops[0], (SidebarDrop{QStringLiteral("locked.md"), QStringLiteral("untitled"), std::nullopt, false, std::nullopt}));
    // Holding Control at the end turns the move into a copy.
    EXPECT_TRUE(drops[1].copy);

    // A release on a refused place drops nothing; the selection did not follow the drag.
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseMove, from + QPoint(0, 20), Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseMove, view->visualRect(row(QStringLiteral("README.md"))).center(), Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseButtonRelease, view->visualRect(row(QStringLiteral("README.md"))).center(), Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(drops.size(), 2);
    // The press selected locked.md, and that is kept although the pointer was last released over
    // Home.
    EXPECT_EQ(navigation.selection(), QStringLiteral("locked.md"));
}

TEST_F(Sidebar, ModelCarriesThePageIdUnderItsOwnMimeType)
{
    view->setInputs(in);
    SidebarModel &model = view->sidebarModel();
    // Qt leaves the returned object to the caller, so it is kept in a unique_ptr.
    std::unique_ptr<QMimeData> data(model.mimeData({row(QStringLiteral("locked.md"))}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(QStringLiteral("application/x-tarvel-page")), QByteArray("locked.md"));
    // Home can't be moved, so it yields no data to drag.
    EXPECT_EQ(model.mimeData({row(QStringLiteral("README.md"))}), nullptr);

    const QModelIndex untitled = row(QStringLiteral("untitled"));
    // Row 0 below "untitled" becomes folder "untitled" with position 0, and the move action gives
    // a copy flag of false. The drop arrives at the same callback as one made with the mouse.
    EXPECT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, 0, 0, untitled));
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops[0], (SidebarDrop{QStringLiteral("locked.md"), QStringLiteral("untitled"), 0, false, std::nullopt}));

    QMimeData text;
    // The text equals a valid page id, but the format decides: without the sidebar's own type the
    // data is refused.
    text.setText(QStringLiteral("locked.md"));
    EXPECT_FALSE(model.canDropMimeData(&text, Qt::MoveAction, 0, 0, untitled));
    EXPECT_FALSE(model.dropMimeData(&text, Qt::MoveAction, 0, 0, untitled));
    EXPECT_EQ(drops.size(), 1);
}

TEST_F(Sidebar, DisclosureClickOpensTheSectionWithoutSelectingIt)
{
    navigation.navigate(QStringLiteral("README.md"));
    view->setInputs(in);
    const QModelIndex untitled = row(QStringLiteral("untitled"));
    const QRect triangle = SidebarDelegate::disclosureRect(view->visualRect(untitled), 1);
    // The second click can use the same point, because opening a section adds rows below it and
    // leaves its own row in place.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, triangle.center());
    EXPECT_TRUE(view->isExpanded(untitled));
    // A click on the triangle is the user's own choice, so unlike the opening done by a filter it
    // is saved in the navigation.
    EXPECT_EQ(navigation.expanded(), QSet<QString>{QStringLiteral("untitled")});
    EXPECT_EQ(navigation.selection(), QStringLiteral("README.md"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, triangle.center());
    EXPECT_FALSE(view->isExpanded(untitled));
    EXPECT_TRUE(navigation.expanded().isEmpty());
}

TEST_F(Sidebar, DraggingNearAnEdgeScrollsTheRowsUntilThePointerLeavesIt)
{
    QList<TreeNode> pages;
    // Eighty rows, p00.md to p79.md, are far more than a height of 200 can show, so there is
    // something to scroll.
    for (int i = 0; i < 80; ++i)
        pages.append(page(QStringLiteral("p%1.md").arg(i, 2, 10, QChar(u'0'))));
    in.tree = treeOf(pages, std::nullopt);
    in.starred = {};
    view->resize(300, 200);
    view->setInputs(in);
    // Lets the layout run, since the scroll bar has no range before that.
    QApplication::processEvents();
    QWidget *viewport = view->viewport();
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);
    auto send = [&](QEvent::Type type, const QPoint &point, Qt::MouseButtons buttons) {
        QMouseEvent event(type, point, viewport->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    const QPoint from = view->visualRect(row(QStringLiteral("p01.md"))).center();
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, from + QPoint(0, QApplication::startDragDistance() + 1), Qt::LeftButton);

    // Held at the bottom edge the rows scroll; back in the middle they stop.
    send(QEvent::MouseMove, QPoint(from.x(), viewport->height() - 2), Qt::LeftButton);
    // The scrolling is driven in real time and not by the manual scheduler, so the test waits for
    // several intervals with the event loop running.
    QTest::qWait(SidebarView::dragScrollInterval * 5);
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0);
    send(QEvent::MouseMove, QPoint(from.x(), viewport->height() / 2), Qt::LeftButton);
    QTest::qWait(SidebarView::dragScrollInterval * 3);
    // Exact equality, since one more scroll step after the pointer left the edge would be a
    // failure.
    EXPECT_EQ(bar->value(), scrolled);

    // Released there, the page drops at a row that was out of sight when the drag began.
    const QPoint at(from.x(), viewport->height() / 2);
    const QModelIndex target = view->indexAt(at);
    ASSERT_TRUE(target.isValid());
    // p01.md has scrolled out of view by now, so the drop must use the page remembered from the
    // press and not a row found again under the starting point.
    EXPECT_FALSE(viewport->rect().contains(view->visualRect(row(QStringLiteral("p01.md"))).center()));
    send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    ASSERT_EQ(drops.size(), 1);
    // Only the page is checked. Where it lands depends on how far the rows scrolled, which varies
    // with timing.
    EXPECT_EQ(drops[0].page, QStringLiteral("p01.md"));

    // Near the top edge the rows scroll back.
    send(QEvent::MouseButtonPress, view->visualRect(target).center(), Qt::LeftButton);
    send(QEvent::MouseMove, view->visualRect(target).center() + QPoint(0, QApplication::startDragDistance() + 1),
         Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(from.x(), 1), Qt::LeftButton);
    QTest::qWait(SidebarView::dragScrollInterval * 5);
    // Asks only for a smaller value, because the wait does not promise that the top is reached.
    EXPECT_LT(bar->value(), scrolled);
    // Ends the drag, so no scrolling is left running when the test finishes.
    send(QEvent::MouseButtonRelease, QPoint(from.x(), 1), Qt::NoButton);
}

TEST_F(Sidebar, AccessibilityActionsOfferTheMenuThenMovesWithinTheFolder)
{
    QList<std::pair<WindowPresentation::PageRequest::Kind, QString>> requests;
    SidebarView::Callbacks callbacks = view->callbacks();
    callbacks.onPageOperation = [&](WindowPresentation::PageRequest::Kind kind, const QString &page) {
        requests.append({kind, page});
    };
    view->setCallbacks(callbacks);
    view->setInputs(in);
    // Picks out the two moves alone, so the table below does not depend on the menu entries that
    // come before them.
    auto names = [&](const QString &id) {
        QStringList moves;
        for (const SidebarView::AccessibilityAction &action : view->accessibilityActions(row(id))) {
            if (action.name == QStringLiteral("Move Up") || action.name == QStringLiteral("Move Down"))
                moves.append(action.name);
        }
        return moves;
    };
    // Moves are offered only where a neighbour exists in the same folder. Home is not one, so
    // guide counts as the first and can only go down, while locked.md is the last and can only go
    // up.
    const struct
    {
        QString id;
        QStringList moves;
    } cases[] = {
        {QStringLiteral("guide"), {QStringLiteral("Move Down")}},
        {QStringLiteral("unlisted.md"), {QStringLiteral("Move Up"), QStringLiteral("Move Down")}},
        {QStringLiteral("locked.md"), {QStringLiteral("Move Up")}},
        {QStringLiteral("guide/part/p.md"), {}}, // alone in its folder
        {QStringLiteral("README.md"), {}},       // Home stays where it is
        {SidebarIDs::starredRow(QStringLiteral("unlisted.md")), {}},
        {SidebarIDs::pages(), {}},
    };
    view->expandAll();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(names(c.id), c.moves);
    }

    // The enabled menu entries come first, in menu order; the moves follow.
    QStringList menu;
    for (const SidebarMenuEntry &entry : view->menuEntries(row(QStringLiteral("unlisted.md")))) {
        if (!entry.isSeparator() && entry.enabled)
            menu.append(entry.title);
    }
    QList<SidebarView::AccessibilityAction> actions = view->accessibilityActions(row(QStringLiteral("unlisted.md")));
    // unlisted.md has a neighbour on both sides, so exactly two moves follow the menu entries.
    ASSERT_EQ(actions.size(), menu.size() + 2);
    for (int i = 0; i < menu.size(); ++i)
        EXPECT_EQ(actions[i].name, menu[i]);
    // The index just past the menu entries is Move Up, and the last action is Move Down.
    actions[menu.size()].perform();
    actions.last().perform();
    using Kind = WindowPresentation::PageRequest::Kind;
    EXPECT_EQ(requests, (QList<std::pair<Kind, QString>>{{Kind::moveUp, QStringLiteral("unlisted.md")},
                                                          {Kind::moveDown, QStringLiteral("unlisted.md")}}));

    // Neither move while the folder is unavailable or a filter is shown.
    SidebarInputs unavailable = in;
    unavailable.unavailableReason = QStringLiteral("“Docs” is unavailable");
    view->setInputs(unavailable);
    EXPECT_TRUE(names(QStringLiteral("unlisted.md")).isEmpty());
    SidebarInputs filtered = in;
    filtered.filter = SidebarFilter{QStringLiteral("un"), {{QStringLiteral("unlisted.md"), FilterMatch::title}}};
    view->setInputs(filtered);
    // Makes sure the row survived the filter; otherwise the empty list below would prove nothing.
    ASSERT_TRUE(row(QStringLiteral("unlisted.md")).isValid());
    EXPECT_TRUE(names(QStringLiteral("unlisted.md")).isEmpty());
}

TEST_F(Sidebar, AssistiveTechnologiesSeeTheShownRowsAndRunTheirActionsByName)
{
    QList<std::pair<WindowPresentation::PageRequest::Kind, QString>> requests;
    SidebarView::Callbacks callbacks = view->callbacks();
    callbacks.onPageOperation = [&](WindowPresentation::PageRequest::Kind kind, const QString &page) {
        requests.append({kind, page});
    };
    view->setCallbacks(callbacks);
    view->setInputs(in);
    // Children of closed sections have no accessible row, so all sections are opened to cover the
    // nested ones too.
    view->expandAll();

    // Qt keeps ownership of the interfaces it returns, so none of them are deleted here.
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    // One child per row on screen, in the order shown, named as the model names them.
    QStringList shown;
    // indexBelow steps through the rows as they appear on screen, going down into open sections
    // and on to the next group. That gives the order the accessible children must have.
    for (QModelIndex index = view->model()->index(0, 0); index.isValid(); index = view->indexBelow(index))
        shown.append(index.data(Qt::AccessibleTextRole).toString().isEmpty()
                         ? index.data().toString()
                         : index.data(Qt::AccessibleTextRole).toString());
    // Compared first, because the loop below runs over the accessible children and would not
    // notice missing ones by itself.
    ASSERT_EQ(tree->childCount(), shown.size());
    QStringList names;
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface *row = tree->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::TreeItem);
        // child() and indexOfChild() have to be inverses of each other, or a screen reader would
        // lose its place.
        EXPECT_EQ(tree->indexOfChild(row), i);
        EXPECT_EQ(row->parent(), tree);
        names.append(row->text(QAccessible::Name));
    }
    EXPECT_EQ(names, shown);
    EXPECT_TRUE(names.contains(QStringLiteral("locked.md, can’t be read")));

    // The last row of that name: a starred page's own row comes after its Starred row.
    auto rowNamed = [&](const QString &name) -> QAccessibleInterface * {
        for (int i = tree->childCount() - 1; i >= 0; --i) {
            if (tree->child(i)->text(QAccessible::Name) == name)
                return tree->child(i);
        }
        return nullptr;
    };
    QAccessibleInterface *guide = rowNamed(QStringLiteral("Guide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->state().expandable);
    EXPECT_TRUE(guide->state().expanded);

    // The row's actions are the view's, by name; running one reaches the page operations.
    QAccessibleInterface *unlisted = rowNamed(QStringLiteral("unlisted"));
    ASSERT_NE(unlisted, nullptr);
    QAccessibleActionInterface *actions = unlisted->actionInterface();
    ASSERT_NE(actions, nullptr);
    QStringList expected;
    for (const SidebarView::AccessibilityAction &action : view->accessibilityActions(row(QStringLiteral("unlisted.md"))))
        expected.append(action.name);
    // Names and order both have to match, since the row offers the view's own list.
    EXPECT_EQ(actions->actionNames(), expected);
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Move Up")));
    actions->doAction(QStringLiteral("Move Down"));
    // An unknown name has to be ignored, so the list of requests still holds only the move.
    actions->doAction(QStringLiteral("No Such Action"));
    using Kind = WindowPresentation::PageRequest::Kind;
    EXPECT_EQ(requests, (QList<std::pair<Kind, QString>>{{Kind::moveDown, QStringLiteral("unlisted.md")}}));

    // Home has no moves; after a reload the rows are found afresh.
    QAccessibleInterface *home = rowNamed(QStringLiteral("Home"));
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(home->actionInterface()->actionNames().contains(QStringLiteral("Move Up")));
    // Changes a name inside guide, so the accessible rows have to be made from the new model.
    // guide is opened again because setup.md has a row only while its section is open.
    in.tree = fixture(QStringLiteral("Getting Set Up"));
    view->setInputs(in);
    view->expandAll();
    EXPECT_NE(rowNamed(QStringLiteral("Getting Set Up")), nullptr);
    // The old name must be gone too, which shows that no row from before the reload is still
    // listed.
    EXPECT_EQ(rowNamed(QStringLiteral("Setting Up")), nullptr);
}
