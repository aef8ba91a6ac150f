#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Tarvel {

class MarkdownNode;

// A character that can open or close inline markup (emphasis, code, links, HTML,
// entities, escapes, table pipes, strikethrough).
bool isInlineMarkupCharacter(char16_t c);

// Plain text of a heading, paragraph or table cell node: text as written, inline
// code without its backticks, one space per soft or hard line break, nothing for
// inline HTML; every other node gives its children's texts concatenated.
QString inlinePlainText(const MarkdownNode &node);

// The plain text, as inlinePlainText gives it for the paragraph that the library
// parses out of text alone, of a single line whose only markup is backtick code spans
// and that begins with a letter or a backtick (so it can open no other block): code
// spans give their content, unmatched backtick runs stay as written. None for any
// other text, which needs the library.
std::optional<QString> codeSpansPlainText(QStringView text);

// Split at Unicode white space (line breaks included), empty pieces dropped, joined
// with one space.
QString collapsedWhiteSpace(const QString &text);

// The length of an alert marker at the start of text: white space, "[!", ASCII
// letters, "]" (and the white space after it when withFollowingSpace); 0 without one.
qsizetype alertMarkerLength(QStringView text, bool withFollowingSpace);

} // namespace Tarvel
