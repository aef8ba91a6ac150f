/*
 * Turns Return, Backspace and Delete in quote paragraphs into either new page bytes or a change to
 * the shown text alone. handleKey finds the container at the caret, looks up its paragraph with
 * place and picks the rule; breakParagraph and unquoteFirstParagraph carry out the longer ones. A
 * line opened without source bytes has a pending container holding a byte position and the prefix
 * to insert, and follows rules of its own. openQuoteLine and quoteShortcut are separate entry
 * points. The caret of an edit is a byte offset, that of a change a character position, so the two
 * must not be mixed.
 */
#include "Preview/Editing/QuoteEditing.h"
#include "Preview/Editing/QuoteEditing_p.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/ListOperations.h"
#include "Platform/PageBytes.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/PageText/PageText.h"

#include <algorithm>

namespace Tarvel::QuoteEditing {

using namespace PageBytes;

namespace A = PageAttribute;
using BlockTag = MarkdownBlock::Kind::Tag;
using namespace Detail;

namespace {

const QString typingName = QStringLiteral("Typing");

// Replaces the bytes from lower up to but not including upper, on a copy. Callers check the bounds
// first, since nothing is checked here.
QByteArray replaced(const QByteArray &bytes, qsizetype lower, qsizetype upper, const QByteArray &replacement)
{
    QByteArray result = bytes;
    result.replace(lower, upper - lower, replacement);
    return result;
}

// Packs the complete new page, not a difference, with the caret as a byte offset into that new
// page.
ListEditing::Edit structuralEdit(QByteArray bytes, qsizetype caret, const QString &actionName)
{
    ListEditing::Edit edit;
    edit.bytes = std::move(bytes);
    edit.caret = caret;
    edit.actionName = actionName;
    return edit;
}

// The font of an opened line: no bold, italic or code. A code font goes back to the
// body size it was scaled down from.
FontDescriptor plainFont(const FontDescriptor &font)
{
    // Code text is shown at 0.9 of the body size, so a 14.4 point code font goes back to 16
    // points.
    constexpr double codeScale = 0.9;
    if (font.family == QLatin1String("monospaced"))
        return FontCache::systemFont(font.pointSize / codeScale, FontWeight::regular);
    return FontCache::systemFont(font.pointSize, FontWeight::regular);
}

// The attributes of an opened line, taken from the character at index: without the
// atom, link, attachment, tool tip and anchor marks, in box, under a new block key.
AttributedText::Attributes openedLineAttributes(const AttributedText &text, qsizetype index, const BoxPointer &box,
                                                bool plain)
{
    static const QStringList dropped = {A::atom, A::linkSource, A::link, A::attachment, A::toolTip, A::anchor};
    AttributedText::Attributes attributes;
    if (index >= 0 && index < text.length()) {
        for (auto &[key, value] : text.attributesAt(index)) {
            // The container and block key of the source character are left out because new ones
            // are appended at the end; keeping both would give two entries for one key.
            if (dropped.contains(key) || key == A::container || key == A::blockKey)
                continue;
            if (plain && key == A::font) {
                // A font value of another type falls through and is copied unchanged.
                if (const auto *font = valueOfType<FontDescriptor>(&value)) {
                    attributes.append({key, plainFont(*font)});
                    continue;
                }
            }
            if (plain && key == A::inlineStyle) {
                // The line is shown plain, so what is typed into it is written plain.
                if (const auto *bits = std::get_if<qint64>(&value)) {
                    // Clears just the strong, emphasis and code bits; other style bits are carried
                    // over.
                    attributes.append({key, qint64(*bits & ~qint64(InlineRun::Style::strong
                                                                 | InlineRun::Style::emphasis
                                                                 | InlineRun::Style::code))});
                    continue;
                }
            }
            // The background is dropped only when the source character is code, since it then
            // belongs to the code look. Other backgrounds stay.
            if (plain && key == A::backgroundColor) {
                const qint64 *bits = text.value<qint64>(A::inlineStyle, index);
                if (bits && (*bits & InlineRun::Style::code))
                    continue;
            }
            attributes.append({key, value});
        }
    }
    // Added even when index is outside the text, so an empty page still gets a line with its
    // container and key.
    attributes.append({A::container, std::shared_ptr<AttributeObject>(box)});
    attributes.append({A::blockKey, PageEditing::newBlockKey()});
    return attributes;
}

// Used for a line break that ends the line before an opened one; with the container it would count
// as part of the opened line.
AttributedText::Attributes withoutContainer(AttributedText::Attributes attributes)
{
    attributes.removeIf([](const auto &entry) { return entry.first == A::container; });
    return attributes;
}

// The byte range is empty because the line has no source yet; byte is where its first typed text
// will go, led by insertPrefix.
TextContainer openedLine(qsizetype byte, TextContainer::Pending pending, const QString &insertPrefix,
                         const QString &continuationPrefix)
{
    TextContainer line({byte, byte}, TextContainer::Kind::of(TextContainer::Kind::Tag::nested), continuationPrefix,
                       false);
    line.pending = pending;
    line.setInsertPrefix(insertPrefix);
    return line;
}

// A change that inserts at a position and replaces no characters; the page bytes are not part of
// it.
PageEditing::Change viewOnlyChange(qsizetype at, AttributedText inserted, qsizetype caret)
{
    PageEditing::Change change;
    change.actionName = typingName;
    change.characters = {at, 0};
    change.text = std::move(inserted);
    change.caret = caret;
    return change;
}

// A line feed or U+2029 of real text at index: not the line of a view-only container.
bool isSourceParagraphBreak(const AttributedText &text, qsizetype index)
{
    if (index < 0 || index >= text.length())
        return false;
    const QChar c = text.string()[index];
    if (c != u'\n' && c != QChar(0x2029))
        return false;
    // A break with no container counts as source text. One in a pending container is the opened
    // line itself, and inserting after it would put the new line in the wrong place.
    const BoxPointer box = PageEditing::boxAt(text, index);
    return !box || !box->held().pending;
}

// The end of the text line holding index, its terminator included (CR LF as one).
qsizetype lineEndAfter(const AttributedText &text, qsizetype index)
{
    // Clamping lets an index outside the text yield a position at its end. An index just behind a
    // break gives the end of the next line.
    const QString &string = text.string();
    qsizetype end = std::clamp<qsizetype>(index, 0, string.size());
    while (end < string.size()) {
        const QChar c = string[end];
        if (c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85))
            return end + 1;
        // CR LF is stepped over as a pair, so nothing is inserted between its two characters.
        if (c == u'\r')
            return end + 1 < string.size() && string[end + 1] == u'\n' ? end + 2 : end + 1;
        ++end;
    }
    return end;
}

// The end of the line's content: its line break or the page end.
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

} // namespace

Outcome Outcome::makeEdit(ListEditing::Edit edit)
{
    Outcome outcome;
    outcome.tag = Tag::edit;
    outcome.edit = std::move(edit);
    return outcome;
}

Outcome Outcome::makeChange(PageEditing::Change change)
{
    Outcome outcome;
    outcome.tag = Tag::change;
    outcome.change = std::move(change);
    return outcome;
}

Outcome Outcome::refused()
{
    Outcome outcome;
    outcome.tag = Tag::refused;
    return outcome;
}

void PrintTo(const Outcome &outcome, std::ostream *out)
{
    switch (outcome.tag) {
    case Outcome::Tag::edit:
        *out << "edit ";
        ListEditing::PrintTo(outcome.edit, out);
        break;
    case Outcome::Tag::change:
        *out << "change at " << outcome.change.characters.location << " inserting "
             << outcome.change.text.string().toStdString() << ", caret " << outcome.change.caret;
        break;
    case Outcome::Tag::notInQuote: *out << "notInQuote"; break;
    case Outcome::Tag::refused: *out << "refused"; break;
    }
}

// Works in three stages: the caret must be in nested text that is no list item, then a source
// paragraph is handled by key, and last a view-only line. Container byte ranges are used directly
// as offsets into bytes, so text and bytes must describe the same state of the page. notInQuote
// leaves the key to others, while refused stops it where ordinary editing would act on the quote's
// structure.
Outcome handleKey(Key key, const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                  const QByteArray &bytes, const PageEditing::Style &style)
{
    if (selectionLength != 0 || caret < 0 || caret > text.length())
        return Outcome::notInQuote();
    const BoxPointer box = PageEditing::containerBoxFor(text, caret, 0);
    if (!box)
        return Outcome::notInQuote();
    const TextContainer container = box->container();
    if (container.kind.tag != TextContainer::Kind::Tag::nested || container.listItem)
        return Outcome::notInQuote();
    const std::optional<PageEditing::CharacterRange> run = PageEditing::containerRange(box, text, caret);
    if (!run)
        return Outcome::notInQuote();
    const qsizetype runStart = run->location;
    // The run may end with its own line feed, which is not content. The length test keeps an empty
    // run from reading the character before it.
    const qsizetype contentLength = run->length - (run->length > 0 && text.string()[run->end() - 1] == u'\n' ? 1 : 0);

    // Backspace matters only at the paragraph's start and Delete only at its end; elsewhere they
    // are ordinary typing. A view-only line skips this test because either key removes it whole.
    if (!container.pending) {
        if (key == Key::backspaceAtStart && caret != runStart)
            return Outcome::notInQuote();
        if (key == Key::deleteAtEnd && caret != runStart + contentLength)
            return Outcome::notInQuote();
    }

    const MarkdownDocument document(bytes);
    if (!container.pending) {
        // The container's start byte, not the caret, identifies the paragraph, because the caret
        // counts characters of the shown text.
        const std::optional<Place> where = place(container.byteRange.start, document, bytes);
        if (!where)
            return Outcome::notInQuote();
        const QList<MarkdownBlock> &children = where->quote.children;
        switch (key) {
        case Key::newline:
            return breakParagraph(text, caret, box, runStart, contentLength, paragraphBreak(*where, style), bytes,
                                  style);
        case Key::backspaceAtStart: {
            // The first paragraph has nothing before it to join. In a plain quote it leaves the
            // quote; in a callout the key is refused.
            if (where->index == 0) {
                if (where->isCallout)
                    return Outcome::refused();
                const auto edit = unquoteFirstParagraph(*where, bytes);
                return edit ? Outcome::makeEdit(*edit) : Outcome::refused();
            }
            const MarkdownBlock &previous = children[where->index - 1];
            // Only two paragraphs can be joined by removing the bytes between them; a list or code
            // block before this one stays untouched.
            if (previous.kind.tag != BlockTag::paragraph)
                return Outcome::refused();
            // A callout's marker line standing alone is a paragraph of the block, but
            // text joined onto it would end the callout.
            if (where->isCallout && where->index == 1
                && nextLineStart(where->quote.range.start, bytes) >= previous.range.end)
                return Outcome::refused();
            // Cuts from the end of the previous paragraph to the start of this one. In "> a\n>\n>
            // b" that is bytes 3 to 8, leaving "> ab" with the caret at 3.
            const qsizetype join = previous.range.end;
            // A reversed or overlong range would give the replacement a negative length or reach
            // past the page.
            if (join > container.byteRange.start || container.byteRange.start > bytes.size())
                return Outcome::refused();
            return Outcome::makeEdit(structuralEdit(replaced(bytes, join, container.byteRange.start, {}), join,
                                                    typingName));
        }
        case Key::deleteAtEnd: {
            // The last paragraph has no following sibling, and Delete does not pull text from
            // outside into the quote.
            if (where->index + 1 >= children.size())
                return Outcome::refused();
            const MarkdownBlock &next = children[where->index + 1];
            if (next.kind.tag != BlockTag::paragraph)
                return Outcome::refused();
            // The mirror of the Backspace join: the same bytes go, measured from this paragraph's
            // end to the next one's start, and the caret stays where the texts meet.
            const qsizetype join = container.byteRange.end;
            if (join > next.range.start || next.range.start > bytes.size())
                return Outcome::refused();
            return Outcome::makeEdit(structuralEdit(replaced(bytes, join, next.range.start, {}), join, typingName));
        }
        }
        return Outcome::notInQuote();
    }

    // A view-only quote line.
    const QList<const MarkdownBlock *> blocks = document.allBlocks();
    // The container holds only a remembered byte position, so the quote is looked up again; if no
    // quote block covers that byte, the key is left to ordinary editing.
    const bool inQuote = std::any_of(blocks.cbegin(), blocks.cend(), [&](const MarkdownBlock *block) {
        return isQuoteBlock(*block) && holds(block->range, container.byteRange.start);
    });
    if (!inQuote)
        return Outcome::notInQuote();
    switch (key) {
    case Key::backspaceAtStart:
    case Key::deleteAtEnd: {
        PageEditing::Change change = viewOnlyChange(runStart, {}, 0);
        // The whole run goes, its line feed included. There are no source bytes to remove.
        change.characters = {runStart, run->length};
        // Backspace puts the caret at the end of the line above, hence one less than runStart, and
        // not below 0. Delete leaves it where the following text moves up.
        change.caret = key == Key::deleteAtEnd ? runStart : std::max<qsizetype>(runStart - 1, 0);
        return Outcome::makeChange(change);
    }
    case Key::newline: {
        // A line opened before a paragraph does not open further lines.
        if (*container.pending == TextContainer::Pending::before)
            return Outcome::refused();
        // Looks one byte back from the remembered position, so another line opens only where that
        // byte lies in or touches a paragraph of the quote.
        if (!place(std::max<qsizetype>(container.byteRange.start - 1, 0), document, bytes))
            return Outcome::refused();
        // The new line gets its own box and block key, so that it is a separate line, but keeps
        // the same byte position and insert prefix.
        const auto copy = std::make_shared<TextContainerBox>(container);
        AttributedText::Attributes attributes = text.attributesAt(runStart);
        attributes.removeIf([](const auto &entry) { return entry.first == A::container || entry.first == A::blockKey; });
        attributes.append({A::container, std::shared_ptr<AttributeObject>(copy)});
        attributes.append({A::blockKey, PageEditing::newBlockKey()});
        // Inserted behind the current line's run, with the caret ahead of the new line feed and so
        // on the new line.
        const qsizetype at = run->end();
        return Outcome::makeChange(viewOnlyChange(at, AttributedText(QStringLiteral("\n"), attributes), at));
    }
    }
    return Outcome::notInQuote();
}

// Three outcomes depend on where the caret is. Inside the text the source is split at once; at the
// start with text following, a view-only line opens above; at the end, or in an empty paragraph,
// one opens below. The last two write no bytes, and the opened line keeps paragraphBreak as the
// prefix for its first typed text.
Outcome breakParagraph(const AttributedText &text, qsizetype caret, const BoxPointer &box, qsizetype runStart,
                       qsizetype contentLength, const QByteArray &paragraphBreak, const QByteArray &bytes,
                       const PageEditing::Style &style)
{
    const TextContainer &container = box->container();
    const QString &string = text.string();
    const qsizetype contentEnd = std::min<qsizetype>(runStart + contentLength, string.size());
    qsizetype textAfter = std::clamp<qsizetype>(caret, runStart, contentEnd);
    // Blanks right after the caret go with the first half, so the second does not begin with
    // spaces. If only blanks follow, the caret counts as at the end. An atom is content even when
    // its character looks blank, so it stops the skip.
    while (textAfter < contentEnd && isBlank(string[textAfter]) && !PageEditing::atomAt(text, textAfter))
        ++textAfter;
    const bool atEnd = textAfter >= contentEnd;

    if (!atEnd && caret > runStart) {
        const ByteRange range = container.byteRange;
        // The split overwrites the paragraph's bytes, so it needs a real range inside the page.
        if (range.start < 0 || range.end > bytes.size() || range.isEmpty())
            return Outcome::notInQuote();
        // Both halves are written out again from the shown text instead of cutting the bytes,
        // because character positions do not match byte offsets and a style may run across the
        // caret.
        const QByteArray first =
            InlineMarkdown::fromAttributedText(text, runStart, textAfter - runStart, container.isATX, style, false,
                                               false)
                .toUtf8();
        const QByteArray second =
            InlineMarkdown::fromAttributedText(text, textAfter, contentEnd - textAfter, container.isATX, style, false,
                                               false)
                .toUtf8();
        // Splitting "> ab" between a and b with the break "\n>\n> " gives "> a\n>\n> b". The caret
        // is 2 + 1 + 5 = 8, the byte of b.
        return Outcome::makeEdit(structuralEdit(replaced(bytes, range.start, range.end, first + paragraphBreak + second),
                                                range.start + first.size() + paragraphBreak.size(), typingName));
    }

    const bool before = !atEnd;
    // A line above remembers the paragraph's first byte and a line below its end, so text typed
    // later lands on the right side.
    const auto line = std::make_shared<TextContainerBox>(
        openedLine(before ? container.byteRange.start : container.byteRange.end,
                   before ? TextContainer::Pending::before : TextContainer::Pending::after,
                   QString::fromUtf8(paragraphBreak), container.continuationPrefix));
    const AttributedText::Attributes attributes =
        openedLineAttributes(text, std::max(runStart, contentEnd - 1), line, true);
    if (before) {
        const qsizetype at = text.paragraphRange(runStart).first;
        // One character goes in ahead of the caret, so adding 1 keeps it at the same text.
        return Outcome::makeChange(viewOnlyChange(at, AttributedText(QStringLiteral("\n"), attributes), caret + 1));
    }
    // The paragraph already ends in a break of its own, so the new line goes behind it and one
    // line feed is enough.
    if (isSourceParagraphBreak(text, contentEnd)) {
        const qsizetype at = contentEnd + 1;
        return Outcome::makeChange(viewOnlyChange(at, AttributedText(QStringLiteral("\n"), attributes), at));
    }
    // With no such break two line feeds are needed: the first ends the paragraph's line, the
    // second is the opened line. The caret sits between them.
    AttributedText inserted(QStringLiteral("\n"), withoutContainer(attributes));
    inserted.append(QStringLiteral("\n"), attributes);
    return Outcome::makeChange(viewOnlyChange(contentEnd, inserted, contentEnd + inserted.length() - 1));
}

// Unlike the line from breakParagraph, this one keeps the font and inline style of the text it
// follows.
std::optional<PageEditing::Change> openQuoteLine(qsizetype index, qsizetype byte, const QString &insertPrefix,
                                                 const AttributedText &text)
{
    if (index < 0 || index > text.length())
        return std::nullopt;
    const auto line =
        std::make_shared<TextContainerBox>(openedLine(byte, TextContainer::Pending::after, insertPrefix, QString()));
    // The look comes from a character before index when there is one. In an empty text the result
    // is clamped to 0, where openedLineAttributes finds no character and sets just the container
    // and key.
    qsizetype source = std::min(index, text.length() - 1);
    if (index != 0)
        --source;
    const AttributedText::Attributes attributes =
        openedLineAttributes(text, std::max<qsizetype>(source, 0), line, false);
    const qsizetype at = lineEndAfter(text, index);
    AttributedText inserted;
    // A line that does not already end in a line feed gets one first. For "ab" and index 2, two
    // line feeds go in at 2 and the caret is 3; for "ab\ncd" and index 1, one goes in at 3 and the
    // caret is 3.
    if (at == 0 || text.string()[at - 1] != u'\n')
        inserted.append(QStringLiteral("\n"), withoutContainer(attributes));
    inserted.append(QStringLiteral("\n"), attributes);
    return viewOnlyChange(at, inserted, at + inserted.length() - 1);
}

// Asked after the space has been typed, so text already holds "> " before the caret. The rest of
// the paragraph is written out again and replaces its whole block, in a quote.
std::optional<ListEditing::Edit> quoteShortcut(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                                               const PageEditing::Style &style)
{
    // The marker takes two characters, so a caret at 0 or 1 cannot follow it.
    if (caret <= 1 || caret > text.length())
        return std::nullopt;
    // The box is read from the typed space, which belongs to the paragraph even when the caret is
    // at its very end. Nested text, other kinds and view-only lines are left alone.
    const BoxPointer box = PageEditing::boxAt(text, caret - 1);
    if (!box || box->held().kind.tag != TextContainer::Kind::Tag::paragraph || box->held().pending)
        return std::nullopt;
    const std::optional<PageEditing::CharacterRange> run = PageEditing::containerRange(box, text, caret - 1);
    if (!run)
        return std::nullopt;
    const QString &string = text.string();
    const qsizetype contentEnd = run->end() - (run->length > 0 && string[run->end() - 1] == u'\n' ? 1 : 0);
    // The two characters must open the container's run; "> " typed later in the text is plain
    // text.
    if (caret != run->location + 2 || QStringView(string).mid(run->location, 2) != QLatin1String("> "))
        return std::nullopt;
    const ByteRange block = box->blockRange();
    if (block.start < 0 || block.end > bytes.size() || block.end < block.start)
        return std::nullopt;
    // Starts at the caret, which leaves out the typed marker so that it is not written twice.
    const QString body = InlineMarkdown::fromAttributedText(text, caret, std::max<qsizetype>(contentEnd - caret, 0),
                                                            box->held().isATX, style, false, false);
    // Every line of the paragraph gets the marker, whichever line break ends the line
    // before it.
    QString quoted = QStringLiteral("> ");
    for (qsizetype i = 0; i < body.size(); ++i) {
        quoted += body[i];
        // A CR followed by LF adds nothing, since the LF then brings the marker; a lone CR counts
        // as a break. "ab\ncd" becomes "> ab\n> cd".
        if (body[i] == u'\n' || (body[i] == u'\r' && (i + 1 >= body.size() || body[i + 1] != u'\n')))
            quoted += QStringLiteral("> ");
    }
    // The caret goes behind the new "> ", two bytes into the block.
    return structuralEdit(replaced(bytes, block.start, block.end, quoted.toUtf8()), block.start + 2,
                          QStringLiteral("Quote"));
}

// Removes one quote level from each line of the paragraph that has it, and lets the record carry
// the caret along from the paragraph's start.
std::optional<ListEditing::Edit> unquoteFirstParagraph(const Place &place, const QByteArray &bytes)
{
    const QList<MarkdownBlock> &children = place.quote.children;
    if (place.index < 0 || place.index >= children.size())
        return std::nullopt;
    const MarkdownBlock &paragraph = children[place.index];
    if (paragraph.range.start < 0 || paragraph.range.end > bytes.size())
        return std::nullopt;
    // The separating line will keep only the enclosing markers, and an empty line in an outer
    // quote is written without trailing spaces.
    QByteArray trimmedOuter = place.outer;
    while (trimmedOuter.endsWith(' '))
        trimmedOuter.chop(1);

    ListEditing::WorkingRecord record{bytes, paragraph.range.start, std::nullopt};
    if (place.index + 1 < children.size()) {
        // The separating line goes back to the enclosing level, so the paragraphs
        // after it stay a quote of their own.
        const qsizetype lineAfter = nextLineStart(paragraph.range.end, bytes);
        const qsizetype lineEnd = lineContentEnd(lineAfter, bytes);
        const QByteArray line = bytes.mid(lineAfter, lineEnd - lineAfter);
        // Touched only when it is an empty line of this quote, so a line with text keeps its
        // marker.
        if (lineAfter < bytes.size() && (line == place.blankPrefix || line == place.prefix))
            record.replace(lineAfter, lineEnd, trimmedOuter, false);
    }
    const QList<qsizetype> starts =
        ListEditing::lineStarts(lineStart(paragraph.range.start, bytes), paragraph.range.end, bytes);
    // Goes from the last line to the first, so each removal leaves the offsets of the lines still
    // to come valid. The separating line lies behind them all and was changed earlier for the same
    // reason.
    for (auto it = starts.crbegin(); it != starts.crend(); ++it) {
        const qsizetype marker = *it + place.outer.size();
        // A line without ">" at this level, such as a lazy continuation, has nothing to remove.
        if (marker >= lineContentEnd(*it, record.bytes) || record.bytes[marker] != '>')
            continue;
        // The space after ">" belongs to the marker and goes with it; "> a" becomes "a", not " a".
        const qsizetype end =
            marker + 1 < record.bytes.size() && record.bytes[marker + 1] == ' ' ? marker + 2 : marker + 1;
        record.replace(marker, end, {}, true);
    }
    return structuralEdit(std::move(record.bytes), record.caret, typingName);
}

} // namespace Tarvel::QuoteEditing
