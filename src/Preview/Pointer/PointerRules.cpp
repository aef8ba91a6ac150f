/*
 * Two stateless rules: one maps the kind of target under the pointer to a shape, the other finds
 * the caret's x from the rectangles of neighbouring attachments.
 */
#include "Preview/Pointer/PointerRules.h"

namespace Tarvel {

PointerShape pointerFor(PointerTarget target, bool editable, bool followModifierHeld)
{
    switch (target) {
    case PointerTarget::text: return PointerShape::iBeam;
    case PointerTarget::link:
        return !editable || followModifierHeld ? PointerShape::pointingHand : PointerShape::iBeam;
    case PointerTarget::task: return PointerShape::arrow;
    case PointerTarget::hostedView: return PointerShape::arrow;
    case PointerTarget::hostedText: return editable ? PointerShape::iBeam : PointerShape::arrow;
    case PointerTarget::handle: return PointerShape::openHand;
    case PointerTarget::dragging: return PointerShape::closedHand;
    }
    return PointerShape::iBeam;
}

std::optional<double> caretXBesideAttachment(const std::optional<QRectF> &before, const std::optional<QRectF> &after)
{
    // A rectangle without a positive width and height counts as absent: with such a one before and
    // one after starting at 40, the caret stands at 35.
    if (before && before->isValid())
        return before->right() + 6;
    if (after && after->isValid())
        return after->left() - 5;
    return std::nullopt;
}

} // namespace Tarvel
