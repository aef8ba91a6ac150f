#pragma once

#include <QString>

namespace Tarvel {

// The compare sheet's rendered form of a piece of Markdown: the text as a reader
// sees it, in Qt's rich text: bold, italic, strikethrough and code styled, links and
// images as their text, markers and escapes gone, line breaks kept. Blocks other than
// paragraphs keep their lines (a list item reads with a bullet or its number).
namespace CompareInline {

QString html(const QString &markdown);

} // namespace CompareInline

} // namespace Tarvel
