#pragma once

#include "Preview/Editing/PageEditing.h"

#include <QString>

#include <optional>

// List paragraphs the view shows before the source holds them: the pending item one
// level below the paragraph at a position, and the tests that classify a pending
// container. Character positions in UTF-16 units; byte offsets in UTF-8.
namespace Tarvel::PendingListItem {

// The view-only list item (or continuation line, or plain line, as prefix says) one
// level below the paragraph at location: indents and tab stop moved one unit in, a
// marker that alternates with the level ("•", "◦"; "1." or "1)" for numbered
// prefixes; a check box for "[ ]"), and a pending container whose first typed text
// brings prefix at byte. None when there is no paragraph there.
std::optional<PageEditing::Change> change(qsizetype location, const AttributedText &text, qsizetype byte,
                                          const QString &prefix, double indentUnit);

// The indent and marker that continuing a pending list item line takes: a nested
// container pending after its block whose insert prefix, after its leading line
// breaks and spaces, starts with "-", "*", "+" or a digit.
std::optional<std::pair<qsizetype, QString>> pendingListMarker(const TextContainer &container);
// A pending line that continues the item above it: line breaks, spaces and ">" only,
// its last line ending in at least one space (two after a ">").
bool isPendingListContinuation(const TextContainer &container);
// Whether a pending container opens a line of its own after its block.
bool opensPendingLine(const TextContainer &container);

} // namespace Tarvel::PendingListItem
