#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Render/InlineMarkdown.h"
#include "Preview/Render/PageEditingStyle.h"

#include <QList>
#include <QString>

namespace Tarvel::InlineMarkdown {

// The pieces of a range of page text, one per attribute run; runs of one atom box
// make one piece.
QList<Piece> pieces(const AttributedText &text, qsizetype start, qsizetype length);

// The Markdown the edit model writes for a range of page text (the whole text in the
// short form). Trailing line feeds are dropped; flatten turns hard line breaks into
// spaces for single-line blocks.
QString fromAttributedText(const AttributedText &text, qsizetype start, qsizetype length, bool heading,
                           const PageEditing::Style &style, bool flatten, bool tableCell);
QString fromAttributedText(const AttributedText &text, qsizetype start, qsizetype length, bool heading,
                           const PageEditing::Style &style, bool flatten, bool tableCell, QList<qsizetype> *positions);
QString fromAttributedText(const AttributedText &text, bool heading, const PageEditing::Style &style, bool flatten,
                           bool tableCell);

} // namespace Tarvel::InlineMarkdown
