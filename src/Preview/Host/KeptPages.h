#pragma once

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tarvel {

// The recently shown pages of one rendered page host, each with a view of its own,
// least recently shown first, at most nine; the current page's entry is among them.
// Pages are told apart by identity; a page is released when its last holder lets go.
// Keys: an absent key equals only an absent key. Main thread only.
template<class Page>
class KeptPages
{
public:
    using Key = std::optional<QString>;
    static constexpr int capacity = 9;

    struct Entry
    {
        Key key;
        std::shared_ptr<Page> page;
    };

    // The first page, current under key.
    void start(Key key, std::shared_ptr<Page> page)
    {
        m_entries.clear();
        m_entries.push_back({key, page});
        m_current = std::move(page);
        m_currentKey = std::move(key);
    }

    // Whether an update that carries a text (hasText) of identity textIdentity for
    // key moves to another page: not without a text or a current page, not for the
    // current key, and not when the current page shows that very text already.
    bool switches(bool hasText, const Key &key, const void *textIdentity, const void *currentShown) const
    {
        if (!hasText || !m_current || key == m_currentKey)
            return false;
        return !(currentShown && currentShown == textIdentity);
    }

    // Makes the page kept under key current, or one that make() builds; it becomes the
    // newest entry and the oldest beyond nine are dropped. Returns true when built.
    bool switchTo(const Key &key, const std::function<std::shared_ptr<Page>()> &make)
    {
        std::shared_ptr<Page> chosen;
        for (const Entry &entry : m_entries) {
            if (entry.key == key) {
                chosen = entry.page;
                break;
            }
        }
        const bool built = !chosen;
        if (built)
            chosen = make();
        std::erase_if(m_entries, [&](const Entry &entry) { return entry.page == chosen; });
        m_entries.push_back({key, chosen});
        while (int(m_entries.size()) > capacity)
            m_entries.erase(m_entries.begin());
        m_current = std::move(chosen);
        m_currentKey = key;
        return built;
    }

    // The page kept under from is kept under to from now on (its page took a new name);
    // another entry under to is dropped.
    void rekey(const Key &from, const Key &to)
    {
        if (from == to || std::none_of(m_entries.begin(), m_entries.end(), [&](const Entry &entry) { return entry.key == from; }))
            return;
        std::erase_if(m_entries, [&](const Entry &entry) { return entry.key == to && entry.page != m_current; });
        for (Entry &entry : m_entries) {
            if (entry.key == from)
                entry.key = to;
        }
        if (m_currentKey == from)
            m_currentKey = to;
    }

    // Drops every entry but those of the current page (memory is short).
    void keepOnlyCurrent()
    {
        std::erase_if(m_entries, [&](const Entry &entry) { return entry.page != m_current; });
    }

    const std::shared_ptr<Page> &current() const { return m_current; }
    const Key &currentKey() const { return m_currentKey; }
    // The key of the page last shown, set when a text was shown on the current page.
    void setCurrentKey(Key key) { m_currentKey = std::move(key); }
    const std::vector<Entry> &entries() const { return m_entries; }
    bool keeps(const Page *page) const
    {
        return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &entry) { return entry.page.get() == page; });
    }

private:
    std::vector<Entry> m_entries;
    std::shared_ptr<Page> m_current;
    Key m_currentKey;
};

} // namespace Tarvel
