/*
 * Checks two calculations of SourceGeometry against fixed numbers: the side inset of the text
 * column, and how far a position lies between two anchors as a fraction from 0 to 1.
 */
#include "SourceEditor/SourceGeometry.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

struct InsetCase
{
    const char *name;
    bool numbers;
    bool wraps;
    double width;
    double expected;
};

class GutterInset : public testing::TestWithParam<InsetCase> {};

TEST_P(GutterInset, CentresAColumnOfAtMost880)
{
    const InsetCase &row = GetParam();
    EXPECT_DOUBLE_EQ(SourceGeometry::horizontalInset(row.numbers, row.wraps, row.width), row.expected);
}

// With wrapping on, the inset is half of what 880 leaves over, (1200 - 880) / 2 = 160, but at
// least 60 with numbers or 20 without: width 900 would give only 10. Unwrapped rows get that
// minimum at any width.
INSTANTIATE_TEST_SUITE_P(SourceGeometry, GutterInset, testing::Values(
    InsetCase{"wide1200", true, true, 1200, 160},
    InsetCase{"narrow900WithNumbers", true, true, 900, 60},
    InsetCase{"narrow900WithoutNumbers", false, true, 900, 20},
    InsetCase{"unwrappedIgnoresWidth", true, false, 1200, 60},
    InsetCase{"unwrappedWithoutNumbers", false, false, 3000, 20}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SourceGeometry, AnchorFractions)
{
    EXPECT_DOUBLE_EQ(SourceGeometry::anchorFraction(100, 100, 300), 0.0);
    EXPECT_DOUBLE_EQ(SourceGeometry::anchorFraction(200, 100, 300), 0.5);
    EXPECT_DOUBLE_EQ(SourceGeometry::anchorFraction(900, 100, 300), 1.0);
    EXPECT_DOUBLE_EQ(SourceGeometry::anchorFraction(50, 100, 300), 0.0);
    // anchors on one line: the distance in pixels, clamped
    EXPECT_DOUBLE_EQ(SourceGeometry::anchorFraction(100.25, 100, 100.5), 0.25);
    EXPECT_DOUBLE_EQ(SourceGeometry::anchorFraction(140, 100, 100), 1.0);
}

} // namespace
} // namespace Tarvel
