#pragma once

#include <QByteArray>

namespace Tarvel::PageNesting {

// The rendered page indents every list and quote level by a fixed step, so a page
// whose containers nest deeper than this would put its text beyond the page column.
inline constexpr int readableDepth = 20;

// The deepest nesting of lists, quotes and callouts in the page (0 for none).
int containerDepth(const QByteArray &bytes);

// Whether some block of the page lies deeper than readableDepth. Scans the lines
// first and parses only a page whose lines could nest that deep.
bool isTooDeep(const QByteArray &bytes);

} // namespace Tarvel::PageNesting
