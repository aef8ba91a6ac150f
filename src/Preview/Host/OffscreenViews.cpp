/*
 * Tracks which hosted views are placed and which wait offscreen, and tells the caller which ones
 * to hide or release. An id moves from the placed set to the newest end of the queue when a pass
 * no longer sees it, and leaves the queue when it is placed again. The class only keeps ids;
 * acting on the outcome is up to the caller.
 */
#include "Preview/Host/OffscreenViews.h"

#include <algorithm>

namespace Tarvel {

void OffscreenViews::takeOffscreen(Id id)
{
    const auto found = std::find(m_offscreen.begin(), m_offscreen.end(), id);
    if (found != m_offscreen.end())
        m_offscreen.erase(found);
}

OffscreenViews::Outcome OffscreenViews::finishPass(QSet<Id> seen, const Probe &probe)
{
    Outcome outcome;
    for (Id id : std::as_const(m_placed)) {
        if (seen.contains(id))
            continue;
        if ((probe.busy && probe.busy(id)) || (probe.inRange && probe.inRange(id))) {
            // Counting it as seen carries it into the new placed set, so the next pass examines it
            // again.
            seen.insert(id);
            continue;
        }
        takeOffscreen(id);
        m_offscreen.push_back(id);
        outcome.hidden.push_back(id);
    }
    for (Id id : std::as_const(seen))
        takeOffscreen(id);
    while (int(m_offscreen.size()) > keptLimit) {
        const Id oldest = m_offscreen.front();
        m_offscreen.pop_front();
        // Without a view there is nothing to release, so the id just leaves the queue unreported.
        if (probe.hasView && !probe.hasView(oldest))
            continue;
        if (probe.busy && probe.busy(oldest)) {
            m_offscreen.push_back(oldest);
            break;
        }
        outcome.released.push_back(oldest);
    }
    m_placed = std::move(seen);
    return outcome;
}

std::vector<OffscreenViews::Id> OffscreenViews::dropAll(const std::function<bool(Id)> &busy, std::vector<Id> *keptBusy)
{
    std::vector<Id> released;
    auto drop = [&](Id id) {
        if (busy && busy(id)) {
            if (keptBusy)
                keptBusy->push_back(id);
        } else {
            released.push_back(id);
        }
    };
    for (Id id : std::as_const(m_placed))
        drop(id);
    for (Id id : m_offscreen)
        drop(id);
    m_placed.clear();
    m_offscreen.clear();
    return released;
}

void OffscreenViews::madeOffscreen(Id id)
{
    if (m_placed.contains(id))
        return;
    // Removing first keeps the id in the queue once and makes it the newest.
    takeOffscreen(id);
    m_offscreen.push_back(id);
}

void OffscreenViews::forget(Id id)
{
    m_placed.remove(id);
    takeOffscreen(id);
}

} // namespace Tarvel
