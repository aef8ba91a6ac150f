#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <ostream>

namespace Tarvel {

class MarkdownDocument;

// The headings of a page as a tree for navigation, in page order.
struct PageOutline
{
    struct Entry
    {
        qint64 level = 1;
        QString text;
        QString slug; // identifies the entry
        qint64 byteOffset = 0; // first byte of the heading block
        std::optional<qint64> parent; // index of the entry this one belongs under

        friend bool operator==(const Entry &, const Entry &) = default;
        friend void PrintTo(const Entry &entry, std::ostream *out)
        {
            *out << '{' << entry.level << ", \"" << entry.slug.toStdString() << "\" @" << entry.byteOffset
                 << ", parent " << (entry.parent ? std::to_string(*entry.parent) : "none") << '}';
        }
    };

    QList<Entry> entries;

    PageOutline() = default;
    explicit PageOutline(const MarkdownDocument &document);

    bool isEmpty() const { return entries.isEmpty(); }
    // The entry's level minus the smallest level of the page; index must be valid.
    qint64 relativeLevel(qsizetype index) const;
    // An entry right after index has index as its parent.
    bool hasChildren(qsizetype index) const;
    // The last entry that starts at or before offset; none before the first heading.
    std::optional<qsizetype> entryIndex(qint64 atOffset) const;
    // Ascending indices of entries with no ancestor among the collapsed slugs.
    QList<qsizetype> visibleIndices(const QSet<QString> &collapsed) const;
    // Ascending indices of entries whose lower-cased text contains the trimmed,
    // lower-cased query; every index for an empty query.
    QList<qsizetype> matchingIndices(const QString &query) const;

    friend bool operator==(const PageOutline &, const PageOutline &) = default;
};

} // namespace Tarvel
