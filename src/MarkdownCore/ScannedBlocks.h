#pragma once

#include "MarkdownCore/MarkdownBlock.h"

#include <QList>

#include <optional>

namespace Tarvel {

class MarkdownSource;

// A page's top-level blocks read line by line without the library, equal to
// MarkdownDocument(source).blocks() (ids, kinds, ranges and children), for pages made
// only of one-line "#" headings, paragraphs, quotes of one paragraph, bullet lists of
// one-paragraph items and fenced code blocks that close. Every paragraph line opens
// with text that no block construct can take (a letter, a multi-byte character, a
// short backtick run and a few more). None for any other page, and on any doubt: the
// library reads those.
namespace ScannedBlocks {

std::optional<QList<MarkdownBlock>> read(const MarkdownSource &source);

} // namespace ScannedBlocks
} // namespace Tarvel
