#pragma once

#include <QList>
#include <QString>

namespace Tarvel {

// A run of a row title: start and length in UTF-16 units of the title.
struct TitleRange
{
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TitleRange &, const TitleRange &) = default;
};

namespace SidebarTitleMarks {

// Where the filter's words occur in a title: for each whitespace-separated word of
// the query, in order, its first occurrence, ignoring case and diacritics. A word
// that occurs twice in the query gives its range twice; absent words give nothing.
QList<TitleRange> highlights(const QString &title, const QString &query);

} // namespace SidebarTitleMarks

} // namespace Tarvel
