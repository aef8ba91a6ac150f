#pragma once

#include "Search/CharacterRange.h"

#include <QList>
#include <QString>

#include <optional>

namespace Tarvel::QuickOpen {

struct Entry
{
    QString id;
    QString title;
    QString location;
    QString file;
    friend bool operator==(const Entry &, const Entry &) = default;
};

// Ranges are grapheme clusters of the folded title; empty for a file-name match.
struct Match
{
    Entry entry;
    QList<CharacterRange> ranges;
    qint64 score = 0; // 40 prefix, 30 word start, 20 inside, 10 in order; one less by file name
    friend bool operator==(const Match &, const Match &) = default;
};

struct Score
{
    qint64 score = 0;
    QList<CharacterRange> ranges;
    friend bool operator==(const Score &, const Score &) = default;
};

// At most limit matches of the query against the titles (then file names), best first.
QList<Match> match(const QString &query, const QList<Entry> &candidates, int limit);

// The score of an already trimmed and folded query against one candidate string.
std::optional<Score> score(const QString &foldedQuery, const QString &candidate);

} // namespace Tarvel::QuickOpen
