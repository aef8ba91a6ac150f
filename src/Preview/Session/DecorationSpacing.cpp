#include "Preview/Session/DecorationSpacing.h"

#include "Preview/PageText/BoxOfType.h"
#include "Preview/PageText/PageText.h"

#include <cmath>

namespace Tarvel::DecorationSpacing {

namespace A = PageAttribute;

namespace {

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
            if (entries.empty() || entries.back().start != start || entries.back().end != end)
                entries.push_back({start, end, decoration});
            if (end <= at)
                break;
            at = end;
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        const bool first = i == 0 || entries[i - 1].end != entry.start || entries[i - 1].decoration != entry.decoration;
        const bool last = i + 1 == entries.size() || entry.end != entries[i + 1].start
                       || entries[i + 1].decoration != entry.decoration;
        const qint64 position = (first ? DecorationPosition::first : 0) | (last ? DecorationPosition::last : 0);
        const qsizetype length = entry.end - entry.start;
        bool changed = false;
        const qint64 *present = text.value<qint64>(A::decorationPosition, entry.start);
        if (!present || *present != position) {
            text.setAttribute(A::decorationPosition, position, entry.start, length);
            changed = true;
        }
        if (const ParagraphStyle *style = text.value<ParagraphStyle>(A::paragraphStyle, entry.start)) {
            ParagraphStyle copy = *style;
            const double padding = entry.decoration->padding * 0.7;
            const double boxStart = 4 * zoom + padding;
            if (first)
                copy.spacingBefore = boxStart;
            else if (std::abs(copy.spacingBefore - boxStart) < 0.01)
                copy.spacingBefore = 0;
            if (last)
                copy.spacingAfter = 16 * zoom + padding;
            else
                copy.spacingAfter = std::min(8 * zoom, copy.spacingAfter);
            if (copy.spacingBefore != style->spacingBefore || copy.spacingAfter != style->spacingAfter) {
                text.setAttribute(A::paragraphStyle, copy, entry.start, length);
                changed = true;
            }
        }
        if (changed)
            restyled.append({entry.start, length});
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
    const qsizetype start = std::max(effective.start, location);
    const qsizetype end = std::min(effective.end, location + length);
    const bool exact = present ? (start == location && end == location + length) : false;
    const BlockDecoration *current = present ? boxOfType<const BlockDecoration>(*present) : nullptr;
    if (!present && !decoration) {
        // Absent over the whole range?
        bool any = false;
        text.enumerate(A::decoration, location, length, [&](const AttributeValue *value, qsizetype, qsizetype) {
            any = any || value;
        });
        if (!any)
            return false;
    }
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
