#pragma once

#include "Tarvel/State/EditorMode.h"
#include "Tarvel/Window/ToolbarForm.h"

#include <QList>
#include <QString>

#include <functional>

namespace Tarvel {

// True where the editor mode is picked from a small menu rather than segments.
bool usesModeMenu(ToolbarForm form);

// The two widths the toolbar measures from text, given the width of one line of
// text in the window's font: the three mode titles side by side, and the "Allow
// Editing" button.
ToolbarMeasures measureToolbar(const std::function<double(const QString &)> &textWidth);

// What the window toolbar shows, as one pure function of the window's state.
struct ToolbarInputs
{
    ToolbarForm form = ToolbarForm::labeled;
    bool tableExpanded = false;
    bool focusMode = false;
    EditorMode mode = EditorMode::visual;
    bool pageSelected = false;
    bool pageReadOnly = false;
    bool showsFormattingControls = true;
    bool canGoBack = false;
    bool canGoForward = false;
    bool sideBySideAvailable = true;
};

struct ToolbarItem
{
    QString id; // "back", "format-wide", "mode-menu", "more", …
    bool enabled = true;
    friend bool operator==(const ToolbarItem &, const ToolbarItem &) = default;
};

// The entries of the "More" menu and of the mode menu.
enum class ToolbarMenuEntry { modes, sideBySide, searchDocumentation, readOnly, enterFocusMode, divider };

struct ToolbarPlan
{
    QList<ToolbarItem> items;
    QList<ToolbarMenuEntry> moreMenu;
    QList<ToolbarMenuEntry> modeMenu; // empty unless "mode-menu" is shown
    bool moreEntriesForPageEnabled = false; // "Read Only" and "Enter Focus Mode"
    friend bool operator==(const ToolbarPlan &, const ToolbarPlan &) = default;
};

ToolbarPlan toolbarPlan(const ToolbarInputs &inputs);

// The items the user may take off the toolbar and put back, each shape of an item
// an item of its own, with the names the customizing sheet gives them.
struct CustomizableToolbarItem
{
    QString id;
    QString title;
};
QList<CustomizableToolbarItem> customizableToolbarItems();

} // namespace Tarvel
