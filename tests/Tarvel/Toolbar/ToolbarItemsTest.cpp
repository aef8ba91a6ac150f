/*
 * Checks which toolbar items and menu entries are chosen for a given window state. The tests fill
 * ToolbarInputs, call toolbarPlan and compare ids, enabled flags or menus, without creating a
 * widget. As the form grows from minimal to labeled, choices move out of the menus and become
 * items of their own. The last test covers the measured widths.
 */
#include "Tarvel/Toolbar/ToolbarItems.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using Entry = ToolbarMenuEntry;

namespace {

// Keeps the order but drops the enabled flags, so comparisons of ids say nothing about what can be
// clicked.
QStringList ids(const ToolbarPlan &plan)
{
    QStringList out;
    for (const ToolbarItem &item : plan.items)
        out << item.id;
    return out;
}

struct FormCase
{
    const char *name;
    ToolbarForm form;
    QStringList items;
    QList<Entry> more;
    QList<Entry> modeMenu;
};

class ToolbarForms : public testing::TestWithParam<FormCase>
{};

TEST_P(ToolbarForms, ShowsTheFormsItemsInOrder)
{
    // Inputs not set here keep their defaults, and the format items in the table rely on them:
    // markdown mode, for one, would drop those items.
    ToolbarInputs inputs;
    inputs.form = GetParam().form;
    inputs.pageSelected = true;
    const ToolbarPlan plan = toolbarPlan(inputs);
    EXPECT_EQ(ids(plan), GetParam().items);
    EXPECT_EQ(plan.moreMenu, GetParam().more);
    EXPECT_EQ(plan.modeMenu, GetParam().modeMenu);
}

// From the tight form on, search and side by side are items in the toolbar, so these two entries
// are all that is left in the more menu.
const QList<Entry> pageEntries{Entry::readOnly, Entry::enterFocusMode};

// Minimal keeps the modes, side by side and search in the more menu. Narrow moves the first two to
// a mode menu, and tight turns side by side and search into items. After that only the shape
// changes: compact swaps the mode menu for mode-compact, wide brings format-wide, and labeled
// brings mode-wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolbarForms,
    testing::Values(
        FormCase{"Minimal", ToolbarForm::minimal, {"back", "forward", "format-compact", "more"},
                 {Entry::modes, Entry::divider, Entry::sideBySide, Entry::divider, Entry::searchDocumentation,
                  Entry::divider, Entry::readOnly, Entry::enterFocusMode},
                 {}},
        FormCase{"Narrow", ToolbarForm::narrow, {"back", "forward", "format-compact", "mode-menu", "more"},
                 {Entry::searchDocumentation, Entry::divider, Entry::readOnly, Entry::enterFocusMode},
                 {Entry::modes, Entry::divider, Entry::sideBySide}},
        FormCase{"Tight", ToolbarForm::tight,
                 {"back", "forward", "format-compact", "mode-menu", "side-by-side", "search", "more"}, pageEntries,
                 {Entry::modes}},
        FormCase{"Compact", ToolbarForm::compact,
                 {"back", "forward", "format-compact", "mode-compact", "side-by-side", "search", "more"}, pageEntries,
                 {}},
        FormCase{"Wide", ToolbarForm::wide,
                 {"back", "forward", "format-wide", "mode-compact", "side-by-side", "search", "more"}, pageEntries, {}},
        FormCase{"Labeled", ToolbarForm::labeled,
                 {"back", "forward", "format-wide", "mode-wide", "side-by-side", "search", "more"}, pageEntries, {}}),
    [](const testing::TestParamInfo<FormCase> &info) { return info.param.name; });

TEST(ToolbarPlan, ExpandedTableAndFocusModeReplaceTheWholeToolbar)
{
    ToolbarInputs inputs;
    inputs.focusMode = true;
    // The second value is the enabled flag. With the other inputs at their defaults the outline
    // button is shown but off, while leaving focus mode is possible.
    EXPECT_EQ(toolbarPlan(inputs).items,
              (QList<ToolbarItem>{{"focus-outline", false}, {"exit-focus", true}}));
    inputs.tableExpanded = true; // the expanded table wins
    EXPECT_EQ(toolbarPlan(inputs).items, (QList<ToolbarItem>{{"done", true}}));
}

TEST(ToolbarPlan, FormattingAndAllowEditingOnlyForASelectedPageInTheVisualMode)
{
    // One set of inputs is altered step by step, so each check builds on the settings before it
    // and the order matters.
    ToolbarInputs inputs;
    inputs.pageSelected = true;
    inputs.pageReadOnly = true;
    EXPECT_TRUE(ids(toolbarPlan(inputs)).contains("allow-editing"));
    EXPECT_TRUE(ids(toolbarPlan(inputs)).contains("format-wide"));
    inputs.mode = EditorMode::markdown;
    EXPECT_FALSE(ids(toolbarPlan(inputs)).contains("allow-editing"));
    EXPECT_FALSE(ids(toolbarPlan(inputs)).contains("format-wide"));
    inputs.mode = EditorMode::visual;
    inputs.showsFormattingControls = false;
    EXPECT_FALSE(ids(toolbarPlan(inputs)).contains("format-wide"));
    // The mode is visual again and the page is still marked read-only, but that mark counts for
    // nothing without a selection.
    inputs.pageSelected = false;
    EXPECT_FALSE(ids(toolbarPlan(inputs)).contains("allow-editing"));
}

TEST(ToolbarPlan, MoreMenuWithoutAPageIsDisabledFromTheTightFormOn)
{
    struct Row
    {
        ToolbarForm form;
        bool moreEnabled;
    };
    // In the minimal and narrow forms the more menu also holds search, which is not a page entry,
    // so the button stays enabled. In the larger forms it holds page entries alone and is disabled
    // with them.
    for (const Row row : {Row{ToolbarForm::minimal, true}, Row{ToolbarForm::narrow, true},
                          Row{ToolbarForm::tight, false}, Row{ToolbarForm::labeled, false}}) {
        ToolbarInputs inputs;
        inputs.form = row.form;
        const ToolbarPlan plan = toolbarPlan(inputs);
        EXPECT_EQ(plan.items.last(), (ToolbarItem{"more", row.moreEnabled})) << int(row.form);
        // This flag is separate from the button: where the menu still opens, its page entries are
        // off.
        EXPECT_FALSE(plan.moreEntriesForPageEnabled);
    }
}

TEST(ToolbarPlan, BackForwardAndSideBySideFollowTheirAvailability)
{
    ToolbarInputs inputs;
    inputs.canGoForward = true;
    inputs.sideBySideAvailable = false;
    const ToolbarPlan plan = toolbarPlan(inputs);
    EXPECT_EQ(plan.items[0], (ToolbarItem{"back", false}));
    EXPECT_EQ(plan.items[1], (ToolbarItem{"forward", true}));
    // An unavailable item stays in the plan with its flag off; it is not removed.
    EXPECT_TRUE(plan.items.contains(ToolbarItem{"side-by-side", false}));
}

// A fixed width per character stands in for font metrics, so the result does not depend on the
// installed fonts.
TEST(ToolbarMeasures, RoundsEachTitleUpBeforeAddingTheAllowances)
{
    // 7.25 points per character: "Visual" 43.5 -> 44, "Markdown" 58, "Preview" 50.75 -> 51.
    const ToolbarMeasures measures = measureToolbar([](const QString &text) { return 7.25 * text.size(); });
    // The rounded titles make 153, and the fixed 105 brings the picker to 258.
    EXPECT_EQ(measures.labeledModePicker, 44 + 58 + 51 + 105);
    EXPECT_EQ(measures.allowEditingButton, 95 + 36); // "Allow Editing": 94.25 -> 95
}

} // namespace
