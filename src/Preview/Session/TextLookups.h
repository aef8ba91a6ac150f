#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"

#include <QList>
#include <QString>

#include <optional>

// Small lookups over a shown page text for the view's spelling, selection and text
// change rules. Character positions in UTF-16 units; offsets in UTF-8 bytes.
namespace Tarvel::TextLookups {

// Inside a code block: each of its lines with its line break, in text order. None
// elsewhere. An index past the end looks at the last character.
std::optional<QList<PageEditing::CharacterRange>> containerSubstringRanges(const AttributedText &text, qsizetype index);

// A single line feed of a view-only line (not the title) whose continuation takes no
// list marker.
bool isPendingLineBreak(PageEditing::CharacterRange range, const AttributedText &text);

// The character at index stands for a code block's header.
bool isCodeHeaderAttachment(const AttributedText &text, qsizetype index);

// The source offset at the start of the first run whose key holds this very object.
std::optional<qint64> sourceOffsetOfObject(const AttributedText &text, const QString &key, const AttributeObject *object);
// The start of the byte range of the first container run at or after from whose
// container has no pending paragraph.
std::optional<qint64> firstSettledContainerStart(const AttributedText &text, qsizetype from = 0);
// The first character that carries key.
std::optional<qsizetype> firstMarkedRun(const AttributedText &text, const QString &key);

// Whether text holds LF, CR, U+2028 or U+2029 (a CR LF pair counts).
bool containsLineBreak(QStringView text);
// The bytes from offset up to the next CR or LF (not included), or to the end.
QByteArray lineBytesFrom(const QByteArray &bytes, qsizetype offset);

} // namespace Tarvel::TextLookups
