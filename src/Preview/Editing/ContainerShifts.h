#pragma once

#include "Preview/Editing/PageEditing.h"

#include <QList>
#include <QSet>

#include <memory>
#include <vector>

namespace Tarvel {

// The container boxes of a shown text, once each in text order, held in groups of
// neighbours that share one shift: an edit moves the boxes after it group by group,
// and box by box only in the groups it reaches into, so a typed key costs about the
// groups' count rather than the boxes'. Each box joins its group when the list is
// made and keeps the place it stands at.
class ContainerShifts
{
public:
    explicit ContainerShifts(QList<BoxPointer> boxes);

    const QList<BoxPointer> &boxes() const { return m_boxes; }
    // Does what PageEditing::shiftContainers does over boxes().
    void shift(qsizetype lower, qsizetype upper, qsizetype newLength, const QList<PageEditing::ContainerUpdate> &updates,
               const QSet<const TextContainerBox *> &movesAtInsertion);

private:
    struct Group
    {
        qsizetype first = 0;
        qsizetype end = 0;
        qint64 lowest = 0;  // the least and greatest start of its boxes
        qint64 highest = 0;
        std::shared_ptr<ContainerShiftGroup> shift;
    };
    void measure(Group &group) const;

    QList<BoxPointer> m_boxes;
    std::vector<Group> m_groups;
};

} // namespace Tarvel
