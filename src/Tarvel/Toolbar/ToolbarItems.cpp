/*
 * Decides which toolbar items and menu entries a window shows, as plain data worked out from its
 * inputs. toolbarPlan handles the expanded table and focus mode first, each with a short fixed set
 * of items, and otherwise builds the normal row from the form, the mode and the page state. As the
 * form changes, the mode choice, side-by-side preview and search move between the row and the
 * menus. measureToolbar supplies widths based on translated titles, and customizableToolbarItems
 * gives each item id its title.
 */
#include "Tarvel/Toolbar/ToolbarItems.h"

#include "Tarvel/Window/EditorModeText.h"

#include <QCoreApplication>

#include <cmath>

namespace Tarvel {

bool usesModeMenu(ToolbarForm form)
{
    return form == ToolbarForm::narrow || form == ToolbarForm::tight;
}

ToolbarMeasures measureToolbar(const std::function<double(const QString &)> &textWidth)
{
    ToolbarMeasures measures;
    double titles = 0;
    // Each title is rounded up on its own, so widths of 40.2, 61.5 and 50 add up to 41 + 62 + 50 =
    // 153, and the picker measures 258.
    for (EditorMode mode : {EditorMode::visual, EditorMode::markdown, EditorMode::preview})
        titles += std::ceil(textWidth(editorModeTitle(mode)));
    measures.labeledModePicker = titles + 105;
    measures.allowEditingButton =
        std::ceil(textWidth(QCoreApplication::translate("Tarvel::WindowToolbar", "Allow Editing"))) + 36;
    return measures;
}

ToolbarPlan toolbarPlan(const ToolbarInputs &in)
{
    ToolbarPlan plan;
    using Entry = ToolbarMenuEntry;
    // Tested before focus mode, so an expanded table wins when both are set. Both early returns
    // leave the menus as a new plan has them.
    if (in.tableExpanded) {
        plan.items = {{QStringLiteral("done"), true}};
        return plan;
    }
    if (in.focusMode) {
        plan.items = {{QStringLiteral("focus-outline"), in.pageSelected}, {QStringLiteral("exit-focus"), true}};
        return plan;
    }
    const ToolbarForm form = in.form;
    const bool visual = in.mode == EditorMode::visual;
    plan.items.append({QStringLiteral("back"), in.canGoBack});
    plan.items.append({QStringLiteral("forward"), in.canGoForward});
    // Read-only pages are not excluded here, so the formatting item and "allow-editing" can appear
    // together.
    if (visual && in.showsFormattingControls && in.pageSelected)
        plan.items.append({form >= ToolbarForm::wide ? QStringLiteral("format-wide") : QStringLiteral("format-compact"),
                           true});
    if (visual && in.pageSelected && in.pageReadOnly)
        plan.items.append({QStringLiteral("allow-editing"), true});
    // The minimal form matches no branch and gets no mode item; its modes go into the "more" menu
    // below.
    if (form == ToolbarForm::labeled)
        plan.items.append({QStringLiteral("mode-wide"), true});
    else if (form == ToolbarForm::compact || form == ToolbarForm::wide)
        plan.items.append({QStringLiteral("mode-compact"), true});
    else if (usesModeMenu(form))
        plan.items.append({QStringLiteral("mode-menu"), true});
    // The ordered comparisons on form depend on the order in which ToolbarForm declares its
    // values, so a new form must be placed with care.
    if (form >= ToolbarForm::tight) {
        plan.items.append({QStringLiteral("side-by-side"), in.sideBySideAvailable});
        plan.items.append({QStringLiteral("search"), true});
    }
    // Below tight the button stays enabled without a page; the state of the page entries travels
    // separately in moreEntriesForPageEnabled.
    plan.items.append({QStringLiteral("more"), in.pageSelected || form < ToolbarForm::tight});

    if (usesModeMenu(form)) {
        plan.modeMenu = {Entry::modes};
        // The narrow form reaches side-by-side through the mode menu, the minimal form through the
        // "more" menu.
        if (form == ToolbarForm::narrow)
            plan.modeMenu << Entry::divider << Entry::sideBySide;
    }
    if (form == ToolbarForm::minimal)
        plan.moreMenu << Entry::modes << Entry::divider << Entry::sideBySide << Entry::divider;
    if (form <= ToolbarForm::narrow)
        plan.moreMenu << Entry::searchDocumentation << Entry::divider;
    plan.moreMenu << Entry::readOnly << Entry::enterFocusMode;
    plan.moreEntriesForPageEnabled = in.pageSelected;
    return plan;
}

QList<CustomizableToolbarItem> customizableToolbarItems()
{
    // QT_TRANSLATE_NOOP only marks the literals for extraction; the lookup happens here at each
    // call, so its context must match the one in the macros.
    const auto item = [](const char *id, const char *title) {
        return CustomizableToolbarItem{QString::fromLatin1(id),
                                       QCoreApplication::translate("Tarvel::WindowToolbar", title)};
    };
    // The ids must be spelled as toolbarPlan spells them; an id added there needs an entry here to
    // have a title.
    return {item("back", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Back")),
            item("forward", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Forward")),
            item("format-wide", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Formatting")),
            item("format-compact", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Formatting (narrow window)")),
            item("allow-editing", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Allow Editing")),
            item("mode-wide", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Mode")),
            item("mode-compact", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Mode (symbols)")),
            item("mode-menu", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Mode (menu)")),
            item("side-by-side", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Preview Side by Side")),
            item("search", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Search")),
            item("more", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "More")),
            item("page-info", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Page Info")),
            item("focus-outline", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Outline (Focus Mode)")),
            item("exit-focus", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Exit Focus (Focus Mode)")),
            item("done", QT_TRANSLATE_NOOP("Tarvel::WindowToolbar", "Done (expanded table)"))};
}

} // namespace Tarvel
