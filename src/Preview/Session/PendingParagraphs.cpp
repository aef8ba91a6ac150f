/*
 * Lifts view-only paragraphs out of a text and sets them back after the text has been replaced.
 * cut finds them by their pending container boxes, removes them from the bottom up and keeps line,
 * box and caret state. reinsert gets a position for each from placeOf, which compares the box's
 * byte offset with the offsets in the new text, so the boxes must fit the new source by then. Both
 * keep selectionStart in step and call notify after the edit it reports.
 */
#include "Preview/Session/PendingParagraphs.h"

#include "Preview/PageText/BoxOfType.h"
#include "Preview/Session/PendingListItem.h"

#include <algorithm>

namespace Tarvel::PendingParagraphs {

namespace A = PageAttribute;

namespace {

const TextContainerBox *boxOf(const AttributedText::SpanRef &span)
{
    return boxOfType<const TextContainerBox>(span.value);
}

// offset is a byte position in the source, start and end are character positions in the text the
// runs were read from. Once that text is edited, the positions no longer hold.
struct OffsetRun
{
    qsizetype offset = 0;
    qsizetype start = 0;
    qsizetype end = 0;
};

QList<OffsetRun> sourceOffsetRuns(const AttributedText &text)
{
    QList<OffsetRun> runs;
    for (const auto &span : text.spans(A::sourceOffset)) {
        if (const auto *box = boxOfType<const SourceOffsetBox>(span.value))
            runs.append({qsizetype(box->offset), span.start, span.end});
    }
    return runs;
}

// The run with the greatest offset below limit, the earlier among equals.
const OffsetRun *greatestBelow(const QList<OffsetRun> &runs, qsizetype limit)
{
    const OffsetRun *best = nullptr;
    for (const OffsetRun &run : runs) {
        // With offsets 0, 40 and 12 and a limit of 40, the run at 12 wins.
        if (run.offset < limit && (!best || run.offset > best->offset))
            best = &run;
    }
    return best;
}

// Clamping lets a position past the end use the last paragraph, and an empty text is asked at 0
// rather than at -1.
qsizetype paragraphEnd(const AttributedText &text, qsizetype character)
{
    return text.paragraphRange(std::clamp<qsizetype>(character, 0, std::max<qsizetype>(text.length() - 1, 0))).second;
}

qsizetype paragraphStart(const AttributedText &text, qsizetype character)
{
    return text.paragraphRange(std::clamp<qsizetype>(character, 0, std::max<qsizetype>(text.length() - 1, 0))).first;
}

// Where a pending paragraph goes in the new text; none when it has no place.
std::optional<qsizetype> placeOf(const TextContainer &container, const AttributedText &text, const QList<OffsetRun> &runs)
{
    const qsizetype at = container.byteRange.start;
    if (container.pending == TextContainer::Pending::after) {
        const bool quoted = container.insertPrefix().contains(u'>');
        if (quoted || PendingListItem::opensPendingLine(container)) {
            // After the last settled container that ends at or before the offset.
            std::optional<qsizetype> last;
            // The loop goes on after a hit: with settled containers ending at 10, 25 and 40 and an
            // offset of 30, the one ending at 25 is kept.
            for (const auto &span : text.spans(A::container)) {
                const auto box = boxOf(span);
                if (box && !box->held().pending && box->byteRange().end <= at)
                    last = span.end - 1;
            }
            // With no settled container before it, the line has nothing to follow and gets no
            // place.
            if (!last)
                return std::nullopt;
            return paragraphEnd(text, *last);
        }
        // A run that starts right at the offset belongs to the text that follows, hence strictly
        // below. The last character of the run found names the paragraph to go after.
        const OffsetRun *run = greatestBelow(runs, at);
        return run ? std::optional<qsizetype>(paragraphEnd(text, run->end - 1)) : std::nullopt;
    }
    // A container not pending after its block goes in front of what starts at its offset, looked
    // up among the offset runs first and the settled containers second. When neither has a start
    // there, it goes after the nearest run before it.
    for (const OffsetRun &run : runs) {
        if (run.offset == at)
            return paragraphStart(text, run.start);
    }
    for (const auto &span : text.spans(A::container)) {
        const auto box = boxOf(span);
        if (box && !box->held().pending && box->byteRange().start == at)
            return paragraphStart(text, span.start);
    }
    const OffsetRun *run = greatestBelow(runs, at);
    return run ? std::optional<qsizetype>(paragraphEnd(text, run->end - 1)) : std::nullopt;
}

} // namespace

QList<Paragraph> cut(AttributedText &text, qsizetype &selectionStart, qsizetype selectionLength, const Notify &notify)
{
    // The paragraphs first, in text order, each once.
    struct Found
    {
        qsizetype start = 0;
        qsizetype end = 0;
        std::shared_ptr<TextContainerBox> box;
    };
    QList<Found> found;
    for (const auto &span : text.spans(A::container)) {
        const auto *box = boxOf(span);
        if (!box || !box->held().pending || box->held().kind.tag == TextContainer::Kind::Tag::title)
            continue;
        const auto [start, end] = text.paragraphRange(span.start);
        // Several container runs can lie in one paragraph. Ranges come in rising order, so
        // comparing with the last one found is enough to take a paragraph once.
        if (!found.isEmpty() && found.last().end > start)
            continue;
        found.append({start, end, sharedBoxOfType<TextContainerBox>(span.value)});
    }
    QList<Paragraph> paragraphs;
    // The caret test needs the start as it was before the cuts, because selectionStart shifts
    // while the loop runs.
    const qsizetype originalStart = selectionStart;
    // From the bottom up, so the ranges still to be cut keep their positions.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        Paragraph paragraph;
        paragraph.line = text.substring(it->start, it->end - it->start);
        paragraph.box = it->box;
        paragraph.hadCaret = selectionLength == 0 && originalStart >= it->start && originalStart < it->end;
        text.deleteCharacters(it->start, it->end - it->start);
        // With [10, 13) cut, a start of 20 becomes 17, 13 becomes 10, and 11 falls back to 10.
        if (selectionStart >= it->end)
            selectionStart -= it->end - it->start;
        else if (selectionStart > it->start)
            selectionStart = it->start;
        if (notify)
            notify(it->start, it->end - it->start, 0);
        // The loop runs backwards, so prepending restores text order, which reinsert relies on for
        // lines that share a place.
        paragraphs.prepend(std::move(paragraph));
    }
    return paragraphs;
}

std::optional<qsizetype> reinsert(const QList<Paragraph> &paragraphs, AttributedText &text, qsizetype newLength,
                                  qsizetype &selectionStart, const Notify &notify)
{
    if (paragraphs.isEmpty() || text.length() != newLength)
        return std::nullopt;
    // Runs and places are worked out against the text before the first insertion; the sort below
    // keeps them usable.
    const QList<OffsetRun> runs = sourceOffsetRuns(text);
    struct Insertion
    {
        qsizetype index = 0;
        qsizetype order = 0;
    };
    QList<Insertion> insertions;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (const auto index = placeOf(paragraphs[i].box->container(), text, runs))
            insertions.append({*index, i});
    }
    if (insertions.isEmpty())
        return std::nullopt;
    // A line at the very end needs the text to end with a line break first.
    const qsizetype oldEnd = text.length();
    const bool atEnd = std::any_of(insertions.begin(), insertions.end(), [&](const Insertion &i) { return i.index >= oldEnd; });
    if (atEnd && oldEnd > 0 && text.string().back() != u'\n') {
        text.append(QStringLiteral("\n"), text.attributesAt(oldEnd - 1));
        if (notify)
            notify(oldEnd, 0, 1);
        if (selectionStart > oldEnd)
            ++selectionStart;
        // A text of 10 characters is now 11 long, so a place at 10 moves to 11, behind the new
        // line feed.
        for (Insertion &insertion : insertions) {
            if (insertion.index >= oldEnd)
                insertion.index = text.length();
        }
    }
    // Highest first; at one place the later paragraph first, so they keep their order.
    std::sort(insertions.begin(), insertions.end(), [](const Insertion &a, const Insertion &b) {
        return a.index != b.index ? a.index > b.index : a.order > b.order;
    });
    std::optional<qsizetype> caret;
    // Working downwards leaves the remaining indexes valid. For lines of lengths 1 and 3 that both
    // go to 10, the second is inserted first and the first then pushes it on to 11.
    for (const Insertion &insertion : std::as_const(insertions)) {
        const Paragraph &paragraph = paragraphs[insertion.order];
        const qsizetype length = paragraph.line.length();
        text.replaceCharacters(insertion.index, 0, paragraph.line);
        if (notify)
            notify(insertion.index, 0, length);
        if (selectionStart >= insertion.index)
            selectionStart += length;
        // An insertion at or before a caret already found pushes it on. This comes before the
        // assignment below, whose position already counts its own line.
        if (caret && *caret >= insertion.index)
            *caret += length;
        if (paragraph.hadCaret) {
            const bool listItem = PendingListItem::pendingListMarker(paragraph.box->container()).has_value();
            // A list item takes the caret behind its marker, before the line feed: inserted at 10
            // with length 3, that is 12. Other lines take it at their start.
            caret = listItem ? std::max(insertion.index, insertion.index + length - 1) : insertion.index;
        }
    }
    return caret;
}

} // namespace Tarvel::PendingParagraphs
