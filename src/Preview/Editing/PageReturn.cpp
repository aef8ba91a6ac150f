/*
 * Works out what Return does in the page text and describes it as a Change for the caller to
 * apply. splitContainer handles a caret or selection in a title, heading or paragraph, while
 * openParagraph handles the edge of a block by comparing the source offsets of neighbouring
 * characters. At an edge both insert a view-only line, whose pending container remembers a source
 * offset but adds no bytes. Only a split in the middle of a container rewrites the source, and it
 * must then give the byte ranges of both halves as they will be after the edit.
 */
#include "Preview/Editing/PageReturn.h"

#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageTyping.h"

namespace Tarvel::PageEditing {

namespace A = PageAttribute;
using Tag = TextContainer::Kind::Tag;

namespace {

const QString lineFeed = QStringLiteral("\n");

TextContainer viewOnlyParagraph(qsizetype offset, TextContainer::Pending side)
{
    // The range is empty, so offset 40 gives {40, 40}. The side records whether the line stands
    // before or after the neighbouring block, which the offset alone cannot tell.
    TextContainer container({offset, offset}, TextContainer::Kind::of(Tag::paragraph), {}, false);
    container.pending = side;
    return container;
}

AttributedText::Attributes without(AttributedText::Attributes attributes, std::initializer_list<QString> keys)
{
    attributes.removeIf([&](const auto &pair) { return std::find(keys.begin(), keys.end(), pair.first) != keys.end(); });
    return attributes;
}

// One LF standing for a view-only container: the given attributes, the box and a
// fresh block key.
AttributedText viewOnlyLine(const AttributedText::Attributes &attributes, const BoxPointer &box)
{
    // The old container and block key have to go before the new ones are appended, or the list
    // would hold both keys twice and tie the line to its neighbour.
    AttributedText::Attributes line = without(attributes, {A::container, A::blockKey});
    line.append({A::container, std::shared_ptr<AttributeObject>(box)});
    line.append({A::blockKey, newBlockKey()});
    return AttributedText(lineFeed, line);
}

Change viewOnlyChange(qsizetype at, AttributedText inserted, qsizetype caret)
{
    // The byte range and replacement are left unset, because the source does not change.
    Change change;
    change.actionName = QStringLiteral("Typing");
    change.characters = {at, 0};
    change.text = std::move(inserted);
    change.caret = caret;
    return change;
}

// The view-only line after the line break at index, or at the end of the text after
// a line break of its own when the text does not end with one; the caret in it.
Change lineAfter(qsizetype index, const BoxPointer &line, const AttributedText &text,
                 const AttributedText::Attributes &typingAttributes)
{
    const qsizetype n = text.length();
    // The line goes in behind the break and the caret in front of its line feed. In "ab\ncd" with
    // index 2, both are at 3.
    if (index >= 0 && index < n)
        return viewOnlyChange(index + 1, viewOnlyLine(typingAttributes, line), index + 1);
    AttributedText inserted;
    // This first line feed only ends the last line and belongs to no container. For "ab" two line
    // feeds go in at 2, and the caret lands between them at 2 + 2 - 1 = 3; for "ab\n" one is
    // enough.
    if (!text.string().endsWith(u'\n'))
        inserted.append(lineFeed, without(typingAttributes, {A::container, A::blockKey}));
    inserted.append(viewOnlyLine(typingAttributes, line));
    return viewOnlyChange(n, inserted, n + inserted.length() - 1);
}

std::optional<qsizetype> offsetAt(const AttributedText &text, qsizetype index)
{
    // Lets callers probe neighbours such as caret - 2 or caret + 1 without their own bounds
    // checks. Two missing offsets compare equal.
    if (index < 0 || index >= text.length())
        return std::nullopt;
    return sourceOffsetAtCharacter(index, text);
}

} // namespace

std::optional<MarkdownBlock> blockAt(qsizetype offset, const MarkdownDocument &document)
{
    for (const MarkdownBlock &block : document.blocks()) {
        // The end counts as inside, and blocks are tried in order, so with blocks [0, 10) and [10,
        // 20) offset 10 gives the first.
        if (block.range.contains(offset) || (!block.range.isEmpty() && block.range.end == offset))
            return block;
    }
    return std::nullopt;
}

// The cases are tried in order: a pending container gets another view-only line, a caret at an
// edge gets one beside the block, and anything in between is split in the source.
ChangeResult splitContainer(const AttributedText &text, qsizetype location, qsizetype length,
                            const QByteArray &bytes, const Style &style,
                            const AttributedText::Attributes &typingAttributes)
{
    if (location < 0 || length < 0 || location + length > text.length()
        || splitsCharacter(text.string(), location, length))
        return Refusal::readOnly;
    const BoxPointer box = containerBoxFor(text, location, length);
    const auto run = box ? containerRange(box, text, location) : std::nullopt;
    if (!run)
        return Refusal::readOnly;
    const TextContainer &container = box->container();
    const Tag kind = container.kind.tag;
    if (kind != Tag::title && kind != Tag::heading && kind != Tag::paragraph)
        return Refusal::structural;

    const qsizetype runEnd = run->end();
    // There is no source text to split, so Return adds a further view-only line at the same
    // offset. After a title that line becomes a plain paragraph; a heading or paragraph keeps its
    // kind.
    if (container.pending) {
        if (length > 0)
            return Refusal::structural;
        TextContainer copy = container;
        if (kind == Tag::title) {
            copy.kind = TextContainer::Kind::of(Tag::paragraph);
            copy.isATX = false;
            copy.setPendingPrefix({});
        }
        const auto next = std::make_shared<TextContainerBox>(copy);
        // Looks are taken from the last character of the run, so the added line matches the one
        // above it.
        const AttributedText::Attributes last = runEnd > 0 ? text.attributesAt(runEnd - 1) : typingAttributes;
        return viewOnlyChange(runEnd, viewOnlyLine(last, next), runEnd);
    }

    const qsizetype start = run->location;
    qsizetype contentEnd = runEnd;
    // The line feed that closes the run is not content; a selection reaching into it fails the
    // range check below.
    if (contentEnd > start && text.string()[contentEnd - 1] == u'\n')
        --contentEnd;
    if (location < start || location + length > contentEnd)
        return Refusal::structural;
    qsizetype split = location;
    if (length == 0) {
        // A bare caret moves past blanks, since Markdown drops them at the start of a paragraph.
        // With "a  b" and the caret at 1, the split is at 3 and "b" starts the second block. An
        // atom stops the search even if it shows as a blank.
        while (split < contentEnd && (text.string()[split] == u' ' || text.string()[split] == u'\t')
               && !atomAt(text, split))
            ++split;
    }
    const qsizetype after = split + length;

    // One half would be empty here, and an empty paragraph cannot be written in Markdown. A caret
    // followed only by blanks also counts as being at the end.
    if (after >= contentEnd || location == start) {
        if (length > 0)
            return Refusal::structural;
        // Text remains, so the caret is at the start and the line opens above.
        if (after < contentEnd) {
            const auto line = std::make_shared<TextContainerBox>(
                viewOnlyParagraph(container.blockRange.start, TextContainer::Pending::before));
            const qsizetype paragraphStart = text.paragraphRange(start).first;
            // The inserted line feed pushes the text down by one, and location + 1 keeps the caret
            // in front of the same character instead of in the new line.
            return viewOnlyChange(paragraphStart, viewOnlyLine(typingAttributes, line), location + 1);
        }
        const auto line = std::make_shared<TextContainerBox>(
            viewOnlyParagraph(container.blockRange.end, TextContainer::Pending::after));
        // With a line break already there, the new line goes in behind it. Otherwise a break is
        // added first: for content ending at 5, line feeds go in at 5 and 6 and the caret is at 6.
        if (isParagraphBreak(text, contentEnd, 1))
            return viewOnlyChange(contentEnd + 1, viewOnlyLine(typingAttributes, line), contentEnd + 1);
        AttributedText inserted(lineFeed, without(typingAttributes, {A::container, A::blockKey}));
        inserted.append(viewOnlyLine(typingAttributes, line));
        return viewOnlyChange(contentEnd, inserted, contentEnd + 1);
    }

    // The ranges must nest within the source before they are used to cut it; stale ones would
    // slice the wrong bytes.
    if (container.byteRange.start < 0 || container.byteRange.end > container.blockRange.end
        || container.blockRange.end > bytes.size())
        return Refusal::structural;
    const QByteArray first =
        InlineMarkdown::fromAttributedText(text, start, split - start, container.isATX, style, false, false).toUtf8();
    const AttributedText rest = unlinkContinuation(text.substring(after, contentEnd - after), text, after);
    const QByteArray second = InlineMarkdown::fromAttributedText(rest, false, style, false, false).toUtf8();
    // Block bytes behind the text stay with the first half. Placed after the second, a setext
    // underline would turn that half into the heading.
    const QByteArray tail = bytes.mid(container.byteRange.end, container.blockRange.end - container.byteRange.end);
    const QByteArray separator = style.blockSeparator();
    const qsizetype lower = container.byteRange.start;

    Change change;
    change.actionName = QStringLiteral("Typing");
    // Starts at the text, not at the block, so a marker in front such as "# " is left alone.
    change.byteRange = {lower, container.blockRange.end};
    change.replacement = first + tail + separator + second;
    change.characters = {split, length};
    // The break looks like the character before it but belongs to neither container and does not
    // extend a link or atom.
    const AttributedText::Attributes breakAttributes =
        without(text.attributesAt(split == start ? start : split - 1), {A::atom, A::container, A::linkSource, A::link});
    change.text = AttributedText(lineFeed, breakAttributes);
    // Counted in the edited source. Splitting "# One two" into "One" and "two" with a two-byte
    // separator and no tail gives 2 + 3 + 0 + 2 = 7.
    const qsizetype secondStart = lower + first.size() + tail.size() + separator.size();
    TextContainer paragraph({secondStart, secondStart + second.size()}, TextContainer::Kind::of(Tag::paragraph), {},
                            false);
    const auto secondBox = std::make_shared<TextContainerBox>(paragraph);
    // Characters are counted after the line feed went in. With "One two" starting at 0 and split
    // at 4, the second box takes the 3 characters from 5.
    if (contentEnd > after)
        change.retag = {{{split + 1, contentEnd - after}, secondBox}};
    TextContainer updated = container;
    updated.byteRange = {lower, lower + first.size()};
    updated.blockRange = {container.blockRange.start, lower + first.size() + tail.size()};
    // The new box is listed too: its range is already in the edited source, and
    // shifting it with the boxes after the edit would move it past its bytes.
    change.updates = {{box, updated}, {secondBox, paragraph}};
    change.caret = split + 1;
    return change;
}

std::optional<Change> openParagraph(qsizetype caret, const AttributedText &text, const QByteArray &bytes,
                                    const AttributedText::Attributes &typingAttributes)
{
    const qsizetype n = text.length();
    if (caret < 0 || caret > n)
        return std::nullopt;
    const QString &characters = text.string();
    const bool atLineEnd = caret == n || characters[caret] == u'\n';
    const bool atLineStart = caret == 0 || characters[caret - 1] == u'\n';

    std::optional<TextContainer::Pending> side;
    if (atLineEnd) {
        const auto t = caret > 0 ? offsetAt(text, caret - 1) : offsetAt(text, caret);
        // If the next line has the same source offset, both lines show the same piece of source
        // and the caret is inside it, so no line opens after it.
        if (!(caret < n && offsetAt(text, caret + 1) == t))
            side = TextContainer::Pending::after;
    }
    if (!side && atLineStart && offsetAt(text, caret)) {
        // caret - 2 is the character in front of the line break above; an equal offset there means
        // the caret is between two lines of one piece of source.
        if (caret > 1 && offsetAt(text, caret - 2) == offsetAt(text, caret))
            return std::nullopt;
        side = TextContainer::Pending::before;
    }
    if (!side)
        return std::nullopt;

    // Fixed before the search below, which may flip side. This value decides where the line is
    // shown; side only tells how it relates to the block whose offset was found.
    const bool after = *side == TextContainer::Pending::after;
    qsizetype anchor = caret;
    // The character before the caret is preferred, since at a line end it belongs to the block
    // being left.
    if (after)
        anchor = caret > 0 && offsetAt(text, caret - 1) ? caret - 1 : caret;
    // Stays empty when the anchor has no source offset, and then no containers are found for it.
    AttributedText::Span run{anchor, anchor, {}};
    const auto runOffset = anchor < n ? text.object<SourceOffsetBox>(A::sourceOffset, anchor) : nullptr;
    if (runOffset)
        text.attribute(A::sourceOffset, anchor, &run);

    const MarkdownDocument document(bytes);
    QList<TextContainer> containers;
    for (const BoxPointer &box : containerBoxes(text.substring(run.start, run.length()))) {
        // Pending containers are left out because they stand for text that the source does not
        // hold.
        if (!box->held().pending)
            containers.append(box->container());
    }
    const auto sourceContainers = [&](qsizetype from, qsizetype to) {
        QList<TextContainer> found;
        for (const auto &span : text.spans(A::container)) {
            // Keeps spans that overlap the half-open range [from, to), so one that only touches it
            // does not count.
            if (span.end <= from || span.start >= to)
                continue;
            const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
            const auto box = value ? std::dynamic_pointer_cast<TextContainerBox>(*value) : nullptr;
            if (box && !box->held().pending)
                found.append(box->container());
        }
        return found;
    };

    std::optional<qsizetype> offset;
    if (after) {
        // The last container in the run is the one nearest the new line. If none leads to a block,
        // the run's own source offset is tried.
        if (!containers.isEmpty())
            if (const auto block = blockAt(containers.last().byteRange.start, document))
                offset = block->range.end;
        if (!offset && runOffset)
            if (const auto block = blockAt(runOffset->offset, document))
                offset = block->range.end;
        if (!offset) {
            // With no block at the caret, the next one below serves as reference, so the line
            // counts as standing before it.
            const QList<TextContainer> later = sourceContainers(run.end, n);
            if (!later.isEmpty())
                if (const auto block = blockAt(later.first().byteRange.start, document)) {
                    offset = block->range.start;
                    side = TextContainer::Pending::before;
                }
        }
        if (!offset) {
            // Last resort: the end of the source without its trailing line breaks, so "a\n\n"
            // gives 1.
            qsizetype end = bytes.size();
            while (end > 0 && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
                --end;
            offset = end;
        }
    } else {
        // Mirrors the search above with the first container and the start of its block. The
        // fallback is the nearest container further up, whose block the line then follows.
        if (!containers.isEmpty())
            if (const auto block = blockAt(containers.first().byteRange.start, document))
                offset = block->range.start;
        if (!offset && runOffset)
            if (const auto block = blockAt(runOffset->offset, document))
                offset = block->range.start;
        if (!offset) {
            const QList<TextContainer> earlier = sourceContainers(0, run.start);
            if (!earlier.isEmpty())
                if (const auto block = blockAt(earlier.last().byteRange.start, document)) {
                    offset = block->range.end;
                    side = TextContainer::Pending::after;
                }
        }
        // A document without blocks takes the line at offset 0.
        if (!offset)
            offset = document.blocks().isEmpty() ? 0 : document.blocks().first().range.start;
    }

    const auto line = std::make_shared<TextContainerBox>(viewOnlyParagraph(*offset, *side));
    // As in splitContainer, the caret stays in front of the old text rather than moving into the
    // opened line.
    if (!after)
        return viewOnlyChange(caret, viewOnlyLine(typingAttributes, line), caret + 1);
    return lineAfter(caret, line, text, typingAttributes);
}

// Uses the given offset as it stands, without looking for a block. An index outside the text puts
// the line at the end.
Change openParagraphAt(qsizetype index, qsizetype offset, const AttributedText &text,
                       const AttributedText::Attributes &typingAttributes)
{
    const auto line = std::make_shared<TextContainerBox>(viewOnlyParagraph(offset, TextContainer::Pending::after));
    return lineAfter(index, line, text, typingAttributes);
}

} // namespace Tarvel::PageEditing
