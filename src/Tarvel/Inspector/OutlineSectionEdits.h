#pragma once

#include "MarkdownCore/PageOutline.h"
#include "Tarvel/Documents/PageDocument.h"

#include <QByteArray>

#include <optional>

// Section moves asked for from the outline, as the smallest replacement of the page
// bytes. The rows name their headings as the outline showed them, which may be a
// revision behind the page after typing: each heading is looked up again in the
// bytes the edit applies to, by its slug and level, so an edit never lands on the
// offset of an older revision. None when a heading is gone or the move is not
// possible. Offsets are UTF-8 bytes of the page.
namespace Tarvel::OutlineSectionEdits {

// Where the heading of `shown` starts in the page `current` was derived from.
std::optional<qint64> currentOffset(const PageOutline::Entry &shown, const PageOutline &current);

// "Move Section Up" (-1) and "Move Section Down" (+1) among the section's siblings.
std::optional<PageDocument::Replacement> step(const PageOutline::Entry &entry, int direction,
                                              const QByteArray &bytes);

// The section put before `target`'s, or at the end of the page without a target,
// set off with the page's own line break ("\n" when it has none).
std::optional<PageDocument::Replacement> move(const PageOutline::Entry &moved,
                                              const std::optional<PageOutline::Entry> &target,
                                              const QByteArray &bytes);

} // namespace Tarvel::OutlineSectionEdits
