/*
 * Works out the edit that opens an empty line next to a block attachment, and where the caret goes
 * when it leaves a table downwards. Neither entry point touches the text: they return a change for
 * the caller to apply. The shown text gives a quick first answer on whether the attachment stands
 * in a quote, then the page source is parsed to confirm it and to find the quote's line prefix.
 * Leaving a table builds on the same line opening and falls back to a plain paragraph outside
 * quotes.
 */
#include "Preview/Session/MediaLines.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Clipboard/AttachmentLookups.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageReturn.h"
#include "Preview/Editing/QuoteEditing.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/TextLookups.h"

namespace Tarvel::MediaLines {

namespace {

namespace A = PageAttribute;
using BlockTag = MarkdownBlock::Kind::Tag;

// The end is exclusive, so an offset where two blocks touch belongs to the later one.
bool contains(const ByteRange &range, qint64 offset) { return range.start <= offset && offset < range.end; }

// Holds copies, since the parsed document they come from is gone when quoteChildAt returns.
struct QuoteChild
{
    MarkdownBlock quote;
    MarkdownBlock child;
};

// The innermost quote or callout holding offset, and its child block there.
std::optional<QuoteChild> quoteChildAt(const QByteArray &bytes, qint64 offset)
{
    const MarkdownDocument document(bytes);
    const MarkdownBlock *innermost = nullptr;
    for (const MarkdownBlock *block : document.allBlocks()) {
        if (block->kind.tag != BlockTag::quote && block->kind.tag != BlockTag::alert)
            continue;
        if (!contains(block->range, offset))
            continue;
        // Nested quotes lie inside their parents, so the smallest range holding offset is the
        // innermost.
        if (!innermost || block->range.size() < innermost->range.size())
            innermost = block;
    }
    if (!innermost)
        return std::nullopt;
    // Only direct children count. An offset that falls between them, on a quote marker for
    // example, gives none.
    for (const MarkdownBlock &child : innermost->children) {
        if (contains(child.range, offset))
            return QuoteChild{*innermost, child};
    }
    return std::nullopt;
}

// The line a new quote line is written with: a line break, the quote's prefix without
// its trailing spaces, a line break and the prefix ("\n>\n> " for a plain quote).
QString quoteLineText(const QByteArray &bytes, const MarkdownBlock &quote, const PageEditing::Style &style)
{
    // What stands before the quote on its first line belongs to the prefix, which carries outer
    // quotes along. For an inner quote starting at byte 2 of "> > text", the prefix is "> > " and
    // the result "\n> >\n> > ".
    const qint64 start = quote.range.start;
    qint64 lineStart = start;
    while (lineStart > 0 && bytes[lineStart - 1] != '\n' && bytes[lineStart - 1] != '\r')
        --lineStart;
    QString prefix = QString::fromUtf8(bytes.mid(lineStart, start - lineStart)) + u'>';
    if (start + 1 < bytes.size() && bytes[start + 1] == ' ')
        prefix += u' ';
    QString trimmed = prefix;
    while (trimmed.endsWith(u' '))
        trimmed.chop(1);
    return style.lineEnding + trimmed + style.lineEnding + prefix;
}

} // namespace

std::optional<PageEditing::Change> openLineBesideMedia(qsizetype index, bool after, const AttributedText &text,
                                                       const QByteArray &bytes, const PageEditing::Style &style,
                                                       const AttributedText::Attributes &bodyTyping)
{
    // The attachment is one character: just before index when the line goes after it, at index
    // otherwise. An index of 0 with after gives -1 and is turned down next.
    const qsizetype at = after ? index - 1 : index;
    if (at < 0 || at >= text.length())
        return std::nullopt;
    if (!text.object<PageAttachment>(A::attachment, at))
        return std::nullopt;
    // Checked before the parse, so that Return elsewhere does not cost a parse of the whole page.
    const auto decoration = text.object<BlockDecoration>(A::decoration, at);
    if (!decoration || decoration->kind.tag == BlockDecoration::Kind::Tag::code)
        return std::nullopt;

    // Media without a source offset of its own borrows the start of a settled container, looked up
    // from the end of its paragraph.
    std::optional<qint64> offset = PageLookups::mediaSourceOffset(text, at);
    if (!offset)
        offset = TextLookups::firstSettledContainerStart(text, text.paragraphRange(at).second);
    if (!offset || *offset < 0 || *offset > bytes.size())
        return std::nullopt;
    const std::optional<QuoteChild> place = quoteChildAt(bytes, *offset);
    if (!place)
        return std::nullopt;
    const QString line = quoteLineText(bytes, place->quote, style);

    if (after) {
        // Steps back over the child's closing line breaks, so the new line follows its content
        // directly. A child from 2 to 9 that ends in one "\n" gives 8.
        qint64 end = place->child.range.end;
        while (end > place->child.range.start && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
            --end;
        return QuoteEditing::openQuoteLine(at, end, line, text);
    }

    // A pending line before the attachment's paragraph.
    static const QStringList dropped = {A::atom, A::linkSource, A::link, A::attachment, A::toolTip, A::anchor,
                                        A::font, A::container, A::blockKey};
    // The new line copies the attachment's look, including the decoration that keeps it in the
    // same box, but not what makes that character an attachment or ties it to its source. The font
    // comes from body text; the container and block key are new.
    AttributedText::Attributes attributes;
    for (const auto &entry : text.attributesAt(at)) {
        if (!dropped.contains(entry.first))
            attributes.append(entry);
    }
    for (const auto &entry : bodyTyping) {
        if (entry.first == A::font)
            attributes.append(entry);
    }
    // The byte range is empty and lies at the child's start; the quote prefix waits in the
    // container as its insert prefix.
    TextContainer pending({place->child.range.start, place->child.range.start},
                          TextContainer::Kind::of(TextContainer::Kind::Tag::nested), QString(), false);
    pending.pending = TextContainer::Pending::before;
    pending.setInsertPrefix(line);
    attributes.append({A::container, std::shared_ptr<AttributeObject>(std::make_shared<TextContainerBox>(pending))});
    attributes.append({A::blockKey, PageEditing::newBlockKey()});

    // Nothing is removed. The inserted break pushes the attachment's paragraph down, and the caret
    // stands before the break, on the new empty line.
    const qsizetype paragraphStart = text.paragraphRange(at).first;
    PageEditing::Change change;
    change.actionName = QStringLiteral("Typing");
    change.characters = {paragraphStart, 0};
    change.text = AttributedText(QStringLiteral("\n"), attributes);
    change.caret = paragraphStart;
    return change;
}

std::optional<TableExit> leaveTable(const PageAttachment &table, const AttributedText &text, const QByteArray &bytes,
                                    const PageEditing::Style &style, const AttributedText::Attributes &bodyTyping)
{
    if (!table.tableInfo)
        return std::nullopt;
    // The table is found again by its ordinal, and its character index is taken from the text as
    // it is now.
    const auto found = PageLookups::tableAttachmentWithOrdinal(text, table.tableInfo->ordinal);
    if (!found)
        return std::nullopt;
    const qsizetype at = found->second;
    // The character at at + 2 comes after the table and its line break. If it is in a pending
    // container, a line was already opened there, and the caret goes into it instead of opening
    // another.
    if (at + 2 < text.length()) {
        const BoxPointer box = PageEditing::boxAt(text, at + 2);
        if (box && box->held().pending)
            return TableExit{at + 2, std::nullopt};
    }
    // Just after the table, hence after is true. When the table is in no quote or callout this
    // yields no change, and a plain paragraph is tried; if that fails too, the caret still moves
    // behind the table.
    TableExit exit{at + 1, openLineBesideMedia(at + 1, true, text, bytes, style, bodyTyping)};
    if (!exit.change)
        exit.change = PageEditing::openParagraph(at + 1, text, bytes, bodyTyping);
    return exit;
}

} // namespace Tarvel::MediaLines
