#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Typing a list marker at the start of a paragraph makes it a list item; the marker
// texts and undo names by list type are shared with the list commands. Character
// positions are UTF-16 units of the page text; byte offsets UTF-8 offsets of the page.
namespace Tarvel::ListEditing {

// "Bulleted List", "Numbered List" or "Task List".
QString actionName(TextContainer::ListType type);

// The marker of a new item in the page's style: "- ", "1. " or "- [ ] ".
QByteArray markerText(TextContainer::ListType type, qint64 number, const PageEditing::Style &style);

// Only blanks and line breaks in [lower, upper), exactly two of them line feeds.
bool isSingleBlankLine(const QByteArray &bytes, qsizetype lower, qsizetype upper);
// The byte count less a final "[ ] ": the part of a marker before an item's text.
qsizetype widthWithoutTaskBox(const QByteArray &marker);

// After each typed change, caret after the typed text: "- ", "* ", "+ ", "1. ", "1) "
// or "[ ] " typed at the start of a paragraph (also in a quote or callout) gives an
// edit that makes it a list item in the house style; none leaves the text as typed.
std::optional<Edit> autoformat(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                               const PageEditing::Style &style);

// The paragraph [lower, upper) with text written as a list item, joining a list of
// the same type above it across exactly one blank line.
Edit makeListParagraph(TextContainer::ListType type, const QByteArray &text, qsizetype lower, qsizetype upper,
                       const QByteArray &bytes, const PageEditing::Style &style);

} // namespace Tarvel::ListEditing
