#include "PreviewTestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel;

TEST(RenderTypes, ImageDisplayWidth)
{
    RenderBlock::Image image;
    image.width = ImageMarkdown::Width::percent(150);
    EXPECT_EQ(image.displayWidth(600, {}), 600);
    image.width = ImageMarkdown::Width::percent(50);
    EXPECT_EQ(image.displayWidth(600, {}), 300);
    image.width = ImageMarkdown::Width::pixels(800);
    EXPECT_EQ(image.displayWidth(600, {}), 600);
    image.width = ImageMarkdown::Width::fit();
    EXPECT_EQ(image.displayWidth(600, 400.0), 400);
    EXPECT_EQ(image.displayWidth(600, {}), 600);
}

TEST(RenderTypes, ImageFileNameDecodesDestination)
{
    RenderBlock::Image image;
    image.destination = QStringLiteral("assets/sub/My%20Picture.png");
    EXPECT_EQ(image.fileName(), QStringLiteral("My Picture.png"));
}

TEST(RenderTypes, EqualityIgnoresContainersWhereCallersRelyOnIt)
{
    InlineRun a(QStringLiteral("x"), {});
    InlineRun b = a;
    b.container = TextContainer({1, 2}, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), {}, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    RenderBlock::CodePosition editable;
    editable.container = b.container;
    EXPECT_EQ(RenderBlock::Kind::code(QStringLiteral("c"), QStringLiteral("t"), editable),
              RenderBlock::Kind::code(QStringLiteral("c"), QStringLiteral("t"), {}));

    RenderBlock::TitleLine first{QStringLiteral("p"), {}, {}};
    RenderBlock::TitleLine second = first;
    second.container.byteRange = {3, 3};
    EXPECT_EQ(RenderBlock::Kind::titleLine(first), RenderBlock::Kind::titleLine(second));

    EXPECT_NE((RenderBlock{1, RenderBlock::Kind::divider(), 0}), (RenderBlock{1, RenderBlock::Kind::divider(), {}}));
}

TEST(RenderTypes, OnlySafeSchemesAndInternalTargetsAreFollowable)
{
    auto external = [](const char *url) {
        return RenderLink{QString::fromLatin1(url), RenderLink::Target::external(QUrl(QString::fromLatin1(url))), {}};
    };
    EXPECT_TRUE(external("https://a.org").isFollowable());
    EXPECT_TRUE(external("HTTP://a.org").isFollowable());
    EXPECT_TRUE(external("mailto:a@b.org").isFollowable());
    EXPECT_FALSE(external("file:///etc/passwd").isFollowable());
    EXPECT_FALSE(external("javascript:alert(1)").isFollowable());
    EXPECT_TRUE((RenderLink{"x.md", RenderLink::Target::page(QStringLiteral("x.md")), {}}).isFollowable());
    EXPECT_FALSE((RenderLink{"x", RenderLink::Target::broken(), {}}).isFollowable());
}

TEST(RenderTypes, LabelledCaptions)
{
    EXPECT_EQ(RenderBlock::Labelled::Kind::html(4).caption(), QStringLiteral("HTML block · 4 lines"));
    EXPECT_EQ(RenderBlock::Labelled::Kind::comment().caption(), QStringLiteral("Comment"));
}
