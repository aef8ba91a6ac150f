#pragma once

#include "Preview/TextContainer.h"

#include <QString>

namespace Tarvel::CodeEditing {

// The page byte offset that the first count UTF-16 units of a code container's run
// text reach: from the container's byteRange start, every line after the first
// carries the line ending and its line prefix (codePrefixes, else the continuation
// prefix). A count inside a surrogate pair stops before the pair.
qint64 sourceByteCount(qsizetype count, const QString &runText, const TextContainer &container,
                       qint64 lineEndingLength);

} // namespace Tarvel::CodeEditing
