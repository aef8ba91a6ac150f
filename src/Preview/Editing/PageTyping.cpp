/*
 * Turns a change of characters in the page's styled text into a change of its Markdown bytes. A
 * text position leads to the container that owns it; the container's characters are copied, edited
 * in the copy and written again as inline Markdown over its byte range, and an updated container
 * with shifted ranges travels back with the result. One path edits a single container, another
 * merges two, and two further steps refine a finished edit, for which they need the page bytes as
 * they were before it. The text, the page and the containers passed in are left as they are, and a
 * request that cannot be mapped comes back as a refusal.
 */
#include "Preview/Editing/PageTyping.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Platform/PageBytes.h"
#include "Preview/Editing/PageEditingContext.h"

#include <algorithm>

namespace Tarvel::PageEditing {

using namespace PageBytes;

namespace A = PageAttribute;
using Tag = TextContainer::Kind::Tag;

namespace {

// An index outside the text answers null, so callers may ask at either end without testing first.
std::shared_ptr<LinkSourceBox> linkBoxAt(const AttributedText &text, qsizetype index)
{
    if (index < 0 || index >= text.length())
        return nullptr;
    return text.object<LinkSourceBox>(A::linkSource, index);
}

// The run of a box without the line feed that ends it.
std::optional<CharacterRange> textRun(const BoxPointer &box, const AttributedText &text, qsizetype index)
{
    // The run can include the closing line feed. At most one is cut: six characters ending in a
    // feed become five, and an empty run is left alone.
    auto run = containerRange(box, text, index);
    if (run && run->length > 0 && text.string()[run->end() - 1] == u'\n')
        --run->length;
    return run;
}

} // namespace

// The returned edit holds the old state through container and the state after the edit in updated.
// dropEmptiedParagraph and separatePendingAfter depend on that difference.
EditResult editReplacing(const AttributedText &text, qsizetype location, qsizetype length,
                         const QString &replacement, const Style &style, const std::optional<LinkSource> &link)
{
    if (holdsLineBreak(replacement)) {
        // Checked per UTF-16 unit, so a pasted CR LF is two breaks, never one
        // character that slips past the test.
        const BoxPointer box = containerBoxFor(text, location, 0);
        const bool onlySeparators = std::all_of(replacement.begin(), replacement.end(), [](QChar c) {
            return !isLineBreak(c) || c == QChar(0x2028);
        });
        // A table row is one line of Markdown, so a real line break would end the row in the
        // middle of the cell.
        if (!box || box->held().kind.tag != Tag::cell || !onlySeparators)
            return Refusal::structural;
    }
    if (location < 0 || length < 0 || location + length > text.length())
        return Refusal::readOnly;
    if (splitsCharacter(text.string(), location, length, replacement))
        return Refusal::readOnly;

    // An atom is edited whole. With an atom at 5 to 8, replacing 7 to 10 widens to 5 to 10. An
    // insertion at 5 is allowed because it lands in front of the atom, while one at 6 is refused.
    qsizetype start = location;
    qsizetype end = location + length;
    if (length > 0) {
        if (const auto atom = atomAt(text, location)) {
            start = std::min(start, atom->location);
            end = std::max(end, atom->end());
        }
        if (const auto atom = atomAt(text, location + length - 1)) {
            start = std::min(start, atom->location);
            end = std::max(end, atom->end());
        }
    } else if (const auto atom = atomAt(text, location); atom && atom->location < location) {
        return Refusal::readOnly;
    }
    const CharacterRange characters{start, end - start};

    const BoxPointer box = containerBoxFor(text, characters.location, characters.length);
    const auto run = box ? containerRange(box, text, characters.location) : std::nullopt;
    if (!run)
        return Refusal::readOnly;
    if (isParagraphBreak(text, characters.location, characters.length))
        return Refusal::readOnly;
    const TextContainer &container = box->container();
    if (container.kind.tag == Tag::code)
        return Refusal::readOnly;
    // The range, perhaps widened by an atom, must lie inside the run, or the offsets into the copy
    // below would be out of bounds.
    if (characters.location < run->location || characters.end() > run->end())
        return Refusal::readOnly;

    // The copy counts from the start of the run: with a run at 40, an edit at 43 becomes index 3.
    // The typing attributes are still read from the full text, at the unshifted position.
    AttributedText copy = text.substring(run->location, run->length);
    copy.replaceCharacters(characters.location - run->location, characters.length,
                           AttributedText(replacement, linkTypingAttributes(text, characters.location, link)));
    const QByteArray content = InlineMarkdown::fromAttributedText(copy, container.isATX, style, false,
                                                                  container.kind.tag == Tag::cell)
                                   .toUtf8();
    // A view-only container has no bytes of its own yet, so empty content would put nothing but
    // separators and prefixes into the page.
    if (container.pending && content.isEmpty())
        return Refusal::structural;

    Edit edit;
    edit.characters = characters;
    edit.container = box;
    edit.updated = container;
    const qsizetype lower = container.byteRange.start;
    TextContainer &updated = edit.updated;
    if (!container.pending) {
        // Existing bytes are replaced as one piece: 8 bytes of content over the range 10 to 15
        // give 10 to 18 and move the block end by 3.
        if (container.insertPrefix().isEmpty() || !container.byteRange.isEmpty()) {
            edit.byteRange = container.byteRange;
            edit.replacement = content;
            updated.byteRange = {lower, lower + content.size()};
            updated.blockRange.end += content.size() - container.byteRange.size();
        } else {
            // First text of an empty container that has a prefix. The prefix now stands in the
            // page, so it is cleared from the state and not written again. With a 1-byte prefix at
            // 20 and 3 bytes of content, the text range is 21 to 24.
            const QByteArray prefix = container.insertPrefix().toUtf8();
            edit.byteRange = {lower, lower};
            edit.replacement = prefix + content;
            updated.byteRange = {lower + prefix.size(), lower + prefix.size() + content.size()};
            updated.blockRange = updated.byteRange;
            updated.setInsertPrefix({});
        }
        return edit;
    }
    const QString &insertPrefix = container.insertPrefix();
    // The container's own insert prefix, when set, takes the place of the style's block separator.
    const QByteArray between = insertPrefix.isEmpty() ? style.blockSeparator() : insertPrefix.toUtf8();
    const QByteArray pendingPrefix = container.pendingPrefix().toUtf8();
    edit.byteRange = {lower, lower};
    qsizetype textStart = lower;
    // The separator goes on the side of the neighbouring block. With the insertion point at 30, a
    // 2-byte separator, no pending prefix and 5 bytes of content, the text lies at 30 to 35 before
    // a block and at 32 to 37 after one.
    if (*container.pending == TextContainer::Pending::before) {
        edit.replacement = pendingPrefix + content + between;
        textStart = lower + pendingPrefix.size();
    } else {
        edit.replacement = between + pendingPrefix + content;
        textStart = lower + between.size() + pendingPrefix.size();
    }
    // From here on the container counts as an ordinary one. A pending mark left in place would
    // make the next keystroke insert a second block instead of replacing this one.
    updated.byteRange = {textStart, textStart + content.size()};
    updated.blockRange = updated.byteRange;
    updated.pending.reset();
    updated.setInsertPrefix({});
    updated.setPendingPrefix({});
    return edit;
}

Edit dropEmptiedParagraph(Edit edit, const QByteArray &bytes, const Style &style)
{
    if (!edit.replacement.isEmpty() || !edit.container)
        return edit;
    const TextContainer &container = edit.container->container();
    // Equal byte and block ranges mean that the block has no bytes besides its text, so removing
    // the range leaves no marker behind. The edit must also cover exactly that range.
    if (container.kind.tag != Tag::paragraph || container.pending || !container.insertPrefix().isEmpty()
        || container.byteRange != container.blockRange || edit.byteRange != container.byteRange
        || edit.byteRange.isEmpty() || edit.byteRange.end > bytes.size() || edit.byteRange.start < 0)
        return edit;
    const QByteArray gap = style.blockSeparator();
    const qsizetype lower = container.byteRange.start;
    const qsizetype upper = container.byteRange.end;
    TextContainer updated = container;
    // With a 2-byte gap and a paragraph at 12 to 20, bytes 10 to 20 go and the view-only line
    // waits at 10. editReplacing writes a separator again with the next text.
    if (lower >= gap.size() && bytes.mid(lower - gap.size(), gap.size()) == gap) {
        edit.byteRange = {lower - gap.size(), upper};
        updated.pending = TextContainer::Pending::after;
        updated.byteRange = updated.blockRange = {lower - gap.size(), lower - gap.size()};
    } else if (lower == 0 && bytes.mid(upper, gap.size()) == gap) {
        // The first paragraph has no gap in front, so the one behind it goes and the line waits at
        // 0, before the next block.
        edit.byteRange = {0, upper + gap.size()};
        updated.pending = TextContainer::Pending::before;
        updated.byteRange = updated.blockRange = {0, 0};
    } else {
        // Without a gap to take, as with the only paragraph of a page, the edit simply empties the
        // range.
        return edit;
    }
    edit.updated = updated;
    return edit;
}

Edit separatePendingAfter(Edit edit, const QByteArray &bytes, const Style &style)
{
    // The updated state has already lost its pending mark, so the question goes to the container
    // as it was before the edit.
    if (!edit.container || edit.container->held().pending != TextContainer::Pending::after
        || edit.updated.kind.tag != Tag::paragraph || !edit.byteRange.isEmpty())
        return edit;
    // An offset into the page before the edit: the new text is put in front of this byte. At the
    // end of the page there is no next line to join.
    const qsizetype at = edit.byteRange.start;
    if (at < 0 || at >= bytes.size())
        return edit;
    // One line break at the insertion point (CR LF, LF or a lone CR) directly followed
    // by more text: the next line would join the new paragraph.
    qsizetype next = at;
    if (bytes[next] == '\r')
        next = next + 1 < bytes.size() && bytes[next + 1] == '\n' ? next + 2 : next + 1;
    else if (bytes[next] == '\n')
        next = next + 1;
    else
        return edit;
    // Take "a" directly above "b", with "new" typed after "a": without the extra ending, "new"
    // would stand directly above "b" and form one paragraph with it. A second break at this point
    // already makes the blank line. The ranges in updated stay right because the addition follows
    // the text.
    if (next < bytes.size() && !isLineBreakByte(bytes[next]))
        edit.replacement += style.lineEnding.toUtf8();
    return edit;
}

// Deleting one character at a view-only line is settled first, since joinable refuses pending
// containers. In a real join the first container survives with its kind, so a paragraph joined to
// a heading becomes heading text.
ChangeResult joinContainers(const AttributedText &text, qsizetype location, qsizetype length,
                            const QString &replacement, const QByteArray &bytes, const Style &style)
{
    if (length < 1 || holdsLineBreak(replacement))
        return Refusal::structural;
    if (location < 0 || location + length > text.length())
        return Refusal::readOnly;
    if (splitsCharacter(text.string(), location, length, replacement))
        return Refusal::readOnly;

    if (length == 1 && replacement.isEmpty()) {
        Change change;
        change.actionName = QStringLiteral("Typing");
        const BoxPointer here = boxAt(text, location);
        const BoxPointer next = boxAt(text, location + 1);
        // Only the characters and the caret are filled in, with no byte range or replacement. At
        // the end of the text, a preceding paragraph break that has no box goes as well: deleting
        // index 9 of 10 characters removes 8 and 9.
        if (here && here->held().pending) {
            change.characters = {location, 1};
            if (location + 1 == text.length() && location > 0 && isParagraphBreak(text, location - 1, 1)
                && !boxAt(text, location - 1))
                change.characters = {location - 1, 2};
            change.caret = change.characters.location;
            return change;
        }
        // The view-only line's own character goes and the break in front of it stays, unless the
        // line ends the text and the break has no box; then both go.
        if (next && next->held().pending && next->byteRange().isEmpty()
            && isParagraphBreak(text, location, 1)) {
            change.characters = {location + 1, 1};
            if (location + 2 == text.length() && !here)
                change.characters = {location, 2};
            change.caret = location;
            return change;
        }
    }

    // A break between containers may have no box. When such a break at index 5 is deleted alone,
    // first comes from 4 and second from 6.
    const BoxPointer first = boxAt(text, location) ? boxAt(text, location) : boxAt(text, location - 1);
    const qsizetype last = location + length - 1;
    const BoxPointer second = boxAt(text, last) ? boxAt(text, last) : boxAt(text, location + length);
    const auto joinable = [](const BoxPointer &box) {
        const Tag tag = box->held().kind.tag;
        return tag != Tag::nested && tag != Tag::code && tag != Tag::cell && !box->held().pending;
    };
    if (!first || !second || first == second || !joinable(first) || !joinable(second))
        return Refusal::structural;
    // Closing feeds are cut off, so none ends up inside the joined text.
    const auto firstRun = textRun(first, text, location);
    const auto secondRun = textRun(second, text, location + length);
    if (!firstRun || !secondRun)
        return Refusal::structural;

    qsizetype start = location;
    qsizetype end = location + length;
    for (const qsizetype index : {location, last}) {
        if (const auto atom = atomAt(text, index)) {
            start = std::min(start, atom->location);
            end = std::max(end, atom->end());
        }
    }
    // With the first run at 10 to 15, the second at 16 to 22 and an edit of 13 to 18, kept is 3,
    // tailStart 18 and tailLength 4. The lower limit of 0 covers an edit that leaves nothing of a
    // side.
    const qsizetype G = firstRun->location;
    const qsizetype K = secondRun->location;
    const qsizetype kept = std::max<qsizetype>(0, std::min(firstRun->end(), start) - G);
    const qsizetype tailStart = std::max(K, end);
    const qsizetype tailLength = std::max<qsizetype>(0, secondRun->end() - tailStart);

    const TextContainer &one = first->container();
    const TextContainer &two = second->container();
    // The blocks must come in page order, or the slice between them would have a negative length.
    if (two.blockRange.start < one.blockRange.end || two.blockRange.end > bytes.size() || one.byteRange.start < 0
        || one.byteRange.end > one.blockRange.end)
        return Refusal::structural;
    // This slice lies inside the replaced byte range, so whatever keptBlocks does not return
    // disappears with the edit.
    const QList<QByteArray> invisible =
        keptBlocks(bytes.mid(one.blockRange.end, two.blockRange.start - one.blockRange.end));

    const AttributedText inserted = AttributedText(replacement, typingAttributes(text, G + kept));
    AttributedText joined = text.substring(G, kept);
    joined.append(inserted);
    joined.append(text.substring(tailStart, tailLength));
    const bool flatten = one.kind.tag == Tag::title || one.kind.tag == Tag::heading;
    const QByteArray content =
        InlineMarkdown::fromAttributedText(joined, one.isATX, style, flatten, false).toUtf8();
    // Bytes of the first block behind its text are also overwritten, so they are put back after
    // the new content.
    const QByteArray closing = bytes.mid(one.byteRange.end, one.blockRange.end - one.byteRange.end);

    Change change;
    change.actionName = QStringLiteral("Typing");
    const qsizetype lower = one.byteRange.start;
    // Starts at the first container's text rather than at its block, which leaves block markers in
    // front of the text untouched.
    change.byteRange = {lower, two.blockRange.end};
    change.replacement = content + closing;
    for (const QByteArray &block : invisible)
        change.replacement += style.blockSeparator() + block;
    change.characters = {G + kept, tailStart - (G + kept)};
    change.text = inserted;
    change.caret = G + kept + replacement.size();
    // The tail stays in the view but still belongs to second. The range counts in positions after
    // the change: with the numbers above and one typed character, the caret is 14 and 14 to 18 are
    // retagged.
    if (tailLength > 0)
        change.retag = {{{change.caret, tailLength}, first}};
    TextContainer updated = one;
    updated.byteRange = {lower, lower + content.size()};
    // Ends before the kept blocks, which follow the container without belonging to it.
    updated.blockRange = {one.blockRange.start, lower + content.size() + closing.size()};
    change.updates = {{first, updated}};
    return change;
}

QList<QByteArray> keptBlocks(const QByteArray &slice)
{
    // An empty slice also ends here, because all_of is true for no elements.
    if (std::all_of(slice.begin(), slice.end(), [](char c) { return c == ' ' || c == '\t' || isLineBreakByte(c); }))
        return {};
    // Parsed by itself, so the block ranges count from the start of the slice and not of the page.
    const MarkdownDocument document(slice);
    QList<QByteArray> result;
    for (const MarkdownBlock &block : document.blocks()) {
        using BlockTag = MarkdownBlock::Kind::Tag;
        const BlockTag tag = block.kind.tag;
        QByteArray bytes = slice.mid(block.range.start, block.range.size());
        // An HTML block stays only when it opens as a comment: "<!-- x -->" is kept, "<div>" is
        // not.
        const bool kept = tag == BlockTag::footnoteDefinition || tag == BlockTag::linkReferenceDefinitions
            || ((tag == BlockTag::htmlBlock || tag == BlockTag::htmlComment) && bytes.startsWith("<!--"));
        if (!kept)
            continue;
        // The separator goes before each block; its own trailing breaks would add blank lines.
        while (!bytes.isEmpty() && isLineBreakByte(bytes.back()))
            bytes.chop(1);
        result.append(bytes);
    }
    return result;
}

AttributedText unlinkContinuation(const AttributedText &inserted, const AttributedText &text, qsizetype index)
{
    if (inserted.isEmpty() || index < 1 || index > text.length())
        return inserted;
    const auto before = linkBoxAt(text, index - 1);
    // Boxes are compared by identity, so another link with the same target but its own box is left
    // alone.
    if (!before || linkBoxAt(inserted, 0) != before)
        return inserted;
    AttributedText result = inserted;
    AttributedText::Span run;
    // Fills run with the extent of the leading link. Only that stretch loses its link attributes;
    // links further on in the inserted text keep theirs.
    inserted.attribute(A::linkSource, 0, &run);
    for (const QString &key : {A::linkSource, A::link, A::externalLink})
        result.removeAttribute(key, run.start, run.length());
    return result;
}

} // namespace Tarvel::PageEditing
