#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/PageLink.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace Tarvel {

class MarkdownDocument;
class MarkdownSource;
struct MarkdownBlock;

// The links and images of a parsed page with the bytes of their destinations.
namespace PageLinks {

struct InlineDestination
{
    ByteRange range;
    bool isAngleBracketed = false;
    friend bool operator==(const InlineDestination &, const InlineDestination &) = default;
};

// Every link, image, autolink and HTML image of the page, by range start (stable).
// Empty for a page that is not UTF-8 or holds a NUL byte.
QList<PageLink> extract(const MarkdownDocument &document);
// The same of a page's source and its top-level blocks as a document of them holds them.
QList<PageLink> extract(const MarkdownSource &source, const QList<MarkdownBlock> &topLevel);

// The destination in [range.start, range.end): the bytes from just after an inline
// link's "(" to the end of the link.
std::optional<InlineDestination> inlineDestination(const QByteArray &bytes, ByteRange range);

// The text of range with CommonMark backslash escapes of ASCII punctuation removed;
// character references are left as written.
QString unescaped(const QByteArray &bytes, ByteRange range);

// The links of the "<img ... src=...>" tags in range.
QList<PageLink> htmlImages(ByteRange range, const QByteArray &bytes);

} // namespace PageLinks
} // namespace Tarvel
