/*
 * Any open member before the window wins over a nearer one after it: with group A, B, C, D,
 * reopening C while A and D are open gives Tab{A, true}.
 */
#include "Tarvel/State/TabRegrouping.h"

namespace Tarvel::TabRegrouping {

Placement placement(const QUuid &window, const QList<QUuid> &group, const QSet<QUuid> &openMembers)
{
    const qsizetype position = group.indexOf(window);
    if (position < 0)
        return Standalone{};
    for (qsizetype i = position - 1; i >= 0; --i) {
        if (openMembers.contains(group[i]))
            return Tab{group[i], true};
    }
    for (qsizetype i = position + 1; i < group.size(); ++i) {
        if (openMembers.contains(group[i]))
            return Tab{group[i], false};
    }
    return Standalone{};
}

} // namespace Tarvel::TabRegrouping
