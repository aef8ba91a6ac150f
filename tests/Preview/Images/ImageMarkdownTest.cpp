#include "Preview/Images/ImageMarkdown.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Tarvel;

namespace {

struct ParseCase
{
    const char *name;
    QByteArray bytes;
    std::optional<ImageMarkdown::Form> form;
    QString source;
    QString alt;
    std::optional<QString> title;
    ImageMarkdown::Width width;
};

void PrintTo(const ParseCase &c, std::ostream *out)
{
    *out << c.name;
}

class ImageMarkdownParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ImageMarkdownParse, ReadsTheImage)
{
    const ParseCase &c = GetParam();
    const auto image = ImageMarkdown::parse(c.bytes, 0);
    ASSERT_EQ(image.has_value(), c.form.has_value());
    if (!image)
        return;
    EXPECT_EQ(image->form, *c.form);
    EXPECT_EQ(image->source, c.source);
    EXPECT_EQ(image->alt, c.alt);
    EXPECT_EQ(image->title, c.title);
    EXPECT_EQ(image->width, c.width);
}

using Form = ImageMarkdown::Form;
using Width = ImageMarkdown::Width;

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageMarkdownParse,
    testing::Values(
        ParseCase{"Inline", "  ![a [b] \\]](x.png \"T\")", Form::markdown, "x.png", "a [b] ]", "T", Width::fit()},
        ParseCase{"BracketedDestination", "![a](<my pic\\>.png>)", Form::markdown, "my pic>.png", "a", {}, Width::fit()},
        ParseCase{"BalancedParentheses", "![a](x_(1).png)", Form::markdown, "x_(1).png", "a", {}, Width::fit()},
        ParseCase{"TitleInParentheses", "![a](x.png (T))", Form::markdown, "x.png", "a", "T", Width::fit()},
        ParseCase{"TwoLineFeedsEndIt", "![a](\n\nx.png)", std::nullopt, "", "", {}, Width::fit()},
        ParseCase{"TextBeforeParenthesis", "![a](x.png y)", std::nullopt, "", "", {}, Width::fit()},
        ParseCase{"Reference", "![a][ref]", Form::reference, "", "a", {}, Width::fit()},
        ParseCase{"HtmlTag", "<IMG SRC='p.png' alt=\"A &amp; B\" width=75%>", Form::html, "p.png", "A & B", {},
                  Width::percent(75)},
        ParseCase{"HtmlPixels", "<img src=p.png width=\"480PX\"/>", Form::html, "p.png", "", {}, Width::pixels(480)},
        ParseCase{"HtmlSlashInUnquotedValue", "<img src=p.png/>", Form::html, "p.png/", "", {}, Width::fit()},
        ParseCase{"HtmlEmptyTitle", "<img src=\"p\" title=\"\" width=\"0%\">", Form::html, "p", "", QString(),
                  Width::fit()},
        ParseCase{"HtmlWithoutSource", "<img alt=x>", std::nullopt, "", "", {}, Width::fit()},
        ParseCase{"NotAnImage", "<imgx src=a>", std::nullopt, "", "", {}, Width::fit()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(ImageMarkdown, WidthTexts)
{
    EXPECT_EQ(Width::parse(QStringLiteral(" 62.5% ")), Width::percent(62.5));
    EXPECT_EQ(Width::parse(QStringLiteral("480")), Width::pixels(480));
    EXPECT_EQ(Width::parse(QStringLiteral("50 %")), Width::fit());
    EXPECT_EQ(Width::parse(QStringLiteral("-3")), Width::fit());
    EXPECT_EQ(Width::parse(QStringLiteral("auto")), Width::fit());
    EXPECT_EQ(Width::parse(QStringLiteral("inf")), Width::fit());
    EXPECT_EQ(Width::parse(std::nullopt), Width::fit());
}

TEST(ImageMarkdown, CharacterReferences)
{
    EXPECT_EQ(ImageMarkdown::decodeEntities(QStringLiteral("&lt;&GT;&#65;&#x42;&#+67;&#xD800;&nbsp;&toolongname;")),
              QStringLiteral("<&GT;ABC&#xD800;\u00A0&toolongname;"));
}
