/*
 * Maps between positions in the laid-out page text and byte offsets in the page source, and finds
 * links, tasks, anchors and tables in that text. The lookups read the attributes the text carries
 * and keep no state between calls. Both directions of the mapping work on one container run and
 * measure it with the same helper: going to the source measures the run's prefix once, while
 * coming back picks a run and searches for the prefix that reaches the offset. An empty optional
 * means that nothing matched.
 */
#include "Preview/PageText.h"

#include "Preview/CodeEditing.h"
#include "Preview/InlineMarkdown.h"
#include "Preview/Utf8Length_p.h"

#include <algorithm>
#include <vector>

namespace Tarvel {

namespace A = PageAttribute;

namespace {

// Gives the number after the scheme and its colon, so "tarvel-link:12" yields 12. Signs, spaces
// and an empty remainder are refused; whether the index exists in the page is for the caller to
// check.
std::optional<qint64> indexFromURL(const QUrl &url, QLatin1String scheme)
{
    if (url.scheme() != scheme)
        return std::nullopt;
    const QString remainder = url.toString().mid(scheme.size() + 1);
    // Eighteen digits stay below 10^18, which fits a qint64, so the conversion at the end cannot
    // overflow.
    if (remainder.isEmpty() || remainder.size() > 18)
        return std::nullopt;
    for (QChar c : remainder) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return remainder.toLongLong();
}

// How far into the page source, from the container's byteRange start, the first
// count characters of a container run reach.
qint64 sourceLength(const AttributedText &text, qsizetype start, qsizetype end, qsizetype count,
                    const TextContainer &container, const PageEditing::Style &style)
{
    // For code the byte count comes back as a page offset, so the container's start is taken off.
    // Other kinds are written back as Markdown up to count and that text is measured.
    if (container.kind.tag == TextContainer::Kind::Tag::code) {
        const QString run = text.string().mid(start, end - start);
        return CodeEditing::sourceByteCount(count, run, container, utf8Length(style.lineEnding))
            - container.byteRange.start;
    }
    const bool cell = container.kind.tag == TextContainer::Kind::Tag::cell;
    return utf8Length(InlineMarkdown::fromAttributedText(text, start, count, container.isATX, style, false, cell));
}

// A stretch of text under one container box, with end exclusive. Sharing the box keeps its
// container alive while a lookup works on it.
struct ContainerRun
{
    qsizetype start = 0;
    qsizetype end = 0;
    std::shared_ptr<TextContainerBox> box;
};

std::vector<ContainerRun> containerRuns(const AttributedText &text)
{
    std::vector<ContainerRun> runs;
    for (const AttributedText::Span &span : text.spans(A::container)) {
        const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        auto box = value ? std::dynamic_pointer_cast<TextContainerBox>(*value) : nullptr;
        if (box)
            runs.push_back({span.start, span.end, std::move(box)});
    }
    return runs;
}

} // namespace

// Compares by source rather than by identity; a null or differently typed object is unequal.
bool LinkSourceBox::isEqual(const AttributeObject *other) const
{
    const auto *box = dynamic_cast<const LinkSourceBox *>(other);
    return box && box->source == source;
}

std::optional<qint64> linkIndexFromURL(const QUrl &url) { return indexFromURL(url, QLatin1String("tarvel-link")); }
std::optional<qint64> taskIndexFromURL(const QUrl &url) { return indexFromURL(url, QLatin1String("tarvel-task")); }

std::optional<qint64> sourceOffsetAtCharacter(qsizetype index, const AttributedText &text)
{
    const auto box = text.object<SourceOffsetBox>(A::sourceOffset, index);
    if (!box)
        return std::nullopt;
    return box->offset;
}

// Narrows the container runs to those whose block is near the offset, picks one by falling
// preference, then searches inside it for the character.
std::optional<qsizetype> characterIndexForSourceOffset(qint64 offset, const PageEditing::Style &style,
                                                       const AttributedText &text)
{
    std::vector<ContainerRun> candidates;
    for (ContainerRun &run : containerRuns(text)) {
        const TextContainer &c = run.box->container;
        // The block's range is stretched by two bytes: a block at 10 to 20 is still a candidate
        // for offset 22. Pending containers are left out.
        if (!c.pending && c.blockRange.start <= offset && offset <= c.blockRange.end + 2)
            candidates.push_back(std::move(run));
    }
    // With no container near, the closest source offset at or before the wanted one decides; among
    // equal offsets the first span wins.
    if (candidates.empty()) {
        std::optional<qsizetype> best;
        qint64 bestOffset = 0;
        for (const AttributedText::Span &span : text.spans(A::sourceOffset)) {
            const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
            const auto box = value ? std::dynamic_pointer_cast<SourceOffsetBox>(*value) : nullptr;
            if (box && box->offset <= offset && (!best || box->offset > bestOffset)) {
                best = span.start;
                bestOffset = box->offset;
            }
        }
        return best;
    }

    // Points into candidates, which must not change from here on.
    const ContainerRun *chosen = nullptr;
    for (const ContainerRun &run : candidates) {
        const ByteRange range = run.box->container.byteRange;
        // Both ends count as inside, so where two ranges touch the earlier candidate wins.
        if (range.start <= offset && offset <= range.end) {
            chosen = &run;
            break;
        }
    }
    const auto latestStartingAtOrBefore = [&](auto accept) -> const ContainerRun * {
        const ContainerRun *best = nullptr;
        for (const ContainerRun &run : candidates) {
            const qint64 start = run.box->container.byteRange.start;
            if (accept(run) && start <= offset && (!best || start > best->box->container.byteRange.start))
                best = &run;
        }
        return best;
    };
    if (!chosen) {
        for (const ContainerRun &run : candidates) {
            const qint64 start = run.box->container.byteRange.start;
            // An offset up to 8 bytes ahead of a container's text goes to the nearest such
            // container: offset 10 takes one starting at 12. The wanted length is then negative,
            // which leads to the run's first character.
            if (start > offset && start - offset <= 8 && (!chosen || start < chosen->box->container.byteRange.start))
                chosen = &run;
        }
    }
    if (!chosen) {
        // Blocks that truly extend to the offset come before those let in by the two extra bytes;
        // the latter are tried only in the last fallback.
        const auto reaches = [&](const ContainerRun &run) { return run.box->container.blockRange.end >= offset; };
        chosen = latestStartingAtOrBefore(reaches);
        if (!chosen) {
            for (const ContainerRun &run : candidates) {
                if (reaches(run)) {
                    chosen = &run;
                    break;
                }
            }
        }
    }
    if (!chosen)
        chosen = latestStartingAtOrBefore([](const ContainerRun &) { return true; });
    if (!chosen)
        return std::nullopt;

    const qint64 wanted = offset - chosen->box->container.byteRange.start;
    const qsizetype n = chosen->end - chosen->start;
    qsizetype k = 0;
    if (wanted > 0 && n > 0) {
        // Finds the smallest count whose source length reaches wanted, or n if none does; this
        // needs lengths that never shrink as count grows. With lengths 0, 2, 5, 6 and wanted 3,
        // mid 1 gives 2 and moves k to 2, then mid 2 gives 5 and ends the search at 2. An offset
        // inside a character thus lands after it.
        qsizetype hi = n;
        while (k < hi) {
            const qsizetype mid = (k + hi) / 2;
            if (sourceLength(text, chosen->start, chosen->end, mid, chosen->box->container, style) < wanted)
                k = mid + 1;
            else
                hi = mid;
        }
    }
    // A line break closing the run is part of it; stepping back keeps the position on the
    // container's own last line.
    if (k == n && n > 0 && text.string().at(chosen->start + n - 1) == u'\n')
        k = n - 1;
    return chosen->start + k;
}

std::optional<qint64> sourceOffsetForCharacterIndex(qsizetype index, const PageEditing::Style &style,
                                                    const AttributedText &text)
{
    AttributedText::Span span;
    // The span supplies the run's bounds, since the source length is measured from the run's start
    // and not from the start of the text.
    if (!text.attribute(A::container, index, &span))
        return std::nullopt;
    const auto box = text.object<TextContainerBox>(A::container, index);
    if (!box)
        return std::nullopt;
    return box->container.byteRange.start + sourceLength(text, span.start, span.end, index - span.start, box->container, style);
}

std::optional<qsizetype> characterIndexOfAnchor(const QString &anchor, const AttributedText &text)
{
    for (const AttributedText::Span &span : text.spans(A::anchor)) {
        const auto *name = std::get_if<QString>(&span.value);
        if (name && *name == anchor)
            return span.start;
    }
    return std::nullopt;
}

// Matches only attachments that have table info and whose content is a table, and returns the
// first with the ordinal.
std::optional<std::pair<RenderBlock::Table, PageAttachment::TableInfo>> findTableAttachment(qint64 ordinal,
                                                                                            const AttributedText &text)
{
    for (const AttributedText::Span &span : text.spans(A::attachment)) {
        const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        const auto attachment = value ? std::dynamic_pointer_cast<PageAttachment>(*value) : nullptr;
        if (attachment && attachment->tableInfo && attachment->tableInfo->ordinal == ordinal
            && attachment->content.tag == PageAttachment::Content::Tag::table)
            return std::pair{attachment->content.table, *attachment->tableInfo};
    }
    return std::nullopt;
}

} // namespace Tarvel
