#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/MarkdownBlock.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Tarvel {

class MarkdownDocument;

// [c, d), [b, c) and [a, b) in place of [a, d), the rest unchanged; none unless
// 0 ≤ a ≤ b ≤ c ≤ d ≤ the length of bytes.
std::optional<QByteArray> swapByteRanges(qsizetype a, qsizetype b, qsizetype c, qsizetype d,
                                         const QByteArray &bytes);

// Moving one block of a page as an edit of its bytes: a top-level block, or the
// innermost list item at an offset among the items of its own list. The block's
// bytes move unchanged (never decoded), except that the numbers of an ordered
// list stay where they are. Offsets are UTF-8 bytes of the page.
namespace BlockMoves {

// The list in which the block at an offset moves.
struct Siblings
{
    qsizetype index = 0;
    QList<MarkdownBlock> siblings;
    std::optional<MarkdownBlock> parent; // the list whose items the siblings are; none at the top level

    friend bool operator==(const Siblings &, const Siblings &) = default;
};

// Front matter, link reference definitions and raw blocks never move and are never
// swapped with.
bool isMovable(const MarkdownBlock &block);

std::optional<Siblings> siblings(qsizetype offset, const MarkdownDocument &document);

// The block's range without its trailing line breaks; an item of an ordered list
// also without its number, delimiter and the blanks after them.
ByteRange contentRange(const MarkdownBlock &block, const std::optional<MarkdownBlock> &parent,
                       const QByteArray &bytes);

// One step (direction -1 or +1) among the siblings of the block at offset; the
// caret keeps its distance from the block's start.
std::optional<ListEditing::Edit> moveBlockBy(qsizetype offset, int direction, const QByteArray &bytes,
                                             std::optional<qsizetype> caret, const QString &actionName);
// The same with the page's parsed document handed in.
std::optional<ListEditing::Edit> moveBlockBy(qsizetype offset, int direction, const MarkdownDocument &document,
                                             std::optional<qsizetype> caret, const QString &actionName);

// The top-level block starting at start, dropped at target and set off by blank
// lines ("Move Block"); none when target lies in the block's own place.
std::optional<ListEditing::Edit> moveBlock(qsizetype start, qsizetype target, const QByteArray &bytes,
                                           const QString &lineEnding, std::optional<qsizetype> caret);

} // namespace BlockMoves

} // namespace Tarvel
