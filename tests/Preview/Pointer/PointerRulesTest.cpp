/*
 * Pins two rules for the pointer over a page, each a function of its arguments alone. pointerFor
 * picks a shape from the target, editability and the Ctrl key, and caretXBesideAttachment places a
 * caret next to a table or image.
 */
#include "Preview/Pointer/PointerRules.h"

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

TEST(PointerRules, ShapeByTargetEditabilityAndModifier)
{
    struct Case
    {
        PointerTarget target;
        bool editable;
        bool ctrl;
        PointerShape shape;
    };
    // An editable link shows the hand only with Ctrl held, while a read-only one shows it without.
    const Case cases[] = {
        {PointerTarget::link, false, false, PointerShape::pointingHand},
        {PointerTarget::link, true, false, PointerShape::iBeam},
        {PointerTarget::link, true, true, PointerShape::pointingHand},
        {PointerTarget::task, true, true, PointerShape::arrow},
        {PointerTarget::text, false, true, PointerShape::iBeam},
        {PointerTarget::hostedView, true, false, PointerShape::arrow},
        {PointerTarget::hostedText, true, false, PointerShape::iBeam},
        {PointerTarget::hostedText, false, false, PointerShape::arrow},
        {PointerTarget::handle, true, false, PointerShape::openHand},
        {PointerTarget::dragging, true, false, PointerShape::closedHand},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pointerFor(c.target, c.editable, c.ctrl), c.shape)
            << int(c.target) << " editable " << c.editable << " ctrl " << c.ctrl;
}

TEST(PointerRules, CaretBesideAttachmentPrefersTheOneBefore)
{
    const QRectF table(100, 0, 200, 80);
    const QRectF image(40, 0, 120, 60);
    // The table ends at x = 100 + 200 = 300 and the caret stands 6 beyond it; the image starts at
    // 40 and the caret stands 5 before it, at 35.
    EXPECT_EQ(caretXBesideAttachment(table, std::nullopt), 306);
    EXPECT_EQ(caretXBesideAttachment(std::nullopt, image), 35);
    EXPECT_EQ(caretXBesideAttachment(table, image), 306);
    EXPECT_EQ(caretXBesideAttachment(std::nullopt, std::nullopt), std::nullopt);
}

} // namespace
