/*
 * Checks the models behind the palettes and the sidebar filter without any window. Small trees and
 * rows built by hand go into the recent-pages list, the page entries and the selection moves,
 * which answer at once. The search panel and the page filter answer later from a search index, so
 * their tests fill the index first, set a query and then wait until the result is stored. Several
 * tests set queries in a burst to prove that a result overtaken by a newer query is dropped.
 */
#include "Documents/PageDocumentTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Search/SearchIndex.h"
#include "Tarvel/Palettes/PageFilter.h"
#include "Tarvel/Palettes/PaletteModels.h"
#include "Tarvel/Palettes/PalettePages.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using Testing::waitUntil;
using Tag = PaletteRow::Kind::Tag;

namespace {

// The id doubles as the path below /docs, so "guide/c.md" gets the file /docs/guide/c.md.
TreeNode page(const QString &id, const QString &title)
{
    TreeNode node;
    node.id = id;
    node.title = title;
    node.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/") + id);
    return node;
}

// A section gets no file URL; its id is a folder path and its pages hang below it as children.
TreeNode section(const QString &id, const QString &title, QList<TreeNode> children)
{
    TreeNode node;
    node.id = id;
    node.kind = TreeNode::Kind::section;
    node.title = title;
    node.children = std::move(children);
    return node;
}

// Home, two top-level pages and a section holding a third.
DocumentationTree fixtureTree()
{
    return DocumentationTree(QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("Field Guide"),
                             page(QStringLiteral("README.md"), QStringLiteral("README")),
                             {page(QStringLiteral("a.md"), QStringLiteral("Alpha")),
                              page(QStringLiteral("b.md"), QStringLiteral("Beta")),
                              section(QStringLiteral("guide"), QStringLiteral("Guide"),
                                      {page(QStringLiteral("guide/c.md"), QStringLiteral("Gamma"))})});
}

// The kind keeps its default, which is what makes the row a header that a selection passes over.
PaletteRow header(const char *id)
{
    PaletteRow row;
    row.id = QString::fromUtf8(id);
    return row;
}

// The id also serves as the page the row opens, so the row can be selected.
PaletteRow item(const char *id)
{
    PaletteRow row;
    row.id = QString::fromUtf8(id);
    row.kind = PaletteRow::Kind::pageRow(row.id);
    return row;
}

QStringList ids(const QList<PaletteRow> &rows)
{
    QStringList out;
    for (const PaletteRow &row : rows)
        out << row.id;
    return out;
}

// Visits go through a real navigation, whose history recentPages() reads together with the tree.
// The tree supplies titles and locations, and a visited page it does not hold is left out.
class Recent : public testing::Test
{
protected:
    ManualClock clock;
    ManualScheduler scheduler{clock};
    WindowNavigation navigation{0, scheduler};
    DocumentationTree tree = fixtureTree();

    void visit(const QStringList &pages)
    {
        for (const QString &id : pages)
            navigation.navigate(id);
    }
    QStringList recentIDs(int limit = 6)
    {
        QStringList out;
        for (const RecentPage &recent : recentPages(navigation, tree, limit))
            out << recent.id;
        return out;
    }
};

TEST_F(Recent, RevisitedPageListedOnceAtItsLatestPlaceAndTheCurrentPageNever)
{
    // The last visit, guide/c.md, is the current page and drops out. Going back from there gives
    // a.md, then b.md, and the first visit to a.md is skipped as a repeat.
    visit({"a.md", "b.md", "a.md", "guide/c.md"});
    EXPECT_EQ(recentIDs(), (QStringList{"a.md", "b.md"}));
    const QList<RecentPage> pages = recentPages(navigation, tree, 6);
    EXPECT_EQ(pages[0], (RecentPage{"a.md", "Alpha", "Field Guide", "a.md"}));
}

TEST_F(Recent, DeletedPagesAreLeftOutAndTheLimitHolds)
{
    visit({"README.md", "guide/c.md", "gone.md", "b.md", "a.md"});
    EXPECT_EQ(recentIDs(), (QStringList{"b.md", "guide/c.md", "README.md"}));
    // The missing gone.md was visited between these two pages, so a page left out does not use up
    // a place in the limit.
    EXPECT_EQ(recentIDs(2), (QStringList{"b.md", "guide/c.md"}));
    // Home is titled by the documentation's name, a page in a section by its section.
    const QList<RecentPage> pages = recentPages(navigation, tree, 6);
    EXPECT_EQ(pages[1].location, "Guide");
    EXPECT_EQ(pages[2].title, "Field Guide");
}

TEST(PalettePagesTest, EntriesListHomeFirstUnderTheDocumentationsName)
{
    const DocumentationTree tree = fixtureTree();
    const QList<QuickOpen::Entry> entries = PalettePages(tree).entries();
    ASSERT_EQ(entries.size(), 4);
    // The tree titles this node "README", yet the entry carries the documentation's name both as
    // title and as location.
    EXPECT_EQ(entries[0], (QuickOpen::Entry{"README.md", "Field Guide", "Field Guide", "README.md"}));
    EXPECT_EQ(entries[3], (QuickOpen::Entry{"guide/c.md", "Gamma", "Guide", "guide/c.md"}));
}

// One move of the selection: from and expected are row indexes, with nullopt for no selection, and
// count is a signed number of steps, negative for up.
struct MoveCase
{
    const char *name;
    std::optional<qsizetype> from;
    qsizetype count;
    std::optional<qsizetype> expected;
};

class SelectionMoves : public testing::TestWithParam<MoveCase>
{};

// Rows: header, a, b, header, c.
TEST_P(SelectionMoves, SkipsHeadersAndClampsWithoutWrapping)
{
    // The selectable rows are 1, 2 and 4. One step down from 2 passes the header at 3 and lands on
    // 4, and ten steps down from 1 also stop at 4. A start on a header or outside the list, such
    // as 0 or 17, counts as no selection: down then gives 1 and up gives 4.
    const QList<PaletteRow> rows{header("h1"), item("a"), item("b"), header("h2"), item("c")};
    EXPECT_EQ(movedSelection(rows, GetParam().from, GetParam().count), GetParam().expected);
}

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionMoves,
    testing::Values(MoveCase{"DownSkipsHeader", 2, 1, 4}, MoveCase{"UpSkipsHeader", 4, -1, 2},
                    MoveCase{"DownFromLastStays", 4, 1, 4}, MoveCase{"UpFromFirstStays", 1, -1, 1},
                    MoveCase{"DownFromNothingSelectsFirst", std::nullopt, 1, 1},
                    MoveCase{"UpFromNothingSelectsLast", std::nullopt, -1, 4},
                    MoveCase{"FromAHeaderCountsAsNothing", 0, -1, 4}, MoveCase{"FarDownClamps", 1, 10, 4},
                    MoveCase{"OutOfRangeSelectionDown", 17, 1, 1}),
    [](const testing::TestParamInfo<MoveCase> &info) { return info.param.name; });

TEST(PaletteSelectionTest, NoSelectableRowsGiveNoSelection)
{
    // The selection passed in is the header itself at row 0; with nothing else to land on, the
    // move gives no selection instead of leaving it there.
    EXPECT_EQ(movedSelection({header("h")}, 0, 1), std::nullopt);
    EXPECT_EQ(firstSelectableRow({header("h")}), std::nullopt);
    EXPECT_EQ(firstSelectableRow({header("h"), item("a")}), 1);
}

TEST(QuickOpenModelTest, EmptyQueryShowsRecentPagesAndTypingShowsMatchesWithPaths)
{
    const DocumentationTree tree = fixtureTree();
    QList<RecentPage> recent{{"b.md", "Beta", "Field Guide", "b.md"}};
    // The recent pages come through a callback that reads the local list, so a later change to the
    // list shows up the next time the query is empty.
    QuickOpenModel model(PalettePages(tree).entries(), [&] { return recent; });
    EXPECT_EQ(ids(model.rows()), (QStringList{"h-recent", "r-b.md"}));
    EXPECT_EQ(model.selection(), 1);
    EXPECT_EQ(model.rows()[1].path, "b.md");

    // White space around the query is dropped, so this searches for "gam" and finds Gamma. Match
    // rows use the bare page id, while recent rows carry the prefix "r-", and without a header the
    // first match sits at row 0.
    model.setQuery(QStringLiteral("  gam\t"));
    ASSERT_EQ(ids(model.rows()), (QStringList{"guide/c.md"}));
    EXPECT_EQ(model.rows()[0].kind, PaletteRow::Kind::pageRow("guide/c.md"));
    EXPECT_EQ(model.rows()[0].path, "guide/c.md");
    EXPECT_EQ(model.rows()[0].detail, "Guide");
    EXPECT_EQ(model.selection(), 0);

    model.setQuery(QStringLiteral("zzzz"));
    EXPECT_TRUE(model.rows().isEmpty());
    EXPECT_EQ(model.selection(), std::nullopt);
    // With no recent pages the header goes too, so an empty query leaves an empty list.
    recent.clear();
    model.setQuery(QString());
    EXPECT_TRUE(model.rows().isEmpty());
}

// The model refers to the index and its callbacks read the two lists, so it is declared last and
// thus destroyed first. Tests change the lists to decide what the callbacks return.
class SearchPanel : public testing::Test
{
protected:
    SearchIndex index;
    QList<RecentPage> recent;
    QList<PaletteRow> commandRows;
    std::unique_ptr<SearchPanelModel> model;

    void SetUp() override
    {
        // Waiting for the index here means a search that finds nothing really has no hits, and is
        // not just early.
        Testing::waitFor(index.update({
            PageEntry::fromBytes("a.md", "a.md", "Alpha", "Docs", "# Alpha\n\nThe lighthouse keeper.\n\n## Lamps\n"),
            PageEntry::fromBytes("b.md", "b.md", "Beta", "Docs", "# Beta\n\nNothing about lamps here at all.\n"),
        }));
        model = std::make_unique<SearchPanelModel>(
            index, [this] { return recent; },
            [this](const QString &) { return commandRows; }, [] { return QStringLiteral("Guide"); });
    }

    // Returns once the search for this query has ended, so the rows can be checked directly. A
    // failed wait ends only this helper; the test goes on after it.
    void type(const QString &query)
    {
        model->setQuery(query);
        ASSERT_TRUE(waitUntil([&] { return !model->isSearching(); }));
    }
};

TEST_F(SearchPanel, OpensOnRecentRowsAndBlankQueriesKeepThem)
{
    recent = {{"b.md", "Beta", "Docs", "b.md"}};
    // The model is made anew once the list is filled, because it takes its first rows when it is
    // built. The null callbacks leave it without command rows and without a section name for a new
    // page.
    model = std::make_unique<SearchPanelModel>(index, [this] { return recent; }, nullptr, nullptr);
    EXPECT_EQ(ids(model->rows()), (QStringList{"h-recent", "r-b.md"}));
    EXPECT_EQ(model->selection(), 1);
    EXPECT_TRUE(model->rows()[1].path.isEmpty()); // search rows never carry paths
    model->setQuery(QStringLiteral(" \t "));
    EXPECT_EQ(ids(model->rows()), (QStringList{"h-recent", "r-b.md"}));
    EXPECT_FALSE(model->isSearching());
}

TEST_F(SearchPanel, GroupsHitsUnderHeadersAndSelectsTheFirstHit)
{
    type(QStringLiteral("lighthouse"));
    ASSERT_FALSE(model->rows().isEmpty());
    EXPECT_EQ(model->rows()[0].id, "h-Text");
    // Row 0 is the group's header, so the first hit, and with it the selection, is at row 1. The
    // kind holds the page and the offset to jump to.
    EXPECT_EQ(model->rows()[1].kind.tag, Tag::text);
    EXPECT_EQ(model->rows()[1].kind.page, "a.md");
    EXPECT_GT(model->rows()[1].kind.offset, 0);
    EXPECT_EQ(model->rows()[1].glyph, "¶");
    EXPECT_EQ(model->selection(), 1);
    EXPECT_FALSE(ids(model->rows()).contains("new-page"));
}

TEST_F(SearchPanel, NoHitsOfferANewPageAfterTheCommands)
{
    PaletteRow command;
    command.id = QStringLiteral("c-Edit/Copy");
    command.kind = PaletteRow::Kind::command();
    commandRows = {command};
    type(QStringLiteral("  qwertyuiop "));
    // Commands come before the message that nothing was found, so the selection starts on the
    // command at row 1 and not on the new page. The message and the new-page title both quote the
    // trimmed query.
    EXPECT_EQ(ids(model->rows()), (QStringList{"h-Commands", "c-Edit/Copy", "h-none", "new-page"}));
    EXPECT_EQ(model->selection(), 1);
    EXPECT_EQ(model->rows()[2].title, "No pages, headings or text match “qwertyuiop”.");
    EXPECT_EQ(model->rows()[3].title, "New Page “qwertyuiop” in Guide");
    commandRows.clear();
    type(QStringLiteral("qwertyuiopa"));
    // Without commands the message is row 0 and the new-page row moves up to 1, where the
    // selection now starts.
    EXPECT_EQ(ids(model->rows()), (QStringList{"h-none", "new-page"}));
    EXPECT_EQ(model->selection(), 1);
}

TEST_F(SearchPanel, FastTypingStoresOnlyTheLastQuerysRows)
{
    int stored = 0;
    QObject::connect(model.get(), &SearchPanelModel::searchFinished, [&] { ++stored; });
    // The queries follow each other without the event loop running in between, so each one
    // overtakes the search before it.
    for (const char *query : {"l", "la", "lam", "lamp", "lighthouse"})
        model->setQuery(QString::fromUtf8(query));
    ASSERT_TRUE(waitUntil([&] { return !model->isSearching(); }));
    // Results of the overtaken queries could still be waiting as events. They are let through
    // before counting, or a late one would go unnoticed.
    Testing::drainEvents();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(model->rows()[0].id, "h-Text");
    EXPECT_EQ(model->rows().size(), 2); // only the lighthouse passage, no lamp hits
}

TEST(PageFilterTest, BlankQueryClearsAndOnlyTheLastQueryIsStored)
{
    SearchIndex index;
    Testing::waitFor(index.update({
        PageEntry::fromBytes("a.md", "a.md", "Alpha", "Docs", "# Alpha\n\nLighthouse.\n"),
        PageEntry::fromBytes("b.md", "b.md", "Beta", "Docs", "# Beta\n\nLamps.\n"),
    }));
    PageFilter filter(index);
    int changes = 0;
    QObject::connect(&filter, &PageFilter::matchesChanged, [&] { ++changes; });
    for (const char *query : {"l", "la", "lam", "beta", "light"})
        filter.setQuery(QString::fromUtf8(query));
    ASSERT_TRUE(waitUntil([&] { return filter.matches().has_value(); }));
    Testing::drainEvents();
    // "beta" would have matched b.md, so one change with a.md alone shows that just the last
    // query, "light", was stored.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(filter.matches()->keys(), QList<QString>{"a.md"});

    filter.setQuery(QStringLiteral("  \t"));
    // A blank query takes effect at once and leaves no value, which means no filter, as opposed to
    // a filter that matches no page.
    EXPECT_EQ(filter.matches(), std::nullopt);
}

// Typing on often keeps the same pages; the sidebar still hears of the longer query,
// whose letters it highlights.
TEST(PageFilterTest, ALongerQueryWithTheSameMatchesIsAnnounced)
{
    SearchIndex index;
    Testing::waitFor(index.update({PageEntry::fromBytes("a.md", "a.md", "Changelog", "Docs", "# Changelog\n")}));
    PageFilter filter(index);
    filter.setQuery(QStringLiteral("chan"));
    ASSERT_TRUE(waitUntil([&] { return filter.matches().has_value(); }));
    Testing::drainEvents();
    EXPECT_EQ(filter.matchedQuery(), QStringLiteral("chan"));
    // Counting starts after the first result has been stored and the events drained, so the one
    // change awaited below belongs to the longer query.
    int changes = 0;
    QObject::connect(&filter, &PageFilter::matchesChanged, [&] { ++changes; });
    filter.setQuery(QStringLiteral("changelog"));
    EXPECT_EQ(filter.matchedQuery(), QStringLiteral("chan")) << "the matches shown are still those of the query before";
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_EQ(filter.matchedQuery(), QStringLiteral("changelog"));
    EXPECT_EQ(filter.matches()->keys(), QList<QString>{"a.md"});
}

} // namespace
