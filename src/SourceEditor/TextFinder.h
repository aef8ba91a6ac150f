#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace Tarvel {

// Finding a query in the text of a view, for the find bar of the rendered page and
// of the Markdown source. Positions and lengths in UTF-16 units of the searched text.
namespace TextFinder {

struct Options
{
    bool matchesCase = false;
    friend bool operator==(const Options &, const Options &) = default;
};

struct Match
{
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
    friend bool operator==(const Match &, const Match &) = default;
};

// Every match, in text order and none overlapping; an empty query has none. Line
// breaks in the text never match inside a query (queries hold none).
QList<Match> matches(QStringView text, QStringView query, Options options);

// The index of the match to go to from a selection: the first starting at or after
// `from` (forward), or the last ending at or before it (backward), wrapping around at
// the ends; none without matches.
std::optional<qsizetype> nearest(const QList<Match> &found, qsizetype from, bool backward);

} // namespace TextFinder

} // namespace Tarvel
