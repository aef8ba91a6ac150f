#pragma once

#include "Tarvel/State/EditorMode.h"

#include <QString>

namespace Tarvel {

// "Visual", "Markdown" (the same in every language) or "Preview".
QString editorModeTitle(EditorMode mode);
// The title with the mode's shortcut, for the toolbar's mode buttons: "Visual (Ctrl+1)".
QString editorModeHelpText(EditorMode mode);

} // namespace Tarvel
