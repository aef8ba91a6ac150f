#pragma once

#include <QtGlobal>

#include <ostream>

namespace Tarvel {

// Half-open range of user-perceived characters (grapheme clusters) of a text.
struct CharacterRange
{
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const CharacterRange &, const CharacterRange &) = default;
    friend std::ostream &operator<<(std::ostream &out, const CharacterRange &range)
    {
        return out << '[' << range.start << ", " << range.end << ')';
    }
};

} // namespace Tarvel
