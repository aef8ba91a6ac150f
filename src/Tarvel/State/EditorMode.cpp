/*
 * Maps each mode to its text and back; the way back compares with rawValue's own output, so the
 * two directions cannot drift apart.
 */
#include "Tarvel/State/EditorMode.h"

namespace Tarvel {

QString rawValue(EditorMode mode)
{
    switch (mode) {
    case EditorMode::visual: return QStringLiteral("visual");
    case EditorMode::markdown: return QStringLiteral("markdown");
    case EditorMode::preview: return QStringLiteral("preview");
    }
    return QStringLiteral("visual");
}

std::optional<EditorMode> editorModeFromRawValue(QStringView text)
{
    // A new mode must join this list too, or its text reads as nothing.
    for (EditorMode mode : {EditorMode::visual, EditorMode::markdown, EditorMode::preview}) {
        if (text == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

} // namespace Tarvel
