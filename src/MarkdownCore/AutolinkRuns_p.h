#pragma once

#include "Platform/MarkdownTree.h"

namespace Tarvel {

// Whether the autolink extension could give root's inlines another structure than a
// parse without it gave them (emphasis, strikethrough, links, code spans): only where
// it would take bytes that delimit inline markup into a web address ("://" or
// "www."). Tables, code and HTML blocks are not looked into, and the extension adds
// nothing inside link text. Decides cautiously: true whenever it cannot tell.
bool autolinksMayChangeInlines(const MarkdownNode &root);

} // namespace Tarvel
