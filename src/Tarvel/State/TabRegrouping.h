#pragma once

#include <QList>
#include <QSet>
#include <QUuid>

#include <variant>

namespace Tarvel::TabRegrouping {

// Join the tab group of the open window `relativeTo`, directly after or before it.
struct Tab
{
    QUuid relativeTo;
    bool after = true;
    friend bool operator==(const Tab &, const Tab &) = default;
};

// Stay a window of its own for now.
struct Standalone
{
    friend bool operator==(const Standalone &, const Standalone &) = default;
};

using Placement = std::variant<Standalone, Tab>;

// Where a reopened window goes: next to the nearest member of its saved tab group
// (window ids in tab order) that is already open, preferring one before it.
Placement placement(const QUuid &window, const QList<QUuid> &group, const QSet<QUuid> &openMembers);

} // namespace Tarvel::TabRegrouping
