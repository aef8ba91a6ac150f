/*
 * Brings a shown page text in line with a newly built one while keeping the shown text's own
 * attachment and container objects where they can stand for the new ones. applyReplacements swaps
 * changed stretches and refreshes reusable attachments in place; appendFrom adds further built
 * text. retagEqualLengthText updates containers, offsets and tables without touching characters,
 * and refuses texts of unequal length. takeLookOfEqualText carries over the look of one stretch
 * and reports what changed. Built container boxes enter the shown text as copies, shared through
 * BoxCopies so that runs of one box stay together.
 */
#include "Preview/Session/TextReplacement.h"

#include "Preview/PageText/BoxOfType.h"
#include "Preview/PageText/PageText.h"

#include <QHash>

#include <algorithm>
#include <tuple>

namespace Tarvel::TextReplacement {

namespace A = PageAttribute;
using Tag = PageAttachment::Content::Tag;

namespace {

std::shared_ptr<PageAttachment> attachmentAt(const AttributedText &text, qsizetype index)
{
    return text.object<PageAttachment>(A::attachment, index);
}

// Every attachment of [location, location + length), in text order.
QList<std::shared_ptr<PageAttachment>> attachmentsIn(const AttributedText &text, qsizetype location,
                                                     qsizetype length)
{
    QList<std::shared_ptr<PageAttachment>> found;
    text.enumerate(A::attachment, location, length, [&](const AttributeValue *value, qsizetype, qsizetype) {
        // A stretch without an attachment comes with a null value, and an object of another type
        // fails the cast below; both are passed over.
        const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
        if (object) {
            if (auto attachment = std::dynamic_pointer_cast<PageAttachment>(*object))
                found.append(attachment);
        }
    });
    return found;
}

// The box of the run of shown's key that holds index, found by walking forward from
// at, which only moves on: the runs are read in step with another text's runs.
template<class Box>
Box *boxAtWalking(const AttributedText::SpanList &runs, AttributedText::SpanList::iterator &at, qsizetype index)
{
    // at stays on the run it reached, so the next index may fall into the same run. Indexes must
    // not decrease from call to call, because runs already passed are not looked at again.
    while (at != runs.end() && at->end <= index)
        ++at;
    // An index in a gap between two runs has no box; at then already waits on the run after the
    // gap.
    if (at == runs.end() || at->start > index)
        return nullptr;
    return boxOfType<Box>(at->value);
}

template<class Box>
Box *boxOf(const AttributeValue &value)
{
    return boxOfType<Box>(value);
}

// Text coming in from a built page takes container boxes of its own, one for each
// box it holds: the shown text's boxes are changed in place by later edits, and the
// built text's belong to the snapshot it was rendered in.
void ownContainerBoxes(AttributedText &text, BoxCopies &copies)
{
    const auto spans = text.spans(A::container);
    if (spans.empty())
        return;
    std::vector<AttributedText::Span> copied;
    copied.reserve(spans.size());
    // A box may hold several runs, not always next to each other; a whole page holds
    // thousands of boxes.
    for (const auto &span : spans) {
        AttributedText::Span copy = span;
        if (const auto *box = boxOf<const TextContainerBox>(span.value)) {
            // The map is keyed by the built box, so its second run gets the copy made for the
            // first. With a copy for each run, one container would fall apart into several for
            // code that compares box pointers.
            auto found = copies.copies.find(box);
            if (found == copies.copies.end())
                found = copies.copies.insert(box, box->moved(copies.byteShift));
            copy.value = *found;
        }
        copied.push_back(std::move(copy));
    }
    // Set in one go after the walk, since spans was read from the very text that changes here.
    text.replaceSpans(A::container, std::move(copied));
}

void ownContainerBoxes(AttributedText &text, BoxCopies *kept)
{
    // Without a map from the caller, copies are shared within this one text only. A caller that
    // passes one keeps a box whole across several pieces.
    BoxCopies own;
    ownContainerBoxes(text, kept ? *kept : own);
}

} // namespace

bool canReuse(const PageAttachment &shown, const PageAttachment &built)
{
    // The cases below read the member that goes with the tag, so the tags have to agree first.
    if (shown.content.tag != built.content.tag)
        return false;
    const PageAttachment::Content &a = shown.content;
    const PageAttachment::Content &b = built.content;
    switch (a.tag) {
    case Tag::image: return a.image->url == b.image->url && a.image->destination == b.image->destination;
    case Tag::fileChip: return a.chip->url == b.chip->url;
    // The diagram's text may differ, since refresh brings the new content; a different notation
    // rules reuse out.
    case Tag::diagram: return a.diagram->notation == b.diagram->notation;
    case Tag::labelled: return a.labelled.kind.tag == b.labelled.kind.tag;
    case Tag::codeHeader:
    case Tag::table:
    case Tag::divider: return true;
    }
    return false;
}

void refresh(PageAttachment &shown, const PageAttachment &built)
{
    // The object itself stays, so whatever points at shown sees the new content. A field not named
    // here keeps the value it had.
    shown.content = built.content;
    shown.style = built.style;
    shown.listMarker = built.listMarker;
    shown.tableInfo = built.tableInfo;
    shown.leading = built.leading;
    shown.inRow = built.inRow;
    shown.diagramSlot = built.diagramSlot;
}

std::optional<std::pair<std::shared_ptr<PageAttachment>, std::shared_ptr<PageAttachment>>>
reusableAttachment(const AttributedText &shown, qsizetype oldLocation, qsizetype oldLength,
                   const AttributedText &built, qsizetype newLocation, qsizetype newLength)
{
    // This path is for a short stretch around a single attachment, such as the attachment
    // character and its line feed. Anything longer than 4 characters goes through the pool in
    // applyReplacements.
    if (oldLength > 4 || oldLength != newLength)
        return std::nullopt;
    if (oldLocation < 0 || oldLocation + oldLength > shown.length() || newLocation < 0
        || newLocation + newLength > built.length())
        return std::nullopt;
    if (QStringView(shown.string()).mid(oldLocation, oldLength) != QStringView(built.string()).mid(newLocation, newLength))
        return std::nullopt;
    std::optional<std::pair<std::shared_ptr<PageAttachment>, std::shared_ptr<PageAttachment>>> pair;
    // Both texts must carry their attachment at the same position, and just one of them. A second
    // one, or one without a partner, ends the attempt; a stretch with none leaves pair empty,
    // which also means no reuse.
    for (qsizetype k = 0; k < oldLength; ++k) {
        auto kept = attachmentAt(shown, oldLocation + k);
        auto fresh = attachmentAt(built, newLocation + k);
        if (!kept && !fresh)
            continue;
        if (!kept || !fresh || pair || !canReuse(*kept, *fresh))
            return std::nullopt;
        pair = std::make_pair(kept, fresh);
    }
    return pair;
}

void applyReplacements(AttributedText &shown, const QList<BlockRunDiff::Replacement> &replacements,
                       const AttributedText &built, const ReplacementObserver &observer, BoxCopies *copies)
{
    for (const BlockRunDiff::Replacement &replacement : replacements) {
        // oldLocation is read in shown as the replacements before it left it, whereas newLocation
        // refers to built, which does not change.
        if (auto pair = reusableAttachment(shown, replacement.oldLocation, replacement.oldLength, built,
                                           replacement.newLocation, replacement.newLength)) {
            refresh(*pair->first, *pair->second);
            // The characters stay; their other attributes follow the new text.
            AttributedText copy = built.substring(replacement.newLocation, replacement.newLength);
            // The pair does not say where its attachment sits, so the position is looked up again.
            // It is the same in the copy, because both stretches matched character by character.
            qsizetype at = 0;
            while (at < replacement.oldLength && attachmentAt(shown, replacement.oldLocation + at) != pair->first)
                ++at;
            // The copy still holds the built attachment. Putting the kept object in its place
            // before the replacement means shown never loses it.
            copy.setAttribute(A::attachment, std::shared_ptr<AttributeObject>(pair->first), at, 1);
            ownContainerBoxes(copy, copies);
            shown.replaceCharacters(replacement.oldLocation, replacement.oldLength, copy);
            if (observer)
                observer(replacement.oldLocation, replacement.oldLength, replacement.newLength, true);
            continue;
        }
        // Collected before shown is edited. The shared pointers keep the old attachments alive
        // after their characters are gone.
        QList<std::shared_ptr<PageAttachment>> pool =
            attachmentsIn(shown, replacement.oldLocation, replacement.oldLength);
        AttributedText copy = built.substring(replacement.newLocation, replacement.newLength);
        if (!pool.isEmpty()) {
            // Matches are noted first and set after the enumeration, because setting an attribute
            // changes the runs being walked.
            QList<std::pair<qsizetype, std::shared_ptr<PageAttachment>>> reused;
            copy.enumerate(A::attachment, 0, copy.length(), [&](const AttributeValue *value, qsizetype at, qsizetype) {
                const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
                auto fresh = object ? std::dynamic_pointer_cast<PageAttachment>(*object) : nullptr;
                if (!fresh)
                    return;
                // The first fit in text order wins and leaves the pool, so an old attachment
                // stands for one new one at most. With a table and an image in the pool and two
                // tables coming in, the first takes over the old table and the second stays as
                // built.
                for (qsizetype i = 0; i < pool.size(); ++i) {
                    if (canReuse(*pool[i], *fresh)) {
                        refresh(*pool[i], *fresh);
                        reused.append({at, pool.takeAt(i)});
                        return;
                    }
                }
            });
            for (const auto &[at, attachment] : reused)
                copy.setAttribute(A::attachment, std::shared_ptr<AttributeObject>(attachment), at, 1);
        }
        ownContainerBoxes(copy, copies);
        if (replacement.oldLocation + replacement.oldLength >= shown.length()) {
            // The end of the text: cut and the copy moved on, none of its runs copied again.
            shown.deleteCharacters(replacement.oldLocation, replacement.oldLength);
            shown.append(std::move(copy));
        } else {
            shown.replaceCharacters(replacement.oldLocation, replacement.oldLength, copy);
        }
        if (observer)
            observer(replacement.oldLocation, replacement.oldLength, replacement.newLength, false);
    }
}

void appendFrom(AttributedText &shown, const AttributedText &built, qsizetype location, qsizetype length,
                BoxCopies &copies)
{
    // copies comes from the caller, so a box whose runs are split over several calls still gets a
    // single copy.
    AttributedText copy = built.substring(location, length);
    ownContainerBoxes(copy, copies);
    shown.append(std::move(copy));
}

bool retagEqualLengthText(AttributedText &shown, const AttributedText &built, qsizetype from)
{
    // Lengths are all that is compared. That the characters match is for the caller to ensure.
    if (shown.length() != built.length())
        return false;
    // Each key's runs of both texts are walked once, side by side, from the first
    // run that ends after from.
    const auto firstEndingAfter = [](const AttributedText::SpanList &runs, qsizetype index) {
        // With runs [0, 5) and [5, 9), index 4 gives the first and index 5 the second, since a
        // run's end is not part of it.
        return std::upper_bound(runs.begin(), runs.end(), index,
                                [](qsizetype at, const AttributedText::SpanRef &run) { return at < run.end; });
    };
    // A pair of iterators with begin and end, so that the loops below can run over the tail of a
    // list with a range-based for.
    struct Stretch
    {
        AttributedText::SpanList::iterator first, last;
        AttributedText::SpanList::iterator begin() const { return first; }
        AttributedText::SpanList::iterator end() const { return last; }
    };
    // Built's runs from there and shown's from the one that holds the first of them.
    const auto walk = [&](const QString &key) {
        // shownRuns is returned along with its iterator because boxAtWalking tests against the end
        // of that list. When built has no run left, from serves as the starting point.
        const auto builtRuns = built.spans(key);
        const auto first = firstEndingAfter(builtRuns, from);
        const auto shownRuns = shown.spans(key);
        const auto kept = firstEndingAfter(shownRuns, first == builtRuns.end() ? from : first->start);
        return std::make_tuple(Stretch{first, builtRuns.end()}, shownRuns, kept);
    };
    auto [builtContainers, shownContainers, keptContainer] = walk(A::container);
    for (const auto &span : builtContainers) {
        auto *fresh = boxOf<TextContainerBox>(span.value);
        auto *kept = boxAtWalking<TextContainerBox>(shownContainers, keptContainer, span.start);
        // Nothing to do where a side has no box or both texts already share one.
        if (!fresh || !kept || kept == fresh)
            continue;
        // The box is changed in place, so the other shown runs that hold it follow without being
        // touched.
        if (!kept->holdsEqual(*fresh))
            kept->takeContainerOf(*fresh);
    }
    // Offset boxes are immutable: a moved block's runs take the new box.
    std::vector<AttributedText::Span> moved;
    // Collected first and set afterwards, since setting an attribute on shown would disturb the
    // runs that keptOffset walks.
    auto [builtOffsets, shownOffsets, keptOffset] = walk(A::sourceOffset);
    for (const auto &span : builtOffsets) {
        const auto *fresh = boxOf<const SourceOffsetBox>(span.value);
        const auto *kept = boxAtWalking<const SourceOffsetBox>(shownOffsets, keptOffset, span.start);
        // Boxes with equal offsets are left alone even when they are different objects, so unmoved
        // blocks cost no edit.
        if (fresh && kept && kept != fresh && kept->offset != fresh->offset)
            moved.push_back(span);
    }
    for (const AttributedText::Span &span : moved)
        shown.setAttribute(A::sourceOffset, span.value, span.start, span.length());
    auto [builtAttachments, shownAttachments, keptAttachment] = walk(A::attachment);
    for (const auto &span : builtAttachments) {
        const auto *fresh = boxOf<const PageAttachment>(span.value);
        auto *kept = boxAtWalking<PageAttachment>(shownAttachments, keptAttachment, span.start);
        // A table whose cells compare equal may still differ in the other fields, such as style or
        // tableInfo, and those are taken over here. Other kinds of attachment, and tables with new
        // content, are not touched.
        if (fresh && kept && kept != fresh && kept->content.tag == Tag::table && fresh->content.tag == Tag::table
            && kept->content.table == fresh->content.table)
            refresh(*kept, *fresh);
    }
    return true;
}

std::optional<TakenLook> takeLookOfEqualText(AttributedText &shown, qsizetype shownAt, const AttributedText &built,
                                             qsizetype builtAt, qsizetype length)
{
    // The work falls into two halves: up to the refresh loop nothing in shown changes, so a result
    // of none leaves it as it was.
    if (shownAt < 0 || builtAt < 0 || length <= 0 || shownAt + length > shown.length()
        || builtAt + length > built.length())
        return std::nullopt;
    // Attachments at the same places, each able to stand for its new one.
    struct Run
    {
        // A null value stands for a stretch without the key. The value points into the text it was
        // read from, so it holds until that text is changed.
        qsizetype start, end;
        const AttributeValue *value;
    };
    const auto runsOf = [](const AttributedText &text, const QString &key, qsizetype at, qsizetype count,
                           qsizetype shift) {
        std::vector<Run> runs;
        text.enumerate(key, at, count, [&](const AttributeValue *value, qsizetype start, qsizetype runLength) {
            runs.push_back({start + shift, start + shift + runLength, value});
        });
        return runs;
    };
    // Moves built's positions into shown's: with shownAt 120 and builtAt 100 the shift is 20, and
    // a built run [105, 108) is compared as [125, 128).
    const qsizetype shift = shownAt - builtAt;
    const std::vector<Run> keptAttachments = runsOf(shown, A::attachment, shownAt, length, 0);
    const std::vector<Run> freshAttachments = runsOf(built, A::attachment, builtAt, length, shift);
    if (keptAttachments.size() != freshAttachments.size())
        return std::nullopt;
    QList<std::pair<PageAttachment *, const PageAttachment *>> pairs;
    TakenLook taken;
    for (size_t i = 0; i < keptAttachments.size(); ++i) {
        const Run &kept = keptAttachments[i];
        const Run &fresh = freshAttachments[i];
        // Runs are compared one to one, so their edges must agree, and so must whether they hold a
        // value at all.
        if (kept.start != fresh.start || kept.end != fresh.end || bool(kept.value) != bool(fresh.value))
            return std::nullopt;
        if (!kept.value)
            continue;
        auto *keptAttachment = boxOf<PageAttachment>(*kept.value);
        const auto *freshAttachment = boxOf<const PageAttachment>(*fresh.value);
        if (!keptAttachment || !freshAttachment || !canReuse(*keptAttachment, *freshAttachment))
            return std::nullopt;
        pairs.append({keptAttachment, freshAttachment});
        // Its view shows what it holds now; a code header shows only its language.
        if (keptAttachment->content.tag != Tag::codeHeader
            || keptAttachment->content.language != freshAttachment->content.language)
            taken.drawn.append({kept.start, kept.end});
    }
    // The same container runs, holding equal containers: the boxes stay the shown
    // text's, kept in step with the source by its edits, whether or not a retag follows.
    const std::vector<Run> keptContainers = runsOf(shown, A::container, shownAt, length, 0);
    const std::vector<Run> freshContainers = runsOf(built, A::container, builtAt, length, shift);
    if (keptContainers.size() != freshContainers.size())
        return std::nullopt;
    for (size_t i = 0; i < keptContainers.size(); ++i) {
        const Run &kept = keptContainers[i];
        const Run &fresh = freshContainers[i];
        if (kept.start != fresh.start || kept.end != fresh.end || bool(kept.value) != bool(fresh.value))
            return std::nullopt;
        // A value that is no container box passes if the other side has none either; two boxes
        // must hold equal containers.
        const auto *keptBox = kept.value ? boxOf<const TextContainerBox>(*kept.value) : nullptr;
        const auto *freshBox = fresh.value ? boxOf<const TextContainerBox>(*fresh.value) : nullptr;
        if (bool(keptBox) != bool(freshBox) || (keptBox && !keptBox->holdsEqual(*freshBox)))
            return std::nullopt;
    }
    // Refreshing waits until attachments and containers have passed, because it changes objects
    // that shown is already using.
    for (const auto &[kept, fresh] : pairs) {
        if (kept != fresh)
            refresh(*kept, *fresh);
    }

    // These keys are skipped in the comparison below. Attachments and containers were dealt with
    // above, while shown keeps its own source offsets and decorations.
    static const QStringList carried{A::container, A::sourceOffset, A::decoration, A::attachment};
    // A difference in one of these keys is reported in drawn, one in another key in undrawn.
    static const QStringList drawnKeys{A::font,           A::foregroundColor, A::backgroundColor, A::paragraphStyle,
                                       A::link,           A::underlineStyle,  A::underlineColor,  A::strikethroughStyle,
                                       A::baselineOffset, A::kern};
    // The keys of both texts are needed: one that built alone has must be added, and one that
    // shown alone has must be removed.
    QStringList keys = shown.keys();
    for (const QString &key : built.keys()) {
        if (!keys.contains(key))
            keys.append(key);
    }
    // Touching ranges are joined as well as overlapping ones: [3, 5) and [5, 8) become [3, 8).
    // Only the last range is looked at, so the input has to come sorted by start.
    const auto note = [](QList<std::pair<qsizetype, qsizetype>> &ranges, qsizetype start, qsizetype end) {
        if (!ranges.isEmpty() && ranges.last().second >= start)
            ranges.last().second = std::max(ranges.last().second, end);
        else
            ranges.append({start, end});
    };
    for (const QString &key : keys) {
        if (carried.contains(key))
            continue;
        const std::vector<Run> kept = runsOf(shown, key, shownAt, length, 0);
        const std::vector<Run> fresh = runsOf(built, key, builtAt, length, shift);
        // The stretches where the two differ, with built's value.
        std::vector<Run> changes;
        // Walks both lists side by side; k only moves forward because at does. This relies on the
        // runs of both covering the whole stretch, the parts without a value included.
        size_t k = 0;
        for (const Run &run : fresh) {
            for (qsizetype at = run.start; at < run.end;) {
                while (kept[k].end <= at)
                    ++k;
                // Each step ends where either run ends. If the fresh run [0, 10) has a value that
                // shown holds on [0, 4) alone, [0, 4) is the same and [4, 10) becomes a change.
                const qsizetype end = std::min(run.end, kept[k].end);
                // Two values are compared by content. If one is missing, the pointers are equal
                // just when both are null.
                const bool same = run.value && kept[k].value ? *run.value == *kept[k].value : run.value == kept[k].value;
                if (!same) {
                    // Equal value pointers mean the same built run, or two stretches without a
                    // value, so the pieces can be set with one call.
                    if (!changes.empty() && changes.back().end == at && changes.back().value == run.value)
                        changes.back().end = end;
                    else
                        changes.push_back({at, end, run.value});
                }
                at = end;
            }
        }
        if (changes.empty())
            continue;
        // Applied after the comparison is complete, since kept's values point into shown and may
        // not outlast the first edit.
        for (const Run &change : changes) {
            if (change.value)
                shown.setAttribute(key, *change.value, change.start, change.end - change.start);
            else
                shown.removeAttribute(key, change.start, change.end - change.start);
        }
        QList<std::pair<qsizetype, qsizetype>> &ranges = drawnKeys.contains(key) ? taken.drawn : taken.undrawn;
        // Merged with the ranges of the keys before, in order.
        std::vector<std::pair<qsizetype, qsizetype>> all(ranges.begin(), ranges.end());
        for (const Run &change : changes)
            all.emplace_back(change.start, change.end);
        // The ranges of earlier keys and the new ones are mixed here, and note merges correctly
        // only in rising order.
        std::sort(all.begin(), all.end());
        ranges.clear();
        for (const auto &[start, end] : all)
            note(ranges, start, end);
    }
    // Empty ranges mean that the looks already agreed, which is different from none, where the
    // stretches could not be matched.
    return taken;
}

} // namespace Tarvel::TextReplacement
