/*
 * Keeps renders in a list ordered by last use: a hit moves to the front and new entries go in
 * there, so trimming from the back drops those unused longest.
 */
#include "Tarvel/PageArea/RenderCache.h"

#include <algorithm>

namespace Tarvel {

std::shared_ptr<const PageSnapshot> RenderCache::find(const RenderKey &key)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry &entry) { return entry.key == key; });
    if (found == m_entries.end())
        return nullptr;
    m_entries.splice(m_entries.begin(), m_entries, found);
    return m_entries.front().snapshot;
}

void RenderCache::insert(const RenderKey &key, std::shared_ptr<const PageSnapshot> snapshot)
{
    if (!snapshot)
        return;
    // Removing the key's old entry first keeps one entry per key.
    std::erase_if(m_entries, [&](const Entry &entry) { return entry.key == key; });
    m_entries.push_front({key, std::move(snapshot)});
    while (int(m_entries.size()) > capacity)
        m_entries.pop_back();
}

} // namespace Tarvel
