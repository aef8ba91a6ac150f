/*
 * Keeps the edges of decorated boxes right after a page text was shown or edited. The update
 * collects one entry per decorated paragraph, works out whether it opens or closes its box, and
 * then writes the values that differ from the present ones. Boxes are told apart by the decoration
 * object itself, not by its look. Setting a decoration only changes which object a range carries;
 * PageEditCycle runs the update afterwards to bring the edges in line.
 */
#include "Preview/Session/DecorationSpacing.h"

#include "Preview/PageText/BoxOfType.h"
#include "Preview/PageText/PageText.h"

#include <cmath>
#include <optional>
#include <vector>

namespace Tarvel::DecorationSpacing {

namespace A = PageAttribute;

namespace {

// One decorated paragraph, taken whole even where the decoration covers only part of it.
struct Entry
{
    qsizetype start = 0;
    qsizetype end = 0;
    const BlockDecoration *decoration = nullptr; // held by the text's runs
};

} // namespace

QList<Restyled> update(AttributedText &text, double zoom)
{
    QList<Restyled> restyled;
    if (text.isEmpty())
        return restyled;
    std::vector<Entry> entries;
    for (const auto &span : text.spans(A::decoration)) {
        const auto *decoration = boxOfType<const BlockDecoration>(span.value);
        if (!decoration || decoration->kind.tag == BlockDecoration::Kind::Tag::code)
            continue;
        qsizetype at = span.start;
        while (at < span.end) {
            const auto [start, end] = text.paragraphRange(at);
            // Two runs can meet in one paragraph: it gets a single entry and keeps the decoration
            // of the first.
            if (entries.empty() || entries.back().start != start || entries.back().end != end)
                entries.push_back({start, end, decoration});
            // Without progress past at, the loop would not end.
            if (end <= at)
                break;
            at = end;
        }
    }
    // The present values are read in one walk beside the entries before any changes:
    // an entry's changes lie inside it, and the next entry starts at or after its end.
    struct Change
    {
        qsizetype start = 0;
        qsizetype length = 0;
        std::optional<qint64> position;
        std::optional<ParagraphStyle> style;
    };
    std::vector<Change> changes;
    const auto positions = text.spans(A::decorationPosition);
    const auto styles = text.spans(A::paragraphStyle);
    auto positionRun = positions.begin();
    auto styleRun = styles.begin();
    // Moves run forward only, so calls must come with rising indexes, as the entries do. Gives
    // null when index lies in a gap between runs.
    const auto valueAt = [](const AttributedText::SpanList &runs, AttributedText::SpanList::iterator &run,
                            qsizetype index) -> const AttributeValue * {
        while (run != runs.end() && run->end <= index)
            ++run;
        return run != runs.end() && run->start <= index ? &run->value : nullptr;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        // Three touching paragraphs of one object get first, 0 and last; a box of one paragraph
        // gets both bits. A gap or another object, even one that looks the same, starts a new box.
        const bool first = i == 0 || entries[i - 1].end != entry.start || entries[i - 1].decoration != entry.decoration;
        const bool last = i + 1 == entries.size() || entry.end != entries[i + 1].start
                       || entries[i + 1].decoration != entry.decoration;
        const qint64 position = (first ? DecorationPosition::first : 0) | (last ? DecorationPosition::last : 0);
        Change change{entry.start, entry.end - entry.start, std::nullopt, std::nullopt};
        const AttributeValue *presentValue = valueAt(positions, positionRun, entry.start);
        const qint64 *present = presentValue ? std::get_if<qint64>(presentValue) : nullptr;
        if (!present || *present != position)
            change.position = position;
        const AttributeValue *styleValue = valueAt(styles, styleRun, entry.start);
        const auto *shared = styleValue ? std::get_if<SharedParagraphStyle>(styleValue) : nullptr;
        // A paragraph without a paragraph style gets only its position mark.
        if (shared) {
            const ParagraphStyle &style = shared->get();
            ParagraphStyle copy = style;
            const double padding = entry.decoration->padding * 0.7;
            // With zoom 1 and padding 10, boxStart is 4 + 7 = 11. A paragraph inside the box that
            // still has 11 before it is taken to have been the first one earlier and goes back to
            // 0; any other value counts as its own and stays.
            const double boxStart = 4 * zoom + padding;
            if (first)
                copy.spacingBefore = boxStart;
            else if (std::abs(copy.spacingBefore - boxStart) < 0.01)
                copy.spacingBefore = 0;
            // The same numbers give 16 + 7 = 23 after the last paragraph. Once another paragraph
            // follows, the 23 is cut to 8, while a smaller space such as 3 stays.
            if (last)
                copy.spacingAfter = 16 * zoom + padding;
            else
                copy.spacingAfter = std::min(8 * zoom, copy.spacingAfter);
            if (copy.spacingBefore != style.spacingBefore || copy.spacingAfter != style.spacingAfter)
                change.style = std::move(copy);
        }
        if (change.position || change.style)
            changes.push_back(std::move(change));
    }
    for (const Change &change : changes) {
        if (change.position)
            text.setAttribute(A::decorationPosition, *change.position, change.start, change.length);
        if (change.style)
            text.setAttribute(A::paragraphStyle, *change.style, change.start, change.length);
        restyled.append({change.start, change.length});
    }
    return restyled;
}

bool setDecoration(AttributedText &text, const std::shared_ptr<BlockDecoration> &decoration, qsizetype location,
                   qsizetype length)
{
    if (location < 0 || length <= 0 || location + length > text.length())
        return false;
    AttributedText::Span effective;
    const AttributeValue *present = text.attribute(A::decoration, location, &effective);
    // The run found at location is clipped to the range, so a longer run still counts as covering
    // it: a run from 0 to 20 covers 5 to 10 exactly. One that ends at 8 does not, and the range is
    // written.
    const qsizetype start = std::max(effective.start, location);
    const qsizetype end = std::min(effective.end, location + length);
    const bool exact = present ? (start == location && end == location + length) : false;
    const BlockDecoration *current = present ? boxOfType<const BlockDecoration>(*present) : nullptr;
    // A first character without decoration says nothing of the later ones, so a removal looks
    // through the range before it reports no change.
    if (!present && !decoration) {
        // Absent over the whole range?
        bool any = false;
        text.enumerate(A::decoration, location, length, [&](const AttributeValue *value, qsizetype, qsizetype) {
            any = any || value;
        });
        if (!any)
            return false;
    }
    // An equal look in the same group keeps the old object in place. PageEditCycle::retagFrom
    // tells the view of a restyle only on true, so the view is spared too.
    if (exact && current && decoration
        && (current == decoration.get()
            || (current->sameLook(*decoration) && current->group == decoration->group)))
        return false;
    if (decoration)
        text.setAttribute(A::decoration, std::shared_ptr<AttributeObject>(decoration), location, length);
    else
        text.removeAttribute(A::decoration, location, length);
    return true;
}

} // namespace Tarvel::DecorationSpacing
