#pragma once

#include "Platform/AttributedText.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace Tarvel {

// The Qt formats of page text attributes. Attachments become object characters of
// the object types below, holding the attachment's address for lookups.
namespace TextFormats {

inline constexpr int pageAttachmentObject = QTextFormat::UserObject + 1;
inline constexpr int symbolObject = QTextFormat::UserObject + 2;
inline constexpr int attachmentProperty = QTextFormat::UserProperty + 1;

// The value of attachmentProperty for an attachment object: an int, as Qt hashes
// formats by int properties but lumps most other property types together.
int attachmentKey(const void *attachment);

QFont font(const FontDescriptor &descriptor);
QColor color(const Color &color);
// Character format of the character at index (its run's attributes).
QTextCharFormat charFormat(const AttributedText &text, qsizetype index);
QTextBlockFormat blockFormat(const ParagraphStyle &style);
// Block format of the paragraph that starts at index; the default format without a
// paragraph style.
QTextBlockFormat blockFormatAt(const AttributedText &text, qsizetype index);

} // namespace TextFormats

} // namespace Tarvel
