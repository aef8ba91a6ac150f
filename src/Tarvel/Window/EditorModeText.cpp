/*
 * Supplies the display title of an editor mode and, built from it, the help text with the
 * shortcut.
 */
#include "Tarvel/Window/EditorModeText.h"

#include <QCoreApplication>

namespace Tarvel {

QString editorModeTitle(EditorMode mode)
{
    switch (mode) {
    case EditorMode::visual:
        return QCoreApplication::translate("Tarvel::EditorMode", "Visual", "Editor mode");
    case EditorMode::markdown:
        return QStringLiteral("Markdown");
    case EditorMode::preview:
        return QCoreApplication::translate("Tarvel::EditorMode", "Preview", "Editor mode");
    }
    return {};
}

QString editorModeHelpText(EditorMode mode)
{
    // The digit is the enumerator's value plus one: visual is 0 and gives Ctrl+1. Reordering the
    // enum changes these texts.
    return QStringLiteral("%1 (Ctrl+%2)").arg(editorModeTitle(mode)).arg(int(mode) + 1);
}

} // namespace Tarvel
