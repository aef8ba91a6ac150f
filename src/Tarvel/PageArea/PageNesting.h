#pragma once

#include <QByteArray>

namespace Tarvel::PageNesting {

// The rendered page indents every list and quote level by a fixed step, so a page
// whose containers nest deeper than this would put its text beyond the page column.
inline constexpr int readableDepth = 20;

// Whether lists, quotes and callouts of the page nest deeper than readableDepth.
// Scans the lines first and parses only a page whose lines could nest that deep.
bool isTooDeep(const QByteArray &bytes);

} // namespace Tarvel::PageNesting
