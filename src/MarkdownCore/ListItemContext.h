#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/MarkdownBlock.h"

#include <optional>
#include <ostream>

namespace Tarvel {

class MarkdownDocument;

// The list item around a page offset, with the byte facts of its first line. Offsets
// are UTF-8 byte offsets into the page.
struct ListItemContext
{
    struct Marker
    {
        enum class Tag { bullet, ordered };
        Tag tag = Tag::bullet;
        char32_t bullet = U'-'; // bullet: the marker's byte as a character
        int number = 0;          // ordered
        char delimiter = '.';    // ordered: "." or ")"

        static Marker makeBullet(char32_t character) { return {Tag::bullet, character, 0, '.'}; }
        static Marker makeOrdered(int number, char delimiter) { return {Tag::ordered, U'-', number, delimiter}; }
        friend bool operator==(const Marker &, const Marker &) = default;
    };

    MarkdownBlock item;
    MarkdownBlock list; // the list whose child the item is
    qsizetype index = 0; // among the list's children
    std::optional<MarkdownBlock> parentItem; // the nearest item that encloses the list
    bool inQuote = false; // a quote or alert encloses the item
    qsizetype lineStart = 0; // start of the line on which the item begins
    qsizetype indent = 0;    // item start minus lineStart: indentation and quote markers
    Marker marker;
    qsizetype markerEnd = 0; // after the marker and the blanks it takes
    std::optional<ByteRange> checkbox; // "[", mark, "]" of a task item
    qsizetype contentStart = 0;

    // The deepest item whose range holds offset (both ends included; at a boundary the
    // later item wins); none outside list items. Items in footnote definitions are not
    // blocks, so they are not found.
    static std::optional<ListItemContext> at(qsizetype offset, const MarkdownDocument &document);

    bool isLastItem() const { return index + 1 == list.children.size(); }

    friend bool operator==(const ListItemContext &, const ListItemContext &) = default;
};

std::ostream &operator<<(std::ostream &out, const ListItemContext::Marker &marker);

} // namespace Tarvel
