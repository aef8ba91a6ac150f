#pragma once

#include "Platform/FileAttributes.h"
#include "Workspace/DocumentationTree.h"
#include "Workspace/LinkIndex.h"

#include <QHash>
#include <QString>

#include <limits>
#include <mutex>

namespace Tarvel {

// The link facts last read from each page file of one open folder, with the size
// and modification time they were read at. Shared by the indexing passes and the
// link index rebuilds; safe from any thread. The lock covers only dictionary work
// and facts comparisons, never file access or parsing.
class LinkFactsCache
{
public:
    // Stands for a modification time that could not be read.
    static constexpr FileTimestamp unknownDate{std::numeric_limits<qint64>::min(), 0};

    struct Entry
    {
        qint64 size = -1; // bytes; -1 when unknown
        FileTimestamp date = unknownDate;
        LinkIndex::PageFacts facts;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    using Entries = QHash<QString, Entry>; // file path -> entry

    Entries snapshot() const;
    // Raised by every write that changed the set of facts held; never lowered.
    qint64 changes() const;

    // Stores the entry; counts a change when the facts under the path are new or differ.
    void record(const QString &filePath, qint64 size, FileTimestamp date, const LinkIndex::PageFacts &facts);
    // record for each (file path, entry), under one lock: the pages of a batch, read
    // in parallel, would otherwise queue on the lock one by one.
    void recordAll(QList<std::pair<QString, Entry>> entries);
    // Room for this many entries, so that a pass's records do not grow the table
    // while others wait on the lock.
    void reserve(qsizetype entries);
    // Drops entries whose path is not in the file table and merges newEntries in;
    // counts one change when anything was dropped or a new entry's facts are new.
    void commit(const DocumentationTree::FileTable &fileTable, const Entries &newEntries);

private:
    mutable std::mutex m_lock;
    Entries m_entries;
    qint64 m_changes = 0;
};

} // namespace Tarvel
