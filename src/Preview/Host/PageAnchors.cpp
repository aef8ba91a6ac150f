/*
 * Maps between scroll positions and source offsets through the runs of text that carry an offset.
 * rebuild() must run after each change of the text, since anchorAt() and yOf() work on the stored
 * blocks; characterOfSourceOffset() reads the text directly. The two lists run in parallel, so an
 * index into one is valid for the other.
 */
#include "Preview/Host/PageAnchors.h"

#include "Preview/PageText/PageText.h"

#include <algorithm>

namespace Tarvel {

namespace {

// Gives none when the span holds another kind of value or an object that is no offset box.
std::optional<qsizetype> offsetOf(const AttributedText::SpanRef &span)
{
    const auto *object = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
    if (!object)
        return std::nullopt;
    const auto box = std::dynamic_pointer_cast<SourceOffsetBox>(*object);
    return box ? std::optional<qsizetype>(box->offset) : std::nullopt;
}

} // namespace

void PageAnchors::rebuild(const AttributedText *text)
{
    m_blocks.clear();
    m_offsets.clear();
    if (!text)
        return;
    for (const auto &span : text->spans(PageAttribute::sourceOffset)) {
        const std::optional<qsizetype> offset = offsetOf(span);
        if (!offset)
            continue;
        if (!m_blocks.isEmpty()) {
            Block &last = m_blocks.last();
            if (last.offset == *offset && last.end == span.start) {
                last.end = span.end;
                continue;
            }
            // Keeps offsets strictly increasing: runs with 5, 20, 12, 30 leave 5, 20, 30.
            if (last.offset >= *offset)
                continue;
        }
        m_blocks.append({*offset, span.start, span.end});
    }
    m_offsets.reserve(m_blocks.size());
    for (const Block &block : std::as_const(m_blocks))
        m_offsets.append(block.offset);
}

std::optional<qsizetype> PageAnchors::blockIndexAtCharacter(qsizetype character) const
{
    if (m_blocks.isEmpty())
        return std::nullopt;
    // Finds the first block starting after the character and steps back one. With starts 0, 10,
    // 25, character 12 finds the third and yields index 1. A character in a gap belongs to the
    // block before it.
    const auto after = std::upper_bound(m_blocks.cbegin(), m_blocks.cend(), character,
                                        [](qsizetype value, const Block &block) { return value < block.start; });
    return after == m_blocks.cbegin() ? 0 : qsizetype(after - m_blocks.cbegin()) - 1;
}

std::optional<ScrollAnchor> PageAnchors::anchorAt(qsizetype topCharacter, double visibleTop, const Extent &extent) const
{
    const std::optional<qsizetype> index = blockIndexAtCharacter(topCharacter);
    if (!index)
        return std::nullopt;
    const Block &block = m_blocks.at(*index);
    if (*index == 0 && topCharacter < block.start)
        return ScrollAnchor(block.offset, 0);
    const auto range = extent(block.start, block.end);
    if (!range)
        return std::nullopt;
    const double height = range->second - range->first;
    const double into = visibleTop - range->first;
    // A block from 100 to 300 with the visible top at 150 gives 0.25, which yOf() turns back into
    // 150 for the same extent.
    return ScrollAnchor(block.offset, height > 1 ? into / height : into);
}

std::optional<double> PageAnchors::yOf(const ScrollAnchor &anchor, const Extent &extent) const
{
    const std::optional<qsizetype> index = ScrollAnchor::indexAtOrBefore(m_offsets, anchor.sourceOffset);
    if (!index)
        return std::nullopt;
    const Block &block = m_blocks.at(*index);
    const auto range = extent(block.start, block.end);
    if (!range)
        return std::nullopt;
    return range->first + anchor.fraction * (range->second - range->first);
}

std::optional<qsizetype> PageAnchors::characterOfSourceOffset(const AttributedText &text, qsizetype offset)
{
    std::optional<qsizetype> best;
    // Starting below zero lets a run at offset 0 qualify.
    qsizetype bestOffset = -1;
    for (const auto &span : text.spans(PageAttribute::sourceOffset)) {
        const std::optional<qsizetype> value = offsetOf(span);
        if (value && *value <= offset && *value > bestOffset) {
            bestOffset = *value;
            best = span.start;
        }
    }
    return best;
}

} // namespace Tarvel
