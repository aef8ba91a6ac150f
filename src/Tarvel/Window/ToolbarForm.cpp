/*
 * Sums the widths of the items a form shows and counts them on the way, so the gaps can be added
 * last.
 */
#include "Tarvel/Window/ToolbarForm.h"

namespace Tarvel {

double toolbarWidthNeed(ToolbarForm form, const ToolbarContent &content, const ToolbarMeasures &measures)
{
    double total = 0;
    int items = 0;
    const auto add = [&](double width) {
        total += width;
        ++items;
    };
    if (content.formatting)
        add(form < ToolbarForm::wide ? 86 : 253);
    if (content.allowEditing)
        add(measures.allowEditingButton);
    switch (form) {
    case ToolbarForm::minimal:
        break;
    case ToolbarForm::narrow:
    case ToolbarForm::tight:
        add(42);
        break;
    case ToolbarForm::compact:
    case ToolbarForm::wide:
        add(127);
        break;
    case ToolbarForm::labeled:
        add(measures.labeledModePicker);
        break;
    }
    add(form <= ToolbarForm::narrow ? 36 : 113);
    // The unconditional add above keeps items at 1 or more. Wide with default content gives 253 +
    // 127 + 113, plus 268, plus two gaps of 9: 779.
    return total + 268 + 9 * (items - 1);
}

} // namespace Tarvel
