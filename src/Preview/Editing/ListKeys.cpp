/*
 * Turns an editing key pressed at a bare caret in a list, or at the start of a paragraph just
 * below one, into an edit: a copy of the page's Markdown bytes, changed where needed, and the
 * caret's place in it. The caret's text box leads to a byte range, that range to a list item in
 * the parsed page, and the item and key to a rule. A list in a quote runs through the same rules
 * on the quote's interior, parsed as a document of its own and written back afterwards. Rules read
 * numbering and offsets from the unchanged bytes, then change the copy, mostly from the back
 * forwards so that earlier offsets stay good, and renumber last. An outcome of notInList means the
 * list rules do not apply; refused means they apply but decline.
 */
#include "Preview/Editing/ListKeys.h"

#include "MarkdownCore/ListItems.h"
#include "MarkdownCore/MarkdownBlock.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/ListOperations.h"
#include "Platform/PageBytes.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageTyping.h"
#include "Preview/Editing/QuoteEditing.h"

namespace Tarvel::ListEditing {

using namespace PageBytes;

using BlockTag = MarkdownBlock::Kind::Tag;
using ContainerTag = TextContainer::Kind::Tag;

void PrintTo(const Outcome &outcome, std::ostream *out)
{
    switch (outcome.tag) {
    case Outcome::Tag::edit: *out << "edit "; PrintTo(outcome.edit, out); break;
    case Outcome::Tag::notInList: *out << "notInList"; break;
    case Outcome::Tag::refused: *out << "refused"; break;
    }
}

namespace {

// The action name editOf gives each edit; the paragraph merge and the indent of an empty item
// replace it with their own.
const QString typing = QStringLiteral("Typing");

// Callers take the first or last child straight after this test, so a list without items must fail
// it.
bool isListWithItems(const MarkdownBlock &block)
{
    return block.kind.tag == BlockTag::list && !block.children.isEmpty();
}

// The run of a box less a final line feed.
qsizetype contentLengthOf(const AttributedText &text, const CharacterRange &run)
{
    // A run "abc" plus line feed has length 4 and content length 3; an empty item whose run is a
    // lone line feed has content length 0. The length test comes first so that an empty run does
    // not read the character before it.
    return run.length > 0 && text.string().at(run.end() - 1) == u'\n' ? run.length - 1 : run.length;
}

Edit editOf(QByteArray bytes, qsizetype caret)
{
    Edit edit;
    edit.bytes = std::move(bytes);
    edit.caret = caret;
    edit.actionName = typing;
    return edit;
}

// What every key rule reads about the caret's item and text run.
struct KeyPlace
{
    // The members below are mostly references, so a place lives no longer than the call that
    // builds it.
    Key key;
    const ListItemContext &context;
    const TextContainer &container;
    const AttributedText &text;
    // These three count characters of the page text, while the ranges in container and context
    // count bytes of the document being edited. In a quote the character positions stay those of
    // the page, though bytes, container and context belong to the interior.
    qsizetype runStart;
    qsizetype contentLength;
    qsizetype caret;
    const MarkdownDocument &document;
    const QByteArray &bytes;
    const PageEditing::Style &style;
    const QList<QuoteEditing::Interior::Line> *lines; // set on a quote's interior

    QByteArray lineEnding() const { return style.lineEnding.toUtf8(); }
    qsizetype contentEnd() const { return runStart + contentLength; }
    bool atContentEnd() const { return caret == contentEnd(); }
    // Writes text back as Markdown. The rules use the result both as replacement bytes and, by its
    // size, to turn a character position into a byte offset.
    QByteArray md(const AttributedText &piece) const
    {
        return InlineMarkdown::fromAttributedText(piece, false, style, false, false).toUtf8();
    }
    AttributedText beforeText() const { return text.substring(runStart, caret - runStart); }
    AttributedText afterText() const
    {
        return PageEditing::unlinkContinuation(text.substring(caret, contentEnd() - caret), text, caret);
    }
    // Measured by writing out the text before the caret, so that markup and multi-byte characters
    // count: with the container at byte 10 and "ab" before the caret, written as two bytes, the
    // caret is at byte 12.
    qsizetype caretByte() const { return container.byteRange.start + md(beforeText()).size(); }
    // As many spaces as there are bytes from the line's start to the marker's end, so a further
    // paragraph lines up with the item's text. A marker that ends 4 bytes into its line gives four
    // spaces.
    QByteArray continuationIndent() const { return QByteArray(context.markerEnd - context.lineStart, ' '); }
    // Read from the unchanged bytes, which the list's ranges describe; after an edit they would no
    // longer match.
    std::optional<Numbering> listNumbering() const { return numbering(context.list, bytes); }
};

// Leaves the caret where the item stood and asks for a paragraph there through paragraphAfter. For
// a list in a quote, listInQuote turns that flag into text with the quote's prefixes.
Outcome removeLastEmptyItem(const KeyPlace &place)
{
    const ByteRange removed = itemRemovalRange(place.context, place.bytes);
    Edit edit = editOf(place.bytes, removed.start);
    edit.bytes.remove(removed.start, removed.size());
    edit.paragraphAfter = true;
    return Outcome::makeEdit(edit);
}

// Moves an item one level out by giving it the marker that follows its parent's and stripping the
// difference in indent from its lines. An item without a parent, or one not indented deeper than
// its parent, is refused.
Outcome outdentRule(const KeyPlace &place)
{
    const ListItemContext &context = place.context;
    if (!context.parentItem)
        return Outcome::refused();
    const std::optional<ListItemContext> parent = ListItemContext::at(context.parentItem->range.start, place.document);
    if (!parent)
        return Outcome::refused();
    // The number of spaces to strip: an item at indent 4 under a parent at indent 2 loses 2 from
    // the front of its lines.
    const qsizetype shift = context.indent - parent->indent;
    if (shift < 1)
        return Outcome::refused();

    // Taken before any byte changes, since the parent list's ranges fit the original page.
    const std::optional<Numbering> parentNumbering = numbering(parent->list, place.bytes);
    QByteArray bytes = place.bytes;
    qsizetype caret = place.caretByte();
    const qsizetype first = context.item.range.start;
    // Numbered items left behind now follow the item's text: only a list that starts
    // at 1 may break into a paragraph, so they count from 1 again, or they would read
    // as more of the item's text.
    if (context.marker.tag == ListItemContext::Marker::Tag::ordered) {
        // Goes from the last sibling to the first, so a number that changes its digit count does
        // not shift the ones still to do. These siblings lie behind the item, so its own offsets
        // and the caret hold. When the item at index 1 of 4 moves out, the siblings at index 2 and
        // 3 become 1 and 2.
        for (qsizetype k = context.list.children.size() - 1; k > context.index; --k) {
            const qsizetype at = context.list.children[k].range.start;
            qsizetype digits = at;
            while (digits < bytes.size() && bytes[digits] >= '0' && bytes[digits] <= '9')
                ++digits;
            if (at >= 0 && digits > at)
                bytes.replace(at, digits - at, QByteArray::number(k - context.index));
        }
    }
    const QByteArray marker = nextMarker(*parent, bytes, parentNumbering);
    // The difference in marker width, negative when the new marker is shorter: a 4-byte marker
    // replaced by a 2-byte one gives -2. The caret behind the marker and the item's end below both
    // move by it.
    const qsizetype change = marker.size() - (context.markerEnd - first);
    bytes.replace(first, context.markerEnd - first, marker);
    if (caret > first)
        caret += change;

    // The item's end is corrected by the change in marker width, because the marker has already
    // been replaced in these bytes.
    const QList<qsizetype> starts = lineStarts(context.lineStart, context.item.range.end + change, bytes);
    // Works from the last line up, so removing spaces leaves the starts still to visit in place.
    for (qsizetype k = starts.size() - 1; k >= 0; --k) {
        const qsizetype start = starts[k];
        qsizetype end = start;
        // Takes at most shift spaces. A continuation line with fewer loses just those it has, and
        // the text after them stays whole.
        while (end < bytes.size() && end - start < shift && bytes[end] == ' ')
            ++end;
        const qsizetype removed = end - start;
        if (removed == 0)
            continue;
        bytes.remove(start, removed);
        // The clamp keeps a caret that stood inside the stripped spaces on its own line instead of
        // letting it slide into the line before.
        if (caret > start)
            caret = std::max(start, caret - removed);
    }
    // Comes last because the item must already stand at the parent's level to be counted there.
    renumber(bytes, caret, {caret}, parentNumbering);
    return Outcome::makeEdit(editOf(bytes, caret));
}

// Starts a further paragraph inside the same item. In mid-text, "ab|cd" in an item whose text
// begins at column 2 becomes "ab", a blank line and two spaces before "cd"; with one-byte line
// endings the caret lands 2 + 4 = 6 bytes after the container's start.
Outcome splitRule(const KeyPlace &place)
{
    const QByteArray paragraphBreak = place.lineEnding() + place.lineEnding() + place.continuationIndent();
    const ByteRange range = place.container.byteRange;
    if (!place.atContentEnd()) {
        const QByteArray before = place.md(place.beforeText());
        QByteArray bytes = place.bytes;
        bytes.replace(range.start, range.size(), before + paragraphBreak + place.md(place.afterText()));
        return Outcome::makeEdit(editOf(bytes, range.start + before.size() + paragraphBreak.size()));
    }
    // Markdown has no way to write an empty paragraph, so at the end of the text the bytes stay as
    // they are and the break is handed on as a pending item at that offset.
    Edit edit = editOf(place.bytes, range.end);
    edit.pendingItem = PendingItem{range.end, QString::fromUtf8(paragraphBreak)};
    return Outcome::makeEdit(edit);
}

// With text in the paragraph, splits the item at the caret. An empty item instead leaves the list:
// a nested one moves out a level, a last one is removed, and one in the middle cuts the list in
// two.
Outcome newItemRule(const KeyPlace &place)
{
    const ListItemContext &context = place.context;
    const std::optional<Numbering> wanted = place.listNumbering();
    if (place.contentLength > 0) {
        const qsizetype first = context.item.range.start;
        // The place where the new item goes, by default the end of the whole item, so it follows
        // nested lists and other blocks the item holds.
        qsizetype upper = context.item.range.end;
        // Reference definitions written inside the item after its text show nothing:
        // the new item goes right after the text line, before them.
        if (!context.item.children.isEmpty()) {
            const ByteRange shown = context.item.children.last().range;
            qsizetype end = std::clamp<qsizetype>(shown.end, shown.start, std::min<qsizetype>(upper, place.bytes.size()));
            const QByteArrayView rest = QByteArrayView(place.bytes).sliced(end, std::min<qsizetype>(upper, place.bytes.size()) - end);
            // Anything but white space between the last child block and the item's end is text
            // that no block accounts for.
            const bool hidden = std::any_of(rest.begin(), rest.end(),
                                            [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
            // The second condition keeps the insertion point from landing ahead of the text that
            // is being split.
            if (hidden && end >= place.container.byteRange.end) {
                // The new line brings its own line ending in front, so the point moves back to the
                // end of the last visible text.
                while (end > shown.start && isLineBreakByte(place.bytes[end - 1]))
                    --end;
                upper = end;
            }
        }
        const QByteArray before = place.md(place.beforeText());
        const QByteArray after = place.md(place.afterText());
        // Copies what stands before the old marker on its line, so the new item starts at the same
        // depth.
        QByteArray line = place.lineEnding() + place.bytes.mid(context.lineStart, first - context.lineStart)
                          + nextMarker(context, place.bytes, wanted);
        // The new item's box starts unchecked, whatever the state of the one being split.
        if (context.checkbox)
            line.append("[ ] ");
        line.append(after);

        QByteArray bytes = place.bytes;
        // The insertion goes first: it lies at or behind the end of the container's range, so that
        // range still fits for the replacement after it.
        bytes.insert(upper, line);
        const ByteRange range = place.container.byteRange;
        bytes.replace(range.start, range.size(), before);
        // Corrects the insertion point for the shortened text, then steps over the new line up to
        // the moved text. Splitting "abcdef" at bytes 14 to 20 after "abc", with a bullet and a
        // one-byte line ending, gives 20 + (3 - 6) + 6 - 3 = 20, the byte of "d".
        qsizetype caret = upper + (before.size() - range.size()) + line.size() - after.size();
        renumber(bytes, caret, {caret}, wanted);
        return Outcome::makeEdit(editOf(bytes, caret));
    }
    // Tested before the last-item case, so an empty item at the end of a nested list first climbs
    // out level by level before it is removed.
    if (context.parentItem)
        return outdentRule(place);
    if (context.isLastItem())
        return removeLastEmptyItem(place);
    // The first item has no items before it that could form the upper half.
    if (context.index == 0 || context.inQuote)
        return Outcome::refused();
    // An empty middle item splits the list, a paragraph opened between the halves.
    const ByteRange removed = itemRemovalRange(context, place.bytes);
    QByteArray bytes = place.bytes;
    bytes.remove(removed.start, removed.size());
    qsizetype caret = removed.start;
    // Looks one byte before the gap, to address the half above it and not the item that now
    // follows; the bound at 0 guards the page's start.
    renumber(bytes, caret, {std::max<qsizetype>(removed.start - 1, 0)}, wanted);
    Edit edit = editOf(bytes, caret);
    // The two line endings set the paragraph to come apart from the list's upper half by a blank
    // line.
    edit.pendingItem = PendingItem{caret, QString::fromUtf8(place.lineEnding() + place.lineEnding())};
    return Outcome::makeEdit(edit);
}

// Backspace at the start of an item's text: a nested item moves out a level, an empty one is
// removed, and one with text has its marker taken away while the text stays.
Outcome itemStartRule(const KeyPlace &place)
{
    if (place.caret != place.runStart)
        return Outcome::notInList();
    const ListItemContext &context = place.context;
    if (context.parentItem)
        return outdentRule(place);
    if (place.contentLength == 0) {
        if (context.isLastItem())
            return removeLastEmptyItem(place);
        return Outcome::makeEdit(removeItem(context, place.bytes));
    }
    // unwrapItem works on the record in place, so bytes and caret travel together and are both
    // read back from it.
    WorkingRecord record{place.bytes, place.caretByte(), std::nullopt};
    unwrapItem(context, record, place.style.lineEnding);
    return Outcome::makeEdit(editOf(record.bytes, record.caret));
}

// The first nested, non-pending container after the caret's run, with its text.
std::optional<std::pair<TextContainer, AttributedText>> nextNestedContainer(const KeyPlace &place)
{
    // Needed because the line feed that ends the caret's own run can still belong to its box;
    // without this test the search could return the item it started from.
    const BoxPointer own = PageEditing::boxAt(place.text, place.runStart);
    for (qsizetype at = place.contentEnd(); at < place.text.length(); ++at) {
        const BoxPointer box = PageEditing::boxAt(place.text, at);
        if (!box || box == own || box->held().kind.tag != ContainerTag::nested || box->held().pending)
            continue;
        const std::optional<CharacterRange> run = PageEditing::containerRange(box, place.text, at);
        if (!run)
            continue;
        // The container is returned by value, which lets itemEndRule rewrite its byte range for a
        // quote without touching the box in the text.
        return std::pair{box->container(), place.text.substring(run->location, contentLengthOf(place.text, *run))};
    }
    return std::nullopt;
}

// Delete at the end of an item's text. An empty item goes away itself; otherwise the text that
// follows is pulled up, be it a paragraph after the list, the first nested item or the next item.
Outcome itemEndRule(const KeyPlace &place)
{
    if (!place.atContentEnd())
        return Outcome::notInList();
    const ListItemContext &context = place.context;
    const std::optional<Numbering> wanted = place.listNumbering();
    const bool empty = place.contentLength == 0;
    if (empty && context.index > 0)
        return Outcome::makeEdit(removeItem(context, place.bytes));
    // The item is the first one here, since later empty items have returned above, and not being
    // the last guarantees that index 1 exists.
    if (empty && !context.isLastItem()) {
        if (const auto next = ListItemContext::at(context.list.children[1].range.start, place.document)) {
            QByteArray bytes = place.bytes;
            bytes.remove(context.lineStart, next->lineStart - context.lineStart);
            // The next item moves up to this line's start, and the caret goes to its content. With
            // lines starting at 0 and 3 and the next content at 5, three bytes go and the caret is
            // at 0 + (5 - 3) = 2.
            qsizetype caret = context.lineStart + (next->contentStart - next->lineStart);
            renumber(bytes, caret, {context.lineStart}, wanted);
            return Outcome::makeEdit(editOf(bytes, caret));
        }
    }
    // The paragraph after the list can be joined just when nothing else stands between: the item
    // is last, at top level, outside quotes and has at most one block.
    if (context.isLastItem() && !context.parentItem && !context.inQuote && context.item.children.size() < 2) {
        if (auto merged = mergeFollowingParagraph(context, place.container.byteRange, place.document, place.bytes))
            return Outcome::makeEdit(*merged);
    }

    const QList<MarkdownBlock> &children = context.item.children;
    // A nested list at the item's end comes before the next sibling on the page, so its first item
    // is the one to join.
    const bool joinsNested = !children.isEmpty() && isListWithItems(children.last());
    MarkdownBlock target;
    if (joinsNested)
        target = children.last().children.first();
    else if (!context.isLastItem())
        target = context.list.children[context.index + 1];
    else
        return Outcome::refused();
    // The join removes everything between the text and the target's text: refuse
    // rather than drop other blocks of the item (code, quotes, tables) on the way.
    for (const MarkdownBlock &child : children) {
        // Comparing addresses works because both sides refer to elements of the same list; a copy
        // of the child would not match.
        const bool isTargetList = joinsNested && &child == &children.last();
        if (child.range.start >= place.container.byteRange.end && !isTargetList)
            return Outcome::refused();
    }

    // The target comes from the parse, this from the page text. Both are needed, the first for the
    // bytes to replace and the second for the formatted characters to append.
    auto next = nextNestedContainer(place);
    if (!next)
        return Outcome::refused();
    // A container taken from the page text has page offsets, while target and bytes are in the
    // interior's, so its range is translated before the two are compared.
    if (place.lines) {
        const auto lower = QuoteEditing::toInterior(next->first.byteRange.start, *place.lines);
        const auto upper = QuoteEditing::toInterior(next->first.byteRange.end, *place.lines);
        if (!lower || !upper || *upper < *lower)
            return Outcome::refused();
        next->first.byteRange = {*lower, *upper};
    }
    qsizetype end = target.range.end;
    if (!target.children.isEmpty()) {
        const MarkdownBlock &firstChild = target.children.first();
        // Ends the replacement at the target's first block, so its further paragraphs and nested
        // lists stay behind the joined text.
        end = firstChild.range.end;
        // Checks that the text box and the parsed block are the same one; joining the characters
        // of one with the bytes of another would lose text. A box with an empty range is exempt
        // from the comparison.
        if (next->first.byteRange.start != firstChild.range.start && !next->first.byteRange.isEmpty())
            return Outcome::refused();
    }

    AttributedText joined = place.text.substring(place.runStart, place.contentLength);
    // Written out separately because the caret belongs at the join, and its byte is the size of
    // the text before it.
    const QByteArray kept = place.md(joined);
    joined.append(next->second);
    const ByteRange range = place.container.byteRange;
    QByteArray bytes = place.bytes;
    // Writes both texts in one go over the whole stretch, which also removes the line break and
    // the target's marker between them.
    bytes.replace(range.start, std::max(end, range.end) - range.start, place.md(joined));
    qsizetype caret = range.start + kept.size();
    renumber(bytes, caret, {range.start}, wanted);
    return Outcome::makeEdit(editOf(bytes, caret));
}

Outcome itemRules(const KeyPlace &place)
{
    switch (place.key) {
    case Key::newline: return newItemRule(place);
    case Key::indent: return indentItem(place.context, place.bytes, place.caretByte());
    case Key::outdent: return outdentRule(place);
    case Key::backspaceAtStart: return itemStartRule(place);
    case Key::deleteAtEnd: return itemEndRule(place);
    // Reached for an item in a quote, an empty one, or one where the caret is not in a direct
    // paragraph; elsewhere rules has sent this key to splitRule.
    case Key::paragraphBreak: return Outcome::refused();
    }
    return Outcome::refused();
}

// Whether `second` directly follows `first` among the item's children.
bool adjacentChildren(const MarkdownBlock &item, const MarkdownBlock &first, const MarkdownBlock &second)
{
    // Compares start offsets and not addresses, because the paragraphs that rules passes in are
    // copies of the children.
    const QList<MarkdownBlock> &children = item.children;
    for (qsizetype k = 1; k < children.size(); ++k) {
        if (children[k].range.start == second.range.start)
            return children[k - 1].range.start == first.range.start;
    }
    return false;
}

// Picks the rule by the caret's paragraph within the item. The order matters: a key at the very
// start of the text is settled first, then items without a usable paragraph go to itemRules, and
// the cases after that may rely on a valid paragraphIndex.
Outcome rules(const KeyPlace &place)
{
    const qsizetype position = place.caret - place.runStart;
    if (position < 0 || position > place.contentLength)
        return Outcome::notInList();
    const ListItemContext &context = place.context;
    const qsizetype lower = place.container.byteRange.start;

    // Holds just the item's direct paragraphs; text in nested lists or quotes is not counted,
    // which is what the first and last paragraph below refer to.
    QList<MarkdownBlock> paragraphs;
    for (const MarkdownBlock &child : context.item.children) {
        if (child.kind.tag == BlockTag::paragraph)
            paragraphs.append(child);
    }
    qsizetype paragraphIndex = -1;
    for (qsizetype k = 0; k < paragraphs.size(); ++k) {
        if (paragraphs[k].range.contains(lower) || paragraphs[k].range.start == lower) {
            paragraphIndex = k;
            break;
        }
    }
    const bool found = paragraphIndex >= 0;
    const bool isLastParagraph = found && paragraphIndex == paragraphs.size() - 1;
    const bool atStart = place.caret == place.runStart && (place.key == Key::newline || place.key == Key::paragraphBreak);

    // An index of 0 or -1 takes in both the first paragraph and a caret in no direct paragraph.
    // With nothing before the caret to keep, an item goes in ahead of this one.
    if (atStart && place.contentLength > 0 && paragraphIndex <= 0)
        return Outcome::makeEdit(insertItemBefore(context, place.bytes, place.caretByte(), place.style.lineEnding));

    // Past this point the item has a paragraph with text at the caret, and both paragraphBreak and
    // the joins between paragraphs become possible.
    if (!found || context.inQuote || place.contentLength == 0)
        return itemRules(place);

    // At the start of a later paragraph the new empty one opens above it, behind the paragraph
    // before. If another kind of block stands before it, the loop stops and the switch below
    // decides.
    if (atStart && paragraphIndex > 0) {
        const QList<MarkdownBlock> &children = context.item.children;
        for (qsizetype k = 1; k < children.size(); ++k) {
            if (children[k].range.start != paragraphs[paragraphIndex].range.start)
                continue;
            const MarkdownBlock &previous = children[k - 1];
            if (previous.kind.tag != BlockTag::paragraph)
                break;
            // Steps back to the end of the previous text, since the pending break brings its own
            // two line endings.
            qsizetype byte = previous.range.end;
            while (byte > previous.range.start && byte <= place.bytes.size() && isLineBreakByte(place.bytes[byte - 1]))
                --byte;
            Edit edit = editOf(place.bytes, byte);
            edit.pendingItem = PendingItem{
                byte, QString::fromUtf8(place.lineEnding() + place.lineEnding() + place.continuationIndent())};
            edit.caretBelowPending = true;
            return Outcome::makeEdit(edit);
        }
    }

    switch (place.key) {
    // Return in the item's last paragraph starts a new item; in an earlier one it merely splits
    // that paragraph, so the paragraphs after it stay in their item.
    case Key::newline: return isLastParagraph ? newItemRule(place) : splitRule(place);
    case Key::paragraphBreak: return splitRule(place);
    case Key::backspaceAtStart: {
        if (paragraphIndex == 0)
            return itemStartRule(place);
        if (place.caret != place.runStart)
            return Outcome::notInList();
        // Joining across a code block, quote or nested list would delete it.
        if (!adjacentChildren(context.item, paragraphs[paragraphIndex - 1], paragraphs[paragraphIndex]))
            return Outcome::refused();
        const qsizetype join = paragraphs[paragraphIndex - 1].range.end;
        QByteArray bytes = place.bytes;
        // Removes the blank line and indent between the two paragraphs: if the first ends at byte
        // 5 and the second starts at 9, four bytes go and the caret stays at 5.
        bytes.remove(join, lower - join);
        return Outcome::makeEdit(editOf(bytes, join));
    }
    case Key::deleteAtEnd: {
        // itemEndRule also answers notInList for a caret short of the end, so both conditions can
        // share this exit.
        if (isLastParagraph || !place.atContentEnd())
            return itemEndRule(place);
        if (!adjacentChildren(context.item, paragraphs[paragraphIndex], paragraphs[paragraphIndex + 1]))
            return Outcome::refused();
        const qsizetype upper = place.container.byteRange.end;
        QByteArray bytes = place.bytes;
        // The mirror of the Backspace join: the following paragraph moves up to the caret, whose
        // own byte does not change.
        bytes.remove(upper, paragraphs[paragraphIndex + 1].range.start - upper);
        return Outcome::makeEdit(editOf(bytes, upper));
    }
    case Key::indent:
    case Key::outdent: return itemRules(place);
    }
    return Outcome::refused();
}

// Runs the key rules on a quote's interior. The container's ends and the probe are mapped from
// page bytes to interior bytes; if one of them has no counterpart there, the key is refused.
Outcome listInQuote(Key key, const TextContainer &container, qsizetype probe, const AttributedText &text,
                    qsizetype runStart, qsizetype contentLength, qsizetype caret, const MarkdownDocument &document,
                    const QByteArray &bytes, const PageEditing::Style &style)
{
    const std::optional<MarkdownBlock> quote = QuoteEditing::innermostQuote(probe, document);
    if (!quote)
        return Outcome::refused();
    const std::optional<QuoteEditing::Interior> interior = QuoteEditing::interior(*quote, bytes);
    if (!interior)
        return Outcome::refused();
    const auto lower = QuoteEditing::toInterior(container.byteRange.start, interior->lines);
    const auto upper = QuoteEditing::toInterior(container.byteRange.end, interior->lines);
    const auto innerProbe = QuoteEditing::toInterior(probe, interior->lines);
    if (!lower || !upper || !innerProbe || *upper < *lower)
        return Outcome::refused();
    // Works on a copy, so the container handed in keeps its page offsets.
    TextContainer inner = container;
    inner.byteRange = {*lower, *upper};
    inner.blockRange = inner.byteRange;

    const MarkdownDocument interiorDocument(interior->content, true);
    const std::optional<ListItemContext> context = ListItemContext::at(*innerProbe, interiorDocument);
    if (!context)
        return Outcome::refused();
    const Outcome outcome = keyRulesInInterior(key, *context, inner, text, runStart, contentLength, caret,
                                               interiorDocument, interior->content, style, interior->lines);
    if (outcome.tag != Outcome::Tag::edit)
        return outcome;

    // Puts the changed interior back into the page and maps the caret from the interior to the
    // page.
    const QuoteEditing::WrittenInterior written =
        QuoteEditing::writeInterior(outcome.edit.bytes, outcome.edit.caret, std::nullopt, bytes, *interior);
    Edit edit;
    edit.bytes = written.bytes;
    edit.caret = written.caret;
    edit.actionName = outcome.edit.actionName;
    // A paragraph below the list has to stay in the quote, so its blank line and its first line
    // both need a prefix. With ">" for blank lines and "> " for others, the text is a line ending,
    // ">", another line ending and "> ".
    if (outcome.edit.paragraphAfter) {
        edit.paragraphInQuote = style.lineEnding + QString::fromUtf8(interior->blankLinePrefix) + style.lineEnding
                                + QString::fromUtf8(interior->prefix);
    }
    return Outcome::makeEdit(edit);
}

} // namespace

// For a document whose bytes have the same offsets as the text's containers; the null lines tell
// itemEndRule that there is nothing to translate.
Outcome keyRules(Key key, const ListItemContext &context, const TextContainer &container, const AttributedText &text,
                 qsizetype runStart, qsizetype contentLength, qsizetype caret, const MarkdownDocument &document,
                 const QByteArray &bytes, const PageEditing::Style &style)
{
    return rules({key, context, container, text, runStart, contentLength, caret, document, bytes, style, nullptr});
}

// The container must already have interior offsets. Other containers still found through the text
// have page offsets, and lines is what itemEndRule translates them with.
Outcome keyRulesInInterior(Key key, const ListItemContext &context, const TextContainer &container,
                           const AttributedText &text, qsizetype runStart, qsizetype contentLength, qsizetype caret,
                           const MarkdownDocument &document, const QByteArray &bytes,
                           const PageEditing::Style &style, const QList<QuoteEditing::Interior::Line> &lines)
{
    return rules({key, context, container, text, runStart, contentLength, caret, document, bytes, style, &lines});
}

namespace {

// The page's parse: the one handed in, else made on first use.
class ParsedPage
{
public:
    // Keeps a reference and a pointer, so both bytes and a parsed document handed in must outlive
    // this object.
    ParsedPage(const QByteArray &bytes, const MarkdownDocument *parsed) : m_bytes(bytes), m_parsed(parsed) {}
    // Parses at most once, however often it is called. After that m_parsed points into this
    // object's own m_own, so pass the page by reference: a copy would still point at the original.
    const MarkdownDocument &document()
    {
        if (!m_parsed)
            m_parsed = &m_own.emplace(m_bytes, true);
        return *m_parsed;
    }

private:
    const QByteArray &m_bytes;
    const MarkdownDocument *m_parsed;
    std::optional<MarkdownDocument> m_own;
};

// Declared ahead because handleKey tries this merge first, and both share one ParsedPage so that
// the page is not parsed twice for a key.
std::optional<Outcome> mergeParagraphIntoList(const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                                              const QByteArray &bytes, const PageEditing::Style &style,
                                              ParsedPage &page);

// Finds the box, item and quote at the caret and hands them to the matching rules. The tests that
// need just the page text come before the parse, so a key that fails them there costs no parse.
Outcome handleKey(Key key, const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                  const QByteArray &bytes, const PageEditing::Style &style, ParsedPage &page)
{
    if (selectionLength != 0)
        return Outcome::notInList();
    if (key == Key::backspaceAtStart) {
        // Must come before the box test below, which would turn the caret's paragraph away as not
        // part of a list. No value means the merge does not apply and the list rules go on.
        if (std::optional<Outcome> merged = mergeParagraphIntoList(text, caret, selectionLength, bytes, style, page))
            return *merged;
    }
    const BoxPointer box = PageEditing::containerBoxFor(text, caret, 0);
    if (!box || box->held().kind.tag != ContainerTag::nested || box->held().pending)
        return Outcome::notInList();
    const std::optional<CharacterRange> run = PageEditing::containerRange(box, text, caret);
    if (!run)
        return Outcome::notInList();
    const qsizetype contentLength = contentLengthOf(text, *run);
    if (key == Key::backspaceAtStart && caret != run->location)
        return Outcome::notInList();
    if (key == Key::deleteAtEnd && caret != run->location + contentLength)
        return Outcome::notInList();

    const TextContainer container = box->container();
    const MarkdownDocument &document = page.document();
    // An empty container holds no byte to look up, so the byte before it stands in: an empty range
    // at 2 probes byte 1, and one at 0 stays at 0.
    const qsizetype probe = container.byteRange.isEmpty() ? std::max<qsizetype>(container.byteRange.start - 1, 0)
                                                          : container.byteRange.start;
    const std::optional<ListItemContext> context = ListItemContext::at(probe, document);
    if (!context)
        return Outcome::notInList();
    // Children lie inside their parents: only the blocks holding the probe can hold a quote that does.
    for (const QList<MarkdownBlock> *level = &document.blocks(); level;) {
        const QList<MarkdownBlock> *inner = nullptr;
        for (const MarkdownBlock &block : *level) {
            if (!block.range.contains(probe))
                continue;
            const bool isQuote = block.kind.tag == BlockTag::quote || block.kind.tag == BlockTag::alert;
            if (isQuote && block.range.start > context->item.range.start)
                return Outcome::notInList(); // a quote inside the item
            inner = &block.children;
            break;
        }
        level = inner;
    }
    if (!context->inQuote)
        return keyRules(key, *context, container, text, run->location, contentLength, caret, document, bytes, style);
    return listInQuote(key, container, probe, text, run->location, contentLength, caret, document, bytes, style);
}

// Backspace at the start of a paragraph right below a list: the text joins the end of the item
// above it. No value means this is some other situation, while refused means the situation fits
// but the join cannot be made.
std::optional<Outcome> mergeParagraphIntoList(const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                                              const QByteArray &bytes, const PageEditing::Style &style,
                                              ParsedPage &page)
{
    // The bound matters further down, where the character at caret - 2 is read to find the box
    // above: caret - 1 is the line feed that ends it.
    if (selectionLength != 0 || caret < 2)
        return std::nullopt;
    const BoxPointer box = PageEditing::containerBoxFor(text, caret, 0);
    if (!box || box->held().kind.tag != ContainerTag::paragraph || box->held().pending)
        return std::nullopt;
    const std::optional<CharacterRange> run = PageEditing::containerRange(box, text, caret);
    if (!run || run->location != caret)
        return std::nullopt;

    const MarkdownDocument &document = page.document();
    const QList<MarkdownBlock> &blocks = document.blocks();
    qsizetype index = -1;
    for (qsizetype k = 0; k < blocks.size(); ++k) {
        // Searches the page's top-level blocks alone, so a paragraph inside a quote or an item is
        // not found and does not merge here.
        if (blocks[k].kind.tag == BlockTag::paragraph && blocks[k].range.start == box->blockRange().start) {
            index = k;
            break;
        }
    }
    if (index <= 0 || !isListWithItems(blocks[index - 1]))
        return std::nullopt;
    const MarkdownBlock &paragraph = blocks[index];
    if (paragraph.range.end > bytes.size())
        return std::nullopt;

    // Descends to the item that stands directly above the paragraph. If the last item "a" ends in
    // a nested list whose last item is "b", the text joins "b".
    MarkdownBlock receiving = blocks[index - 1].children.last();
    while (!receiving.children.isEmpty() && isListWithItems(receiving.children.last()))
        receiving = receiving.children.last().children.last();

    AttributedText moved = text.substring(caret, contentLengthOf(text, *run));
    if (!receiving.children.isEmpty()) {
        const MarkdownBlock &last = receiving.children.last();
        const BoxPointer previousBox = PageEditing::boxAt(text, caret - 2);
        // The box above the caret must end at the same byte as the item's last paragraph. If text
        // and parse disagree, or the item ends in another kind of block, the replacement below
        // would hit the wrong bytes.
        if (last.kind.tag != BlockTag::paragraph || !previousBox || previousBox->held().pending
            || previousBox->byteRange().end != last.range.end)
            return Outcome::refused();
        const std::optional<CharacterRange> previousRun = PageEditing::containerRange(previousBox, text, caret - 2);
        if (!previousRun)
            return Outcome::refused();
        AttributedText joined = text.substring(previousRun->location, contentLengthOf(text, *previousRun));

        // A word typed on across the join continues the link it follows.
        if (!joined.isEmpty() && !moved.isEmpty()) {
            const qsizetype lastIndex = joined.length() - 1;
            const bool endsInLink = joined.attribute(PageAttribute::link, lastIndex) != nullptr;
            const bool startsInLink = moved.attribute(PageAttribute::link, 0) != nullptr;
            // Reads a whole code point, backwards from a low surrogate or forwards from a high
            // one, so letters outside the 16-bit range count as letters too.
            const auto isWordScalar = [](const QString &s, qsizetype i, bool backwards) {
                const char32_t scalar =
                    backwards && i > 0 && s.at(i).isLowSurrogate() && s.at(i - 1).isHighSurrogate()
                        ? QChar::surrogateToUcs4(s.at(i - 1), s.at(i))
                    : !backwards && s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()
                        ? QChar::surrogateToUcs4(s.at(i), s.at(i + 1))
                        : char32_t(s.at(i).unicode());
                return QChar::isLetterOrNumber(scalar);
            };
            if (endsInLink && !startsInLink && isWordScalar(joined.string(), lastIndex, true)
                && isWordScalar(moved.string(), 0, false)) {
                qsizetype length = 0;
                // The stretch that takes on the link ends before the first character with a link
                // of its own or an attachment.
                while (length < moved.length() && !moved.attribute(PageAttribute::link, length)
                       && !moved.attribute(PageAttribute::attachment, length))
                    ++length;
                AttributedText::Attributes attributes;
                for (const auto &[key, value] : joined.attributesAt(lastIndex)) {
                    // These two attributes say where the earlier character stands in the page,
                    // which is not true of the moved text.
                    if (key != PageAttribute::sourceOffset && key != PageAttribute::container)
                        attributes.append({key, value});
                }
                for (const QString &key : moved.keys())
                    moved.removeAttribute(key, 0, length);
                moved.setAttributes(attributes, 0, length);
            }
        }
        joined.append(moved);
        const TextContainer &previous = previousBox->container();
        const bool flatten = previous.kind.tag == ContainerTag::title || previous.kind.tag == ContainerTag::heading;
        QByteArray result = bytes;
        // Replaces from the start of the upper text to the end of the paragraph, so the blank
        // lines between them go as well.
        result.replace(previous.byteRange.start, paragraph.range.end - previous.byteRange.start,
                       InlineMarkdown::fromAttributedText(joined, false, style, flatten, false).toUtf8());
        Edit edit = editOf(result, previous.byteRange.start);
        // Here the join is given as a count of characters from the container's start, in addition
        // to that start's byte.
        edit.caretCharacters = contentLengthOf(text, *previousRun);
        edit.actionName = QStringLiteral("Delete");
        return Outcome::makeEdit(edit);
    }

    // An empty receiving item: the text follows its marker.
    const qsizetype first = receiving.range.start;
    if (first < 0 || first >= bytes.size())
        return Outcome::refused();
    // The flag tells the parser whether the item has a task box, so that the text lands behind the
    // box and not between marker and box.
    qsizetype gap = std::min<qsizetype>(
        ListItems::parseLine(first, bytes, receiving.kind.checked.has_value()).contentStart, bytes.size());
    // Moves back onto the marker's own line but keeps at least one byte of the marker.
    while (gap > first + 1 && isLineBreakByte(bytes[gap - 1]))
        --gap;
    // A marker needs a blank before its text to be read as one. For a lone "-" at byte 0, gap is 1
    // and a space is added, so "text" gives "- text" with the caret at 2.
    const QByteArray separator = gap > first && isBlankByte(bytes[gap - 1]) ? QByteArray() : QByteArray(" ");
    QByteArray result = bytes;
    result.replace(gap, paragraph.range.end - gap,
                   separator + InlineMarkdown::fromAttributedText(moved, false, style, true, false).toUtf8());
    Edit edit = editOf(result, gap + separator.size());
    edit.actionName = QStringLiteral("Delete");
    return Outcome::makeEdit(edit);
}

} // namespace

Outcome handleKey(Key key, const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                  const QByteArray &bytes, const PageEditing::Style &style)
{
    ParsedPage page(bytes, nullptr);
    return handleKey(key, text, caret, selectionLength, bytes, style, page);
}

// Saves the parse when the caller already has one. The bytes come from that document's own source,
// which keeps its ranges and the bytes in step.
Outcome handleKey(Key key, const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                  const MarkdownDocument &document, const PageEditing::Style &style)
{
    ParsedPage page(document.source().bytes(), &document);
    return handleKey(key, text, caret, selectionLength, document.source().bytes(), style, page);
}

std::optional<Outcome> mergeParagraphIntoList(const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                                              const QByteArray &bytes, const PageEditing::Style &style)
{
    ParsedPage page(bytes, nullptr);
    return mergeParagraphIntoList(text, caret, selectionLength, bytes, style, page);
}

// Two or more child blocks rule emptiness out at once; otherwise the bytes from the content's
// start to the item's end decide, and an item with none there counts as empty.
bool isEmptyListItem(const ListItemContext &context, const QByteArray &bytes)
{
    if (context.item.children.size() >= 2)
        return false;
    const qsizetype end = std::min<qsizetype>(context.item.range.end, bytes.size());
    for (qsizetype at = context.contentStart; at < end; ++at) {
        if (!isBlankByte(bytes[at]))
            return false;
    }
    return true;
}

// Takes the empty item out of the page and offers it as a pending nested one. Written directly
// under the previous item's text it would not be read as an item: in CommonMark an empty item
// cannot interrupt a paragraph, and a lone hyphen there underlines a heading.
Outcome indentEmptyListItem(const ListItemContext &context, const MarkdownBlock &previous, qsizetype column,
                            const QByteArray &bytes)
{
    const ByteRange removed = itemRemovalRange(context, bytes);
    const qsizetype first = context.item.range.start;
    // Starts with the bytes removed ahead of the item's line, normally its line break, so the
    // pending item begins a line just as the old one did; the bound covers a removal that starts
    // at the line itself.
    QByteArray prefix = bytes.mid(removed.start, std::max<qsizetype>(context.lineStart - removed.start, 0));
    prefix.append(QByteArray(column, ' '));
    // A nested numbered list starts over at 1 but keeps its delimiter; a bullet keeps its own
    // character.
    if (context.marker.tag == ListItemContext::Marker::Tag::ordered) {
        prefix.append('1');
        prefix.append(context.marker.delimiter);
        prefix.append(' ');
    } else {
        prefix.append(bytes[first]);
        prefix.append(' ');
    }
    // The box is copied with its mark, so a checked item stays checked.
    if (context.checkbox)
        prefix.append(bytes.mid(context.checkbox->start, context.checkbox->size()) + ' ');

    // The pending item attaches to the end of the previous item's text. This offset is not behind
    // the removed range, so the removal leaves it valid.
    qsizetype byte = std::min<qsizetype>(previous.range.end, bytes.size());
    while (byte > previous.range.start && isLineBreakByte(bytes[byte - 1]))
        --byte;
    Edit edit = editOf(bytes, byte);
    edit.bytes.remove(removed.start, removed.size());
    edit.pendingItem = PendingItem{byte, QString::fromUtf8(prefix)};
    edit.actionName = QStringLiteral("Indent");
    return Outcome::makeEdit(edit);
}

// Nests an item under the one before it. There are three ways: an empty item becomes pending, an
// item next to a fitting nested list joins that list, and otherwise its lines simply move right.
// The first item is refused, having nothing to nest under.
Outcome indentItem(const ListItemContext &context, const QByteArray &bytes, qsizetype caret)
{
    if (context.index == 0 || context.index > context.list.children.size())
        return Outcome::refused();
    const MarkdownBlock &previous = context.list.children[context.index - 1];
    if (previous.range.start < 0 || previous.range.start >= bytes.size())
        return Outcome::refused();
    qsizetype previousLineStart = previous.range.start;
    while (previousLineStart > 0 && !isLineBreakByte(bytes[previousLineStart - 1]))
        --previousLineStart;
    // The column where the previous item's text begins, which is where a child list has to start:
    // 2 for "- a", 4 for "10. a". A task box is not counted in, as it belongs to the content.
    const qsizetype column = ListItems::parseLine(previous.range.start, bytes, false).markerEnd - previousLineStart;
    const qsizetype shift = column - context.indent;
    if (shift < 1)
        return Outcome::refused();
    // When the previous item already ends in a list, an empty item can join it directly and need
    // not be held as pending.
    const bool previousEndsWithList =
        !previous.children.isEmpty() && previous.children.last().kind.tag == BlockTag::list;
    if (!previousEndsWithList && isEmptyListItem(context, bytes))
        return indentEmptyListItem(context, previous, column, bytes);

    // The nested list the item goes into already stands in the source, at most a
    // little deeper than the column: the previous item's last child, or the item's
    // own last child written deeper than its text (where Shift-Tab left the item's
    // former siblings). The item takes that list's depth and marker, so Tab undoes
    // Shift-Tab; the own list's lines stay where they are and its items become the
    // item's siblings again.
    const auto lineStartOf = [&](qsizetype at) {
        while (at > 0 && !isLineBreakByte(bytes[at - 1]))
            --at;
        return at;
    };
    const bool ownEndsWithList = !context.item.children.isEmpty()
                              && context.item.children.last().kind.tag == BlockTag::list
                              && !context.item.children.last().children.isEmpty();
    const MarkdownBlock *joined = previousEndsWithList && !previous.children.last().children.isEmpty()
                                    ? &previous.children.last()
                                    : !previousEndsWithList && ownEndsWithList ? &context.item.children.last()
                                                                               : nullptr;
    if (joined) {
        // The new neighbour, whose depth and marker the item copies: the last item of the previous
        // item's list, or the first of its own.
        const MarkdownBlock &model = joined == &context.item.children.last() ? joined->children.first()
                                                                              : joined->children.last();
        const qsizetype depth = model.range.start - lineStartOf(model.range.start);
        // An own list written at the item's content column is the item's own child
        // list, which moves along; one written deeper is where the item came from.
        const bool own = joined == &context.item.children.last();
        const bool formerLevel = !own || depth > context.markerEnd - context.lineStart;
        // Accepts a list at most 3 columns deeper than needed, the slack CommonMark allows before
        // indented text turns into code. With column 2, depths 2 to 5 qualify.
        if (formerLevel && model.range.start >= 0 && model.range.start < bytes.size() && depth >= column
            && depth - column <= 3 && depth > context.indent) {
            const qsizetype deeper = depth - context.indent;
            // For an own list the move stops before that list's first line; its items already
            // stand at the depth the item is moving to.
            const qsizetype linesEnd = joined == &context.item.children.last() ? lineStartOf(model.range.start)
                                                                               : context.item.range.end;
            const qsizetype modelMarkerEnd = ListItems::parseLine(model.range.start, bytes, false).markerEnd;
            QByteArray marker = bytes.mid(model.range.start, modelMarkerEnd - model.range.start);
            // A number: one past the last item it follows, one before the first it precedes.
            std::optional<qint64> ownNumber;
            qsizetype digits = 0;
            while (digits < marker.size() && marker[digits] >= '0' && marker[digits] <= '9')
                ++digits;
            if (digits > 0) {
                const qint64 number = marker.left(digits).toLongLong();
                // Following a 3 gives 4, preceding a 3 gives 2. The lower bound is 1, so an item
                // put before a 1 is 1 too and the items after it are counted on below.
                ownNumber = joined == &context.item.children.last() ? std::max<qint64>(number - 1, 1) : number + 1;
                marker.replace(0, digits, QByteArray::number(*ownNumber));
            }
            QByteArray result = bytes;
            const QList<qsizetype> starts = lineStarts(context.lineStart, linesEnd, bytes);
            const QByteArray spaces(deeper, ' ');
            // Leaves blank lines alone, so no line gains trailing spaces, and moves the caret when
            // it stands at or behind the line's start.
            const auto indentLine = [&](qsizetype start) {
                qsizetype at = start;
                while (at < result.size() && isBlankByte(result[at]))
                    ++at;
                if (at >= result.size() || isLineBreakByte(result[at]))
                    return;
                result.insert(start, spaces);
                if (start <= caret)
                    caret += deeper;
            };
            // Leaves out the item's first line, because the marker must be replaced at its old
            // offset before spaces go in ahead of it.
            for (qsizetype k = starts.size() - 1; k >= 1; --k)
                indentLine(starts[k]);
            const qsizetype first = context.item.range.start;
            const qsizetype change = marker.size() - (context.markerEnd - first);
            result.replace(first, context.markerEnd - first, marker);
            // A caret in the text moves with the marker's change in width; one inside the marker
            // is held within the new marker.
            if (caret >= context.markerEnd)
                caret += change;
            else if (caret > first)
                caret = first + std::min<qsizetype>(caret - first, marker.size());
            indentLine(context.lineStart);
            // Closes the gap in the list the item has left. The previous item's start lies before
            // the changes, so it still addresses that list.
            renumber(result, caret, {previous.range.start}, numbering(context.list, bytes));
            // The item now leads its former siblings, whose numbers must follow its own. Siblings
            // that outdentRule had set to 1 and 2 become 2 and 3 again behind an item numbered 1.
            if (ownNumber && joined == &context.item.children.last())
                renumber(result, caret, {first + deeper}, Numbering::sequential(int(*ownNumber)));
            return Outcome::makeEdit(editOf(result, caret));
        }
    }

    QByteArray result = bytes;
    const QByteArray spaces(shift, ' ');
    const QList<qsizetype> starts = lineStarts(context.lineStart, context.item.range.end, bytes);
    // The line starts come from the unchanged bytes and stay right for the lines still to do,
    // because the insertions run from the last line up.
    for (qsizetype k = starts.size() - 1; k >= 0; --k) {
        qsizetype at = starts[k];
        while (at < result.size() && isBlankByte(result[at]))
            ++at;
        if (at >= result.size() || isLineBreakByte(result[at]))
            continue; // blank lines stay as they are
        result.insert(starts[k], spaces);
        if (starts[k] <= caret)
            caret += shift;
    }

    // Read from the original bytes, whose ranges the list has, although the result is already
    // indented.
    const std::optional<Numbering> wanted = numbering(context.list, bytes);
    const bool startsNestedOrderedList =
        context.marker.tag == ListItemContext::Marker::Tag::ordered && !previousEndsWithList;
    // An item that opens a nested numbered list becomes its number 1; one that joins an existing
    // list gets its number from renumber.
    if (startsNestedOrderedList) {
        const qsizetype digitsStart = context.item.range.start + shift;
        qsizetype digitsEnd = digitsStart;
        while (digitsEnd < result.size() && result[digitsEnd] >= '0' && result[digitsEnd] <= '9')
            ++digitsEnd;
        // For "12" replaced by "1" this is 1 - 2 = -1, and a caret behind the number moves back by
        // one.
        const qsizetype change = 1 - (digitsEnd - digitsStart);
        result.replace(digitsStart, digitsEnd - digitsStart, "1");
        if (caret > digitsStart)
            caret += change;
    }
    // First the outer list closes up around the item that left, then the new nested list at the
    // caret is counted from 1. The caret is passed on from one call to the next, so the second
    // finds the item in its new place.
    renumber(result, caret, {previous.range.start}, wanted);
    if (startsNestedOrderedList)
        renumber(result, caret, {caret}, Numbering::sequential(1));
    return Outcome::makeEdit(editOf(result, caret));
}

} // namespace Tarvel::ListEditing
