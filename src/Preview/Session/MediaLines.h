#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Render/PageEditingStyle.h"

#include <QByteArray>

#include <optional>

namespace Tarvel {

class PageAttachment;

// Return beside a block attachment (an image, a file chip, a diagram or a table)
// that stands in a quote or a callout: a new line inside that quote or callout with
// its line prefix, shown only in the view until something is typed into it. And
// leaving a table downwards to the line after it. Character positions in UTF-16 units
// of the shown text; offsets in UTF-8 bytes of the page source.
namespace MediaLines {

// index: just after the attachment (after) or at it. None unless the attachment
// stands in a quote or callout that the source confirms.
std::optional<PageEditing::Change> openLineBesideMedia(qsizetype index, bool after, const AttributedText &text,
                                                       const QByteArray &bytes, const PageEditing::Style &style,
                                                       const AttributedText::Attributes &bodyTyping);

struct TableExit
{
    qsizetype caret = 0;                       // where the caret goes
    std::optional<PageEditing::Change> change; // the line opened there, if any
};

// Leaving table downwards: into the opened line after it when there is one, else
// after the table with a new line opened (inside its quote or callout, or a plain
// paragraph). None for a table without its table information or not in the text.
std::optional<TableExit> leaveTable(const PageAttachment &table, const AttributedText &text, const QByteArray &bytes,
                                    const PageEditing::Style &style, const AttributedText::Attributes &bodyTyping);

} // namespace MediaLines

} // namespace Tarvel
