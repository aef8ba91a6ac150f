/*
 * Pins down which links PageLinks::extract finds in a page, in what order, and which bytes each
 * link and its destination cover. describeLinks turns each link into one line of text and cuts the
 * ranges back out of the page, so a wrong offset shows as wrong text in the table cases. Further
 * tests cover the pieces the extraction relies on: finding an inline destination, removing
 * escapes, and collecting and normalizing reference definitions. Two tests parse with MarkdownTree
 * directly and record the source positions the library reports, which the extraction has to
 * correct.
 */
#include "TestSupport.h"

#include "MarkdownCore/PageLinks.h"
#include "MarkdownCore/ReferenceDefinitions.h"
#include "Platform/MarkdownTree.h"
#include "TimeLimits.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Tarvel;
using Strings = std::vector<std::string>;

namespace {

// kind "destination" @"bytes at destinationRange" [angled] [label "…"] in "bytes at range"
Strings describeLinks(const QByteArray &page)
{
    const MarkdownDocument document(page);
    Strings lines;
    // Cuts from the page as given, so ranges have to be byte offsets into it, with the end
    // exclusive. In "See [a](b.md) now." the link covers 4 to 13 and its destination 8 to 12,
    // which prints as "b.md".
    auto at = [&](ByteRange range) { return '"' + page.mid(range.start, range.size()).toStdString() + '"'; };
    // Indexed by the numeric value of the link's kind, so the names must stand in the order of the
    // enumerators, and a new kind needs an entry here.
    static const char *const kinds[] = {"link", "image", "autolink", "htmlImage"};
    for (const PageLink &link : PageLinks::extract(document)) {
        // A missing destination range prints as a bare none, which keeps it apart from an empty
        // range: "[a]()" has a range of no bytes and prints as two quotes.
        std::string line = std::string(kinds[int(link.kind)]) + " \"" + link.destination.toStdString() + "\" @"
                         + (link.destinationRange ? at(*link.destinationRange) : "none");
        if (link.isAngleBracketed)
            line += " angled";
        if (link.referenceLabel)
            line += " label \"" + link.referenceLabel->toStdString() + '"';
        lines.push_back(line + " in " + at(link.range));
    }
    return lines;
}

// One page and the lines describeLinks must give for it. GoogleTest finds PrintTo through the
// type, so a failure shows the case name instead of the raw members. As page is a plain C string
// it ends at its first NUL, so a page holding a NUL byte can't be a case here.
struct LinksCase
{
    const char *name;
    friend void PrintTo(const LinksCase &c, std::ostream *out) { *out << c.name; }
    const char *page;
    Strings links;
};

class PageLinkExtraction : public testing::TestWithParam<LinksCase>
{
};

TEST_P(PageLinkExtraction, FindsLinksAndDestinationBytes)
{
    // Compares whole vectors, so the order of the links counts as well as their content.
    EXPECT_EQ(describeLinks(GetParam().page), GetParam().links);
}

// The expected lines are raw strings because they contain quotes and backslashes; those with line
// breaks are ordinary literals. Links come in order of their start, so in linkedImage the outer
// link precedes the image inside it. An inline destination keeps its backslash, as in "b\_c.md",
// while a destination from a definition is unescaped to "b_c.md" though its range still covers the
// backslash. A destination with a character reference, or a label matched only by case folding,
// has no range. The names become test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageLinkExtraction,
    testing::Values(
        LinksCase{"inline", "See [a](b.md) now.\n", {R"~(link "b.md" @"b.md" in "[a](b.md)")~"}},
        LinksCase{"notUtf8", "[a](b.md)\xFF\n", {}},
        LinksCase{"frontMatter", "---\nx: [a](b)\n---\n", {}},
        LinksCase{"htmlComment", "<!-- [a](b) <img src=x> -->\n", {}},
        LinksCase{"definitionsAreNotLinks", "[r]: /u\n", {}},
        LinksCase{"unknownGapBlock", "<div>\n\n[^x y]: [a](b)\n", {}},
        LinksCase{"backslashEscapeKeepsRange", "[a](b\\_c.md)\n", {R"~(link "b\_c.md" @"b\_c.md" in "[a](b\_c.md)")~"}},
        LinksCase{"characterReferenceHasNoRange", "[a](b&amp;c.md)\n", {R"~(link "b&amp;c.md" @none in "[a](b&amp;c.md)")~"}},
        LinksCase{"angledWithSpaceAndTitle", "[a](<my page.md> \"T\")\n",
                  {R"~(link "my page.md" @"my page.md" angled in "[a](<my page.md> "T")")~"}},
        LinksCase{"emptyParentheses", "[a]()\n", {R"~(link "" @"" in "[a]()")~"}},
        LinksCase{"balancedParentheses", "[a](x(1).md)\n", {R"~(link "x(1).md" @"x(1).md" in "[a](x(1).md)")~"}},
        LinksCase{"fullReference", "[a][R]\n\n[r]: /u\n", {R"~(link "/u" @"/u" label "R" in "[a][R]")~"}},
        LinksCase{"collapsedReference", "[R][]\n\n[r]: /u\n", {R"~(link "/u" @"/u" label "R" in "[R][]")~"}},
        LinksCase{"shortcutReference", "[R]\n\n[r]: /u\n", {R"~(link "/u" @"/u" label "R" in "[R]")~"}},
        LinksCase{"labelsMatchAcrossCaseAndSpaces", "[Foo \n Bar]\n\n[foo bar]: /u\n",
                  {"link \"/u\" @\"/u\" label \"Foo \n Bar\" in \"[Foo \n Bar]\""}},
        LinksCase{"firstDefinitionWins", "[x]\n\n[x]: /first\n[X]: /second\n",
                  {R"~(link "/first" @"/first" label "x" in "[x]")~"}},
        LinksCase{"angledDefinitionOnNextLine", "[a]\n\n[a]:\n  <x y.md>\n",
                  {R"~(link "x y.md" @"x y.md" angled label "a" in "[a]")~"}},
        LinksCase{"escapedDefinition", "[a]\n\n[a]: b\\_c.md\n", {R"~(link "b_c.md" @"b\_c.md" label "a" in "[a]")~"}},
        LinksCase{"referenceImage", "![i][a]\n\n[a]: p.png\n", {R"~(image "p.png" @"p.png" label "a" in "![i][a]")~"}},
        LinksCase{"labelMatchedOnlyByCaseFolding", "[SS]\n\n[\xC3\x9F]: /s\n", {R"~(link "/s" @none label "SS" in "[SS]")~"}},
        LinksCase{"rejectedDefinitionBeforeFootnote", "[a] [b]\n\n[a]: /a\n[x]: /x 'open\n[b]: /b\n[^1]: note\n",
                  {R"~(link "/a" @"/a" label "a" in "[a]")~"}},
        LinksCase{"paragraphOpenedByDefinitions", "[a]: /a\n[b]:\n  /b\nSee [c](d) [a]\n\n> [e]: /e\n> x [f](g)\n",
                  {R"~(link "d" @"d" in "[c](d)")~", R"~(link "/a" @"/a" label "a" in "[a]")~", R"~(link "g" @"g" in "[f](g)")~"}},
        LinksCase{"definitionInListItemUsedThere", "# A\n\n- [Guide]\n\n  [Guide]: guide.md\n",
                  {R"~(link "guide.md" @"guide.md" label "Guide" in "[Guide]")~"}},
        LinksCase{"definitionInListItemUsedAfterTheList", "# B\n\n- item\n\n  [Guide]: guide.md\n\nSee [Guide].\n",
                  {R"~(link "guide.md" @"guide.md" label "Guide" in "[Guide]")~"}},
        LinksCase{"definitionOpeningAListItemParagraph", "- [b]: y\n  more [b]\n",
                  {R"~(link "y" @"y" label "b" in "[b]")~"}},
        LinksCase{"definitionInQuoteAndNestedList", "> [q]: <q.md>\n\n- a\n  - b\n\n    [n]: n.md\n\n[q] [n]\n",
                  {R"~(link "q.md" @"q.md" angled label "q" in "[q]")~", R"~(link "n.md" @"n.md" label "n" in "[n]")~"}},
        LinksCase{"definitionInAlert", "> [!NOTE]\n>\n> [g]: g.md\n\n[g]\n", {R"~(link "g.md" @"g.md" label "g" in "[g]")~"}},
        LinksCase{"containedDefinitionFirstInPageWins", "- x\n\n  [d]: /first\n\n[d]\n\n[d]: /second\n",
                  {R"~(link "/first" @"/first" label "d" in "[d]")~"}},
        LinksCase{"rejectedContainedDefinitionIsText", "- [r]: a b c\n\n[r]\n", {}},
        LinksCase{"definitionInCodeInsideListIsNot", "- x\n\n  ```\n  [c]: c.md\n  ```\n\n[c]\n", {}},
        LinksCase{"angleAutolink", "Go <http://a.b/c> now\n",
                  {R"~(autolink "http://a.b/c" @"http://a.b/c" angled in "<http://a.b/c>")~"}},
        LinksCase{"angleMailAutolink", "<ann@x.org>\n", {R"~(autolink "ann@x.org" @"ann@x.org" angled in "<ann@x.org>")~"}},
        LinksCase{"bareWwwAsWritten", "go www.Foo.com now\n", {R"~(autolink "www.Foo.com" @"www.Foo.com" in "www.Foo.com")~"}},
        LinksCase{"bareWwwAtLineStart", "a\nwww.foo.com\n", {R"~(autolink "www.foo.com" @"www.foo.com" in "www.foo.com")~"}},
        LinksCase{"bareWwwInParentheses", "(www.foo.com)\n",
                  {R"~(autolink "www.foo.com" @"www.foo.com" in "www.foo.com")~"}},
        LinksCase{"linkedImage", "[![i](p.png)](x.md)\n",
                  {R"~(link "x.md" @"x.md" in "[![i](p.png)](x.md)")~", R"~(image "p.png" @"p.png" in "![i](p.png)")~"}},
        LinksCase{"footnoteDefinition", "[^1]: see [a](b.md) here\n", {R"~(link "b.md" @"b.md" in "[a](b.md)")~"}},
        LinksCase{"footnoteLabelLikeReference", "[^1]: x\n\n[^1]: /u\n", {}},
        LinksCase{"codeSpan", "`[a](b)` and\n\n```\n[a](b)\n```\n\n    [a](b)\n", {}},
        LinksCase{"htmlBlockImagesAnyCase", "<P>\n<IMG SRC=\"a.png\"><img src='b.png'><img src=c.png alt=x>\n</P>\n",
                  {R"~(htmlImage "a.png" @"a.png" in "<IMG SRC="a.png">")~",
                   R"~(htmlImage "b.png" @"b.png" in "<img src='b.png'>")~",
                   R"~(htmlImage "c.png" @"c.png" in "<img src=c.png alt=x>")~"}},
        LinksCase{"htmlDataSrcAndSrcset", "<div>\n<img data-src=\"x\"><img srcset=\"y\" src=\"z\">\n</div>\n",
                  {R"~(htmlImage "z" @"z" in "<img srcset="y" src="z">")~"}},
        LinksCase{"htmlWithoutUsableSource", "<div>\n<img src=><img src=\"open><img src = 'ok'>\n</div>\n",
                  {R"~(htmlImage "ok" @"ok" in "<img src = 'ok'>")~"}},
        LinksCase{"htmlUnclosedTag", "<div>\n<img src=a.png", {R"~(htmlImage "a.png" @"a.png" in "<img src=a.png")~"}},
        LinksCase{"inlineHtmlImage", "Logo <img src=\"a.png\"> here\n", {R"~(htmlImage "a.png" @"a.png" in "<img src="a.png">")~"}},
        LinksCase{"htmlBlockInsideListIsNotScanned", "- <img src=\"a.png\">\n", {}},
        LinksCase{"nestedBlocks", "> - [a](q.md)\n\n| h |\n|---|\n| [b](t.md) |\n",
                  {R"~(link "q.md" @"q.md" in "[a](q.md)")~", R"~(link "t.md" @"t.md" in "[b](t.md)")~"}},
        LinksCase{"crOnlyLines", "x\r[a\rb](c.md)\r\r[d]\r\r[d]: e.md\r",
                  {"link \"c.md\" @\"c.md\" in \"[a\rb](c.md)\"", R"~(link "e.md" @"e.md" label "d" in "[d]")~"}},
        LinksCase{"linksSpanningLines", "x\n[a\nb](c) ![d\ne](f) [\ng](h) [i\n[j] k](l)\n",
                  {"link \"c\" @\"c\" in \"[a\nb](c)\"", "image \"f\" @\"f\" in \"![d\ne](f)\"",
                   "link \"h\" @\"h\" in \"[\ng](h)\"", "link \"l\" @\"l\" in \"[i\n[j] k](l)\""}},
        LinksCase{"linksSpanningLinesInContainers", "- [a\n  b](c)\n\n> [d\n> e](f)\n",
                  {"link \"c\" @\"c\" in \"[a\n  b](c)\"", "link \"f\" @\"f\" in \"[d\n> e](f)\""}},
        LinksCase{"indentedContinuationLines", "x\n   [a](b) y\n\t![c](d)\n\n> x\n>    [e](f)\n> [g\n>   h](i)\n\n- x\n    [j](k)\n",
                  {R"~(link "b" @"b" in "[a](b)")~", R"~(image "d" @"d" in "![c](d)")~", R"~(link "f" @"f" in "[e](f)")~",
                   "link \"i\" @\"i\" in \"[g\n>   h](i)\"", R"~(link "k" @"k" in "[j](k)")~"}},
        LinksCase{"lazyContinuationInQuote", "> x\n[a](b) www.c.org <d@e.org>\n",
                  {R"~(link "b" @"b" in "[a](b)")~", R"~(autolink "www.c.org" @"www.c.org" in "www.c.org")~",
                   R"~(autolink "d@e.org" @"d@e.org" angled in "<d@e.org>")~"}},
        LinksCase{"angleAutolinksOnLaterLines", "a longer first line of text\n<http://x.org/> and <m@x.org>\n\n- item\n  see <http://y.org>\n",
                  {R"~(autolink "http://x.org/" @"http://x.org/" angled in "<http://x.org/>")~",
                   R"~(autolink "m@x.org" @"m@x.org" angled in "<m@x.org>")~",
                   R"~(autolink "http://y.org" @"http://y.org" angled in "<http://y.org>")~"}},
        LinksCase{"afterBreaksTheLibraryDoesNotCount",
                  "- a\\\n  b [c](d)\n\n> `e\n> f` [g](h)\n\n  [i](j \"k\n  l\") <span\n  m> [n](o)\n",
                  {R"~(link "d" @"d" in "[c](d)")~", R"~(link "h" @"h" in "[g](h)")~",
                   "link \"j\" @\"j\" in \"[i](j \"k\n  l\")\"", R"~(link "o" @"o" in "[n](o)")~"}},
        LinksCase{"continuationLinesWithCrLf", "> x\r\n>   [a](b)\\\r\n>  [c\r\n> d](e)\r\n",
                  {R"~(link "b" @"b" in "[a](b)")~", "link \"e\" @\"e\" in \"[c\r\n> d](e)\""}},
        LinksCase{"indentedInlineHtml", "x\n  <img src=a.png>\n", {R"~(htmlImage "a.png" @"a.png" in "<img src=a.png>")~"}},
        LinksCase{"orderedByStart", "<img src=a.png>\n\n[b](b.md) [c](c.md)\n",
                  {R"~(htmlImage "a.png" @"a.png" in "<img src=a.png>")~", R"~(link "b.md" @"b.md" in "[b](b.md)")~",
                   R"~(link "c.md" @"c.md" in "[c](c.md)")~"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageLinks, ManyDefinitionsAreNotParsedWithEveryBlock)
{
    // Builds 3,000 paragraphs with one reference each, then the 3,000 definitions in a single run
    // at the end. Handing all definitions to the parser along with each paragraph would mean 3,000
    // times 3,000, or nine million, definitions to read, which is the cost the time limit guards
    // against. References say "item" and definitions "Item", so each match also goes through label
    // normalization.
    QByteArray page;
    for (int i = 0; i < 3'000; ++i)
        page += "See [item " + QByteArray::number(i) + "] here.\n\n";
    for (int i = 0; i < 3'000; ++i)
        page += "[Item " + QByteArray::number(i) + "]: /items/" + QByteArray::number(i) + ".md\n";
    const MarkdownDocument document(page);
    QElapsedTimer timer;
    // Starts after the document is built, so that only the extraction is measured.
    timer.start();
    const QList<PageLink> links = PageLinks::extract(document);
    EXPECT_LT(timer.elapsed(), Testing::timeLimit(3'000));
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(links.size(), 3'000);
    EXPECT_EQ(links[1234].destination, u"/items/1234.md"_qs);
    // The label is reported as the reference writes it, with a small "i", not as the definition
    // does.
    EXPECT_EQ(links[1234].referenceLabel, u"item 1234"_qs);
    EXPECT_TRUE(links[1234].destinationRange);
}

TEST(PageLinks, PageWithNulHasNoLinks)
{
    // The length is given because the constructor would otherwise stop at the NUL: nine bytes of
    // link and the NUL make ten. Without it the page would be an ordinary one with one link.
    EXPECT_EQ(describeLinks(QByteArray("[a](b.md)\0", 10)), Strings{});
}

// Debian's cmark-gfm 0.29 gives bare "scheme://" and e-mail autolinks no source
// position, so they cannot be located and are not reported; a "www." autolink has
// one, with its start column one byte early (0 at a line start).
TEST(PageLinks, LibraryPositionsOfExtensionAutolinks)
{
    const auto tree = MarkdownTree::parse("a http://x.org b me@x.org c www.x.org\n");
    // Keeps an entry for a link without a position too, so the indexes below follow the order of
    // the links in the text.
    QList<std::optional<MarkdownNode::SourceRange>> ranges;
    const MarkdownNode root = tree.root();
    for (MarkdownNode node = root; node; node = node.nextInPreOrder(root)) {
        if (node.type() == MarkdownNode::Type::Link)
            ranges.append(node.sourceRange());
    }
    // The library does make link nodes of all three addresses; what the first two lack is only the
    // position.
    ASSERT_EQ(ranges.size(), 3);
    EXPECT_FALSE(ranges[0]);
    EXPECT_FALSE(ranges[1]);
    ASSERT_TRUE(ranges[2]);
    EXPECT_EQ(ranges[2]->start, (MarkdownNode::Position{1, 28})); // "w" is column 29
    // The end is exclusive and correct: the address is nine bytes long, fills columns 29 to 37,
    // and so ends at 38. Only the start needs mending.
    EXPECT_EQ(ranges[2]->end, (MarkdownNode::Position{1, 38}));
    // The reported link begins at the first "w" although the node's start is one column earlier,
    // and the two addresses without a position are left out.
    EXPECT_EQ(describeLinks("a http://x.org b me@x.org c www.x.org\n"),
              Strings{R"~(autolink "www.x.org" @"www.x.org" in "www.x.org")~"});
}

// Walks the tree in document order and stops at the first link. A tree without links and a link
// without a position both give a default range, which then fails the comparison with the expected
// positions instead of stopping the test.
MarkdownNode::SourceRange firstLinkRange(const MarkdownTree &tree)
{
    const MarkdownNode root = tree.root();
    for (MarkdownNode node = root; node; node = node.nextInPreOrder(root)) {
        if (node.type() == MarkdownNode::Type::Link)
            return node.sourceRange().value_or(MarkdownNode::SourceRange{});
    }
    return {};
}

// Inline position quirks of the library that the link scan mends; a failure here
// means the library changed and the mending should be revisited.
TEST(PageLinks, LibraryPositionsOfLinks)
{
    using P = MarkdownNode::Position;
    // A link over two lines: the start column of its "[" on line 1, but line 2.
    EXPECT_EQ(firstLinkRange(MarkdownTree::parse("x [a\nb](c)\n")), (MarkdownNode::SourceRange{{2, 3}, {2, 6}}));
    // An indented continuation line: columns as if its indentation were not there.
    EXPECT_EQ(firstLinkRange(MarkdownTree::parse("x\n   [a](b)\n")), (MarkdownNode::SourceRange{{2, 1}, {2, 7}}));
    // After a code span over two lines, later inlines stay on the first line and
    // count columns through the line break.
    EXPECT_EQ(firstLinkRange(MarkdownTree::parse("a `b\nc` [d](e)\n")).start, (P{1, 9}));
}

// Input and result for PageLinks::inlineDestination. The bytes are what follows the opening
// parenthesis of an inline link. The expected value holds the destination's byte range, end
// exclusive and without angle brackets, and whether it was in angle brackets; nullopt means that
// no destination was found.
struct DestinationCase
{
    const char *name;
    friend void PrintTo(const DestinationCase &c, std::ostream *out) { *out << c.name; }
    const char *bytes;
    std::optional<PageLinks::InlineDestination> expected;
};

class InlineDestinations : public testing::TestWithParam<DestinationCase>
{
};

TEST_P(InlineDestinations, AreFound)
{
    const QByteArray bytes(GetParam().bytes);
    EXPECT_EQ(PageLinks::inlineDestination(bytes, {0, bytes.size()}), GetParam().expected);
}

using D = PageLinks::InlineDestination;

// Offsets count from the start of the bytes. In leadingBlanks four blanks are skipped and the
// space before the title ends the destination, giving 4 to 8. In nestedParentheses the inner pairs
// balance, so the last parenthesis at 8 is the one that closes the link. In angled the escaped ">"
// at 5 doesn't close, the one at 7 does. A parenthesis at once gives an empty destination, while
// blanks or nothing up to the end give none; a plain destination may run to the end of the bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineDestinations,
    testing::Values(DestinationCase{"plain", "a.md)", D{{0, 4}, false}},
                    DestinationCase{"leadingBlanks", " \r\n\ta.md \"t\")", D{{4, 8}, false}},
                    DestinationCase{"escapedParenthesis", "a\\)b)", D{{0, 4}, false}},
                    DestinationCase{"nestedParentheses", "a(b(c))d)", D{{0, 8}, false}},
                    DestinationCase{"angled", "<a b\\>c>)", D{{1, 7}, true}},
                    DestinationCase{"unclosedAngle", "<a b)", std::nullopt},
                    DestinationCase{"emptyBeforeParenthesis", ")", D{{0, 0}, false}},
                    DestinationCase{"onlyBlanks", "  \n", std::nullopt},
                    DestinationCase{"nothing", "", std::nullopt},
                    DestinationCase{"runsToEnd", "abc", D{{0, 3}, false}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageLinks, UnescapedRemovesOnlyPunctuationEscapes)
{
    const QByteArray bytes = "a\\*b\\c\\\\d\\&amp;\\";
    EXPECT_EQ(PageLinks::unescaped(bytes, {0, bytes.size()}), u"a*b\\c\\d&amp;\\"_qs);
}

TEST(ReferenceDefinitions, CollectsFirstDefinitionsAndTheirText)
{
    const MarkdownDocument document(QByteArray("[A]: /a\n[b]: <c d> \"t\"\n\ntext\n\n[a]: /second\n"));
    const ReferenceDefinitions definitions = ReferenceDefinitions::collect(document);
    // The collected text keeps the repeated definition and leaves out the paragraph between. The
    // two runs of definitions are joined by a blank line, and the final line break is dropped.
    EXPECT_EQ(definitions.text, u"[A]: /a\n[b]: <c d> \"t\"\n\n[a]: /second"_qs);
    // Three definitions give two entries, since "[A]" and "[a]" normalize to the same label and
    // the earlier one stays.
    ASSERT_EQ(definitions.byLabel.size(), 2);
    // Entries are looked up by normalized label, so "[A]" is found under "a". Its destination "/a"
    // covers bytes 5 to 7. For "b" the range 14 to 17 lies inside the angle brackets at 13 and 17,
    // and the final flag records them; the title is not part of the destination.
    EXPECT_EQ(definitions.byLabel.value(u"a"_qs), (ReferenceDefinitions::Definition{u"/a"_qs, {5, 7}, false}));
    EXPECT_EQ(definitions.byLabel.value(u"b"_qs), (ReferenceDefinitions::Definition{u"c d"_qs, {14, 17}, true}));
}

TEST(ReferenceDefinitions, NormalizedLabel)
{
    // Blanks at both ends go, the run of tab, line break and space becomes one space, and lower
    // case reaches beyond ASCII, as the "Ü" shows.
    EXPECT_EQ(ReferenceDefinitions::normalizedLabel(u" Foo\t\n BAR\u00A0Ünd "_qs), u"foo bar ünd"_qs);
}

} // namespace
