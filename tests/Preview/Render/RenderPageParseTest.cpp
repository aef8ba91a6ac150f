#include "CorpusPages.h"
#include "PageTextComparison.h"
#include "PreviewTestSupport.h"

#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/Render/PageBuilder_p.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;

void checkRenderedPage(const QByteArray &page, const QString &name);

namespace {

enum class Parsing { together, own, kept };

// The render blocks of a page with its blocks parsed together, each on its own, or
// taken from the document's kept parse (the others parsed on their own), and its
// containers checked with or without the shortcuts.
QList<RenderBlock> renderParsed(const MarkdownDocument &document, Parsing parsing, bool shortcuts = true)
{
    PageBuilder context(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"),
                          fakeResolve, [](const QString &) { return false; });
    context.offersTitleLine = true;
    context.parsesRunsOfBlocks = parsing != Parsing::own;
    context.takesKeptParse = parsing == Parsing::kept;
    context.takesShortcuts = shortcuts;
    QList<RenderBlock> blocks = context.renderBlocks();
    for (RenderBlock &block : blocks) {
        for (const MarkdownBlock &source : document.blocks()) {
            if (block.sourceID == source.id)
                block.sourceOffset = source.range.start;
        }
    }
    return blocks;
}

// The page with its blocks parsed together, or taken from the page's own parse,
// renders exactly as with each block parsed on its own: the same blocks, and the same
// page text, shown character offsets included.
void expectSameRender(const QByteArray &bytes, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    const MarkdownDocument document = MarkdownDocument::keepingParse(bytes);
    if (!document.source().isUTF8() || document.source().containsNUL())
        return;
    const QList<RenderBlock> own = renderParsed(document, Parsing::own);
    const AttributedText ownText = PageTextBuilder::build(own, PageStyle{}).string;
    for (const Parsing parsing : {Parsing::together, Parsing::kept}) {
        const QList<RenderBlock> blocks = renderParsed(document, parsing);
        ASSERT_EQ(blocks, own) << (parsing == Parsing::kept ? "kept" : "together");
        std::string why;
        EXPECT_TRUE(TextComparison().equal(PageTextBuilder::build(blocks, PageStyle{}).string, ownText, why)) << why;
    }
}

// The container checks' shortcuts leave the render blocks as the general path
// makes them: runs, atoms kept for the source form, character offsets.
void expectSameContainers(const QByteArray &bytes, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    const MarkdownDocument document(bytes);
    if (!document.source().isUTF8() || document.source().containsNUL())
        return;
    const QList<RenderBlock> fast = renderParsed(document, Parsing::together, true);
    const QList<RenderBlock> general = renderParsed(document, Parsing::together, false);
    ASSERT_EQ(fast, general);
    std::string why;
    EXPECT_TRUE(TextComparison().equal(PageTextBuilder::build(fast, PageStyle{}).string,
                                       PageTextBuilder::build(general, PageStyle{}).string, why))
        << why;
}

} // namespace

// Code spans the writer writes otherwise (longer fences, padding, line breaks),
// backticks that are no code delimiters, text it escapes next to code, and texts
// equal to their bytes with and without backticks.
TEST(RenderContainerShortcuts, GiveWhatTheGeneralPathGives)
{
    const char *const pages[] = {
        "Plain text over\ntwo lines.\n",
        "Caf\xC3\xA9 and \xF0\x9F\x98\x80 text.\n",
        "A `span` and ``double`` and `` `tick` `` and `` pad ``.\n",
        "A ` padded ` span and `a\nb` across lines.\n",
        "# Heading with `code` and `` x ``\n",
        "Escaped \\`tick\\` and `real`.\n",
        "Link [x](a`b.md) then `code`.\n",
        "HTML <span title=\"`\">x</span> and `code`.\n",
        "Autolink <https://e.org/`x`> and `code`.\n",
        "`fs.read()` - reads, `a` + b, `c` = d, `e` > f.\n",
        "Item `1` 2. and `x`) and `y` ! and `z`[z].\n",
        "- `a` item\n- ``b`` item\n  - `` `c` ``\n",
        "> `q` quoted\n> ` q ` more\n",
        "| a | `b` |\n|---|---|\n| `` c `` | `d\\|e` |\n",
        "Snake_case `x` and *em* `y` and a_b_c.\n",
        "`a``b` and ```` ``` ```` and `   ` spaces.\n",
        // Code whose text starts or ends with a blank beside a padding space: the
        // first blank of the bytes is the padding, not the text's.
        "Code `  a  ` and ``  b `` and `` c  `` here.\n",
        "- item `  x  `\n\n> `  q  ` quoted\n",
        "Text with \\* escape and `code` \\_ here.\n",
        "No entity here.\n\nAT&amp;T and \\* in the second.\n\nNone in the third.\n",
        "Plain.\n\n&amp; starts the second block.\n",
        "- plain item\n- item with &copy; and \\[x\\]\n\n> quoted &#42; text\n",
        "| a | b |\n|---|---|\n| x &amp; y | p \\| q |\n| plain | cell |\n",
        // Literal brackets the writer escapes, beside what a bracket's atom would
        // write otherwise ("!" before "[", an address "<" looks past), beside
        // text the writer escapes and the page does not, in links and cells.
        "* [[`cd7d7b15c1`](https://e.org/commit/cd7d7b15c1)] - **buffer**: text (Name) [#20](https://e.org/pull/20)\n",
        "* \\[[`1193290f3f`](https://e.org/c)] - **deps**: x\\_y (Name) [nodejs/io.js#1836](https://e.org/p)\n",
        "Wow![x] and ![y] here.\n",
        "Mail <1[x]@c.d> here.\n",
        "[a [b] c]\n\n[a [b] c]: /u\n",
        "Snake x_[y] and a*[b]* here.\n",
        "See [a [b] c](u) and [d][] then [d].\n\n[d]: /d\n",
        "Marks -[a] +[b] 1.[c] x)[d] \\[e] - [f] and\n--[g]\n",
        "# Heading [x] ##\n",
        "| [a] | b ] |\n|---|---|\n| `c\\|d` [e] | f |\n",
        // What the writer carries from run to run: a line start after a soft or hard
        // break, none after a link, an atom, code or text in another style.
        "* [name](https://e.org/name) -\n  **Full Name** <<mail@e.org>> (they/them)\n",
        "Text `code` - after, `x` > y, and\n- not a list `z` + w `v`\n> quote `u`\n",
        "Wow!\nNext line! and `c`!\n\n**1**. one and `2`) two\n",
        "# Heading - with `x` > y\n\n## `a` # b\n",
        "| - a | > b |\n|---|---|\n| + c | `d` - e |\n",
        "[link](u) - text > more\n+ [b](u) = c and <https://e.org> > d\n",
        "A line  \n- after a hard break `x`\\\n+ and another\n",
        // Mail addresses in angle brackets beside a "<" of text, which the writer
        // escapes, and "<" the writer writes as the page has them: in tags, link
        // destinations and text it escapes where the page does not.
        "* [name](https://e.org/name) -\n  **Full Name** <<mail@e.org>> (they/them)\n* **Other Name** <<other@e.org>>\n  `0123ABCD`\n",
        "Less <b and <<a@b.c>> and <u>x</u> <<c@d.e>> and << <e@f.g> >\n",
        "<u>x</u> and a <b here.\n\n<u>y</u> <<h@i.j>> <k\n",
        "[x](<a b>) and a <b, [y](<c>) <<d@e.f>\n\n[x](<a b>) and a <b\n\n[*a* b](<c>) x <y\n",
        "# Heading <<a@b.c>> <x\n\n| <<a@b.c>> | a <b |\n|---|---|\n| c <d | <<e@f.g>> |\n",
        "[ref] <<a@b.c>> and [ref][] <x\n\n[ref]: /r\n",
    };
    for (const char *page : pages)
        expectSameContainers(QByteArray(page), QString::fromUtf8(page));
    QDirIterator it(QStringLiteral(TARVEL_FIXTURES "/pages"), {QStringLiteral("*.md")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expectSameContainers(file.readAll(), it.filePath());
    }
    for (const CorpusPage &page : corpusPages({.systemPages = true}))
        expectSameContainers(page.bytes, page.path);
}

// Random list items and paragraphs of brackets, links, code (some spans as the writer
// would not write them), escapes, emphasis, autolinks, HTML and entities: the
// shortcuts give what the general path gives.
TEST(RenderContainerShortcuts, RandomBracketTextGivesWhatTheGeneralPathGives)
{
    static const char *const fragments[] = {
        "x", " ", "[", "]", "\\[", "\\]", "[l](u)", "[`c`](u)", "`c`", "``a`b``", "**b**", "*e*", "_e_", "~~s~~",
        "<https://e.org>", "<a@b.c>", "<b>", "<u>u</u>", "&amp;", "&#91;", "!", "(", ")", "-", "1.", "é", "\n",
        "\n  ", "#", "[r]", "[r][]", "\\*", "<", "|", "`a\nb`", "` c `", "``d``",
    };
    QRandomGenerator random(20261217);
    for (int page = 0; page < 600; ++page) {
        QByteArray bytes = random.bounded(2) == 0 ? "* " : "";
        const int count = 1 + int(random.bounded(12));
        for (int i = 0; i < count; ++i)
            bytes += fragments[random.bounded(int(std::size(fragments)))];
        bytes += "\n\n[r]: /r\n";
        expectSameContainers(bytes, QString::fromUtf8(bytes));
        checkRenderedPage(bytes, QString::fromUtf8(bytes));
        if (testing::Test::HasFailure())
            return;
    }
}

// Pages where one block could change the parse of another: definitions nested in
// lists and quotes, footnote definitions, blocks that run on over what follows,
// blocks that the page's own parse splits otherwise, a byte order mark, line endings.
TEST(RenderPageParse, GivesWhatEachBlockParsedAloneGives)
{
    const char *const pages[] = {
        "# T\n\nSee [a] and [b][].\n\n- item\n\n  [a]: nested.md\n\n[b]: top.md\n\nThen [a] again.\n",
        "> [q]: quoted.md\n\nUse [q] here.\n\n[q]: later.md\n",
        "Text [^1] and [^1][].\n\n[^1]: note [x]\n\n[x]: x.md\n\nMore [^1].\n",
        "- a\n\n<!-- c -->\n\n  b\n\n1. c\n\n<!-- d -->\n\n   d\n",
        "```\nunclosed fence [a]\n\n[a]: a.md\n",
        "- ```\n  unclosed in item\n\nafter [a]\n\n[a]: a.md\n",
        "<pre>\nhtml [a]\n\npara [a]\n\n[a]: a.md\n",
        "---\ntitle: x\n---\nText [a]\n\n[a]: a.md\n",
        "\xEF\xBB\xBF# Title\n\nText\n",
        "Text\n\n\xEF\xBB\xBFText [a]\n\n[a]: a.md\n",
        "a\r\rb [a]\r\r[a]: a.md\r",
        "a\r\n\r\n> b [a]\r\n> c\r\n\r\n[a]: a.md\r\n",
        "[A]: first.md\n[a]: second.md\n\n[a] [A]\n\n- [a]: item.md\n\n  [a] in item\n",
        "| x | [a] |\n|---|---|\n| `y` | [b] |\n\n[a]: a.md\n[b]: b.md \"title\"\n",
        "  indented [a]\n\n    code [a]\n\n[a]: a.md\n",
        "<!---->\n\nText\n\n<!---->\nMore [a]\n\n[a]: a.md\n",
        "# T\n\nText\nover lines  \nwith a break\n| a | b |\n|---|---|\n| c | d |\n",
        "Setext\n===\n\n* a\n* b\n\n    c [a]\n\n[a]:\n  a.md\n  'multi\n  line'\n",
        // Blocks that the page's parse ends on blank lines after them.
        "~~~\nunclosed\n\n\n",
        "- ```\n  unclosed in item\n\n\n\nafter\n",
        "- a\n\n      code\n\n\n\n- b\n\n\n      more\n\n\n\nend\n",
        "> ```\n> quoted fence\n\n\ntext\n",
        "<div>\nhtml\n\n\n\n- list\n\n\n",
        "Text\nover lines\n| a | b |\n|---|---|\n| c | d |\n\n\n\n- x\n  y\n  | e |\n  |---|\n",
        // Definitions that reach other blocks in the page's parse, and text that only
        // looks like one.
        "- x\r\r  [n]: nested.md\r\rSee [n].\r",
        "> quote [q]\n>\n> [q\n> label]: q.md\n\n[q label] and [q]\n",
        "Use [`a()`][]: and [b][]:\n\n[`a()`]: a.md\n[b]: b.md\n\n- [c]: c.md\n\n[c]\n",
        "* [ ] [r]: r.md\n\nSee [r].\n",
        // The library reports the HTML block ending before the line that ends it.
        "<pre>\n[a]:</pre>\n\n[a]\n",
        "<https://e.org>> [d]: q.md\n---\n[d\nd]: m.md\n\n`x`\\[a]: x\n<div>\n|---|\n          ",
        // Footnotes, which the page's parse reads as text, or as a definition where
        // the note is one word.
        "Text [^1] and [^note][a].\n\n[^1]: First note with [a] and *em*.\n[^note]: Second [^1].\n\n"
        "More [^1] [^2].\n\n[^2]:\n    indented note\n\n[a]: a.md\n",
        "See [^u] and [^u][].\n\n[^u]: https://e.org/u\n\n[x]: x.md\n\nThen [^u] [x].\n",
        "- item [^1]\n\n  [^1]: nested note\n\n> [^2]: quoted note\n\n[^1] [^2]\n",
        // Definitions after a paragraph's lazy line, which are none.
        "> quote\nlazy\n[a]: lazy.md\n\n[a]\n\n[a]: a.md\n",
        "- item\nlazy\n[b]: lazy.md\n\n[b]\n",
        // Labels over lines, at the top level and nested.
        "[multi\nline]: m.md\n\n[multi line] and [MULTI\nLINE]\n",
        "- [multi\n  line]: nested.md\n\n[multi line]\n\n[multi line]: top.md\n",
        // Duplicate labels, at the top level and one nested before them.
        "[a]: one.md\n[a]: two.md\n\n[a] and [A][]\n",
        "> [a]: quoted.md\n\n[a]\n\n[a]: top.md\n",
        // Labels that fold to the same label.
        "[Foo  Bar]: f.md\n[\xE1\xBA\x9E]: sharp.md\n\n[foo bar] [FOO\nBAR] [ss] [\xC3\x9F] [SS]\n",
        "- [STRASSE]: nested.md\n\n[Stra\xC3\x9F" "e]\n\n[strasse]: top.md\n",
        // Definition text the table extension splits off before a table, which the
        // library never reads as definitions, beside one it does read.
        "[a]: a.md\n| x | [a] |\n|---|---|\n| c | d |\n\n[a]\n",
        "[a]: top.md\n\n- [a]: nested.md\n\n  [a] in the item\n\n[a]: nested.md\n| x | [a] |\n|---|---|\n\n[a]\n",
    };
    for (const char *page : pages)
        expectSameRender(QByteArray(page), QString::fromUtf8(page));
}

TEST(RenderPageParse, FixtureAndCorpusPagesRenderAsBlockByBlock)
{
    QDirIterator it(QStringLiteral(TARVEL_FIXTURES "/pages"), {QStringLiteral("*.md")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expectSameRender(file.readAll(), it.filePath());
    }
    for (const CorpusPage &page : corpusPages({.systemPages = true}))
        expectSameRender(page.bytes, page.path);
}

// Random pages from fragments that mix references, containers and code.
TEST(RenderPageParse, RandomPagesRenderAsBlockByBlock)
{
    static const char *const fragments[] = {
        "text ", "[r] ", "[r][d] ", "[d][] ", "![d] ", "[^n] ", "`[d]` ", "\n", "\n\n", "> ", "- ", "1. ", "  ",
        "    ", "# ", "[d]: y.md\n", "[r]: z.md \"t\"\n", "[^n]: note [d]\n", "```\n", "~~~\n", "<!-- c -->\n",
        "<div>\n", "---\n", "| a | [d] |\n|---|---|\n| c | d |\n", "\r\n", "* [ ] ", "<pre>\n", "</pre>\n",
    };
    QRandomGenerator random(20261216);
    for (int page = 0; page < 300; ++page) {
        QByteArray bytes;
        const int count = 1 + int(random.bounded(40));
        for (int i = 0; i < count; ++i)
            bytes += fragments[random.bounded(int(std::size(fragments)))];
        expectSameRender(bytes, QString::fromUtf8(bytes));
        if (testing::Test::HasFailure())
            return;
    }
}

// A page long enough to be parsed in several runs of blocks, with definitions at
// its end and one nested in a list.
TEST(RenderPageParse, LongPagesRenderAsBlockByBlock)
{
    QByteArray bytes("# Long\n\n");
    for (int n = 0; bytes.size() < 150 * 1024; ++n) {
        bytes += "## Part " + QByteArray::number(n) + "\n\nSee [a], [b][] and [c](c.md) with `code` and *em*.\n"
                 "More text on a second line [^1].\n\n- item [a]\n- [ ] task [b]\n  - nested [n]\n\n"
                 "> quoted [a]\n> more\n\n| x | y |\n|---|---|\n| [b] | `z` |\n\n";
        if (n == 40)
            bytes += "- holds a definition\n\n  [n]: nested.md\n\n";
    }
    bytes += "[a]: a.md\n[b]: b.md \"B\"\n\n[^1]: a note\n";
    expectSameRender(bytes, QStringLiteral("long page"));
}

// The blocks of a page without definitions outside its top-level ones, code or
// HTML open at a block's end all take their nodes from the page's own parse.
TEST(RenderPageParse, KeptParseServesEveryBlockOfAPage)
{
    const QByteArray page("# Title\n\nText with [a link][a], `code` and *em*\nover two lines.\n\n"
                          "- item\n- [ ] task\n\n  ```js\n  nested();\n  ```\n\n> quoted\n\n"
                          "| a | b |\n|---|---|\n| 1 | 2 |\n\n```\ncode\n```\n\n---\n\nUse [x][]: it.\n\n[a]: a.md\n");
    const MarkdownDocument document = MarkdownDocument::keepingParse(page);
    PageBuilder context(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"),
                          fakeResolve, [](const QString &) { return false; });
    ASSERT_TRUE(context.takeKeptParse());
    for (const MarkdownBlock &block : document.blocks()) {
        if (!block.kind.is(MarkdownBlock::Kind::Tag::linkReferenceDefinitions)) {
            EXPECT_TRUE(context.pageNodesOf(block) != nullptr) << block.range;
        }
    }

    // A nested definition reaches every block of the page's parse; a footnote
    // definition does not, nor does a label that only looks like one.
    const struct
    {
        const char *page;
        bool served;
    } pages[] = {
        {"See [n].\n\n- item\n\n  [n]: n.md\n", false},
        {"See [^n] and [a].\n\n[^n]: A note with [a].\n\n[a]: a.md\n", true},
        {"See [^n].\n\n[^n]: https://e.org/n\n", false},
        {"Text\n[x]: not a definition\n\n[multi\nline]: m.md\n\n[multi line]\n", true},
    };
    for (const auto &[page, served] : pages) {
        const MarkdownDocument other = MarkdownDocument::keepingParse(page);
        PageBuilder otherContext(other, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"),
                                   fakeResolve, [](const QString &) { return false; });
        EXPECT_EQ(otherContext.takeKeptParse(), served) << page;
    }
}
