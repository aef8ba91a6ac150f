#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

namespace Tarvel {

// Syntax tokens of one fenced code block: a pure function of the code and the
// block's info string. Tokens name kinds, not colours; the page text maps kinds
// to colours. Safe to call from any thread.
namespace CodeHighlighter {

enum class Kind : quint8 { keyword, string, comment, number, type, key };

// Half-open span of the code text, in UTF-16 code units.
struct Range
{
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const Range &, const Range &) = default;
};

struct Token
{
    Range range;
    Kind kind = Kind::keyword;
    friend bool operator==(const Token &, const Token &) = default;
};

// One language's markers, keywords and extra rules. Values share their compiled
// expressions (implicitly shared, read-only, safe across threads).
struct Grammar
{
    struct BlockComment
    {
        QString opener;
        QString closer;
    };

    struct StringDelimiter
    {
        QString open;
        QString close;
        bool escapes = false; // a backslash inside the string skips the next character
    };

    struct Rule
    {
        QRegularExpression expression; // compiled with ^ and $ matching at line ends
        int group = 0;                 // capture group whose range becomes the token
        Kind kind = Kind::key;
        // When set, matching starts just after the last occurrence of this character
        // in the code: a match must have none of it anywhere after it. This stands
        // for a look-ahead over the rest of the code, which would rescan it at every
        // candidate position.
        std::optional<QChar> afterLast;
    };

    QStringList lineComments;
    QList<BlockComment> blockComments;
    QList<StringDelimiter> strings;
    QSet<QString> keywords;
    bool caseInsensitiveKeywords = false;
    bool types = false; // a capitalised word that is no keyword is a type
    QList<Rule> rules;  // priority order
};

// Tokens of `code` for the first word of `language`, sorted by start, disjoint and
// never empty. No language, no word or no grammar for it gives no tokens.
QList<Token> tokens(const QString &code, const std::optional<QString> &language);

// The grammar of a fence word (lower-cased, spaces and tabs trimmed), or none.
std::optional<Grammar> grammar(const QString &word);

std::ostream &operator<<(std::ostream &out, Kind kind);
std::ostream &operator<<(std::ostream &out, const Range &range);
std::ostream &operator<<(std::ostream &out, const Token &token);

} // namespace CodeHighlighter
} // namespace Tarvel
