#pragma once

#include "Diagrams/DrawnDiagram.h"
#include "Platform/DiagramNotation.h"

#include <QString>

#include <optional>

namespace Tarvel {

// "Formula" for math, the notation's title for every other notation.
QString diagramDisplayName(DiagramNotation notation);
// "Formula", or "Mermaid diagram": the accessible name and the file name of a copy.
QString diagramDescription(DiagramNotation notation);
// The words shown for a failed drawing; none for a cancelled one, which changes nothing.
std::optional<QString> diagramFailureText(const DiagramFailure &failure, DiagramNotation notation);
// The first line of an engine's message that holds more than spaces (with the last
// line after a first line ending in ":"), at most 200 characters.
QString diagramFailureDetail(const QString &message);

} // namespace Tarvel
