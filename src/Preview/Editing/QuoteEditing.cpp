/*
 * Finds where a byte offset sits inside the quotes of a parsed page and derives the bytes needed
 * to write more lines there. innermostQuote picks the block, place narrows it to one paragraph and
 * reads the quote's prefixes from the page, and paragraphBreak builds a separator from that Place.
 * The document must be parsed from the same bytes, since block ranges index straight into them.
 */
#include "Preview/Editing/QuoteEditing.h"
#include "Preview/Editing/QuoteEditing_p.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/PageBytes.h"

#include <algorithm>

namespace Tarvel::QuoteEditing {

using namespace PageBytes;

using BlockTag = MarkdownBlock::Kind::Tag;
using namespace Detail;

void PrintTo(const Place &place, std::ostream *out)
{
    *out << "{" << place.quote.kind << " " << place.quote.range << ", callout " << place.isCallout << ", index "
         << place.index << ", prefix \"" << place.prefix.toStdString() << "\", blank \""
         << place.blankPrefix.toStdString() << "\", outer \"" << place.outer.toStdString() << "\"}";
}

std::optional<MarkdownBlock> innermostQuote(qsizetype offset, const MarkdownDocument &document)
{
    const MarkdownBlock *innermost = nullptr;
    for (const MarkdownBlock *block : document.allBlocks()) {
        if (!isQuoteBlock(*block) || !holds(block->range, offset))
            continue;
        if (!innermost || block->range.size() < innermost->range.size())
            innermost = block;
    }
    if (!innermost)
        return std::nullopt;
    return *innermost;
}

std::optional<Place> place(qsizetype offset, const MarkdownDocument &document, const QByteArray &bytes)
{
    std::optional<MarkdownBlock> quote = innermostQuote(offset, document);
    if (!quote || quote->range.start < 0 || quote->range.start >= bytes.size())
        return std::nullopt;
    // Both ends of a range count, so where two children touch, the earlier one is taken.
    const auto child = std::find_if(quote->children.cbegin(), quote->children.cend(),
                                    [&](const MarkdownBlock &block) { return holds(block.range, offset); });
    if (child == quote->children.cend() || child->kind.tag != BlockTag::paragraph)
        return std::nullopt;

    Place result;
    result.index = child - quote->children.cbegin();
    result.isCallout = quote->kind.tag == BlockTag::alert;
    const qsizetype first = quote->range.start;
    // For an inner quote starting at byte 2 of "> > a", outer is "> ", prefix is "> > " and
    // blankPrefix is "> >".
    const qsizetype lineStart = PageBytes::lineStart(first, bytes);
    result.outer = bytes.mid(lineStart, first - lineStart);
    result.prefix = result.outer + '>';
    if (first + 1 < bytes.size() && bytes[first + 1] == ' ')
        result.prefix += ' ';
    result.blankPrefix = result.prefix;
    while (result.blankPrefix.endsWith(' '))
        result.blankPrefix.chop(1);
    // child points into quote's children, so the move has to wait until index has been taken.
    result.quote = std::move(*quote);
    return result;
}

QByteArray paragraphBreak(const Place &place, const PageEditing::Style &style)
{
    // With "\n" as line ending and "> " as prefix this gives "\n>\n> ".
    const QByteArray lineEnding = style.lineEnding.toUtf8();
    return lineEnding + place.blankPrefix + lineEnding + place.prefix;
}

} // namespace Tarvel::QuoteEditing
