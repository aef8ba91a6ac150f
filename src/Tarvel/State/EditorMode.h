#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Tarvel {

// How a page is shown: edited in place, as Markdown source, or read only.
enum class EditorMode { visual, markdown, preview };

// "visual", "markdown", "preview".
QString rawValue(EditorMode mode);
// Exact, case-sensitive match of a raw value.
std::optional<EditorMode> editorModeFromRawValue(QStringView text);

} // namespace Tarvel
