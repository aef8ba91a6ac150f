/*
 * Turns a deletion, or typing over a selection, that reaches across blocks into one replacement of
 * a byte range in the Markdown source. The first and last selected characters are mapped to source
 * blocks, and each edge becomes an End: text that keeps a part of its container, code cut at a
 * byte, or a whole block. The pair of edge kinds then decides what is written between the two
 * bytes and where the caret goes. Selection positions count characters of the shown text while the
 * result counts source bytes, so text and bytes must describe the same page state. When the two
 * cannot be matched, no edit is returned.
 */
#include "Preview/Editing/BlockDeletion.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/UnicodeText.h"
#include "Preview/Editing/CodeEditing.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Editing/PageTyping.h"
#include "Platform/Utf8Length.h"

#include <algorithm>

namespace Tarvel::PageEditing {

using ContainerTag = TextContainer::Kind::Tag;
using BlockTag = MarkdownBlock::Kind::Tag;

namespace {

qsizetype contentEnd(const AttributedText &text, const CharacterRange &run)
{
    // Leaves out the newline that closes the run. The length is tested first so that an empty run
    // at 0 never reads the character before the text.
    return run.end() - (run.length > 0 && text.string()[run.end() - 1] == u'\n' ? 1 : 0);
}

bool isSingleLine(const TextContainer &container)
{
    return container.kind.tag == ContainerTag::title || container.kind.tag == ContainerTag::heading;
}

QByteArray markdownOf(const AttributedText &text, const TextContainer &container, const Style &style)
{
    // The container decides the form of the Markdown, so text brought in from another container
    // takes on the form of the one passed here.
    return InlineMarkdown::fromAttributedText(text, container.isATX, style, isSingleLine(container), false).toUtf8();
}

// The source byte of a character position inside a code container's run: one source
// line per shown line, each past the container's line prefix as far as it matches.
std::optional<qsizetype> codeByte(const AttributedText &text, const TextContainer &container, qsizetype runStart,
                                  qsizetype position, const QByteArray &bytes)
{
    const QString shown = text.string().mid(runStart, std::max<qsizetype>(position - runStart, 0));
    // Each newline before the position means one step to the next source line, and the unfinished
    // last line adds its UTF-8 length. With "ab\ncé" shown, no prefix and a container start of 10,
    // the second line starts at 13 and the position after "é" is byte 16.
    const QList<QStringView> lines = QStringView(shown).split(u'\n');
    const QByteArray prefix = container.continuationPrefix.toUtf8();
    qsizetype byte = container.byteRange.start;
    for (qsizetype i = 1; i < lines.size(); ++i)
        byte = CodeEditing::nextLineContentStart(byte, bytes, prefix);
    byte += utf8Length(lines.last());
    // A byte outside the page means that the shown text and the source do not line up, so the edge
    // is given up rather than clamped.
    if (byte < 0 || byte > bytes.size())
        return std::nullopt;
    return byte;
}

// What the edge's code container and block are; none when either is missing.
struct CodeEdge
{
    CharacterRange run;
    MarkdownBlock block;
};

std::optional<CodeEdge> codeEdge(const BoxPointer &box, const AttributedText &text, qsizetype index,
                                 const MarkdownDocument &document)
{
    const std::optional<CharacterRange> run = containerRange(box, text, index);
    if (!run)
        return std::nullopt;
    std::optional<MarkdownBlock> block = CodeEditing::innermostCodeBlock(box->container(), document);
    if (!block)
        return std::nullopt;
    return CodeEdge{*run, std::move(*block)};
}

// The start edge; none fails the whole edit.
std::optional<End> startEnd(const AttributedText &text, qsizetype location, qsizetype length,
                            const MarkdownBlock &first, const MarkdownBlock &last, const QByteArray &bytes,
                            const MarkdownDocument &document)
{
    const BoxPointer box = boxAt(text, location);
    if (box && !box->held().pending) {
        const TextContainer &container = box->container();
        switch (container.kind.tag) {
        // A table cell is not cut in part: the edge takes the whole block that the selection
        // starts in.
        case ContainerTag::cell: return End::makeWhole(first);
        case ContainerTag::code: {
            const std::optional<CodeEdge> edge = codeEdge(box, text, location, document);
            if (!edge)
                return std::nullopt;
            // A selection from the first code character into a later block removes this block with
            // its fences. If it ends in the same block, the edge stays a cut inside the code.
            if (location <= edge->run.location && last.range.start > first.range.start)
                return End::makeWhole(first);
            // Held between the run's start and its content end, so the cut never lies past the
            // run's closing newline.
            const qsizetype position =
                std::min(contentEnd(text, edge->run), std::max(location, edge->run.location));
            const std::optional<qsizetype> byte = codeByte(text, container, edge->run.location, position, bytes);
            if (!byte)
                return std::nullopt;
            return End::makeCode(box, *byte, edge->block);
        }
        default: {
            const std::optional<CharacterRange> run = containerRange(box, text, location);
            if (!run)
                return std::nullopt;
            // What stays is the text from the run's start up to the selection: a run at 20 with
            // the selection at 25 keeps {20, 5}.
            return End::makeText(box, {run->location, std::max<qsizetype>(location - run->location, 0)});
        }
        }
    }
    // An attachment, a marker or a view-only line: the code block that the selection
    // ends in keeps its content when the selection starts at its fence.
    const qsizetype after = location + length;
    // The selection's own start has no usable container here, so the first character after the
    // selection is checked for code. If it is code, the cut begins at the first content byte and
    // the opening fence stays before it.
    if (first.kind.tag == BlockTag::fencedCode && last.range.start == first.range.start && after < text.length()) {
        const BoxPointer code = boxAt(text, after);
        if (code && code->held().kind.tag == ContainerTag::code) {
            if (const std::optional<CodeEdge> edge = codeEdge(code, text, after, document))
                return End::makeCode(code, code->byteRange().start, edge->block);
        }
    }
    return End::makeWhole(first);
}

// The end edge; none fails the whole edit.
std::optional<End> endEnd(const AttributedText &text, qsizetype location, qsizetype length,
                          const MarkdownBlock &first, const MarkdownBlock &last, const QByteArray &bytes,
                          const MarkdownDocument &document)
{
    // The last selected character is used, not the one after it, so a selection that ends with a
    // block's newline still ends in that block.
    const qsizetype index = location + length - 1;
    const qsizetype selectionEnd = location + length;
    const BoxPointer box = boxAt(text, index);
    if (!box || box->held().pending || box->held().kind.tag == ContainerTag::cell)
        return End::makeWhole(last);
    if (box->held().kind.tag == ContainerTag::code) {
        const std::optional<CodeEdge> edge = codeEdge(box, text, index, document);
        if (!edge)
            return std::nullopt;
        const qsizetype end = contentEnd(text, edge->run);
        // Coming from an earlier block and covering all the code, the selection takes the closing
        // fence too. A shorter one keeps the rest of the code, which needs a fence written before
        // it again.
        if (first.range.start < last.range.start && selectionEnd >= end)
            return End::makeWhole(last);
        const std::optional<qsizetype> byte = codeByte(text, box->container(), edge->run.location,
                                                       std::min(end, std::max(selectionEnd, edge->run.location)),
                                                       bytes);
        if (!byte)
            return std::nullopt;
        return End::makeCode(box, *byte, edge->block);
    }
    const std::optional<CharacterRange> run = containerRange(box, text, index);
    if (!run)
        return std::nullopt;
    // The kept text runs from the selection's end to the run's content end. If the selection also
    // covers the closing newline the difference is -1, which becomes an empty length.
    const qsizetype keptStart = std::max(selectionEnd, run->location);
    return End::makeText(box, {keptStart, std::max<qsizetype>(contentEnd(text, *run) - keptStart, 0)});
}

qsizetype startByteOf(const End &end)
{
    switch (end.tag) {
    // A text edge gives the start of the container's text, not the cut itself, because the kept
    // part is turned into Markdown again and written back.
    case End::Tag::text: return end.box->byteRange().start;
    case End::Tag::code: return end.byte;
    case End::Tag::whole: return end.block.range.start;
    }
    return 0;
}

qsizetype endByteOf(const End &end)
{
    switch (end.tag) {
    // For the same reason the range reaches to the end of this container's text; its kept rest is
    // written anew.
    case End::Tag::text: return end.box->byteRange().end;
    case End::Tag::code: return end.byte;
    case End::Tag::whole: return end.block.range.end;
    }
    return 0;
}

// What comes before the end container's text on its line (a quote's or item's
// markers) or in its block (a heading's "#" marks), leading blanks removed.
QByteArray endPrefix(const TextContainer &container, const QByteArray &bytes)
{
    const qsizetype textStart = std::clamp<qsizetype>(container.byteRange.start, 0, bytes.size());
    qsizetype from = textStart;
    // Goes back to the start of the source line, which collects the markers before the text, such
    // as "> - " in "> - item".
    while (from > 0 && bytes[from - 1] != '\n' && bytes[from - 1] != '\r')
        --from;
    // Containers that are not nested take the prefix from their block's start instead: with "##
    // Title" the text starts at 3 and the block at 0, giving "## ".
    if (container.kind.tag != ContainerTag::nested && container.blockRange.start < textStart)
        from = std::max<qsizetype>(container.blockRange.start, 0);
    // Indentation before the markers is dropped, so "  > text" gives "> ".
    while (from < textStart && (bytes[from] == ' ' || bytes[from] == '\t'))
        ++from;
    return bytes.mid(from, textStart - from);
}

// The opening fence line of the code block that the end edge lies in.
QByteArray codeHead(const End &end, const QByteArray &bytes)
{
    const qsizetype from = std::clamp<qsizetype>(end.block.range.start, 0, bytes.size());
    // Reaches up to the first content byte, so the line break after the fence is included and code
    // can follow directly.
    const qsizetype to = std::clamp<qsizetype>(end.box->byteRange().start, from, bytes.size());
    return bytes.mid(from, to - from);
}

QByteArray joined(const QList<QByteArray> &parts, const QByteArray &separator)
{
    QByteArray result;
    for (const QByteArray &part : parts) {
        // The separator depends on what has been gathered so far, so empty parts at the front
        // bring none.
        if (!result.isEmpty())
            result += separator;
        result += part;
    }
    return result;
}

} // namespace

End End::makeText(BoxPointer box, CharacterRange kept)
{
    End end;
    end.tag = Tag::text;
    end.box = std::move(box);
    end.kept = kept;
    return end;
}

End End::makeCode(BoxPointer box, qsizetype byte, MarkdownBlock block)
{
    End end;
    end.tag = Tag::code;
    end.box = std::move(box);
    end.byte = byte;
    end.block = std::move(block);
    return end;
}

// No tag is set here, so a newly made End has to be tagged whole already.
End End::makeWhole(MarkdownBlock block)
{
    End end;
    end.block = std::move(block);
    return end;
}

// This is the signature that GoogleTest looks for when it prints a value in a failed assertion.
void PrintTo(const End &end, std::ostream *out)
{
    switch (end.tag) {
    case End::Tag::text: *out << "text kept {" << end.kept.location << ", " << end.kept.length << '}'; break;
    case End::Tag::code: *out << "code at " << end.byte << " in " << end.block.range; break;
    case End::Tag::whole: *out << "whole " << end.block.range; break;
    }
}

std::optional<MarkdownBlock> blockAtCharacter(const AttributedText &text, qsizetype index,
                                              const MarkdownDocument &document)
{
    const std::optional<qint64> offset = sourceOffsetAtCharacter(index, text);
    if (!offset)
        return std::nullopt;
    const MarkdownBlock *before = nullptr;
    for (const MarkdownBlock &block : document.blocks()) {
        // A block that starts exactly at the offset wins at once. Otherwise the last one seen that
        // starts before it is taken; ends are not compared, so an offset in the gap after a block
        // still gives that block.
        if (block.range.start == *offset)
            return block;
        if (block.range.start < *offset)
            before = &block;
    }
    if (!before)
        return std::nullopt;
    return *before;
}

std::optional<ListEditing::Edit> deleteAcrossBlocks(const AttributedText &text, qsizetype location, qsizetype length,
                                                    const QString &replacement, const QByteArray &bytes,
                                                    const Style &style)
{
    // Bounds come first because the code below reads the text at both edges. A replacement with a
    // line break is not handled here.
    if (length <= 0 || location < 0 || location + length > text.length() || holdsLineBreak(replacement)
        || splitsCharacter(text.string(), location, length, replacement))
        return std::nullopt;
    const QStringView selected = QStringView(text.string()).mid(location, length);
    // A selection of line breaks alone holds no text to delete, so it is turned down.
    if (std::all_of(selected.begin(), selected.end(), UnicodeText::isLineBreak))
        return std::nullopt;

    const MarkdownDocument document(bytes);
    const std::optional<MarkdownBlock> first = blockAtCharacter(text, location, document);
    const std::optional<MarkdownBlock> last = blockAtCharacter(text, location + length - 1, document);
    // A last block before the first one, or one past the page's end, shows that text and source
    // disagree.
    if (!first || !last || last->range.start < first->range.start || last->range.end > bytes.size())
        return std::nullopt;

    // Both edges are found from the unchanged selection and settled afterwards. An end edge that
    // keeps no text and reaches its block's end becomes a whole block, except when typed text
    // follows a whole start: that text still needs the end container to go into.
    std::optional<End> start = startEnd(text, location, length, *first, *last, bytes, document);
    std::optional<End> end = endEnd(text, location, length, *first, *last, bytes, document);
    if (!start || !end)
        return std::nullopt;

    // Settling the edges.
    if (end->tag == End::Tag::text && end->kept.length == 0
        && end->box->byteRange().end >= last->range.end
        && !(start->tag == End::Tag::whole && !replacement.isEmpty()))
        end = End::makeWhole(*last);
    // A start container left empty is removed as a whole block, so that no bare heading or
    // paragraph remains. It stays when something is typed, when the end edge brings text to join,
    // or when the character before the selection maps to the block's own start, since part of the
    // block then stands before the selection.
    if (start->tag == End::Tag::text && replacement.isEmpty() && start->kept.length == 0
        && end->tag != End::Tag::text
        && (location == 0 || sourceOffsetAtCharacter(location - 1, text) != std::optional<qint64>(first->range.start)))
        start = End::makeWhole(*first);
    // Both edges in one container mean an edit inside it, not across blocks, so none is made here.
    if (start->tag == end->tag && start->tag != End::Tag::whole && start->box == end->box)
        return std::nullopt;

    qsizetype startByte = startByteOf(*start);
    qsizetype endByte = endByteOf(*end);
    // Keeps the length of the replaced range from being negative and the range inside the page.
    if (endByte < startByte || endByte > bytes.size() || startByte < 0)
        return std::nullopt;

    const QByteArray lineEnding = style.lineEnding.toUtf8();
    const QByteArray separator = style.blockSeparator();
    // The blocks picked from the bytes about to be deleted must survive the edit. They are joined
    // once, and the branches below choose their place.
    const QList<QByteArray> definitions = keptBlocks(bytes.mid(startByte, endByte - startByte));
    const QByteArray kept = joined(definitions, separator);
    // The kept definitions after what was written, never inside the code block that
    // the end edge opens.
    const auto withDefinitions = [&](QByteArray written) {
        return kept.isEmpty() ? written : written + separator + kept;
    };
    const auto definitionsThenHead = [&](const QByteArray &head) {
        return kept.isEmpty() ? head : kept + separator + head;
    };

    QByteArray out;
    // A position in the new page: startByte plus the length of what is written before the caret.
    qsizetype caret = startByte;
    switch (start->tag) {
    case End::Tag::text: {
        const TextContainer &container = start->box->container();
        AttributedText written = text.substring(start->kept.location, start->kept.length);
        written.append(AttributedText(replacement, typingAttributes(text, location)));
        // Measured before the end text is added, because markers and multi-byte characters make
        // the Markdown length differ from the character count. With startByte 10, a kept "Hello "
        // and a typed "x", the caret is at 17.
        caret = startByte + markdownOf(written, container, style).size();
        if (end->tag == End::Tag::text)
            written.append(text.substring(end->kept.location, end->kept.length));
        // Both kept parts are written as one text in the start container, so a paragraph's rest
        // joined to a heading becomes part of the heading and the end container's markers
        // disappear.
        out = markdownOf(written, container, style);
        const bool continues = container.kind.tag == ContainerTag::title || container.kind.tag == ContainerTag::heading
            || container.kind.tag == ContainerTag::paragraph;
        // Source between the container's text and its block's end is lost when the cut reaches
        // past the block, so it is written again. With a cut that ends earlier it is still in the
        // page, and a copy would double it.
        if (continues && container.byteRange.end < container.blockRange.end && endByte >= container.blockRange.end)
            out += bytes.mid(container.byteRange.end, container.blockRange.end - container.byteRange.end);
        // The rest of the code stays in the page from endByte on, so its opening fence has to be
        // the last thing written.
        if (end->tag == End::Tag::code)
            out += separator + definitionsThenHead(codeHead(*end, bytes));
        else
            out = withDefinitions(out);
        break;
    }
    case End::Tag::code: {
        const qsizetype blockEnd = std::min<qsizetype>(start->block.range.end, bytes.size());
        // The tail is the source after the code's content up to the block's end. It lies inside
        // the replaced range and is written back so that the code before the cut stays closed.
        const qsizetype tailStart = std::min(start->box->byteRange().end, blockEnd);
        QByteArray tail = bytes.mid(tailStart, std::max<qsizetype>(blockEnd - tailStart, 0));
        // When the cut begins a line, a break at the front of the tail would leave an empty code
        // line. In "```\na\nb\n```" cut before "b", a tail of "\n```" becomes "```", directly
        // after the line "a".
        if (replacement.isEmpty() && startByte > 0 && bytes[startByte - 1] == '\n') {
            // CR before LF, so a "\r\n" goes as one break and a following break stays.
            if (tail.startsWith('\r'))
                tail.remove(0, 1);
            if (tail.startsWith('\n'))
                tail.remove(0, 1);
        }
        const QByteArray typed = replacement.toUtf8();
        out = typed + tail;
        caret = startByte + typed.size();
        if (end->tag == End::Tag::code) {
            out += separator + definitionsThenHead(codeHead(*end, bytes));
        } else if (end->tag == End::Tag::text) {
            const AttributedText rest = text.substring(end->kept.location, end->kept.length);
            // Text cannot join the code, so it becomes a block of its own after the fence, with
            // its markers put back in front.
            out = withDefinitions(out + separator + endPrefix(end->box->container(), bytes)
                                  + markdownOf(rest, end->box->container(), style));
        } else {
            out = withDefinitions(out);
        }
        break;
    }
    case End::Tag::whole: {
        if (end->tag == End::Tag::code) {
            // Typed text follows the fence directly and so becomes the beginning of the code that
            // remains; the caret stands right after it.
            out = definitionsThenHead(codeHead(*end, bytes)) + replacement.toUtf8();
            caret = startByte + out.size();
        } else if (end->tag == End::Tag::text) {
            const TextContainer &container = end->box->container();
            const QByteArray prefix = endPrefix(container, bytes);
            AttributedText written(replacement, typingAttributes(text, end->kept.location));
            // The typed part is measured alone before the rest is appended, as the caret goes
            // between the two, after the end container's prefix.
            const qsizetype typedLength = markdownOf(written, container, style).size();
            written.append(text.substring(end->kept.location, end->kept.length));
            // Here the end container survives, so typed text takes its form: typing before the
            // rest of a quote stays in the quote.
            out = withDefinitions(prefix + markdownOf(written, container, style));
            caret = startByte + prefix.size() + typedLength;
        } else {
            // Typed text takes the place of the deleted blocks as a paragraph of its
            // own; kept definitions stand as blocks of their own too.
            QList<QByteArray> blocks;
            QByteArray typed;
            if (!replacement.isEmpty()) {
                typed = InlineMarkdown::fromAttributedText(
                            AttributedText(replacement, typingAttributes(text, location)), false, style, false, false)
                            .toUtf8();
                blocks.append(typed);
            }
            if (!kept.isEmpty())
                blocks.append(kept);
            // Breaks after the deleted blocks are swallowed too, so the spacing depends on what is
            // written below and not on what stood there.
            while (endByte < bytes.size() && (bytes[endByte] == '\r' || bytes[endByte] == '\n'))
                ++endByte;
            if (endByte >= bytes.size()) {
                // Nothing follows, so the breaks before the cut go as well. Deleting B from
                // "A\n\nB\n" widens the range from 3..4 to 1..5, and one line ending is written:
                // "A\n", with the caret after "A".
                while (startByte > 0 && (bytes[startByte - 1] == '\r' || bytes[startByte - 1] == '\n'))
                    --startByte;
                const bool textBefore = startByte > 0;
                if (blocks.isEmpty()) {
                    // With no text before either, the page becomes empty instead of holding a lone
                    // line break.
                    out = textBefore ? lineEnding : QByteArray();
                    caret = startByte;
                } else {
                    const QByteArray lead = textBefore ? separator : QByteArray();
                    out = lead + joined(blocks, separator) + lineEnding;
                    // Typed text is first in the list, so kept definitions after it do not move
                    // the caret.
                    caret = startByte + lead.size() + typed.size();
                }
            } else {
                // Breaks before the cut stay here, so a separator is needed only after new blocks.
                // Deleting B from "A\n\nB\n\nC" writes nothing and leaves "A\n\nC".
                out = blocks.isEmpty() ? QByteArray() : joined(blocks, separator) + separator;
                caret = startByte + typed.size();
            }
        }
        break;
    }
    }

    QByteArray result = bytes;
    result.replace(startByte, endByte - startByte, out);
    // An edit that leaves the page as it was is reported as none, so callers never get one without
    // a change.
    if (result == bytes)
        return std::nullopt;
    ListEditing::Edit edit;
    edit.bytes = std::move(result);
    edit.caret = std::clamp<qsizetype>(caret, 0, edit.bytes.size());
    edit.actionName = replacement.isEmpty() ? QStringLiteral("Delete") : QStringLiteral("Typing");
    return edit;
}

} // namespace Tarvel::PageEditing
