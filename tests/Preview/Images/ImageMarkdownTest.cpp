/*
 * Checks reading an image from Markdown or from an HTML tag, and writing single changes back.
 * parse turns the bytes at an offset into values and the byte ranges they came from; a setter
 * takes that image with the same bytes and returns the whole new page, or nothing. Edit cases
 * compare whole pages, so the bytes a setter should leave alone are checked as well. Further cases
 * cover width texts and character references, write an image out and read it back, and pin down
 * the ranges.
 */
#include "Preview/Images/ImageMarkdown.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace Tarvel;

namespace {

struct ParseCase
{
    const char *name;
    QByteArray bytes;
    // Empty when the bytes hold no image; the fields below are then not compared.
    std::optional<ImageMarkdown::Form> form;
    QString source;
    QString alt;
    // Absent and empty differ: an empty title attribute gives an empty title, a missing one gives
    // none.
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
    // An assertion, since the lines after it read both optionals and need them to agree.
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

// Inline forms may start after blanks; nested brackets and parentheses count in pairs, and a
// backslash before one is dropped. A blank line inside the parentheses, or text that is no title,
// means no image. The reference form keeps its alt but has no source. In tags, names and the px
// unit ignore case and values are decoded. An unquoted value runs up to the closing bracket, which
// is why src=p.png/ keeps its slash. A width of 0% counts as fit.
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
    // Blanks around the text are dropped, but one between number and percent sign spoils it.
    // Whatever is not a finite width, such as inf, which number parsers commonly accept, falls
    // back to fit.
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
    // Names are case-sensitive, so &GT; stays as written, like an unknown name. Numbers may be
    // decimal, hexadecimal or signed: 65, x42 and +67 give A, B and C. D800 is half of a surrogate
    // pair and no character by itself, so it stays too.
    EXPECT_EQ(ImageMarkdown::decodeEntities(QStringLiteral("&lt;&GT;&#65;&#x42;&#+67;&#xD800;&nbsp;&toolongname;")),
              QStringLiteral("<&GT;ABC&#xD800;\u00A0&toolongname;"));
}

namespace {

// One setter applied to the image at offset 0; expected is the whole new page, or
// nothing when the page needs no change.
struct EditCase
{
    const char *name;
    QByteArray page;
    // Holds a setter together with its new value; the test supplies the image and its page.
    std::function<std::optional<QByteArray>(const ImageMarkdown &, const QByteArray &)> edit;
    std::optional<QByteArray> expected;
};

void PrintTo(const EditCase &c, std::ostream *out)
{
    *out << c.name;
}

class ImageMarkdownEdit : public testing::TestWithParam<EditCase>
{
};

TEST_P(ImageMarkdownEdit, RewritesOnlyThatProperty)
{
    const EditCase &c = GetParam();
    const auto image = ImageMarkdown::parse(c.page, 0);
    ASSERT_TRUE(image);
    // The image carries byte positions in this page, so the setter has to get the very bytes that
    // were parsed.
    const auto bytes = c.edit(*image, c.page);
    ASSERT_EQ(bytes.has_value(), c.expected.has_value()) << (bytes ? bytes->toStdString() : "nothing");
    if (!bytes)
        return;
    EXPECT_EQ(*bytes, *c.expected);
}

auto width(Width w, bool keepsHTML = false)
{
    // Captured by copy, because the function runs from the test, after this call and its
    // parameters are gone.
    return [=](const ImageMarkdown &image, const QByteArray &bytes) {
        return ImageMarkdown::setWidth(image, w, keepsHTML, bytes);
    };
}

auto alt(const char *text)
{
    // Only the pointer is copied; the texts passed in are literals and live as long as the
    // program.
    return [=](const ImageMarkdown &image, const QByteArray &bytes) {
        return ImageMarkdown::setAlt(image, QString::fromUtf8(text), bytes);
    };
}

auto title(std::optional<const char *> text)
{
    return [=](const ImageMarkdown &image, const QByteArray &bytes) {
        // An absent text stays absent and asks for removal; it is not turned into an empty one.
        return ImageMarkdown::setTitle(image, text ? std::optional(QString::fromUtf8(*text)) : std::nullopt, bytes);
    };
}

auto source(const char *text)
{
    return [=](const ImageMarkdown &image, const QByteArray &bytes) {
        return ImageMarkdown::replacingSource(image, QString::fromUtf8(text), bytes);
    };
}

// Inline Markdown has no place for a width, so setting one turns the image into a tag. Going back
// to fit turns a tag into inline form again, unless keepsHTML is set or an attribute such as class
// would be lost; then the width alone goes, with the blank before it. Existing quotes are kept and
// unquoted values gain them. 480px and 480 are the same width, so nothing is written.
INSTANTIATE_TEST_SUITE_P(
    Width, ImageMarkdownEdit,
    testing::Values(
        EditCase{"PercentOnInline", "![A & B](p.png \"T\") after", width(Width::percent(50)),
                 "<img src=\"p.png\" alt=\"A &amp; B\" title=\"T\" width=\"50%\"> after"},
        EditCase{"PixelsOnInlineWithoutAlt", "![](p.png)", width(Width::pixels(62.5)),
                 "<img src=\"p.png\" width=\"62.5\">"},
        EditCase{"FitOnTagGoesBackToInline", "<img src=\"p.png\" alt=\"A [1]\" width=\"50%\">", width(Width::fit()),
                 "![A \\[1\\]](p.png)"},
        EditCase{"FitOnTagWithClassRemovesWidthOnly", "<img class=x src=p.png width=50%>", width(Width::fit()),
                 "<img class=x src=p.png>"},
        EditCase{"FitKeepingHTML", "<img src=p.png\twidth='50%' />", width(Width::fit(), true), "<img src=p.png />"},
        EditCase{"FitOnTagWithoutWidth", "<img src=p.png class=x>", width(Width::fit()), std::nullopt},
        EditCase{"SameWidth", "<img src=p.png width=480px>", width(Width::pixels(480)), std::nullopt},
        EditCase{"NewWidthBeforeSpaceAndSlash", "<img src=\"p.png\" />", width(Width::percent(75)),
                 "<img src=\"p.png\" width=\"75%\" />"},
        EditCase{"WidthInApostrophesStaysThere", "<img src=p.png width='20%'>", width(Width::pixels(300)),
                 "<img src=p.png width='300'>"},
        EditCase{"UnquotedWidthGetsQuotes", "<img src=p.png width=20%>", width(Width::pixels(300)),
                 "<img src=p.png width=\"300\">"},
        EditCase{"ReferenceForm", "![a][ref]", width(Width::percent(50)), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Brackets and backslashes are escaped inline, while destination and title keep their own
// spelling. In a tag the new alt goes right after src, wherever src stands, and an empty alt
// removes the attribute with all blanks before it. Only the quote that encloses the value needs a
// reference: it's becomes it&#39;s within apostrophes. The reference form is left alone.
INSTANTIATE_TEST_SUITE_P(
    Alt, ImageMarkdownEdit,
    testing::Values(EditCase{"InlineEscapesBrackets", "![old](p.png)", alt("a [b] \\c"), "![a \\[b\\] \\\\c](p.png)"},
                    EditCase{"InlineKeepsEverythingElse", "![](<p q.png> 'T')", alt("x"), "![x](<p q.png> 'T')"},
                    EditCase{"SameAlt", "![x](p.png)", alt("x"), std::nullopt},
                    EditCase{"TagWithoutAltGetsItAfterSrc", "<img width=9 src=p.png title=T>", alt("\"A\" & <B>"),
                             "<img width=9 src=p.png alt=\"&quot;A&quot; &amp; &lt;B>\" title=T>"},
                    EditCase{"EmptyAltRemovesAttribute", "<img src=p.png  alt=\"x\" width=9>", alt(""),
                             "<img src=p.png width=9>"},
                    EditCase{"ApostropheInApostrophes", "<img src=p.png alt='x'>", alt("it's"),
                             "<img src=p.png alt='it&#39;s'>"},
                    EditCase{"AttributeWithoutValue", "<img src=p.png alt>", alt("x"), "<img src=p.png alt=\"x\">"},
                    EditCase{"ReferenceForm", "![a]", alt("b"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// A new inline title is written in double quotes whatever enclosed the old one, with quotes and
// backslashes in it escaped; blanks and line feeds around it stay. Removing it also takes the
// blanks before it, so no gap is left ahead of the parenthesis. In a tag it goes after alt, or
// after src when there is no alt. An empty title attribute still counts as a title that can be
// removed.
INSTANTIATE_TEST_SUITE_P(
    Title, ImageMarkdownEdit,
    testing::Values(EditCase{"AddedAfterDestination", "![a](p.png)", title("Say \"hi\" \\o/"),
                             "![a](p.png \"Say \\\"hi\\\" \\\\o/\")"},
                    EditCase{"ApostrophesBecomeQuotes", "![a](p.png 'old')", title("new"), "![a](p.png \"new\")"},
                    EditCase{"ParenthesesBecomeQuotes", "![a](<p.png>\n(old) )", title("new"),
                             "![a](<p.png>\n\"new\" )"},
                    EditCase{"RemovedWithBlanksBefore", "![a](p.png \t\n\"old\")", title(std::nullopt),
                             "![a](p.png)"},
                    EditCase{"EmptyRemoves", "![a](p.png \"old\")", title(""), "![a](p.png)"},
                    EditCase{"AbsentWithoutTitle", "![a](p.png)", title(std::nullopt), std::nullopt},
                    EditCase{"SameTitle", "![a](p.png \"T\")", title("T"), std::nullopt},
                    EditCase{"TagAfterAlt", "<img src=p.png alt=A width=9>", title("T"),
                             "<img src=p.png alt=A title=\"T\" width=9>"},
                    EditCase{"TagWithOnlySrc", "<img width=9 src=p.png>", title("T"),
                             "<img width=9 src=p.png title=\"T\">"},
                    EditCase{"EmptyTagTitleRemoved", "<img src=p.png title=\"\">", title(std::nullopt),
                             "<img src=p.png>"},
                    EditCase{"ReferenceForm", "![a][r]", title("T"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Angle brackets depend on the new destination, not on the old spelling: a blank or an unpaired
// parenthesis needs them, while f(1).png loses those that were there. A tag keeps its kind of
// quote and gets the ampersand encoded.
INSTANTIATE_TEST_SUITE_P(
    Source, ImageMarkdownEdit,
    testing::Values(EditCase{"SpaceGoesInBrackets", "![a](old.png \"T\")", source("my pic.png"),
                             "![a](<my pic.png> \"T\")"},
                    EditCase{"UnbalancedGoesInBrackets", "![a](old.png)", source("a)b.png"), "![a](<a)b.png>)"},
                    EditCase{"BalancedStaysBare", "![a](<old one.png>)", source("f(1).png"), "![a](f(1).png)"},
                    EditCase{"Tag", "<img alt=x src='old.png'>", source("n&w.png"), "<img alt=x src='n&amp;w.png'>"},
                    EditCase{"Same", "![a](p.png)", source("p.png"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(ImageMarkdown, WrittenDestinationsReadBack)
{
    const char *const destinations[] = {"a\\(b.png", "dir\\", "a b\\", "x\\>y", "c:\\dir\\f.png", "<odd>", "a)b"};
    for (const char *destination : destinations) {
        ImageMarkdown image;
        image.source = QString::fromUtf8(destination);
        image.title = QStringLiteral("t \"q\" \\");
        image.alt = QStringLiteral("[a] \\");
        const auto read = ImageMarkdown::parse(ImageMarkdown::markdownText(image).toUtf8(), 0);
        ASSERT_TRUE(read) << destination;
        EXPECT_EQ(read->source, image.source) << destination;
        EXPECT_EQ(read->title, image.title);
        EXPECT_EQ(read->alt, image.alt);
    }
}

TEST(ImageMarkdown, WidthTextsWriteShortest)
{
    EXPECT_EQ(Width::text(Width::percent(75)), QStringLiteral("75%"));
    EXPECT_EQ(Width::text(Width::percent(62.5)), QStringLiteral("62.5%"));
    EXPECT_EQ(Width::text(Width::pixels(480)), QStringLiteral("480"));
    // 0.1 has no exact binary form, so the text has to be the shortest one that stands for it,
    // without a tail of digits.
    EXPECT_EQ(Width::text(Width::pixels(0.1)), QStringLiteral("0.1"));
    EXPECT_EQ(Width::text(Width::fit()), std::nullopt);
}

TEST(ImageMarkdown, TagAttributesAndRanges)
{
    const QByteArray page = "<img SRC=a.png alt title='T'data-x=1 />";
    const auto image = ImageMarkdown::parse(page, 0);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->attributes.size(), 4);
    EXPECT_EQ(image->attributes[0].name, QStringLiteral("src"));
    // The range begins with the blank before the name: 4 is that blank and 5 the S. Removing a
    // range therefore leaves no double blank behind.
    EXPECT_EQ(image->attributes[0].range, (ByteRange{4, 14}));
    EXPECT_EQ(image->attributes[0].quote, std::nullopt);
    // alt without an equals sign has no value range, which tells it apart from an empty value.
    EXPECT_EQ(image->attributes[1].valueRange, std::nullopt);
    EXPECT_EQ(image->attributes[1].range, (ByteRange{14, 18}));
    // The quotes belong to the value range: 25 and 27 are the apostrophes, 26 is the T.
    EXPECT_EQ(image->attributes[2].valueRange, (ByteRange{25, 28}));
    EXPECT_EQ(image->attributes[2].quote, '\'');
    // No blank stands before data-x, so its range begins right where the title's ends.
    EXPECT_EQ(image->attributes[3].range, (ByteRange{28, 36}));
    // Ends ahead of the blank and slash, the place where a new width goes in the edit cases.
    EXPECT_EQ(image->attributesEnd, 36);

    const QByteArray inline_ = "![a\\]](<p>  (T))";
    const auto markdown = ImageMarkdown::parse(inline_, 0);
    ASSERT_TRUE(markdown);
    // Ranges count bytes as written: the alt keeps its backslash, and the destination and title
    // include their brackets and parentheses. New text can thus bring delimiters of its own.
    EXPECT_EQ(markdown->altRange, (ByteRange{2, 5}));
    EXPECT_EQ(markdown->destinationRange, (ByteRange{7, 10}));
    EXPECT_EQ(markdown->titleRange, (ByteRange{12, 15}));
}
