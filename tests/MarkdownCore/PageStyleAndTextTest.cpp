/*
 * Tests the helpers that draw a style, a summary, plain prose or a scroll position from a page.
 * Tables of small pages spell out the expected values for style, summary and readable text. The
 * shortcuts that read text without the Markdown library are checked against the library instead:
 * libraryPlainText parses the same text alone, and its result has to match for enumerated short
 * lines and for seeded random quotes. Where a shortcut declines a text it returns nullopt, so
 * those tests also have to show that it takes enough of them.
 */
#include "TestSupport.h"

#include "MarkdownCore/HouseStyle.h"
#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/PageSummary.h"
#include "MarkdownCore/ReadableText.h"
#include "MarkdownCore/ScrollAnchor.h"
#include "Platform/MarkdownTree.h"
#include "TimeLimits.h"

#include <QElapsedTimer>

#include <random>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

TEST(ScrollAnchor, ClampsTheFraction)
{
    // The constructor limits the fraction to the range 0 to 1 and leaves the source offset as it
    // is. The results compared here are exact in binary, so plain equality of doubles is enough.
    EXPECT_EQ(ScrollAnchor(5, -0.5).fraction, 0.0);
    EXPECT_EQ(ScrollAnchor(5, 1.5).fraction, 1.0);
    EXPECT_EQ(ScrollAnchor(5, 0.25), (ScrollAnchor{5, 0.25}));
    EXPECT_EQ(ScrollAnchor(5, 0.25).sourceOffset, 5);
}

TEST(ScrollAnchor, IndexAtOrBefore)
{
    const QList<qsizetype> anchors{0, 120, 480};
    // Pairs of an offset and the index expected for it. Offset 119 still belongs to the anchor at
    // 0, 120 reaches the next one, and anything past 480 stays with the last.
    const std::vector<std::pair<qsizetype, qsizetype>> cases{{0, 0}, {119, 0}, {120, 1}, {479, 1}, {480, 2}, {9'000, 2}};
    for (const auto &[offset, index] : cases)
        EXPECT_EQ(ScrollAnchor::indexAtOrBefore(anchors, offset), index) << offset;
    // An offset before the first anchor gives index 0 rather than nothing; only an empty list has
    // no answer.
    EXPECT_EQ(ScrollAnchor::indexAtOrBefore({50, 100}, 10), 0);
    EXPECT_EQ(ScrollAnchor::indexAtOrBefore({50}, 1'000), 0);
    EXPECT_EQ(ScrollAnchor::indexAtOrBefore({}, 0), std::nullopt);
    // Among equal anchors the last one is chosen, here index 3 of the three tens at 1 to 3.
    EXPECT_EQ(ScrollAnchor::indexAtOrBefore({0, 10, 10, 10, 20}, 10), 3);
}

// A page and the style to be inferred from it. countsMarkers goes to the document's constructor;
// without it the emphasis and strong markers are not counted, and both fields keep their defaults,
// as withoutMarkerCounting shows.
struct StyleCase
{
    const char *name;
    friend void PrintTo(const StyleCase &c, std::ostream *out) { *out << c.name; }
    const char *page;
    bool countsMarkers;
    HouseStyle expected;
};

class HouseStyles : public testing::TestWithParam<StyleCase>
{
};

TEST_P(HouseStyles, AreInferred)
{
    const MarkdownDocument document(MarkdownSource(QByteArray(GetParam().page)), GetParam().countsMarkers);
    const HouseStyle style = HouseStyle::infer(document);
    const HouseStyle &expected = GetParam().expected;
    // inferEmphasis may fill in the two marker fields only, so its expected result is a default
    // style with just these two copied over.
    HouseStyle emphasisOnly;
    emphasisOnly.emphasisMarker = expected.emphasisMarker;
    emphasisOnly.strongMarker = expected.strongMarker;
    EXPECT_EQ(HouseStyle::inferEmphasis(document), emphasisOnly);
    // The fields are compared one by one so that a failure names the field. The comparison of the
    // whole style at the end also catches a field that has no line here.
    EXPECT_EQ(style.bulletMarker, expected.bulletMarker);
    EXPECT_EQ(style.orderedDelimiter, expected.orderedDelimiter);
    EXPECT_EQ(style.emphasisMarker, expected.emphasisMarker);
    EXPECT_EQ(style.strongMarker, expected.strongMarker);
    EXPECT_EQ(style.fenceCharacter, expected.fenceCharacter);
    EXPECT_EQ(style.headingStyle, expected.headingStyle);
    EXPECT_EQ(style.lineEnding, expected.lineEnding);
    EXPECT_EQ(style, expected);
}

// Applies the change to a default style, so a case names only the fields its page settles, and the
// others are expected at their defaults.
HouseStyle with(auto change)
{
    HouseStyle style;
    change(style);
    return style;
}

using LE = MarkdownSource::LineEnding;

// The more frequent form wins and a tie leaves the default. Lists count once each: in
// listsCountOnceEach two "+" lists beat one "-" list, though by items it would be two against
// four. The empty comments between lists keep neighbours with the same marker from merging into
// one list. In setextTitleAndDeepAtx two level 3 headings don't outvote the one underlined title,
// while in headingTie a single level 2 heading is enough for a tie.
INSTANTIATE_TEST_SUITE_P(
    Cases, HouseStyles,
    testing::Values(
        StyleCase{"empty", "", true, HouseStyle::standard()},
        StyleCase{"plainParagraph", "words only", true, HouseStyle()},
        StyleCase{"bulletTie", "* a\n\n<!-- -->\n\n- b\n", true, HouseStyle()},
        StyleCase{"listsCountOnceEach", "+ a\n\n<!-- -->\n\n+ b\n\n<!-- -->\n\n- 1\n- 2\n- 3\n- 4\n", true,
                  with([](HouseStyle &s) { s.bulletMarker = '+'; })},
        StyleCase{"taskListCountsItsBullet", "* [ ] a\n", true, with([](HouseStyle &s) { s.bulletMarker = '*'; })},
        StyleCase{"orderedParentheses", "1) a\n\n<!-- -->\n\n1) b\n\n<!-- -->\n\n1. c\n", true,
                  with([](HouseStyle &s) { s.orderedDelimiter = ')'; })},
        StyleCase{"tildeFences", "~~~\na\n~~~\n\n~~~\nb\n~~~\n\n```\nc\n```\n", true,
                  with([](HouseStyle &s) { s.fenceCharacter = '~'; })},
        StyleCase{"setextTitleAndDeepAtx", "Title\n=====\n\n### a\n\n### b\n", true,
                  with([](HouseStyle &s) { s.headingStyle = HouseStyle::HeadingStyle::setext; })},
        StyleCase{"headingTie", "Title\n=====\n\n## b\n", true, HouseStyle()},
        StyleCase{"underscoreEmphasis", "_a_ _b_ _c_ *d*\n", true, with([](HouseStyle &s) { s.emphasisMarker = '_'; })},
        StyleCase{"strongTie", "__a__ __b__ **c** **d**\n", true, HouseStyle()},
        StyleCase{"underscoreStrong", "__a__\n", true, with([](HouseStyle &s) { s.strongMarker = u"__"_qs; })},
        StyleCase{"markersOnIndentedContinuationLines", "x\n   _a_ _b_ __c__\n> y\n>   __d__ *e*\n", true,
                  with([](HouseStyle &s) {
                      // Underscores lead by two to one for emphasis and by two to none for strong.
                      // The count is right only if markers on indented and quoted continuation
                      // lines are found.
                      s.emphasisMarker = '_';
                      s.strongMarker = u"__"_qs;
                  })},
        StyleCase{"markersAfterBackslashBreakInQuote", "> a\\\n>   _b_ _c_\n", true,
                  with([](HouseStyle &s) { s.emphasisMarker = '_'; })},
        StyleCase{"withoutMarkerCounting", "_a_ __b__\n", false, HouseStyle()},
        StyleCase{"crlf", "- a\r\n- b\r\n", true, with([](HouseStyle &s) { s.lineEnding = LE::crlf; })},
        StyleCase{"crOnly", "* a\r\r* b\r\r~~~\rx\r~~~\r", true, with([](HouseStyle &s) {
                      // The page has no line feed, so the lists and the fence are recognized only
                      // if a lone carriage return ends a line.
                      s.lineEnding = LE::cr;
                      s.bulletMarker = '*';
                      s.fenceCharacter = '~';
                  })}),
    [](const auto &info) { return std::string(info.param.name); });

// The text of a page with its expected word count and its headings, each as level and plain text.
struct SummaryCase
{
    const char *name;
    friend void PrintTo(const SummaryCase &c, std::ostream *out) { *out << c.name; }
    QString text;
    qint64 words;
    QList<PageSummary::Heading> headings;
};

class PageSummaries : public testing::TestWithParam<SummaryCase>
{
};

TEST_P(PageSummaries, CountWordsAndListHeadings)
{
    const PageSummary summary(GetParam().text);
    EXPECT_EQ(summary.wordCount, GetParam().words);
    EXPECT_EQ(summary.headings, GetParam().headings);
}

// Words are counted in the visible text. In headingAndParagraph two words of the heading and five
// of the paragraph make seven, and the double space collapses in the listed heading. In
// emphasisInsideWord the markers don't split "unbelievable", and the link label and image
// description count while their destinations don't, which gives five. Front matter, code blocks
// and HTML blocks add nothing. An alert marker is left out only inside a quote, so the same words
// give three there and four outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSummaries,
    testing::Values(
        SummaryCase{"empty", u""_qs, 0, {}},
        SummaryCase{"onlyFrontMatter", u"---\ntitle: many words here\n---\n"_qs, 0, {}},
        SummaryCase{"headingAndParagraph", u"## Getting  started\n\nOne two three four five.\n"_qs, 7,
                    {{2, u"Getting started"_qs}}},
        SummaryCase{"alertInQuote", u"> [!NOTE]\n> three words here\n"_qs, 3, {}},
        SummaryCase{"alertMarkerOutsideQuoteCounts", u"[!NOTE]\nthree words here\n"_qs, 4, {}},
        SummaryCase{"code", u"```\nlots of code words\n```\n\n    indented code\n"_qs, 0, {}},
        SummaryCase{"table", u"| a | b |\n|---|---|\n| c | d |\n"_qs, 4, {}},
        SummaryCase{"separators", u"a\tb\u00A0c\nd   e"_qs, 5, {}},
        SummaryCase{"headingOfInlineHtml", u"# <span></span>\n"_qs, 0, {{1, u""_qs}}},
        SummaryCase{"emphasisInsideWord", u"un*believ*able **bold** `code` [label](dest) ![alt](x.png)\n"_qs, 5, {}},
        SummaryCase{"htmlAndBreaks", u"<div>\nnot counted\n</div>\n\n***\n\n- item one\n"_qs, 2, {}},
        SummaryCase{"crOnly", u"---\ra: b\r---\r# T\r\rone two\r> [!TIP]\r> three\r"_qs, 4, {{1, u"T"_qs}}}),
    [](const auto &info) { return std::string(info.param.name); });

// A page and the prose pieces expected from it, each with its text and the source offset where its
// block starts.
struct ReadableCase
{
    const char *name;
    friend void PrintTo(const ReadableCase &c, std::ostream *out) { *out << c.name; }
    const char *page;
    QList<ReadableText::Block> blocks;
};

class ReadableTexts : public testing::TestWithParam<ReadableCase>
{
};

TEST_P(ReadableTexts, GiveProsePieces)
{
    EXPECT_EQ(ReadableText::blocks(MarkdownDocument(QByteArray(GetParam().page))), GetParam().blocks);
}

// The offset is that of the paragraph inside its container: in nested, "quoted" starts at 10,
// after the "> " at 8. A removed alert marker doesn't move it, so "Use it" stays at 2. Table rows
// are pieces of their own, but all carry the offset of the table, 7 in the table case. Cells are
// joined by a middle dot, empty cells are passed over, and a row with nothing but empty cells
// gives no piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadableTexts,
    testing::Values(
        ReadableCase{"plainLines", "one two\nthree\n  four\n", {{u"one two three four"_qs, 0}}},
        ReadableCase{"markup", "x\n\n*Em* [link](dest.md) `code` <b>html</b>\n", {{u"x"_qs, 0}, {u"Em link code html"_qs, 3}}},
        ReadableCase{"onlyAlertMarker", "[!NOTE]\n", {}},
        ReadableCase{"alertMarkerThenText", "> [!TIP] Use it\n", {{u"Use it"_qs, 2}}},
        ReadableCase{"nothingFromOtherBlocks", "---\na: b\n---\n# Head\n\n```\ncode\n```\n\n<div>\nx\n</div>\n", {}},
        ReadableCase{"nested", "- item\n\n> quoted\n", {{u"item"_qs, 2}, {u"quoted"_qs, 10}}},
        ReadableCase{"quotedParagraphOverLines", "> one\n> two *three*\n", {{u"one two three"_qs, 2}}},
        ReadableCase{"table", "Intro\n\n| Name | Age |\n|---|---|\n| Ann | 42 |\n|  |  |\n| a || b |\n",
                     {{u"Intro"_qs, 0}, {u"Name · Age"_qs, 7}, {u"Ann · 42"_qs, 7}, {u"a · b"_qs, 7}}},
        ReadableCase{"cellsWithMarkup", "| a \\| b | *c* |\n|---|---|\n| x  y | `z` |\n",
                     {{u"a | b · c"_qs, 0}, {u"x y · z"_qs, 0}}},
        ReadableCase{"crOnly", "one\rtwo\r\r| h |\r|---|\r| *c* |\r", {{u"one two"_qs, 0}, {u"h"_qs, 9}, {u"c"_qs, 9}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Every Unicode white space collapses to one space and goes at both ends, as
// QString::simplified does; text already collapsed comes back as it was.
TEST(CollapsedWhiteSpace, EqualsSimplified)
{
    const char16_t *const texts[] = {
        u"", u" ", u"a", u"a b", u"a  b", u" a", u"a ", u"a\tb", u"a\nb", u"a\rb", u"\va", u"a\f",
        u"a\u00A0b", u"a \u00A0b", u"\u2028a", u"a\u3000", u"a\u0085b", u"a\u200Bb", u"caf\u00E9 na\u00EFve",
        u"\U0001F600 x", u"x\x01y", u"x\u00A0", u"  many   spaces  ", u"\u0444\u0430\u0439\u043B \u0434",
    };
    for (const char16_t *text : texts) {
        const QString input = QString::fromUtf16(text);
        EXPECT_EQ(collapsedWhiteSpace(input), input.simplified()) << input.toStdString();
    }
    const QString plain = QString::fromLatin1("already collapsed");
    // Shared data shows that text which needs no change is returned without building a new string.
    EXPECT_TRUE(collapsedWhiteSpace(plain).isSharedWith(plain));
}

TEST(AlertMarker, LettersBetweenBracketsAfterWhiteSpace)
{
    // The length includes the white space before the marker: two blanks and the six characters of
    // "[!Tip]" make 8. The flag adds the white space after it, which makes 9. A result of 0 means
    // that there is no marker, as with no letters, a digit among them, no closing bracket, or text
    // in front.
    EXPECT_EQ(alertMarkerLength(u" \u00A0[!Tip] x", false), 8);
    EXPECT_EQ(alertMarkerLength(u" \u00A0[!Tip] x", true), 9);
    EXPECT_EQ(alertMarkerLength(u"[!custom]", true), 9);
    EXPECT_EQ(alertMarkerLength(u"[!]", true), 0);
    EXPECT_EQ(alertMarkerLength(u"[!NOTE", true), 0);
    EXPECT_EQ(alertMarkerLength(u"[!N0TE]", true), 0);
    EXPECT_EQ(alertMarkerLength(u"x [!NOTE]", true), 0);
}

TEST(ReadableText, NeedsParsing)
{
    EXPECT_FALSE(ReadableText::needsParsing(QStringView(u"plain words, (and) #1 - ok.")));
    // Each of these characters is enough by itself. The test looks at characters and not at real
    // markup, so "a_b" is sent to the parser although its underscore opens no emphasis.
    for (const QChar c : QStringView(u"!&*<>[\\]_`|~"))
        EXPECT_TRUE(ReadableText::needsParsing(QStringView(QString(c)))) << char(c.unicode());
    EXPECT_TRUE(ReadableText::needsParsing(QByteArrayView("a_b")));
    EXPECT_FALSE(ReadableText::needsParsing(QByteArrayView("caf\xC3\xA9")));
}

// What the library makes of text parsed alone: its paragraphs', headings' and cells'
// plain texts joined by a space.
QString libraryPlainText(const QString &text)
{
    const MarkdownTree tree = MarkdownTree::parse(text.toUtf8());
    const MarkdownNode root = tree.root();
    QStringList texts;
    for (MarkdownNode node = root.firstChild(); node;) {
        const auto type = node.type();
        if (type == MarkdownNode::Type::Paragraph || type == MarkdownNode::Type::Heading
            || type == MarkdownNode::Type::TableCell) {
            // The plain text covers the whole node, so its children are skipped; going into them
            // would gain nothing. Other nodes, such as quotes, lists and tables, are entered to
            // reach the text blocks inside.
            texts.append(inlinePlainText(node));
            node = node.nextSkippingChildren(root);
        } else {
            node = node.nextInPreOrder(root);
        }
    }
    return texts.join(u' ');
}

TEST(CodeSpansPlainText, GivesWhatTheLibraryGives)
{
    const QStringList written{u"`tar -cf {{target.tar}} {{path/to/file}}`"_qs, u"run `a` and ``b`` then"_qs,
                              u"x `  y  ` z"_qs, u"``a ` b``"_qs, u"`` ` ``"_qs, u"`   `"_qs, u"`a``"_qs,
                              u"``a`"_qs, u"a `b"_qs, u"`a` `b"_qs, u"caf\u00E9 `\u0438` \u00A0`x`"_qs,
                              u"`\ta\t`"_qs, u"a\tb `c`"_qs, u"``` a ```"_qs, u"`a ` \t"_qs, u"a\v`b`\f"_qs};
    for (const QString &text : written) {
        // A text that the function declines is passed over here, so this loop checks only the
        // answers it gives. The fixed results further down and the count at the end of the test
        // make sure that it does give some.
        if (const std::optional<QString> fast = codeSpansPlainText(text)) {
            EXPECT_EQ(*fast, libraryPlainText(text)) << text.toStdString();
        }
    }
    // One space is stripped from each side of the span, so "  y  " becomes " y ", and with the
    // spaces around the span two remain on either side.
    EXPECT_EQ(codeSpansPlainText(u"x `  y  ` z"), u"x  y  z"_qs);
    EXPECT_EQ(codeSpansPlainText(u"`a``"), u"`a``"_qs);

    // Every line of up to six of these characters that it takes.
    const QString alphabet = u"a` \t1"_qs;
    // Counts the accepted texts. Five characters in lengths 1 to 6 make 19,530 texts in all.
    int taken = 0;
    for (int length = 1; length <= 6; ++length) {
        // A counter in base five with one digit for each character of the text, where a digit is
        // an index into the alphabet. It starts at all zeros, the text of only "a".
        std::vector<int> digits(size_t(length), 0);
        for (bool more = true; more;) {
            QString text;
            for (int d : digits)
                text += alphabet[d];
            if (const std::optional<QString> fast = codeSpansPlainText(text)) {
                ++taken;
                ASSERT_EQ(*fast, libraryPlainText(text)) << text.toStdString();
            }
            // Adds one to the counter, first digit fastest, with a carry whenever a digit wraps to
            // 0. If every digit wraps, all texts of this length have been tried and more stays
            // false.
            more = false;
            for (int &d : digits) {
                if (++d < alphabet.size()) {
                    more = true;
                    break;
                }
                d = 0;
            }
        }
    }
    // A function that declined nearly everything would pass the comparisons above; this keeps it
    // from doing so.
    EXPECT_GT(taken, 1'000);
}

TEST(CodeSpansPlainText, LeavesOtherTextToTheLibrary)
{
    // Declined are the empty text, beginnings that could open a list, heading or fence, text with
    // a line break, and characters of other markup, even in "a_b", where they would change
    // nothing.
    for (const char16_t *text : {u"", u" `a`", u"1. `a`", u"- `a`", u"# `a`", u"```a", u"`a`\nb", u"`a` *b*",
                                 u"`a` <b>", u"[a] `b`", u"`a` \\b", u"=`a`", u"`a`\r", u"a_b `c`"})
        EXPECT_EQ(codeSpansPlainText(QStringView(text)), std::nullopt) << QString::fromUtf16(text).toStdString();
}

// Quoted paragraphs over several lines, with and without autolinks, some of which
// the readable text reads without the library: each paragraph as the library reads it.
TEST(ReadableText, QuotedParagraphsGiveWhatTheLibraryGives)
{
    const QStringList lines{u"> words and more"_qs, u"> More: <https://example.org/a-b_c>."_qs,
                            u"> two <ab:> <HTTP://X.Y/\u00E9>"_qs, u"lazy words"_qs, u"lazy <mailto:a@b.c>"_qs,
                            u"> \u0451\u043B\u043A\u0430 <irc://h>"_qs, u"> <https://starts.org>"_qs,
                            u"> not <a b> link"_qs, u"> not <1a:b> either"_qs, u"> spaced <ab:c d>"_qs,
                            u"> this & that"_qs, u"> a > b"_qs, u"> # heading"_qs, u">     indented"_qs,
                            u"> - item"_qs, u"> > deeper"_qs, u">"_qs, u"> x <s:a&amp;b>"_qs,
                            u"> tail\r"_qs, u"> <ab:c> <d"_qs, u"> long <a123456789012345678901234567890123:x>"_qs,
                            u"> star *em*"_qs, u"    indented lazy"_qs};
    // The seed is fixed and the numbers are reduced with a plain remainder. The standard fixes the
    // output of this engine but not that of its distributions, so the pages are the same with each
    // standard library.
    std::mt19937 random(17);
    for (int round = 0; round < 2'000; ++round) {
        QString page = u"> First line"_qs;
        if (random() % 3 == 0)
            page += u" <https://example.org>"_qs;
        // Adds none to four lines. Depending on the line, the quoted paragraph goes on, lazily or
        // not, or ends at a heading, a list item, a deeper quote or a blank line.
        for (int i = int(random() % 5); i > 0; --i)
            page += u'\n' + lines[qsizetype(random() % lines.size())];
        const MarkdownDocument document = MarkdownDocument::fromText(page);
        QList<ReadableText::Block> expected;
        for (const MarkdownBlock *block : document.allBlocks()) {
            // Headings and code that the added lines may form are no prose, so only paragraphs are
            // expected, including those in nested containers.
            if (!block->kind.is(MarkdownBlock::Kind::Tag::paragraph))
                continue;
            QString text = collapsedWhiteSpace(libraryPlainText(document.text(*block)));
            // White space is collapsed before the marker is measured. Without a marker the length
            // is 0 and the text stays whole.
            text = text.mid(alertMarkerLength(text, true));
            if (!text.isEmpty())
                expected.append({text, block->range.start});
        }
        ASSERT_EQ(ReadableText::blocks(document), expected) << page.toStdString();
    }
}

TEST(ReadableText, ManyPlainParagraphsAreQuick)
{
    // The paragraphs hold none of the characters that call for parsing, so they can be read
    // without the library. The document is built before the timer starts and is not part of the
    // measured time.
    QByteArray page;
    for (int i = 0; i < 1'000; ++i)
        page += "Plain paragraph number " + QByteArray::number(i) + " with words.\n\n";
    const MarkdownDocument document(page);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ReadableText::blocks(document).size(), 1'000);
    EXPECT_LT(timer.elapsed(), Testing::timeLimit(2'000));
}

} // namespace
