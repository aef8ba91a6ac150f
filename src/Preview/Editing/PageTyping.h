#pragma once

#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Typing, deleting and pasting inside one text container: the container is always
// written back whole, as the inline Markdown of its characters after the edit.
namespace Tarvel::PageEditing {

// The edit for replacing [location, location + length) by replacement (typed with
// the typing attributes there; as text of link when given). Line breaks are refused
// except U+2028 in a table cell.
EditResult editReplacing(const AttributedText &text, qsizetype location, qsizetype length,
                         const QString &replacement, const Style &style,
                         const std::optional<LinkSource> &link = std::nullopt);

// An edit that deletes a whole paragraph removes it with one neighbouring blank
// line, and its container becomes an empty view-only line in its place.
Edit dropEmptiedParagraph(Edit edit, const QByteArray &bytes, const Style &style);

// The first text of a view-only paragraph opened after a block keeps a blank line
// before a line that directly followed that block.
Edit separatePendingAfter(Edit edit, const QByteArray &bytes, const Style &style);

// A change that runs from one container into the next (length ≥ 1): the first
// container takes the kept text of both; footnote definitions, reference
// definitions and comments between them are kept after it.
ChangeResult joinContainers(const AttributedText &text, qsizetype location, qsizetype length,
                            const QString &replacement, const QByteArray &bytes, const Style &style);

// The blocks of a slice of the page that no view shows and an edit across it must
// keep: footnote definitions, reference definitions and HTML comments.
QList<QByteArray> keptBlocks(const QByteArray &slice);

// Text inserted right after a link does not continue the link.
AttributedText unlinkContinuation(const AttributedText &inserted, const AttributedText &text, qsizetype index);

} // namespace Tarvel::PageEditing
