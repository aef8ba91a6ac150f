/*
 * Checks how decoration colours follow from a palette's base and text colours, with an optional
 * wish for more contrast, and how a translucent colour is mixed over a background.
 */
#include "Preview/View/PageDecorations.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

QPalette withBase(const QColor &base, const QColor &text)
{
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    return palette;
}

TEST(DecorationTint, FollowsTheAppearanceAndContrast)
{
    const DecorationTint light = decorationTint(withBase(Qt::white, Qt::black));
    EXPECT_FALSE(light.contrast);
    EXPECT_DOUBLE_EQ(light.fillOpacity, 0.1);
    EXPECT_DOUBLE_EQ(light.barOpacity, 0.55);

    // Darkness and contrast change together here, so 0.16 and 0.75 belong to the pair and not to
    // either alone.
    const DecorationTint dark = decorationTint(withBase(QColor(30, 30, 30), Qt::white), true);
    EXPECT_TRUE(dark.contrast);
    EXPECT_DOUBLE_EQ(dark.fillOpacity, 0.16);
    EXPECT_DOUBLE_EQ(dark.barOpacity, 0.75);
    // More contrast draws the line stronger.
    EXPECT_GT(dark.line.alphaF(), decorationTint(withBase(QColor(30, 30, 30), Qt::white)).line.alphaF());
    // The mask drops the alpha byte, so the line may be translucent and still has to have the red,
    // green and blue of the text colour.
    EXPECT_EQ(dark.line.rgb() & 0xFFFFFF, QColor(Qt::white).rgb() & 0xFFFFFF);
}

TEST(DecorationTint, BlendsOverTheBackground)
{
    const QColor under(200, 100, 0);
    EXPECT_EQ(blendColor(QColor(10, 20, 30), under), QColor(10, 20, 30));
    EXPECT_EQ(blendColor(QColor(10, 20, 30, 0), under), under);
    QColor half(0, 0, 255);
    // Half blue over red leaves about 0.5 in both channels; the tolerance below covers the
    // rounding of stored channels.
    half.setAlphaF(0.5);
    const QColor blended = blendColor(half, QColor(255, 0, 0));
    EXPECT_NEAR(blended.redF(), 0.5, 0.01);
    EXPECT_NEAR(blended.blueF(), 0.5, 0.01);
    EXPECT_DOUBLE_EQ(blended.alphaF(), 1.0);
    // No colour to convert: the colour comes back as it was, translucent or not.
    EXPECT_FALSE(blendColor(QColor(), under).isValid());
    EXPECT_EQ(blendColor(half, QColor()), half);
}

} // namespace
} // namespace Tarvel
