#pragma once

#include "Preview/Editing/PageEditing.h"

#include <QString>

#include <optional>
#include <utility>

// Making, retargeting, retitling and removing links as local edits: each rewrites
// the inline Markdown of the one text container that holds the link, or refuses.
// Character positions are UTF-16 code units of the shown page text. Every change
// has no retags, no selection and one container update.
namespace Tarvel::PageEditing {

// Below this, link numbers are the page's own; new links take a random number from
// here up to 2^63 - 1.
inline constexpr qint64 firstNewLinkIndex = 1'000'000;

// "](" destination ")", the destination in angle brackets when it needs them and
// line breaks and control characters percent-encoded.
QString linkSuffix(const QString &destination);
// The destination that a link suffix holds; none for a reference suffix.
std::optional<QString> linkDestination(const QString &suffix);
LinkSource newLinkSource(const QString &destination);

// The link at index, else the one just before it, with its whole run.
std::optional<std::pair<CharacterRange, LinkSource>> linkSourceAt(const AttributedText &text, qsizetype index);

// A new link of linkText at the caret or over range ("Add Link").
ChangeResult insertLink(const AttributedText &text, const QString &linkText, const QString &destination,
                        CharacterRange range, const Style &style);
// The text of range, with its styles, made into a link ("Add Link").
ChangeResult addLink(const AttributedText &text, const QString &destination, CharacterRange range,
                     const Style &style);
// range must be the whole link ("Change Link"); its title stays.
ChangeResult changeLinkDestination(const AttributedText &text, CharacterRange range, const QString &destination,
                                   const Style &style);
// The link keeps its number and suffix ("Edit Link Text").
ChangeResult editLinkText(const AttributedText &text, CharacterRange range, const QString &linkText,
                          const Style &style);
// The text stays, without brackets and destination ("Remove Link").
ChangeResult removeLink(const AttributedText &text, CharacterRange range, const Style &style);

} // namespace Tarvel::PageEditing
