/*
 * Applies edits to Markdown pages and checks that a page text updated from the previous one equals
 * a text built whole. Every test goes through checkEdit, which builds blocks and text for the page
 * before the edit, runs the edit through RenderModel::update and PageTextUpdate::update, and
 * compares the result with whole builds. Both sides start from the same updated blocks, so a
 * mismatch points at the text step and not at the block step. The random tests use fixed seeds,
 * and each check prints the page before and after the edit.
 */
#include "PreviewTestSupport.h"

#include "CorpusPages.h"
#include "PageTextComparison.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextUpdate.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <typeinfo>

using namespace Tarvel;
using namespace Tarvel::Testing;

namespace {

// checkEdit repeats these arguments in its call of RenderModel::update. Change both together, or
// the previous blocks and the updated ones are made under different settings.
QList<RenderBlock> build(const MarkdownDocument &document)
{
    return RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true,
                              std::nullopt, fakeResolve, [](const QString &) { return false; });
}

// Applies the edit, updates blocks and text from the previous ones and checks the
// text against a whole build; returns whether the text was spliced.
bool checkEdit(const QByteArray &page, qsizetype start, qsizetype removed, const QByteArray &inserted)
{
    const PageStyle style;
    const MarkdownDocument previous(page);
    const QList<RenderBlock> previousBlocks = build(previous);
    const PageTextBlocks shown = PageTextUpdate::build(previousBlocks, style);
    QByteArray bytes = page;
    bytes.replace(start, removed, inserted);
    const MarkdownDocument document(bytes);
    // The edit is given as the byte range it replaces in the previous page plus the length of the
    // new bytes: two bytes at 10 replaced by five become {{10, 12}, 5}.
    const RenderModel::Update blocks = RenderModel::update(
        previous, previousBlocks, document, {{start, start + removed}, inserted.size()},
        QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true, std::nullopt, fakeResolve,
        [](const QString &) { return false; });
    const PageTextUpdate::Result result = PageTextUpdate::update(shown, blocks, style);
    const PageTextBlocks whole = PageTextUpdate::build(blocks.blocks, style);
    const PageText plain = PageTextBuilder::build(blocks.blocks, style);
    const std::string trace = "page: " + page.toStdString() + "\nedited: " + bytes.toStdString();
    std::string why;
    EXPECT_TRUE(TextComparison().equal(result.page.text.string, plain.string, why)) << why << "\n" << trace;
    EXPECT_EQ(result.page.text.links, plain.links) << trace;
    EXPECT_EQ(result.page.text.tasks, plain.tasks) << trace;
    EXPECT_EQ(result.page.checkpoints, whole.checkpoints) << trace;
    EXPECT_LE(result.changedStart, result.changedEnd);
    // The changed range is tested against the previous text only after a splice; a rebuilt result
    // has to pass just the checks above.
    if (!result.rebuilt) {
        // Text outside the changed characters is the previous text's, and the
        // update owns its container boxes, which share the previous containers.
        const AttributedText &before = shown.text.string;
        const AttributedText &after = result.page.text.string;
        EXPECT_EQ(after.string().left(result.changedStart), before.string().left(result.changedStart));
        // The tails are aligned at their ends, since the edit may change the length. With 100
        // characters before, 103 after and changedEnd 40, the last 63 characters of both must
        // agree, which start at 40 and at 37.
        EXPECT_EQ(after.string().mid(result.changedEnd),
                  before.string().right(after.length() - result.changedEnd));
        // Compares identity at equal indexes, without shifting for the edit, and stops at the end
        // of the shorter text.
        for (qsizetype i = 0; i < std::min(before.length(), after.length()); ++i) {
            const auto box = after.object<TextContainerBox>(PageAttribute::container, i);
            if (box) {
                EXPECT_NE(box, before.object<TextContainerBox>(PageAttribute::container, i)) << trace;
            }
        }
        for (qsizetype i = result.changedEnd; i < after.length(); ++i) {
            const auto box = after.object<TextContainerBox>(PageAttribute::container, i);
            // Maps a position in the tail back to the previous text by its distance from the end:
            // with lengths 103 and 100, position 50 was 47.
            const auto was = before.object<TextContainerBox>(PageAttribute::container, i - after.length() + before.length());
            if (box && was) {
                EXPECT_TRUE(box->sharesContainerWith(*was)) << trace;
            }
        }
    }
    return !result.rebuilt;
}

// Each entry ends its own line, and the random test adds one more newline, so a blank line
// separates neighbouring blocks.
const char *const blocks[] = {
    "# Title\n",
    "Intro paragraph with *em* and `code` and <https://example.org>.\n",
    "## Section\n",
    "A paragraph with a [link](other.md), [web](https://a.org) and [missing](missing.md).\n",
    "- one\n- two [x](y.md)\n- three\n",
    "- [ ] task\n- [x] done\n",
    "1. first\n2. second\n",
    "> quote line\n> more\n",
    "> [!NOTE]\n> A callout\n",
    "```js\nlet x = 1;\n```\n",
    "| a | b |\n|---|---|\n| c [l](z.md) | d |\n",
    "![image](pic.png)\n",
    "[file](notes.pdf)\n",
    "<!-- comment -->\n",
    "---\n",
    "- item\n\n  ```\n  code\n  ```\n- [ ] nested\n  - [x] deep\n",
    "> - [ ] quoted task\n> | t | u |\n> |---|---|\n> | v | w |\n",
};

// Some of these change more than the spot they land on: a lone fence can turn what follows it into
// code. The empty one gives a plain removal, or an edit that changes nothing when no bytes are
// removed.
const char *const insertions[] = {
    "", "\n", "\n\n", "\n- ", "- ", "x", " words ", "## Other\n\n", "> ", "```\n", "[l](q.md)", "[ ] ",
    "\n\n- [ ] new task\n", "| p | q |\n|---|---|\n", "[w](https://b.org) ", "\n\n## Section\n\n",
};

} // namespace

// Random edits on generated pages: the spliced text equals a whole build, box
// contents and sharing included, and most edits splice.
TEST(PageTextUpdate, RandomEditsOfGeneratedPages_EqualAWholeBuild)
{
    // The seed makes each run draw the same edits. Adding an entry to blocks or insertions changes
    // the bounds below and with them the pages drawn.
    QRandomGenerator random(4028);
    int spliced = 0;
    // Stops after the first failing edit, so the output holds the trace of that one alone.
    for (int round = 0; round < 1200 && !testing::Test::HasFailure(); ++round) {
        QByteArray page;
        // Gives 4 to 17 blocks, as bounded(14) yields 0 to 13.
        const int count = 4 + int(random.bounded(14));
        for (int i = 0; i < count; ++i)
            page += QByteArray(blocks[random.bounded(int(std::size(blocks)))]) + "\n";
        // The added 1 lets the edit start at the very end of the page, which appends.
        const qsizetype start = random.bounded(int(page.size() + 1));
        // About one edit in three may remove bytes, from 0 to 10 but not past the end: three bytes
        // before the end, at most 3.
        const qsizetype removed =
            random.bounded(3) == 0 ? random.bounded(int(std::min<qsizetype>(page.size() - start, 10) + 1)) : 0;
        spliced += checkEdit(page, start, removed, insertions[random.bounded(int(std::size(insertions)))]) ? 1 : 0;
    }
    // An update that rebuilt every time would pass all the equality checks, so more than a third
    // of the 1200 rounds must splice.
    EXPECT_GT(spliced, 400);
}

// Changes that renumber what later blocks show: links, tasks, tables and the
// heading a table is named after.
struct SpliceCase
{
    // Becomes the suffix of the generated test's name, so it must be unique and made of characters
    // GoogleTest accepts there.
    const char *name;
    QByteArray find; // the edit starts after this text
    qsizetype removed;
    QByteArray inserted;
};

// GoogleTest calls this to show the parameter; without it, it would print the struct's raw bytes.
void PrintTo(const SpliceCase &c, std::ostream *out)
{
    *out << c.name;
}

class PageTextUpdateCases : public testing::TestWithParam<SpliceCase>
{
};

// Unlike the random tests, these cases fail when the update falls back to a rebuild, even if the
// text is right.
TEST_P(PageTextUpdateCases, SplicesAndEqualsAWholeBuild)
{
    const QByteArray page = "# Page\n\nIntro [a](a.md).\n\n## First\n\n- [ ] one [b](b.md)\n- two\n\n"
                            "> quote\n\n| h | i |\n|---|---|\n| [c](c.md) | j |\n\n## Second\n\n| k |\n|---|\n| l |\n\n"
                            "- [x] last [d](https://d.org)\n";
    const SpliceCase &c = GetParam();
    // Finds the first occurrence, so a new case needs a text that does not appear earlier in the
    // page.
    const qsizetype at = page.indexOf(c.find);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(checkEdit(page, at + c.find.size(), c.removed, c.inserted));
}

// Most cases edit ahead of the second section, so that its table, task and link have to follow the
// change; LastBlockEdited has nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Edits, PageTextUpdateCases,
    testing::Values(SpliceCase{"ReturnInTaskList", "one [b](b.md)", 0, "\n- [ ] "},
                    SpliceCase{"LinkAdded", "- two", 0, " [e](e.md)"},
                    SpliceCase{"LinkRemoved", "- [ ] one ", 11, ""},
                    SpliceCase{"TableAdded", "- two\n\n", 0, "| m |\n|---|\n| n |\n\n"},
                    SpliceCase{"QuoteAdded", "- two\n\n", 0, "> another\n\n"},
                    SpliceCase{"HeadingBeforeTableAdded", "> quote\n\n", 0, "## Inserted\n\n"},
                    SpliceCase{"LastBlockEdited", "last [d](https://d.org)", 0, " more"}),
    [](const testing::TestParamInfo<SpliceCase> &info) { return std::string(info.param.name); });

TEST(PageTextUpdate, EditsOfFixtureAndCorpusPages_EqualAWholeBuild)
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
    // Without pages the loop below would check nothing and still pass.
    ASSERT_FALSE(pages.isEmpty());
    QRandomGenerator random(5028);
    for (const QByteArray &page : pages) {
        for (int round = 0; round < 6 && !testing::Test::HasFailure(); ++round) {
            // The position counts bytes, so on real pages the insertion can fall inside a
            // multi-byte UTF-8 character.
            const qsizetype start = random.bounded(int(page.size() + 1));
            // The returned value is dropped: these pages must come out equal, but no share of
            // splices is asked for.
            checkEdit(page, start, 0, insertions[random.bounded(int(std::size(insertions)))]);
        }
    }
}
