#pragma once

#include "Preview/Highlighting/CodeHighlighter.h"

#include <array>
#include <bitset>
#include <vector>

namespace Tarvel::CodeHighlighter {

// A grammar's keywords for lookups of ASCII words without hashing or copying them.
class KeywordTable
{
public:
    KeywordTable() = default;
    // `keywords` is a static list of ASCII words separated by spaces.
    KeywordTable(const char *keywords, bool caseInsensitive);

    // Whether the word, lower-cased first for a case-insensitive grammar, is a keyword.
    // The word is ASCII. Most words are no keyword, and most of those are told by
    // their first unit and length alone, here without a call.
    bool contains(QStringView word) const
    {
        if (word.size() > m_longest || word.isEmpty())
            return false;
        char16_t first = word.front().unicode();
        if (m_caseInsensitive && first >= u'A' && first <= u'Z')
            first = char16_t(first + (u'a' - u'A'));
        if (first >= 128 || !((m_lengthsByFirst[first] >> (word.size() - 1)) & 1))
            return false;
        return listed(word);
    }

private:
    static constexpr std::size_t bucketCount = 128;
    template<typename Word>
    static std::size_t bucketOf(Word word);
    // contains() for a word whose first unit and length some keyword has.
    bool listed(QStringView word) const;

    std::vector<QLatin1StringView> m_words;          // grouped by bucket
    std::array<quint16, bucketCount + 1> m_starts{}; // bucket b holds m_words[m_starts[b], m_starts[b + 1])
    // Bit n - 1 of a first unit's mask is set when a keyword of n units starts with it.
    std::array<quint64, 128> m_lengthsByFirst{};
    qsizetype m_longest = 0;
    bool m_caseInsensitive = false;
};

// Classes of the ASCII units, for the highlighter's scans. A number unit is one a
// number can hold: a word unit, ".", "+" or "-" (and any unit beyond ASCII).
enum UnitClass : quint8 { wordStartClass = 1, wordUnitClass = 2, digitClass = 4, numberUnitClass = 8,
                          markerStartClass = 16, variableStartClass = 32 };

inline constexpr std::array<quint8, 128> asciiUnitClasses = [] {
    std::array<quint8, 128> classes{};
    for (char16_t c = 0; c < 128; ++c) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digit = c >= u'0' && c <= u'9';
        if (letter || c == u'_')
            classes[c] |= wordStartClass;
        if (letter || digit || c == u'_')
            classes[c] |= wordUnitClass | numberUnitClass;
        if (digit)
            classes[c] |= digitClass;
        if (c == u'.' || c == u'+' || c == u'-')
            classes[c] |= numberUnitClass;
    }
    return classes;
}();

// How the units scan finds what a grammar's rules match: by their expressions, or
// by a scan of the code units that finds the same, so that only the expressions
// path compiles them.
enum class RuleScan : quint8 {
    expressions,
    variables,   // the only rule finds "$name" and "${name}"
    jsonStrings, // the rules are the JSON key rule and string rule
};

struct GrammarEntry
{
    QString word;
    Grammar grammar; // without its keyword set and its rules, made on request
    const char *keywordList = ""; // the words of `keywords`
    const QList<Grammar::Rule> &(*rules)() = nullptr;
    KeywordTable keywords;
    std::bitset<128> markerStarts; // first units of the comment and string markers
    // The ASCII classes, markerStartClass for markerStarts and variableStartClass
    // for "$" in a grammar of the variables rule.
    std::array<quint8, 128> unitClasses{};
    // No rules but the variables rule, and no marker starts with a word unit (nor,
    // with the variables rule, with "$", "{" or "}"): comments and strings,
    // variables, words and numbers can be found in one scan.
    bool scansAtOnce = false;
    RuleScan ruleScan = RuleScan::expressions;
};

// The rules of a grammar without any.
const QList<Grammar::Rule> &noRules();

// The entry of a fence word for a grammar without its keyword set and rules, its
// keyword list and its rules.
GrammarEntry makeGrammarEntry(const QString &word, const Grammar &grammar, const char *keywords,
                              const QList<Grammar::Rule> &(*rules)(),
                              RuleScan ruleScan = RuleScan::expressions);

// The words of a keyword list, as a set.
QSet<QString> keywordSet(const char *words);

// Every fence word with its grammar, built once per process. Each grammar's rules
// are compiled once, when first used.
const QList<GrammarEntry> &grammarTable();

// The entry of a fence word (lower-cased, spaces and tabs trimmed), or null.
const GrammarEntry *grammarEntry(QStringView word);
// The entry whose word is key, or null.
const GrammarEntry *findGrammarEntry(QStringView key);

// Shared by all grammars.
const QRegularExpression &wordExpression();
const QRegularExpression &numberExpression();

// How the words and numbers passes (and the rules a scan stands for) find their
// candidates: by scanning the code units, or by the expressions (the reference the
// scan must agree with).
enum class WordScan { units, expressions };

QList<Token> tokens(const QString &code, const GrammarEntry &entry, WordScan scan);

} // namespace Tarvel::CodeHighlighter
