#include "Preview/Render/PageEditingStyle.h"

#include <gtest/gtest.h>

using namespace Tarvel;

TEST(PageEditingStyle, TakesTheHouseStyle)
{
    HouseStyle house;
    house.strongMarker = QStringLiteral("__");
    house.emphasisMarker = '_';
    house.lineEnding = MarkdownSource::LineEnding::crlf;
    house.headingStyle = HouseStyle::HeadingStyle::setext;
    house.bulletMarker = '*';
    house.orderedDelimiter = ')';
    house.fenceCharacter = '~';
    const PageEditing::Style style(house);
    EXPECT_EQ(style.markers, InlineMarkdown::Markers(QStringLiteral("__"), QStringLiteral("_")));
    EXPECT_EQ(style.lineEnding, QStringLiteral("\r\n"));
    EXPECT_TRUE(style.setextHeadings);
    EXPECT_EQ(style.bullet, u'*');
    EXPECT_EQ(style.orderedDelimiter, u')');
    EXPECT_EQ(style.fence, u'~');

    house.lineEnding = MarkdownSource::LineEnding::cr;
    EXPECT_EQ(PageEditing::Style(house).lineEnding, QStringLiteral("\r"));
}

TEST(PageEditingStyle, DefaultIsTheStandardHouseStyle)
{
    EXPECT_EQ(PageEditing::Style(), PageEditing::Style(HouseStyle::standard()));
    PageEditing::Style other;
    other.fence = u'~';
    EXPECT_NE(other, PageEditing::Style());
}
