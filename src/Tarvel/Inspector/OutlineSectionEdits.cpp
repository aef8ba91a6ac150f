/*
 * Turns an outline request to shift a section into a replacement of page bytes. Both kinds of
 * request parse the given bytes into a fresh outline, translate the shown headings to offsets in
 * it, let SectionMoves work out the new page and cut the result down to what differs. Nothing is
 * kept between calls, and a failure at any stage comes back as an empty result.
 */
#include "Tarvel/Inspector/OutlineSectionEdits.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/MarkdownSource.h"
#include "Preview/Editing/SectionMoves.h"

namespace Tarvel::OutlineSectionEdits {

namespace {

PageOutline outlineOf(const QByteArray &bytes)
{
    return PageOutline(MarkdownDocument(bytes, false));
}

std::optional<PageDocument::Replacement> narrowed(const QByteArray &bytes,
                                                  const std::optional<ListEditing::Edit> &edit)
{
    if (!edit)
        return std::nullopt;
    // The edit carries the text of the whole page, so it is narrowed against the full range from 0
    // to the size.
    return PageDocument::narrowReplacement(bytes, 0, bytes.size(), edit->bytes);
}

} // namespace

std::optional<qint64> currentOffset(const PageOutline::Entry &shown, const PageOutline &current)
{
    for (const PageOutline::Entry &entry : current.entries) {
        // The first match in page order wins; a heading whose slug or level has changed since it
        // was shown is not found.
        if (entry.slug == shown.slug && entry.level == shown.level)
            return entry.byteOffset;
    }
    return std::nullopt;
}

std::optional<PageDocument::Replacement> step(const PageOutline::Entry &entry, int direction,
                                              const QByteArray &bytes)
{
    const std::optional<qint64> offset = currentOffset(entry, outlineOf(bytes));
    if (!offset)
        return std::nullopt;
    return narrowed(bytes, SectionMoves::moveSectionBy(qsizetype(*offset), direction, bytes, std::nullopt));
}

std::optional<PageDocument::Replacement> move(const PageOutline::Entry &moved,
                                              const std::optional<PageOutline::Entry> &target,
                                              const QByteArray &bytes)
{
    // Both headings are looked up in this one outline, so their offsets belong to the same bytes.
    const PageOutline current = outlineOf(bytes);
    const std::optional<qint64> start = currentOffset(moved, current);
    if (!start)
        return std::nullopt;
    std::optional<qsizetype> before;
    if (target) {
        const std::optional<qint64> targetStart = currentOffset(*target, current);
        // A target that is gone cancels the move: an empty `before` would send the section to the
        // end of the page instead.
        if (!targetStart)
            return std::nullopt;
        before = qsizetype(*targetStart);
    }
    const MarkdownSource source(bytes);
    const QString lineBreak =
        QString::fromLatin1(MarkdownSource::rawValue(source.lineEnding().value_or(MarkdownSource::LineEnding::lf)));
    return narrowed(bytes, SectionMoves::moveSection(qsizetype(*start), before, bytes, lineBreak));
}

} // namespace Tarvel::OutlineSectionEdits
