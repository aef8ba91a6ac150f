/*
 * Keeps the starts of a text's container boxes in step with edits without touching each box. The
 * constructor cuts the list into runs of up to 64 boxes, joins a run's boxes to one shared shift
 * object and records the least and greatest start among them. An edit compares those bounds with
 * its own range: a group before it stays, a group after it takes one addition to the shared shift,
 * and a group it reaches into is walked box by box and measured again. The bounds have to match
 * the boxes' current starts whenever an edit comes in.
 */
#include "Preview/Editing/ContainerShifts.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace Tarvel {

namespace {

constexpr qsizetype groupSize = 64;

} // namespace

ContainerShifts::ContainerShifts(QList<BoxPointer> boxes) : m_boxes(std::move(boxes))
{
    // Rounds up, so that 65 boxes reserve two groups, the second with one box.
    m_groups.reserve(size_t((m_boxes.size() + groupSize - 1) / groupSize));
    for (qsizetype first = 0; first < m_boxes.size(); first += groupSize) {
        Group group;
        group.first = first;
        group.end = std::min(first + groupSize, m_boxes.size());
        group.shift = std::make_shared<ContainerShiftGroup>();
        for (qsizetype i = group.first; i < group.end; ++i) {
            if (m_boxes[i])
                m_boxes[i]->joinGroup(group.shift);
        }
        measure(group);
        m_groups.push_back(std::move(group));
    }
}

void ContainerShifts::measure(Group &group) const
{
    // The inverted bounds stay when a group holds just null boxes; its highest is then below any
    // upper, and shift() skips it.
    group.lowest = std::numeric_limits<qint64>::max();
    group.highest = std::numeric_limits<qint64>::min();
    for (qsizetype i = group.first; i < group.end; ++i) {
        if (const TextContainerBox *box = m_boxes[i].get()) {
            const qint64 start = box->byteRange().start;
            group.lowest = std::min(group.lowest, start);
            group.highest = std::max(group.highest, start);
        }
    }
}

void ContainerShifts::shift(qsizetype lower, qsizetype upper, qsizetype newLength,
                            const QList<PageEditing::ContainerUpdate> &updates,
                            const QSet<const TextContainerBox *> &movesAtInsertion)
{
    // Few updates (one when typing): a scan of them beats hashing every box.
    QVarLengthArray<const TextContainerBox *, 4> updated;
    QVarLengthArray<const ContainerShiftGroup *, 4> touched;
    for (const PageEditing::ContainerUpdate &update : updates) {
        if (!update.box)
            continue;
        // The box now holds its final place, so the loop below must not move it again.
        update.box->setContainer(update.container);
        updated.append(update.box.get());
        touched.append(update.box->group());
    }
    // Ten bytes put in place of [20, 24) give 10 - 4 = 6.
    const qsizetype difference = newLength - (upper - lower);
    const bool insertion = lower == upper;
    for (Group &group : m_groups) {
        const bool holdsUpdated = std::find(touched.begin(), touched.end(), group.shift.get()) != touched.end();
        // Nothing here moves, but an updated box may have a new start, so its group's bounds are
        // taken again.
        if (difference == 0 || group.highest < upper) {
            if (holdsUpdated)
                measure(group);
            continue;
        }
        // Every box of the group moves: the group does.
        if (!holdsUpdated && group.lowest >= upper && !(insertion && group.lowest == lower)) {
            // One addition stands for every box, and the bounds follow by the same amount without
            // a new measure.
            group.shift->shift += difference;
            group.lowest += difference;
            group.highest += difference;
            continue;
        }
        for (qsizetype i = group.first; i < group.end; ++i) {
            TextContainerBox *box = m_boxes[i].get();
            if (box && PageEditing::movesWithEdit(*box, lower, upper, movesAtInsertion)
                && std::find(updated.begin(), updated.end(), box) == updated.end())
                box->move(difference);
        }
        measure(group);
    }
    noteContainersChanged();
}

} // namespace Tarvel
