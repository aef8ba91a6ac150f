/*
 * Computes whole-page rewrites that make, retype and remove quotes, callouts and dividers. A
 * command finds byte positions in the page, often by parsing it afresh, and returns the complete
 * new bytes with a caret and an undo name; an empty optional means that it does not apply.
 * Toggling takes its direction from the first selected container, and the insert commands share
 * one routine for placement. Rewrites of several lines run from the last line to the first, so the
 * line starts collected beforehand stay valid. No state is kept between calls, so a block passed
 * in must come from a parse of the same bytes.
 */
#include "Preview/Editing/QuoteCommands.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/Editing/ListCommands.h"
#include "Preview/Editing/ListOperations.h"
#include "Platform/PageBytes.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Editing/QuoteEditing.h"

#include <algorithm>

namespace Tarvel::QuoteEditing {

using namespace PageBytes;

namespace A = PageAttribute;
using BlockTag = MarkdownBlock::Kind::Tag;
using ContainerTag = TextContainer::Kind::Tag;

namespace {

const QString quoteName = QStringLiteral("Quote");

// Just after the nearest "\n" or "\r" before offset, or 0.
// Removes a ">" at position, with one space after it, when it stands there on the
// line that starts at lineStart.
void removeMarker(ListEditing::WorkingRecord &rewrite, qsizetype lineStart, qsizetype position)
{
    // A line without a marker at this position, such as a lazy continuation line, stays as it is.
    // From "> a" two bytes go, from ">a" one. The reference points into the record that replace
    // changes, so the end is worked out before that call.
    const QByteArray &bytes = rewrite.bytes;
    if (position < lineStart || position >= lineContentEnd(lineStart, bytes) || bytes[position] != '>')
        return;
    const qsizetype end = position + 1 < bytes.size() && bytes[position + 1] == ' ' ? position + 2 : position + 1;
    rewrite.replace(position, end, {}, true);
}

ListEditing::Edit finished(ListEditing::WorkingRecord rewrite, const QString &actionName)
{
    ListEditing::Edit edit;
    // The caret is clamped while the record still holds the page; after the move below, its size
    // could no longer be relied on.
    edit.caret = std::clamp<qsizetype>(rewrite.caret, 0, rewrite.bytes.size());
    edit.bytes = std::move(rewrite.bytes);
    edit.actionName = actionName;
    return edit;
}

QList<BoxPointer> selectedContainers(const AttributedText &text, qsizetype location, qsizetype length)
{
    // A bare caret covers no characters to collect boxes from, so the container at the caret is
    // taken instead.
    if (length <= 0) {
        const BoxPointer box = PageEditing::containerBoxFor(text, location, 0);
        return box ? QList<BoxPointer>{box} : QList<BoxPointer>{};
    }
    return PageEditing::containerBoxes(text.substring(location, length));
}

// Works on whole top-level blocks, not on the exact selection: a paragraph touched in the middle
// is quoted from its first line to its last. One unsuitable container or block cancels the
// command.
std::optional<ListEditing::Edit> quoteParagraphs(const QList<BoxPointer> &boxes, qsizetype caret,
                                                 const QByteArray &bytes)
{
    qsizetype lowest = bytes.size();
    qsizetype highest = 0;
    for (const BoxPointer &box : boxes) {
        const TextContainer &container = box->container();
        if (container.kind.tag != ContainerTag::paragraph || container.pending)
            return std::nullopt;
        lowest = std::min(lowest, container.blockRange.start);
        highest = std::max(highest, container.blockRange.end);
    }
    const MarkdownDocument document(bytes);
    const QList<MarkdownBlock> &blocks = document.blocks();
    // The search runs over top-level blocks, so for a paragraph inside a list it finds the list,
    // and the kind test below then refuses.
    const auto first = std::find_if(blocks.cbegin(), blocks.cend(),
                                    [&](const MarkdownBlock &block) { return block.range.contains(lowest); });
    if (first == blocks.cend())
        return std::nullopt;
    auto last = first;
    // Takes in the blocks that start before the end of the last container, also those that no
    // container stands for. An HTML comment between two selected paragraphs therefore stops the
    // command.
    for (auto it = first; it != blocks.cend() && it->range.start < highest; ++it)
        last = it;
    for (auto it = first; it <= last; ++it) {
        if (it->kind.tag != BlockTag::paragraph)
            return std::nullopt;
    }
    const qsizetype end = std::min<qsizetype>(last->range.end, bytes.size());
    ListEditing::WorkingRecord rewrite{bytes, caret, std::nullopt};
    const QList<qsizetype> starts = ListEditing::lineStarts(first->range.start, end, bytes);
    for (auto it = starts.crbegin(); it != starts.crend(); ++it) {
        // A blank line gets a bare ">", which holds the paragraphs around it in one quote: "a", a
        // blank line and "b" become "> a", ">" and "> b". Reading from the rewritten bytes works
        // because only later lines have changed so far.
        const QByteArray marker = restOfLineIsBlank(*it, rewrite.bytes) ? QByteArray(">") : QByteArray("> ");
        rewrite.replace(*it, *it, marker, true);
    }
    return finished(std::move(rewrite), quoteName);
}

// Where a new block goes after the top-level block at offset: the end of its text,
// before its trailing line breaks.
std::optional<qsizetype> afterBlockAt(qsizetype offset, const QByteArray &bytes)
{
    const MarkdownDocument document(bytes);
    for (const MarkdownBlock &block : document.blocks()) {
        // The end is accepted explicitly, so an offset just behind the block's last byte still
        // finds the block.
        if (!block.range.contains(offset) && block.range.end != offset)
            continue;
        qsizetype end = std::min<qsizetype>(block.range.end, bytes.size());
        while (end > block.range.start && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
            --end;
        return end;
    }
    return std::nullopt;
}

// A block of one line put before or after the caret's view-only line, or after the
// block of the caret. caretInBlock: where the caret stands inside the new line.
std::optional<ListEditing::Edit> insertLine(const TextContainer &container, const QByteArray &line,
                                            qsizetype caretInLine, const QByteArray &bytes,
                                            const PageEditing::Style &style, const QString &actionName)
{
    // Two line endings make one blank line. Without it a divider's "---" directly under a
    // paragraph would turn that paragraph into a heading.
    const QByteArray separator = style.lineEnding.toUtf8().repeated(2);
    qsizetype at = 0;
    QByteArray inserted;
    qsizetype caret = 0;
    if (container.pending == TextContainer::Pending::before) {
        // The new line takes the insertion point itself and pushes the following block down, so
        // the caret needs no separator added.
        at = container.byteRange.start;
        inserted = line + separator;
        caret = at + caretInLine;
    } else {
        // A view-only line already marks its insertion point; any other container needs the end of
        // the top-level block around it. Inside a list, the new line thus goes after the whole
        // list.
        if (container.pending)
            at = container.byteRange.start;
        else if (const auto end = afterBlockAt(container.byteRange.start, bytes))
            at = *end;
        else
            return std::nullopt;
        // The breaks that followed the block now follow the new line. In "text", blank line,
        // "more", a ">" goes in at 4, and with caretInLine 1 the caret is 4 + 2 + 1 = 7, right
        // behind the marker.
        inserted = separator + line;
        caret = at + separator.size() + caretInLine;
    }
    if (at < 0 || at > bytes.size())
        return std::nullopt;
    ListEditing::Edit edit;
    edit.bytes = bytes;
    edit.bytes.insert(at, inserted);
    edit.caret = caret;
    edit.actionName = actionName;
    return edit;
}

} // namespace

QString typeName(MarkdownBlock::AlertType type) { return MarkdownBlock::rawValue(type); }

QString typeTitle(MarkdownBlock::AlertType type)
{
    using T = MarkdownBlock::AlertType;
    switch (type) {
    case T::note: return QStringLiteral("Note");
    case T::tip: return QStringLiteral("Tip");
    case T::important: return QStringLiteral("Important");
    case T::warning: return QStringLiteral("Warning");
    case T::caution: return QStringLiteral("Caution");
    }
    // Reached only by a value that matches no enumerator, which a cast from an integer can
    // produce.
    return {};
}

std::optional<ListEditing::Edit> toggleQuote(const AttributedText &text, qsizetype location, qsizetype length,
                                             const QByteArray &bytes, const PageEditing::Style &style)
{
    if (location < 0 || length < 0 || location + length > text.length())
        return std::nullopt;
    const QList<BoxPointer> boxes = selectedContainers(text, location, length);
    if (boxes.isEmpty())
        return std::nullopt;
    const TextContainer &first = boxes.first()->container();
    // When the character has no byte offset, the start of the first container stands in for the
    // caret.
    const qsizetype caret = ListEditing::byteOffsetOfCharacter(location, text, style, bytes).value_or(first.byteRange.start);
    // The first container alone sets the direction: a paragraph asks for quoting, any other kind
    // for taking a level away. Further containers matter only to quoteParagraphs.
    if (first.kind.tag == ContainerTag::paragraph)
        return quoteParagraphs(boxes, caret, bytes);

    // An empty container can sit just behind its marker, where the quote has already ended. For a
    // page of just ">" it is at 1, and looking at 0 lands on the marker. The lower limit keeps an
    // empty container at 0 from asking at -1.
    const qsizetype at = std::max<qsizetype>(first.byteRange.isEmpty() ? first.byteRange.start - 1
                                                                        : first.byteRange.start,
                                             0);
    const std::optional<MarkdownBlock> quote = innermostQuote(at, MarkdownDocument(bytes));
    if (!quote)
        return std::nullopt;
    // A callout's first line holds its type and not content, so it needs the variant that drops
    // that line instead of only its ">".
    std::optional<ListEditing::Edit> edit = quote->kind.tag == BlockTag::alert
        ? removeCalloutStyle(*quote, caret, bytes)
        : unquote(*quote, caret, bytes);
    // Replaces the name set by removeCalloutStyle, so that toggling has the same undo name for
    // quotes and callouts.
    if (edit)
        edit->actionName = quoteName;
    return edit;
}

// Takes away exactly one level, by looking for the marker in the column where this quote starts.
// For the inner quote of "> > a" and "> > b" the column is 2, and both lines keep their outer
// marker: "> a" and "> b".
std::optional<ListEditing::Edit> unquote(const MarkdownBlock &quote, qsizetype caret, const QByteArray &bytes)
{
    if (quote.range.start < 0 || quote.range.start >= bytes.size())
        return std::nullopt;
    // The column is measured from the line start, since the quote itself may begin further right,
    // behind the markers of an enclosing block.
    const qsizetype firstLine = lineStart(quote.range.start, bytes);
    const qsizetype column = quote.range.start - firstLine;
    ListEditing::WorkingRecord rewrite{bytes, caret, std::nullopt};
    const QList<qsizetype> starts =
        ListEditing::lineStarts(firstLine, std::min<qsizetype>(quote.range.end, bytes.size()), bytes);
    for (auto it = starts.crbegin(); it != starts.crend(); ++it)
        removeMarker(rewrite, *it, *it + column);
    // No line had a marker in that column, so none is returned rather than an edit that changes
    // nothing.
    if (rewrite.bytes == bytes)
        return std::nullopt;
    return finished(std::move(rewrite), quoteName);
}

std::optional<ListEditing::Edit> insertBlock(int kind, const AttributedText &text, qsizetype caret,
                                             const QByteArray &bytes, const PageEditing::Style &style)
{
    // Admits only the values of BlockKind. Those below quote are cast to AlertType further down,
    // so both enumerations must keep the callout types in the same order.
    if (kind < 0 || kind > int(BlockKind::quote))
        return std::nullopt;
    const BoxPointer box = PageEditing::containerBoxFor(text, caret, 0);
    if (!box)
        return std::nullopt;
    QByteArray marker(">");
    QString actionName = quoteName;
    if (kind != int(BlockKind::quote)) {
        const auto type = MarkdownBlock::AlertType(kind);
        // Kind 1 gives "> [!TIP]", 8 bytes long. The caret offset passed on is the marker's size,
        // which puts the caret at the end of the line.
        marker = "> [!" + typeName(type).toUtf8() + ']';
        actionName = typeTitle(type) + QStringLiteral(" Callout");
    }
    return insertLine(box->container(), marker, marker.size(), bytes, style, actionName);
}

std::optional<ListEditing::Edit> insertDivider(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                                               const PageEditing::Style &style)
{
    const BoxPointer box = PageEditing::containerBoxFor(text, caret, 0);
    // A "---" is plain text within code. The caret offset 0 in the call below leaves the caret in
    // front of the divider.
    if (!box || box->held().kind.tag == ContainerTag::code)
        return std::nullopt;
    return insertLine(box->container(), QByteArray("---"), 0, bytes, style, QStringLiteral("Divider"));
}

// Nested callouts all hold an offset inside the inner one, so the smallest range wins: with 10 to
// 50 around 20 to 40, offset 25 gives the inner callout. A following callout counts only when none
// holds the offset.
std::optional<MarkdownBlock> calloutContaining(qsizetype offset, const QByteArray &bytes)
{
    const MarkdownDocument document(bytes);
    const MarkdownBlock *innermost = nullptr;
    const MarkdownBlock *following = nullptr;
    for (const MarkdownBlock *block : document.allBlocks()) {
        if (block->kind.tag != BlockTag::alert)
            continue;
        if (block->range.start <= offset && offset <= block->range.end) {
            if (!innermost || block->range.size() < innermost->range.size())
                innermost = block;
        } else if (!following && block->range.start >= offset) {
            following = block;
        }
    }
    // Returned as a copy, because the pointers lead into the document, which ends with this
    // function.
    if (const MarkdownBlock *found = innermost ? innermost : following)
        return *found;
    return std::nullopt;
}

// Both searches run on through the page, so their hits are compared with the end of the first
// line; a "[!" or "]" further down does not count. For "> [!NOTE]" at 0 the result is 4 to 8,
// without the brackets.
std::optional<ByteRange> calloutTypeRange(const MarkdownBlock &callout, const QByteArray &bytes)
{
    const qsizetype lineEnd = lineContentEnd(callout.range.start, bytes);
    const qsizetype opening = bytes.indexOf("[!", callout.range.start);
    if (callout.range.start < 0 || opening < 0 || opening + 2 > lineEnd)
        return std::nullopt;
    const qsizetype closing = bytes.indexOf(']', opening + 2);
    if (closing < 0 || closing >= lineEnd)
        return std::nullopt;
    return ByteRange{opening + 2, closing};
}

std::optional<ListEditing::Edit> setCalloutType(MarkdownBlock::AlertType type, const MarkdownBlock &callout,
                                                qsizetype caret, const QByteArray &bytes)
{
    const std::optional<ByteRange> range = calloutTypeRange(callout, bytes);
    if (!range)
        return std::nullopt;
    const QByteArray name = typeName(type).toUtf8();
    qsizetype newCaret = caret;
    // Replacing NOTE at 4 to 8 by IMPORTANT moves a caret at 20 to 25 and one at 6 or 8 to 13, the
    // end of the new name. A caret at 4 stays, unless the old name is empty; then it also goes
    // behind the new one.
    if (caret > range->end)
        newCaret = caret + name.size() - range->size();
    else if (caret > range->start || (range->isEmpty() && caret == range->start) || caret == range->end)
        newCaret = range->start + name.size();
    ListEditing::Edit edit;
    edit.bytes = bytes;
    edit.bytes.replace(range->start, range->size(), name);
    edit.caret = newCaret;
    edit.actionName = typeTitle(type);
    return edit;
}

// "> [!TIP]" above "> text" becomes "text": the second line loses its marker, then the first goes
// whole. Unlike unquote, this needs no test for an unchanged page, since a line is removed.
std::optional<ListEditing::Edit> removeCalloutStyle(const MarkdownBlock &callout, qsizetype caret,
                                                    const QByteArray &bytes)
{
    if (callout.range.start < 0 || callout.range.start >= bytes.size())
        return std::nullopt;
    const qsizetype firstLine = lineStart(callout.range.start, bytes);
    const qsizetype column = callout.range.start - firstLine;
    ListEditing::WorkingRecord rewrite{bytes, caret, std::nullopt};
    const QList<qsizetype> starts =
        ListEditing::lineStarts(firstLine, std::min<qsizetype>(callout.range.end, bytes.size()), bytes);
    for (auto it = starts.crbegin(); it != starts.crend(); ++it) {
        // The whole line goes with its line break, including markers of an enclosing quote and
        // anything behind the type. It comes last, so its end can still be read from the rewritten
        // bytes.
        if (*it == firstLine)
            rewrite.replace(firstLine, nextLineStart(firstLine, rewrite.bytes), {}, false);
        else
            removeMarker(rewrite, *it, *it + column);
    }
    return finished(std::move(rewrite), QStringLiteral("Remove Callout Style"));
}

std::optional<ListEditing::Edit> deleteCallout(const MarkdownBlock &callout, const QByteArray &bytes)
{
    if (callout.range.start < 0 || callout.range.start >= bytes.size() || callout.range.end > bytes.size())
        return std::nullopt;
    // Removes whole lines, so markers of an enclosing block in front of the callout go as well.
    qsizetype start = lineStart(callout.range.start, bytes);
    qsizetype end = nextLineStart(callout.range.end, bytes);
    // Only one blank line is taken, by preference the one behind. If there are blank lines on both
    // sides, the other still separates the neighbouring blocks.
    if (end < bytes.size() && restOfLineIsBlank(end, bytes)) {
        end = nextLineStart(end, bytes);
    } else if (start > 0) {
        // Index of the break that ends the previous line. For CR LF it steps back to the CR;
        // otherwise the search for the line start would begin between the two bytes and could take
        // that spot for an empty line.
        qsizetype previousEnd = start - 1;
        if (previousEnd > 0 && bytes[previousEnd] == '\n' && bytes[previousEnd - 1] == '\r')
            --previousEnd;
        const qsizetype previousStart = lineStart(previousEnd, bytes);
        if (restOfLineIsBlank(previousStart, bytes))
            start = previousStart;
    }
    ListEditing::Edit edit;
    edit.bytes = bytes;
    edit.bytes.remove(start, end - start);
    // The caret goes where the removed part began, or to the end of the page if the callout came
    // last.
    edit.caret = std::min<qsizetype>(start, edit.bytes.size());
    edit.actionName = QStringLiteral("Delete Callout");
    return edit;
}

} // namespace Tarvel::QuoteEditing
