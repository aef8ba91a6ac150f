#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QString>

#include <optional>
#include <ostream>

namespace Tarvel {

// One link or image of a page. Ranges are UTF-8 byte offsets into the page, half-open.
struct PageLink
{
    enum class Kind { link, image, autolink, htmlImage };

    Kind kind = Kind::link;
    QString destination; // as written (a reference link: its definition's destination)
    // Where the destination text lies; for a reference link inside its definition line.
    // None when it cannot be located safely.
    std::optional<ByteRange> destinationRange;
    bool isAngleBracketed = false;
    std::optional<QString> referenceLabel; // reference links: the label as written
    ByteRange range;                       // the whole link

    friend bool operator==(const PageLink &, const PageLink &) = default;
};

std::ostream &operator<<(std::ostream &out, const PageLink &link);

} // namespace Tarvel
