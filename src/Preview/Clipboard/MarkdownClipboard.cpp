/*
 * Turns a selection into Markdown and pasted Markdown into an edit of the page's bytes. Copying
 * maps the selection's ends to containers or top-level blocks, takes the source between them and
 * writes only partly selected ends anew. Pasting first removes the selected bytes, then inserts
 * inline text in place, splits a paragraph or heading around blocks, or falls back to a position
 * between blocks. Both work on character indexes of the shown text and byte offsets of the source,
 * which must describe the same state of the page.
 */
#include "Preview/Clipboard/MarkdownClipboard.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/UnicodeText.h"
#include "Preview/Clipboard/ClipboardFormats.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/PageText/PageText.h"

namespace Tarvel::MarkdownClipboard {

using PageEditing::CharacterRange;

QByteArray encode(const Copied &copied)
{
    return (QStringLiteral("{\"markdown\":") + ClipboardFormats::jsonString(copied.markdown) + QStringLiteral(",\"isBlocks\":")
            + (copied.isBlocks ? QLatin1String("true") : QLatin1String("false")) + u'}')
        .toUtf8();
}

std::optional<Copied> decode(const QByteArray &bytes)
{
    const auto object = ClipboardFormats::readObject(bytes);
    if (!object)
        return std::nullopt;
    const auto markdown = ClipboardFormats::stringMember(*object, QStringLiteral("markdown"));
    const QJsonValue isBlocks = object->value(QStringLiteral("isBlocks"));
    // toBool() would read a wrong type as false and pass blocks off as inline text, so such a
    // record is refused.
    if (!markdown || !isBlocks.isBool())
        return std::nullopt;
    return Copied{*markdown, isBlocks.toBool()};
}

namespace {

QString trimmedOfLineBreaks(QString text)
{
    qsizetype start = 0;
    while (start < text.size() && UnicodeText::isLineBreak(text.at(start)))
        ++start;
    qsizetype end = text.size();
    while (end > start && UnicodeText::isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QByteArray withoutTrailingBreaks(const QByteArray &bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && (bytes.at(end - 1) == '\n' || bytes.at(end - 1) == '\r'))
        --end;
    return bytes.left(end);
}

// A text container that stands in the source (pending ones do not count), with its
// character range without a closing "\n".
struct Held
{
    BoxPointer box;
    CharacterRange characters;
};

std::optional<Held> containerAt(const AttributedText &text, qsizetype index)
{
    BoxPointer box = PageEditing::containerBoxFor(text, index, 0);
    if (!box || box->held().pending)
        return std::nullopt;
    auto range = PageEditing::containerRange(box, text, index);
    if (!range)
        return std::nullopt;
    // A closing break is not part of the container's content. Dropping it lets callers compare a
    // selection's end with the container's end directly.
    if (range->length > 0 && text.string().at(range->end() - 1) == u'\n')
        --range->length;
    return Held{box, *range};
}

bool isCode(const Held &held)
{
    return held.box->held().kind.tag == TextContainer::Kind::Tag::code;
}

QString containerText(const AttributedText &text, const Held &held, qsizetype start, qsizetype length,
                      const PageEditing::Style &style)
{
    if (isCode(held))
        return text.string().mid(start, length);
    return InlineMarkdown::fromAttributedText(text, start, length, held.box->held().isATX, style, false,
                                              held.box->held().kind.tag == TextContainer::Kind::Tag::cell);
}

// The top-level block that starts at the character's source offset, else the last
// one starting before it.
std::optional<ByteRange> blockAt(const AttributedText &text, qsizetype index, const MarkdownDocument &document)
{
    const auto offset = sourceOffsetAtCharacter(index, text);
    if (!offset)
        return std::nullopt;
    std::optional<ByteRange> found;
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.range.start == *offset)
            return block.range;
        if (block.range.start <= *offset)
            found = block.range;
    }
    return found;
}

qsizetype lineStart(qsizetype offset, const QByteArray &bytes)
{
    // Reads the byte before offset, so offset must not exceed the size of bytes; the caller clamps
    // it.
    while (offset > 0 && bytes.at(offset - 1) != '\n' && bytes.at(offset - 1) != '\r')
        --offset;
    return offset;
}

// The source offset of a character index of box's run; the run's end (and beyond)
// counts as the end of its bytes.
std::optional<qint64> offsetInContainer(const BoxPointer &box, qsizetype index, const PageEditing::Style &style,
                                        const AttributedText &text)
{
    // The box is compared as well as the bounds, because at the run's end the character at index
    // belongs to something else and would map to the wrong bytes.
    if (index < text.length() && PageEditing::boxAt(text, index) == box)
        return sourceOffsetForCharacterIndex(index, style, text);
    const auto range = PageEditing::containerRange(box, text, index);
    if (!range || index < range->location)
        return std::nullopt;
    return box->byteRange().end;
}

} // namespace

std::optional<Copied> selectionMarkdown(const AttributedText &text, const QByteArray &bytes,
                                        const PageEditing::Style &style, CharacterRange range)
{
    qsizetype a = range.location;
    qsizetype e = range.end();
    const QString &string = text.string();
    if (range.length < 1 || a < 0 || string.size() < e)
        return std::nullopt;
    // A selection that leaves out just the last character still counts as the whole text: with 10
    // characters, both 0–9 and 0–10 copy the full source, including markup that the view does not
    // show.
    if (a == 0 && e >= string.size() - 1)
        return Copied{QString::fromUtf8(withoutTrailingBreaks(bytes)), true};
    // Breaks at the edges would place the ends in neighbouring containers, so both ends move
    // inwards to real content before the containers are looked up.
    while (a < e && string.at(a) == u'\n')
        ++a;
    while (e > a && string.at(e - 1) == u'\n')
        --e;
    if (e == a)
        return std::nullopt;
    const qsizetype l = e - 1;

    const auto start = containerAt(text, a);
    const auto end = containerAt(text, l);
    // Both ends in one container give inline text without block markup. Code is the exception:
    // once it spans lines it counts as blocks, so that a paste keeps it apart from the surrounding
    // text.
    if (start && end && start->box == end->box && e <= start->characters.end()) {
        const QString selected = containerText(text, *start, a, e - a, style);
        if (isCode(*start))
            return Copied{selected, selected.contains(u'\n')};
        return Copied{selected, false};
    }

    const MarkdownDocument document(bytes, true);
    QString head;
    qsizetype h = 0;
    if (start) {
        const ByteRange bytesOfStart = start->box->byteRange();
        // A partly selected start is written anew and the copied source begins after its bytes.
        // Take paragraphs "alpha" (bytes 0–5) and "beta" (7–11), selected from "pha" to "be": head
        // is "pha", h is 5, c is 7 and tail is "be", which joins to "pha\n\nbe".
        if (start->characters.location < a) {
            head = containerText(text, *start, a, start->characters.end() - a, style);
            h = bytesOfStart.end;
        } else {
            // A container selected from its first character is copied from the start of its line,
            // so that a list marker or heading prefix before its bytes comes along.
            h = lineStart(std::min<qsizetype>(bytesOfStart.start, bytes.size()), bytes);
        }
    } else {
        // No container here, as with an attachment: the whole block that holds the character is
        // taken, found through its source offset.
        const auto block = blockAt(text, a, document);
        if (!block)
            return std::nullopt;
        h = block->start;
    }
    QString tail;
    qsizetype c = 0;
    if (end) {
        const ByteRange bytesOfEnd = end->box->byteRange();
        if (e < end->characters.end()) {
            tail = containerText(text, *end, end->characters.location, e - end->characters.location, style);
            // Source is copied up to the container's first byte, so a prefix standing before it is
            // kept ahead of tail.
            c = bytesOfEnd.start;
        } else {
            c = bytesOfEnd.end;
            // For code the end of the enclosing block's content is used instead of the
            // container's, so that what follows the code inside the block, such as a closing
            // fence, is included. Without a matching block the container's end stands.
            if (isCode(*end)) {
                if (const auto block = blockAt(text, l, document))
                    c = contentEnd(*block, bytes);
            }
        }
    } else {
        const auto block = blockAt(text, l, document);
        if (!block)
            return std::nullopt;
        c = contentEnd(*block, bytes);
    }
    // The ends are found independently, so they can cross or lie beyond bytes that do not match
    // the text; slicing them would copy the wrong source.
    if (c < h || c > bytes.size())
        return std::nullopt;
    const QString joined = trimmedOfLineBreaks(head + QString::fromUtf8(bytes.mid(h, c - h)) + tail);
    if (joined.isEmpty())
        return std::nullopt;
    return Copied{joined, true};
}

std::optional<Copied> pastedText(const std::optional<QByteArray> &record, const QString &plainText)
{
    if (record) {
        // A record that cannot be decoded is not an error: the plain text is tried next.
        if (auto copied = decode(*record))
            return copied;
    }
    if (plainText.contains(u'\n') || plainText.contains(u'\r')) {
        QString text = plainText;
        // Only pairs are unified here. A lone CR stays until paste() converts block text to the
        // page's line ending.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return Copied{text, true};
    }
    return std::nullopt;
}

std::optional<ListEditing::Edit> paste(const Copied &copied, const PasteTarget &target)
{
    if (!target.text)
        return std::nullopt;
    const AttributedText &text = *target.text;
    const CharacterRange selection = target.selection;
    const BoxPointer box = PageEditing::containerBoxFor(text, selection.location, 0);
    // Markdown put into code would become literal text, so this paste is left to the caller.
    if (box && box->held().kind.tag == TextContainer::Kind::Tag::code)
        return std::nullopt;
    const QString trimmed = trimmedOfLineBreaks(copied.markdown);
    if (trimmed.isEmpty())
        return std::nullopt;

    // The selection's bytes, when it lies in one container that stands in the source.
    std::optional<ByteRange> selected;
    const bool held = box && !box->held().pending;
    if (held) {
        const auto s = offsetInContainer(box, selection.location, target.style, text);
        const auto se = offsetInContainer(box, selection.end(), target.style, text);
        // The selection's end may be the index just after the container, where the lookup can
        // answer another box; the last selected character then decides. A collapsed selection
        // needs no such test.
        const bool sameContainer =
            selection.length == 0 || PageEditing::containerBoxFor(text, selection.end(), 0) == box
            || PageEditing::boxAt(text, selection.end() - 1) == box;
        if (s && se && *se >= *s && sameContainer && *se <= target.bytes.size())
            selected = ByteRange{qsizetype(*s), qsizetype(*se)};
    }
    // A selection that cannot be mapped to bytes cannot be removed, and inserting beside it would
    // not replace it. A bare caret may go on.
    if (!selected && selection.length > 0)
        return std::nullopt;
    // Offsets at or before selected->start hold in both versions of the bytes; later ones shift
    // down by selected->size().
    const QByteArray without =
        selected ? QByteArray(target.bytes).remove(selected->start, selected->size()) : target.bytes;

    ListEditing::Edit edit;
    edit.actionName = QStringLiteral("Paste");
    // Inline text replaces the selection directly: "bye" over bytes 4–6 of "say hi now" gives "say
    // bye now" with the caret at 7. Inline text without a mapped position falls through and is
    // treated as a block.
    if (!copied.isBlocks && selected) {
        const QByteArray inserted = trimmed.toUtf8();
        edit.bytes = QByteArray(without).insert(selected->start, inserted);
        edit.caret = selected->start + inserted.size();
        return edit;
    }

    const QString lineEnding = target.style.lineEnding;
    const QByteArray blocks = ClipboardFormats::pageLineBreaks(trimmed, lineEnding).toUtf8();
    const QByteArray separator = (lineEnding + lineEnding).toUtf8();
    const auto insertBlockAt = [&](qsizetype offset, const QByteArray &into) {
        ListEditing::Edit placed = AttachmentInsertion::insertBlock(blocks, offset, into, lineEnding, edit.actionName);
        // Moves the caret on by the length of the pasted bytes, which exclude any separators that
        // insertBlock adds.
        placed.caret += blocks.size();
        return placed;
    };

    if (held && selected) {
        const ByteRange containerBytes = box->byteRange();
        // Parsed after the removal, because that may change or remove the block around the
        // container. If the whole paragraph was selected, holding can stay null and the block goes
        // in by insertion offset.
        const MarkdownDocument document(without, true);
        const MarkdownBlock *holding = nullptr;
        for (const MarkdownBlock &block : document.blocks()) {
            if (block.range.start <= containerBytes.start && containerBytes.start < block.range.end) {
                holding = &block;
                break;
            }
        }
        // Only paragraphs and headings are split. In a list or table, a blank line and foreign
        // blocks in the middle would break the structure.
        const bool splittable = holding
                             && (holding->kind.is(MarkdownBlock::Kind::Tag::paragraph)
                                 || holding->kind.is(MarkdownBlock::Kind::Tag::heading));
        const qsizetype s = selected->start;
        // At the container's start nothing is split off. The blocks go ahead of holding's own
        // start, not the caret, so that a heading keeps its "#" prefix.
        if (splittable && s <= containerBytes.start) {
            edit.bytes = QByteArray(without).insert(holding->range.start, blocks + separator);
            edit.caret = holding->range.start + blocks.size();
            return edit;
        }
        // The right side is the container's end after the removal. A caret at 5 in "alphabeta"
        // with "X" pasted and LF endings gives "alpha\n\nX\n\nbeta" and a caret at 5 + 2 + 1 = 8.
        // A caret at the very end is not a split and goes on to the block insertion below.
        if (splittable && s < containerBytes.end - selected->size()) {
            edit.bytes = QByteArray(without).insert(s, separator + blocks + separator);
            edit.caret = s + separator.size() + blocks.size();
            return edit;
        }
        return insertBlockAt(AttachmentInsertion::insertionOffset(s, without), without);
    }
    // The caret is in a container of the source but could not be mapped, so no place is guessed. A
    // pending container has no source yet and continues below.
    if (held)
        return std::nullopt;

    // No container at the caret: before an attachment that starts the line, else at
    // the view's block insertion point.
    const qsizetype p = selection.location;
    const QString &string = text.string();
    // Only a collapsed selection gets this far, so nothing has been removed and target.bytes is
    // used as it is. U+FFFC is the character that stands for an attachment in the text.
    if (!box && selection.length == 0 && p < string.size() && (p == 0 || string.at(p - 1) == u'\n')
        && string.at(p) == QChar(u'\xFFFC')) {
        if (const auto offset = sourceOffsetAtCharacter(p, text)) {
            const MarkdownDocument document(target.bytes, true);
            for (const MarkdownBlock &block : document.blocks()) {
                // Needs an exact match with a top-level block's start. An attachment nested deeper
                // finds none and uses the view's insertion point.
                if (block.range.start == *offset)
                    return insertBlockAt(block.range.start, target.bytes);
            }
        }
    }
    if (!target.blockInsertionOffset)
        return std::nullopt;
    return insertBlockAt(*target.blockInsertionOffset, target.bytes);
}

} // namespace Tarvel::MarkdownClipboard
