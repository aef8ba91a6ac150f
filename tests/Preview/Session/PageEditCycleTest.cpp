/*
 * Drives an edit cycle over an in-memory host and holds it to one measure: after an edit, the
 * shown text must be what a fresh render of the host's bytes gives. A test places the caret, asks
 * the cycle for the outcome of a key or of typed text and performs it, or commits a ready-made new
 * source. Typing changes the shown text in place and asks the host for no render; a structural
 * edit has the host render, normally starting from the render before it. Comparison helpers come
 * first, then tables of edits, tests of single promises and a seeded random run.
 */
#include "Preview/Session/PageEditCycle.h"

#include "PageTextComparison.h"
#include "Preview/Editing/BlockMoves.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/Session/PageHost.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
using Key = PageEditCycle::Key;
namespace A = PageAttribute;

// A cycle showing the host's page, with the edit style of its bytes.
struct Shown
{
    // The host's renders count is still 0 after this, since renderCurrent is not counted, so a
    // test can check it without allowing for the first show.
    explicit Shown(const QByteArray &bytes) : host(bytes), cycle(&host)
    {
        const auto snapshot = host.renderCurrent();
        cycle.setEditStyle(snapshot->editStyle);
        cycle.show(snapshot, PageStyle{}, false);
    }
    // The first occurrence in the shown text counts, with offsets in characters of that text and
    // not in bytes. A needle that is not found fails the test but leaves only this function, as
    // ASSERT does in a helper; the selection then stays where it was.
    void caretAt(const QString &needle, qsizetype offset = 0)
    {
        const qsizetype index = cycle.text().string().indexOf(needle);
        ASSERT_GE(index, 0) << needle.toStdString();
        cycle.setSelection({index + offset, 0});
    }
    // What a fresh render of the host's bytes shows.
    QString rendered() { return host.renderCurrent()->pageText.string.string(); }

    MemoryPageHost host;
    PageEditCycle cycle;
};

// The render the host last made through the cycle, against a whole render of the
// same bytes: blocks, page text with its boxes, links, tasks and edit style.
void expectWholeRender(const MemoryPageHost &host, const std::string &trace = {})
{
    ASSERT_TRUE(host.lastRender);
    const PageSnapshot &made = *host.lastRender;
    // Rendered from the snapshot's own bytes and revision, not the host's present ones, which
    // typing may have moved on since. No previous render is passed, so nothing can be carried
    // over.
    const auto whole = PageSnapshot::render(made.bytes, made.revision, host.settings);
    EXPECT_EQ(made.blocks, whole->blocks) << trace;
    std::string why;
    EXPECT_TRUE(Testing::TextComparison().equal(made.pageText.string, whole->pageText.string, why)) << why << trace;
    EXPECT_EQ(made.pageText.links, whole->pageText.links) << trace;
    EXPECT_EQ(made.pageText.tasks, whole->pageText.tasks) << trace;
    EXPECT_EQ(made.textCheckpoints, whole->textCheckpoints) << trace;
    EXPECT_EQ(made.editStyle, whole->editStyle) << trace;
    EXPECT_TRUE(made.houseStyle == whole->houseStyle) << trace;
    if (made.textChange) {
        // Outside the changed characters the text is the previous render's.
        ASSERT_TRUE(host.lastPrevious) << trace;
        ASSERT_EQ(made.textChange->from, host.lastPrevious.get()) << trace;
        const QString &now = made.pageText.string.string();
        const QString &before = host.lastPrevious->pageText.string.string();
        const auto &change = *made.textChange;
        // changedStart holds for both texts, changedEnd counts in the new one and
        // previousChangedEnd in the old. If "aXb" became "aYYb" with 1, 3 and 2, left(1) gives "a"
        // on both sides, and mid(3) of the new and mid(2) of the old both give "b".
        ASSERT_LE(change.changedStart, change.changedEnd) << trace;
        ASSERT_LE(change.changedStart, change.previousChangedEnd) << trace;
        EXPECT_EQ(now.left(change.changedStart), before.left(change.changedStart)) << trace;
        EXPECT_EQ(now.mid(change.changedEnd), before.mid(change.previousChangedEnd)) << trace;
    }
}

struct EditCase
{
    const char *name;
    QByteArray page;
    QString caretAfter; // the caret goes after the first occurrence of this text
    std::optional<Key> key; // else typed is typed
    QString typed;
    ByteReplacement reported;
    QByteArray pageAfter;
};

void PrintTo(const EditCase &row, std::ostream *out)
{
    *out << row.name;
}

class EditCycleEdits : public testing::TestWithParam<EditCase>
{
};

TEST_P(EditCycleEdits, ReportsItsByteRangeAndShowsWhatARenderShows)
{
    const EditCase &row = GetParam();
    Shown page(row.page);
    page.caretAt(row.caretAfter, row.caretAfter.size());
    const EditOutcome outcome = row.key ? page.cycle.ruleForKey(*row.key) : page.cycle.ruleForText(row.typed);
    ASSERT_TRUE(page.cycle.perform(outcome));
    ASSERT_EQ(page.host.reported.size(), 1);
    EXPECT_EQ(page.host.reported.front().replacement, row.reported);
    EXPECT_EQ(page.host.bytes, row.pageAfter);
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
    EXPECT_EQ(page.cycle.editedRevision(), page.host.currentRevision);
    // A typing outcome makes no render through the host, so lastRender would be null there and the
    // helper would fail.
    if (outcome.tag == EditOutcome::Tag::structural)
        expectWholeRender(page.host);
}

// A change within a paragraph or heading is reported here as its whole text without the marker:
// "Title" in "# Title" is bytes 2 to 7. A Return in a list is reported as a bare insertion: at 12
// behind the two items of 6 bytes each, and at 5 between "one" and "two" of "- onetwo". Paragraphs
// lie one line break apart in the shown text though two in the source, which is why the join case
// finds its caret after "one" and a single break.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditCycleEdits,
    testing::Values(
        EditCase{"TypingInParagraph", "Hello world\n", "Hello", std::nullopt, ",", {{0, 11}, "Hello, world"},
                 "Hello, world\n"},
        EditCase{"TypingInHeading", "# Title\n\nBody\n", "Tit", std::nullopt, "x", {{2, 7}, "Titxle"},
                 "# Titxle\n\nBody\n"},
        EditCase{"BackspaceInParagraph", "one\n\ntwo\n", "tw", Key::backspace, {}, {{5, 8}, "to"}, "one\n\nto\n"},
        EditCase{"ReturnSplitsParagraph", "alpha beta\n", "alpha", Key::newline, {}, {{0, 10}, "alpha \n\nbeta"},
                 "alpha \n\nbeta\n"},
        EditCase{"ReturnAtEndOfListItemAddsItem", "- one\n- two\n\nAfter\n", "two", Key::newline, {},
                 {{12, 12}, "- \n"}, "- one\n- two\n- \n\nAfter\n"},
        EditCase{"ReturnInsideListItemSplitsIt", "- onetwo\n", "one", Key::newline, {}, {{5, 5}, "\n- "},
                 "- one\n- two\n"},
        EditCase{"BackspaceJoinsParagraphs", "one\n\ntwo\n", "one\n", Key::backspace, {}, {{0, 8}, "onetwo"},
                 "onetwo\n"}),
    [](const testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

// Every page offset the render blocks hold, where they stand now: text containers,
// task markers, the offsets of the blocks.
void collectOffsets(const QList<InlineRun> &runs, QList<ByteRange> &out)
{
    for (const InlineRun &run : runs) {
        if (run.container)
            out << run.container->byteRange << run.container->blockRange;
    }
}

// Walks a block and what is nested in it in a fixed order, so two results can be compared entry by
// entry and a range that is missing, extra or off by one shows. titleLineValue is read only behind
// its tag; the other accessors are called on every kind and are relied on to add nothing where the
// kind has no such part.
void collectOffsets(const RenderBlock::Kind &kind, QList<ByteRange> &out)
{
    collectOffsets(kind.runs(), out);
    if (kind.is(RenderBlock::Kind::Tag::titleLine))
        out << kind.titleLineValue().container.byteRange << kind.titleLineValue().container.blockRange;
    if (const auto &editable = kind.editable().container)
        out << editable->byteRange << editable->blockRange;
    for (const RenderBlock::ListItem &item : kind.items()) {
        if (item.taskMarker)
            out << *item.taskMarker;
        if (item.emptyContainer)
            out << item.emptyContainer->byteRange << item.emptyContainer->blockRange;
        for (const RenderBlock::Kind &child : item.content)
            collectOffsets(child, out);
    }
    for (const RenderBlock::Kind &child : kind.content())
        collectOffsets(child, out);
    for (const auto &cell : kind.tableValue().header)
        collectOffsets(cell, out);
    for (const auto &row : kind.tableValue().rows) {
        for (const auto &cell : row)
            collectOffsets(cell, out);
    }
}

QList<ByteRange> offsetsOf(const QList<RenderBlock> &blocks)
{
    QList<ByteRange> out;
    for (const RenderBlock &block : blocks) {
        // A block without a source offset gives -1 rather than nothing, so that the list keeps an
        // entry for it and the later ones stay lined up. The offset is stored as an empty range to
        // share the list's type.
        const qint64 at = block.sourceOffset.value_or(-1);
        out << ByteRange{at, at};
        collectOffsets(block.placedKind(), out);
    }
    return out;
}

// The byte ranges of a text's containers by the characters they start at.
QList<std::tuple<qsizetype, ByteRange, ByteRange>> containersOf(const AttributedText &text)
{
    QList<std::tuple<qsizetype, ByteRange, ByteRange>> all;
    for (const auto &span : text.spans(A::container)) {
        if (auto box = text.object<TextContainerBox>(A::container, span.start))
            all.append({span.start, box->byteRange(), box->blockRange()});
    }
    return all;
}

// What a render shows and where, as values.
struct RenderRecord
{
    // None of these fields points to a shared box, or a later shift would change the record
    // together with the render it is meant to check.
    QString text;
    QList<ByteRange> offsets;
    QList<std::tuple<qsizetype, ByteRange, ByteRange>> containers;
    QList<ByteRange> tasks;
    friend bool operator==(const RenderRecord &, const RenderRecord &) = default;
};

RenderRecord recordOf(const QList<RenderBlock> &blocks, const PageText &text)
{
    return {text.string.string(), offsetsOf(blocks), containersOf(text.string), text.tasks};
}

struct SequenceStep
{
    // The kinds differ in where at is searched: key, type and deleteTo look in the shown text,
    // move and replaceSource in the bytes, markers included. That is why a table is moved by "| a
    // |" while a list item is typed into by its bare words.
    enum class Tag { key, type, move, deleteTo, replaceSource };
    Tag tag = Tag::key;
    QString at; // the caret goes after this text of the shown page (empty: stays); move: the block's source
    Key key = Key::newline;
    QString text; // type: typed; deleteTo: the selection ends after this text; replaceSource: what at becomes
    int direction = 1;
};

SequenceStep keyAt(QString at, Key key) { return {SequenceStep::Tag::key, std::move(at), key, {}, 1}; }
SequenceStep typeAt(QString at, QString typed) { return {SequenceStep::Tag::type, std::move(at), Key::newline, std::move(typed), 1}; }
SequenceStep moveBlock(QString at, int direction) { return {SequenceStep::Tag::move, std::move(at), Key::newline, {}, direction}; }
SequenceStep deleteFromTo(QString at, QString to) { return {SequenceStep::Tag::deleteTo, std::move(at), Key::backspace, std::move(to), 1}; }
// A whole new source, as a rule hands it to the cycle: the first at in the bytes becomes to.
SequenceStep replaceSource(QString at, QString to) { return {SequenceStep::Tag::replaceSource, std::move(at), Key::newline, std::move(to), 1}; }

struct SequenceCase
{
    const char *name;
    QByteArray page;
    QList<SequenceStep> steps;
    QByteArray pageAfter;
};

void PrintTo(const SequenceCase &row, std::ostream *out)
{
    *out << row.name;
}

class EditCycleSequences : public testing::TestWithParam<SequenceCase>
{
};

// Structural edits one after another, each rendered from the render before it, with
// typing between them: every render equals a whole render of its bytes (blocks,
// page offsets, page text and its containers), the shown text's containers are a
// whole render's, and no render, nor a copy of it, sees the offsets move when later
// edits shift the blocks it shares with them.
TEST_P(EditCycleSequences, EveryRenderEqualsAWholeRenderAndEarlierRendersStayAsTheyWere)
{
    const SequenceCase &row = GetParam();
    Shown page(row.page);
    // Each render is kept three ways: the shared snapshot, copies of its blocks and text, and the
    // values read from them at once. The copies are checked too because copying a list of blocks
    // may leave what the blocks hold shared.
    struct Kept
    {
        std::shared_ptr<const PageSnapshot> render;
        QList<RenderBlock> blocksCopy;
        PageText textCopy;
        RenderRecord record;
    };
    QList<Kept> kept;
    int fromPrevious = 0;
    for (qsizetype i = 0; i < row.steps.size(); ++i) {
        const SequenceStep &step = row.steps[i];
        const std::string trace = "step " + std::to_string(i) + "\n" + page.host.bytes.toStdString();
        const qint64 rendersBefore = page.host.renders;
        switch (step.tag) {
        case SequenceStep::Tag::key:
        case SequenceStep::Tag::type:
        case SequenceStep::Tag::deleteTo: {
            // An empty at leaves the caret where the last edit put it, which is itself under test:
            // "three" has to go into the item the Return has just opened.
            if (!step.at.isEmpty())
                page.caretAt(step.at, step.at.size());
            if (step.tag == SequenceStep::Tag::deleteTo) {
                const qsizetype from = page.cycle.selection().location;
                // Searched from the caret on, so the selection runs forward: from behind "Alpha"
                // to behind "two" takes in " two" and leaves the full stop.
                const qsizetype to = page.cycle.text().string().indexOf(step.text, from) + step.text.size();
                ASSERT_GT(to, from) << trace;
                page.cycle.setSelection({from, to - from});
            }
            const EditOutcome outcome = step.tag == SequenceStep::Tag::type ? page.cycle.ruleForText(step.text)
                                                                           : page.cycle.ruleForKey(step.key);
            ASSERT_TRUE(page.cycle.perform(outcome)) << trace;
            break;
        }
        case SequenceStep::Tag::move: {
            const qsizetype offset = page.host.bytes.indexOf(step.at.toUtf8());
            ASSERT_GE(offset, 0) << trace;
            const auto edit = BlockMoves::moveBlockBy(offset, step.direction, page.host.bytes, offset,
                                                      QStringLiteral("Move"));
            ASSERT_TRUE(edit) << trace;
            ASSERT_TRUE(page.cycle.commit(*edit, page.host.bytes)) << trace;
            break;
        }
        case SequenceStep::Tag::replaceSource: {
            ListEditing::Edit edit;
            edit.bytes = page.host.bytes;
            const qsizetype offset = edit.bytes.indexOf(step.at.toUtf8());
            ASSERT_GE(offset, 0) << trace;
            edit.bytes.replace(offset, step.at.toUtf8().size(), step.text.toUtf8());
            // The caret of an edit counts in bytes of the new source, hence the UTF-8 size and not
            // the length of the QString.
            edit.caret = offset + step.text.toUtf8().size();
            edit.actionName = QStringLiteral("Delete");
            ASSERT_TRUE(page.cycle.commit(edit, page.host.bytes)) << trace;
            break;
        }
        }
        EXPECT_EQ(page.cycle.text().string(), page.rendered()) << trace;
        const auto whole = page.host.renderCurrent();
        EXPECT_EQ(containersOf(page.cycle.text()), containersOf(whole->pageText.string)) << trace;
        // lastRender is then still that of an earlier step, or null, so there is nothing new to
        // check or keep.
        if (page.host.renders == rendersBefore)
            continue; // typing: no render
        expectWholeRender(page.host, trace);
        const PageSnapshot &made = *page.host.lastRender;
        EXPECT_EQ(offsetsOf(made.blocks), offsetsOf(whole->blocks)) << trace;
        fromPrevious += made.textChange ? 1 : 0;
        kept.append({page.host.lastRender, made.blocks, made.pageText, recordOf(made.blocks, made.pageText)});
    }
    EXPECT_EQ(page.host.bytes.toStdString(), row.pageAfter.toStdString());
    // Guards against an empty pass: if every render were a whole one, the comparisons above would
    // prove nothing about building on a previous one.
    EXPECT_GT(fromPrevious, 0);
    // Read again only after the last step, so that all later edits have had their chance to move a
    // shared offset.
    for (qsizetype i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(recordOf(kept[i].render->blocks, kept[i].render->pageText), kept[i].record) << "render " << i;
        EXPECT_EQ(recordOf(kept[i].blocksCopy, kept[i].textCopy), kept[i].record) << "copy of render " << i;
    }
}

// The steps build on each other. In the deletions case the third step finds its text only because
// the second has typed "!" after "Gamma"; cutting from " a" up to that mark joins "- item" and "
// three." into one item, the fourth step makes it "items", and the fifth cuts "Alpha two." down to
// "Alpha.". In the moves case "> quoted" is still found after the typing, being the start of ">
// quoted!".
INSTANTIATE_TEST_SUITE_P(
    Cases, EditCycleSequences,
    testing::Values(
        SequenceCase{"ReturnsThenTypingInMovedBlocks",
                     "# Page\n\nIntro text.\n\n- one\n- two\n\n## Later\n\nTail paragraph.\n\n- [ ] task\n",
                     {keyAt("two", Key::newline), typeAt("", "three"), keyAt("one", Key::newline),
                      typeAt("Tail", "s"), typeAt("task", "!"), keyAt("three", Key::newline)},
                     "# Page\n\nIntro text.\n\n- one\n- \n- two\n- three\n- \n\n## Later\n\nTails paragraph.\n\n"
                     "- [ ] task!\n"},
        SequenceCase{"BlockMovesWithSplitsAndTypingBetween",
                     "# Page\n\nFirst para.\n\n> quoted\n\nSecond para.\n\n```\ncode\n```\n\n| a | b |\n|---|---|\n"
                     "| c | d |\n",
                     {moveBlock("Second para.", -1), moveBlock("First para.", 1), keyAt("First", Key::newline),
                      typeAt("quoted", "!"), moveBlock("> quoted", 1), typeAt("Second", "s"), moveBlock("| a |", -1)},
                     "# Page\n\nSeconds para.\n\nFirst \n\npara.\n\n```\ncode\n```\n\n| a | b |\n|---|---|\n"
                     "| c | d |\n\n> quoted!\n"},
        SequenceCase{"DeletionsAcrossBlocksThenTyping",
                     "# Page\n\nIntro.\n\nAlpha one.\n\nBeta two.\n\n- item a\n- item b\n\nGamma three.\n\nDelta four.\n",
                     {replaceSource("one.\n\nBeta ", ""), typeAt("Gamma", "!"),
                      replaceSource(" a\n- item b\n\nGamma!", ""), typeAt("item", "s"),
                      deleteFromTo("Alpha", "two"), keyAt("four.", Key::backspace), replaceSource("Intro.\n\n", "")},
                     "# Page\n\nAlpha.\n\n- items three.\n\nDelta four\n"}),
    [](const testing::TestParamInfo<SequenceCase> &info) { return std::string(info.param.name); });

TEST(EditCycle, APageShownAgainInANewStyleKeepsItsSelection)
{
    for (const auto &[name, restyle] : std::initializer_list<std::pair<const char *, void (*)(PageStyle &)>>{
             {"zoom", [](PageStyle &style) { style.zoom = 1.5; }},
             {"line numbers", [](PageStyle &style) { style.codeLineNumbers = true; }},
             {"dark", [](PageStyle &style) { style.appearance = PageAppearance::dark; }}}) {
        Shown page("# Tool\n\nRun it:\n\n```sh\nmake\nmake test\n```\n\nDone.\n");
        const qsizetype start = page.cycle.text().string().indexOf(QStringLiteral("test"));
        // Four characters, the word "test" in the code block. The text under the selection is
        // compared afterwards rather than its numbers, so the check also holds if a style changes
        // the characters in front of it.
        page.cycle.setSelection({start, 4});
        restyle(page.host.settings.style);
        ASSERT_TRUE(page.cycle.show(page.host.renderCurrent(), page.host.settings.style, true)) << name;
        const auto kept = page.cycle.selection();
        EXPECT_EQ(page.cycle.text().string().mid(kept.location, kept.length), QStringLiteral("test")) << name;
    }
}

// The typed letter takes the host from revision 0 to 1, so edited is 1 and the older text is
// offered as revision 0. A refused show must leave the style alone as well as the text: zoom stays
// 1.0 although 2 was passed.
TEST(EditCycle, StaleRenderIsIgnoredAndChangesNothing)
{
    Shown page("one\n");
    page.caretAt("one", 3);
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(QStringLiteral("s"))));
    const qint64 edited = page.cycle.editedRevision();
    const QString shown = page.cycle.text().string();
    PageStyle zoomed;
    zoomed.zoom = 2;
    // Copied out in this statement, because the host and the snapshot are temporaries that end
    // with it.
    const PageText older = Testing::MemoryPageHost("something else\n").renderCurrent()->pageText;
    EXPECT_FALSE(page.cycle.show(older, zoomed, true, edited - 1));
    EXPECT_EQ(page.cycle.text().string(), shown);
    EXPECT_EQ(page.cycle.style().zoom, 1.0);
    // A render of the edited revision itself is shown.
    EXPECT_TRUE(page.cycle.show(page.host.renderCurrent()->pageText, PageStyle{}, true, edited));
}

// Each insertion moves the bytes of all that follows, and the containers have to move along
// without a render. With "er" typed after "# Head", the first paragraph starts at byte 10 instead
// of 8; a container left at 8 would send the "!" into the wrong bytes. The last step goes back to
// the first block, which has grown since.
TEST(EditCycle, TypingSeveralPlacesKeepsContainersInStepWithTheSource)
{
    Shown page("# Head\n\nfirst para\n\n- item one\n- item two\n\nlast\n");
    const struct
    {
        QString after;
        QString typed;
    } steps[] = {{"Head", "er"}, {"first", "!"}, {"one", " more"}, {"two", "?"}, {"last", "."}, {"Header", "s"}};
    for (const auto &step : steps) {
        page.caretAt(step.after, step.after.size());
        ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(step.typed))) << step.after.toStdString();
    }
    EXPECT_EQ(page.host.bytes, "# Headers\n\nfirst! para\n\n- item one more\n- item two?\n\nlast.\n");
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
    for (const auto &reported : page.host.reported)
        EXPECT_TRUE(reported.typing);
    // No render was needed on the typing road.
    EXPECT_EQ(page.host.renders, 0);
}

// Typing before a task list moves its marks with the bytes, without a render.
TEST(EditCycle, TypingBeforeTasksKeepsTheirMarksOnTheirBytes)
{
    Shown page("1. Thank them.\n\n- [x] Headings\n- [ ] Lists\n");
    page.caretAt("Thank them.", 11);
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(" now")));
    ASSERT_EQ(page.host.bytes, "1. Thank them. now\n\n- [x] Headings\n- [ ] Lists\n");
    EXPECT_EQ(page.host.renders, 0);
    // The mark of Headings moves from byte 19 to 23 with the four bytes typed. The ranges are
    // compared with a fresh render and then read back from the bytes, which must hold a space or
    // an x there.
    ASSERT_TRUE(page.cycle.pageText());
    const QList<ByteRange> expected = page.host.renderCurrent()->pageText.tasks;
    EXPECT_EQ(page.cycle.pageText()->tasks, expected);
    for (const ByteRange &task : page.cycle.pageText()->tasks)
        EXPECT_TRUE(QByteArrayView(" xX").contains(page.host.bytes.at(task.start)));
}

// The new item has no text to find the caret by, so the test types into it: only a caret in the
// right container turns the second line into "- new". The action is named Typing though the edit
// is not reported as typing; the name and the flag are separate.
TEST(EditCycle, StructuralEditRendersOnceAndPutsTheCaretByItsSourceOffset)
{
    Shown page("- one\n- two\n");
    page.caretAt("one", 3);
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForKey(Key::newline)));
    EXPECT_EQ(page.host.renders, 1);
    EXPECT_EQ(page.host.reported.front().actionName, QStringLiteral("Typing"));
    EXPECT_FALSE(page.host.reported.front().typing);
    // The caret stands in the new item: typing there writes into it.
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(QStringLiteral("new"))));
    EXPECT_EQ(page.host.bytes, "- one\n- new\n- two\n");
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
}

// The weak pointer watches the first render without holding it. The cycle gives that render up
// through the event loop, so it must still live right after the edit and be gone once the events
// and then the pool have run.
TEST(EditCycle, StructuralEditFreesThePreviousRenderOnceTheEventLoopRuns)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    Shown page("- one\n- two\n");
    page.host.incremental = false; // the host keeps no render of its own
    std::weak_ptr<const PageSnapshot> previous = page.cycle.currentSnapshot();
    page.caretAt("one", 3);
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForKey(Key::newline)));
    EXPECT_FALSE(previous.expired());
    QCoreApplication::processEvents();
    // Then freed on a pool thread.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(previous.expired());
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
}

// A refused outcome may still be handed to perform, which answers false and sends nothing to the
// host.
TEST(EditCycle, RefusedKeyChangesNothing)
{
    Shown page("```\ncode\n```\n");
    page.caretAt("code", 2);
    // Shift-Tab on a code line without indentation.
    const EditOutcome outcome = page.cycle.ruleForKey(Key::outdent);
    EXPECT_EQ(outcome.tag, EditOutcome::Tag::refused);
    EXPECT_FALSE(page.cycle.perform(outcome));
    EXPECT_TRUE(page.host.reported.isEmpty());
}

TEST(EditCycle, ReadOnlyPageRefusesEveryEdit)
{
    Shown page("one\n");
    page.cycle.setEditable(false);
    page.caretAt("one", 1);
    EXPECT_EQ(page.cycle.ruleForText(QStringLiteral("x")).tag, EditOutcome::Tag::refused);
    EXPECT_EQ(page.cycle.ruleForKey(Key::newline).tag, EditOutcome::Tag::refused);
    EXPECT_TRUE(page.host.reported.isEmpty());
}

// Pointers are compared, so an equal snapshot parsed twice would fail. Once the bytes have
// changed, a rule must get a snapshot of the new ones, or it would work with offsets that the
// typed text has shifted.
TEST(EditCycle, RulesReadOneParsePerRevision)
{
    Shown page("- one\n- two\n");
    const auto first = page.cycle.currentSnapshot();
    EXPECT_EQ(page.cycle.currentSnapshot(), first);
    page.caretAt("two", 3);
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(QStringLiteral("!"))));
    const auto second = page.cycle.currentSnapshot();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->bytes, page.host.bytes);
    EXPECT_EQ(page.cycle.currentSnapshot(), second);
}

TEST(EditCycle, ReShowKeepsUnchangedAttachmentObjects)
{
    Shown page("Intro\n\n![Chart](chart.png)\n\nOutro\n");
    const auto attachmentIn = [](const AttributedText &text) {
        const qsizetype at = text.string().indexOf(QChar(PageAttachment::character));
        return at < 0 ? nullptr : text.object<PageAttachment>(A::attachment, at);
    };
    const auto before = attachmentIn(page.cycle.text());
    ASSERT_TRUE(before);
    page.caretAt("Intro", 5);
    // A structural edit renders and re-shows the whole page.
    ListEditing::Edit edit;
    edit.bytes = "Intro text\n\n![Chart](chart.png)\n\nOutro\n";
    edit.caret = 10;
    edit.actionName = QStringLiteral("Typing");
    ASSERT_TRUE(page.cycle.commit(edit, page.host.bytes));
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
    // The same object is asked for, not an equal one, although the structural edit has rendered
    // the page anew.
    EXPECT_EQ(attachmentIn(page.cycle.text()), before);
    EXPECT_EQ(page.cycle.selection(), (PageEditing::CharacterRange{10, 0}));
}

// Records what a mirroring view would be told.
struct RecordingSink : PageTextSink
{
    void textReset() override { ++resets; }
    void textReplaced(qsizetype location, qsizetype removed, qsizetype inserted, bool) override
    {
        replaced.append({location, removed, inserted});
    }
    void textRestyled(qsizetype, qsizetype) override {}
    void selectionChanged(PageEditing::CharacterRange) override {}
    int resets = 0;
    QList<std::tuple<qsizetype, qsizetype, qsizetype>> replaced;
};

TEST(EditCycle, ReShowReplacesOnlyTheChangedBlock)
{
    Shown page("# Heading\n\nFirst paragraph.\n\nSecond paragraph.\n\nThird paragraph.\n");
    RecordingSink sink;
    page.cycle.setSink(&sink);
    page.caretAt("Second", 6);
    ListEditing::Edit edit;
    edit.bytes = page.host.bytes;
    edit.bytes.replace("Second", "2nd");
    edit.caret = edit.bytes.indexOf("2nd") + 3;
    edit.actionName = QStringLiteral("Typing");
    ASSERT_TRUE(page.cycle.commit(edit, page.host.bytes));
    EXPECT_EQ(sink.resets, 0);
    ASSERT_EQ(sink.replaced.size(), 1);
    const auto [location, removed, inserted] = sink.replaced.front();
    EXPECT_EQ(location, page.cycle.text().string().indexOf(QStringLiteral("2nd")));
    // The unit replaced is the block with its line break, not the differing letters: 18 characters
    // go and 15 come, although " paragraph." is in both. The caret then stands three characters
    // into the block, behind "2nd".
    EXPECT_EQ(removed, QStringLiteral("Second paragraph.\n").size());
    EXPECT_EQ(inserted, QStringLiteral("2nd paragraph.\n").size());
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
    EXPECT_EQ(page.cycle.selection().location, location + 3);
}

// Code typed in place is shown again from its render, which colours and numbers it:
// the shown text then equals a whole render's, and the view is told only of the
// characters drawn differently, never the block.
struct CodeLookCase
{
    const char *name;
    QByteArray page;
    QString caretAfter;
    std::optional<Key> key; // else typed is typed
    QString typed;
    QString drawnAgain; // the characters the view writes again, in order
};

void PrintTo(const CodeLookCase &row, std::ostream *out)
{
    *out << row.name;
}

class EditCycleCodeLook : public testing::TestWithParam<CodeLookCase>
{
};

// The edit is performed before the sink is set, so the sink records only what the re-show writes.
// That re-show may change looks but not positions: each replacement is as long as what it
// replaces, and the caret stays.
TEST_P(EditCycleCodeLook, TheRenderOfTypedCodeEqualsAWholeRenderAndRewritesOnlyWhatLooksNew)
{
    const CodeLookCase &row = GetParam();
    Shown page(row.page);
    page.caretAt(row.caretAfter, row.caretAfter.size());
    const EditOutcome outcome = row.key ? page.cycle.ruleForKey(*row.key) : page.cycle.ruleForText(row.typed);
    ASSERT_EQ(outcome.tag, EditOutcome::Tag::typing);
    ASSERT_TRUE(page.cycle.perform(outcome));
    const auto caret = page.cycle.selection();
    RecordingSink sink;
    page.cycle.setSink(&sink);
    const auto render = page.host.renderCurrent();
    ASSERT_TRUE(page.cycle.show(render, PageStyle{}, true));
    std::string why;
    EXPECT_TRUE(Testing::TextComparison().equal(page.cycle.text(), render->pageText.string, why)) << why;
    EXPECT_EQ(sink.resets, 0);
    QStringList drawn;
    for (const auto &[location, removed, inserted] : sink.replaced) {
        EXPECT_EQ(removed, inserted);
        drawn.append(page.cycle.text().string().mid(location, inserted));
    }
    EXPECT_EQ(drawn.join(u'|'), row.drawnAgain);
    EXPECT_EQ(page.cycle.selection(), caret);
}

// The first case types five characters and has four drawn again: the space in front of the slashes
// looks the same before and after. An empty last field, as for the Return, means the re-show
// writes no characters at all. Several pieces would be joined by a bar; in these cases at most one
// is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditCycleCodeLook,
    testing::Values(
        CodeLookCase{"CommentTypedAtALinesEnd", "# T\n\n```js\nlet a = 1;\nlet b;\n```\n\nafter\n", "1;",
                     std::nullopt, " // c", "// c"},
        CodeLookCase{"KeywordTyped", "# T\n\n```js\nlet a = 1;\n```\n", "1;", std::nullopt, " let", "let"},
        // Every line after an opened block comment turns grey; the line numbers of the
        // lines after a Return change without being written again.
        CodeLookCase{"BlockCommentOpened", "# T\n\n```js\nlet a = 1;\nlet b = 2;\nlet c = 3;\n```\n", "1;",
                     std::nullopt, " /*", "/*\nlet b = 2;\nlet c = 3;"},
        CodeLookCase{"ReturnInTheMiddle", "# T\n\n```js\nlet a = 1;\nlet b = 2;\n```\n\nafter\n", "let a",
                     Key::newline, {}, ""},
        CodeLookCase{"TypedInAQuotedBlock", "> ```py\n> x = 1\n> ```\n", "x = 1", std::nullopt, " # note",
                     " # note"}),
    [](const testing::TestParamInfo<CodeLookCase> &info) { return std::string(info.param.name); });

// The sources are equal over all 4 bytes, so what is sent is an empty replacement at the end, 4 to
// 4. The host takes it like any other edit: it goes into the log, raises the revision and is
// followed by a render.
TEST(EditCycle, CommitWithoutChangeStillReportsAndRenders)
{
    Shown page("- a\n");
    ListEditing::Edit edit;
    edit.bytes = page.host.bytes;
    edit.actionName = QStringLiteral("Indent");
    const auto sent = page.cycle.commit(edit, page.host.bytes);
    ASSERT_TRUE(sent);
    EXPECT_EQ(*sent, (ByteReplacement{{4, 4}, {}}));
    EXPECT_EQ(page.host.reported.size(), 1);
    EXPECT_EQ(page.host.renders, 1);
}

// The new source has 4 bytes and the caret asks for byte 40; the edit is not refused for that, and
// the selection has to be brought back within the shown text.
TEST(EditCycle, CaretOffsetPastTheTextLandsAtItsEnd)
{
    Shown page("one\n\ntwo\n");
    ListEditing::Edit edit;
    edit.bytes = "one\n";
    edit.caret = 40;
    edit.actionName = QStringLiteral("Delete");
    ASSERT_TRUE(page.cycle.commit(edit, page.host.bytes));
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
    EXPECT_LE(page.cycle.selection().end(), page.cycle.text().length());
}


// The shown texts of two cycles, box contents compared: the block keys that edits
// give new lines are fresh numbers in each cycle, so only their runs are compared.
bool sameShownText(const AttributedText &a, const AttributedText &b, std::string &why)
{
    // The runs are compared before the attribute is taken out, since afterwards a line that one
    // cycle keyed and the other did not would go unnoticed.
    const auto ranges = [](const AttributedText &text) {
        std::vector<std::pair<qsizetype, qsizetype>> found;
        for (const auto &span : text.spans(A::blockKey))
            found.emplace_back(span.start, span.end);
        return found;
    };
    if (ranges(a) != ranges(b)) {
        why = "block key runs differ";
        return false;
    }
    AttributedText x = a;
    AttributedText y = b;
    x.removeAttribute(A::blockKey, 0, x.length());
    y.removeAttribute(A::blockKey, 0, y.length());
    return Testing::TextComparison().equal(x, y, why);
}

// Random keys and typing at random places of generated pages, in two cycles: one
// whose host renders from the previous render, one whose host renders whole. Both
// must send the same bytes and show the same text, attributes and caret, and every
// render made from a previous one must equal a whole render.
TEST(EditCycle, RandomEditsRenderedFromThePreviousRenderEqualWholeRenders)
{
    const char *const blocks[] = {
        "# Title\n",
        "A paragraph with *em*, `code` and a [link](other.md).\n",
        "## Section\n",
        "- one\n- two [x](y.md)\n- three\n",
        "- [ ] task\n- [x] done\n",
        "1. first\n2. second\n",
        "> quote line\n> more\n",
        "> [!NOTE]\n> A callout\n",
        "```js\nlet x = 1;\n```\n",
        "| a | b |\n|---|---|\n| c | d |\n",
        "![image](pic.png)\n",
        "Text with a note[^1].\n\n[^1]: The note.\n",
        "- outer\n  - inner\n    - deepest\n",
    };
    const Key keys[] = {Key::newline, Key::paragraphBreak, Key::indent, Key::outdent, Key::backspace,
                        Key::deleteForward};
    // A fixed seed gives the same pages and edits in each run, so a failure named by round and
    // step can be met again.
    QRandomGenerator random(2917);
    int fromPrevious = 0;
    // An ASSERT inside a helper does not leave this test, so both loops look at HasFailure and
    // stop at the first broken step, before later ones bury it in messages.
    for (int round = 0; round < 60 && !testing::Test::HasFailure(); ++round) {
        QByteArray bytes;
        // 3 to 10 blocks, since bounded leaves out its upper limit. The line break added to each
        // makes the blank line that separates blocks.
        const int count = 3 + int(random.bounded(8));
        for (int i = 0; i < count; ++i)
            bytes += QByteArray(blocks[random.bounded(int(std::size(blocks)))]) + "\n";
        Shown incremental(bytes);
        Shown whole(bytes);
        whole.host.incremental = false;
        for (int step = 0; step < 12 && !testing::Test::HasFailure(); ++step) {
            const qsizetype length = incremental.cycle.text().length();
            const qsizetype caret = length == 0 ? 0 : random.bounded(int(length + 1));
            // One time in five a selection of 0 to 3 characters, else a bare caret. It may reach
            // past the end of the text, where both cycles have to treat it alike.
            const PageEditing::CharacterRange selection{caret, random.bounded(5) == 0 ? random.bounded(4) : 0};
            // Values 0 to 5 pick a key, 6 types a list marker and 7 the letter x.
            const int choice = int(random.bounded(int(std::size(keys)) + 2));
            const std::string trace = "round " + std::to_string(round) + " step " + std::to_string(step) + "\n"
                                    + incremental.host.bytes.toStdString();
            const qint64 rendersBefore = incremental.host.renders;
            for (Shown *page : {&incremental, &whole}) {
                page->cycle.setSelection(selection);
                const EditOutcome outcome = choice < int(std::size(keys))
                                                ? page->cycle.ruleForKey(keys[choice])
                                                : page->cycle.ruleForText(choice % 2 ? QStringLiteral("x")
                                                                                     : QStringLiteral("- "));
                // The answer is not looked at: an edit may be refused, as long as both cycles end
                // up with the same bytes, text and caret.
                page->cycle.perform(outcome);
            }
            ASSERT_EQ(incremental.host.bytes, whole.host.bytes) << trace;
            ASSERT_EQ(incremental.cycle.text().string(), whole.cycle.text().string()) << trace;
            std::string why;
            ASSERT_TRUE(sameShownText(incremental.cycle.text(), whole.cycle.text(), why)) << why << "\n" << trace;
            ASSERT_EQ(incremental.cycle.selection(), whole.cycle.selection()) << trace;
            if (incremental.host.renders != rendersBefore) {
                expectWholeRender(incremental.host, trace);
                fromPrevious += incremental.host.lastRender->textChange ? 1 : 0;
            }
        }
    }
    // The property is about renders made from a previous one: some must be.
    EXPECT_GT(fromPrevious, 0);
}

// The render a re-show took its blocks from is what the next render starts from:
// typing after the re-show, in a block it replaced and in one it kept, moves the
// shown text's containers and never that render's.
TEST(EditCycle, TypingAfterAReShowLeavesTheRenderItCameFromAsItWas)
{
    Shown page("# Heading\n\n- one\n- two\n\nMiddle paragraph.\n\nLast paragraph.\n");
    page.caretAt("two", 3);
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForKey(Key::newline)));
    const std::shared_ptr<const PageSnapshot> render = page.host.lastRender;
    ASSERT_TRUE(render);
    // Box address and container are both recorded, so a box that was swapped shows as well as one
    // that was moved in place.
    const auto containersOf = [](const AttributedText &text) {
        QList<std::pair<const TextContainerBox *, TextContainer>> all;
        for (const auto &span : text.spans(A::container)) {
            if (auto box = text.object<TextContainerBox>(A::container, span.start))
                all.append({box.get(), box->container()});
        }
        return all;
    };
    const auto before = containersOf(render->pageText.string);
    for (const QString &after : {QStringLiteral("Middle"), QStringLiteral("Heading"), QStringLiteral("one")}) {
        page.caretAt(after, after.size());
        ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(QStringLiteral("x")))) << after.toStdString();
    }
    EXPECT_EQ(page.host.bytes, "# Headingx\n\n- onex\n- two\n- \n\nMiddlex paragraph.\n\nLast paragraph.\n");
    EXPECT_EQ(containersOf(render->pageText.string), before);
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
    // The next structural edit renders from it and equals a whole render.
    page.caretAt("onex", 4);
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForKey(Key::newline)));
    // By now the page is three letters ahead of that render, and still it is the starting point;
    // the comparison after this shows that the new render takes in the typed bytes too.
    ASSERT_EQ(page.host.lastPrevious, render);
    expectWholeRender(page.host);
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
}

// A block the re-show kept takes the page's new byte offsets.
TEST(EditCycle, TypingInABlockKeptByAReShowLandsAtItsNewBytes)
{
    // The third paragraph starts at byte 48 and, as "2nd" is three bytes shorter than "Second", at
    // 45 after the edit. The block itself is not replaced, so its container must have moved for
    // the "!" to go in at 50 and not at 53.
    Shown page("# Heading\n\nFirst paragraph.\n\nSecond paragraph.\n\nThird paragraph.\n");
    page.caretAt("Second", 6);
    ListEditing::Edit edit;
    edit.bytes = page.host.bytes;
    edit.bytes.replace("Second", "2nd");
    edit.caret = edit.bytes.indexOf("2nd") + 3;
    edit.actionName = QStringLiteral("Typing");
    ASSERT_TRUE(page.cycle.commit(edit, page.host.bytes));
    page.caretAt("Third", 5);
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(QStringLiteral("!"))));
    EXPECT_EQ(page.host.bytes, "# Heading\n\nFirst paragraph.\n\n2nd paragraph.\n\nThird! paragraph.\n");
}

// Lists holding tasks or an empty item after the edit are the same blocks though
// their bytes moved: only the edited block is replaced.
TEST(EditCycle, ReShowKeepsListsWhoseBytesMoved)
{
    // The first paragraph grows by seven bytes, and the marks of the tasks and the container of
    // the empty item move with it. If such offsets counted when blocks are compared, the lists
    // would be replaced as well and the sink would be told of more than the one paragraph.
    Shown page("Intro paragraph.\n\n- [ ] task\n- [x] done\n\n- \n- item\n\nOutro.\n");
    RecordingSink sink;
    page.cycle.setSink(&sink);
    page.caretAt("Intro", 5);
    ListEditing::Edit edit;
    edit.bytes = page.host.bytes;
    edit.bytes.replace("Intro", "Longer intro");
    edit.caret = 12;
    edit.actionName = QStringLiteral("Typing");
    ASSERT_TRUE(page.cycle.commit(edit, page.host.bytes));
    EXPECT_EQ(sink.replaced.size(), 1);
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
}

// A long page opens with the render of its first blocks and then takes the whole
// render, replacing the rest: the shown text is then what showing the whole render
// gives, and holds that render's runs in place of copies of its own, all but its own
// container boxes and the attachments whose views it keeps. Typed into afterwards, it
// changes alone: the render stays as it was, and the text reads as typing into the
// whole page shown gives.
TEST(EditCycle, PageShownFromItsLeadHoldsTheWholeRendersRunsUntilEdited)
{
    const QByteArray bytes = "# Title\n\nA paragraph with *em*, `code`, a [link](other.md) and a note[^1].\n\n"
                             "> [!NOTE]\n> A callout with [a link](x.md)\n\n"
                             "- one\n- [ ] task\n\n| a | b |\n|---|---|\n| c | d |\n\n"
                             "## Second\n\nMore text with **strong** words.\n\n```js\nlet x = 1;\n```\n\n"
                             "> quote line\n\n![image](pic.png)\n\n- [x] done\n\nLast paragraph.\n\n"
                             "[^1]: The note.\n";
    const struct
    {
        const char *name;
        const char *cutBefore; // the lead is the page before this
        std::vector<QString> ownKeys; // keys whose runs the shown text keeps of its own
    } leads[] = {
        {"lead without attachments", "> [!NOTE]", {A::container}},
        {"lead with a callout, a task and a table", "## Second", {A::container, A::attachment, A::decoration}},
    };
    for (const auto &lead : leads) {
        MemoryPageHost host(bytes);
        PageEditCycle cycle(&host);
        const auto whole = host.renderCurrent();
        cycle.setEditStyle(whole->editStyle);
        const auto leading = PageSnapshot::render(bytes.left(bytes.indexOf(lead.cutBefore)), 0, host.settings);
        ASSERT_TRUE(cycle.show(leading, PageStyle{}, false)) << lead.name;
        ASSERT_TRUE(cycle.show(whole, PageStyle{}, true)) << lead.name;
        Shown reference(bytes);
        std::string why;
        EXPECT_TRUE(Testing::TextComparison().equal(cycle.text(), reference.cycle.text(), why)) << lead.name << ": " << why;
        const AttributedText &built = whole->pageText.string;
        for (const QString &key : built.keys()) {
            const auto mine = cycle.text().spans(key);
            const auto theirs = built.spans(key);
            ASSERT_FALSE(mine.empty()) << lead.name << ": " << key.toStdString();
            // A lead that already shows a callout, a task and a table keeps attachment and
            // decoration runs from its first show, so more keys are its own than for the short
            // lead.
            const bool own = std::find(lead.ownKeys.begin(), lead.ownKeys.end(), key) != lead.ownKeys.end();
            // Addresses are compared, not values: one address means the shown text holds the
            // render's own run. For the keys in ownKeys the addresses must differ. The first run
            // of each key stands for the rest.
            EXPECT_EQ(&mine[0].value != &theirs[0].value, own) << lead.name << ": " << key.toStdString();
        }
        // Containers move with typing, so a box shared with the render would change that render.
        EXPECT_NE(cycle.text().object<TextContainerBox>(A::container, 0), built.object<TextContainerBox>(A::container, 0))
            << lead.name;

        // Typed into in both places: the render shown stays as it was.
        for (PageEditCycle *shown : {&cycle, &reference.cycle}) {
            // "More" lies behind both cuts and "A paragraph" in the lead, so the part taken from
            // the whole render and the part shown first are both edited. The later place comes
            // first; the second insertion then has to shift what the first one touched.
            for (const QString &after : {QStringLiteral("More"), QStringLiteral("A paragraph")}) {
                shown->setSelection({shown->text().string().indexOf(after) + after.size(), 0});
                ASSERT_TRUE(shown->perform(shown->ruleForText(QStringLiteral("x")))) << lead.name;
            }
        }
        EXPECT_EQ(host.bytes, reference.host.bytes) << lead.name;
        EXPECT_TRUE(Testing::TextComparison().equal(cycle.text(), reference.cycle.text(), why)) << lead.name << ": " << why;
        // The text in built belongs to the render made before the typing, so it is measured
        // against a render of the original bytes, which the host no longer holds.
        EXPECT_TRUE(Testing::TextComparison().equal(built, PageSnapshot::render(bytes, 0, host.settings)->pageText.string, why))
            << lead.name << ": " << why;
        EXPECT_EQ(cycle.text().string(), host.renderCurrent()->pageText.string.string()) << lead.name;
    }
}

} // namespace
} // namespace Tarvel
