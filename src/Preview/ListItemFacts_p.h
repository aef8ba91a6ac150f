#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace Tarvel {

class MarkdownDocument;

// The list item facts the render model reads of one item line and of the page's
// task items. Kept here until the page model offers them.
namespace ListItemFacts {

struct Line
{
    bool ordered = false;
    qint64 number = 0;       // ordered
    char delimiter = '.';    // ordered
    char32_t bullet = U'-';  // bullet
    qsizetype markerEnd = 0; // after the marker and up to five bytes of blanks past its start
    std::optional<ByteRange> checkbox; // "[", mark, "]"
    qsizetype contentStart = 0;
};

// offset: where the item's marker begins, inside bytes.
Line parseLine(qsizetype offset, const QByteArray &bytes, bool checkboxAllowed);

// The one-byte range of the mark of every task item's checkbox, in document order.
QList<ByteRange> taskMarkers(const MarkdownDocument &document);

} // namespace ListItemFacts
} // namespace Tarvel
