#pragma once

#include "Preview/Session/PageSnapshot.h"

#include <QString>

#include <list>
#include <memory>

namespace Tarvel {

// What one render was made of: the page, its document revision and the look of the
// text (a number that changes with the style, such as the zoom).
struct RenderKey
{
    QString page;
    qint64 revision = -1;
    qint64 style = 0;
    friend bool operator==(const RenderKey &, const RenderKey &) = default;
};

// The most recent renders, so that going back to a page shows it without rendering.
// Holds at most `capacity`; a lookup makes its entry the most recent.
class RenderCache
{
public:
    static constexpr int capacity = 9;

    std::shared_ptr<const PageSnapshot> find(const RenderKey &key);
    void insert(const RenderKey &key, std::shared_ptr<const PageSnapshot> snapshot);
    int size() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }

private:
    struct Entry
    {
        RenderKey key;
        std::shared_ptr<const PageSnapshot> snapshot;
    };
    std::list<Entry> m_entries; // most recent first
};

} // namespace Tarvel
