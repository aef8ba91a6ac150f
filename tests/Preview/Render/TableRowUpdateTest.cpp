/*
 * Checks that editing the rows of a table gives the same blocks as a whole render of the edited
 * page, while rows and header outside the edit are carried over. checkStep does the main work: it
 * updates the parsed document, derives the edit from the two byte strings, updates the blocks and
 * compares them with a fresh parse and render, cell by cell. Where reuse itself is tested, data
 * pointers are compared, since implicitly shared Qt lists point at the same storage. The chain
 * test feeds each result into the next step, so document, blocks and bytes have to advance
 * together.
 */
#include "PreviewTestSupport.h"

#include "MarkdownCore/MarkdownTable.h"
#include "Platform/CommonEnds.h"
#include "Preview/Render/RenderUpdate.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;

namespace {

using Kind = RenderBlock::Kind;

// Uses the same address, page name, title line setting and callbacks as the update in checkStep.
// The two calls must agree, or the comparison would show differences that no edit caused.
QList<RenderBlock> build(const MarkdownDocument &document)
{
    return RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true,
                              std::nullopt, fakeResolve, [](const QString &) { return false; });
}

RenderModel::Edit editBetween(const QByteArray &before, const QByteArray &after)
{
    // The edit is what lies between the common start and the common end. From "| 1 |" to "| 1x |"
    // the prefix is 3 and the suffix 2, which gives the range 3 to 3 and 1 inserted byte. Handing
    // prefix to the suffix count keeps the two from overlapping: from "aa" to "aaa" the prefix is
    // 2, and a suffix of 2 would put the range's end at 0, before its start.
    const qsizetype prefix = CommonEnds::prefix(QByteArrayView(before), QByteArrayView(after));
    const qsizetype suffix = CommonEnds::suffix(QByteArrayView(before), QByteArrayView(after), prefix);
    return {{prefix, before.size() - suffix}, after.size() - suffix - prefix};
}

// Every cell's runs with its container's ranges, kind and character offsets, which
// the runs' own equality leaves out.
void expectSameCells(const QList<QList<InlineRun>> &a, const QList<QList<InlineRun>> &b, const std::string &trace)
{
    // The assertions guard the indexing after them: sizes agree before b[i] is read, and equal run
    // lists are equally long before b[i][j] is. A failed assertion leaves only this function, and
    // checkStep goes on with the next row.
    ASSERT_EQ(a.size(), b.size()) << trace;
    for (qsizetype i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i], b[i]) << trace << " cell " << i;
        for (qsizetype j = 0; j < a[i].size(); ++j) {
            const auto &x = a[i][j].container;
            const auto &y = b[i][j].container;
            // Both containers must be present or both absent before either is dereferenced.
            ASSERT_EQ(bool(x), bool(y)) << trace << " cell " << i;
            if (!x)
                continue;
            EXPECT_EQ(*x, *y) << trace << " cell " << i;
            EXPECT_EQ(x->characterOffsets, y->characterOffsets) << trace << " cell " << i;
        }
    }
}

// The tables of the blocks, placed where they stand, depth first.
void collectTables(const Kind &kind, QList<RenderBlock::Table> &out)
{
    // A table can also stand inside another block's content or in a list item, so the walk goes on
    // into both.
    if (kind.is(Kind::Tag::table))
        out.append(kind.tableValue());
    for (const Kind &child : kind.content())
        collectTables(child, out);
    for (const RenderBlock::ListItem &item : kind.items()) {
        for (const Kind &child : item.content)
            collectTables(child, out);
    }
}

QList<RenderBlock::Table> tables(const QList<RenderBlock> &blocks)
{
    // The order of the walk is fixed, so checkStep can pair the tables of an update with those of
    // a whole render by index.
    QList<RenderBlock::Table> out;
    for (const RenderBlock &block : blocks)
        collectTables(block.placedKind(), out);
    return out;
}

// The page's table readers' rows, as the table views read them.
QList<MarkdownTable> markdownTables(const MarkdownDocument &document)
{
    QList<MarkdownTable> out;
    // Blocks that give no table are skipped. Each document is read with its own bytes, so a wrong
    // range from an incremental parse can show up as a different table.
    document.forEachBlock([&](const MarkdownBlock &block) {
        if (const auto table = MarkdownTable::fromBlock(block, document.source().bytes()))
            out.append(*table);
    });
    return out;
}

struct Step
{
    const char *what;
    // Both are whole pages. The edit is derived from their bytes, so it can be smaller than the
    // text a step replaces.
    QByteArray before;
    QByteArray after;
    bool rowsKept; // only the rows were rendered again
};

// Renders after from before's render and checks it against a whole render of after;
// returns the updated blocks. rowsKept: the table's header is the previous render's.
QList<RenderBlock> checkStep(const MarkdownDocument &previous, const QList<RenderBlock> &previousBlocks,
                             const QByteArray &after, const std::string &trace, bool rowsKept)
{
    // Two parses of the same bytes, one built on the previous document and one from nothing. They
    // are compared before any rendering, so a difference in parsing is reported apart from one in
    // the blocks.
    const MarkdownDocument document = MarkdownDocument::updated(previous, after);
    const MarkdownDocument whole(after);
    EXPECT_EQ(document, whole) << trace;
    EXPECT_EQ(markdownTables(document), markdownTables(whole)) << trace;
    const RenderModel::Update update = RenderModel::update(
        previous, previousBlocks, document, editBetween(previous.source().bytes(), after),
        QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true, std::nullopt, fakeResolve,
        [](const QString &) { return false; });
    // The expected blocks come from the fresh parse, while the update above was given the
    // incremental one.
    const QList<RenderBlock> expected = build(whole);
    EXPECT_EQ(update.blocks, expected) << trace;
    const QList<RenderBlock::Table> got = tables(update.blocks);
    const QList<RenderBlock::Table> want = tables(expected);
    EXPECT_EQ(got.size(), want.size()) << trace;
    // The size check above does not stop the function, so the loop runs to the shorter list, and a
    // table with another row count is skipped before its rows are indexed.
    for (qsizetype t = 0; t < std::min(got.size(), want.size()); ++t) {
        EXPECT_EQ(got[t].alignments, want[t].alignments) << trace;
        expectSameCells(got[t].header, want[t].header, trace + " header");
        EXPECT_EQ(got[t].rows.size(), want[t].rows.size()) << trace;
        if (got[t].rows.size() != want[t].rows.size())
            continue;
        for (qsizetype r = 0; r < got[t].rows.size(); ++r)
            expectSameCells(got[t].rows[r], want[t].rows[r], trace + " row " + std::to_string(r));
    }
    // When rowsKept is false nothing is asked about reuse: the update may rebuild or not, as long
    // as the results match.
    if (rowsKept) {
        // The header stands before every row edit: it is the previous render's own.
        const QList<RenderBlock::Table> was = tables(previousBlocks);
        EXPECT_FALSE(update.rebuilt) << trace;
        // Equal pointers mean the same storage, while equal contents could also come from
        // rendering the header anew. The first cell of the first table stands for the header, and
        // constData() reads it without detaching the shared list.
        if (!got.isEmpty() && !was.isEmpty() && !got[0].header.isEmpty() && !was[0].header.isEmpty())
            EXPECT_EQ(got[0].header[0].constData(), was[0].header[0].constData()) << trace;
    }
    return update.blocks;
}

// Three columns aligned left, right and centre, over four body rows. Escaped pipes stand both in
// plain text and inside inline code; the backslash takes a byte on the page but is not part of the
// cell's text, so character offsets and byte offsets drift apart.
const QByteArray table = "# Page\n\nIntro *text*.\n\n"
                         "| Name | Size | Code |\n"
                         "|:---|--:|:-:|\n"
                         "| one | 1 | `a` |\n"
                         "| two [link](two.md) | 2 | `b \\| c` |\n"
                         "| three \\| more | **3** | x |\n"
                         "| four | 4 | `d` |\n"
                         "\nAfter.\n";

// Replaces the first occurrence only, so from must be long enough to pick out the intended place.
QByteArray replaced(QByteArray bytes, const QByteArray &from, const QByteArray &to)
{
    const qsizetype at = bytes.indexOf(from);
    EXPECT_GE(at, 0) << from.toStdString();
    return bytes.replace(at, from.size(), to);
}

// Expects LF breaks alone: on a page that already has CRLF, each LF would end up behind two CRs.
QByteArray crlf(QByteArray bytes)
{
    return bytes.replace("\n", "\r\n");
}

// Each line of this table starts with a quote marker. The steps on it ask for equal results only,
// not for a kept header.
const QByteArray quoted = "# Page\n\nIntro.\n\n> | A | B |\n> |---|---|\n> | 1 | 2 |\n> | 3 | 4 |\n\nAfter.\n";

// Built at program start from table and quoted. Objects of one source file are initialised in
// order of definition, so both must stay above this array. Steps marked true change lines below
// the delimiter row and leave the table whole: "four" without pipes is still a row, and a lone CR
// splits one row into two. A blank line, a quote or a heading ends the table, and an edit of the
// header or delimiter reaches beyond the rows, so those steps are false.
const Step steps[] = {
    {"type in a cell", table, replaced(table, "| 1 |", "| 1x |"), true},
    {"type a pipe", table, replaced(table, "| four |", "| fo\\|ur |"), true},
    {"an unescaped pipe adds a cell", table, replaced(table, "| four |", "| fo|ur |"), true},
    {"pipe inside inline code", table, replaced(table, "`d`", "`d | e`"), true},
    {"escaped pipe removed", table, replaced(table, "three \\| more", "three more"), true},
    {"insert a row below", table, replaced(table, "| two [link]", "|  |  |  |\n| two [link]"), true},
    {"insert a row at the end", table, replaced(table, "| `d` |\n", "| `d` |\n|  |  |  |\n"), true},
    {"delete a row", table, replaced(table, "| three \\| more | **3** | x |\n", ""), true},
    {"delete the last row", table, replaced(table, "| four | 4 | `d` |\n", ""), true},
    {"move a row down", table,
     replaced(table, "| two [link](two.md) | 2 | `b \\| c` |\n| three \\| more | **3** | x |\n",
              "| three \\| more | **3** | x |\n| two [link](two.md) | 2 | `b \\| c` |\n"),
     true},
    {"a row with fewer cells", table, replaced(table, "| four | 4 | `d` |", "| four |"), true},
    {"a row with more cells", table, replaced(table, "| four | 4 | `d` |", "| four | 4 | `d` | extra |"), true},
    {"a line without pipes", table, replaced(table, "| four | 4 | `d` |", "four"), true},
    {"a blank line ends the table", table, replaced(table, "| three", "\n| three"), false},
    {"a quote line ends the table", table, replaced(table, "| three", "> quote\n| three"), false},
    {"a heading line ends the table", table, replaced(table, "| three", "# Heading\n| three"), false},
    {"an indented line", table, replaced(table, "| three", "    indented\n| three"), false},
    {"the header edited", table, replaced(table, "| Name |", "| Title |"), false},
    {"a column added to the header", table, replaced(table, "| Code |", "| Code | More |"), false},
    {"the delimiter edited", table, replaced(table, "|:---|--:|:-:|", "|---|---|---|"), false},
    {"text above the table", table, replaced(table, "Intro *text*.", "Intro *more* text."), false},
    {"CRLF: type in a cell", crlf(table), replaced(crlf(table), "| 2 |", "| 22 |"), true},
    {"CRLF: insert a row", crlf(table), replaced(crlf(table), "| four", "| new | 5 | `e` |\r\n| four"), true},
    {"CRLF: append a row", crlf(table), replaced(crlf(table), "| `d` |\r\n", "| `d` |\r\n| end |\r\n"), true},
    {"CRLF: a lone CR", crlf(table), replaced(crlf(table), "| four | 4 | `d` |", "| four | 4 |\r| `d` |"), true},
    {"a CR before an LF", table, replaced(table, "| 1 | `a` |\n", "| 1 | `a` |\r\n"), false},
    {"a row in a quoted table", quoted, replaced(quoted, "> | 3 | 4 |", "> | 3 | 4 |\n> | 5 | 6 |"), false},
    {"a cell in a quoted table", quoted, replaced(quoted, "| 1 |", "| 1x |"), false},
    {"a table at the end of the page", "# Page\n\nIntro.\n\n| A |\n|---|\n| 1 |",
     "# Page\n\nIntro.\n\n| A |\n|---|\n| 1 |\n| 2 |", true},
    {"a link defined below", table + "\n[ref]: /r.md\n",
     replaced(table + "\n[ref]: /r.md\n", "| four |", "| four [ref] |"), true},
};

class TableRowUpdate : public testing::TestWithParam<Step>
{
};

} // namespace

// A row edit renders only the rows it touches, and gives what a whole render gives:
// every cell's runs, containers and offsets, the alignments and the table reader's rows.
TEST_P(TableRowUpdate, EqualsAWholeRender)
{
    const Step &step = GetParam();
    const MarkdownDocument previous(step.before);
    const std::string trace = std::string(step.what) + "\nafter:\n" + step.after.toStdString();
    // The starting blocks come from a whole build, so each step tests a single update. Shifts that
    // add up over several updates are covered by the chain test.
    checkStep(previous, build(previous), step.after, trace, step.rowsKept);
}

INSTANTIATE_TEST_SUITE_P(Edits, TableRowUpdate, testing::ValuesIn(steps), [](const auto &info) {
    std::string name;
    // GoogleTest accepts only letters, digits and underscores in a name, so "CRLF: a lone CR"
    // becomes "CRLF__a_lone_CR". Two descriptions that differ only in punctuation would collide.
    // The cast is needed because isalnum is undefined for negative char values.
    for (const char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// Edits one after another, each rendered from the last render, the table moved by
// edits above and below it in between, on a page with LF and with CRLF breaks:
// offsets the previous renders moved come out right.
TEST(TableRowUpdateChain, EachEditFromTheLastRenderEqualsAWholeRender)
{
    for (const bool crlfPage : {false, true}) {
        // The page and the edit texts are written with LF and converted here alike, so each text
        // to find matches the breaks of the page.
        const auto lines = [crlfPage](const QByteArray &text) { return crlfPage ? crlf(text) : text; };
        QByteArray bytes = lines(table);
        MarkdownDocument document(bytes);
        QList<RenderBlock> blocks = build(document);
        // The order matters, as later entries look for text that earlier ones wrote: "| 10 |"
        // exists only after the first edit, and the row added by the fourth is removed by the
        // sixth.
        const std::pair<QByteArray, QByteArray> edits[] = {
            {"| 1 |", "| 10 |"},
            {"Intro *text*.", "Intro *text* that grew."},
            {"| four |", "| four more |"},
            {"| two [link]", "| new | 9 | `n` |\n| two [link]"},
            {"# Page", "# Page title"},
            {"| new | 9 | `n` |\n", ""},
            {"| `d` |\n", "| `d` |\n| last | 0 | `z` |\n"},
            {"| 10 |", "| 1\\|0 |"},
            {"After.", "After, and more below."},
            {"| one |", "| one | 1 |\n| inserted |"},
            {"After, and more below.", "After."},
            {"| three", "| 3 |\n| three"},
        };
        for (const auto &[from, to] : edits) {
            const QByteArray edited = replaced(bytes, lines(from), lines(to));
            const std::string trace = std::string(crlfPage ? "CRLF" : "LF") + " after:\n" + edited.toStdString();
            // Passes false because some of the edits fall outside the table's rows.
            blocks = checkStep(document, blocks, edited, trace, false);
            // document has to stay the old one until checkStep has used it. The next text is
            // searched in bytes and the next edit is measured against document, so both must move
            // on to the same page.
            document = MarkdownDocument::updated(document, edited);
            bytes = edited;
        }
    }
}

// A row inserted into a table keeps the other rows' runs: the rows after it move by
// the shift the table holds, their cells are the previous render's own.
TEST(TableRowUpdateChain, ARowEditKeepsTheOtherRowsRuns)
{
    const MarkdownDocument before(table);
    const QList<RenderBlock> blocks = build(before);
    // Old and new text both begin with "| ", so the derived edit starts two bytes into the line of
    // "two" and not at the line's start.
    const QByteArray edited = replaced(table, "| two [link]", "| new | 9 | `n` |\n| two [link]");
    const QList<RenderBlock> after = checkStep(before, blocks, edited, edited.toStdString(), true);
    // Reads the stored kind, whose rows and shifts are as the update left them. Without a table it
    // returns an empty one, which fails the row counts below.
    const auto rawTable = [](const QList<RenderBlock> &list) {
        for (const RenderBlock &block : list)
            if (block.kind.is(Kind::Tag::table))
                return block.kind.tableValue();
        return RenderBlock::Table();
    };
    const RenderBlock::Table was = rawTable(blocks);
    const RenderBlock::Table now = rawTable(after);
    ASSERT_EQ(was.rows.size(), 4);
    ASSERT_EQ(now.rows.size(), 5);
    // The edit starts in the line of "two", which is rendered again with the new one.
    EXPECT_EQ(now.rows[0].constData(), was.rows[0].constData());
    // The rows were one, two, three, four and are now one, new, two, three, four. Rows 3 and 4 are
    // therefore matched with the old rows 2 and 3, while rows 1 and 2 are left out because they
    // were rendered again.
    for (qsizetype row = 3; row < now.rows.size(); ++row)
        EXPECT_EQ(now.rows[row].constData(), was.rows[row - 1].constData()) << row;
    // A row before the edit has no shift. The last row moved by the growth of the page, 18 bytes
    // for the added line and its break, and its runs stay shared because the shift is held apart
    // from them.
    EXPECT_EQ(now.rowShift(0), 0);
    EXPECT_EQ(now.rowShift(4), qint64(edited.size() - table.size()));
}
