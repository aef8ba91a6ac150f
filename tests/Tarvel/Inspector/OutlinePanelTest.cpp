/*
 * Checks moving sections from the outline, first as a calculation on bytes and then through the
 * panel that runs it on an open page. The parameterised test takes entries from one version of a
 * page, applies the edit to another and compares the resulting bytes. The panel tests build a real
 * folder on disk, open a.md and publish its outline by hand. They then take a snapshot with
 * inputs() and hand it back with a row index, so an action refers to the rows as they were drawn.
 * Moves finish later through the event loop, which is why the tests wait for new bytes or a beep.
 */
#include "Flows/FlowsTestSupport.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Inspector/OutlineCollapse.h"
#include "Tarvel/Inspector/OutlinePanel.h"
#include "Tarvel/Inspector/OutlineSectionEdits.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"
#include "Workspace/DocumentationWorkspace.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace Tarvel {
namespace {

using Testing::waitUntil;

// "One" starts at byte 9 and "Two" at byte 22. Cases that insert text above them rely on these
// offsets becoming wrong in the current page.
const QByteArray twoSections = "# Title\n\n## One\n\none\n\n## Two\n\ntwo\n";

// Returns the first entry with exactly this text, or -1. Callers must check for -1 before they
// index the entries.
qsizetype entryNamed(const PageOutline &outline, const QString &text)
{
    for (qsizetype i = 0; i < outline.entries.size(); ++i) {
        if (outline.entries[i].text == text)
            return i;
    }
    return -1;
}

QByteArray applied(const QByteArray &bytes, const std::optional<PageDocument::Replacement> &replacement)
{
    if (!replacement)
        return QByteArray("<none>");
    QByteArray out = bytes;
    // The replacement covers the bytes from start up to but not including end, while
    // QByteArray::replace takes a position and a length.
    out.replace(replacement->start, replacement->end - replacement->start, replacement->bytes);
    return out;
}

// The outline the list showed (`shown`) may be older than the page (`current`).
struct EditCase
{
    const char *name;
    QByteArray shown;
    QByteArray current;
    // Heading text, looked up in the outline of `shown` and not in that of `current`.
    QString moved;
    std::optional<QString> before; // move before this heading; none: to the end
    int step = 0;                  // a step instead of a move when not 0
    QByteArray expected;           // "<none>" when the edit yields nothing
};

// Failure messages then show the case's name and not the bytes of the struct.
void PrintTo(const EditCase &c, std::ostream *out)
{
    *out << c.name;
}

class OutlineSectionEditsTest : public ::testing::TestWithParam<EditCase>
{
};

TEST_P(OutlineSectionEditsTest, AppliesToTheHeadingsAsTheyStandInTheCurrentBytes)
{
    const EditCase &c = GetParam();
    // Entries come from the shown bytes, while the edit below gets the current ones. The edit
    // therefore has to find the headings again and cannot trust the offsets stored in the entries.
    const PageOutline shown{MarkdownDocument(c.shown, false)};
    const qsizetype moved = entryNamed(shown, c.moved);
    ASSERT_GE(moved, 0);
    std::optional<PageDocument::Replacement> replacement;
    if (c.step != 0) {
        replacement = OutlineSectionEdits::step(shown.entries[moved], c.step, c.current);
    } else {
        // Stays empty when the case names no heading to move before, which asks for a move to the
        // end.
        std::optional<PageOutline::Entry> target;
        if (c.before) {
            const qsizetype index = entryNamed(shown, *c.before);
            ASSERT_GE(index, 0);
            target = shown.entries[index];
        }
        replacement = OutlineSectionEdits::move(shown.entries[moved], target, c.current);
    }
    EXPECT_EQ(applied(c.current, replacement), c.expected);
}

// In the first shifted case 24 bytes were typed above the headings, so "Two" went from byte 22 to
// 46, and its old offset now lies inside the new paragraph. In the CRLF case A owned the blank
// line that followed it. After the move that blank line separates B from A, and the page still
// ends with a single line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutlineSectionEditsTest,
    ::testing::Values(
        EditCase{"drop_on_an_up_to_date_outline", twoSections, twoSections, "Two", "One", 0,
                 "# Title\n\n## Two\n\ntwo\n\n## One\n\none\n"},
        // Typing above the headings shifted them; the shown offsets point into the
        // middle of a line of the current page.
        EditCase{"drop_after_typing_above_the_headings", twoSections,
                 "# Title\n\nA new first paragraph.\n\n## One\n\none\n\n## Two\n\ntwo\n", "Two", "One", 0,
                 "# Title\n\nA new first paragraph.\n\n## Two\n\ntwo\n\n## One\n\none\n"},
        EditCase{"step_down_after_typing_above_the_headings", twoSections,
                 "# Title\n\nMore.\n\n## One\n\none\n\n## Two\n\ntwo\n", "One", std::nullopt, +1,
                 "# Title\n\nMore.\n\n## Two\n\ntwo\n\n## One\n\none\n"},
        EditCase{"a_heading_renamed_since_is_not_moved", twoSections, "# Title\n\n## Uno\n\none\n\n## Two\n\ntwo\n",
                 "One", std::nullopt, 0, "<none>"},
        EditCase{"a_step_up_onto_the_parent_heading_is_refused", "# Title\n\n## One\n\n### Inner\n\nx\n",
                 "# Title\n\n## One\n\n### Inner\n\nx\n", "Inner", std::nullopt, -1, "<none>"},
        EditCase{"crlf_page_to_the_end_keeps_its_line_break", "# T\r\n\r\n## A\r\n\r\na\r\n\r\n## B\r\n\r\nb\r\n",
                 "# T\r\n\r\n## A\r\n\r\na\r\n\r\n## B\r\n\r\nb\r\n", "A", std::nullopt, 0,
                 "# T\r\n\r\n## B\r\n\r\nb\r\n\r\n## A\r\n\r\na\r\n"}),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

// Puts a panel on a real open folder without any window. Navigation and presentation are plain
// members, so a test can play the part of the window by setting them directly.
class OutlinePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because the futures and events used below need an application object.
        Testing::ensureApplication();
        ASSERT_TRUE(root.isValid());
        FlowsTest::writeFile(root.filePath(QStringLiteral("README.md")), "# Home\n");
        FlowsTest::writeFile(root.filePath(QStringLiteral("a.md")),
                             "# A\n\n## One\n\none\n\n### Inner\n\ninner\n\n## Two\n\ntwo\n");
        auto workspace = std::make_shared<DocumentationWorkspace>(QUrl::fromLocalFile(root.path()),
                                                                  TreeScanner::Options{}, 80ms);
        QFuture<TreeScanner::ScanResult> scan = workspace->scan();
        // The scan must be finished before its tree is taken from the result for OpenFolder.
        ASSERT_TRUE(Testing::waitFor(scan));
        folder = std::make_unique<OpenFolder>(DocumentationID{QUuid::createUuid()}, QUrl::fromLocalFile(root.path()),
                                              workspace, std::get<DocumentationTree>(scan.result()), false);
        panel = std::make_unique<OutlinePanel>(*folder, &navigation, &presentation, collapse);
        // Replaces the audible beep with a counter, so a test can tell a move that failed from one
        // that was silently refused.
        panel->beep = [this] { ++beeps; };
        // Selects a.md first: the panel reports an outline only for the selected page, and the
        // outline published below belongs to a.md.
        navigation.select(QStringLiteral("a.md"));
        QFuture<std::shared_ptr<PageDocument>> open =
            folder->documents().open(QStringLiteral("a.md"), QUrl::fromLocalFile(root.filePath(QStringLiteral("a.md"))));
        ASSERT_TRUE(Testing::waitFor(open));
        document = open.result();
        ASSERT_TRUE(document);
        // Parses the document's own bytes, so the outline starts out level with the page. Its
        // entries are 0 "A", 1 "One", 2 "Inner" and 3 "Two", the indexes used in the tests.
        presentation.publishOutline(PageOutline(MarkdownDocument(document->bytes(), false)), QStringLiteral("a.md"));
    }

    void TearDown() override
    {
        // The panel goes before the folder it was built on. The events are drained last, while the
        // navigation, presentation and collapse members still exist.
        panel.reset();
        document.reset();
        folder.reset();
        Testing::drainEvents();
    }

    QTemporaryDir root;
    WindowNavigation navigation;
    WindowPresentation presentation;
    // Has no file path, so the tests look at its content through its own methods and not on disk.
    OutlineCollapse collapse{std::nullopt};
    std::unique_ptr<OpenFolder> folder;
    std::unique_ptr<OutlinePanel> panel;
    std::shared_ptr<PageDocument> document;
    int beeps = 0;
};

TEST_F(OutlinePanelTest, ADropMovesTheSectionAsOneUndoStepAndUndoBringsItBack)
{
    const QByteArray before = document->bytes();
    // The row numbers passed to the panel count within this snapshot, so both have to travel
    // together.
    const OutlinePanel::Inputs drawn = panel->inputs();
    ASSERT_TRUE(drawn.canMoveSections);
    ASSERT_EQ(drawn.outline.entries.size(), 4);
    panel->moveSection(drawn, 3, 1); // "Two" before "One"
    // The move is not done when moveSection returns, so the test waits for the bytes to differ
    // before it compares them.
    ASSERT_TRUE(waitUntil([&] { return document->bytes() != before; }));
    // "Inner" stays behind "One" because a section reaches to the next heading of its own or a
    // higher level.
    EXPECT_EQ(document->bytes(), QByteArray("# A\n\n## Two\n\ntwo\n\n## One\n\none\n\n### Inner\n\ninner\n"));
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Move Section"));
    document->undo();
    EXPECT_EQ(document->bytes(), before);
    // One undo restored the page and nothing is left to undo, so the removal and the insertion
    // were recorded as a single step.
    EXPECT_FALSE(document->undoManager().canUndo());
    EXPECT_EQ(beeps, 0);
}

TEST_F(OutlinePanelTest, AnImpossibleMoveBeepsAndARefusedOneIsSilent)
{
    const QByteArray before = document->bytes();
    // "Inner" has no sibling above it: its previous neighbour is its parent.
    panel->stepSection(panel->inputs(), 2, -1);
    // Waiting for the beep also makes sure the attempt has ended before the bytes are checked.
    ASSERT_TRUE(waitUntil([&] { return beeps == 1; }));
    EXPECT_EQ(document->bytes(), before);
    EXPECT_FALSE(document->undoManager().canUndo());

    // Outside the visual mode, and on a read-only page, no move is offered or made.
    for (auto refuse : {+[](WindowPresentation &p) { p.setMode(EditorMode::markdown); },
                        +[](WindowPresentation &p) { p.setReadOnly(true, QStringLiteral("a.md")); }}) {
        refuse(presentation);
        EXPECT_FALSE(panel->inputs().canMoveSections);
        panel->moveSection(panel->inputs(), 3, 1);
        // Gives a move that was started by mistake the chance to run; without this the unchanged
        // bytes would prove little.
        Testing::drainEvents();
        EXPECT_EQ(document->bytes(), before);
        // The count is still 1 from the impossible step above, so the refusal added no beep.
        EXPECT_EQ(beeps, 1);
        // Both settings are put back, so the second round tests the read-only page in visual mode
        // and not both reasons together.
        presentation.setMode(EditorMode::visual);
        presentation.setReadOnly(false, QStringLiteral("a.md"));
    }
}

TEST_F(OutlinePanelTest, JumpsCollapsesAndReadsOnlyTheSelectedPagesState)
{
    // The scroll position of the page before the jump. It has to turn up in the history entry
    // below, so that going back can return to the same place.
    presentation.topSourceOffset = 7;
    const OutlinePanel::Inputs drawn = panel->inputs();
    panel->jumpToEntry(drawn, 3);
    ASSERT_TRUE(navigation.jumpRequest());
    // The anchor is the heading's slug, "two", and not its text "Two".
    EXPECT_EQ(navigation.jumpRequest()->anchor, QStringLiteral("two"));
    EXPECT_EQ(navigation.jumpRequest()->sourceOffset, drawn.outline.entries[3].byteOffset);
    EXPECT_EQ(navigation.backStack().last(), (WindowNavigation::HistoryEntry{QStringLiteral("a.md"), 7}));
    EXPECT_EQ(panel->inputs().jump, navigation.jumpRequest());

    panel->toggleCollapse(drawn, 1, false);
    // The panel stores the slug under the folder's path and the selected page, the same key that
    // inputs() reads from.
    EXPECT_EQ(collapse.collapsed(root.path(), QStringLiteral("a.md")), QSet<QString>{QStringLiteral("one")});
    EXPECT_EQ(panel->inputs().collapsed, QSet<QString>{QStringLiteral("one")});

    // The current heading is the last one that starts at or before the offset. "Inner" starts at
    // byte 18, so 18 gives entry 2, while 17 still belongs to "One" and gives entry 1. Without an
    // offset there is no current heading.
    presentation.setCurrentSourceOffset(drawn.outline.entries[2].byteOffset);
    EXPECT_EQ(panel->inputs().current, 2);
    presentation.setCurrentSourceOffset(drawn.outline.entries[2].byteOffset - 1);
    EXPECT_EQ(panel->inputs().current, 1);
    presentation.setCurrentSourceOffset(std::nullopt);
    EXPECT_EQ(panel->inputs().current, std::nullopt);

    // Another page: none of a.md's outline, collapsed headings or jump.
    navigation.select(QStringLiteral("README.md"));
    // Nothing was cleared: the presentation still holds the outline of a.md and the store its
    // collapsed heading. They are left out because they belong to another page.
    const OutlinePanel::Inputs other = panel->inputs();
    EXPECT_TRUE(other.outline.isEmpty());
    EXPECT_TRUE(other.collapsed.isEmpty());
    EXPECT_EQ(other.jump, std::nullopt);
    // A request drawn for no page changes nothing.
    navigation.select(std::nullopt);
    panel->toggleCollapse(panel->inputs(), 0, false);
    // Counts folders, not pages. The one left holds a.md's entry from the toggle above.
    EXPECT_EQ(collapse.pagesByFolder().size(), 1);
}

} // namespace
} // namespace Tarvel
