/*
 * Decides which rows a palette's selection may rest on, passing over headers both for the first
 * row and for moves.
 */
#include "Tarvel/Palettes/PaletteRow.h"

#include <algorithm>

namespace Tarvel {

std::optional<qsizetype> firstSelectableRow(const QList<PaletteRow> &rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].isHeader())
            return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> movedSelection(const QList<PaletteRow> &rows, std::optional<qsizetype> selection,
                                        qsizetype count)
{
    QList<qsizetype> selectable;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].isHeader())
            selectable.append(i);
    }
    if (selectable.isEmpty())
        return std::nullopt;
    // A selection on a header or outside the rows counts as none.
    const qsizetype found = selection ? selectable.indexOf(*selection) : -1;
    // With selectable rows 1, 2 and 4 and no selection, a move by 1 gives position 0, row 1; a
    // move by -1 gives position 2, row 4.
    const qsizetype start = found >= 0 ? found : (count <= 0 ? selectable.size() : -1);
    const qsizetype position = std::clamp<qsizetype>(start + count, 0, selectable.size() - 1);
    return selectable[position];
}

} // namespace Tarvel
