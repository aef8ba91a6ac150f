#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <ostream>

// Moving a heading section (the heading and everything up to the next heading of
// the same or a higher rank) as an edit of the page bytes, with the undo name
// "Move Section". The page's title heading (a level-1 heading that is the first
// movable block) never moves, and nothing moves above it. The section's bytes move
// unchanged. Offsets are UTF-8 bytes of the page.
namespace Tarvel {
class MarkdownDocument;
}

namespace Tarvel::SectionMoves {

struct Section
{
    int level = 1;   // 1 … 6
    ByteRange range; // from the heading's first byte

    friend bool operator==(const Section &, const Section &) = default;
};

void PrintTo(const Section &section, std::ostream *out);

struct Sections
{
    QList<Section> sections; // in heading order
    std::optional<qsizetype> titleStart;

    friend bool operator==(const Sections &, const Sections &) = default;
};

// Sections end at the next heading of the same or a lower level number, else at the
// first link reference definitions (or the page end).
Sections sections(const QByteArray &bytes);
Sections sections(const MarkdownDocument &document);

// The innermost section other than the title's that holds offset.
std::optional<qsizetype> sectionAt(qsizetype offset, const QList<Section> &sections,
                                   std::optional<qsizetype> titleStart);

// One step (direction -1 or +1) among the sections of the same level under the same
// parent; the caret keeps its distance from the heading.
std::optional<ListEditing::Edit> moveSectionBy(qsizetype offset, int direction, const QByteArray &bytes,
                                               std::optional<qsizetype> caret);
// The same with the page's parsed document handed in.
std::optional<ListEditing::Edit> moveSectionBy(qsizetype offset, int direction, const MarkdownDocument &document,
                                               std::optional<qsizetype> caret);

// The section starting at start, put before the section starting at before, or at
// the end of the page when before is none; set off by blank lines.
std::optional<ListEditing::Edit> moveSection(qsizetype start, std::optional<qsizetype> before,
                                             const QByteArray &bytes, const QString &lineEnding);

} // namespace Tarvel::SectionMoves
