/*
 * Checks that a page's title is the text of a level-one heading standing first on it, and that
 * front matter is told apart from the body. Tables of small pages fix the expected titles and
 * bodies by hand. The shortcut test has no expected titles: expectSameAsWholeParse decodes the
 * bytes once and compares fromText with fromTextByWholeParse, which serves as the reference. It is
 * fed hand-picked edge pages, corpus pages with random prefixes of them, and pages stitched from
 * fragments.
 */
#include "CorpusPages.h"
#include "TestSupport.h"

#include "MarkdownCore/PageTitle.h"
#include "Platform/Utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace Tarvel;

namespace {

struct TitleCase
{
    const char *name;
    // GoogleTest finds this by argument-dependent lookup, so a failing case shows its name and not
    // a dump of the struct's bytes.
    friend void PrintTo(const TitleCase &c, std::ostream *out) { *out << c.name; }
    const char *page;
    // None means the page has no title. A heading without text counts as that too: "#\n" and "#
    // <span></span>\n" expect none, not an empty string.
    std::optional<QString> title;
};

class PageTitles : public testing::TestWithParam<TitleCase>
{
};

TEST_P(PageTitles, ComeFromTheOpeningLevelOneHeading)
{
    EXPECT_EQ(PageTitle::fromData(QByteArray(GetParam().page)), GetParam().title);
}

// Blank lines, comments and closed front matter are passed over; whatever block comes next
// decides. In "---\n# Welcome\n" nothing closes the front matter, so the hyphens are a thematic
// break standing first, and there is no title. The literal of whiteSpaceCollapsed is split before
// its c because a hex escape takes in as many hex digits as follow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageTitles,
    testing::Values(
        TitleCase{"atxHeading", "# Welcome\n\nText.\n", u"Welcome"_qs},
        TitleCase{"setextEquals", "Welcome\n=======\n", u"Welcome"_qs},
        TitleCase{"setextHyphensIsLevelTwo", "Welcome\n-------\n", std::nullopt},
        TitleCase{"levelTwoFirst", "## Intro\n\n# Later\n", std::nullopt},
        TitleCase{"commentsSkipped", "<!-- a\nb -->\n\n<!-- c -->\n\n# Welcome\n", u"Welcome"_qs},
        TitleCase{"htmlBlockDecides", "<p align=\"center\"><img src=\"logo.png\"></p>\n\n# Welcome\n", std::nullopt},
        TitleCase{"frontMatterSkipped", "---\ntitle: x\n---\n# Welcome\n", u"Welcome"_qs},
        TitleCase{"frontMatterClosedByDots", "---\ntitle: x\n...\n# Welcome\n", u"Welcome"_qs},
        TitleCase{"frontMatterAfterByteOrderMark", "\xEF\xBB\xBF---\na: 1\n---\n# Welcome\n", u"Welcome"_qs},
        TitleCase{"frontMatterWithCarriageReturns", "---\r\na: 1\r\n---\r\n# Welcome\r\n", u"Welcome"_qs},
        TitleCase{"frontMatterCrOnly", "---\ra: 1\r---\r# Welcome\r", u"Welcome"_qs},
        TitleCase{"unclosedFrontMatterIsThematicBreak", "---\n# Welcome\n", std::nullopt},
        TitleCase{"dotsDoNotOpen", "...\na\n...\n# Welcome\n", std::nullopt},
        TitleCase{"markupRemoved", "# *Em* **strong** [link](x.md) `code`\n", u"Em strong link code"_qs},
        TitleCase{"inlineHtmlContributesNothing", "# A <b>bold</b> move\n", u"A bold move"_qs},
        TitleCase{"whiteSpaceCollapsed", "# A \t b\xC2\xA0\xC2\xA0" "c\n", u"A b c"_qs},
        TitleCase{"onlyInlineHtml", "# <span></span>\n", std::nullopt},
        TitleCase{"emptyHeading", "#\n", std::nullopt},
        TitleCase{"indentedIsCode", "    # Welcome\n", std::nullopt},
        TitleCase{"emptyPage", "", std::nullopt},
        TitleCase{"byteOrderMarkBeforeHeading", "\xEF\xBB\xBF# Welcome\n", u"Welcome"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageTitle, PrefixCutInsideACharacterStillGivesTheTitle)
{
    // The last character is two bytes, C3 A9, so dropping one byte leaves a lone C3 at the end.
    // The repair of that tail must not disturb the heading, which is complete.
    const QByteArray page = "# Caf\xC3\xA9\n\nMore caf\xC3\xA9";
    EXPECT_EQ(PageTitle::fromData(page.left(page.size() - 1)), u"Café"_qs);
}

struct BodyCase
{
    const char *name;
    friend void PrintTo(const BodyCase &c, std::ostream *out) { *out << c.name; }
    QString text;
    QString body;
};

class FrontMatterBodies : public testing::TestWithParam<BodyCase>
{
};

TEST_P(FrontMatterBodies, FollowTheClosingLine)
{
    EXPECT_EQ(PageTitle::bodyAfterFrontMatter(GetParam().text), GetParam().body);
}

// Without a closing line the whole text is the body, opening hyphens included. The body comes back
// with its line breaks made uniform: "b\r\nc" is expected as "b\nc". Front matter that ends the
// text leaves an empty body.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrontMatterBodies,
    testing::Values(BodyCase{"closed", u"---\na\n---\nb\r\nc"_qs, u"b\nc"_qs},
                    BodyCase{"spacedFence", u"--- \t\na\n  ...  \nb"_qs, u"b"_qs},
                    BodyCase{"unclosed", u"---\na\nb"_qs, u"---\na\nb"_qs},
                    BodyCase{"oneLine", u"---"_qs, u"---"_qs},
                    BodyCase{"notAtTop", u"x\n---\na\n---\n"_qs, u"x\n---\na\n---\n"_qs},
                    BodyCase{"nothingAfter", u"---\n---"_qs, u""_qs}),
    [](const auto &info) { return std::string(info.param.name); });

// The title found without parsing, or by parsing the first block only, is the one
// a parse of the whole text gives: pages made to sit on each shortcut's edges,
// every corpus page and random prefixes of it, and pages stitched at random from
// fragments that start or end blocks.
void expectSameAsWholeParse(const QByteArray &bytes, const std::string &what)
{
    // Both ways get the same decoded text, so a difference between them can't come from how broken
    // bytes were repaired.
    const QString text = Utf8::decodeRepairing(bytes);
    EXPECT_EQ(PageTitle::fromText(text), PageTitle::fromTextByWholeParse(text))
        << what << ": " << testing::PrintToString(bytes.left(200).toStdString());
}

TEST(PageTitle, ShortcutsAgreeWithTheWholeParse)
{
    const char *edges[] = {
        "# Title #\n", "# Title#\n", "# #\n", "#\tTab\n", "#Title\n", "####### Seven\n===\n",
        "   # Three spaces\n", "    # Four spaces\n", " \t# Tab indent\n", "\n\n  \t\n# After blanks\n",
        "# [Guide]\n\n[Guide]: guide.md\n", "[Guide]: guide.md\n\n# Title\n", "[^1]: note\n\n# Title\n",
        "<!--\n\n-->\n# After a comment\n", "  <!-- c -->\n\n# T\n", "Line one\nline two\n===\n\n# Later\n",
        "Line\n\n===\n", "```\n\n# in code\n```\n# After\n", "> # Quoted\n", "- # Listed\n",
        "# a &amp; b\n", "# a \\# b\n", "# a `#` b\n", "# www.example.com.\n", "# a@b.org\n",
        "# A\r\n\r\nText\r\n", "Title\r===\r", "\xEF\xBB\xBF# Mark\n", "# caf\xC3", "# \xFF\xFE\n",
        "| a | b |\n|---|---|\n\n# T\n", "a | b\n===\n", "***\n# T\n", "# \t \n# Second\n", "#\n",
        "---\ntitle: x\n---\n\n# Front\n", "---\n# Unclosed\n", "# nul\0byte\n", "\f# Form feed\n",
        ("# A\xC2\xA0" "B\n"), "  ## Two\n", "###### Six\n", "# Heading <b>x</b>\n", "<div>\n\n# T\n",
    };
    // strlen ends a page at its first NUL, so the edge with a NUL inside it is tried here as "#
    // nul" alone.
    for (const char *page : edges)
        expectSameAsWholeParse(QByteArray(page, qsizetype(std::strlen(page))), page);
    // The length is given outright, which carries the page past its embedded NUL.
    expectSameAsWholeParse(QByteArray("# nul\0byte\n", 12), "nul");

    std::mt19937 random(26);
    for (const CorpusPage &page : corpusPages({.systemPages = true})) {
        expectSameAsWholeParse(page.bytes.left(8192), page.path.toStdString());
        for (int cut = 0; cut < 4 && !page.bytes.isEmpty(); ++cut) {
            // Gives 0 up to and including the smaller of the page's size and 600: a page of 1000
            // bytes draws from 0 to 600. The cut falls on a byte, so it may split a character or a
            // line break.
            const qsizetype size = qsizetype(random() % quint32(std::min<qsizetype>(page.bytes.size(), 600) + 1));
            expectSameAsWholeParse(page.bytes.left(size), page.path.toStdString() + " cut");
        }
    }

    // Pieces that open something, such as a comment or a fence, come without their ends, so a page
    // may close them late or not at all. "[x]: y\n" can land after a heading holding "[x]" and
    // turn it into a link, which only text beyond the first block reveals.
    const char *fragments[] = {"# ", "## ", "#", "Title", " *em* ", "[x]", "[x]: y\n", "<!--", "-->", "<p>",
                               "\n", "\n\n", "\r\n", "   ", "\t", "===", "---", "```", "> ", "- ", "1. ",
                               "&amp;", "\\", "`c`", "#", "    ", "|", "\xC3\xA9", "\xEF\xBB\xBF", "~~s~~"};
    for (int round = 0; round < 4000; ++round) {
        QByteArray page;
        const int parts = 1 + int(random() % 10);
        for (int i = 0; i < parts; ++i)
            page += fragments[random() % std::size(fragments)];
        expectSameAsWholeParse(page, "stitched");
    }
}

} // namespace
