/*
 * Checks the display state of one window: editor mode, split, zoom, palette, read-only pages,
 * outline and the requests passed to views. Most tests set a value and count the signals on a
 * QSignalSpy, because views depend on being told about real changes and not about repeated equal
 * values. Counters and in-place changes are the exception and notify even when repeated. Two
 * inputs, topSourceOffset and windowWidth, are plain fields that take effect through a separate
 * call after the write.
 */
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Tarvel/State/SessionFile.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tarvel;
using Visibility = WindowPresentation::ColumnVisibility;

namespace {

// The scheduler is built on the clock and the presentation on the scheduler, so the declaration
// order must stay. The parameterized tests use a default-constructed presentation instead.
class Presentation : public testing::Test
{
protected:
    ManualClock clock;
    ManualScheduler scheduler{clock};
    WindowPresentation presentation{scheduler};
};

TEST_F(Presentation, NewWindow_HasItsInitialState)
{
    EXPECT_EQ(presentation.mode(), EditorMode::visual);
    EXPECT_FALSE(presentation.isSideBySide());
    EXPECT_EQ(presentation.splitFraction(), 0.5);
    EXPECT_TRUE(presentation.isSidebarShown());
    EXPECT_FALSE(presentation.isPageInfoShown());
    EXPECT_EQ(presentation.inspectorTab(), WindowPresentation::InspectorTab::outline);
    EXPECT_TRUE(presentation.isToolbarShown());
    EXPECT_EQ(presentation.toolbarForm(), ToolbarForm::labeled);
    EXPECT_EQ(presentation.zoom(), 1.0);
    EXPECT_FALSE(presentation.currentTable() || presentation.expandedTable() || presentation.palette());
    EXPECT_FALSE(presentation.pageRequest() || presentation.newSectionRequest());
    EXPECT_EQ(presentation.expandedTableTitle(), QStringLiteral("Table"));
    // An ASSERT, since the next check dereferences the pointer and must not run if it is null.
    ASSERT_TRUE(presentation.expandedTableModel());
    EXPECT_EQ(presentation.expandedTableModel()->zoom(), 1.0);
}

TEST_F(Presentation, EqualAssignments_NotifyNobody_ChangesNotifyOnce)
{
    QSignalSpy mode(&presentation, &WindowPresentation::modeChanged);
    QSignalSpy zoom(&presentation, &WindowPresentation::zoomChanged);
    QSignalSpy table(&presentation, &WindowPresentation::currentTableChanged);
    QSignalSpy model(&presentation, &WindowPresentation::expandedTableModelChanged);
    presentation.setMode(EditorMode::visual);
    presentation.setZoom(1.0);
    presentation.setCurrentTable(std::nullopt);
    // Passes back the very same shared pointer, which counts as equal.
    presentation.setExpandedTableModel(presentation.expandedTableModel());
    EXPECT_EQ(mode.count() + zoom.count() + table.count() + model.count(), 0);

    presentation.setMode(EditorMode::markdown);
    presentation.setMode(EditorMode::markdown);
    // The table goes from none to 2, which is one change; repeating 2 adds no signal.
    presentation.setCurrentTable(2);
    presentation.setCurrentTable(2);
    // Models compare by identity: an equal-looking new model is a change.
    presentation.setExpandedTableModel(std::make_shared<ExpandedTableModel>());
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(model.count(), 1);
}

// Marking the same page read-only twice gives two signals although the second call changes
// nothing. The focus request is a counter, so asking again while the filter was already requested
// still reaches a listener.
TEST_F(Presentation, InPlaceChanges_AlwaysNotify)
{
    QSignalSpy readOnly(&presentation, &WindowPresentation::readOnlyPagesChanged);
    QSignalSpy filter(&presentation, &WindowPresentation::filterFocusRequestChanged);
    presentation.setReadOnly(true, QStringLiteral("a.md"));
    presentation.setReadOnly(true, QStringLiteral("a.md"));
    presentation.raiseFilterFocusRequest();
    presentation.raiseFilterFocusRequest();
    EXPECT_EQ(readOnly.count(), 2);
    EXPECT_EQ(filter.count(), 2);
    EXPECT_EQ(presentation.filterFocusRequest(), 2);
}

TEST_F(Presentation, TopSourceOffset_NotifiesTheObservedCopyOnlyOnChange)
{
    QSignalSpy current(&presentation, &WindowPresentation::currentSourceOffsetChanged);
    for (int step = 0; step < 2; ++step) {
        // The old value must be read before the write, as the sync call compares against it. In
        // the first round it differs from 120 and the observed copy is updated; in the second it
        // is already 120 and nobody is notified.
        const std::optional<qint64> previous = presentation.topSourceOffset;
        presentation.topSourceOffset = 120;
        presentation.syncCurrentSourceOffset(previous);
    }
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(presentation.currentSourceOffset(), 120);
}

struct SplitCase
{
    const char *name;
    double input;
    double expected;
};

class SplitFraction : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitFraction, IsClampedIntoRange)
{
    WindowPresentation presentation;
    presentation.setSplitFraction(GetParam().input);
    EXPECT_DOUBLE_EQ(presentation.splitFraction(), GetParam().expected);
}

// The range is 0.3 to 0.7 with both bounds allowed. NaN compares false with either bound, so
// comparisons alone would not catch it; it ends at 0.5, which is also the initial value.
INSTANTIATE_TEST_SUITE_P(Cases, SplitFraction,
                         testing::Values(SplitCase{"AboveRange", 0.95, 0.7}, SplitCase{"BelowRange", 0.1, 0.3},
                                         SplitCase{"LowerBound", 0.3, 0.3}, SplitCase{"UpperBound", 0.7, 0.7},
                                         SplitCase{"Inside", 0.42, 0.42},
                                         SplitCase{"NotANumber", std::nan(""), 0.5}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Presentation, ClampedSplit_SettlesAtTheBound)
{
    QSignalSpy split(&presentation, &WindowPresentation::splitFractionChanged);
    presentation.setSplitFraction(0.7);
    // Drops the signal from moving 0.5 to 0.7, so that the count below covers just the assignment
    // of 0.9.
    split.clear();
    presentation.setSplitFraction(0.9);
    // Stored, then clamped back: whatever was notified, the value in place is 0.7.
    EXPECT_EQ(presentation.splitFraction(), 0.7);
    // One signal for the change to 0.9 and one for the return to 0.7. Listeners should expect more
    // than one signal for a single call at the bound.
    EXPECT_EQ(split.count(), 2);
}

struct ZoomCase
{
    const char *name;
    double start;
    // True steps in, false steps out.
    bool in;
    double expected;
};

class ZoomSteps : public testing::TestWithParam<ZoomCase>
{
};

TEST_P(ZoomSteps, StepToTheNextLevel)
{
    WindowPresentation presentation;
    // Zoom is not clamped when set directly: the rows starting at 4.0 and 5.0 rely on values above
    // the top step being kept.
    presentation.setZoom(GetParam().start);
    if (GetParam().in)
        presentation.zoomIn();
    else
        presentation.zoomOut();
    EXPECT_DOUBLE_EQ(presentation.zoom(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomSteps,
                         testing::Values(ZoomCase{"InFromActual", 1.0, true, 1.1},
                                         ZoomCase{"InBetweenSteps", 1.05, true, 1.1},
                                         ZoomCase{"InJustBelowStep", 1.0995, true, 1.25},
                                         ZoomCase{"InBetweenTheLastSteps", 2.6, true, 3.0},
                                         ZoomCase{"OutBetweenTheFirstSteps", 0.55, false, 0.5},
                                         ZoomCase{"InAtTop", 3.0, true, 3.0}, ZoomCase{"InAboveTop", 4.0, true, 4.0},
                                         ZoomCase{"OutFromActual", 1.0, false, 0.9},
                                         ZoomCase{"OutAtBottom", 0.5, false, 0.5},
                                         ZoomCase{"OutBetweenSteps", 0.6, false, 0.5},
                                         ZoomCase{"OutFromFarAbove", 5.0, false, 3.0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Two conditions must hold, and the help text names the one that fails. In preview mode the mode
// is the reason; in Markdown at a width of 900 it is the lack of room.
TEST_F(Presentation, SideBySide_IsOnlyAvailableInMarkdownWithRoom)
{
    presentation.setMode(EditorMode::preview);
    EXPECT_FALSE(presentation.isSideBySideAvailable());
    EXPECT_EQ(presentation.sideBySideHelp(), QStringLiteral("Side-by-side preview is available in Markdown"));
    presentation.setMode(EditorMode::markdown);
    EXPECT_TRUE(presentation.isSideBySideAvailable());
    presentation.windowWidth = 900;
    // Writing windowWidth alone is not enough; this call makes the availability follow the new
    // width.
    presentation.updateLayout();
    EXPECT_FALSE(presentation.isSideBySideAvailable());
    EXPECT_EQ(presentation.sideBySideHelp(), QStringLiteral("Widen the window to preview side by side"));
}

// A page is editable when the mode is visual and its id is not marked read-only. No page at all
// counts as editable in visual mode, but Markdown mode turns that off as well.
TEST_F(Presentation, VisualEditability_FollowsModeAndReadOnlyPages)
{
    presentation.setReadOnly(true, QStringLiteral("a.md"));
    EXPECT_TRUE(presentation.isVisualEditable(std::nullopt));
    EXPECT_TRUE(presentation.isVisualEditable(QStringLiteral("b.md")));
    EXPECT_FALSE(presentation.isVisualEditable(QStringLiteral("a.md")));
    presentation.setMode(EditorMode::markdown);
    EXPECT_FALSE(presentation.isVisualEditable(QStringLiteral("b.md")));
    EXPECT_FALSE(presentation.isVisualEditable(std::nullopt));
}

// The outline is kept together with the page it was published for. Asking for another page, or for
// none, gives an empty list, so headings of the previous page do not show up beside a new one.
TEST_F(Presentation, OutlineForPage_BelongsToThePublishedPageOnly)
{
    PageOutline outline;
    outline.entries.append(PageOutline::Entry{1, QStringLiteral("Intro"), QStringLiteral("intro"), 0, {}});
    presentation.publishOutline(outline, QStringLiteral("a.md"));
    EXPECT_EQ(presentation.outlineForPage(QStringLiteral("a.md")).size(), 1);
    EXPECT_TRUE(presentation.outlineForPage(QStringLiteral("b.md")).isEmpty());
    EXPECT_TRUE(presentation.outlineForPage(std::nullopt).isEmpty());
}

// Toggling the palette that is open closes it; toggling a different one switches to it directly,
// without a second call to close the first.
TEST_F(Presentation, PaletteCommands_ToggleAndReplace)
{
    presentation.togglePalette(WindowPresentation::Palette::search);
    EXPECT_EQ(presentation.palette(), WindowPresentation::Palette::search);
    presentation.togglePalette(WindowPresentation::Palette::quickOpen);
    EXPECT_EQ(presentation.palette(), WindowPresentation::Palette::quickOpen);
    presentation.togglePalette(WindowPresentation::Palette::quickOpen);
    EXPECT_FALSE(presentation.palette());
}

TEST_F(Presentation, TwoEqualPageRequests_BothReachTheConsumer)
{
    QSignalSpy requests(&presentation, &WindowPresentation::pageRequestChanged);
    using Kind = WindowPresentation::PageRequest::Kind;
    // The fresh UUID is what makes the second request differ from the first. Kind and page are the
    // same, so without it the two would compare equal, and an equal assignment sends no signal.
    presentation.setPageRequest(WindowPresentation::PageRequest{QUuid::createUuid(), Kind::trash, "a.md"});
    presentation.setPageRequest(WindowPresentation::PageRequest{QUuid::createUuid(), Kind::trash, "a.md"});
    EXPECT_EQ(requests.count(), 2);
}

} // namespace

#include "Tarvel/Window/EditorModeText.h"

namespace {

// Compares the whole text, so a new shortcut or mode name must be changed here too.
TEST(EditorModeText, HelpTextNamesTheModesShortcut)
{
    EXPECT_EQ(editorModeHelpText(EditorMode::visual), QStringLiteral("Visual (Ctrl+1)"));
    EXPECT_EQ(editorModeHelpText(EditorMode::markdown), QStringLiteral("Markdown (Ctrl+2)"));
    EXPECT_EQ(editorModeHelpText(EditorMode::preview), QStringLiteral("Preview (Ctrl+3)"));
}

// The fixture can be used here because an unnamed namespace reopened in the same translation unit
// is the same namespace.
TEST_F(Presentation, VisualEditing_NotifiesOnlyForAnotherContext)
{
    QSignalSpy editing(&presentation, &WindowPresentation::visualEditingChanged);
    // A default context equals the one in place from the start, so this sends nothing. Changing
    // the level to 2 gives the single signal, and repeating it adds none.
    presentation.setVisualEditing(PageEditing::Context{});
    PageEditing::Context heading;
    heading.level = 2;
    presentation.setVisualEditing(heading);
    presentation.setVisualEditing(heading);
    EXPECT_EQ(editing.count(), 1);
}

} // namespace
