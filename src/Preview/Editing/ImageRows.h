#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>

#include <optional>

namespace Tarvel::ImageRows {

// Where an image stands: its span and its neighbours in its row.
struct Place
{
    ByteRange range;                       // the image's span
    std::optional<qsizetype> previousEnd;  // end of the previous image's span in the row
    std::optional<qsizetype> nextStart;    // start of the next image's span in the row
    bool isBlock = false;                  // the image's paragraph holds nothing else
    qsizetype blockStart = 0;              // start of the top-level block holding it
    friend bool operator==(const Place &, const Place &) = default;
};

// The image (any form) or the file link "[text](destination)" at offset.
std::optional<ByteRange> imageSpan(const QByteArray &bytes, qsizetype offset);

// An img tag at offset followed, after blanks, by one line break and (past blanks and
// quote markers) another image: the gap becomes one space. Otherwise the bytes as given.
QByteArray joinWithNextImage(const QByteArray &bytes, qsizetype offset);

// Takes the image out of its place: a block with one neighbouring blank line, an
// image of a row with the gap before it (or after it, for the first one). A quote
// line left empty goes with it. The edit carries actionName.
std::optional<ListEditing::Edit> removeImage(const Place &place, const QByteArray &bytes, const QString &actionName);

// A line holding quote markers and blanks only, around offset, is deleted with the
// line break before it (and an empty quote line before that); the bytes and the caret.
std::pair<QByteArray, qsizetype> dropEmptyQuoteLine(const QByteArray &bytes, qsizetype offset);

// The gap [start, end) between two images of a row becomes a blank line in the page's
// line ending; undo name "Typing", caret at the image that begins the new paragraph.
// Inside a block quote both halves stay in the quote.
std::optional<ListEditing::Edit> splitRow(qsizetype start, qsizetype end, const QByteArray &bytes,
                                          const QByteArray &lineEnding);

// The gap [start, end) before the next paragraph (running to paragraphEnd) becomes one
// space, pulling that paragraph into the row; undo name "Typing". With asHTML (a row
// that takes only img tags) the pulled inline images become img tags.
std::optional<ListEditing::Edit> mergeIntoRow(qsizetype start, qsizetype end, qsizetype paragraphEnd, bool asHTML,
                                              const QByteArray &bytes);

} // namespace Tarvel::ImageRows
