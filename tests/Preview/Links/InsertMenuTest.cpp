/*
 * Checks the insert menu from its fixed table of items up to the model that moves a highlight over
 * them. Text typed after a slash goes through the filter and comes back as sections, which shape
 * flattens to one string, so a wrong order shows as plainly as a missing item. The recent list is
 * shared state outside the menu objects, which is why the fixture resets it around each test. The
 * filter cases reuse that fixture because the full menu starts with the recent items.
 */
#include "Preview/Links/InsertMenu.h"
#include "Preview/Links/InsertMenuModel.h"

#include <QMap>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// Sections as "Group: id id; Group: id" for readable comparisons.
std::string shape(const QList<InsertMenu::Section> &sections)
{
    QStringList parts;
    for (const InsertMenu::Section &section : sections) {
        QStringList ids;
        for (const InsertMenu::Item &item : section.items)
            ids.append(item.id);
        parts.append(section.title + u": "_qs + ids.join(u' '));
    }
    return parts.join(u"; "_qs).toStdString();
}

class InsertMenuTest : public testing::Test
{
protected:
    // The reset leaves table, note and code as the recent items, and the expected strings below
    // count on that. Resetting again afterwards keeps one test's choices from reaching whatever
    // runs next in the process.
    void SetUp() override { InsertMenu::resetRecent(); }
    void TearDown() override { InsertMenu::resetRecent(); }
};

TEST_F(InsertMenuTest, TableHoldsThirtyItemsInSixGroups)
{
    const QList<InsertMenu::Item> &items = InsertMenu::items();
    ASSERT_EQ(items.size(), 30);
    QMap<QString, int> perGroup;
    for (const InsertMenu::Item &item : items)
        ++perGroup[item.group];
    // Comparing whole maps also catches a misspelled or new group, since it would add a key. The
    // counts add up to the 30 above: 4 + 3 + 5 + 2 + 11 + 5.
    EXPECT_EQ(perGroup, (QMap<QString, int>{{u"Basic"_qs, 4}, {u"Lists"_qs, 3}, {u"Content"_qs, 5},
                                            {u"Media"_qs, 2}, {u"Diagrams"_qs, 11}, {u"Callouts"_qs, 5}}));
    int callouts = 0;
    for (const InsertMenu::Item &item : items)
        callouts += item.callout.has_value();
    EXPECT_EQ(callouts, 5);
}

struct FilterCase
{
    // Becomes part of the test's name, so it has to be unique in the suite and made of letters and
    // digits.
    const char *name;
    QString query;
    bool diagrams;
    std::string expected;
};

class InsertMenuFilter : public InsertMenuTest, public testing::WithParamInterface<FilterCase>
{
};

TEST_P(InsertMenuFilter, GivesSectionsInGroupAndTableOrder)
{
    EXPECT_EQ(shape(InsertMenu::sections(GetParam().query, GetParam().diagrams)), GetParam().expected);
}

// The recent items come first and appear again in their own groups, so this lists 33 rows for 30
// items.
const std::string everything =
    "Recent: table note code; Basic: text h1 h2 h3; Lists: bulleted numbered task; "
    "Content: table code quote divider footnote; Media: image file; "
    "Diagrams: mermaid plantuml formula graphviz d2 nomnoml pikchr svgbob wavedrom vegalite vega; "
    "Callouts: note tip important warning caution";
const std::string everythingButDiagrams =
    "Recent: table note code; Basic: text h1 h2 h3; Lists: bulleted numbered task; "
    "Content: table code quote divider footnote; Media: image file; "
    "Callouts: note tip important warning caution";

// A query that is not blank drops the Recent section: "/ta" lists table once, under Content, and
// after task because Lists comes before Content. Matching looks beyond the ids, as "/h" finds
// divider and tip.
INSTANTIATE_TEST_SUITE_P(
    Queries, InsertMenuFilter,
    testing::Values(
        FilterCase{"Slash", u"/"_qs, true, everything},
        FilterCase{"SlashAndSpaces", u"/  \t"_qs, true, everything},
        FilterCase{"SlashWithoutDiagrams", u"/"_qs, false, everythingButDiagrams},
        FilterCase{"H", u"/h"_qs, true, "Basic: h1 h2 h3; Content: divider; Callouts: tip"},
        FilterCase{"HashIsHeadingOne", u"/#"_qs, true, "Basic: h1"},
        FilterCase{"TwoHashes", u"/##"_qs, true, "Basic: h2"},
        FilterCase{"DashIsBulletNotDivider", u"/-"_qs, true, "Lists: bulleted"},
        FilterCase{"Chart", u"/chart"_qs, true, "Diagrams: mermaid vegalite vega"},
        FilterCase{"ChartWithoutDiagrams", u"/chart"_qs, false, ""},
        FilterCase{"LockBySubstring", u"/lock"_qs, true, "Content: code"},
        FilterCase{"CodeBBySubstring", u"/code b"_qs, true, "Content: code"},
        FilterCase{"MixedCase", u"/TaBle"_qs, true, "Content: table"},
        FilterCase{"SpacesAroundQuery", u"/ tab "_qs, true, "Content: table"},
        FilterCase{"Ta", u"/ta"_qs, true, "Lists: task; Content: table"},
        FilterCase{"SecondSlashStays", u"//"_qs, true, ""},
        FilterCase{"NothingMatches", u"/zzz"_qs, true, ""}),
    [](const testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.name); });

TEST_F(InsertMenuTest, RecentListKeepsThreeMostRecentFirst)
{
    EXPECT_EQ(InsertMenu::recentIDs(), (QStringList{u"table"_qs, u"note"_qs, u"code"_qs}));
    // Quote pushes code off the end, giving quote, table, note. Using table then moves it to the
    // front without a second entry, and using it once more changes nothing.
    InsertMenu::noteUsed(u"quote"_qs);
    InsertMenu::noteUsed(u"table"_qs);
    EXPECT_EQ(InsertMenu::recentIDs(), (QStringList{u"table"_qs, u"quote"_qs, u"note"_qs}));
    InsertMenu::noteUsed(u"table"_qs);
    EXPECT_EQ(InsertMenu::recentIDs(), (QStringList{u"table"_qs, u"quote"_qs, u"note"_qs}));
    EXPECT_EQ(shape(InsertMenu::sections(u"/"_qs, true)).substr(0, 31), "Recent: table quote note; Basic");
}

TEST_F(InsertMenuTest, RecentSectionStaysWhenItsDiagramsAreLeftOut)
{
    for (const QString &id : {u"vega"_qs, u"d2"_qs, u"mermaid"_qs})
        InsertMenu::noteUsed(id);
    const QList<InsertMenu::Section> sections = InsertMenu::sections(u"/"_qs, false);
    // Stops here on an empty list, because first() below needs an element.
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections.first().title, u"Recent"_qs);
    EXPECT_TRUE(sections.first().items.isEmpty());
}

TEST_F(InsertMenuTest, ModelHighlightStopsAtTheEndsAndResetsOnTyping)
{
    InsertMenuModel model;
    EXPECT_EQ(model.items().size(), 33); // three recent items stand twice
    model.move(-1);
    EXPECT_EQ(model.highlighted(), 0);
    model.setField(u"/h"_qs);
    for (int i = 0; i < 10; ++i)
        model.move(1);
    // "/h" gives five rows, so ten steps down stop at index 4.
    EXPECT_EQ(model.highlighted(), 4);
    EXPECT_EQ(model.highlightedItem()->id, u"tip"_qs);
    int highlightChanges = 0;
    QObject::connect(&model, &InsertMenuModel::highlightedChanged, [&] { ++highlightChanges; });
    model.setField(u"/he"_qs);
    EXPECT_EQ(model.highlighted(), 0);
    EXPECT_EQ(highlightChanges, 1);
    // Just the slash is removed from the query; the space after it stays. With no rows the index
    // still reads 0, so the optional item is what tells that nothing is highlighted.
    model.setField(u"/ zzz"_qs);
    EXPECT_EQ(model.query(), u" zzz"_qs);
    EXPECT_FALSE(model.highlightedItem());
    model.move(1);
    EXPECT_EQ(model.highlighted(), 0);
}

} // namespace
} // namespace Tarvel
