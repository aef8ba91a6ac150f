/*
 * Parses short Markdown pages and compares the resulting block tree with an expected text dump,
 * one string per block with its kind and byte range. After each table row the document's own
 * invariant check must also return an empty message. The separate tests cover what the table
 * cannot express: pages kept raw, a NUL byte, an empty page, the limit on counted markers, and
 * equality of two parses of the same bytes.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using Tarvel::Testing::describe;
using Strings = std::vector<std::string>;

// One page and the dump it must give. A block's depth shows as two spaces per level at the start
// of its string.
struct ParseCase
{
    const char *name;
    friend void PrintTo(const ParseCase &c, std::ostream *out) { *out << c.name; }
    // A C string, so the page ends at its first NUL. A page that contains one needs its own test
    // with an explicit length, as in PageWithNulIsRaw.
    const char *page;
    Strings blocks; // top-level blocks and, indented, their children
};

class BlockParserKinds : public testing::TestWithParam<ParseCase>
{
};

TEST_P(BlockParserKinds, GiveKindsAndRanges)
{
    const MarkdownDocument document(QByteArray(GetParam().page));
    EXPECT_EQ(describe(document, true), GetParam().blocks);
    EXPECT_EQ(document.checkInvariants(), QString());
}

// Ranges are half-open and count bytes. In "# A\n\nb\n" the heading is [0, 3), without its line
// break, and b sits at byte 5. A raw page does include its last break: three mark bytes, a, the
// invalid byte and the newline give [0, 6). A top-level block starts at its line start even when
// indented, so "  para" is [0, 6), but a nested one starts after its container's prefix: in ">
// a\n>---\nb\n" the heading is [2, 8) inside the quote [0, 8).
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockParserKinds,
    testing::Values(
        ParseCase{"headingAndParagraph", "# A\n\nb\n", {"heading(1, atx) [0, 3)", "paragraph [5, 6)"}},
        ParseCase{"frontMatter", "---\nabcdefgh\n---\n# H\n", {"frontMatter [0, 16)", "heading(1, atx) [17, 20)"}},
        ParseCase{"loneFenceIsDivider", "---\n", {"divider [0, 3)"}},
        ParseCase{"dotsDoNotOpenFrontMatter", "...\nx\n...\n", {"paragraph [0, 9)"}},
        ParseCase{"dotsCloseFrontMatterAfterSpacedFence", "---  \nk: v\n...\n# H\n",
                  {"frontMatter [0, 14)", "heading(1, atx) [15, 18)"}},
        ParseCase{"emptyFrontMatter", "---\n---\ntext\n", {"frontMatter [0, 7)", "paragraph [8, 12)"}},
        ParseCase{"frontMatterEndingOnLastLine", "---\na: 1\n---", {"frontMatter [0, 12)"}},
        ParseCase{"callout", "> [!WARNING]\n> text\n", {"alert(WARNING) [0, 19)", "  paragraph [2, 19)"}},
        ParseCase{"lowerCaseCalloutIsQuote", "> [!warning]\n", {"quote [0, 12)", "  paragraph [2, 12)"}},
        ParseCase{"wordsAfterCalloutMakeQuote", "> [!NOTE] more\n", {"quote [0, 14)", "  paragraph [2, 14)"}},
        ParseCase{"taskList", "- [ ] a\n- b\n",
                  {"list(task -) [0, 11)", "  listItem(unchecked) [0, 7)", "    paragraph [6, 7)", "  listItem [8, 11)",
                   "    paragraph [10, 11)"}},
        ParseCase{"orderedWithParen", "3) word\n",
                  {"list(ordered 3)) [0, 7)", "  listItem [0, 7)", "    paragraph [3, 7)"}},
        ParseCase{"backtickFenceInfoTrimmed", "```  swift  \ncode\n```\n", {"fencedCode(` 3 \"swift\") [0, 21)"}},
        ParseCase{"tildeFenceOfFour", "~~~~\ncode\n~~~~\n", {"fencedCode(~ 4 \"\") [0, 14)"}},
        ParseCase{"indentedFenceRunIsFenced", "    ```\n    x\n", {"fencedCode(` 3 \"\") [0, 13)"}},
        ParseCase{"indentedCode", "    x = 1\n", {"indentedCode [0, 9)"}},
        ParseCase{"htmlComment", "<!-- c -->\n", {"htmlComment [0, 10)"}},
        // The library reports a one-line comment after other blocks as ending before it starts.
        ParseCase{"htmlCommentAfterParagraph", "a\n\n<!-- c -->\n\nb\n",
                  {"paragraph [0, 1)", "htmlComment [3, 13)", "paragraph [15, 16)"}},
        ParseCase{"processingInstructionAfterParagraph", "a\n\n<?x y ?>\n",
                  {"paragraph [0, 1)", "htmlBlock [3, 11)"}},
        ParseCase{"htmlBlock", "<div>\nx\n</div>\n", {"htmlBlock [0, 14)"}},
        ParseCase{"setextHeading", "Title\n=====\n", {"heading(1, setext) [0, 11)"}},
        ParseCase{"listTrimsTrailingBlankLines", "- a\n- b\n\n\npara\n",
                  {"list(bullet -) [0, 7)", "  listItem [0, 3)", "    paragraph [2, 3)", "  listItem [4, 7)",
                   "    paragraph [6, 7)", "paragraph [10, 14)"}},
        ParseCase{"table", "| a | b |\n|---|---|\n| 1 | 2 |\n", {"table [0, 29)"}},
        ParseCase{"thematicBreakStars", "***\n", {"divider [0, 3)"}},
        ParseCase{"invalidUtf8WithMarkIsRaw", "\xEF\xBB\xBF" "a\xFF\n", {"raw [0, 6)"}},
        ParseCase{"crOnlyPage", "# A\r\rb\r", {"heading(1, atx) [0, 3)", "paragraph [5, 6)"}},
        ParseCase{"crlfPage", "# A\r\n\r\n- x\r\n", {"heading(1, atx) [0, 3)", "list(bullet -) [7, 10)",
                                                    "  listItem [7, 10)", "    paragraph [9, 10)"}},
        ParseCase{"indentedTopLevelBlockStartsAtLineStart", "  para\n", {"paragraph [0, 6)"}},
        // The library ends this heading on the following line, past its quote.
        ParseCase{"setextHeadingInQuoteStaysInside", "> a\n>---\nb\n",
                  {"quote [0, 8)", "  heading(2, setext) [2, 8)", "paragraph [9, 10)"}},
        ParseCase{"fenceClosedByQuoteEndStaysInQuote", "> ```js\nb\n",
                  {"quote [0, 7)", "  fencedCode(` 3 \"js\") [2, 7)", "paragraph [8, 9)"}},
        ParseCase{"fenceClosedByItemEndStaysInItem", "- a\n  ```js\n***\n",
                  {"list(bullet -) [0, 11)", "  listItem [0, 11)", "    paragraph [2, 3)",
                   "    fencedCode(` 3 \"js\") [6, 11)", "divider [12, 15)"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BlockParser, RawPageCoversByteOrderMark)
{
    // The literal is split because a hex escape takes as many hex digits as follow, and the letter
    // a would otherwise be read as part of \xBF.
    const MarkdownDocument document(QByteArray("\xEF\xBB\xBF" "a\xFF"));
    // Asserted, not just expected, because the next line indexes the first block.
    ASSERT_EQ(document.blocks().size(), 1);
    EXPECT_EQ(document.blocks()[0].id, 0);
    EXPECT_EQ(Testing::describeSpans(document), Strings{"block 0"});
}

TEST(BlockParser, PageWithNulIsRaw)
{
    // The length is given because the constructor would otherwise stop at the NUL and see only "#
    // a", a valid heading.
    const MarkdownDocument document(QByteArray("# a\0b\n", 6));
    EXPECT_EQ(describe(document), Strings{"raw [0, 6)"});
}

TEST(BlockParser, EmptyPageHasNothing)
{
    // The braces matter: with QByteArray() in their place this line would declare a function.
    const MarkdownDocument document(QByteArray{});
    EXPECT_TRUE(document.blocks().isEmpty());
    EXPECT_TRUE(document.spans().isEmpty());
}

TEST(BlockParser, CountsAtMost200MarkersOutsideTables)
{
    QByteArray page;
    for (int i = 0; i < 300; ++i)
        page += "*w* ";
    // This strong marker comes after 300 emphasis markers, so it is past the limit. That strong
    // stays empty shows that both kinds share the one limit of 200.
    page += "\n\n__s__\n";
    const MarkdownDocument document(page);
    EXPECT_EQ(document.markerCounts().emphasis.at('*'), 200);
    EXPECT_TRUE(document.markerCounts().strong.empty());

    // The markers in the two table cells must not count. If they did, emphasis would hold one '*'
    // and two '_' instead of the single '_' from the last line.
    const MarkdownDocument table(QByteArray("| *a* |\n|---|\n| _b_ |\n\n**c** _d_\n"));
    EXPECT_EQ(table.markerCounts().strong, (std::map<char, int>{{'*', 1}}));
    EXPECT_EQ(table.markerCounts().emphasis, (std::map<char, int>{{'_', 1}}));

    // Passing false turns the counting off, so even a plain emphasis leaves the map empty.
    const MarkdownDocument uncounted(QByteArray("*a*\n"), false);
    EXPECT_TRUE(uncounted.markerCounts().emphasis.empty());
}

TEST(BlockParser, SameBytesGiveSameIds)
{
    // Nested and separate blocks are parsed twice independently, so any numbering that carried on
    // from one parse to the next would break the equality.
    const QByteArray page("- a\n  - b\n\n> q\n");
    EXPECT_EQ(MarkdownDocument(page), MarkdownDocument(page));
}
