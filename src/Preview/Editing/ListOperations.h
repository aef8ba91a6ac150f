#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/ListItemContext.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <ostream>

namespace Tarvel {

class MarkdownDocument;
struct MarkdownBlock;

// Where offset lands after [lower, upper) is replaced by replacementLength bytes. At
// a pure insertion point bias decides: false stays before the new bytes, true goes
// after them. An offset inside the range goes to the end of the replacement.
qsizetype adjustOffsetForReplacement(qsizetype offset, qsizetype lower, qsizetype upper, bool bias,
                                     qsizetype replacementLength);

// Byte-level list operations shared by the list keys, list autoformat, list
// commands and quote rules. Offsets are UTF-8 byte offsets into the bytes given; an
// item context is the ListItemContext of the item in those bytes.
namespace ListEditing {

// The numbering of an ordered list.
struct Numbering
{
    enum class Tag {
        sequential, // start, start + 1, ...
        uniform,    // at least two items, all carrying number
        irregular,  // anything else: left alone
    };
    Tag tag = Tag::irregular;
    int number = 0; // sequential: the start; uniform: the number

    static Numbering sequential(int start) { return {Tag::sequential, start}; }
    static Numbering uniform(int number) { return {Tag::uniform, number}; }
    static Numbering irregular() { return {Tag::irregular, 0}; }
    friend bool operator==(const Numbering &, const Numbering &) = default;
};

void PrintTo(const Numbering &numbering, std::ostream *out);

// Bytes being edited with the caret and an optional second offset (the selection's
// other end) carried through every replacement.
struct WorkingRecord
{
    QByteArray bytes;
    qsizetype caret = 0;
    std::optional<qsizetype> anchor;

    void replace(qsizetype lower, qsizetype upper, const QByteArray &replacement, bool bias = true);
};

// None for a block that is not an ordered list, or one without items.
std::optional<Numbering> numbering(const MarkdownBlock &list, const QByteArray &bytes);

// Renumbers, for each offset in turn, the innermost ordered list around it (the
// bytes parsed afresh each time) to numbering; irregular or none leaves the bytes
// alone. A caret after an item's first byte moves with its digits.
void renumber(QByteArray &bytes, qsizetype &caret, const QList<qsizetype> &offsets,
              const std::optional<Numbering> &numbering);
void renumber(WorkingRecord &record, const QList<qsizetype> &offsets, const std::optional<Numbering> &numbering);

// The marker and spacing of a new item after the context's item: the bullet as
// written, or the next number (the uniform one) with the item's delimiter and spacing.
QByteArray nextMarker(const ListItemContext &context, const QByteArray &bytes,
                      const std::optional<Numbering> &numbering);

// An empty item with the same marker inserted above the context's item; the caret
// keeps its place before the item's text.
Edit insertItemBefore(const ListItemContext &context, const QByteArray &bytes, qsizetype caret,
                      const QString &lineEnding);

// The item's lines with one neighbouring line break ("\n", "\r\n" or "\r"): the
// one before it, or the one after it on the page's first line.
ByteRange itemRemovalRange(const ListItemContext &context, const QByteArray &bytes);

// The item removed with itemRemovalRange, the list renumbered; caret where it stood.
Edit removeItem(const ListItemContext &context, const QByteArray &bytes);

// A top-level item becomes a paragraph of the record's bytes: the items after it
// start a list of their own, its continuation lines lose their indentation, and a
// blank line separates it from the items above.
void unwrapItem(const ListItemContext &context, WorkingRecord &record, const QString &lineEnding);

// The paragraph after the item's top-level block joins the end of the container's
// text, its lines indented to the item's content; none when no paragraph follows.
std::optional<Edit> mergeFollowingParagraph(const ListItemContext &context, const ByteRange &container,
                                            const MarkdownDocument &document, const QByteArray &bytes);

// start, then every line start after it before min(end, bytes.size()). A line
// starts after "\n", after "\r\n" as one break, and after a lone "\r".
QList<qsizetype> lineStarts(qsizetype start, qsizetype end, const QByteArray &bytes);

// The deepest ordered list around offset (ranges taken as [lower, upper + 1]),
// children searched before their parent, earlier blocks first.
std::optional<MarkdownBlock> innermostOrderedList(qsizetype offset, const QList<MarkdownBlock> &blocks);

// The bytes with count spaces after every line break; a "\r\n" is one break.
QByteArray indentContinuationLines(const QByteArray &bytes, qsizetype count);

} // namespace ListEditing

} // namespace Tarvel
