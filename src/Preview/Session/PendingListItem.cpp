/*
 * Builds the view-only line that goes below a paragraph, and classifies the containers of such
 * lines. change sorts the insert prefix into a plain line, a continuation or an item, derives
 * indents, marker and attributes from the paragraph at the position, and puts a pending container
 * on the closing line feed. The three tests read back the kind, pending side and insert prefix
 * that change sets there, so the two sides have to be altered together. The text passed in stays
 * as it is; the caller receives a change to apply.
 */
#include "Preview/Session/PendingListItem.h"

#include "Platform/UnicodeText.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/PageText/PageText.h"

#include <QCoreApplication>

#include <cmath>

namespace Tarvel::PendingListItem {

namespace A = PageAttribute;

namespace {

// "\n\n- " gives 2 and "- " gives 0.
qsizetype leadingLineBreaks(const QString &prefix)
{
    qsizetype at = 0;
    while (at < prefix.size() && UnicodeText::isLineBreak(prefix.at(at)))
        ++at;
    return at;
}

// A first line set left of the lines under it is what marks a list item here. The half point
// absorbs rounding: 0 against 0.3 does not hang, 0 against 24 does. A paragraph without a style
// does not hang.
bool hangs(const ParagraphStyle *style)
{
    return style && style->firstLineHeadIndent < style->headIndent - 0.5;
}

AttributedText::Attributes without(AttributedText::Attributes attributes, const QStringList &keys)
{
    attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                    [&](const auto &entry) { return keys.contains(entry.first); }),
                     attributes.end());
    return attributes;
}

// The old entry goes first, so the key stays single in the list; the new one lands at the end.
AttributedText::Attributes with(AttributedText::Attributes attributes, const QString &key, AttributeValue value)
{
    attributes = without(std::move(attributes), {key});
    attributes.append({key, std::move(value)});
    return attributes;
}

} // namespace

std::optional<PageEditing::Change> change(qsizetype location, const AttributedText &text, qsizetype byte,
                                          const QString &prefix, double indentUnit)
{
    if (text.isEmpty() || text.length() < location || location < 0)
        return std::nullopt;
    // A position at the very end has no character of its own, so the last one stands in for it: in
    // a text of 10 characters, location 10 reads the paragraph of character 9.
    const auto [start, end] = text.paragraphRange(std::min(text.length() - 1, location));
    if (end <= start)
        return std::nullopt;

    const qsizetype breaks = leadingLineBreaks(prefix);
    const QStringView rest = QStringView(prefix).mid(breaks);
    enum class Shape { plain, continuation, item };
    // "\n\n" leaves nothing and is plain, "\n  " leaves spaces and is a continuation, "\n  - " is
    // an item. The empty case is tested first because all_of is true for an empty range.
    Shape shape = Shape::item;
    if (rest.isEmpty())
        shape = Shape::plain;
    else if (std::all_of(rest.begin(), rest.end(), [](QChar c) { return c == u' '; }))
        shape = Shape::continuation;

    const ParagraphStyle *present = text.value<ParagraphStyle>(A::paragraphStyle, start);
    ParagraphStyle paragraph = present ? *present : ParagraphStyle{};
    switch (shape) {
    case Shape::plain:
        paragraph.headIndent = 0;
        paragraph.firstLineHeadIndent = 0;
        paragraph.tabStops.reset();
        break;
    // The line starts at the item's text edge, where its marker would otherwise have hung to the
    // left.
    case Shape::continuation: paragraph.firstLineHeadIndent = paragraph.headIndent; break;
    case Shape::item:
        if (hangs(present)) {
            // From an item to a deeper one everything shifts together: indents 0 and 24 with a
            // unit of 24 become 24 and 48, and a tab stop at 24 moves to 48.
            paragraph.headIndent += indentUnit;
            paragraph.firstLineHeadIndent += indentUnit;
            if (paragraph.tabStops) {
                for (double &stop : *paragraph.tabStops)
                    stop += indentUnit;
            }
        } else {
            // Below a line that does not hang, the marker takes the old text edge and the text
            // starts one unit further in: 0 and 0 become 0 and 24, with a tab stop at 24 so that
            // the tab after the marker reaches the text. The first line has to be set before
            // headIndent grows.
            paragraph.firstLineHeadIndent = paragraph.headIndent;
            paragraph.headIndent += indentUnit;
            paragraph.tabStops = QList<double>{paragraph.headIndent};
        }
        break;
    }

    // The marker alternates with the level of the nearest item at the caret's indent.
    QString marker;
    if (shape == Shape::item) {
        // A digit anywhere in the prefix makes the item numbered, and the shown number is 1
        // whatever the prefix says: "\n  3) " shows "1)".
        if (std::any_of(prefix.begin(), prefix.end(), [](QChar c) { return c.isDigit(); })) {
            marker = prefix.contains(u')') ? QStringLiteral("1)") : QStringLiteral("1.");
        } else {
            const double level = present ? present->headIndent : 0;
            // Walks up by paragraphs to a hanging one with the same head indent, so that a
            // continuation line finds the item above it. Without a match the start of the text
            // serves as reference.
            qsizetype reference = start;
            for (qsizetype at = start;;) {
                const ParagraphStyle *style = text.value<ParagraphStyle>(A::paragraphStyle, at);
                if (hangs(style) && std::abs(style->headIndent - level) <= 0.5) {
                    reference = at;
                    break;
                }
                if (at <= 0) {
                    reference = 0;
                    break;
                }
                at = text.paragraphRange(at - 1).first;
            }
            marker = text.string().mid(reference, 2).startsWith(u'•') ? QStringLiteral("◦") : QStringLiteral("•");
        }
    }

    // The new characters stand for no source bytes yet, so they must not inherit the offset or
    // block of the paragraph whose attributes they copy.
    static const QStringList sourceKeys{A::sourceOffset, A::sourceBlock, A::blockKey};
    const AttributedText::Attributes itemAttributes =
        with(without(text.attributesAt(start),
                     QStringList{A::attachment, A::link, A::container, A::taskChecked} + sourceKeys),
             A::paragraphStyle, paragraph);

    TextContainer container;
    // An empty range, since the line covers no source bytes.
    container.byteRange = ByteRange{byte, byte};
    container.blockRange = container.byteRange;
    container.kind = TextContainer::Kind::of(shape == Shape::plain ? TextContainer::Kind::Tag::paragraph
                                                                    : TextContainer::Kind::Tag::nested);
    // One space for each character after the line breaks: "\n  - " gives four, the width of "  -
    // ".
    container.continuationPrefix = shape == Shape::plain ? QString() : QString(rest.size(), u' ');
    container.pending = TextContainer::Pending::after;
    container.setInsertPrefix(prefix);
    const AttributedText::Attributes lineEndAttributes =
        with(with(without(text.attributesAt(end - 1), sourceKeys), A::paragraphStyle, paragraph), A::container,
             std::shared_ptr<AttributeObject>(std::make_shared<TextContainerBox>(container)));

    AttributedText inserted;
    // A last paragraph without a line feed is closed first, or the new line would run on behind
    // it. This line feed carries no container; the pending one belongs to the feed that ends the
    // new line.
    if (end == text.length() && !text.string().endsWith(u'\n'))
        inserted.append(QStringLiteral("\n"), without(text.attributesAt(end - 1), {A::container}));
    if (shape == Shape::item && prefix.contains(QLatin1String("[ ]"))) {
        const FontDescriptor *font = nullptr;
        for (const auto &[key, value] : itemAttributes) {
            if (key == A::font)
                font = valueOfType<FontDescriptor>(&value);
        }
        auto box = std::make_shared<SymbolAttachment>();
        box->symbolName = QStringLiteral("square");
        box->accessibilityDescription = QCoreApplication::translate("Preview", "Not done");
        box->pointSize = font ? font->pointSize : 15;
        box->weight = FontWeight::regular;
        // Scales with the font size: 15 points give -2, 30 points give -4.
        box->originY = -2 * box->pointSize / 15;
        box->fallbackSize = box->pointSize;
        inserted.append(QString(QChar(PageAttachment::character)),
                        with(itemAttributes, A::attachment, std::shared_ptr<AttributeObject>(box)));
        inserted.append(QStringLiteral("\t"), itemAttributes);
    } else if (shape == Shape::item) {
        inserted.append(marker + u'\t', itemAttributes);
    }
    inserted.append(QStringLiteral("\n"), lineEndAttributes);

    PageEditing::Change result;
    result.actionName = QStringLiteral("Indent");
    result.characters = {end, 0};
    // The caret goes behind marker and tab, before the closing line feed: with end at 10, "•\t\n"
    // puts it at 12. The length must be read before inserted is moved from.
    result.caret = end + inserted.length() - 1;
    result.text = std::move(inserted);
    return result;
}

std::optional<std::pair<qsizetype, QString>> pendingListMarker(const TextContainer &container)
{
    if (container.kind.tag != TextContainer::Kind::Tag::nested || container.pending != TextContainer::Pending::after)
        return std::nullopt;
    const QString &prefix = container.insertPrefix();
    const qsizetype breaks = leadingLineBreaks(prefix);
    if (breaks == 0)
        return std::nullopt;
    qsizetype at = breaks;
    while (at < prefix.size() && prefix.at(at) == u' ')
        ++at;
    const QString marker = prefix.mid(at);
    if (marker.isEmpty())
        return std::nullopt;
    // One character decides, so "12. " passes by its first digit. "\n\n  - [ ] " gives indent 2
    // and marker "- [ ] ", while "\n> " gives none.
    const QChar first = marker.front();
    if (first != u'-' && first != u'*' && first != u'+' && !first.isDigit())
        return std::nullopt;
    return std::make_pair(at - breaks, marker);
}

bool isPendingListContinuation(const TextContainer &container)
{
    if (container.kind.tag != TextContainer::Kind::Tag::nested || container.pending != TextContainer::Pending::after)
        return false;
    const QString &prefix = container.insertPrefix();
    if (prefix.isEmpty() || !UnicodeText::isLineBreak(prefix.front()))
        return false;
    if (!std::all_of(prefix.begin(), prefix.end(),
                     [](QChar c) { return UnicodeText::isLineBreak(c) || c == u' ' || c == u'>'; }))
        return false;
    qsizetype lineStart = prefix.size();
    while (lineStart > 0 && !UnicodeText::isLineBreak(prefix.at(lineStart - 1)))
        --lineStart;
    const QStringView lastLine = QStringView(prefix).mid(lineStart);
    qsizetype spaces = 0;
    while (spaces < lastLine.size() && lastLine.at(lastLine.size() - 1 - spaces) == u' ')
        ++spaces;
    // "\n  " continues an item and "\n" does not. After a ">" one space belongs to the quote
    // itself, so "\n> " is a quote line and "\n>   " continues an item inside the quote.
    return spaces >= (lastLine.contains(u'>') ? 2 : 1);
}

bool opensPendingLine(const TextContainer &container)
{
    if (container.pending != TextContainer::Pending::after || container.insertPrefix().isEmpty()
        || !UnicodeText::isLineBreak(container.insertPrefix().front()))
        return false;
    if (pendingListMarker(container))
        return true;
    // A blank line counts for a paragraph container. A quote line such as "\n> " passes none of
    // the three tests, so callers have to look for it themselves.
    if (container.kind.tag == TextContainer::Kind::Tag::paragraph
        && leadingLineBreaks(container.insertPrefix()) == container.insertPrefix().size())
        return true;
    return isPendingListContinuation(container);
}

} // namespace Tarvel::PendingListItem
