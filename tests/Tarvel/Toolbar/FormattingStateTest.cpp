/*
 * Checks how the state of the formatting controls follows from the place being edited. Each test
 * fills a PageEditing::Context, hands it to FormattingState::make with two flags, and reads back
 * what is enabled, switched on or named. Menu items are mostly picked by position, so reordering a
 * menu means changing the indices here too.
 */
#include "Tarvel/Toolbar/FormattingState.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Tarvel;
using A = FormattingAction;
using List = TextContainer::ListType;

namespace {

// A plain paragraph where text, style and lists can all be changed. Tests start from it and alter
// the one thing they are about. Level 0 is the paragraph, higher levels are headings.
PageEditing::Context paragraph()
{
    PageEditing::Context c;
    c.formatsText = true;
    c.setsParagraphStyle = true;
    c.level = 0;
    c.makesLists = true;
    return c;
}

// Indices of the style menu.
constexpr int paragraphItem = 0, heading4Item = 4, quoteItem = 5, codeBlockItem = 6;

TEST(FormattingStateTest, DefaultContextDisablesEveryItemAndReadsParagraph)
{
    // The last argument is read-only and it is off, so everything disabled below comes from the
    // empty context alone.
    const FormattingState s = FormattingState::make({}, false, false);
    EXPECT_FALSE(s.bold.enabled);
    EXPECT_FALSE(s.italic.enabled);
    EXPECT_FALSE(s.link.enabled);
    EXPECT_FALSE(s.listsEnabled);
    EXPECT_FALSE(s.table.enabled);
    for (const FormattingItem &item : s.styleMenu)
        EXPECT_FALSE(item.enabled) << int(item.action);
    for (const FormattingItem &item : s.insertMenu)
        EXPECT_FALSE(item.enabled) << int(item.action);
    // Even with nothing to edit a style is named: index 0, the paragraph, and not -1.
    EXPECT_EQ(s.styleNameIndex, 0);
}

TEST(FormattingStateTest, CodeBlockChecksOnlyCodeBlockAndKeepsParagraphAvailable)
{
    PageEditing::Context c;
    c.inCode = true;
    // paragraph() uses level 0 as well, but inCode takes precedence: no level item is checked and
    // the name index is -1.
    c.level = 0;
    const FormattingState s = FormattingState::make(c, false, false);
    EXPECT_TRUE(s.styleMenu[codeBlockItem].on);
    EXPECT_TRUE(s.styleMenu[codeBlockItem].enabled);
    EXPECT_FALSE(s.styleMenu[codeBlockItem].pendingReason.has_value());
    // setsParagraphStyle is still false here, yet the paragraph item stays available inside code.
    EXPECT_TRUE(s.styleMenu[paragraphItem].enabled);
    for (int i = 0; i <= heading4Item; ++i)
        EXPECT_FALSE(s.styleMenu[i].on) << i;
    EXPECT_EQ(s.styleNameIndex, -1);
    EXPECT_TRUE(s.calloutsEnabled); // code counts as a place for blocks
}

TEST(FormattingStateTest, DeepHeadingsReadAsTheFourthWithoutACheckMark)
{
    // The menu ends at heading 4. Levels 5 and 6 borrow its name, index 4, but check nothing,
    // because no item stands for their exact level.
    for (qint64 level : {5, 6}) {
        PageEditing::Context c = paragraph();
        c.level = level;
        const FormattingState s = FormattingState::make(c, false, false);
        for (int i = 0; i <= heading4Item; ++i)
            EXPECT_FALSE(s.styleMenu[i].on) << level << " " << i;
        EXPECT_EQ(s.styleNameIndex, 4);
        EXPECT_FALSE(s.styleMenu[quoteItem].enabled); // not a plain paragraph
    }
}

TEST(FormattingStateTest, TableCellDisablesOnlyTableInsertion)
{
    PageEditing::Context c;
    c.formatsText = true;
    c.inTable = true;
    const FormattingState s = FormattingState::make(c, false, false);
    // A table can be inserted from two places, its own control and the first item of the insert
    // menu, and both must go off together.
    EXPECT_FALSE(s.table.enabled);
    EXPECT_FALSE(s.insertMenu[0].enabled);
    // Every other insertion is offered, except the ones still waiting for their part.
    for (qsizetype i = 1; i < s.insertMenu.size(); ++i)
        EXPECT_EQ(s.insertMenu[i].enabled, !s.insertMenu[i].pendingReason.has_value()) << i;
    EXPECT_TRUE(s.bold.enabled);
}

struct ListCase
{
    const char *name;
    std::optional<List> list;
    const char *symbol;
    int checked; // index in the lists menu; -1 for none
    bool toggleTask;
};

class Lists : public testing::TestWithParam<ListCase>
{};

TEST_P(Lists, SymbolCheckMarkAndToggleTaskFollowTheList)
{
    PageEditing::Context c = paragraph();
    c.list = GetParam().list;
    const FormattingState s = FormattingState::make(c, false, false);
    EXPECT_EQ(s.listsSymbol, GetParam().symbol);
    // A checked value of -1 matches no index, so all three kinds must then be off.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.listsMenu[i].on, i == GetParam().checked) << i;
    // The fourth item toggles a task. It is available in bulleted and task lists, but not in a
    // numbered list or outside a list.
    EXPECT_EQ(s.listsMenu[3].enabled, GetParam().toggleTask);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lists,
                         testing::Values(ListCase{"None", std::nullopt, "list.bullet", -1, false},
                                         ListCase{"Bulleted", List::bulleted, "list.bullet", 0, true},
                                         ListCase{"Numbered", List::numbered, "list.number", 1, false},
                                         ListCase{"Task", List::task, "checklist", 2, true}),
                         [](const testing::TestParamInfo<ListCase> &info) { return info.param.name; });

TEST(FormattingStateTest, StylesTurnTogglesOnAndReadOnlyDisablesEverything)
{
    PageEditing::Context c = paragraph();
    // Two flags are combined and emphasis is left out, so the test shows that each toggle reads
    // its own flag.
    c.styles = InlineRun::Style{InlineRun::Style::strong | InlineRun::Style::code};
    c.inQuote = true;
    FormattingState s = FormattingState::make(c, false, false);
    EXPECT_TRUE(s.bold.on);
    EXPECT_FALSE(s.italic.on);
    EXPECT_TRUE(s.styleMenu[10].on); // code
    EXPECT_TRUE(s.styleMenu[quoteItem].on);
    // A quote that is already on stays enabled, while under a deep heading the same item is
    // disabled.
    EXPECT_TRUE(s.styleMenu[quoteItem].enabled);

    // The context is unchanged, so the read-only flag alone accounts for the difference from the
    // checks above.
    s = FormattingState::make(c, false, true);
    EXPECT_TRUE(s.bold.on); // state still shown, but nothing can be chosen
    EXPECT_FALSE(s.bold.enabled);
    EXPECT_FALSE(s.listsEnabled);
    for (const QList<FormattingItem> &menu : {s.styleMenu, s.listsMenu, s.insertMenu})
        for (const FormattingItem &item : menu)
            EXPECT_FALSE(item.enabled) << int(item.action);
}

// Every insert control reaches the page: none is held back with a reason.
TEST(FormattingStateTest, InsertCommandsAreOnInThePage)
{
    const FormattingState s = FormattingState::make(paragraph(), false, false);
    EXPECT_TRUE(s.link.enabled);
    EXPECT_FALSE(s.link.pendingReason.has_value());
    EXPECT_TRUE(s.table.enabled);
    EXPECT_FALSE(s.table.pendingReason.has_value());
    for (const FormattingItem &item : s.insertMenu)
        EXPECT_FALSE(item.pendingReason.has_value()) << int(item.action);
    // Searched by action and not by position, so these checks hold whatever the order of the menu.
    for (A built : {A::insertTable, A::insertNoteCallout, A::insertQuote, A::insertDivider, A::insertCodeBlock,
                    A::insertImage, A::insertFile})
        EXPECT_TRUE(std::any_of(s.insertMenu.cbegin(), s.insertMenu.cend(), [&](const FormattingItem &item) {
            return item.action == built && item.enabled;
        })) << int(built);
    EXPECT_TRUE(s.bold.enabled);
}

} // namespace
