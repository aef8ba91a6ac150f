/*
 * Checks a quick scan that either gives a page's top-level blocks itself or declines the page and
 * leaves it to the full parse. checkedScan is the common path: it runs the scan and, where that
 * gives blocks, compares them with those of MarkdownDocument. A declined page passes that
 * comparison untested, so the table of border cases also fixes which pages must be read, and the
 * random test counts how many were. The corpus test accepts either outcome and looks only for
 * wrong blocks.
 */
#include "MarkdownCore/ScannedBlocks.h"

#include "CorpusPages.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/MarkdownSource.h"

#include <gtest/gtest.h>

#include <random>

using namespace Tarvel;

namespace {

// The scan's blocks, or none, after checking that any it gives are the parse's.
std::optional<QList<MarkdownBlock>> checkedScan(const QByteArray &page)
{
    // No value and an empty list are different answers. An empty page is expected to be read and
    // give a list, while no value says that the scan makes no claim about the page.
    const std::optional<QList<MarkdownBlock>> scanned = ScannedBlocks::read(MarkdownSource(page));
    if (scanned) {
        // A mismatch is recorded without stopping the test, so the callers still get the scan's
        // answer and go on to their next page.
        EXPECT_EQ(*scanned, MarkdownDocument(page, false).blocks()) << page.toStdString();
    }
    return scanned;
}

struct BorderCase
{
    const char *name;
    const char *page;
    bool scanned; // whether the scan reads the page rather than leaving it to the library
    friend void PrintTo(const BorderCase &row, std::ostream *out) { *out << row.name; }
};

class ScannedBlocksBorder : public testing::TestWithParam<BorderCase>
{
};

TEST_P(ScannedBlocksBorder, GivesTheParsedBlocksOrLeavesThePage)
{
    const BorderCase &row = GetParam();
    // Both directions matter here. A page marked true that is declined means the scan has lost
    // ground, and a page marked false that is read means it has crossed its border, even if the
    // blocks happen to be right.
    EXPECT_EQ(checkedScan(row.page).has_value(), row.scanned);
}

// Many rows come in pairs that differ in one detail on either side of the border: "> Quoted" is
// read and ">Quoted" is not, "1986 was a year" is read and "1986. A year" is not, since digits
// with a dot may start an ordered item. A row moves to true only when the scan can give the same
// blocks as the parse.
const BorderCase borderCases[] = {
    {"Empty", "", true},
    {"OnlyBlankLines", "\n  \n\t\n", true},
    {"CommandPage",
     "# tar12\n\n> Archive files.\n> More information: <https://example.org/tar12>.\n\n- Create an archive:\n\n"
     "`tar12 --create {{path/to/file}}`\n\n- Extract it:\n\n`tar12 -x {{path}}`\n",
     true},
    {"HeadingsOfEveryLevel", "# One\n## Two #\n###### Six\n\nText", true},
    {"HeadingThenParagraphWithoutBlank", "## Title\nText right below\nand more", true},
    {"SevenMarksAreNoHeading", "####### Seven\n", false},
    {"HashWithoutSpace", "#tag\n", false},
    {"ParagraphLinesWithIndentedAndCodeStarts", "Some text\n    indented more\n`code` here\n", true},
    {"CyrillicParagraph", "Файл и каталог\nёлка\n\nЕщё\n", true},
    {"CrLfBreaks", "# Title\r\n\r\nText\r\nmore\r\n\r\n> Quote\r\n", true},
    {"LoneCarriageReturn", "Text\rmore\n", false},
    {"QuoteWithLazyLine", "> Quoted\nlazy line\n> and again\n\nAfter", true},
    {"QuoteContinuedAfterIndent", "> Quoted\n>    indented\n", true},
    {"QuoteWithoutSpace", ">Quoted\n", false},
    {"QuoteBlankInside", "> One\n>\n> Two\n", false},
    {"AlertQuote", "> [!NOTE]\n> Text\n", false},
    {"TwoQuotesSplitByBlank", "> One\n\n> Two\n", true},
    {"TightListsOfEachMarker", "- one\n- two\n\n* three\n\n+ four\n+ five\n", true},
    {"ItemWithContinuations", "- item\n  continued\nlazy\n- next\n", true},
    {"ListChangingMarker", "- one\n* two\n", false},
    {"LooseList", "- one\n\n- two\n- three\nlazy\n", true},
    {"LooseListAfterTwoBlanks", "- one\n\n\n- two\n", true},
    {"ListOfOtherMarkerAfterBlank", "- one\n\n* two\n", true},
    {"ItemWithSecondParagraph", "- one\n\n  more\n", false},
    {"TaskItem", "- [ ] task\n", false},
    {"OrderedList", "1. one\n", false},
    {"OrderedItemInterruptsNothing", "Text\n2) two\n", false},
    {"YearAtLineStart", "1986 was a year\n2024 too\n", true},
    {"YearThenDot", "1986. A year\n", false},
    {"EmphasisAndLinkStarts", "**Bold** start\n_under_ and [link](a.md)\n![image](i.png) (aside) \"quote\"\n", true},
    {"StarBreak", "Text\n\n* * *\n", false},
    {"LoneStarIsAnItem", "*\n", false},
    {"TaskBoxAtTop", "[ ] box\n", false},
    {"QuotedLink", "> [link](a.md) quoted\n", true},
    {"ThematicBreakItem", "- - -\n", false},
    {"ClosedFences", "```c++\nint main() {}\n\n# not a heading\n```\n\n~~~~ info ~~~\n~~~\n  ~~~~~  \nText\n", true},
    {"FenceAfterHeading", "# Code\n```\nx\n```\n", true},
    {"UnclosedFence", "```\ncode\n", false},
    {"BacktickInBacktickInfo", "``` a`b\nx\n```\n", false},
    {"FenceInterruptsParagraph", "Text\n```\nx\n```\n", false},
    {"SetextHeading", "Title\n=====\n", false},
    {"TableRow", "a | b\n--|--\n1 | 2\n", false},
    {"HtmlBlock", "<div>\nx\n</div>\n", false},
    {"ReferenceDefinitionInParagraph", "Text [a]\n\n[a]: /url\n", false},
    {"DefinitionMarksInText", "Text with ]: marks\n", false},
    {"FrontMatter", "---\ntitle: x\n---\nText\n", false},
    {"ByteOrderMark", "\xEF\xBB\xBFText\n", false},
    {"InvalidUtf8", "Text \xFF\n", false},
    {"IndentedParagraph", "  Text\n", false},
    {"TabbedQuote", ">\tText\n", false},
    {"ParagraphWithLinksAndEmphasis", "See [the guide](guide.md#start) and *this* <https://x.org>.\n", true},
    {"NoFinalBreak", "# Title\n\nText", true},
};

// The row names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Pages, ScannedBlocksBorder, testing::ValuesIn(borderCases),
                         [](const testing::TestParamInfo<BorderCase> &info) { return std::string(info.param.name); });

// Random pages of lines the scan reads and lines it must leave, in any order.
TEST(ScannedBlocks, RandomPagesGiveTheParsedBlocks)
{
    // The bare line break is listed twice, which doubles its chance of being drawn. Blank lines
    // end paragraphs, quotes and lists, so more of them give more block borders in a page.
    const std::vector<QByteArray> lines{
        "Plain words\n", "Words with `code` and *stars*\n", "`code` first\n", "``double`` ticks\n",
        "Ünïcode start\n", "\n", "\n", "   \n", "# Heading\n", "## Heading two #\n", "#### Deep\n",
        "> Quoted words\n", "> More quoted\n", ">   Indented quote\n", "- Item one\n", "- Item two\n",
        "* Star item\n", "+ Plus item\n", "  indented words\n", "      deeply indented words\n", "```\n",
        "```sh\n", "~~~\n", "    code?\n", "---\n", "===\n", "1. Ordered\n", "> - quoted item\n",
        "<div>\n", "[a]: /url\n", "| a | b |\n", "-  two spaces\n", "\tTabbed\n", "Trailing spaces   \n",
        "Text\r\n", "> [!TIP]\n", "**Bold** start\n", "_under_ start\n", "* * *\n", "__\n", "*\n",
        "2024 was\n", "2. Two\n", "3) Three\n", "[link](a.md) start\n", "[ ] box\n", "- [ ] task\n",
        "- [x] done\n", "- [link](x) item\n", "> [link](x) quoted\n", "![img](x.png)\n", "(aside)\n",
        "\"quoted\"\n", "[^1] note\n", "- **bold** item\n", "- 1. nested\n", "1986. A year\n"};
    // The fixed seed gives the same sequence of pages in each run, so a failure can be repeated
    // and the count checked at the end does not vary by chance.
    std::mt19937 random(2024);
    int scanned = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray page;
        // Draws 0 to 13 lines; the count is drawn once, before the loop. Zero leaves an empty
        // page, which is tried as well.
        for (int i = int(random() % 14); i > 0; --i)
            page += lines[random() % lines.size()];
        // A page counts once the scan gave a value, even an empty list of blocks. Without this
        // count a scan that declined all pages would pass.
        if (checkedScan(page))
            ++scanned;
    }
    // Not vacuous: a good share of the pages are read by the scan.
    EXPECT_GT(scanned, 300);
}

TEST(ScannedBlocks, CorpusPagesGiveTheParsedBlocks)
{
    const QList<CorpusPage> pages = corpusPages({.systemPages = true});
    for (const CorpusPage &page : pages) {
        // checkedScan reports a page's content but not where it came from; the trace adds its path
        // to any failure within this turn of the loop.
        SCOPED_TRACE(page.path.toStdString());
        // The result is dropped on purpose: a corpus page may be read or declined, and the
        // comparison has already been made inside.
        checkedScan(page.bytes);
    }
}

} // namespace
