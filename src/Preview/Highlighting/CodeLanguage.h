#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

namespace Tarvel {

// One language a fenced code block can name. The fixed table is independent of the
// highlighter's grammars: a listed language may have none, and the highlighter
// takes fence words that are not listed.
struct CodeLanguage
{
    QString name;        // display name
    QString word;        // lower-case fence word; the identity
    QStringList aliases; // other lower-case words for the same language

    const QString &id() const { return word; }

    // The 30 rows, alphabetical by display name; built once, never changed.
    static const QList<CodeLanguage> &all();
    // The row whose word or alias equals the lower-cased word (not trimmed).
    static std::optional<CodeLanguage> named(const std::optional<QString> &word);
    // What the language picker lists for a query: rows with a key beginning with
    // it, then rows with a key containing it; every row for an empty query.
    static QList<CodeLanguage> matching(const QString &query);
    // The first whitespace-separated word of a fence's info string.
    static std::optional<QString> firstInfoWord(const std::optional<QString> &info);
    // The same word as a view of `info`; empty when it has none.
    static QStringView firstInfoWordView(QStringView info);
    // The text without whitespace and backticks, usable as a fence word.
    static QString sanitizedWord(const QString &text);

    friend bool operator==(const CodeLanguage &, const CodeLanguage &) = default;
};

std::ostream &operator<<(std::ostream &out, const CodeLanguage &language);

} // namespace Tarvel
