#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/ListItemContext.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace Tarvel {

struct MarkdownBlock;

// Reading list item lines from page bytes (UTF-8 byte offsets).
namespace ListItems {

struct Line
{
    ListItemContext::Marker marker;
    qsizetype markerEnd = 0;
    std::optional<ByteRange> checkbox;
    qsizetype contentStart = 0;
    friend bool operator==(const Line &, const Line &) = default;
};

// The item line whose marker begins at offset (which must lie inside bytes). A marker
// takes the blanks after it up to 5 bytes past offset; a checkbox is "[", any byte,
// "]" directly at markerEnd, read only when checkboxAllowed.
Line parseLine(qsizetype offset, const QByteArray &bytes, bool checkboxAllowed);

// The number at the start of each child item of list; 0 for a child without digits.
QList<int> itemNumbers(const MarkdownBlock &list, const QByteArray &bytes);

} // namespace ListItems
} // namespace Tarvel
