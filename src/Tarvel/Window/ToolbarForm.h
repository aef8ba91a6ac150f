#pragma once

namespace Tarvel {

// The width forms of the window toolbar, from narrowest to widest.
enum class ToolbarForm { minimal, narrow, tight, compact, wide, labeled };

// Which optional items the toolbar carries.
struct ToolbarContent
{
    bool formatting = true;   // the formatting controls
    bool allowEditing = false; // the item that turns read-only off for the open page

    friend bool operator==(const ToolbarContent &, const ToolbarContent &) = default;
};

// Widths the toolbar measures on screen (points); the defaults stand in until it has.
struct ToolbarMeasures
{
    double allowEditingButton = 110;
    double labeledModePicker = 240;

    friend bool operator==(const ToolbarMeasures &, const ToolbarMeasures &) = default;
};

// The toolbar's width need in points for a form and content: its items' widths, plus
// 268, plus 9 between items.
double toolbarWidthNeed(ToolbarForm form, const ToolbarContent &content, const ToolbarMeasures &measures = {});

} // namespace Tarvel
