#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarvel {

// The offset just past the line break ("\n", "\r" or "\r\n" as one) that ends the
// line holding offset; the page length on a last line without one; offset itself
// at or past the end.
qsizetype nextLineStart(qsizetype offset, const QByteArray &bytes);

// Only spaces and tabs from offset to the next line break or the end.
bool restOfLineIsBlank(qsizetype offset, const QByteArray &bytes);

// The end of range moved back over the CR and LF bytes before it, never below its
// start; range is clamped to the page.
qsizetype contentEnd(const ByteRange &range, const QByteArray &bytes);

// Whole blocks put into or taken out of a page so that exactly one blank line
// separates blocks.
namespace AttachmentInsertion {

// Where a new block goes for a caret: the end of the text of the top-level block
// that holds it (ends included), else the caret clamped to the page.
qsizetype insertionOffset(qsizetype caret, const QByteArray &bytes);
// Where block text is written for an offset held while the page changed: the end of
// the block's text when strictly inside one; never between a CR and its LF.
qsizetype insertionPoint(qsizetype offset, const QByteArray &bytes);
// The bytes to delete for the block at offset with one neighbouring blank line.
std::optional<ByteRange> blockRange(qsizetype offset, const QByteArray &bytes);

ListEditing::Edit insertBlock(const QString &markdown, qsizetype offset, const QByteArray &bytes,
                              const QString &lineEnding, const QString &actionName);
// The same for a block given as bytes, written as they are (moved text is never
// decoded and encoded again).
ListEditing::Edit insertBlock(const QByteArray &block, qsizetype offset, const QByteArray &bytes,
                              const QString &lineEnding, const QString &actionName);
std::optional<ListEditing::Edit> removeBlock(qsizetype offset, const QByteArray &bytes, const QString &actionName);

} // namespace AttachmentInsertion

} // namespace Tarvel
