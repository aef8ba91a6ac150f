#pragma once

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>

#include <optional>

// Return never writes an empty paragraph into the source: it opens a view-only line
// (a container with pending set and empty byte ranges where its text will go), or
// splits a text block in two.
namespace Tarvel::PageEditing {

// Return inside a title, heading or paragraph: splits it into two blocks, or opens a
// view-only paragraph before or after it.
ChangeResult splitContainer(const AttributedText &text, qsizetype location, qsizetype length,
                            const QByteArray &bytes, const Style &style,
                            const AttributedText::Attributes &typingAttributes);

// Return at the edge of any block: a view-only paragraph after or before it; none
// inside a block.
std::optional<Change> openParagraph(qsizetype caret, const AttributedText &text, const QByteArray &bytes,
                                    const AttributedText::Attributes &typingAttributes);

// A view-only paragraph after character index, standing for source offset.
Change openParagraphAt(qsizetype index, qsizetype offset, const AttributedText &text,
                       const AttributedText::Attributes &typingAttributes);

// The first top-level block that holds offset, or that is not empty and ends there.
std::optional<MarkdownBlock> blockAt(qsizetype offset, const MarkdownDocument &document);

} // namespace Tarvel::PageEditing
