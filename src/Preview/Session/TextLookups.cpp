/*
 * Answers questions about a shown text from its attribute runs without changing it: which lines
 * form a code block, whether a line feed belongs to a pending line, where an object lies in the
 * source. Objects are matched by pointer and not by content, so two blocks with equal containers
 * stay apart.
 */
#include "Preview/Session/TextLookups.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PendingListItem.h"

#include <algorithm>

namespace Tarvel::TextLookups {

namespace A = PageAttribute;

std::optional<QList<PageEditing::CharacterRange>> containerSubstringRanges(const AttributedText &text, qsizetype index)
{
    if (text.length() == 0)
        return std::nullopt;
    // The text is not empty here, so the upper bound cannot fall below 0.
    const qsizetype at = std::clamp<qsizetype>(index, 0, text.length() - 1);
    AttributedText::Span run;
    if (!text.attribute(A::container, at, &run))
        return std::nullopt;
    const auto box = text.object<TextContainerBox>(A::container, at);
    if (!box || box->held().kind.tag != TextContainer::Kind::Tag::code)
        return std::nullopt;
    // The run of this box may be split by other attributes: take it whole.
    const auto &spans = text.spans(A::container);
    // Finds the first run that ends after at. It holds at, since the container lookup above
    // succeeded there.
    auto first = std::lower_bound(spans.begin(), spans.end(), at,
                                  [](const auto &span, qsizetype i) { return span.end <= i; });
    const auto same = [&](const auto &span) {
        const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        return value && value->get() == box.get();
    };
    auto last = first;
    // Neighbours have to touch as well as share the box, so the stretch from first to last has no
    // gap.
    while (first != spans.begin() && std::prev(first)->end == first->start && same(*std::prev(first)))
        --first;
    while (std::next(last) != spans.end() && std::next(last)->start == last->end && same(*std::next(last)))
        ++last;
    QList<PageEditing::CharacterRange> lines;
    qsizetype start = first->start;
    while (start < last->end) {
        // A paragraph may reach past the block, so its end is cut to the block's.
        const qsizetype end = std::min(text.paragraphRange(start).second, last->end);
        if (end > start)
            lines.append({start, end - start});
        // Moving on by at least one character makes sure the loop ends.
        start = std::max(end, start + 1);
    }
    return lines;
}

bool isPendingLineBreak(PageEditing::CharacterRange range, const AttributedText &text)
{
    if (range.length != 1 || range.location < 0 || range.location >= text.length())
        return false;
    if (text.string()[range.location] != u'\n')
        return false;
    const auto box = text.object<TextContainerBox>(A::container, range.location);
    if (!box || !box->held().pending || box->held().kind.tag == TextContainer::Kind::Tag::title)
        return false;
    // For a pending list item, say one with the prefix "\n- ", the answer is false.
    return !PendingListItem::pendingListMarker(box->container());
}

bool isCodeHeaderAttachment(const AttributedText &text, qsizetype index)
{
    if (index < 0 || index >= text.length())
        return false;
    const auto attachment = text.object<PageAttachment>(A::attachment, index);
    return attachment && attachment->content.tag == PageAttachment::Content::Tag::codeHeader;
}

std::optional<qint64> sourceOffsetOfObject(const AttributedText &text, const QString &key, const AttributeObject *object)
{
    if (!object)
        return std::nullopt;
    for (const auto &span : text.spans(key)) {
        const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        if (value && value->get() == object)
            return sourceOffsetAtCharacter(span.start, text);
    }
    return std::nullopt;
}

std::optional<qint64> firstSettledContainerStart(const AttributedText &text, qsizetype from)
{
    for (const auto &span : text.spans(A::container)) {
        if (span.end <= from)
            continue;
        // When from lies inside a run, the box is read at from, not at the start of the run.
        const auto box = text.object<TextContainerBox>(A::container, std::max(span.start, from));
        if (box && !box->held().pending)
            return box->byteRange().start;
    }
    return std::nullopt;
}

std::optional<qsizetype> firstMarkedRun(const AttributedText &text, const QString &key)
{
    const auto &spans = text.spans(key);
    if (spans.empty())
        return std::nullopt;
    return spans.front().start;
}

bool containsLineBreak(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return PageEditing::isLineBreak(c); });
}

QByteArray lineBytesFrom(const QByteArray &bytes, qsizetype offset)
{
    // For "ab\ncd", offset 1 gives "b", while offset 2, on the break, gives nothing, as does an
    // offset past the end. A negative offset counts as 0.
    const qsizetype start = std::clamp<qsizetype>(offset, 0, bytes.size());
    qsizetype end = start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    return bytes.mid(start, end - start);
}

} // namespace Tarvel::TextLookups
