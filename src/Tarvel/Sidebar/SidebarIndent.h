#pragma once

#include <algorithm>

namespace Tarvel::SidebarIndent {

inline constexpr int perLevel = 16;

// The indentation of a row at `level` (root rows are level 0): one step per level
// down to level 6, then 3 points per level, never beyond 140 points, so that deep
// rows keep room for their titles.
constexpr int indentation(int level)
{
    if (level < 7)
        return perLevel * level;
    return std::min(6 * perLevel + 3 * (level - 6), 140);
}

} // namespace Tarvel::SidebarIndent
