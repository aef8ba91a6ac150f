#pragma once

#include "MarkdownCore/MarkdownBlock.h"
#include "Preview/Render/TextContainer.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarvel {
class MarkdownDocument;
}

namespace Tarvel::CodeEditing {

// The page byte offset that the first count UTF-16 units of a code container's run
// text reach: from the container's byteRange start, every line after the first
// carries the line ending and its line prefix (codePrefixes, else the continuation
// prefix). A count inside a surrogate pair stops before the pair.
qint64 sourceByteCount(qsizetype count, const QString &runText, const TextContainer &container,
                       qint64 lineEndingLength);

// The fenced or indented code block with the shortest range that holds the
// container's first byte (both ends included).
std::optional<MarkdownBlock> innermostCodeBlock(const TextContainer &container, const MarkdownDocument &document);

// Just after the line break that ends offset's line ("\r\n" as one; the page end
// without one), then past as much of prefix as the next line begins with.
qsizetype nextLineContentStart(qsizetype offset, const QByteArray &bytes, const QByteArray &prefix);

} // namespace Tarvel::CodeEditing
