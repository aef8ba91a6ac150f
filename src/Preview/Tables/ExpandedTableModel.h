#pragma once

#include <QSet>
#include <QString>

namespace Tarvel {

// View state of one expanded table; held by shared pointer and compared by identity.
// The expanded table pane reads and writes it.
struct ExpandedTableModel
{
    QString filter;
    QSet<qint64> keptRows;
    qint64 rowsRevision = 0;
    bool fitsToWindow = true;
    bool freezesFirstColumn = true;
    double zoom = 1.0;
};

} // namespace Tarvel
