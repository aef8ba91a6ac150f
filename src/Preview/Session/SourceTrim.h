#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QByteArray>

#include <ostream>

namespace Tarvel {

// One byte-range replacement of a page source: range of the old bytes (UTF-8
// offsets, half-open) replaced by bytes.
struct ByteReplacement
{
    ByteRange range;
    QByteArray bytes;

    friend bool operator==(const ByteReplacement &, const ByteReplacement &) = default;
};

void PrintTo(const ByteReplacement &replacement, std::ostream *out);

// The smallest replacement that turns before into after: the common prefix, then the
// common suffix of what remains (prefix and suffix never overlap). Equal sources
// give the empty range at the end with no bytes.
ByteReplacement trimmedReplacement(const QByteArray &before, const QByteArray &after);

} // namespace Tarvel
