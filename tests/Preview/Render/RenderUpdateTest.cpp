/*
 * Checks that re-rendering a page after one edit gives the same blocks as rendering the edited
 * page from nothing. The random, structural and file-based tests pass a page, a byte range and
 * inserted text to checkEdit, which renders the page, applies the edit, updates from the old
 * blocks and compares the result with a whole build, container offsets included. The random
 * sources have fixed seeds, so the same pages get the same edits in each run. The remaining tests
 * call update directly, for an edit that misdescribes the change and for runs that share a
 * container.
 */
#include "PreviewTestSupport.h"

#include "CorpusPages.h"
#include "Preview/Render/RenderUpdate.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;

namespace {

using Kind = RenderBlock::Kind;

// Every text container of the blocks with its character offsets, which the
// blocks' own equality leaves out.
void collectContainers(const QList<InlineRun> &runs, QList<TextContainer> &out)
{
    // A run without a container adds nothing, and runs that share one each add it again, so the
    // output follows run order.
    for (const InlineRun &run : runs) {
        if (run.container)
            out.append(*run.container);
    }
}

// Walks one kind depth first in a fixed order. checkEdit compares two such lists position by
// position, so both must come from this same walk, and a container it passed over would go
// unchecked for offsets.
void collectContainers(const Kind &kind, QList<TextContainer> &out)
{
    collectContainers(kind.runs(), out);
    // The title line's value is read only under its tag. tableValue() further down is asked of
    // every kind, so the walk relies on it being callable on kinds that are no table.
    if (kind.is(Kind::Tag::titleLine))
        out.append(kind.titleLineValue().container);
    if (kind.editable().container)
        out.append(*kind.editable().container);
    for (const RenderBlock::ListItem &item : kind.items()) {
        if (item.emptyContainer)
            out.append(*item.emptyContainer);
        for (const Kind &child : item.content)
            collectContainers(child, out);
    }
    for (const Kind &child : kind.content())
        collectContainers(child, out);
    for (const auto &cell : kind.tableValue().header)
        collectContainers(cell, out);
    for (const auto &row : kind.tableValue().rows) {
        for (const auto &cell : row)
            collectContainers(cell, out);
    }
    for (const RenderBlock::Footnote &note : kind.footnoteList())
        collectContainers(note.runs, out);
}

// Takes placedKind() and not the stored kind, because the containers must carry the positions they
// have on the page now to match those of a whole build.
QList<TextContainer> containers(const QList<RenderBlock> &blocks)
{
    QList<TextContainer> out;
    for (const RenderBlock &block : blocks)
        collectContainers(block.placedKind(), out);
    return out;
}

// The address, page name, resolver and callback are the same as in update() below. Keep them
// alike, or a whole build and an update of one page would differ for reasons other than the edit.
QList<RenderBlock> build(const MarkdownDocument &document, bool offersTitleLine)
{
    return RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"),
                              offersTitleLine, std::nullopt, fakeResolve, [](const QString &) { return false; });
}

// blocks has to be the render of previous with the same offersTitleLine. A null previousStyle
// means that no style is handed over.
RenderModel::Update update(const MarkdownDocument &previous, const QList<RenderBlock> &blocks,
                           const MarkdownDocument &document, RenderModel::Edit edit, bool offersTitleLine,
                           const HouseStyle *previousStyle = nullptr)
{
    return RenderModel::update(previous, blocks, document, edit, QUrl::fromLocalFile(QStringLiteral("/docs")),
                               QStringLiteral("page.md"), offersTitleLine, std::nullopt, fakeResolve,
                               [](const QString &) { return false; }, previousStyle);
}

// Applies the edit to page and checks the updated blocks against a whole build of
// the result; returns whether only part of the page was rendered.
bool checkEdit(const QByteArray &page, RenderModel::Edit edit, const QByteArray &inserted, bool offersTitleLine)
{
    const MarkdownDocument previous(page);
    const QList<RenderBlock> previousBlocks = build(previous, offersTitleLine);
    QByteArray bytes = page;
    bytes.replace(edit.replaced.start, edit.replaced.size(), inserted);
    // Callers leave insertedLength at 0 and it is filled in here, so the edit agrees with the
    // bytes. Replacing the range 6 to 7 with "ab" gives an insertedLength of 2 and a page one byte
    // longer.
    edit.insertedLength = inserted.size();
    const MarkdownDocument document(bytes);
    // Half the edits hand over the previous page's style, as a snapshot does.
    const HouseStyle previousStyle = HouseStyle::infer(previous);
    const RenderModel::Update result =
        update(previous, previousBlocks, document, edit, offersTitleLine, offersTitleLine ? &previousStyle : nullptr);
    // The expected blocks are rendered from the edited document alone, with nothing carried over
    // from the previous blocks.
    const QList<RenderBlock> whole = build(document, offersTitleLine);
    const std::string trace = "page: " + page.toStdString() + "\nedited: " + bytes.toStdString();
    EXPECT_EQ(result.blocks, whole) << trace;
    // A returned style must equal the one inferred from the edited page. Only a full rebuild may
    // leave it out; an update that kept blocks has to return one.
    if (result.style) {
        EXPECT_TRUE(*result.style == HouseStyle::infer(document)) << trace;
    }
    EXPECT_TRUE(result.rebuilt || result.style) << trace;
    EXPECT_EQ(containers(result.blocks), containers(whole)) << trace;
    // Catches an offset left over from a longer page: after a deletion, a container that was not
    // shifted could end past the last byte.
    for (const TextContainer &container : containers(result.blocks))
        EXPECT_LE(container.byteRange.end, bytes.size()) << trace;
    if (!result.rebuilt) {
        // The kept blocks are the previous ones, moved.
        EXPECT_LE(result.firstChanged, result.endChanged);
        // Blocks after the changed stretch pair up counted from the end. If one block became two,
        // with firstChanged 2, endChanged 4 and previousEndChanged 3, then new block 4 is compared
        // with old block 3, and new 5 with old 4.
        EXPECT_EQ(result.blocks.size() - result.endChanged, previousBlocks.size() - result.previousEndChanged);
        // Blocks before the changed stretch must be equal as they are, with no shift.
        for (qsizetype i = 0; i < result.firstChanged; ++i)
            EXPECT_EQ(result.blocks[i], previousBlocks[i]);
        for (qsizetype i = result.endChanged; i < result.blocks.size(); ++i) {
            const RenderBlock &moved = previousBlocks[result.previousEndChanged + (i - result.endChanged)];
            // A moved block differs from its old self by two separate shifts, one for the ID and
            // one for the byte offset. Both values are dereferenced on the previous block, so a
            // block kept after the edit has to carry them.
            EXPECT_EQ(result.blocks[i].sourceID, *moved.sourceID + result.idShift);
            EXPECT_EQ(result.blocks[i].sourceOffset, *moved.sourceOffset + result.byteShift);
        }
    }
    return !result.rebuilt;
}

// Each piece ends in a line break but not in a blank line, so pieces can stand apart or run
// together. The section heading is listed twice, which gives it 2 of 21 draws and makes equal
// headings on one page likelier. The reference in the link paragraph resolves only if the last
// piece was drawn too.
const char *const blocks[] = {
    "# Title\n",
    "Intro paragraph with *em* and `code`.\n",
    "## Section\n",
    "## Section\n",
    "A paragraph with a [link](other.md) and [ref][d].\n",
    "- one\n- two\n- three\n",
    "- [ ] task\n- [x] done\n",
    "1. first\n2. second\n",
    "> quote line\n> more\n",
    "> [!NOTE]\n> A callout\n",
    "```js\nlet x = 1;\n```\n",
    "    indented code\n",
    "| a | b |\n|---|---|\n| c | d |\n",
    "![image](pic.png)\n",
    "<div>html</div>\n",
    "<!-- comment -->\n",
    "Text\nover lines  \nwith a break\n",
    "---\n",
    "Setext\n---\n",
    "- item\n\n  continued\n- [ ] nested\n  - [x] deep\n",
    "[d]: target.md\n",
};

// Pieces an edit inserts: block breaks, list markers, headings, text, references.
const char *const insertions[] = {
    "", "\n", "\n\n", "\n- ", "- ", "x", " words ", "# ", "## Section\n\n", "> ", "```\n", "|", "[", "](x.md)",
    "[ ] ", "1. ", "\n\n- [ ] new task\n", "*", "`", "[e]: y.md\n", "[^n]", "\r\n", "<div>", "    ",
};

QByteArray generatedPage(QRandomGenerator &random)
{
    QByteArray page;
    // Gives 3 to 16 pieces, since bounded(14) returns 0 to 13.
    const int count = 3 + int(random.bounded(14));
    for (int i = 0; i < count; ++i) {
        page += blocks[random.bounded(int(std::size(blocks)))];
        // One time in five the blank line is left out, and then neighbours can merge: the intro
        // paragraph followed directly by "---" becomes a setext heading.
        if (random.bounded(5) != 0)
            page += "\n";
    }
    return page;
}

RenderModel::Edit randomEdit(QRandomGenerator &random, const QByteArray &page)
{
    // start may equal the page size, which appends. Offsets count bytes, so an edit can begin
    // between a CR and its LF or inside a multibyte character.
    const qsizetype start = random.bounded(int(page.size() + 1));
    // Two draws in three remove nothing. The others remove 0 to 12 bytes, cut to what is left: 5
    // bytes before the end, the length is 0 to 5.
    const qsizetype length = random.bounded(3) == 0 ? random.bounded(int(std::min<qsizetype>(page.size() - start, 12) + 1)) : 0;
    return {{start, start + length}, 0};
}

} // namespace

// Random edits on generated pages: the update equals a whole build, and enough of
// them keep blocks that the partial path is exercised.
TEST(RenderUpdate, RandomEditsOfGeneratedPages_EqualAWholeBuild)
{
    // The seed fixes the whole sequence, so adding or reordering a draw changes the pages and
    // edits that come after it.
    QRandomGenerator random(28);
    int partial = 0;
    // The expectations in checkEdit do not end the test, so the loop stops after the first failed
    // round and leaves that round's trace to read.
    for (int round = 0; round < 1500 && !testing::Test::HasFailure(); ++round) {
        const QByteArray page = generatedPage(random);
        const RenderModel::Edit edit = randomEdit(random, page);
        const QByteArray inserted = insertions[random.bounded(int(std::size(insertions)))];
        partial += checkEdit(page, edit, inserted, random.bounded(2) == 0) ? 1 : 0;
    }
    // More than one round in five must keep blocks. Without this bound, an update that rebuilt
    // every page would still pass the equality checks.
    EXPECT_GT(partial, 300);
}

// Edits of the kinds the page makes, each with what must come out of it.
struct StructuralCase
{
    // Used as the test's name, so it must be unique and hold only letters, digits and underscores.
    const char *name;
    QByteArray page;
    QByteArray find;  // the edit starts after this text
    // Counted in bytes from the end of find; the heading "## A" with its two line breaks takes 6.
    // Nothing checks the count against the text, so changing a page means counting again.
    qsizetype removed;
    QByteArray inserted;
    bool partial;     // whether blocks can be kept
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const StructuralCase &c, std::ostream *out)
{
    *out << c.name;
}

class RenderUpdateCases : public testing::TestWithParam<StructuralCase>
{
};

TEST_P(RenderUpdateCases, EqualsAWholeBuild)
{
    const StructuralCase &c = GetParam();
    // The first match counts. "## A" stands twice on listPage, so cases reach the first one
    // through the "Intro." before it.
    const qsizetype at = c.page.indexOf(c.find);
    ASSERT_GE(at, 0);
    const qsizetype start = at + c.find.size();
    // partial is checked both ways: a needless rebuild fails here just as blocks kept against
    // expectation do.
    EXPECT_EQ(checkEdit(c.page, {{start, start + c.removed}, 0}, c.inserted, true), c.partial);
}

// Equal headings, tasks under both and a reference defined at the end: an edit near the top can
// affect an anchor, a marker or a link far below it.
const QByteArray listPage = "# Lists\n\nIntro.\n\n## A\n\n- [ ] one\n- two\n\n## A\n\n- [x] three\n- four\n\nEnd [r].\n\n[r]: x.md\n";

// The second "## A" is made unique by the first; "## B" stands between them.
const QByteArray headingsPage = "# T\n\nIntro.\n\n## A\n\nText.\n\n## B\n\n## A\n\nEnd.\n";
// One bullet list of each marker: a tie, so the standard marker.
const QByteArray habitsPage = "# T\n\nIntro.\n\n- a\n\nText.\n\n* c\n\nEnd.\n\nMore.\n";

// An edit is partial when what lies outside it comes out as before. Renaming the first "## A" to
// "## B" makes the later "## A" the first of its name, so its anchor changes and the page is
// rebuilt; adding "!" keeps the slug and the rest stays. Moving "Text." above "## A" on
// headingsPage leaves the later "## A" second, so its anchor holds. On habitsPage, turning "- a"
// into "* a" breaks the tie between the markers, and that habit belongs to the whole page.
INSTANTIATE_TEST_SUITE_P(
    Edits, RenderUpdateCases,
    testing::Values(StructuralCase{"ReturnInList", listPage, "- two", 0, "\n- ", true},
                    StructuralCase{"NewTaskShiftsLaterMarkers", listPage, "- two", 0, "\n- [ ] new", true},
                    StructuralCase{"DuplicateHeadingRenamesLaterAnchor", listPage, "Intro.\n\n", 0, "## A\n\n", false},
                    StructuralCase{"DefinitionTouched", listPage, "[r]: ", 1, "y", false},
                    StructuralCase{"TitleTouched", listPage, "# Lis", 0, "t", false},
                    StructuralCase{"FootnoteReferenceAdded", listPage, "- two", 0, " [^n]", false},
                    StructuralCase{"ParagraphJoinsList", listPage, "- four\n", 1, "", true},
                    StructuralCase{"HeadingRemovedRenamesLaterAnchor", listPage, "Intro.\n\n", 6, "", false},
                    StructuralCase{"BlockRemoved", listPage, "- four\n\n", 10, "", true},
                    StructuralCase{"HeadingEditedToTheSameSlugKeepsLaterAnchor", listPage, "Intro.\n\n## A", 0, "!", true},
                    StructuralCase{"HeadingRenamedRenamesLaterAnchor", listPage, "Intro.\n\n## ", 1, "B", false},
                    StructuralCase{"HeadingMovedAmongDuplicates", headingsPage, "Intro.\n\n", 13, "Text.\n\n## A\n\n", true},
                    StructuralCase{"HeadingsSwappedTakeEachOthersAnchors", headingsPage, "Intro.\n\n", 17, "## B\n\nText.\n\n## A", true},
                    StructuralCase{"NestedHeadingRenamesLaterAnchor", headingsPage, "Text.\n\n", 0, "- ## A\n\n", false},
                    StructuralCase{"BulletHabitFlips", habitsPage, "Intro.\n\n", 1, "*", false},
                    StructuralCase{"ListMovedKeepsItsHabit", habitsPage, "Text.\n\n", 11, "End.\n\n* c\n\n", true},
                    StructuralCase{"EmphasisStyleChanges", "# T\n\nA _b_ c.\n\nMore.\n\n*x*\n", "More.", 0, " __y__ _z_", false}),
    [](const testing::TestParamInfo<StructuralCase> &info) { return std::string(info.param.name); });

// Edits of real pages: a Return, a removed line and a typed word at random places.
TEST(RenderUpdate, EditsOfFixtureAndCorpusPages_EqualAWholeBuild)
{
    QList<QByteArray> pages;
    QDirIterator it(QStringLiteral(TARVEL_FIXTURES "/pages"), {QStringLiteral("*.md")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            pages.append(file.readAll());
    }
    for (const CorpusPage &page : corpusPages({.maxPageBytes = 200 * 1024, .maxPages = 200}))
        pages.append(page.bytes);
    // Files that cannot be opened are skipped above, so this keeps an empty set of pages from
    // passing unnoticed.
    ASSERT_FALSE(pages.isEmpty());
    QRandomGenerator random(2028);
    for (const QByteArray &page : pages) {
        // Even rounds offer a title line and hand over the previous style, odd rounds do neither.
        // checkEdit's return value is dropped, as no share of partial updates is asked for here.
        for (int round = 0; round < 6 && !testing::Test::HasFailure(); ++round) {
            const RenderModel::Edit edit = randomEdit(random, page);
            checkEdit(page, edit, insertions[random.bounded(int(std::size(insertions)))], round % 2 == 0);
        }
    }
}

// An edit that does not describe the difference of the pages renders the whole page.
TEST(RenderUpdate, EditNotMatchingThePages_RendersTheWholePage)
{
    const QByteArray page = "# T\n\nOne.\n\nTwo.\n\nThree.\n";
    const MarkdownDocument previous(page);
    // Both pages are equally long and the edit claims an empty change at offset 6, so the lengths
    // agree. Only the bytes tell that "Two." became "Two!".
    const MarkdownDocument document(QByteArray("# T\n\nOne.\n\nTwo!\n\nThree.\n"));
    const RenderModel::Update result =
        update(previous, build(previous, false), document, {{6, 6}, 0}, false);
    EXPECT_TRUE(result.rebuilt);
    EXPECT_EQ(result.blocks, build(document, false));
}

namespace {

// The runs of the kind and of every kind inside it, one list per text.
void collectRunLists(const Kind &kind, QList<QList<InlineRun>> &out)
{
    if (!kind.runs().isEmpty())
        out.append(kind.runs());
    for (const RenderBlock::ListItem &item : kind.items()) {
        for (const Kind &child : item.content)
            collectRunLists(child, out);
    }
    for (const Kind &child : kind.content())
        collectRunLists(child, out);
    // Each cell goes in as a list of its own, so the runs of neighbouring cells are not compared
    // with each other.
    for (const auto &cell : kind.tableValue().header)
        out.append(cell);
    for (const auto &row : kind.tableValue().rows) {
        for (const auto &cell : row)
            out.append(cell);
    }
}

// Runs of one text with equal containers that hold separate copies of it.
int unsharedContainers(const QList<RenderBlock> &blocks)
{
    QList<QList<InlineRun>> lists;
    // Reads the stored kind, not the placed one, because sharing concerns what the block itself
    // holds.
    for (const RenderBlock &block : blocks)
        collectRunLists(block.kind, lists);
    int unshared = 0;
    for (const QList<InlineRun> &runs : lists) {
        // Only neighbours are compared. Three runs with equal containers in three copies count 2,
        // and in one shared box they count 0. Neighbours whose containers differ add nothing.
        for (qsizetype i = 1; i < runs.size(); ++i) {
            const SharedOptional<TextContainer> &previous = runs[i - 1].container;
            if (runs[i].container && previous && *runs[i].container == *previous
                && !runs[i].container.sharesBoxWith(previous))
                ++unshared;
        }
    }
    return unshared;
}

} // namespace

// The runs of one text hold one container between them, in a whole build (the
// title's runs too, whose container kind is changed) and after an update moved
// the blocks after the edit: a page of many runs must not hold a container per run.
TEST(RenderUpdate, RunsOfOneTextShareOneContainer)
{
    const QByteArray page = "# Title with *emphasis* and `code`\n\n"
                            "A paragraph with **bold**, [a link](x.md), `code` and &amp; text.\n\n"
                            "Edit here.\n\n"
                            "- item with *em* and **strong**\n- [ ] task with `code` here\n\n"
                            "> quote with *em* text\n\n"
                            "| a | b |\n|---|---|\n| *x* y `z` | w **v** |\n";
    const MarkdownDocument previous(page);
    const QList<RenderBlock> blocks = build(previous, true);
    int runs = 0;
    for (const RenderBlock &block : blocks) {
        QList<QList<InlineRun>> lists;
        collectRunLists(block.kind, lists);
        for (const auto &list : lists)
            runs += int(list.size());
    }
    // Gives the zero below its meaning: on a page with hardly any runs there would be nothing to
    // share.
    ASSERT_GT(runs, 20);
    EXPECT_EQ(unsharedContainers(blocks), 0);

    const qsizetype at = page.indexOf("Edit here");
    const QByteArray bytes = QByteArray(page).insert(at, "New words. ");
    const MarkdownDocument document(bytes);
    // "New words. " is 11 bytes, stated by hand because checkEdit is not there to fill it in.
    // Change the text and the number together.
    const RenderModel::Update moved = update(previous, blocks, document, {{at, at}, 11}, true);
    ASSERT_FALSE(moved.rebuilt);
    // Blocks must be left after the changed stretch, or no moved container would be checked for
    // sharing.
    ASSERT_LT(moved.endChanged, moved.blocks.size());
    EXPECT_EQ(moved.blocks, build(document, true));
    EXPECT_EQ(unsharedContainers(moved.blocks), 0);
}
