#pragma once

#include "Preview/PageText/PageText.h"

namespace Tarvel {

// characterIndexForSourceOffset by a walk over every container run of the text,
// without the index: the reference its index must agree with.
std::optional<qsizetype> characterIndexForSourceOffsetScanning(qint64 offset, const PageEditing::Style &style,
                                                               const AttributedText &text);

} // namespace Tarvel
