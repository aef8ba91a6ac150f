#include "PreviewTestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;
using Tag = RenderBlock::Kind::Tag;

namespace {

struct MediaCase
{
    const char *name;
    QByteArray page;
    Tag kind;
    qsizetype count; // images or chips in the block
};

void PrintTo(const MediaCase &c, std::ostream *out)
{
    *out << c.name;
}

class MediaParagraphs : public testing::TestWithParam<MediaCase>
{
};

TEST_P(MediaParagraphs, BecomeTheirKind)
{
    const QList<RenderBlock> blocks = render(GetParam().page);
    ASSERT_EQ(blocks.size(), 1);
    const RenderBlock::Kind kind = blocks[0].kind;
    EXPECT_EQ(kind.tag(), GetParam().kind);
    if (kind.is(Tag::imageRow)) {
        EXPECT_EQ(kind.images().size(), GetParam().count);
    }
    if (kind.is(Tag::chipRow)) {
        EXPECT_EQ(kind.chips().size(), GetParam().count);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaParagraphs,
    testing::Values(MediaCase{"OneImage", "![a](assets/a.png)\n", Tag::image, 1},
                    MediaCase{"ImagesBySpace", "![a](a.png) ![b](b.png)\n", Tag::imageRow, 2},
                    MediaCase{"ImagesBySoftBreak", "![a](a.png)\n![b](b.png)\n", Tag::imageRow, 2},
                    MediaCase{"ImagesByEmSpace", "![a](a.png)\xE2\x80\x83![b](b.png)\n", Tag::imageRow, 2},
                    MediaCase{"ImagesByHardBreak", "![a](a.png)  \n![b](b.png)\n", Tag::paragraph, 0},
                    MediaCase{"ImageWithText", "![a](a.png) text\n", Tag::paragraph, 0},
                    MediaCase{"PdfLink", "[Manual](files/manual.pdf)\n", Tag::fileChip, 1},
                    MediaCase{"TwoFiles", "[A](a.pdf) [B](b.zip)\n", Tag::chipRow, 2},
                    MediaCase{"FilesBySoftBreak", "[A](a.pdf)\n[B](b.zip)\n", Tag::chipRow, 2},
                    MediaCase{"ImageThenEmphasis", "![a](a.png) *b*\n", Tag::paragraph, 0},
                    MediaCase{"ImageAndFile", "![a](a.png) [B](b.pdf)\n", Tag::paragraph, 0},
                    MediaCase{"PngLinkIsNoChip", "[pic](a.png)\n", Tag::paragraph, 0},
                    MediaCase{"PageLinkIsNoChip", "[page](other.md)\n", Tag::paragraph, 0},
                    MediaCase{"ExternalLinkIsNoChip", "[site](https://a.org/x.pdf)\n", Tag::paragraph, 0},
                    MediaCase{"AngledDestinationIsNoChip", "[A](<a.pdf>)\n", Tag::paragraph, 0},
                    MediaCase{"AngledDestinationWithSpaceIsChip", "[A](<my file.pdf>)\n", Tag::fileChip, 1},
                    MediaCase{"HtmlImageTag", "<img src=\"a.png\" width=\"40%\"> <img src=\"b.png\">\n",
                              Tag::imageRow, 2},
                    MediaCase{"HtmlImageTagInCapitals", "<IMG src=\"a.png\"> <Img src=\"b.png\">\n", Tag::imageRow, 2},
                    MediaCase{"HtmlImageAndAnchor", "<img src=\"a.png\"> <a id=\"x\"></a>\n", Tag::paragraph, 0},
                    MediaCase{"AnchorTagsAreNoImages", "<a id=\"x\">here</a> <imgs src=\"a.png\">\n", Tag::paragraph, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(Media, ImagePlacement)
{
    const QList<RenderBlock> remote = render("![r](https://a.org/p.png \"\")\n");
    const RenderBlock::Image image = remote[0].kind.imageValue();
    EXPECT_TRUE(image.isRemote);
    EXPECT_FALSE(image.url);
    EXPECT_FALSE(image.isMissing);
    EXPECT_FALSE(image.caption);

    const RenderBlock::Image outside = render("![o](../../p.png)\n")[0].kind.imageValue();
    EXPECT_TRUE(outside.isMissing);
    EXPECT_FALSE(outside.url);

    const RenderBlock::Image local = render("text\n\n![l](assets/p.png \"Cap\")\n")[1].kind.imageValue();
    EXPECT_EQ(local.url, QUrl::fromLocalFile(QStringLiteral("/docs/assets/p.png")));
    EXPECT_TRUE(local.isMissing);
    EXPECT_EQ(local.caption, QStringLiteral("Cap"));
    EXPECT_EQ(local.offset, 0);
    EXPECT_EQ(local.width, ImageMarkdown::Width::fit());
}

TEST(Media, FileChipWithProblemHasBrokenLink)
{
    const auto resolve = [](const QString &destination) -> LinkIndex::Resolution {
        return {ResolvedLink::Target::file(destination), ResolvedLink::Problem::caseMismatch(QStringLiteral("A.pdf"))};
    };
    const QList<RenderBlock> blocks = render("[A](a.pdf)\n", false, {}, resolve);
    ASSERT_TRUE(blocks[0].kind.is(Tag::fileChip));
    const RenderBlock::FileChip chip = blocks[0].kind.fileChipValue();
    EXPECT_EQ(chip.name, QStringLiteral("A"));
    EXPECT_EQ(chip.url, QUrl::fromLocalFile(QStringLiteral("/docs/a.pdf")));
    EXPECT_EQ(chip.link.target.tag, RenderLink::Target::Tag::broken);
    EXPECT_EQ(chip.link.problem, QStringLiteral("Letter case differs: A.pdf"));
}

struct ImageURLCase
{
    const char *name;
    QByteArray page;
    bool hasURL;
};

void PrintTo(const ImageURLCase &c, std::ostream *out)
{
    *out << c.name;
}

class ImageRunURLs : public testing::TestWithParam<ImageURLCase>
{
};

TEST_P(ImageRunURLs, OnlyPicturesGetAFileURL)
{
    const QList<InlineRun> runs = render(GetParam().page)[0].kind.runs();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].image.has_value(), GetParam().hasURL);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageRunURLs,
                         testing::Values(ImageURLCase{"CapitalExtension", "x ![a](A.PNG)\n", true},
                                         ImageURLCase{"Drawio", "x ![a](d.drawio)\n", true},
                                         ImageURLCase{"Bpmn", "x ![a](d.bpmn)\n", true},
                                         ImageURLCase{"Pdf", "x ![a](d.pdf)\n", false},
                                         ImageURLCase{"Remote", "x ![a](https://a.org/p.png)\n", false}),
                         [](const auto &info) { return std::string(info.param.name); });
