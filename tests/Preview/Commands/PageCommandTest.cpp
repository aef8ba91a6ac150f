/*
 * Checks the menu commands that rewrite a page. A helper shows a page in an edit cycle and gathers
 * the input a command needs; the command returns an outcome without touching the page, and
 * performing that outcome through the cycle writes the host's bytes and reports the edit. The
 * outcome's tag tells a change of either kind from a silent pass and from a refusal. Callout
 * actions are checked on the outcome alone, and a last test covers the report of the editing
 * context.
 */
#include "Preview/Commands/PageCommand.h"

#include "Preview/PageText/PageText.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/Session/PageEditCycle.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
using Tag = EditOutcome::Tag;

// A cycle showing the host's page, with the edit style of its bytes.
struct Shown
{
    explicit Shown(const QByteArray &bytes) : host(bytes), cycle(&host)
    {
        // Style and shown page come from one snapshot, so source positions worked out from the
        // style fit the text on show.
        const auto snapshot = host.renderCurrent();
        cycle.setEditStyle(snapshot->editStyle);
        cycle.show(snapshot, PageStyle{}, false);
    }
    // The offset counts from the start of the needle's first match. If the needle is not found,
    // ASSERT leaves this helper but not the calling test, and the selection stays as it was.
    void select(const QString &needle, qsizetype offset, qsizetype length = 0)
    {
        const qsizetype index = cycle.text().string().indexOf(needle);
        ASSERT_GE(index, 0) << needle.toStdString();
        cycle.setSelection({index + offset, length});
    }
    // Gathered from the cycle and the host at the time of the call, so it has to be made after the
    // selection is set and again after an edit.
    PageCommandInput input(bool editable = true) const
    {
        return {cycle.text(), cycle.selection(), host.bytes, cycle.editStyle(), editable};
    }

    // Declared before the cycle, which is built with its address: members are constructed in this
    // order and destroyed in reverse, so the host is there for the cycle's whole life.
    MemoryPageHost host;
    PageEditCycle cycle;
};

struct CommandCase
{
    const char *name;
    QByteArray page;
    QString near; // the caret goes to offset characters after this text starts
    qsizetype offset;
    qsizetype length;
    PageCommand command;
    QByteArray pageAfter; // empty: the command refuses or does nothing
    QString actionName;
    // Inline styles and changes between paragraph and heading come back as change and have to say
    // so in their case; the default suits the commands that rebuild blocks.
    Tag tag = Tag::structural;
};

void PrintTo(const CommandCase &row, std::ostream *out)
{
    *out << row.name;
}

class PageCommands : public testing::TestWithParam<CommandCase>
{
};

TEST_P(PageCommands, WriteThePageAsOneNamedStep)
{
    const CommandCase &row = GetParam();
    Shown page(row.page);
    page.select(row.near, row.offset, row.length);
    const EditOutcome outcome = pageCommandOutcome(row.command, page.input());
    // An empty pageAfter stands for both a silent pass and a refusal, so the tag is what tells the
    // two apart.
    ASSERT_EQ(int(outcome.tag), int(row.tag));
    if (row.pageAfter.isEmpty()) {
        // An outcome with nothing to do must leave no trace: perform returns false, the host gets
        // no report and the bytes stay the same.
        EXPECT_FALSE(page.cycle.perform(outcome));
        EXPECT_TRUE(page.host.reported.isEmpty());
        EXPECT_EQ(page.host.bytes, row.page);
        return;
    }
    ASSERT_TRUE(page.cycle.perform(outcome));
    EXPECT_EQ(page.host.bytes, row.pageAfter);
    // One report for the whole command, even where it writes in two places, as a footnote does
    // with its mark and its note.
    ASSERT_EQ(page.host.reported.size(), 1);
    EXPECT_EQ(page.host.reported.front().actionName, row.actionName);
}

// With just a caret, bold takes the whole word around it: offset 2 in "Hello" gives **Hello**.
// Moving a numbered item swaps the texts and leaves the numbers in place, so "1. one, 2. two"
// becomes "1. two, 2. one". A section moves with its heading even when the caret is in its text.
// Inserted blocks go after the block with the caret and do not split it. A command that would
// change nothing passes silently, while one that can't apply is refused, such as a heading in
// code.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageCommands,
    testing::Values(
        CommandCase{"BoldStylesTheWordAtTheCaret", "Intro\n\nHello world\n", "Hello", 2, 0, PageCommand::bold,
                    "Intro\n\n**Hello** world\n", "Bold", Tag::change},
        CommandCase{"ItalicOverASelection", "Hello world\n", "world", 0, 5, PageCommand::italic,
                    "Hello *world*\n", "Italic", Tag::change},
        CommandCase{"HeadingTwoOnAParagraph", "Intro\n\nHello\n", "Hello", 1, 0, PageCommand::heading2,
                    "Intro\n\n## Hello\n", "Heading 2", Tag::change},
        CommandCase{"ParagraphOnAHeading", "Intro\n\n### Hello\n", "Hello", 1, 0, PageCommand::paragraph,
                    "Intro\n\nHello\n", "Paragraph", Tag::change},
        CommandCase{"HeadingAtItsOwnLevelIsSilent", "Intro\n\n## Hello\n", "Hello", 1, 0, PageCommand::heading2, {},
                    {}, Tag::passed},
        CommandCase{"HeadingInCodeBeeps", "```\ncode\n```\n", "code", 1, 0, PageCommand::heading2, {}, {},
                    Tag::refused},
        CommandCase{"BulletedListFromAParagraph", "one\n", "one", 1, 0, PageCommand::bulletedList, "- one\n",
                    "Bulleted List"},
        CommandCase{"BulletedListBackToParagraph", "- one\n", "one", 1, 0, PageCommand::bulletedList, "one\n",
                    "Bulleted List"},
        CommandCase{"TaskToggleChecksTheBox", "- [ ] one\n", "one", 1, 0, PageCommand::toggleTask, "- [x] one\n",
                    "Toggle Task"},
        CommandCase{"TaskToggleOutsideAListBeeps", "one\n", "one", 1, 0, PageCommand::toggleTask, {}, {},
                    Tag::refused},
        CommandCase{"NumberedItemMovesDownKeepingTheNumbers", "1. one\n2. two\n", "one", 1, 0,
                    PageCommand::moveBlockDown, "1. two\n2. one\n", "Move Block"},
        CommandCase{"ParagraphMovesUp", "first\n\nsecond\n", "second", 0, 0, PageCommand::moveBlockUp,
                    "second\n\nfirst\n", "Move Block"},
        CommandCase{"FirstBlockCannotMoveUp", "first\n\nsecond\n", "first", 0, 0, PageCommand::moveBlockUp, {}, {},
                    Tag::refused},
        CommandCase{"SectionMovesDownWithItsText", "## A\n\na\n\n## B\n\nb\n", "a", 0, 0,
                    PageCommand::moveSectionDown, "## B\n\nb\n\n## A\n\na\n", "Move Section"},
        CommandCase{"QuoteInsertedAfterTheBlock", "one\n", "one", 1, 0, PageCommand::warningCallout,
                    "one\n\n> [!WARNING]\n", "Warning Callout"},
        CommandCase{"FootnoteAfterTheSelection", "Hello world\n", "Hello", 0, 5, PageCommand::footnote,
                    "Hello[^1] world\n\n[^1]: \n", "Insert Footnote"},
        CommandCase{"ParagraphBecomesCode", "one\n\ntwo\n", "two", 1, 0, PageCommand::codeBlock,
                    "one\n\n```\ntwo\n```\n", "Code Block"},
        CommandCase{"CodeBlockInCodeIsSilent", "```\ncode\n```\n", "code", 1, 0, PageCommand::codeBlock, {}, {},
                    Tag::passed},
        CommandCase{"ParagraphInCodeMakesAParagraph", "```\ncode\n```\n", "code", 1, 0, PageCommand::paragraph,
                    "code\n", "Paragraph"},
        CommandCase{"InsertCodeBlockAfterTheBlock", "one\n", "one", 1, 0, PageCommand::insertCodeBlock,
                    "one\n\n```\n```\n", "Code Block"},
        CommandCase{"InsertFormulaWithItsSample", "one\n", "one", 1, 0, PageCommand::formula,
                    "one\n\n```math\n\\int_0^1 x^2\\,dx = \\frac{1}{3}\n```\n", "Insert Diagram"}),
    [](const testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

TEST(PageCommands, ReadOnlyPageIgnoresFormatsAndBeepsForInserts)
{
    Shown page("one\n");
    page.select(QStringLiteral("one"), 1);
    // On a read-only page the two formatting commands pass without effect, while inserting a
    // divider or moving a block is refused. The tag is the difference between silence and a beep.
    EXPECT_EQ(pageCommandOutcome(PageCommand::taskList, page.input(false)).tag, Tag::passed);
    EXPECT_EQ(pageCommandOutcome(PageCommand::bold, page.input(false)).tag, Tag::passed);
    EXPECT_EQ(pageCommandOutcome(PageCommand::divider, page.input(false)).tag, Tag::refused);
    EXPECT_EQ(pageCommandOutcome(PageCommand::moveBlockDown, page.input(false)).tag, Tag::refused);
}

TEST(PageCommands, FootnoteInAnEmptyNewParagraphIsABlockOfItsOwn)
{
    Shown page("Intro\n\none\n");
    page.select(QStringLiteral("one"), 3);
    // Return at the end of "one" opens a paragraph in the shown text without writing it to the
    // source, so the command starts from a caret whose paragraph the bytes do not hold yet.
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForKey(PageEditCycle::Key::newline)));
    ASSERT_EQ(page.host.bytes, "Intro\n\none\n"); // the new paragraph is shown only
    const EditOutcome outcome = pageCommandOutcome(PageCommand::footnote, page.input());
    ASSERT_EQ(outcome.tag, Tag::structural);
    EXPECT_EQ(outcome.structural.bytes, "Intro\n\none\n\n[^1]\n\n[^1]: \n");
    EXPECT_EQ(outcome.structural.caret, 16);
    EXPECT_EQ(outcome.structural.actionName, QStringLiteral("Insert Footnote"));
}

TEST(CalloutTitleControls, TypeChangeMovesALaterCaretByTheLengthDifference)
{
    Shown page("> [!NOTE]\n> Text here\n");
    page.select(QStringLiteral("Text here"), 5);
    // The title is searched for as "Note", the way it is shown, and not as the [!NOTE] of the
    // source.
    const qsizetype title = page.cycle.text().string().indexOf(QStringLiteral("Note"));
    ASSERT_GE(title, 0);
    ASSERT_EQ(calloutTypeAt(page.cycle.text(), title), MarkdownBlock::AlertType::note);
    const EditOutcome outcome =
        calloutOutcome(CalloutAction::changeType, title, MarkdownBlock::AlertType::caution, page.input());
    ASSERT_EQ(outcome.tag, Tag::structural);
    EXPECT_EQ(outcome.structural.bytes, "> [!CAUTION]\n> Text here\n");
    // The old place in the source is 12 for "> [!NOTE]" with its break and the next quote mark,
    // plus 5 for "Text ". CAUTION is 3 letters longer than NOTE, so the caret moves from 17 to 20
    // and stays before "here".
    EXPECT_EQ(outcome.structural.caret, 12 + 5 + 3);
    EXPECT_EQ(outcome.structural.actionName, QStringLiteral("Caution"));

    // The same type changes nothing.
    EXPECT_EQ(calloutOutcome(CalloutAction::changeType, title, MarkdownBlock::AlertType::note, page.input()).tag,
              Tag::passed);
}

TEST(CalloutTitleControls, RemoveStyleKeepsTheTextAndDeleteTakesIt)
{
    Shown page("Before\n\n> [!TIP]\n> one\n> two\n\nAfter\n");
    const qsizetype title = page.cycle.text().string().indexOf(QStringLiteral("Tip"));
    ASSERT_GE(title, 0);
    // The selection is put outside the callout on purpose: the actions find their callout by the
    // title position passed in, not by the caret.
    page.select(QStringLiteral("Before"), 0);
    const EditOutcome removed =
        calloutOutcome(CalloutAction::removeStyle, title, MarkdownBlock::AlertType::tip, page.input());
    ASSERT_EQ(removed.tag, Tag::structural);
    // The marker line goes and the quote marks are taken off the other two lines, which stay as
    // one paragraph.
    EXPECT_EQ(removed.structural.bytes, "Before\n\none\ntwo\n\nAfter\n");
    EXPECT_EQ(removed.structural.actionName, QStringLiteral("Remove Callout Style"));
    // Works on the same page as the removal above, since that outcome was never performed.
    const EditOutcome deleted =
        calloutOutcome(CalloutAction::deleteCallout, title, MarkdownBlock::AlertType::tip, page.input());
    ASSERT_EQ(deleted.tag, Tag::structural);
    // The blank line on one side goes with the callout, so a single one is left between the
    // paragraphs.
    EXPECT_EQ(deleted.structural.bytes, "Before\n\nAfter\n");
    EXPECT_EQ(deleted.structural.actionName, QStringLiteral("Delete Callout"));
}

TEST(EditingContextReport, ReportsOnlyChanges)
{
    EditingContextReport report;
    PageEditing::Context context;
    // The first update counts as a change even though the context still has its default values,
    // because nothing was reported before it. After that an equal context gives false, and
    // changing one field gives true once.
    EXPECT_TRUE(report.update(context));
    EXPECT_FALSE(report.update(context));
    context.hasSelection = true;
    EXPECT_TRUE(report.update(context));
    EXPECT_FALSE(report.update(context));
}

} // namespace
} // namespace Tarvel
