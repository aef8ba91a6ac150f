#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Preview/PageEditing.h"

#include <QByteArray>
#include <QString>

// Byte helpers shared by the block and section moves.
namespace Tarvel::MoveBytes {

// The end of range moved back over the CR and LF bytes before it, never below its
// start.
qsizetype contentEnd(const ByteRange &range, const QByteArray &bytes);

// As AttachmentInsertion::insertBlock, with the block given as bytes that are
// written as they are, so moved text is never decoded and encoded again.
ListEditing::Edit insertBlock(const QByteArray &block, qsizetype offset, const QByteArray &bytes,
                              const QString &lineEnding, const QString &actionName);

} // namespace Tarvel::MoveBytes
