#pragma once

#include <QString>

namespace Tarvel {

class MarkdownNode;

// Plain text of a heading, paragraph or table cell node: text as written, inline
// code without its backticks, one space per soft or hard line break, nothing for
// inline HTML; every other node gives its children's texts concatenated.
QString inlinePlainText(const MarkdownNode &node);

// Split at Unicode white space (line breaks included), empty pieces dropped, joined
// with one space.
QString collapsedWhiteSpace(const QString &text);

// Trimmed of tabs and space separators (Zs) at both ends; line breaks stay.
QString trimmedOfSpaces(const QString &text);

} // namespace Tarvel
