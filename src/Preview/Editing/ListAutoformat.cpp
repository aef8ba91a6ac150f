/*
 * Recognises a list marker typed at the start of a paragraph and builds the page bytes in which
 * that paragraph is a list item. autoformat checks the caret, the container and the typed
 * characters, writes the text after the caret as Markdown and hands it to makeListParagraph. For a
 * plain paragraph that works on the page itself; in a quote it works on the quote's interior,
 * whose result is then written back into the page. The input bytes are left as they are, and the
 * result is a complete new copy with a caret in byte offsets.
 */
#include "Preview/Editing/ListAutoformat.h"

#include "MarkdownCore/ListItemContext.h"
#include "MarkdownCore/MarkdownBlock.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/ListOperations.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/QuoteEditing.h"
#include "Preview/Editing/QuoteInterior.h"

namespace Tarvel::ListEditing {

using ListType = TextContainer::ListType;
using ContainerTag = TextContainer::Kind::Tag;

namespace {

// The match is exact and includes the closing space, so nothing happens until that space is typed.
// The typed character picks only the type; the marker that gets written comes from the page's
// style.
std::optional<ListType> triggerType(const QString &typed)
{
    if (typed == u"- " || typed == u"* " || typed == u"+ ")
        return ListType::bulleted;
    if (typed == u"1. " || typed == u"1) ")
        return ListType::numbered;
    if (typed == u"[ ] ")
        return ListType::task;
    return std::nullopt;
}

// The list kind is read only once the block is known to be a list; any other block has no type.
bool hasType(const MarkdownBlock &list, ListType type)
{
    using Tag = MarkdownBlock::ListKind::Tag;
    if (list.kind.tag != MarkdownBlock::Kind::Tag::list)
        return false;
    switch (type) {
    case ListType::bulleted: return list.kind.list.tag == Tag::bullet;
    case ListType::numbered: return list.kind.list.tag == Tag::ordered;
    case ListType::task: return list.kind.list.tag == Tag::task;
    }
    return false;
}

} // namespace

QString actionName(ListType type)
{
    switch (type) {
    case ListType::bulleted: return QStringLiteral("Bulleted List");
    case ListType::numbered: return QStringLiteral("Numbered List");
    case ListType::task: return QStringLiteral("Task List");
    }
    return {};
}

// The number counts only for numbered items. With the bullet "-" and the delimiter ".", number 3
// gives "3. " for a numbered item and "- " for a bulleted one.
QByteArray markerText(ListType type, qint64 number, const PageEditing::Style &style)
{
    const QByteArray bullet = QString(style.bullet).toUtf8();
    switch (type) {
    case ListType::bulleted: return bullet + ' ';
    case ListType::numbered: return QByteArray::number(number) + QString(style.orderedDelimiter).toUtf8() + ' ';
    case ListType::task: return bullet + " [ ] ";
    }
    return {};
}

bool isSingleBlankLine(const QByteArray &bytes, qsizetype lower, qsizetype upper)
{
    if (lower < 0 || upper > bytes.size() || lower > upper)
        return false;
    // The first line feed ends the line above and the second ends the blank line. "\n\n" and
    // "\r\n\r\n" pass; "\n" and "\n\n\n" do not.
    int lineFeeds = 0;
    for (qsizetype at = lower; at < upper; ++at) {
        const char c = bytes[at];
        if (c == '\n')
            ++lineFeeds;
        else if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return lineFeeds == 2;
}

// "- [ ] " is 6 bytes but gives 2: continuation lines of a task align with the box, not with the
// text after it.
qsizetype widthWithoutTaskBox(const QByteArray &marker)
{
    return marker.endsWith("[ ] ") ? marker.size() - 4 : marker.size();
}

Edit makeListParagraph(ListType type, const QByteArray &text, qsizetype lower, qsizetype upper,
                       const QByteArray &bytes, const PageEditing::Style &style)
{
    const QByteArray lineEnding = style.lineEnding.toUtf8();
    // These defaults describe a list of its own: replace just the paragraph, nothing before the
    // marker, number 1. They stand unless the loop finds a list to join.
    qsizetype start = lower;
    QByteArray leading;
    QByteArray marker = markerText(type, 1, style);

    const MarkdownDocument document(bytes, true);
    const QList<MarkdownBlock> &blocks = document.blocks();
    // Begins at the second block because the first has none above it to join.
    for (qsizetype k = 1; k < blocks.size(); ++k) {
        if (!blocks[k].range.contains(lower))
            continue;
        const MarkdownBlock &above = blocks[k - 1];
        // A block of another kind or type, or a gap that isn't exactly one blank line, ends the
        // search with the defaults in place.
        if (!hasType(above, type) || above.children.isEmpty()
            || !isSingleBlankLine(bytes, above.range.end, lower))
            break;
        const std::optional<ListItemContext> last = ListItemContext::at(above.children.last().range.start, document);
        if (!last)
            break;
        // Starting at the end of the list swallows the blank line. The single line ending in
        // leading and a copy of what precedes the last item on its line put the new item right
        // below that one.
        start = above.range.end;
        leading = lineEnding + bytes.mid(last->lineStart, last->item.range.start - last->lineStart);
        // The number and marker continue from the last item. The task box is added separately
        // because the marker comes without it.
        marker = nextMarker(*last, bytes, numbering(above, bytes));
        if (type == ListType::task)
            marker.append("[ ] ");
        break;
    }

    // The line ending in leading takes no room on the item's line. Two blanks of indent before "-
    // [ ] " give 2 + 2 = 4 blanks for continuation lines.
    const qsizetype leadingWidth = leading.isEmpty() ? 0 : leading.size() - lineEnding.size();
    const qsizetype width = leadingWidth + widthWithoutTaskBox(marker);
    Edit edit;
    edit.bytes = bytes;
    edit.bytes.replace(start, upper - start, leading + marker + indentContinuationLines(text, width));
    // The caret lands between the marker and the text, where typing was going on.
    edit.caret = start + leading.size() + marker.size();
    edit.actionName = actionName(type);
    return edit;
}

std::optional<Edit> autoformat(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                               const PageEditing::Style &style)
{
    if (caret < 1 || caret > text.length())
        return std::nullopt;
    // The character before the caret is the one just typed, so its container is the one being
    // edited, even when the caret stands at the container's end.
    const BoxPointer box = PageEditing::boxAt(text, caret - 1);
    if (!box || box->held().pending)
        return std::nullopt;
    const TextContainer container = box->container();
    const bool paragraph = container.kind.tag == ContainerTag::paragraph;
    // A nested container that already belongs to a list item is left out, so a marker typed inside
    // an item stays text.
    const bool inQuote = container.kind.tag == ContainerTag::nested && !container.listItem;
    if (!paragraph && !inQuote)
        return std::nullopt;
    const std::optional<CharacterRange> run = PageEditing::containerRange(box, text, caret - 1);
    // The longest trigger, "[ ] ", has 4 characters, so a caret farther into the run can't
    // complete one. A run that begins with an atom is passed over as well.
    if (!run || run->location >= caret || caret - run->location > 4 || PageEditing::atomAt(text, run->location))
        return std::nullopt;
    const std::optional<ListType> type = triggerType(text.string().mid(run->location, caret - run->location));
    if (!type)
        return std::nullopt;
    // The line feed that closes the run is not content and must not reach the Markdown writer.
    const qsizetype contentEnd =
        run->length > 0 && text.string().at(run->end() - 1) == u'\n' ? run->end() - 1 : run->end();
    // Taking the text from the caret onward is what removes the typed marker: it is never copied
    // into the new item.
    const QByteArray rest =
        InlineMarkdown::fromAttributedText(text.substring(caret, contentEnd - caret), false, style, false, false)
            .toUtf8();
    // Ranges that reach past the given bytes don't belong to them, and the replacement would be
    // wrong.
    if (container.blockRange.end > bytes.size())
        return std::nullopt;
    if (paragraph)
        return makeListParagraph(*type, rest, container.blockRange.start, container.blockRange.end, bytes, style);

    // In a quote, the container's ranges are translated to the interior first, so the search for a
    // list above looks at the blocks inside the quote and not at those of the page.
    const MarkdownDocument document(bytes, true);
    const std::optional<MarkdownBlock> quote = QuoteEditing::innermostQuote(container.byteRange.start, document);
    if (!quote)
        return std::nullopt;
    const std::optional<QuoteEditing::Interior> interior = QuoteEditing::interior(*quote, bytes);
    if (!interior)
        return std::nullopt;
    const auto moved = QuoteEditing::containersToInterior({container}, *quote, interior->start, interior->lines);
    // Only something that is a plain paragraph in the interior is converted, the same condition
    // that holds outside a quote.
    if (!moved || moved->first().kind.tag != ContainerTag::paragraph)
        return std::nullopt;
    const ByteRange block = moved->first().blockRange;
    const Edit inner = makeListParagraph(*type, rest, block.start, block.end, interior->content, style);
    // inner.caret counts from the interior's start, so the caret of the result has to come from
    // the written-back form.
    const QuoteEditing::WrittenInterior written =
        QuoteEditing::writeInterior(inner.bytes, inner.caret, std::nullopt, bytes, *interior);
    Edit edit;
    edit.bytes = written.bytes;
    edit.caret = written.caret;
    edit.actionName = inner.actionName;
    return edit;
}

} // namespace Tarvel::ListEditing
