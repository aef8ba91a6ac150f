#pragma once

#include "Search/CharacterRange.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace Tarvel::Search {

// The folded query split at Unicode white space, empty pieces dropped.
QList<QString> queryWords(const QString &query);
QList<QByteArray> utf8Words(const QList<QString> &words);

// Index of needle's first occurrence in haystack at or after from, -1 when none; as
// QByteArrayView::indexOf, without its per-call set-up on short texts.
qsizetype findBytes(QByteArrayView haystack, QByteArrayView needle, qsizetype from = 0);

// Every word occurs somewhere in bytes (any order, overlaps allowed); empty bytes hold none.
bool containsAllWords(QByteArrayView bytes, const QList<QByteArray> &words);

// 50 whole field, 40 starts with the first word, 30 first word starts a word, 20 inside.
std::optional<int> byteMatchScore(QByteArrayView field, const QList<QByteArray> &words);
// The same score of a field known to hold every word.
int containingMatchScore(QByteArrayView field, const QList<QByteArray> &words);

// Grapheme clusters in text before position (a UTF-16 index).
qsizetype characterCount(const QString &text, qsizetype position);
qsizetype characterCount(const QString &text);
// The first `characters` grapheme clusters of text.
QString leftCharacters(const QString &text, qsizetype characters);

// First occurrence of each word in folded text, as character ranges sorted by start;
// empty when any word is missing.
QList<CharacterRange> matchRanges(const QList<QString> &words, const QString &foldedText);

struct Snippet
{
    QString text;
    QList<CharacterRange> matches;
};

// A window of at most maximumLength characters of text around the first match,
// with "…" where text was cut.
Snippet makeSnippet(const QString &text, const QList<QString> &words, qsizetype maximumLength = 90);

} // namespace Tarvel::Search
