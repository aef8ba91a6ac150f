#pragma once

#include "MarkdownCore/MarkdownSource.h"

#include <QString>

namespace Tarvel {

class MarkdownDocument;

// The Markdown habits of a page, so that text the editor writes follows them.
struct HouseStyle
{
    enum class HeadingStyle { atx, setext };

    char bulletMarker = '-';
    char orderedDelimiter = '.';
    char emphasisMarker = '*';
    QString strongMarker = QStringLiteral("**"); // the chosen character twice
    char fenceCharacter = '`';
    HeadingStyle headingStyle = HeadingStyle::atx; // of level-1 and level-2 headings
    MarkdownSource::LineEnding lineEnding = MarkdownSource::LineEnding::lf;

    static const HouseStyle &standard();

    // The most common form of each habit, the standard one on a tie or when the page
    // has none. Emphasis and strong are learned only from a document parsed with
    // marker counting on.
    static HouseStyle infer(const MarkdownDocument &document);
    // The standard style but for the emphasis and strong markers, which infer would
    // give: those need no walk over the blocks.
    static HouseStyle inferEmphasis(const MarkdownDocument &document);

    friend bool operator==(const HouseStyle &, const HouseStyle &) = default;
};

} // namespace Tarvel
