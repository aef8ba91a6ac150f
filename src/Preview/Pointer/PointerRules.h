#pragma once

#include <QRectF>

#include <optional>

namespace Tarvel {

// The pointer shapes of the page.
enum class PointerShape { iBeam, arrow, pointingHand, openHand, closedHand, resizeForward, resizeBackward };

// What lies under the pointer, as the page view's hit test found it.
enum class PointerTarget {
    text,       // plain text or empty margin
    link,       // a link run of the text
    task,       // a task's check box
    hostedView, // an image, chip, table or other hosted widget without a rule of its own
    hostedText, // a text field inside a hosted widget (an image caption)
    handle,     // the block handle
    dragging,   // a handle or media drag is under way
};

// Links show the pointing hand where a click follows them: on a read-only page
// always, on an editable one only with Ctrl held.
PointerShape pointerFor(PointerTarget target, bool editable, bool followModifierHeld);

// Where the caret stands beside an attachment: 6 past the right edge of the one
// before it, else 5 before the left edge of the one after it; none without either.
std::optional<double> caretXBesideAttachment(const std::optional<QRectF> &before, const std::optional<QRectF> &after);

} // namespace Tarvel
