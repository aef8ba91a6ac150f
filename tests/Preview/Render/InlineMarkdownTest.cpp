/*
 * Checks the code that turns shown text with styles, atoms and links back into inline Markdown.
 * The writer, write, is the reference. Two faster checks are measured against it: writesAsShown
 * and scanWrite tell whether text needs escapes, and writesBytes tells whether runs would write
 * back given bytes. These may answer no too often, but a yes the writer does not bear out is a
 * failure. Tables of cases drive the tests, random runs add odd combinations, and the last tests
 * read pieces from attributed text.
 */
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/PageText/PageText.h"
#include "InlineScanCheck.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <string_view>

using namespace Tarvel;
using namespace Tarvel::InlineMarkdown;
namespace A = PageAttribute;
using S = InlineRun::Style;

namespace {

Piece plain(QString text, qint64 style = 0) { return {std::move(text), style, {}, {}}; }
// The suffix is what follows the link's text in the source, closing bracket included. Neighbouring
// pieces with the same index are one link, so "the " and "word" with index 1 give a single pair of
// brackets.
Piece linked(QString text, qint64 index, QString suffix, qint64 style = 0)
{
    return {std::move(text), style, {}, LinkSource{index, std::move(suffix), std::nullopt}};
}
// The source is written unchanged in place of the shown text, without escapes.
Piece atom(QString shown, QString source, qint64 style = 0) { return {std::move(shown), style, std::move(source), {}}; }
// A shortcut or collapsed reference read with the label it was written with.
Piece reference(QString text, QString suffix, QString label, qint64 style = 0)
{
    // The index is fixed, so two references in a case are parts of one link: "Mk" and "Docs"
    // together spell the label "MkDocs".
    return {std::move(text), style, {}, LinkSource{1, std::move(suffix), std::move(label)}};
}

// One row for the writer. The same rows also feed the scan and the follower tests below, so a new
// row is checked by all three.
struct WriteCase
{
    std::string name;
    QList<Piece> pieces;
    std::string expected;
    bool heading = false;
    bool tableCell = false;
    Markers markers = {};
};

// The names hold spaces, which test names may not, so the suite has no name generator. GoogleTest
// numbers the cases and prints this name beside the number.
void PrintTo(const WriteCase &c, std::ostream *out) { *out << c.name; }

class InlineMarkdownWrite : public testing::TestWithParam<WriteCase>
{
};

TEST_P(InlineMarkdownWrite, WritesTheExpectedMarkdown)
{
    const WriteCase &c = GetParam();
    EXPECT_EQ(write(c.pieces, c.markers, c.heading, c.tableCell).toStdString(), c.expected);
}

// Markers for strong and for emphasis, in that order, of a page that uses underscores. Where none
// are given, the writer uses asterisks.
const Markers underscores{QStringLiteral("__"), QStringLiteral("_")};

INSTANTIATE_TEST_SUITE_P(
    Cases, InlineMarkdownWrite,
    testing::Values(
        WriteCase{"ordered marker at start", {plain("1. one")}, "1\\. one"},
        WriteCase{"decimal number at start", {plain("1.5 litres")}, "1.5 litres"},
        WriteCase{"number and full stop inside", {plain("see 1. below")}, "see 1. below"},
        WriteCase{"number sign at start", {plain("# no")}, "\\# no"},
        WriteCase{"greater than at start", {plain(">x")}, "\\>x"},
        WriteCase{"equals at start", {plain("=")}, "\\="},
        WriteCase{"hyphen and space at start", {plain("- a")}, "\\- a"},
        WriteCase{"plus alone", {plain("+")}, "\\+"},
        WriteCase{"hyphen before a letter", {plain("-a")}, "-a"},
        WriteCase{"hyphen between spaces inside", {plain("a - b")}, "a - b"},
        WriteCase{"asterisk and tilde standing alone", {plain("a * b ~ c")}, "a * b ~ c"},
        WriteCase{"asterisk between letters", {plain("a*b")}, "a\\*b"},
        WriteCase{"asterisk starting a word", {plain("x *word")}, "x \\*word"},
        WriteCase{"tilde ending a word", {plain("word~")}, "word\\~"},
        WriteCase{"underscore inside words", {plain("snake_case a_1")}, "snake_case a_1"},
        WriteCase{"underscores around a word", {plain("x _word_ y")}, "x \\_word\\_ y"},
        WriteCase{"underscore standing alone", {plain("a _ b")}, "a _ b"},
        WriteCase{"less than before tag characters", {plain("<a </ <! <?")}, "\\<a \\</ \\<! \\<?"},
        WriteCase{"less than before space or digit", {plain("a < b <3")}, "a < b <3"},
        WriteCase{"named and numeric entities", {plain("&amp; &#38;")}, "\\&amp; \\&#38;"},
        WriteCase{"ampersands that start no entity", {plain("a&b x & y &;")}, "a&b x & y &;"},
        WriteCase{"image syntax", {plain("![x] wow!")}, "\\!\\[x\\] wow!"},
        WriteCase{"backslash before a letter, space or wide character", {plain("\\a \\ \\é")}, "\\a \\ \\é"},
        WriteCase{"backslash before punctuation, symbol or end", {plain("\\* \\$ \\")}, "\\\\\\* \\\\$ \\\\"},
        WriteCase{"backtick always", {plain("a`b")}, "a\\`b"},
        WriteCase{"bar in a cell", {plain("a|b")}, "a\\|b", false, true},
        WriteCase{"line breaks in a cell", {plain("a\nb\u2028c")}, "a<br>b<br>c", false, true},
        WriteCase{"bar outside a cell", {plain("a|b")}, "a|b"},
        WriteCase{"heading: closing run after a space", {plain("Title #")}, "Title \\#", true},
        WriteCase{"heading: only number signs", {plain("##")}, "\\##", true},
        WriteCase{"heading: number sign after a letter", {plain("C#")}, "C#", true},
        WriteCase{"heading: leading number sign", {plain("#tag here")}, "#tag here", true},
        WriteCase{"strong after a letter uses asterisks", {plain("a"), plain("b", S::strong)}, "a**b**", false,
                  false, underscores},
        WriteCase{"strong after a space uses the page markers", {plain("a "), plain("b", S::strong)}, "a __b__",
                  false, false, underscores},
        WriteCase{"spaces move out of markers", {plain("bold ", S::strong), plain("text")}, "**bold** text"},
        WriteCase{"leading space before the marker", {plain("a"), plain(" b", S::strong)}, "a **b**"},
        WriteCase{"empty piece disappears", {plain("a"), plain(""), plain("b")}, "ab"},
        WriteCase{"one link of several pieces",
                  {plain("see "), linked("the ", 1, "](x.md)"), linked("word", 1, "](x.md)", S::strong)},
                  "see [the **word**](x.md)"},
        // A style around a link stays open across it: "[b][]" must keep its label.
        WriteCase{"style open around a reference link",
                  {plain("a ", S::strong), linked("b", 1, "][]", S::strong), plain(".", S::strong)}, "**a [b][].**"},
        WriteCase{"styled label of a collapsed reference", {plain("a "), linked("b c", 1, "][]", S::emphasis), plain(" d")},
                  "a *[b c][]* d"},
        WriteCase{"style that starts with a link opens inside it",
                  {linked("b", 1, "](x)", S::strong), plain(" c", S::strong)}, "[**b**](x) **c**"},
        WriteCase{"link sharing only part of the open styles",
                  {plain("a", S::strong | S::emphasis), linked("b", 1, "](x)", S::strong), plain("c", S::strong)},
                  "***a*[b](x)c**"},
        WriteCase{"two links with different suffixes", {linked("a", 1, "](x)"), linked("b", 2, "](y)")},
                  "[a](x)[b](y)"},
        WriteCase{"code with one backtick", {plain("a`b", S::code)}, "``a`b``"},
        WriteCase{"code starting with a backtick", {plain("`a", S::code)}, "`` `a ``"},
        WriteCase{"code between spaces", {plain(" a ", S::code)}, "`  a  `"},
        WriteCase{"code of spaces only", {plain("  ", S::code)}, "`  `"},
        WriteCase{"code with a bar in a cell", {plain("a|b", S::code)}, "`a\\|b`", false, true},
        WriteCase{"emphasis around strong",
                  {plain("a ", S::emphasis), plain("b", S::emphasis | S::strong), plain(" c", S::emphasis)},
                  "*a **b** c*"},
        WriteCase{"strikethrough and underline", {plain("x", S::strikethrough | S::underline)}, "~~<u>x</u>~~"},
        WriteCase{"atom written unchanged", {plain("a"), atom(" ", " \n> "), plain("b")}, "a \n> b"},
        WriteCase{"number sign after an atom line break", {plain("a"), atom(" ", "\n"), plain("# b")},
                  "a\n\\# b"},
        // Markers the parser would not pair there are written as tags.
        WriteCase{"strong starting with punctuation after a letter",
                  {plain("commits"), plain("-s", S::strong), plain("ince here")}, "commits<strong>-s</strong>ince here"},
        WriteCase{"strong ending with punctuation before a letter",
                  {plain("Print the "), plain("default.", S::strong), plain("configuration")},
                  "Print the <strong>default.</strong>configuration"},
        WriteCase{"strikethrough ending with an apostrophe inside a word",
                  {plain("it do"), plain("esn'", S::strikethrough), plain("t exist")}, "it do<del>esn'</del>t exist"},
        WriteCase{"strong code span after a letter", {plain("q"), plain("help", S::code | S::strong)},
                  "q<strong>`help`</strong>"},
        WriteCase{"emphasis between full stops", {plain("a."), plain("b.", S::emphasis), plain("c")}, "a.<em>b.</em>c"},
        WriteCase{"escaped tilde before the closing marker", {plain("bold~", S::strong), plain("x")},
                  "<strong>bold\\~</strong>x"},
        WriteCase{"strong ending at a soft line break",
                  {plain("word", S::strong), atom(" ", "\n", S::strong), plain("next")}, "**word**\nnext"},
        WriteCase{"strong across a soft line break", {plain("a", S::strong), atom(" ", "\n", S::strong), plain("b", S::strong)},
                  "**a\nb**"},
        // A typed blank or dash must not change the kind of the block.
        WriteCase{"leading space", {plain(" text")}, "&#32;text"},
        WriteCase{"leading tab", {plain("\ttext")}, "&#9;text"},
        WriteCase{"leading space of a heading", {plain(" Head")}, "&#32;Head", true},
        WriteCase{"hyphen before a tab", {plain("-\tx")}, "\\-\tx"},
        WriteCase{"ordered marker before a tab", {plain("1)\tx")}, "1\\)\tx"},
        WriteCase{"dashes after a soft line break", {plain("a"), atom(" ", "\n"), plain("---")}, "a\n\\---"},
        WriteCase{"dash before a word after a soft line break", {plain("a"), atom(" ", "\n"), plain("-b")}, "a\n-b"},
        // A shortcut or collapsed reference keeps its label: while the text spells it,
        // the short form; otherwise the full form.
        WriteCase{"unchanged shortcut reference", {reference("MkDocs", "]", "MkDocs")}, "[MkDocs]"},
        WriteCase{"edited shortcut reference", {reference("MkDocs site", "]", "MkDocs")}, "[MkDocs site][MkDocs]"},
        WriteCase{"edited collapsed reference", {reference("the doc", "][]", "the docs")}, "[the doc][the docs]"},
        WriteCase{"partly bold shortcut reference",
                  {reference("Mk", "]", "MkDocs", S::strong), reference("Docs", "]", "MkDocs")}, "[**Mk**Docs][MkDocs]"}));

// The scan that lets a render skip writing a container back never passes text the
// writer escapes.
TEST_P(InlineMarkdownWrite, ScanOfTheRunsAgreesWithTheWriter)
{
    const WriteCase &c = GetParam();
    // The helper gives an empty string when scan and writer agree, and otherwise a text that
    // GoogleTest prints with the failure.
    EXPECT_EQ(Testing::scanMissesAnEscape(Testing::runsOf(c.pieces), c.heading, c.tableCell, c.markers), "");
}

// Following what the writer writes along bytes never takes bytes it would not write:
// neither its own output nor bytes near it.
TEST_P(InlineMarkdownWrite, FollowingTheBytesAgreesWithTheWriter)
{
    const WriteCase &c = GetParam();
    const QList<InlineRun> runs = Testing::runsOf(c.pieces);
    // The expected output of the row serves as the page's bytes, so the follower meets bytes that
    // the writer is known to produce.
    const QByteArray written = QByteArray::fromStdString(c.expected);
    EXPECT_EQ(Testing::followingMissesTheWriter(runs, c.heading, c.tableCell, written, c.markers), "");
    for (const QByteArray &bytes : Testing::nearBytes(written))
        EXPECT_EQ(Testing::followingMissesTheWriter(runs, c.heading, c.tableCell, bytes, c.markers), "");
}

// Pairs runs with the bytes a page holds for them. The bytes need not be what the writer would
// write; several rows differ on purpose.
struct FollowCase
{
    std::string name;
    QList<Piece> pieces;
    std::string bytes;
    bool follows = false; // what writesBytes should tell
    bool heading = false;
    Markers markers = {};
};

void PrintTo(const FollowCase &c, std::ostream *out) { *out << c.name; }

class InlineMarkdownFollow : public testing::TestWithParam<FollowCase>
{
};

TEST_P(InlineMarkdownFollow, TellsRunsThatWriteBackTheirBytes)
{
    const FollowCase &c = GetParam();
    const QList<InlineRun> runs = Testing::runsOf(c.pieces);
    const QByteArray bytes = QByteArray::fromStdString(c.bytes);
    // The answer may be no although the writer would write these bytes. "Title C#" as a heading is
    // an example: the follower gives up at the number sign, while the writer leaves one after a
    // letter alone. Giving up costs only a full write, whereas a wrong yes would take bytes the
    // writer does not write.
    EXPECT_EQ(writesBytes(runs, 0, runs.size(), c.markers, c.heading, false, bytes), c.follows);
    EXPECT_EQ(Testing::followingMissesTheWriter(runs, c.heading, false, bytes, c.markers), "");
}

// A match must use up all the bytes and all the runs: "ab" against "abc" fails, and so does "abc"
// against "ab". The markers have to be the page's own, so "a __b__" matches only with underscores
// given. For strong "bold " before "text" the writer gives "**bold** text"; a page that holds
// "**bold **text" therefore does not match, though both have the same characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineMarkdownFollow,
    testing::Values(
        FollowCase{"changelog item",
                   {atom("[", "\\["), linked("4e88c7c813", 1, "](https://e.org/c/4e88c7c813)", S::code),
                    atom("]", "]"), plain(" - "), plain("esm", S::strong), plain(": delete a mock (Micha\u00ebl) "),
                    linked("#46402", 2, "](https://e.org/p/46402)")},
                   "\\[[`4e88c7c813`](https://e.org/c/4e88c7c813)] - **esm**: delete a mock (Micha\xc3\xabl) "
                   "[#46402](https://e.org/p/46402)",
                   true},
        FollowCase{"bracket atoms around a word", {atom("[", "["), plain("x"), atom("]", "]"), plain(" y")}, "[x] y",
                   true},
        FollowCase{"other bytes", {plain("a "), plain("b", S::strong)}, "a __b__", false},
        FollowCase{"the page markers", {plain("a "), plain("b", S::strong)}, "a __b__", true, false,
                   Markers{QStringLiteral("__"), QStringLiteral("_")}},
        FollowCase{"asterisks after a letter whatever the markers", {plain("a"), plain("b", S::strong)}, "a**b**", true,
                   false, Markers{QStringLiteral("__"), QStringLiteral("_")}},
        FollowCase{"nested styles", {plain("a ", S::emphasis), plain("b", S::emphasis | S::strong), plain(" c", S::emphasis)},
                   "*a **b** c*", true},
        FollowCase{"spaces moved out of the markers", {plain("bold ", S::strong), plain("text")}, "**bold** text", true},
        FollowCase{"spaces as the page has them inside the markers", {plain("bold ", S::strong), plain("text")},
                   "**bold **text", false},
        FollowCase{"markers the writer makes tags", {plain("commits"), plain("-s", S::strong), plain("ince")},
                   "commits**-s**ince", false},
        FollowCase{"strikethrough", {plain("a "), plain("b", S::strikethrough)}, "a ~~b~~", true},
        FollowCase{"underline", {plain("a "), plain("b", S::underline)}, "a <u>b</u>", false},
        FollowCase{"a leading space", {plain(" a")}, " a", false},
        FollowCase{"text the writer escapes", {plain("a*b")}, "a*b", false},
        FollowCase{"soft line break inside strong",
                   {plain("a", S::strong), atom(" ", "\n  ", S::strong), plain("b", S::strong)}, "**a\n  b**", true},
        FollowCase{"padded code span", {plain("a "), plain("`x", S::code)}, "a `` `x ``", true},
        FollowCase{"code span fenced otherwise", {plain("a "), plain("x", S::code)}, "a ``x``", false},
        FollowCase{"styles around a collapsed reference", {plain("a "), linked("b c", 1, "][]", S::emphasis), plain(" d")},
                   "a *[b c][]* d", true},
        FollowCase{"styles inside a link", {plain("see "), linked("the ", 1, "](x.md)"), linked("word", 1, "](x.md)", S::strong)},
                   "see [the **word**](x.md)", true},
        FollowCase{"unchanged shortcut reference", {reference("MkDocs", "]", "MkDocs")}, "[MkDocs]", true},
        FollowCase{"edited shortcut reference", {reference("MkDocs site", "]", "MkDocs")}, "[MkDocs site][MkDocs]", true},
        FollowCase{"edited reference as the page has it", {reference("MkDocs site", "]", "MkDocs")}, "[MkDocs site]",
                   false},
        FollowCase{"marker after a letter that is not ASCII", {plain("\u00e9"), plain("b", S::strong)},
                   "\xc3\xa9**b**", false},
        FollowCase{"strong beside text that is not ASCII", {plain("x "), plain("\u00e9t\u00e9", S::strong), plain(" \U0001F600")},
                   "x **\xc3\xa9t\xc3\xa9** \xf0\x9f\x98\x80", true},
        FollowCase{"heading", {plain("Title "), plain("x", S::code)}, "Title `x`", true, true},
        FollowCase{"heading ending in a number sign", {plain("Title C#")}, "Title C#", false, true},
        FollowCase{"text shorter than the bytes", {plain("ab")}, "abc", false},
        FollowCase{"text longer than the bytes", {plain("abc")}, "ab", false}));

// Random runs over a small alphabet, their bytes as the writer writes them and bytes
// near those: whenever the follower takes bytes, the writer writes them.
TEST(InlineMarkdownFollow, RandomRunsAgreeWithTheWriter)
{
    // Short texts rich in marks, blanks, digits and multi-byte characters, so that joins between
    // runs often make or break a construct.
    static const char *const texts[] = {"a",  "b c", " ",  "x y ", " z", "1", "1.", "-",  "*",  "_",  "~", "#",
                                        "!",  "[",   "]",  "`",    "<",  ">", "&",  "\\", "é",  "\n", "\t", "a_b",
                                        "ab", "cd",  "é!", "😀",   ")",  "+", "=",  "|",  "--", "  "};
    static const char *const atoms[] = {"\n", "\n  ", "\n> ", "[", "]", "\\[", "\\]", "&amp;", "\\*", "`x`", "", "  \n"};
    static const char *const suffixes[] = {"](u)", "]", "][]", "][r]", "](<a b>)"};
    // Zero stands three times to make unstyled runs more common than any single style.
    static const qint64 styles[] = {0, 0, 0, S::strong, S::emphasis, S::strong | S::emphasis, S::strikethrough, S::code,
                                    S::code | S::strong, S::underline, S::footnoteReference};
    // The fixed seed gives the same sequence on each execution, so a failure can be repeated.
    // Adding or reordering a draw changes all the runs after it.
    QRandomGenerator random(20261217);
    // Counts how often the follower agrees to take the writer's own bytes. A follower that always
    // said no would pass the agreement checks, and the bound after the loop, 400 of 4000 rounds,
    // rules that out.
    qsizetype followed = 0;
    for (int round = 0; round < 4000; ++round) {
        QList<InlineRun> runs;
        const int count = 1 + int(random.bounded(6));
        qint64 link = 0;
        for (int i = 0; i < count; ++i) {
            InlineRun run;
            run.style = {styles[random.bounded(int(std::size(styles)))]};
            if (random.bounded(5) == 0) {
                const QString source = QString::fromUtf8(atoms[random.bounded(int(std::size(atoms)))]);
                run.atom = source;
                // Sources that start with a line feed or a blank are shown as one space, like a
                // soft line break. The others are shown as they are written.
                run.text = source.startsWith(u'\n') || source.startsWith(u' ') ? QStringLiteral(" ") : source;
            } else {
                run.text = QString::fromUtf8(texts[random.bounded(int(std::size(texts)))]);
                // One text run in three gets a second text, so marks also meet within a run and
                // not just at its edges.
                if (random.bounded(3) == 0)
                    run.text += QString::fromUtf8(texts[random.bounded(int(std::size(texts)))]);
            }
            if (random.bounded(3) == 0) {
                // The same link as the run before, or the next one.
                if (link == 0 || random.bounded(2) == 0)
                    ++link;
                // Derived from the link's index and not drawn, so runs of the same link in a round
                // get the same suffix. In round 3, link 1 takes entry (1 + 3) % 5 = 4.
                const char *suffix = suffixes[(link + round) % std::size(suffixes)];
                LinkSource source{link, QString::fromUtf8(suffix), std::nullopt};
                // The string_view makes this a comparison of characters; two plain pointers would
                // compare addresses. Only the shortcut and collapsed forms get a label, and only
                // half of the time.
                if ((suffix == std::string_view("]") || suffix == std::string_view("][]")) && random.bounded(2) == 0)
                    source.label = run.text;
                run.linkSource = source;
            }
            runs.append(run);
        }
        const bool heading = random.bounded(6) == 0;
        const Markers markers =
            random.bounded(4) == 0 ? Markers{QStringLiteral("__"), QStringLiteral("_")} : Markers{};
        // The third argument matches the heading flag given to the follower below. The last is
        // false, so these rounds cover no table cells.
        const QByteArray written = write(piecesFromRuns(runs), markers, heading, false).toUtf8();
        if (writesBytes(runs, 0, runs.size(), markers, heading, false, written))
            ++followed;
        // Holds whether the follower took the bytes or not. An ASSERT is used so that the first
        // disagreement ends the loop of 4000 rounds.
        ASSERT_EQ(Testing::followingMissesTheWriter(runs, heading, false, written, markers), "");
        for (const QByteArray &bytes : Testing::nearBytes(written))
            ASSERT_EQ(Testing::followingMissesTheWriter(runs, heading, false, bytes, markers), "") << written.toStdString();
    }
    // The walk follows a good share of the runs.
    EXPECT_GT(followed, 400);
}

// A row for the scan alone, which looks at the text and its place but not at any bytes.
struct ScanCase
{
    std::string name;
    QList<Piece> pieces;
    bool asShown = false; // what the scan should tell
    bool heading = false;
    bool tableCell = false;
};

void PrintTo(const ScanCase &c, std::ostream *out) { *out << c.name; }

class InlineMarkdownScan : public testing::TestWithParam<ScanCase>
{
};

TEST_P(InlineMarkdownScan, TellsTextThatWritesAsItStands)
{
    const ScanCase &c = GetParam();
    const QList<InlineRun> runs = Testing::runsOf(c.pieces);
    // A no means only that the scan is not certain. "-a" at the start gives no here, although the
    // writer writes it unchanged, since the scan does not look at what follows the hyphen.
    EXPECT_EQ(writesAsShown(runs, 0, runs.size(), c.heading, c.tableCell), c.asShown);
    EXPECT_EQ(Testing::scanMissesAnEscape(runs, c.heading, c.tableCell), "");
}

// Several rows turn on how runs join. Strong "1" and strong ". one" become one piece that reads as
// a list marker, so the answer is no. With "1" strong and ". one" plain, the closing marker stands
// between them and the answer is yes. An empty run between two plain ones disappears and separates
// nothing. Headings and cells can't start a list, so "- a" passes there, but a heading refuses "C#
// tool" for its number sign and a cell refuses a bar.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineMarkdownScan,
    testing::Values(
        ScanCase{"plain prose", {plain("Plain prose, with a comma; and (brackets).")}, true},
        ScanCase{"marks after a word", {plain("a well-known C# tool: x >= y + 1 = z")}, true},
        ScanCase{"spaced star and tilde", {plain("a * b ~ c")}, true},
        ScanCase{"star after a blank at the end", {plain("a *")}, false},
        ScanCase{"star at a word", {plain("a*b")}, false},
        ScanCase{"underscore inside a word", {plain("snake_case")}, true},
        ScanCase{"underscore at the start", {plain("_x")}, false},
        ScanCase{"underscore after a non-ASCII letter", {plain("\u00e9_x")}, false},
        ScanCase{"less than before a blank", {plain("x < y")}, true},
        ScanCase{"less than before a letter", {plain("x <y")}, false},
        ScanCase{"ampersand before a blank", {plain("R & D && more")}, true},
        ScanCase{"entity-like ampersand", {plain("a &amp; b")}, false},
        ScanCase{"exclamation before a bracket", {plain("wow![")}, false},
        ScanCase{"exclamation before a blank", {plain("wow! yes")}, true},
        ScanCase{"backslash before a letter", {plain("C:\\dir")}, true},
        ScanCase{"backslash before punctuation", {plain("a\\*")}, false},
        ScanCase{"bracket", {plain("a [b]")}, false},
        ScanCase{"bar outside a table", {plain("a | b")}, true},
        ScanCase{"bar in a table cell", {plain("a | b")}, false, false, true},
        ScanCase{"number sign in a heading", {plain("C# tool")}, false, true},
        ScanCase{"hyphen at the start", {plain("-a")}, false},
        ScanCase{"hyphen at a new line", {plain("a\n- b")}, false},
        ScanCase{"full stop after digits at the start", {plain("1. one")}, false},
        ScanCase{"full stop starting a run after text", {plain("1", S::strong), plain(". one", S::strong)}, false},
        ScanCase{"full stop after an atom", {atom("x", "&#120;"), plain(". one")}, true},
        ScanCase{"full stop starting a run after a word", {plain("see the ", S::strong), plain("link", S::strong), plain(".")},
                 true},
        ScanCase{"parenthesis starting a run after a digit", {plain("2"), plain(") two")}, false},
        ScanCase{"code span", {plain("a "), plain("x", S::code)}, false},
        ScanCase{"atom source is not scanned", {plain("a "), atom("b", "[b]")}, true},
        ScanCase{"link text", {linked("see - this", 1, "](x.md)")}, true},
        // What the writer carries from one run to the next: whether its line has ink,
        // and whether the run goes on the piece before it.
        ScanCase{"hyphen after a link", {linked("a", 1, "](x)"), plain(" - b")}, true},
        ScanCase{"hyphen starting a link's text", {linked("- a", 1, "](x)")}, true},
        ScanCase{"greater than after an atom", {atom("a@b.c", "<a@b.c>"), plain("> x")}, true},
        ScanCase{"greater than after a soft line break", {plain("a"), atom(" ", "\n  "), plain("> b")}, false},
        ScanCase{"hyphen after a hard line break", {plain("a"), atom("\u2028", "\\\n"), plain("- b")}, false},
        ScanCase{"hyphen after a line break atom of a carriage return", {plain("a"), atom("x", "\r"), plain("- b")},
                 false},
        ScanCase{"hyphen after text in another style", {plain("a", S::strong), plain(" - b")}, true},
        ScanCase{"hyphen after text that ends its line", {plain("a\n", S::strong), plain("- b")}, false},
        ScanCase{"hyphen after blanks in another style", {plain("  ", S::strong), plain("- b")}, false},
        ScanCase{"hyphen after an empty run", {plain("", S::strong), plain("- b")}, false},
        ScanCase{"full stop after digits in another style", {plain("1", S::strong), plain(". one")}, true},
        ScanCase{"full stop after digits past an empty run", {plain("1"), plain("", S::strong), plain(". one")},
                 false},
        ScanCase{"hyphen at the start of a heading", {plain("- a")}, true, true},
        ScanCase{"hyphen at the start of a cell", {plain("- a")}, true, false, true},
        ScanCase{"exclamation ending a piece", {plain("Wow!"), atom(" ", "\n"), plain("next")}, true},
        ScanCase{"exclamation before a bracket of the next run", {plain("wow!"), plain("[x]")}, false},
        ScanCase{"empty code run", {plain("a"), plain("", S::code), plain(" b")}, true}));

// Long enough that the scan passes over text many units at a time: a bracket is
// found at every place, among punctuation that needs no escape and non-ASCII text.
TEST(InlineMarkdownScanLongText, FindsABracketWhereverItStands)
{
    const QString prose = QStringLiteral("Prose 12 \u00e9t\u00e9, (with) some/words; ok:\tand more 9 \U0001F600 end");
    const QList<InlineRun> plainRuns = Testing::runsOf({plain(prose)});
    // The text has to pass without the bracket; otherwise the failures expected below could come
    // from something else in it.
    ASSERT_TRUE(writesAsShown(plainRuns, 0, plainRuns.size(), false, false));
    // Goes one past the last unit, to cover a bracket at the very end. Places are UTF-16 units, so
    // one of them falls between the two halves of the emoji.
    for (qsizetype at = 0; at <= prose.size(); ++at) {
        QString text = prose;
        text.insert(at, u'[');
        const QList<InlineRun> runs = Testing::runsOf({plain(text)});
        EXPECT_FALSE(writesAsShown(runs, 0, runs.size(), false, false)) << "bracket at " << at;
    }
}

// The result has three values: asShown when no code span is present, asShownButCode when only code
// spans keep the text from being written as it stands, and unsure when an escape may be needed.
struct CodeScanCase
{
    std::string name;
    QList<Piece> pieces;
    WriteScan expected;
};

void PrintTo(const CodeScanCase &c, std::ostream *out) { *out << c.name; }

class InlineMarkdownCodeScan : public testing::TestWithParam<CodeScanCase>
{
};

// Beside code spans, text is told apart as it is elsewhere; a code span leaves the
// writer past the start of its line.
TEST_P(InlineMarkdownCodeScan, TellsTextBesideCodeSpans)
{
    const CodeScanCase &c = GetParam();
    const QList<InlineRun> runs = Testing::runsOf(c.pieces);
    EXPECT_EQ(scanWrite(runs, 0, runs.size(), false, false), c.expected);
    EXPECT_EQ(Testing::scanMissesAnEscape(runs, false, false), "");
}

// What stands inside a code span is not judged, so "[*x*]" in code is fine. After code "1" the
// text ". one" can't become a list marker, since the line has already begun with a backtick. A
// line feed atom starts a new line, so the hyphen after it is unsure again even though code came
// before.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineMarkdownCodeScan,
    testing::Values(
        CodeScanCase{"no code", {plain("a - b")}, WriteScan::asShown},
        CodeScanCase{"code after text", {plain("a "), plain("x", S::code)}, WriteScan::asShownButCode},
        CodeScanCase{"code of any characters", {plain("[*x*]", S::code)}, WriteScan::asShownButCode},
        CodeScanCase{"hyphen after code", {plain("x", S::code), plain(" - b")}, WriteScan::asShownButCode},
        CodeScanCase{"full stop after code", {plain("1", S::code), plain(". one")}, WriteScan::asShownButCode},
        CodeScanCase{"star after code", {plain("x", S::code), plain(" *b")}, WriteScan::unsure},
        CodeScanCase{"underscore after code", {plain("x", S::code), plain("_b")}, WriteScan::unsure},
        CodeScanCase{"hyphen on the next line after code",
                     {plain("x", S::code), atom(" ", "\n"), plain("- b")}, WriteScan::unsure},
        CodeScanCase{"bracket beside code", {plain("x", S::code), plain(" [b]")}, WriteScan::unsure}));

struct PositionCase
{
    std::string name;
    QList<Piece> pieces;
    std::string expected;
    QList<qsizetype> positions; // where each shown character is written, then the length
    bool tableCell = false;
};

void PrintTo(const PositionCase &c, std::ostream *out) { *out << c.name; }

class InlineMarkdownPositions : public testing::TestWithParam<PositionCase>
{
};

TEST_P(InlineMarkdownPositions, PlaceEachCharacterWhereItIsWritten)
{
    const PositionCase &c = GetParam();
    QList<qsizetype> positions;
    // The last argument is filled by the writer with an offset into its output for each shown
    // character, plus one more entry for the total length.
    EXPECT_EQ(write(c.pieces, {}, false, c.tableCell, &positions).toStdString(), c.expected);
    EXPECT_EQ(positions, c.positions);
}

// For "`x" as code after "a " the output is "a `` `x ``": the fence and its padding take 2 to 4,
// the backtick stands at 5, "x" at 6, and the length is 10. An escaped character is placed at its
// backslash, so in "\[x\]" the brackets are at 0 and 3. In a cell the bar inside code follows the
// same rule. A leading space stands at the start of its five-character entity, which puts "a" at
// 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineMarkdownPositions,
    testing::Values(
        PositionCase{"code span", {plain("x", S::code)}, "`x`", {1, 3}},
        PositionCase{"padded code span after text", {plain("a "), plain("`x", S::code)}, "a `` `x ``", {0, 1, 5, 6, 10}},
        PositionCase{"code span in a cell", {plain("a|b", S::code)}, "`a\\|b`", {1, 2, 4, 6}, true},
        PositionCase{"space held before a style", {plain("a "), plain("b", S::strong)}, "a **b**", {0, 1, 4, 7}},
        PositionCase{"escaped brackets", {plain("[x]")}, "\\[x\\]", {0, 2, 3, 5}},
        PositionCase{"soft line break", {plain("a"), atom(" ", "\n"), plain("b")}, "a\nb", {0, 1, 2, 3}},
        PositionCase{"blank at the block start", {plain(" a")}, "&#32;a", {0, 5, 6}},
        PositionCase{"link text", {plain("a "), linked("b c", 1, "](u)")}, "a [b c](u)", {0, 1, 3, 4, 5, 10}}));

TEST(InlineMarkdownPieces, ReadsRunsAndJoinsOneAtom)
{
    AttributedText text(QStringLiteral("ab[1]cd"));
    // The footnote flag is set on purpose; the piece must come back with strong alone, as the
    // writer has no markers for that flag.
    text.setAttribute(A::inlineStyle, qint64(S::strong | S::footnoteReference), 0, 2);
    const auto box = std::make_shared<AtomBox>(QStringLiteral("[^n]"));
    text.setAttribute(A::atom, std::shared_ptr<AttributeObject>(box), 2, 3);
    // A style change inside the atom splits its run; it stays one piece.
    text.setAttribute(A::inlineStyle, qint64(S::emphasis), 3, 2);
    const auto link = std::make_shared<LinkSourceBox>(LinkSource{1, QStringLiteral("](u)"), std::nullopt});
    text.setAttribute(A::linkSource, std::shared_ptr<AttributeObject>(link), 5, 2);

    const QList<Piece> read = pieces(text, 0, text.length());
    // Three pieces from "ab[1]cd". The atom keeps style 0, the style of its first character,
    // although emphasis covers the rest of it.
    const QList<Piece> expected{
        {QStringLiteral("ab"), S::strong, {}, {}},
        {QStringLiteral("[1]"), 0, QStringLiteral("[^n]"), {}},
        {QStringLiteral("cd"), 0, {}, LinkSource{1, QStringLiteral("](u)"), std::nullopt}},
    };
    EXPECT_EQ(read, expected);
}

TEST(InlineMarkdownFromAttributedText, DropsTrailingLineFeedsAndFlattensHardBreaks)
{
    AttributedText text(QStringLiteral("a\u2028b\n\n"));
    // The attribute covers the one line separator at index 1 and gives the backslash break as its
    // source.
    text.setAttribute(A::atom, std::shared_ptr<AttributeObject>(std::make_shared<AtomBox>(QStringLiteral("\\\n"))),
                      1, 1);
    const PageEditing::Style style;
    // The two line feeds at the end are dropped, and the break keeps its source form.
    EXPECT_EQ(fromAttributedText(text, false, style, false, false), QStringLiteral("a\\\nb"));
    // With the fourth argument true, the break becomes a single space, so the result stays on one
    // line.
    EXPECT_EQ(fromAttributedText(text, false, style, true, false), QStringLiteral("a b"));
}

TEST(InlineMarkdownFromAttributedText, UsesThePageMarkers)
{
    AttributedText text(QStringLiteral("x y"));
    text.setAttribute(A::inlineStyle, qint64(S::emphasis), 2, 1);
    PageEditing::Style style;
    // The space before "y" lets underscores open there; after a letter the writer would fall back
    // to asterisks.
    style.markers = underscores;
    EXPECT_EQ(fromAttributedText(text, false, style, false, false), QStringLiteral("x _y_"));
}

} // namespace
