#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/MarkdownBlock.h"
#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The menu and toolbar commands that make, convert and remove quotes and callouts,
// and insert a divider. Each answers the whole new page with a caret (a byte offset)
// and an undo name, or none when it does not apply.
namespace Tarvel::QuoteEditing {

// What the block-insert command makes: the callout types in order, then a plain quote.
enum class BlockKind { note = 0, tip, important, warning, caution, quote };

// "NOTE", "TIP", … as written in a callout's marker line.
QString typeName(MarkdownBlock::AlertType type);
// "Note", "Tip", …: the undo names of callout edits.
QString typeTitle(MarkdownBlock::AlertType type);

// Paragraphs of the selection become one quote; in a quote or callout, one level of
// quoting is taken away.
std::optional<ListEditing::Edit> toggleQuote(const AttributedText &text, qsizetype location, qsizetype length,
                                             const QByteArray &bytes, const PageEditing::Style &style);

// A new callout (kinds 0 to 4) or quote (5) after the block of the caret, holding
// only its marker line.
std::optional<ListEditing::Edit> insertBlock(int kind, const AttributedText &text, qsizetype caret,
                                             const QByteArray &bytes, const PageEditing::Style &style);

// A divider after the block of the caret; never inside code.
std::optional<ListEditing::Edit> insertDivider(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                                               const PageEditing::Style &style);

// The innermost callout holding offset (both ends included), else the first callout
// after it.
std::optional<MarkdownBlock> calloutContaining(qsizetype offset, const QByteArray &bytes);

// The type name inside the callout's "[!" … "]" on its first line.
std::optional<ByteRange> calloutTypeRange(const MarkdownBlock &callout, const QByteArray &bytes);

std::optional<ListEditing::Edit> setCalloutType(MarkdownBlock::AlertType type, const MarkdownBlock &callout,
                                                qsizetype caret, const QByteArray &bytes);

// The marker line goes; the content stays as plain text (or in an enclosing quote).
std::optional<ListEditing::Edit> removeCalloutStyle(const MarkdownBlock &callout, qsizetype caret,
                                                    const QByteArray &bytes);

// The callout and its text go, with one neighbouring blank line.
std::optional<ListEditing::Edit> deleteCallout(const MarkdownBlock &callout, const QByteArray &bytes);

// One marker taken from every line of the quote.
std::optional<ListEditing::Edit> unquote(const MarkdownBlock &quote, qsizetype caret, const QByteArray &bytes);

} // namespace Tarvel::QuoteEditing
