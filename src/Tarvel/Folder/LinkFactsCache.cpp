/*
 * Holds link facts by file path behind one mutex and counts the writes that alter them. Page reads
 * come in through record and recordAll, a link index build takes a snapshot and ends with commit
 * unless cancelled, and a caller compares changes() with an earlier value to see whether a rebuild
 * is due. A new size or date with equal facts is stored without raising the count.
 */
#include "Tarvel/Folder/LinkFactsCache.h"

namespace Tarvel {

LinkFactsCache::Entries LinkFactsCache::snapshot() const
{
    std::lock_guard lock(m_lock);
    // The copy is made under the lock, so later writes do not reach it.
    return m_entries;
}

qint64 LinkFactsCache::changes() const
{
    std::lock_guard lock(m_lock);
    return m_changes;
}

void LinkFactsCache::record(const QString &filePath, qint64 size, FileTimestamp date,
                            const LinkIndex::PageFacts &facts)
{
    std::lock_guard lock(m_lock);
    const auto existing = m_entries.constFind(filePath);
    if (existing == m_entries.cend() || !(existing->facts == facts))
        ++m_changes;
    m_entries.insert(filePath, Entry{size, date, facts});
}

void LinkFactsCache::recordAll(QList<std::pair<QString, Entry>> entries)
{
    std::lock_guard lock(m_lock);
    for (auto &[filePath, entry] : entries) {
        // One look-up, and the entry moved in.
        const auto existing = m_entries.find(filePath);
        if (existing == m_entries.end()) {
            ++m_changes;
            m_entries.emplace(filePath, std::move(entry));
        } else {
            if (!(existing->facts == entry.facts))
                ++m_changes;
            *existing = std::move(entry);
        }
    }
}

void LinkFactsCache::reserve(qsizetype entries)
{
    std::lock_guard lock(m_lock);
    if (entries > m_entries.capacity())
        m_entries.reserve(entries);
}

void LinkFactsCache::commit(const DocumentationTree::FileTable &fileTable, const Entries &newEntries)
{
    std::lock_guard lock(m_lock);
    Entries kept;
    // Filters the current table, so that entries recorded by other threads since the caller's
    // snapshot stay if their file is still listed.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (fileTable.contains(it.key()))
            kept.insert(it.key(), it.value());
    }
    // Compared before the merge: dropping one page and adding another leaves the size equal.
    bool changed = kept.size() < m_entries.size();
    for (auto it = newEntries.cbegin(); !changed && it != newEntries.cend(); ++it) {
        const auto existing = m_entries.constFind(it.key());
        changed = existing == m_entries.cend() || !(existing->facts == it->facts);
    }
    if (changed)
        ++m_changes;
    for (auto it = newEntries.cbegin(); it != newEntries.cend(); ++it)
        kept.insert(it.key(), it.value());
    m_entries = std::move(kept);
}

} // namespace Tarvel
