/*
 * Finds the heading sections of a Markdown page and rewrites the page's bytes with one section
 * moved, either a step among its siblings or in front of a chosen section. Each move derives the
 * sections afresh from the page, locates the moved one by offset and returns nullopt when the
 * title is involved or there is nowhere to go. The step swaps two adjacent ranges and works out
 * the caret, while the free move cuts the section out and hands the insertion to
 * AttachmentInsertion. Incoming offsets refer to the page before the edit.
 */
#include "Preview/Editing/SectionMoves.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/Editing/BlockMoves.h"

#include <QCoreApplication>

#include <algorithm>

namespace Tarvel::SectionMoves {

using Tag = MarkdownBlock::Kind::Tag;

namespace {

QString moveSectionName()
{
    return QCoreApplication::translate("Preview", "Move Section");
}

qsizetype contentEnd(qsizetype start, qsizetype end, const QByteArray &bytes)
{
    return Tarvel::contentEnd(ByteRange{start, end}, bytes);
}

} // namespace

void PrintTo(const Section &section, std::ostream *out)
{
    *out << "level " << section.level << " " << section.range;
}

Sections sections(const QByteArray &bytes)
{
    // A Section holds only a level and offsets, so the result stays valid after this temporary
    // document is gone.
    return sections(MarkdownDocument(bytes));
}

// Gathers the headings in page order first, since a section's end depends on the headings after
// it. With levels 1, 2, 3, 2 the first 2 and the 3 both end at the last 2, while the 1 and the
// last 2 run to areaEnd.
Sections sections(const MarkdownDocument &document)
{
    const QByteArray &bytes = document.source().bytes();
    struct Heading
    {
        int level;
        qsizetype start;
    };
    QList<Heading> headings;
    bool first = true;
    Sections result;
    for (const MarkdownBlock &block : document.blocks()) {
        if (!BlockMoves::isMovable(block))
            continue;
        if (block.kind.is(Tag::heading)) {
            headings.append({block.kind.level, block.range.start});
            if (first && block.kind.level == 1)
                result.titleStart = block.range.start;
        }
        // Cleared by a movable block of any kind, so a level-1 heading after a paragraph is an
        // ordinary section and not the title.
        first = false;
    }
    // Definitions after the last movable block stay at the end of the page; those
    // between sections belong to the section that holds them.
    qsizetype areaEnd = bytes.size();
    const QList<MarkdownBlock> &blocks = document.blocks();
    // Does not stop at the first definitions met on the way back, so areaEnd ends up at the
    // earliest of the trailing ones.
    for (auto block = blocks.crbegin(); block != blocks.crend() && !BlockMoves::isMovable(*block); ++block) {
        if (block->kind.is(Tag::linkReferenceDefinitions))
            areaEnd = block->range.start;
    }
    for (qsizetype i = 0; i < headings.size(); ++i) {
        const Heading &heading = headings[i];
        qsizetype end = std::max(areaEnd, heading.start);
        for (qsizetype j = i + 1; j < headings.size(); ++j) {
            if (headings[j].level <= heading.level) {
                end = headings[j].start;
                break;
            }
        }
        result.sections.append(Section{heading.level, {heading.start, end}});
    }
    return result;
}

// Returns an index into sections, not an offset. Sections nest, so several can hold offset, and
// the one that starts last is the innermost.
std::optional<qsizetype> sectionAt(qsizetype offset, const QList<Section> &sections,
                                   std::optional<qsizetype> titleStart)
{
    std::optional<qsizetype> found;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const ByteRange &range = sections[i].range;
        if (titleStart && range.start == *titleStart)
            continue;
        // The end is exclusive, but at least one byte counts, so that an empty range still holds
        // its own start.
        if (range.start <= offset && offset < std::max(range.end, range.start + 1)
            && (!found || range.start >= sections[*found].range.start))
            found = i;
    }
    return found;
}

std::optional<ListEditing::Edit> moveSectionBy(qsizetype offset, int direction, const QByteArray &bytes,
                                               std::optional<qsizetype> caret)
{
    // Tested here as well, so that a wrong direction returns before the page is parsed.
    if (direction != -1 && direction != 1)
        return std::nullopt;
    return moveSectionBy(offset, direction, MarkdownDocument(bytes), caret);
}

// Reduces either direction to a swap of two ranges that touch, the moved section being the second
// when it goes up and the first when it goes down.
std::optional<ListEditing::Edit> moveSectionBy(qsizetype offset, int direction, const MarkdownDocument &document,
                                               std::optional<qsizetype> caret)
{
    if (direction != -1 && direction != 1)
        return std::nullopt;
    const QByteArray &bytes = document.source().bytes();
    const Sections all = sections(document);
    const auto index = sectionAt(offset, all.sections, all.titleStart);
    if (!index)
        return std::nullopt;
    const Section &moved = all.sections[*index];
    const qsizetype h = moved.range.start;
    const qsizetype l = moved.range.end;

    ByteRange first;  // earlier in the page
    ByteRange second; // later
    if (direction < 0) {
        std::optional<qsizetype> sibling;
        for (qsizetype i = *index - 1; i >= 0; --i) {
            const Section &candidate = all.sections[i];
            // Deeper sections are passed over and the first other one decides: with levels 2, 3, 2
            // the last swaps with the first, with 1, 3, 2 it meets its parent and stays.
            if (candidate.level > moved.level)
                continue;
            if (candidate.level != moved.level || candidate.range.start == all.titleStart)
                return std::nullopt;
            sibling = candidate.range.start;
            break;
        }
        if (!sibling)
            return std::nullopt;
        first = {*sibling, h};
        second = {h, l};
    } else {
        std::optional<qsizetype> siblingEnd;
        for (qsizetype i = *index + 1; i < all.sections.size(); ++i) {
            const Section &candidate = all.sections[i];
            // These are the moved section's own subsections, which travel inside its range.
            if (candidate.range.start < l)
                continue;
            if (candidate.level != moved.level || candidate.range.start != l)
                return std::nullopt;
            siblingEnd = candidate.range.end;
            break;
        }
        if (!siblingEnd)
            return std::nullopt;
        first = {h, l};
        second = {l, *siblingEnd};
    }
    // Only the text up to contentEnd is swapped. The bytes between the two texts stay between them
    // as the separator, which newStart below relies on.
    const qsizetype firstEnd = contentEnd(first.start, first.end, bytes);
    const qsizetype secondEnd = contentEnd(second.start, second.end, bytes);
    const auto swapped = swapByteRanges(first.start, firstEnd, second.start, secondEnd, bytes);
    if (!swapped)
        return std::nullopt;

    const qsizetype movedLength = direction < 0 ? secondEnd - h : firstEnd - h;
    // Going down, the other text and the separator come first: with h 10, firstEnd 28 and the
    // second text at 30 to 45, the heading lands at 27, which is 10 + 15 + 2.
    const qsizetype newStart = direction < 0 ? first.start : h + (secondEnd - firstEnd);
    ListEditing::Edit edit;
    edit.bytes = *swapped;
    // Clamped to the moved text, so a caret in the line breaks after it goes to its end.
    edit.caret = caret ? newStart + std::min(movedLength, std::max<qsizetype>(0, *caret - h)) : newStart;
    edit.actionName = moveSectionName();
    return edit;
}

std::optional<ListEditing::Edit> moveSection(qsizetype start, std::optional<qsizetype> before,
                                             const QByteArray &bytes, const QString &lineEnding)
{
    const Sections all = sections(bytes);
    const auto moved = std::find_if(all.sections.cbegin(), all.sections.cend(),
                                    [start](const Section &section) { return section.range.start == start; });
    if (moved == all.sections.cend() || start == all.titleStart)
        return std::nullopt;
    const qsizetype p = moved->range.end;
    const qsizetype movedEnd = contentEnd(start, p, bytes);
    const qsizetype pageEnd = contentEnd(start, bytes.size(), bytes);

    if (!before) {
        if (movedEnd == pageEnd)
            return std::nullopt;
    } else {
        const qsizetype g = *before;
        const bool isSectionStart = std::any_of(all.sections.cbegin(), all.sections.cend(),
                                                [g](const Section &section) { return section.range.start == g; });
        // A target equal to p is the section that already follows, and one between start and p
        // lies inside the moved section itself.
        if (!isSectionStart || g == all.titleStart || (start <= g && g <= p))
            return std::nullopt;
    }

    const QByteArray movedText = bytes.mid(start, movedEnd - start);
    ByteRange removal{start, p};
    if (p >= pageEnd) {
        // The last thing on the page: the page keeps its final line breaks.
        qsizetype from = start;
        // The line breaks ahead of the section go too, or they would pile up with the final ones.
        while (from > 0 && (bytes[from - 1] == '\n' || bytes[from - 1] == '\r'))
            --from;
        removal = {from, pageEnd};
    }
    QByteArray remaining = bytes;
    remaining.remove(removal.start, removal.size());
    qsizetype insertion = remaining.size();
    // The target counts in the old page, so a removal ahead of it shifts it back: removing 10 to
    // 30 turns 50 into 30.
    if (before)
        insertion = removal.end <= *before ? *before - removal.size() : *before;
    return AttachmentInsertion::insertBlock(movedText, insertion, remaining, lineEnding, moveSectionName());
}

} // namespace Tarvel::SectionMoves
