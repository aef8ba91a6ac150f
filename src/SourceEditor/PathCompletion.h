#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Tarvel {

// Link destinations offered while a link's destination is typed: page paths relative
// to the page being edited, and page paths with "#" and a heading slug.
struct PathCompletion
{
    struct Candidate
    {
        QString path;  // inserted after "]("
        QString title; // shown beside it

        friend bool operator==(const Candidate &, const Candidate &) = default;
    };

    QList<Candidate> candidates; // in the order the page area built them

    // Up to limit candidates for query. A non-empty query matches paths and titles
    // by case-insensitive substring: file name or path starting with it first, then
    // title starting with it, then the rest, each group in path order. An empty
    // query gives the page paths (no "#") in list order.
    QList<Candidate> matches(const QString &query, qsizetype limit) const;

    // The query being typed: the text from start to the caret when start follows
    // "](", the caret is at or after it with nothing selected, and the query holds
    // no ")", space or line break; none otherwise (the list closes).
    static std::optional<QString> queryAt(const QString &text, qsizetype start, qsizetype caret,
                                          bool hasSelection);

    friend bool operator==(const PathCompletion &, const PathCompletion &) = default;
};

// Where the editor's completion candidates come from: the page area builds them from
// the folder's link index and the page headings for the page being edited.
class CompletionSource
{
public:
    virtual ~CompletionSource() = default;
    virtual PathCompletion completion() const = 0;
};

} // namespace Tarvel
