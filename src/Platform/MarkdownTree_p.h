#pragma once

#include "Platform/MarkdownTree.h"

struct cmark_parser;
struct cmark_mem;

namespace Tarvel::MarkdownTreeParser {

// A library parser with the options and extensions of a parse; the caller frees it.
// text is what the parser will be fed: the autolink extension is left off where
// its work on that text would not stay near-linear. memory: the allocator, the
// library's own when none.
cmark_parser *create(const MarkdownTree::Options &options, QByteArrayView text, cmark_mem *memory = nullptr);

} // namespace Tarvel::MarkdownTreeParser
