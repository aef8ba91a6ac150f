#pragma once

#include "Platform/MarkdownTree.h"

struct cmark_parser;

namespace Tarvel::MarkdownTreeParser {

// A library parser with the options and extensions of a parse; the caller frees it.
cmark_parser *create(const MarkdownTree::Options &options);

} // namespace Tarvel::MarkdownTreeParser
