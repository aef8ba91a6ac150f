#pragma once

#include "Platform/DiagramNotation.h"

#include <QString>

#include <optional>

namespace Tarvel::DiagramSamples {

// The small example a new diagram block of the notation starts with; none for the
// notations that only come as files.
std::optional<QString> sampleSource(DiagramNotation notation);

} // namespace Tarvel::DiagramSamples
