#include "TestSupport.h"

#include "MarkdownCore/PageTitle.h"

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

struct TitleCase
{
    const char *name;
    friend void PrintTo(const TitleCase &c, std::ostream *out) { *out << c.name; }
    const char *page;
    std::optional<QString> title;
};

class PageTitles : public testing::TestWithParam<TitleCase>
{
};

TEST_P(PageTitles, ComeFromTheOpeningLevelOneHeading)
{
    EXPECT_EQ(PageTitle::fromData(QByteArray(GetParam().page)), GetParam().title);
}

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

INSTANTIATE_TEST_SUITE_P(
    Cases, FrontMatterBodies,
    testing::Values(BodyCase{"closed", u"---\na\n---\nb\r\nc"_qs, u"b\nc"_qs},
                    BodyCase{"spacedFence", u"--- \t\na\n  ...  \nb"_qs, u"b"_qs},
                    BodyCase{"unclosed", u"---\na\nb"_qs, u"---\na\nb"_qs},
                    BodyCase{"oneLine", u"---"_qs, u"---"_qs},
                    BodyCase{"notAtTop", u"x\n---\na\n---\n"_qs, u"x\n---\na\n---\n"_qs},
                    BodyCase{"nothingAfter", u"---\n---"_qs, u""_qs}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
