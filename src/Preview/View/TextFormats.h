#pragma once

#include "Platform/AttributedText.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <array>

namespace Tarvel {

// The Qt formats of page text attributes. Attachments become object characters of
// the object types below; a page attachment's holds its address for lookups.
namespace TextFormats {

inline constexpr int pageAttachmentObject = QTextFormat::UserObject + 1;
inline constexpr int symbolObject = QTextFormat::UserObject + 2;
inline constexpr int attachmentProperty = QTextFormat::UserProperty + 1;

// The value of attachmentProperty for an attachment object: an int, as Qt hashes
// formats by int properties but lumps most other property types together.
int attachmentKey(const void *attachment);

QFont font(const FontDescriptor &descriptor);
QColor color(const Color &color);

// The attribute values a character format is made of, one per key of characterKeys()
// in that order; null where the character has no value for the key. Point into the text.
using CharacterValues = std::array<const AttributeValue *, 10>;
// The attribute keys that make up a character format.
const std::array<QString, 10> &characterKeys();
CharacterValues characterValues(const AttributedText &text, qsizetype index);

// Link characters are anchors in the link colour; their targets are kept only where
// asked for (a printout's PDF links): a page's thousand links then share one format
// instead of each holding one of its own.
enum class LinkTargets { dropped, kept };

// Character format of the character at index (its run's attributes).
QTextCharFormat charFormat(const AttributedText &text, qsizetype index, LinkTargets links = LinkTargets::dropped);
QTextCharFormat charFormat(const CharacterValues &values, LinkTargets links = LinkTargets::dropped);
QTextBlockFormat blockFormat(const ParagraphStyle &style);
// Block format of the paragraph that starts at index; the default format without a
// paragraph style.
QTextBlockFormat blockFormatAt(const AttributedText &text, qsizetype index);

} // namespace TextFormats

} // namespace Tarvel
