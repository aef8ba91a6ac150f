/*
 * Checks which bytes of a Markdown page the highlighter marks and with which token. Each row of
 * the table is parsed into a MarkdownDocument, and the spans found are written out as one string
 * to compare with the row. Those spans may overlap, as a heading covers its own punctuation; the
 * last test checks how flattened turns such a list into runs that do not.
 */
#include "SourceEditor/MarkdownHighlighter.h"

#include "MarkdownCore/MarkdownDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace Tarvel {
namespace {

using MarkdownHighlighter::Token;

// Spans written as "token start-end" joined by ", ", so a failing row reads plainly.
std::string describe(const QList<MarkdownHighlighter::Span> &spans)
{
    // No spans give an empty string, which is how a row says that nothing may be marked.
    std::string text;
    for (const auto &span : spans) {
        if (!text.empty())
            text += ", ";
        text += std::string(MarkdownHighlighter::name(span.token)) + ' ' + std::to_string(span.range.start) + '-'
            + std::to_string(span.range.end);
    }
    return text;
}

// The page is kept as bytes so that a row can hold a zero byte or invalid UTF-8. The name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct HighlightCase
{
    const char *name;
    QByteArray page;
    std::string expected;
};

class HighlighterSpans : public testing::TestWithParam<HighlightCase> {};

TEST_P(HighlighterSpans, MarksTheExpectedBytes)
{
    EXPECT_EQ(describe(MarkdownHighlighter::spans(MarkdownDocument(GetParam().page))), GetParam().expected);
}

// Ranges count bytes and leave out their end: in "Use `code` here" the first backtick is 4-5 and
// the word 5-9. Bold and struck text get spans for their marks only. An enclosing span comes
// before the parts inside it, as codeBlock 0-16 precedes its fences. In the front matter, the
// string 10-16 includes the space after the colon, and the line starting with # is left unmarked.
// The last two pages begin like a heading, yet a zero byte or invalid UTF-8 leaves them without
// spans.
INSTANTIATE_TEST_SUITE_P(MarkdownHighlighter, HighlighterSpans, testing::Values(
    HighlightCase{"heading", "# Title", "heading 0-7, punctuation 0-1"},
    HighlightCase{"indentedHeading", "  ## Sub", "heading 0-8, punctuation 2-4"},
    HighlightCase{"codeSpan", "Use `code` here", "punctuation 4-5, code 5-9, punctuation 9-10"},
    HighlightCase{"doubleBacktickSpan", "``a`b``", "punctuation 0-2, code 2-5, punctuation 5-7"},
    HighlightCase{"unclosedBackticks", "`open", ""},
    HighlightCase{"trailingBacktickRun", "text ``", ""},
    HighlightCase{"link", "[text](url)",
                  "punctuation 0-1, linkText 1-5, punctuation 5-7, destination 7-10, punctuation 10-11"},
    HighlightCase{"image", "![a](b.png)",
                  "punctuation 0-2, linkText 2-3, punctuation 3-5, destination 5-10, punctuation 10-11"},
    HighlightCase{"spaceBeforeParenthesis", "[a] (b)", ""},
    HighlightCase{"unclosedDestination", "[a](b", ""},
    HighlightCase{"destinationAcrossLines", "[a](b\nc)", ""},
    HighlightCase{"bold", "**bold**", "punctuation 0-2, punctuation 6-8"},
    HighlightCase{"snakeCase", "snake_case_name", ""},
    HighlightCase{"intrawordStar", "a*b*c", ""},
    HighlightCase{"strikethrough", "~~gone~~", "punctuation 0-2, punctuation 6-8"},
    HighlightCase{"loneStar", "a * b", ""},
    HighlightCase{"escapedStars", "\\*x\\*", ""},
    HighlightCase{"taskItem", "- [x] done", "punctuation 0-1, punctuation 2-5"},
    HighlightCase{"noSpaceAfterDash", "-item", ""},
    HighlightCase{"orderedItem", "10. ten", "punctuation 0-3"},
    HighlightCase{"nestedQuote", "> > quote", "punctuation 0-1, punctuation 2-3"},
    HighlightCase{"fencedBlock", "```text\ncode\n```", "codeBlock 0-16, punctuation 0-7, punctuation 13-16"},
    HighlightCase{"frontMatter", "---\ntitle: Hello\n#note: yes\n---\n",
                  "punctuation 0-3, frontMatterKey 4-9, frontMatterString 10-16, punctuation 28-31"},
    HighlightCase{"referenceDefinition", "[id]: /guide.md", "punctuation 0-5, destination 5-15"},
    HighlightCase{"nulByte", QByteArray("# a\0", 4), ""},
    HighlightCase{"invalidUtf8", "# a\xff", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MarkdownHighlighter, FlattenedRunsLetLaterSpansWin)
{
    using Span = MarkdownHighlighter::Span;
    // The heading 0-10 loses 0-1 to the punctuation and 4-6 to the code, which leaves it 1-4 and
    // 6-10. The empty span at 5 neither appears nor splits the code around it, and the gap from 10
    // to 12 stays uncovered.
    const QList<Span> spans{{{0, 10}, Token::heading}, {{0, 1}, Token::punctuation}, {{4, 6}, Token::code},
                            {{5, 5}, Token::html}, {{12, 14}, Token::code}};
    const QList<Span> expected{{{0, 1}, Token::punctuation}, {{1, 4}, Token::heading}, {{4, 6}, Token::code},
                               {{6, 10}, Token::heading}, {{12, 14}, Token::code}};
    EXPECT_EQ(MarkdownHighlighter::flattened(spans), expected);
}

} // namespace
} // namespace Tarvel
