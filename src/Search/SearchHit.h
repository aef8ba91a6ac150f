#pragma once

#include "Search/CharacterRange.h"

#include <QList>
#include <QString>

#include <optional>

namespace Tarvel {

// One hit of a full-text search; positions in `matches` are grapheme clusters of
// the folded form of `text`.
struct SearchHit
{
    enum class Kind { page, heading, text };

    Kind kind = Kind::page;
    QString pageID;
    QString text;
    QList<CharacterRange> matches;
    QString detail;
    std::optional<QString> anchor;
    std::optional<qint64> offset;

    // "kind|pageID|anchor|offset|first 40 characters of text": the identity of a row.
    QString id() const;
    static QString kindName(Kind kind);

    friend bool operator==(const SearchHit &, const SearchHit &) = default;
};

struct SearchResults
{
    QList<SearchHit> pages;
    QList<SearchHit> headings;
    QList<SearchHit> text;

    bool isEmpty() const { return pages.isEmpty() && headings.isEmpty() && text.isEmpty(); }
    qsizetype totalCount() const { return pages.size() + headings.size() + text.size(); }
    friend bool operator==(const SearchResults &, const SearchResults &) = default;
};

// Where a page matched the sidebar filter.
enum class FilterMatch { title, heading, text };

} // namespace Tarvel
