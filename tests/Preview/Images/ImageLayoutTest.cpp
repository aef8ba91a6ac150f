/*
 * Checks where a picture and its caption land in the space given to them. A case hands compute one
 * Input with the width rule, the space, the picture's size and flags, and compares the rectangle
 * that comes back; heightFor goes from such an input to the height it needs.
 */
#include "Preview/Images/ImageLayout.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Tarvel;

namespace {

using Width = ImageMarkdown::Width;

struct LayoutCase
{
    const char *name;
    ImageLayout::Input input;
    QRectF picture;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside LayoutCase.
void PrintTo(const LayoutCase &c, std::ostream *out)
{
    *out << c.name;
}

class ImageLayoutCases : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(ImageLayoutCases, PlacesThePicture)
{
    const LayoutCase &c = GetParam();
    const ImageLayout layout = ImageLayout::compute(c.input);
    EXPECT_EQ(layout.picture, c.picture) << layout.picture.x() << "," << layout.picture.y() << " "
                                         << layout.picture.width() << "x" << layout.picture.height();
}

// 75% of 400 is 300, so the 2:1 picture is 150 high with 50 on either side. Rules wider than the
// space are cut to it, and a picture without a size yet takes the whole space. A row drops the
// rule: 200 less 6 on either side is 188. At zoom 2 the inset is 12, and the picture stands on the
// bottom: 400 - 176 = 224.
INSTANTIATE_TEST_SUITE_P(
    Rules, ImageLayoutCases,
    testing::Values(
        LayoutCase{"percentCentred", {Width::percent(75), {400, 150}, {800, 400}}, {50, 0, 300, 150}},
        LayoutCase{"percentLeading", {Width::percent(75), {400, 150}, {800, 400}, false, false, true}, {0, 0, 300, 150}},
        LayoutCase{"percentOverHundredCapped", {Width::percent(150), {400, 200}, {800, 400}}, {0, 0, 400, 200}},
        LayoutCase{"pixelsCapped", {Width::pixels(900), {400, 100}, {800, 200}}, {0, 0, 400, 100}},
        LayoutCase{"fitSmallPicture", {Width::fit(), {400, 50}, {100, 50}}, {150, 0, 100, 50}},
        LayoutCase{"fitNotLoaded", {Width::fit(), {400, 90}, {}}, {0, 0, 400, 90}},
        LayoutCase{"rowIgnoresRuleAndLeading", {Width::percent(10), {200, 94}, {100, 50}, false, true, true}, {6, 0, 188, 94}},
        LayoutCase{"zoomedRow", {Width::fit(), {200, 400}, {100, 100}, false, true, false, 2}, {12, 224, 176, 176}}),
    [](const testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

TEST(ImageLayout, CaptionBandLiesUnderThePicture)
{
    const ImageLayout layout = ImageLayout::compute({Width::percent(75), {400, 176}, {800, 400}, true});
    EXPECT_EQ(layout.picture, QRectF(50, 0, 300, 150));
    EXPECT_EQ(layout.caption, QRectF(0, 176 - 2 - 20, 400, 20));
    // 150 of picture, 4 between, 20 of caption and 2 below make 176; the given height of 0 plays
    // no part.
    EXPECT_DOUBLE_EQ(ImageLayout::heightFor({Width::percent(75), {400, 0}, {800, 400}, true}), 176);
}

} // namespace
