/*
 * Carries out the list and task commands on the page's bytes. A command maps its caret and
 * selection to byte offsets and collects the containers concerned; inside a quote it then moves
 * everything to the quote's interior, runs the same code there and writes the result back.
 * applyList turns paragraphs into items, changes the type of a list, or unwraps items that already
 * have the type asked for. Edits go through a WorkingRecord that holds bytes, caret and anchor
 * together, and they run from the end of the text to its start so that offsets from the parsed
 * document stay valid for what is still to do. A refused outcome carries no edit, so partial work
 * is dropped.
 */
#include "Preview/Editing/ListCommands.h"

#include "MarkdownCore/ListItems.h"
#include "MarkdownCore/MarkdownBlock.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/CodeEditing.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/ListAutoformat.h"
#include "Platform/PageBytes.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/QuoteEditing.h"
#include "Preview/Editing/QuoteInterior.h"

#include <algorithm>

namespace Tarvel::ListEditing {

using namespace PageBytes;

using ListType = TextContainer::ListType;
using ContainerTag = TextContainer::Kind::Tag;
using BlockTag = MarkdownBlock::Kind::Tag;

namespace {

// An empty container has no byte of its own, so the one before it is used to find its item: [12,
// 12) gives 11, and [0, 0) stays at 0.
qsizetype probeOf(const TextContainer &container)
{
    return container.byteRange.isEmpty() ? std::max<qsizetype>(container.byteRange.start - 1, 0)
                                         : container.byteRange.start;
}

// The end of the bytes counts as a line end, so a last line of blanks is blank too.
bool isBlankFrom(qsizetype at, const QByteArray &bytes)
{
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t'))
        ++at;
    return at >= bytes.size() || bytes[at] == '\n' || bytes[at] == '\r';
}

std::optional<ListType> typeOf(const MarkdownBlock::ListKind &kind)
{
    switch (kind.tag) {
    case MarkdownBlock::ListKind::Tag::bullet: return ListType::bulleted;
    case MarkdownBlock::ListKind::Tag::ordered: return ListType::numbered;
    case MarkdownBlock::ListKind::Tag::task: return ListType::task;
    }
    return std::nullopt;
}

Edit editOf(const WorkingRecord &record, const QString &actionName)
{
    Edit edit;
    edit.bytes = record.bytes;
    edit.caret = record.caret;
    edit.anchor = record.anchor;
    edit.actionName = actionName;
    return edit;
}

Outcome paragraphsToList(ListType type, const QList<TextContainer> &containers, WorkingRecord record,
                         const PageEditing::Style &style)
{
    // One container of another kind refuses the whole command, so a selection is never half
    // converted.
    for (const TextContainer &container : containers) {
        if (container.kind.tag != ContainerTag::paragraph)
            return Outcome::refused();
    }
    const QByteArray lineEnding = style.lineEnding.toUtf8();
    // A lone pending container is handled by inserting a new item beside its position, with two
    // line endings to keep it apart from its neighbour.
    if (containers.size() == 1 && containers.first().pending) {
        const TextContainer &container = containers.first();
        const QByteArray marker = markerText(type, 1, style);
        const qsizetype at = std::clamp<qsizetype>(container.byteRange.start, 0, record.bytes.size());
        // This insertion bypasses record.replace, so the caret is set by hand. At offset 10 with
        // "\n" and "- ", before gives 12 and the other case 10 + 2 + 2 = 14.
        const bool before = *container.pending == TextContainer::Pending::before;
        record.bytes.insert(at, before ? marker + lineEnding + lineEnding : lineEnding + lineEnding + marker);
        record.caret = before ? at + marker.size() : at + 2 * lineEnding.size() + marker.size();
        record.anchor.reset();
        return Outcome::makeEdit(editOf(record, actionName(type)));
    }

    // The smallest range covering all selected blocks; pending containers add nothing to it. If
    // all are pending there is no span and the command is refused.
    std::optional<ByteRange> span;
    for (const TextContainer &container : containers) {
        if (container.pending)
            continue;
        span = span ? ByteRange{std::min(span->start, container.blockRange.start),
                                std::max(span->end, container.blockRange.end)}
                    : container.blockRange;
    }
    if (!span)
        return Outcome::refused();
    const MarkdownDocument document(record.bytes, true);
    const QList<MarkdownBlock> &blocks = document.blocks();
    qsizetype first = 0;
    // Containers are matched to top-level blocks by position: first is the block holding the
    // span's start, last the final one that begins before its end.
    while (first < blocks.size() && !blocks[first].range.contains(span->start))
        ++first;
    if (first == blocks.size())
        return Outcome::refused();
    qsizetype last = first;
    while (last + 1 < blocks.size() && blocks[last + 1].range.start < span->end)
        ++last;
    // All blocks are checked before the first edit, including those between the selected ones,
    // because each of them will get a marker.
    for (qsizetype k = first; k <= last; ++k) {
        if (blocks[k].kind.tag != BlockTag::paragraph || blocks[k].range.end > record.bytes.size())
            return Outcome::refused();
    }

    // Going from the last block to the first keeps the ranges of the blocks above correct, since
    // only bytes below them have changed.
    for (qsizetype k = last; k >= first; --k) {
        const MarkdownBlock &block = blocks[k];
        // Numbering follows the position within the selection: with first at 2, the block at 4
        // becomes item 3.
        const QByteArray marker = markerText(type, k - first + 1, style);
        const QByteArray indent(widthWithoutTaskBox(marker), ' ');
        const qsizetype lineStart = PageBytes::lineStart(block.range.start, record.bytes);
        const QList<qsizetype> starts = lineStarts(lineStart, block.range.end, record.bytes);
        // The first line is left to the marker, so the loop stops at 1. Existing blanks on the
        // other lines are replaced, not added to, so their text lines up under the item's.
        for (qsizetype s = starts.size() - 1; s >= 1; --s) {
            qsizetype end = starts[s];
            while (end < record.bytes.size() && (record.bytes[end] == ' ' || record.bytes[end] == '\t'))
                ++end;
            record.replace(starts[s], end, indent);
        }
        // Replacing from the line's start also removes blanks before the paragraph, which would
        // otherwise push the marker in.
        record.replace(lineStart, block.range.start, marker);
        // Closes the blank line between two paragraphs. With A at [0, 1) and B at [3, 4), bullets
        // turn "A\n\nB" into "- A\n- B".
        if (k > first)
            record.replace(blocks[k - 1].range.end, lineStart, lineEnding);
    }
    return Outcome::makeEdit(editOf(record, actionName(type)));
}

} // namespace

std::optional<qsizetype> byteOffsetOfCharacter(qsizetype position, const AttributedText &text,
                                               const PageEditing::Style &style, const QByteArray &bytes)
{
    // When no container is found at the position itself, as can happen at the end of the text, the
    // one before it is tried.
    BoxPointer box = PageEditing::containerBoxFor(text, position, 0);
    if (!box)
        box = PageEditing::boxAt(text, position - 1);
    if (!box || box->held().pending)
        return std::nullopt;
    const std::optional<CharacterRange> run = PageEditing::containerRange(box, text, position);
    if (!run || run->location > position)
        return std::nullopt;
    const qsizetype contentLength =
        run->length > 0 && text.string().at(run->end() - 1) == u'\n' ? run->length - 1 : run->length;
    // A position after the run's line feed counts as the end of its content, so the offset never
    // points into the next container.
    const qsizetype count = std::min(position, run->location + contentLength) - run->location;
    const TextContainer &container = box->container();
    if (container.kind.tag == ContainerTag::code) {
        // The count is a page offset already (it starts at the container's first byte).
        return std::min<qsizetype>(container.byteRange.end,
                                   CodeEditing::sourceByteCount(count, text.string().mid(run->location, run->length),
                                                                container, style.lineEnding.toUtf8().size()));
    }
    const ByteRange own = container.byteRange;
    // The characters before the position are written as Markdown, and the byte length of that is
    // the distance from the container's start, provided the page has the very same bytes there.
    const QByteArray written = InlineMarkdown::fromAttributedText(text.substring(run->location, count),
                                                                  container.isATX, style, false,
                                                                  container.kind.tag == ContainerTag::cell)
                                   .toUtf8();
    // Fails inside styled text, for instance: one letter of a strong "ab" may be written as
    // "**a**", while the page has "**ab**". The ways below handle such positions.
    if (own.start >= 0 && own.end <= bytes.size() && written.size() <= own.size()
        && QByteArrayView(bytes).sliced(own.start, own.size()).startsWith(written))
        return own.start + written.size();
    // The page holds another form than the writer's (other markers, escapes, tags):
    // the characters' own bytes, never the written form's, which can run past them.
    if (count >= run->length)
        return container.byteRange.end;
    const std::optional<qint64> offset = sourceOffsetForCharacterIndex(run->location + count, style, text);
    if (!offset)
        return std::nullopt;
    // Keeps the offset inside the container's text, so a caret can't end up in a neighbouring
    // block.
    return std::clamp<qsizetype>(*offset, container.byteRange.start, container.byteRange.end);
}

QList<BoxPointer> selectedContainers(const AttributedText &text, qsizetype start, qsizetype length)
{
    QList<BoxPointer> boxes;
    text.enumerate(PageAttribute::container, start, length, [&](const AttributeValue *value, qsizetype, qsizetype) {
        const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
        const auto box = object ? std::dynamic_pointer_cast<TextContainerBox>(*object) : nullptr;
        // A container comes up once for each span it is split into, so repeats are skipped. The
        // boxes keep the order of the text, and the first one decides what a command does.
        if (box && !boxes.contains(box))
            boxes.append(box);
    });
    return boxes;
}

void convertList(const MarkdownBlock &list, ListType type, const MarkdownBlock::ListKind &kind,
                 WorkingRecord &record, const PageEditing::Style &style)
{
    PageEditing::Style markerStyle = style;
    // A bulleted or task list keeps its own bullet character. An ordered list has none to keep, so
    // the bullet of the page's style is used.
    if (kind.tag != MarkdownBlock::ListKind::Tag::ordered)
        markerStyle.bullet = QLatin1Char(kind.marker);
    // Items are handled last to first, and within an item the lower lines before the marker, so
    // each edit lies after the offsets still needed.
    for (qsizetype i = list.children.size() - 1; i >= 0; --i) {
        const MarkdownBlock &item = list.children[i];
        if (item.range.start < 0 || item.range.start >= record.bytes.size())
            continue;
        const ListItems::Line line = ListItems::parseLine(item.range.start, record.bytes, item.kind.checked.has_value());
        // A task item starts as a bulleted one; its box is dealt with separately at the end of the
        // loop.
        const QByteArray marker =
            markerText(type == ListType::numbered ? ListType::numbered : ListType::bulleted, i + 1, markerStyle);
        // The change in marker width by which the item's other lines must move. Replacing a 2-byte
        // marker by "10. " gives 2, and replacing a 3-byte one by "- " gives -1.
        const qsizetype change = marker.size() - (line.markerEnd - item.range.start);

        const QList<qsizetype> starts =
            lineStarts(lineStart(item.range.start, record.bytes), item.range.end, record.bytes);
        for (qsizetype s = starts.size() - 1; s >= 1; --s) {
            // Blank lines need no alignment, and padding them would only leave trailing blanks.
            if (isBlankFrom(starts[s], record.bytes))
                continue;
            if (change > 0) {
                record.replace(starts[s], starts[s], QByteArray(change, ' '));
            } else if (change < 0) {
                // Removes at most the width lost and stops at the first byte that isn't a space.
                // With a change of -2, a line indented by one space loses that one and none of its
                // text.
                qsizetype end = starts[s];
                while (end < record.bytes.size() && end - starts[s] < -change && record.bytes[end] == ' ')
                    ++end;
                record.replace(starts[s], end, {});
            }
        }
        if (type == ListType::task) {
            // An existing box lies beyond markerEnd and is not touched, so its mark survives; a
            // new box starts out empty.
            record.replace(item.range.start, line.markerEnd, line.checkbox ? marker : marker + "[ ] ");
        } else {
            // The box is removed before the marker is replaced: it lies after the marker, and its
            // offsets would no longer fit if the marker changed its width first.
            if (line.checkbox)
                record.replace(line.markerEnd, line.contentStart, {});
            record.replace(item.range.start, line.markerEnd, marker);
        }
    }
}

Outcome applyList(ListType type, const QList<TextContainer> &containers, qsizetype caret,
                  std::optional<qsizetype> anchor, const QByteArray &bytes, const PageEditing::Style &style)
{
    if (containers.isEmpty())
        return Outcome::refused();
    WorkingRecord record{bytes, caret, anchor};
    // The first container sets the course: outside a list the selection becomes a list, inside one
    // that list is converted or its items are unwrapped.
    const TextContainer &first = containers.first();
    if (!first.listItem)
        return paragraphsToList(type, containers, record, style);

    const MarkdownDocument document(bytes, true);
    const std::optional<ListItemContext> context = ListItemContext::at(probeOf(first), document);
    // An item in a quote is refused here because toggleList passes the quote's interior instead,
    // where the same item no longer counts as quoted.
    if (!context || context->inQuote || context->list.kind.tag != BlockTag::list)
        return Outcome::refused();
    // A different type converts the whole list and not just the selected items, so the list stays
    // in one piece.
    if (typeOf(context->list.kind.list) != type) {
        convertList(context->list, type, context->list.kind.list, record, style);
        return Outcome::makeEdit(editOf(record, actionName(type)));
    }

    // Only items of an outermost list can be unwrapped.
    if (context->parentItem)
        return Outcome::refused();
    QList<qsizetype> starts;
    for (const TextContainer &container : containers) {
        if (!container.listItem)
            continue;
        const std::optional<ListItemContext> other = ListItemContext::at(probeOf(container), document);
        // Items of other lists in the selection are left alone. An item holding several containers
        // is listed once, or it would be unwrapped twice.
        if (other && other->list == context->list && !starts.contains(other->item.range.start))
            starts.append(other->item.range.start);
    }
    // Descending order keeps the starts still to come valid, since each unwrap changes the text
    // from its own item on.
    std::sort(starts.begin(), starts.end(), std::greater<>());
    for (const qsizetype start : starts) {
        // Unwrapping changes the list's structure, so the bytes are parsed again for each item and
        // the old context is not reused.
        const MarkdownDocument current(record.bytes, true);
        const std::optional<ListItemContext> item = ListItemContext::at(start, current);
        // If no item begins at exactly this offset any more, the edits made so far are given up
        // with the record.
        if (!item || item->item.range.start != start)
            return Outcome::refused();
        unwrapItem(*item, record, style.lineEnding);
    }
    return Outcome::makeEdit(editOf(record, actionName(type)));
}

Outcome toggleList(ListType type, const AttributedText &text, qsizetype start, qsizetype length,
                   const QByteArray &bytes, const PageEditing::Style &style)
{
    QList<BoxPointer> boxes;
    if (length > 0) {
        // A selection can touch several containers, while a caret has one at most.
        boxes = selectedContainers(text, start, length);
    } else if (const BoxPointer box = PageEditing::containerBoxFor(text, start, 0)) {
        boxes.append(box);
    }
    if (boxes.isEmpty())
        return Outcome::refused();
    QList<TextContainer> containers;
    for (const BoxPointer &box : boxes)
        containers.append(box->container());
    const TextContainer &first = containers.first();
    // Without an exact offset the caret falls back to the start of the first container; a missing
    // anchor simply means that the result has no selection.
    const qsizetype caret = byteOffsetOfCharacter(start, text, style, bytes).value_or(first.byteRange.start);
    const std::optional<qsizetype> anchor =
        length > 0 ? byteOffsetOfCharacter(start + length, text, style, bytes) : std::nullopt;

    const MarkdownDocument document(bytes, true);
    // If the container turns out not to lie in a quote, control passes on to the plain call at the
    // end, which works on the page itself.
    if (first.kind.tag == ContainerTag::nested) {
        if (const std::optional<MarkdownBlock> quote = QuoteEditing::innermostQuote(probeOf(first), document)) {
            const std::optional<QuoteEditing::Interior> interior = QuoteEditing::interior(*quote, bytes);
            if (!interior)
                return Outcome::refused();
            const auto moved = QuoteEditing::containersToInterior(containers, *quote, interior->start, interior->lines);
            const std::optional<qsizetype> innerCaret = QuoteEditing::toInterior(caret, interior->lines);
            // Without its ranges or its caret inside the interior the command can't go on, whereas
            // an anchor that can't be mapped is merely dropped.
            if (!moved || !innerCaret)
                return Outcome::refused();
            const std::optional<qsizetype> innerAnchor =
                anchor ? QuoteEditing::toInterior(*anchor, interior->lines) : std::nullopt;
            const Outcome inner = applyList(type, *moved, *innerCaret, innerAnchor, interior->content, style);
            if (inner.tag != Outcome::Tag::edit)
                return Outcome::refused();
            // Both offsets go through the write-back too, since the bytes they point to move as
            // the interior returns to the page; second is the anchor's new place.
            const QuoteEditing::WrittenInterior written =
                QuoteEditing::writeInterior(inner.edit.bytes, inner.edit.caret, inner.edit.anchor, bytes, *interior);
            Edit edit;
            edit.bytes = written.bytes;
            edit.caret = written.caret;
            edit.anchor = written.second;
            edit.actionName = inner.edit.actionName;
            return Outcome::makeEdit(edit);
        }
    }
    return applyList(type, containers, caret, anchor, bytes, style);
}

Outcome toggleTaskBox(const TextContainer &container, qsizetype caret, const QByteArray &bytes)
{
    const MarkdownDocument document(bytes, true);
    const std::optional<ListItemContext> context = ListItemContext::at(probeOf(container), document);
    if (!context)
        return Outcome::refused();
    const qsizetype first = context->item.range.start;
    if (first < 0 || first >= bytes.size())
        return Outcome::refused();
    // Asks for a box whether or not the item was parsed as a task, so the code below can choose
    // between flipping one and adding one.
    const ListItems::Line line = ListItems::parseLine(first, bytes, true);
    Edit edit;
    edit.bytes = bytes;
    edit.caret = caret;
    edit.actionName = QStringLiteral("Toggle Task");
    if (line.checkbox) {
        // Only a known mark is flipped: any other byte there is not ours to change.
        const qsizetype mark = line.checkbox->start + 1;
        // The mark stands right after the opening bracket: a box starting at 10 has its mark at
        // 11. Flipping swaps one byte for another, so the caret needs no correction.
        const char current = bytes[mark];
        if (current != ' ' && current != 'x' && current != 'X')
            return Outcome::refused();
        edit.bytes[mark] = current == ' ' ? 'x' : ' ';
        return Outcome::makeEdit(edit);
    }
    // Only a bulleted item can be given a box; any other marker without one is refused.
    if (context->marker.tag != ListItemContext::Marker::Tag::bullet)
        return Outcome::refused();
    // The new box goes between marker and text and is empty, so the first use of the command makes
    // a task and the next one ticks it.
    edit.bytes.insert(context->markerEnd, "[ ] ");
    // A caret in the item's text moves along with it: at 12 with markerEnd 12 it becomes 16. A
    // caret before that point stays.
    if (caret >= context->markerEnd)
        edit.caret += 4;
    return Outcome::makeEdit(edit);
}

Outcome toggleTask(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                   const PageEditing::Style &style)
{
    const BoxPointer box = PageEditing::containerBoxFor(text, caret, 0);
    const std::optional<qsizetype> caretByte = byteOffsetOfCharacter(caret, text, style, bytes);
    // Needs a container that belongs to a list item and a byte offset for the caret; here, unlike
    // in toggleList, there is no fallback for the offset.
    if (!box || !box->held().listItem || !caretByte)
        return Outcome::refused();
    const TextContainer container = box->container();
    if (container.kind.tag == ContainerTag::nested) {
        const MarkdownDocument document(bytes, true);
        if (const std::optional<MarkdownBlock> quote = QuoteEditing::innermostQuote(probeOf(container), document)) {
            const std::optional<QuoteEditing::Interior> interior = QuoteEditing::interior(*quote, bytes);
            if (!interior)
                return Outcome::refused();
            const auto moved = QuoteEditing::containersToInterior({container}, *quote, interior->start, interior->lines);
            const std::optional<qsizetype> innerCaret = QuoteEditing::toInterior(*caretByte, interior->lines);
            if (!moved || !innerCaret)
                return Outcome::refused();
            // The box is changed in the interior, where the item's offsets are those of the moved
            // container.
            const Outcome inner = toggleTaskBox(moved->first(), *innerCaret, interior->content);
            if (inner.tag != Outcome::Tag::edit)
                return Outcome::refused();
            const QuoteEditing::WrittenInterior written =
                QuoteEditing::writeInterior(inner.edit.bytes, inner.edit.caret, std::nullopt, bytes, *interior);
            // Copied for the action name; bytes and caret still refer to the interior and are
            // replaced by their page forms.
            Edit edit = inner.edit;
            edit.bytes = written.bytes;
            edit.caret = written.caret;
            return Outcome::makeEdit(edit);
        }
    }
    return toggleTaskBox(container, *caretByte, bytes);
}

} // namespace Tarvel::ListEditing
