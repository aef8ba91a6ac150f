#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/Editing/PageEditing.h"

// Shared by the style commands and the typed shortcuts.
namespace Tarvel::PageEditing::Detail {

// characters with bits added (set) or removed on every run. A run's font is
// converted only for the bits that change on it, so text that already has code
// does not shrink again. Strikethrough and the code background follow over the whole.
AttributedText restyled(const AttributedText &characters, InlineRun::Style bits, bool set);

// The change that shows replacement in place of the characters of range within
// the container's run (final LF excluded) and writes the run back as the
// container's Markdown. none when the container's ranges are not sound.
std::optional<Change> rewriteRun(const BoxPointer &box, const AttributedText &text, const CharacterRange &run,
                                 const CharacterRange &range, const AttributedText &replacement,
                                 const QString &actionName, const Style &style);

// The container's ranges lie in order: block start, text start, text end, block end.
bool soundRanges(const TextContainer &container);

// The container's run without the LF that ends it.
std::optional<CharacterRange> runWithoutFinalLineFeed(const BoxPointer &box, const AttributedText &text,
                                                      qsizetype index);

} // namespace Tarvel::PageEditing::Detail
