/*
 * Holds the quick link scan to the result of parsing every block, so the parse decides what is
 * right and no expected lists are written by hand. scanDifference takes a page, gets the links
 * both ways and returns a report of both lists, or an empty string when they agree. The tests feed
 * it the two fragment tables combined systematically, seeded random mixtures of them, and real
 * pages. As the two sides only have to agree, a link that both of them miss does not show here.
 */
#include "CorpusPages.h"
#include "TestSupport.h"

#include "MarkdownCore/PageLinks.h"
#include "MarkdownCore/PageLinks_p.h"
#include "MarkdownCore/ScannedBlocks.h"

#include <QRandomGenerator>

#include <sstream>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// Empty when the quick scan's links of the page equal those of parsing every block,
// for the document's blocks and for the blocks read without a parse.
std::string scanDifference(const QByteArray &page)
{
    const MarkdownDocument document(page);
    // Both calls get the blocks of the same document, so a difference comes from how links are
    // found inside the blocks.
    const QList<PageLink> parsed = PageLinks::parsedLinks(document.source(), document.blocks());
    const QList<PageLink> scanned = PageLinks::extract(document);
    auto describe = [](const QList<PageLink> &links) {
        std::ostringstream out;
        for (const PageLink &link : links)
            out << link << '\n';
        return out.str();
    };
    if (scanned != parsed)
        return "document blocks:\nparsed:\n" + describe(parsed) + "scanned:\n" + describe(scanned);
    // The second comparison runs on blocks from ScannedBlocks::read, which may return nothing.
    // Such a page is judged by the first comparison alone.
    const MarkdownSource source(page);
    if (const std::optional<QList<MarkdownBlock>> blocks = ScannedBlocks::read(source)) {
        const QList<PageLink> parsedRead = PageLinks::parsedLinks(source, *blocks);
        const QList<PageLink> scannedRead = PageLinks::extract(source, *blocks);
        if (scannedRead != parsedRead)
            return "read blocks:\nparsed:\n" + describe(parsedRead) + "scanned:\n" + describe(scannedRead);
    }
    return {};
}

// Every way of writing a link or something that looks like one, alone and in the
// blocks that hold inline text.
const char *const linkForms[] = {
    "[a](b.md)", "![i](p.png)", "[](x)", "[a]()", "![](x)", "[a](b))", "[a](b(c))", "[a]((b))", "[a](b)(c)",
    "[a] (b)", "[a](b \"t\")", "[a](b 't')", "[a]( b )", "[a](<b c>)", "[a](<b>)", "[link](/uri \"title\")",
    "[r]", "[r][]", "[x][r]", "[R]", "[a](b)[r]", "[ref]: /url\n", "[r]: <a b>\n", "[r]: x 'bad\n",
    "<https://a.b/c>", "<HTTPS://X>", "<x-y+z.w:abc>", "<localhost:5001/foo>", "<a:b>", "<ab:c>", "< https://x>",
    "<http://a b>", "<http://a<b>", "<me@example.org>", "<mailto:me@x.org>", "<https://a&amp;b>", "<https://www.x.org>", "<https://a@b.org>", "<http://a\\b>", "[a](https://www.x.org/@b)",
    "<aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa:b>", "https://bare.org/x ", "www.x.org ", "me@example.org ",
    "`[a](b)`", "`<https://x>`", "``code ` [a](b)``", "\\[a](b)", "[a\\](b)", "[a](b\\)c)", "\\<https://x>",
    "[a](b&amp;c)", "[&amp;](b)", "&lt;https://x>", "[a ![i](p)](b)", "[a [b](c)](d)", "[a <https://x>](y)",
    "[foo<https://example.com/?search=](uri)>", "<a href=\"x\">", "<a title=\"<https://x>\">", "</b>", "<!-- [a](b) -->",
    "<?php [a](b) ?>", "<img src=a.png>", "<IMG SRC='b.png'>", "*[a](b)*", "**<https://x>**", "~~[a](b)~~",
    "_[a](b)_", "[*a*](b)", "[a\nb](c)", "[a](\nb)", "[^1]", "[^1]: note\n", "a] [b](c)", "[a]: b\n[a](c)",
    "<", "< ", "<3", "a < b", "!", "![", "[", "]", "(", ")", "|", "~", "\xC3\xA9", "[\xC3\xA9](\xC3\xA9.md)",
    "<https://\xC3\xA9.org>", "[a](b|c)", "[a](b~c)", "[a](b?c=d#e)", "[a](#anchor)", "[a](b\"c)",
};

// The blocks around them.
const char *const blockForms[] = {
    "# ", "Setext\n===\n", "\n", "\n\n", "\r\n", "\r", "- ", "  - ", "1. ", "3) ", "- [ ] ", "- [x] ", "> ", "> [!NOTE]\n",
    "> > ", ">\n", "```\n", "~~~\n", "    ", "\t", "| a | b |\n", "|---|---|\n", "| ", " |\n", "<div>\n", "</div>\n",
    "---\n", "***\n", "-     ", "\n\n    ", "text ", "*", "`", ":",
};

QByteArray randomPage(QRandomGenerator &random, int pieces)
{
    QByteArray page;
    for (int i = 0; i < pieces; ++i) {
        // The table is drawn before the entry, so link forms and block forms are equally likely
        // although the tables differ in length. Nothing is put between pieces, so a form can land
        // inside an unclosed fence, tag or bracket left by an earlier one.
        if (random.bounded(2) == 0)
            page += linkForms[random.bounded(int(std::size(linkForms)))];
        else
            page += blockForms[random.bounded(int(std::size(blockForms)))];
    }
    return page;
}

} // namespace

// Each form alone, in each block, and after a line of text in each block.
TEST(PageLinkScan, EveryLinkFormInEveryBlockGivesTheParsedFacts)
{
    for (const char *form : linkForms) {
        ASSERT_EQ(scanDifference(form), std::string()) << form;
        for (const char *block : blockForms) {
            const QByteArray page = QByteArray(block) + form + "\n";
            ASSERT_EQ(scanDifference(page), std::string()) << page.toStdString();
            // Puts the form in the middle of a second line. With "> " and "[r]" the page is ">
            // text\n> x [r] y\n", so the link stands on a continuation line of the quoted
            // paragraph.
            const QByteArray continued = QByteArray(block) + "text\n" + block + "x " + form + " y\n";
            ASSERT_EQ(scanDifference(continued), std::string()) << continued.toStdString();
        }
    }
}

TEST(PageLinkScan, RandomPagesGiveTheParsedFacts)
{
    // The fixed seed gives the same pages on each run, so a failure can be repeated.
    QRandomGenerator random(20261218);
    for (int round = 0; round < 4000; ++round) {
        // bounded(30) gives 0 to 29, so a page has 1 to 30 pieces.
        const QByteArray page = randomPage(random, 1 + random.bounded(30));
        ASSERT_EQ(scanDifference(page), std::string()) << page.toStdString();
    }
}

// The bundled sample folder and the system's Markdown pages.
TEST(PageLinkScan, CorpusPagesGiveTheParsedFacts)
{
    int pages = 0;
    for (const CorpusPage &page : corpusPages({.systemPages = true})) {
        // EXPECT rather than ASSERT, so one run reports all differing pages.
        EXPECT_EQ(scanDifference(page.bytes), std::string()) << page.path.toStdString();
        ++pages;
    }
    // Without this the test would pass with nothing compared when no corpus page is found.
    EXPECT_GT(pages, 0);
}
