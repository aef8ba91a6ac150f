#pragma once

#include "MarkdownCore/MarkdownBlock.h"
#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Render/TextContainer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Tarvel {
class MarkdownDocument;
}

// Edits in and around the code blocks of the rendered page, carried over to the
// page bytes with the code's line prefixes (quote markers, list indentation, the
// four spaces of an indented block) and the page's own line ending. Pure functions:
// every edit is a value, or none when its conditions do not hold.
namespace Tarvel::CodeEditing {

using PageEditing::CharacterRange;

// The page byte offset that the first count UTF-16 units of a code container's run
// text reach: from the container's byteRange start, every line after the first
// carries the line ending and its line prefix (codePrefixes, else the continuation
// prefix). A count inside a surrogate pair stops before the pair.
qint64 sourceByteCount(qsizetype count, const QString &runText, const TextContainer &container,
                       qint64 lineEndingLength);

// The fenced or indented code block with the shortest range that holds offset
// (both ends included), at any depth.
std::optional<MarkdownBlock> innermostCodeBlock(qsizetype offset, const MarkdownDocument &document);
// The same for the container's first byte.
std::optional<MarkdownBlock> innermostCodeBlock(const TextContainer &container, const MarkdownDocument &document);

// Just after the line break that ends offset's line ("\r\n" as one; the page end
// without one), then past as much of prefix as the next line begins with.
qsizetype nextLineContentStart(qsizetype offset, const QByteArray &bytes, const QByteArray &prefix);

// The box holding the range when it holds code.
BoxPointer codeBox(const AttributedText &text, qsizetype location, qsizetype length);

// The info word of the innermost fenced block at offset; none for an indented
// block or a fence without one.
std::optional<QString> language(qsizetype offset, const QByteArray &bytes);

// "\r\n", "\r", U+2028 and U+2029 as "\n": how text typed or pasted into code shows.
QString shownLineBreaks(const QString &text);

// Typing, pasting or deleting inside one code container: the replaced range and
// the new bytes, each new line carrying the block's line prefix.
std::optional<PageEditing::Edit> edit(const AttributedText &text, CharacterRange range, const QString &replacement,
                                      const QByteArray &bytes, const PageEditing::Style &style);

// Shift-Return at the end of a code block: the bytes stay, a paragraph opens after it.
std::optional<ListEditing::Edit> leaveCodeBlock(const AttributedText &text, qsizetype caret, const QByteArray &bytes);

// Return at the end of a top-level indented code block: the block becomes fenced,
// with an empty last line for the caret.
std::optional<ListEditing::Edit> fenceIndentedCode(const AttributedText &text, qsizetype caret,
                                                   const QByteArray &bytes, const PageEditing::Style &style);

// Return at the end of a paragraph that holds only a fence line: an empty code block.
std::optional<ListEditing::Edit> fenceLineToCodeBlock(const AttributedText &text, qsizetype caret,
                                                      const QByteArray &bytes, const PageEditing::Style &style);

// Backspace at the start of an empty fenced code block: the block goes.
std::optional<ListEditing::Edit> deleteEmptyCodeBlock(const AttributedText &text, qsizetype caret,
                                                      const QByteArray &bytes);

// Shift-Tab in code: one level of indentation at the start of the caret's line.
std::optional<CharacterRange> outdentRange(const AttributedText &text, qsizetype caret);

// The fence for lines: fence repeated max(3, L + 1) times, L the longest run of it
// that opens a line (after up to three spaces), so no line can close the block.
QByteArray fence(const QList<QByteArray> &lines, char fence);

// Paragraphs of the selection to one fenced code block ("Code Block").
std::optional<ListEditing::Edit> makeCodeBlock(const AttributedText &text, CharacterRange selection,
                                               const QByteArray &bytes, const PageEditing::Style &style);
// The code block at the caret to one paragraph ("Paragraph").
std::optional<ListEditing::Edit> makeParagraph(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                                               const PageEditing::Style &style);
// An empty fenced code block after the caret's block ("Code Block").
std::optional<ListEditing::Edit> insertCodeBlock(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                                                 const PageEditing::Style &style);
// A fenced block of word and source after the caret's block ("Insert Diagram"); the
// edit's caret is where the block begins.
std::optional<ListEditing::Edit> insertDiagram(const QString &word, const QString &source, const AttributedText &text,
                                               qsizetype caret, const QByteArray &bytes,
                                               const PageEditing::Style &style);
// Sets, changes or (none) removes the language word of the code block of container
// ("Language"); an indented block becomes fenced. caret: a source offset.
std::optional<ListEditing::Edit> setLanguage(const std::optional<QString> &language, const TextContainer &container,
                                             qsizetype caret, const QByteArray &bytes,
                                             const PageEditing::Style &style);

} // namespace Tarvel::CodeEditing
