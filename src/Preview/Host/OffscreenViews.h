#pragma once

#include <QSet>

#include <deque>
#include <functional>
#include <vector>

namespace Tarvel {

// What happens to the hosted views of a page view after a placement pass: placed
// views stay while they are laid out in the viewport (or busy, or still inside the
// viewport's characters); views that leave go offscreen and are kept for reuse, at
// most 40 of them, oldest released first. A busy view (being edited) is never
// released. Attachments are told apart by identity.
class OffscreenViews
{
public:
    using Id = const void *;
    static constexpr int keptLimit = 40;

    struct Probe
    {
        std::function<bool(Id)> busy;      // its view is being edited
        std::function<bool(Id)> inRange;   // still inside the viewport's characters, view in place
        std::function<bool(Id)> hasView;   // a view exists
    };
    struct Outcome
    {
        std::vector<Id> hidden;   // taken out of the viewport, kept offscreen
        std::vector<Id> released; // their views go
    };

    // Ends a pass in which the attachments of seen were placed.
    Outcome finishPass(QSet<Id> seen, const Probe &probe);
    // The view leaves its window: every view goes but the busy ones (returned apart).
    std::vector<Id> dropAll(const std::function<bool(Id)> &busy, std::vector<Id> *keptBusy = nullptr);
    // A view was made without being placed (measured for the layout): it counts as
    // offscreen, newest, until a pass places it.
    void madeOffscreen(Id id);
    // The attachment left the text.
    void forget(Id id);

    const QSet<Id> &placed() const { return m_placed; }
    const std::deque<Id> &offscreen() const { return m_offscreen; }

private:
    void takeOffscreen(Id id);

    QSet<Id> m_placed;
    std::deque<Id> m_offscreen; // oldest first
};

} // namespace Tarvel
