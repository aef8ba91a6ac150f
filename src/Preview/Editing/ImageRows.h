#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>

#include <optional>

namespace Tarvel::ImageRows {

// The image (any form) or the file link "[text](destination)" at offset.
std::optional<ByteRange> imageSpan(const QByteArray &bytes, qsizetype offset);

// An img tag at offset followed, after blanks, by one line break and (past blanks and
// quote markers) another image: the gap becomes one space. Otherwise the bytes as given.
QByteArray joinWithNextImage(const QByteArray &bytes, qsizetype offset);

// The gap [start, end) between two images of a row becomes a blank line in the page's
// line ending; undo name "Typing", caret at the image that begins the new paragraph.
std::optional<ListEditing::Edit> splitRow(qsizetype start, qsizetype end, const QByteArray &bytes,
                                          const QByteArray &lineEnding);

// The gap [start, end) before the next paragraph (running to paragraphEnd) becomes one
// space, pulling that paragraph into the row; undo name "Typing". Inline images are
// not rewritten as img tags, so a row that takes only img tags (asHTML) with an inline
// image in the pulled text gives nothing.
std::optional<ListEditing::Edit> mergeIntoRow(qsizetype start, qsizetype end, qsizetype paragraphEnd, bool asHTML,
                                              const QByteArray &bytes);

} // namespace Tarvel::ImageRows
