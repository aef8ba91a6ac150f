#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarvel::MarkdownClipboard {

// Markdown copied from a page: whole blocks, or inline text from inside one text
// container.
struct Copied
{
    QString markdown;
    bool isBlocks = false;
    friend bool operator==(const Copied &, const Copied &) = default;
};

// The record: {"markdown":…,"isBlocks":true|false}, compact, in that order.
QByteArray encode(const Copied &copied);
// Any member order, other members ignored; none when a member is missing or of
// another type.
std::optional<Copied> decode(const QByteArray &bytes);

// The Markdown of the characters [range) of a shown page text over its page bytes:
// the whole source for the whole text, the inline Markdown (or plain code) of a part
// of one container, else the source of the blocks between with the partly selected
// ends written as inline Markdown. None for a collapsed selection, one of line
// breaks only or one the text does not hold.
std::optional<Copied> selectionMarkdown(const AttributedText &text, const QByteArray &bytes,
                                        const PageEditing::Style &style, PageEditing::CharacterRange range);

// What a paste works from besides the copied Markdown.
struct PasteTarget
{
    const AttributedText *text = nullptr;
    QByteArray bytes;
    PageEditing::Style style;
    PageEditing::CharacterRange selection;
    // Where a block goes when the caret is in no container (the view's block
    // insertion offset); none when there is no such place.
    std::optional<qsizetype> blockInsertionOffset;
};

// The text a paste reads: the record, else a plain string that holds a line break
// (as blocks); none for a one-line plain string.
std::optional<Copied> pastedText(const std::optional<QByteArray> &record, const QString &plainText);

// The structural edit ("Paste") that puts copied Markdown at the selection; none when
// the paste cannot go there (in code, across two containers, no insertion point).
// Line breaks of block Markdown become the page's own.
std::optional<ListEditing::Edit> paste(const Copied &copied, const PasteTarget &target);

} // namespace Tarvel::MarkdownClipboard
