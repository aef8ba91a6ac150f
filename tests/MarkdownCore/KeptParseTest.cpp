/*
 * Compares two ways of reading the same page and demands equal results: a document that keeps its
 * parse against one that does not, and marker counts taken with the autolink extension against
 * counts taken without it. Handwritten pages aim at line breaks inside spans and at addresses
 * holding delimiters, while random and corpus pages widen the net. Further tests check how long a
 * kept parse lives and which lines may open a link definition.
 */
#include "CorpusPages.h"
#include "TestSupport.h"

#include "MarkdownCore/BlockParser_p.h"
#include "MarkdownCore/HeadingSlugs.h"
#include "MarkdownCore/ReferenceDefinitions.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace Tarvel {

// Declared in the marker's own namespace, where GoogleTest's argument-dependent lookup finds it;
// the output has a form like *em@4.
void PrintTo(const MarkdownDocument::CountedMarker &marker, std::ostream *out)
{
    *out << marker.marker << (marker.strong ? "strong" : "em") << '@' << marker.offset;
}

} // namespace Tarvel

namespace {

// The page's parse leaves out the autolink extension and reports exact inline
// positions; what it counts must be what a parse with the extension and the
// library's inexact positions counts.
void expectSameMarkers(const QByteArray &bytes, const std::string &what)
{
    // EXPECT in a helper does not stop the caller. A loop that wants to end at the first failure
    // has to ask for it.
    EXPECT_EQ(BlockParser::countedMarkers(bytes, false), BlockParser::countedMarkers(bytes, true)) << what;
}

} // namespace

TEST(KeptParse, CountsTheMarkersAParseWithAutolinksCounts)
{
    const char *const pages[] = {
        // Breaks inside code spans and inline HTML move the lines after them.
        "A `code\nspan` then *em* and\n**strong** `x`.\n",
        "  a `b\n  c` *d*\n  e <x\ny> *f* `g`\n",
        "- item `one\n  two\n  three` and _u_\n  more __s__\n",
        "> quoted <span\n> title=\"t\">x</span> *q*\n",
        "Hard break  \n*a* and backslash\\\n_b_ and `c\nd` **e**\n",
        "[link](u \"title\nover lines\") then *em*\n",
        "Title\n===\n\n# `a\nb` *c*\n",
        // Web addresses that take in delimiters where the extension reads them.
        "x http://x.com/*a* b*\n",
        "x http://x.com/_a_ b_\n",
        "*a http://x.com/b*c d*\n",
        "*a http://x.com/b* c*\n",
        "_http://x.com_ and *www.x.com*\n",
        "see www.x.com/~a *b* c~\n",
        "see https://e.org/a_b_c *em* and https://e.org/_x_ *y*\n",
        "http://x.com&#32;*a* b*\n",
        "http://x.com\\*a* b*\n",
        "[see http://x.com/*a* ok](u) *b*\n",
        "<http://x.com/*a*> *b*\n",
        "`http://x.com/*a*` *b* and **http://x.com/** c**\n",
        "http://x.com/`a *b*` c*\n",
        "http://x.com/[a *b*](c) d*\n",
        "WWW.X.COM/*a* b*\n",
        "| http://x.com/*a* | *b* |\n|---|---|\n| c | _d_ |\n",
        "---\ntitle: *x*\n---\nText http://x.com/*a* b* and *c*\n",
    };
    for (const char *page : pages)
        expectSameMarkers(QByteArray(page), page);
    for (const CorpusPage &page : corpusPages({.systemPages = true}))
        expectSameMarkers(page.bytes, page.path.toStdString());
}

// Random pages: markers counted and heading anchors as before.
TEST(KeptParse, ReadsRandomPagesAsBefore)
{
    // Mostly half-finished constructs such as "](" or "<i" with a line break. They gain meaning
    // only from their neighbours, which yields combinations nobody would write by hand.
    static const char *const fragments[] = {
        "text ", "*", "**", "_", "__", "~", "a", "b_c", " ", "\n", "\n\n", "  \n", "\\\n", "`", "``", "<b>", "<i\n",
        ">", "- ", "1. ", "> ", "# ", "http://", "https://e.org/", "www.", "x.com", "/", "[", "](u)", "]", "(", ")",
        "&amp;", "&#42;", "\\*", "@", ":", "|", "<", "\"", "'", "\n# ", "\n## ", "[a]", "[a]: u\n", "](",
    };
    QRandomGenerator random(20261216);
    for (int page = 0; page < 3000; ++page) {
        QByteArray bytes;
        // From 1 to 30 pieces, since bounded(30) stops at 29.
        const int count = 1 + int(random.bounded(30));
        for (int i = 0; i < count; ++i)
            bytes += fragments[random.bounded(int(std::size(fragments)))];
        expectSameMarkers(bytes, bytes.toStdString());
        EXPECT_EQ(HeadingSlugs::anchors(MarkdownDocument::keepingParse(bytes)), HeadingSlugs::anchors(MarkdownDocument(bytes)))
            << bytes.toStdString();
        // Ends at the first failing page, including failures recorded inside expectSameMarkers, so
        // the output shows a single page.
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(KeptParse, HoldsTheTreeTheBlocksWereReadFromUntilReleased)
{
    const QByteArray page("---\ntitle: x\n---\n# Title\n\nText *em*\nover two lines.\n\n- a\n- b\n\n```js\ncode\n```\n");
    const MarkdownDocument kept = MarkdownDocument::keepingParse(page);
    // Holding a parse is not part of a document's value: the two compare equal although only one
    // of them has it.
    EXPECT_EQ(kept, MarkdownDocument(page));
    EXPECT_FALSE(MarkdownDocument(page).keptParse());

    // Taking a shared pointer here keeps the tree alive past the release further down.
    const std::shared_ptr<const PageParse> parse = kept.keptParse();
    ASSERT_TRUE(parse);
    QList<ByteRange> blocks;
    for (const MarkdownBlock &block : kept.blocks()) {
        // Front matter is a block of the document but has no node in the parse, so it is left out
        // before the two lists are compared. What remains is the heading, the paragraph, the list
        // and the code block.
        if (!block.kind.is(MarkdownBlock::Kind::Tag::frontMatter))
            blocks.append(block.range);
    }
    QList<ByteRange> nodes;
    for (const PageParse::TopLevel &node : parse->topLevel) {
        nodes.append(node.lines);
        // Each node's lines count from its own first line.
        ASSERT_TRUE(node.node.sourceRange());
        EXPECT_EQ(node.node.sourceRange()->start.line, 1);
    }
    // The list's last line is the blank line after it; its block leaves that out.
    EXPECT_EQ(nodes, (QList<ByteRange>{blocks[0], blocks[1], {blocks[2].start, blocks[2].end + 1}, blocks[3]}));
    // The paragraph covers two lines and its count starts at 1, wherever it stands on the page.
    EXPECT_EQ(parse->topLevel[1].node.sourceRange()->end.line, 2);

    // Copies share the kept parse, so releasing it through the copy also takes it from the first
    // document.
    const MarkdownDocument copy = kept;
    copy.releaseParse();
    EXPECT_FALSE(kept.keptParse());
    // A reader that took the parse keeps it.
    EXPECT_EQ(parse->topLevel.size(), 4);
}

TEST(KeptParse, FindsTheLinesThatMayOpenADefinition)
{
    struct Case
    {
        const char *bytes;
        bool mayOpen;
    };
    // A line qualifies when its text, after indentation and quote, list or task markers, opens
    // with a bracketed label directly followed by ":". The label may run over a line break or
    // contain an escaped bracket, but not a bare one. True means only that a definition is
    // possible: a footnote and a line in the middle of a paragraph qualify too.
    const Case cases[] = {
        {"[a]: a.md\n", true},
        {"   [a]: a.md\n", true},
        {"> - 1. [a]: a.md\n", true},
        {"text\n[a]: a.md\n", true},
        {"text\r[a]: a.md\r", true},
        {"[a\nlabel]: a.md\n", true},
        {"[a \\] b]: a.md\n", true},
        {"[^1]: note\n", true},
        {"* [ ] [a]: a task's text opens with it\n", true},
        {"- [x]\t[a]: a.md\n", true},
        {"Use [`a()`][]: then\n", false},
        {"[`a()`][]: at a line start\n", false},
        {"text [a]: not at a line start\n", false},
        {"[a [b]]: brackets in a label\n", false},
        {"[a] : spaced\n", false},
        {"no definition at all\n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReferenceDefinitions::mayOpenDefinition(c.bytes), c.mayOpen) << c.bytes;
}

// Headings read from the page's kept parse have the anchors a parse of each alone gives.
TEST(KeptParse, GivesTheHeadingAnchorsOfEachHeadingParsedAlone)
{
    // Both sides read the same bytes; only the left one has a kept parse to draw on. The label
    // names the page when they differ.
    const auto expectSameAnchors = [](const QByteArray &bytes, const std::string &what) {
        EXPECT_EQ(HeadingSlugs::anchors(MarkdownDocument::keepingParse(bytes)),
                  HeadingSlugs::anchors(MarkdownDocument(bytes)))
            << what;
    };
    // Covers what depends on the rest of the page or on exact positions: references defined
    // further down, repeated headings that need counters, addresses with delimiters, nested
    // headings, entities, and multi-byte characters ahead of other content.
    const char *const pages[] = {
        "# `fs.read(fd[, options])`\n\n## Class: `Buffer` *new*\n\nText\n\n### Same\n\n### Same\n",
        "# See [a] and [b][]\n\n# ![i][a] `x`\n\n# [inline](u.md) link\n\n[a]: a.md\n[b]: b.md\n",
        "# http://x.com/*a* b*\n\n## www.x.com/_y_ z_\n\n### mail@x.com and https://e.org/a_b\n",
        "Setext *heading*\n===\n\n> # quoted `one`\n\n- # in *item*\n",
        "# &amp; \\* entities `&lt;`\n\n# <b>html</b> *em*\n\n#\n\n# trailing #####\n",
        "# caf\xC3\xA9 `\xF0\x9F\x98\x80`\n\n---\nfront: matter\n---\n",
    };
    for (const char *page : pages)
        expectSameAnchors(QByteArray(page), page);
    for (const CorpusPage &page : corpusPages({.systemPages = true}))
        expectSameAnchors(page.bytes, page.path.toStdString());
}
