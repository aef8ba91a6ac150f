#include "Preview/Highlighting/CodeHighlighter.h"

#include "Preview/Highlighting/CodeGrammars_p.h"
#include "Preview/Highlighting/CodeLanguage.h"

#include <QRegularExpressionMatchIterator>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace Tarvel::CodeHighlighter {

namespace {

// The expressions refuse invalid UTF-16; a lone surrogate becomes U+FFFD, which
// keeps every offset.
QString withoutLoneSurrogates(const QString &code)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(code.constData());
    const qsizetype size = code.size();
    // Most code holds no surrogate at all; that is told in a loop the compiler widens.
    bool anySurrogate = false;
    for (qsizetype i = 0; i < size; ++i)
        anySurrogate |= (units[i] & 0xf800) == 0xd800;
    if (!anySurrogate)
        return code;
    QString repaired;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = code[i];
        bool lone = false;
        if (c.isHighSurrogate()) {
            if (i + 1 < size && code[i + 1].isLowSurrogate())
                ++i;
            else
                lone = true;
        } else if (c.isLowSurrogate()) {
            lone = true;
        }
        if (lone) {
            if (repaired.isNull())
                repaired = code;
            repaired[i] = QChar::ReplacementCharacter;
        }
    }
    return repaired.isNull() ? code : repaired;
}

constexpr bool isWordStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

constexpr bool isWordUnit(char16_t c)
{
    return isWordStart(c) || (c >= u'0' && c <= u'9');
}

bool isHexUnit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'_';
}

// Code units of the decimal digit (\d with Unicode properties) beyond ASCII at p,
// or 0.
Q_NEVER_INLINE qsizetype digitBeyondAsciiAt(QStringView text, qsizetype p)
{
    const QChar c = text[p];
    if (!c.isHighSurrogate())
        return c.isDigit() ? 1 : 0;
    // A lone high surrogate stands for U+FFFD, as the expressions see it.
    if (p + 1 >= text.size() || !text[p + 1].isLowSurrogate())
        return 0;
    // Digits beyond the first plane are rare; the expression engine's own table
    // decides them, as it decides every digit on the expressions path.
    static const QRegularExpression digit(QStringLiteral("\\d"), QRegularExpression::UseUnicodePropertiesOption);
    return digit.match(text.sliced(p, 2), 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                   .hasMatch()
        ? 2
        : 0;
}

// Code units of the decimal digit (\d with Unicode properties) at p, or 0.
inline qsizetype digitAt(QStringView text, qsizetype p)
{
    if (p >= text.size())
        return 0;
    const char16_t c = text[p].unicode();
    if (c < 128)
        return c >= u'0' && c <= u'9' ? 1 : 0;
    return digitBeyondAsciiAt(text, p);
}

qsizetype digitsFrom(QStringView text, qsizetype p, bool underscores)
{
    for (;;) {
        if (const qsizetype digit = digitAt(text, p))
            p += digit;
        else if (underscores && p < text.size() && text[p] == u'_')
            ++p;
        else
            return p;
    }
}

// The end of the number the number expression matches at p, or -1: no letter,
// digit, "_" or "." before it; "0x" and hex digits, or digits with an optional
// fraction and exponent, each taken at its longest; no letter or "_" after it.
qsizetype numberEndAt(QStringView text, qsizetype p)
{
    const qsizetype size = text.size();
    if (p > 0) {
        const char16_t before = text[p - 1].unicode();
        if (isWordUnit(before) || before == u'.')
            return -1;
    }
    qsizetype q = p;
    if (text[p] == u'0' && p + 2 < size && text[p + 1] == u'x' && isHexUnit(text[p + 2].unicode())) {
        q = p + 2;
        while (q < size && isHexUnit(text[q].unicode()))
            ++q;
    } else {
        const qsizetype first = digitAt(text, p);
        if (!first)
            return -1;
        q = digitsFrom(text, p + first, true);
        if (q < size && text[q] == u'.' && digitAt(text, q + 1))
            q = digitsFrom(text, q + 1, false);
        if (q < size && (text[q] == u'e' || text[q] == u'E')) {
            qsizetype r = q + 1;
            if (r < size && (text[r] == u'+' || text[r] == u'-'))
                ++r;
            if (digitAt(text, r))
                q = digitsFrom(text, r, false);
        }
    }
    if (q < size && isWordStart(text[q].unicode()))
        return -1;
    return q;
}

bool matchesAt(QStringView text, qsizetype p, const QString &marker)
{
    // Markers are never empty; the first unit rules out almost every position.
    return p + marker.size() <= text.size() && text[p] == marker.front() && text.sliced(p, marker.size()) == marker;
}

// The end of the comment or string that starts at p, or p when no marker opens there.
qsizetype scannedTokenAt(QStringView text, const Grammar &grammar, qsizetype p, Kind &kind)
{
    const qsizetype size = text.size();
    for (const QString &marker : grammar.lineComments) {
        if (!matchesAt(text, p, marker))
            continue;
        kind = Kind::comment;
        const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), p);
        return lineFeed < 0 ? size : lineFeed;
    }
    for (const Grammar::BlockComment &comment : grammar.blockComments) {
        if (!matchesAt(text, p, comment.opener))
            continue;
        kind = Kind::comment;
        const qsizetype closer = text.indexOf(comment.closer, p + comment.opener.size());
        return closer < 0 ? size : closer + comment.closer.size();
    }
    for (const Grammar::StringDelimiter &string : grammar.strings) {
        if (!matchesAt(text, p, string.open))
            continue;
        kind = Kind::string;
        const bool singleCharacterCloser = string.close.size() == 1;
        const char16_t closerStart = string.close.front().unicode();
        qsizetype j = p + string.open.size();
        while (j < size) {
            const char16_t c = text[j].unicode();
            if (string.escapes && c == u'\\') {
                j += 2;
            } else if (c == closerStart && matchesAt(text, j, string.close)) {
                j += string.close.size();
                break;
            } else if (singleCharacterCloser && c == u'\n') {
                break;
            } else {
                ++j;
            }
        }
        return std::min(j, size);
    }
    return p;
}

// Whether c is white space as \s reads it with Unicode properties: a separator, or
// a horizontal or vertical space. None lies beyond the first plane.
constexpr bool isExpressionSpace(char16_t c)
{
    if (c < 128)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    switch (c) {
    case 0x85:
    case 0xa0:
    case 0x1680:
    case 0x180e:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200a;
    }
}

// Where the body of the JSON string opened at p stops, as the rules' possessive
// body reads it: at its closing quote, or without one at a backslash before a line
// feed or at the end of the code, or at the end. A backslash takes the unit after
// it (of a surrogate pair, the rest is a unit of the body as well).
qsizetype jsonBodyEnd(const char16_t *units, qsizetype size, qsizetype p)
{
    qsizetype q = p + 1;
    while (q < size) {
        const char16_t c = units[q];
        if (c == u'"')
            return q;
        if (c == u'\\') {
            if (q + 1 == size || units[q + 1] == u'\n')
                return q;
            q += 2;
        } else {
            ++q;
        }
    }
    return q;
}

// Hands add each string the JSON string rule matches, in order. A try that finds
// no closing quote goes on from where the body stopped, as (*SKIP) makes the
// expression do.
template<class Add>
void forEachJsonString(QStringView text, Add &&add)
{
    qsizetype p = 0;
    while ((p = text.indexOf(QLatin1Char('"'), p)) >= 0) {
        const qsizetype close = jsonBodyEnd(text.utf16(), text.size(), p);
        if (close == text.size() || text[close] != u'"') {
            p = close;
            continue;
        }
        add(Range{p, close + 1 - p});
        p = close + 1;
    }
}

// Hands add each key the JSON key rule's group matches, in order; bodyEnd(p) is
// jsonBodyEnd() of a quote at p, asked at growing p. A string with no colon after
// it lets the next try start at its closing quote, as (*SKIP) makes the expression
// do.
template<class BodyEnd, class Add>
void forEachJsonKey(QStringView text, BodyEnd &&bodyEnd, Add &&add)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype p = 0;
    while ((p = text.indexOf(QLatin1Char('"'), p)) >= 0) {
        const qsizetype close = bodyEnd(p);
        if (close == size || units[close] != u'"') {
            p = close;
            continue;
        }
        qsizetype q = close + 1;
        while (q < size && isExpressionSpace(units[q]))
            ++q;
        if (q < size && units[q] == u':') {
            add(Range{p, close + 1 - p});
            p = q + 1;
        } else {
            p = close;
        }
    }
}

// Hands each non-empty match of a rule's group in code to add, searched from after
// the last of the rule's afterLast text when it has one.
template<class Add>
void forEachRuleMatch(const QString &code, const Grammar::Rule &rule, Add &&add)
{
    qsizetype offset = 0;
    if (rule.afterLast) {
        const qsizetype last = code.lastIndexOf(*rule.afterLast);
        offset = last < 0 ? 0 : last + 1;
    }
    QRegularExpressionMatchIterator matches = rule.expression.globalMatch(code, offset);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart(rule.group);
        const qsizetype length = match.capturedLength(rule.group);
        if (start >= 0 && length > 0)
            add(Token{{start, length}, rule.kind});
    }
}

// The general path: every pass marks the units its tokens cover, and the words,
// numbers and rules are found by their expressions. It is the reference the
// scanner below must agree with.
class Tokenizer
{
public:
    Tokenizer(const QString &code, const GrammarEntry &entry)
        : m_code(code), m_text(code), m_entry(entry), m_grammar(entry.grammar), m_covered(std::size_t(code.size()), 0)
    {}

    QList<Token> run()
    {
        scanCommentsAndStrings();
        for (const Grammar::Rule &rule : m_entry.rules()) {
            const qsizetype pass = m_tokens.size();
            applyRule(rule);
            mergePass(pass);
        }
        qsizetype pass = m_tokens.size();
        applyWords();
        mergePass(pass);
        pass = m_tokens.size();
        applyNumbers();
        mergePass(pass);
        return m_tokens;
    }

private:
    // Every pass adds its tokens in order of their starts; merging them with the
    // earlier ones keeps all sorted.
    void mergePass(qsizetype passStart)
    {
        std::inplace_merge(m_tokens.begin(), m_tokens.begin() + passStart, m_tokens.end(),
                           [](const Token &a, const Token &b) { return a.range.location < b.range.location; });
    }

    // Nothing is covered yet, so every scanned token is kept.
    void scanCommentsAndStrings()
    {
        const qsizetype size = m_text.size();
        qsizetype p = 0;
        while (p < size) {
            const char16_t c = m_text[p].unicode();
            if (c >= 128 || !m_entry.markerStarts.test(c)) {
                ++p;
                continue;
            }
            Kind kind = Kind::comment;
            const qsizetype end = scannedTokenAt(m_text, m_grammar, p, kind);
            if (end > p) {
                cover({{p, end - p}, kind});
                p = end;
            } else {
                ++p;
            }
        }
    }

    void applyRule(const Grammar::Rule &rule)
    {
        forEachRuleMatch(m_code, rule, [this](const Token &token) { addUnlessCovered(token); });
    }

    void applyWords()
    {
        QRegularExpressionMatchIterator matches = wordExpression().globalMatch(m_code);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const Range range{match.capturedStart(0), match.capturedLength(0)};
            const QStringView word = m_text.sliced(range.location, range.length);
            if (m_entry.keywords.contains(word))
                addUnlessCovered({range, Kind::keyword});
            else if (m_grammar.types && word.front().unicode() >= u'A' && word.front().unicode() <= u'Z')
                addUnlessCovered({range, Kind::type});
        }
    }

    void applyNumbers()
    {
        QRegularExpressionMatchIterator matches = numberExpression().globalMatch(m_code);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            addUnlessCovered({{match.capturedStart(0), match.capturedLength(0)}, Kind::number});
        }
    }

    // Matches of one pass do not overlap, so each pass reads every covered flag at
    // most once.
    void addUnlessCovered(const Token &token)
    {
        const auto first = m_covered.begin() + token.range.location;
        if (std::find(first, first + token.range.length, 1) != first + token.range.length)
            return;
        cover(token);
    }

    void cover(const Token &token)
    {
        const auto first = m_covered.begin() + token.range.location;
        std::fill(first, first + token.range.length, 1);
        m_tokens.append(token);
    }

    const QString &m_code;
    const QStringView m_text;
    const GrammarEntry &m_entry;
    const Grammar &m_grammar;
    std::vector<quint8> m_covered;
    QList<Token> m_tokens;
};

bool hasClass(char16_t c, quint8 unitClass)
{
    return c < 128 && (asciiUnitClasses[c] & unitClass);
}

// The fast path: each pass scans the code units once, and a candidate is checked
// against the tokens of the earlier passes by a cursor into each, not by a flag
// per unit. A pass finds its candidates in order of their starts, none
// overlapping another, so the cursors only move forward. Comments and strings,
// and the rules that no scan of the units stands for, are found as on the general
// path, which also decides what a lone surrogate stands for.
class Scanner
{
public:
    Scanner(const QString &code, const GrammarEntry &entry)
        : m_code(code), m_text(code), m_units(reinterpret_cast<const char16_t *>(code.constData())), m_size(code.size()), m_entry(entry),
          m_grammar(entry.grammar)
    {}

    QList<Token> run()
    {
        if (m_entry.scansAtOnce)
            return scanAtOnce();
        if (m_entry.ruleScan == RuleScan::jsonStrings)
            return scanJson();
        scanCommentsAndStrings();
        if (m_entry.ruleScan == RuleScan::variables) {
            startPass();
            scanVariables();
        } else {
            for (const Grammar::Rule &rule : m_entry.rules()) {
                startPass();
                applyRule(rule);
            }
        }
        scanWordsAndNumbers();
        return merged();
    }

private:
    // The tokens found so far are the earlier passes'; the cursors start over at
    // each one's first token.
    void startPass()
    {
        m_passStarts.append(m_found.size());
        m_cursors.clear();
        for (qsizetype i = 0; i + 1 < m_passStarts.size(); ++i)
            m_cursors.append(m_passStarts[i]);
    }

    // Whether [start, end) overlaps a token of an earlier pass. start is at or after
    // the start of the pass's previous candidate.
    bool covered(qsizetype start, qsizetype end)
    {
        for (qsizetype i = 0; i < m_cursors.size(); ++i) {
            const qsizetype passEnd = m_passStarts[i + 1];
            qsizetype &cursor = m_cursors[i];
            while (cursor < passEnd && m_found[cursor].range.end() <= start)
                ++cursor;
            if (cursor < passEnd && m_found[cursor].range.location < end)
                return true;
        }
        return false;
    }

    void addUnlessCovered(const Token &token)
    {
        if (!covered(token.range.location, token.range.end()))
            m_found.append(token);
    }

    // The passes' tokens, each pass sorted, merged by their starts.
    QList<Token> merged() const
    {
        QList<Token> tokens;
        tokens.reserve(m_found.size());
        QVarLengthArray<qsizetype, 8> heads(m_passStarts.begin(), m_passStarts.end());
        QVarLengthArray<qsizetype, 8> ends(m_passStarts.begin() + 1, m_passStarts.end());
        ends.append(m_found.size());
        for (qsizetype count = 0; count < m_found.size(); ++count) {
            qsizetype best = -1;
            for (qsizetype i = 0; i < heads.size(); ++i) {
                if (heads[i] < ends[i]
                    && (best < 0 || m_found[heads[i]].range.location < m_found[heads[best]].range.location))
                    best = i;
            }
            tokens.append(m_found[heads[best]++]);
        }
        return tokens;
    }

    // Nothing is covered yet, so every scanned token is kept.
    void scanCommentsAndStrings()
    {
        m_passStarts.append(0);
        if (m_entry.markerStarts.none())
            return;
        qsizetype p = 0;
        while (p < m_size) {
            const char16_t c = m_units[p];
            if (c >= 128 || !(m_entry.unitClasses[c] & markerStartClass)) {
                ++p;
                continue;
            }
            Kind kind = Kind::comment;
            const qsizetype end = scannedTokenAt(m_text, m_grammar, p, kind);
            if (end > p) {
                m_found.append({{p, end - p}, kind});
                p = end;
            } else {
                ++p;
            }
        }
    }

    // A rule's group lies inside its match, and matches follow each other, so its
    // ranges come in order as the cursors need them.
    void applyRule(const Grammar::Rule &rule)
    {
        if (!m_repaired)
            m_repaired = withoutLoneSurrogates(m_code);
        forEachRuleMatch(*m_repaired, rule, [this](const Token &token) { addUnlessCovered(token); });
    }

    // Finds what the variables rule matches: "$", an optional "{", a word, and an
    // optional "}".
    void scanVariables()
    {
        qsizetype p = 0;
        while (p < m_size) {
            const qsizetype end = m_units[p] == u'$' ? variableEndAt(p) : p;
            if (end == p) {
                ++p;
                continue;
            }
            addUnlessCovered({{p, end - p}, Kind::key});
            p = end;
        }
    }

    // The end of the variable the variables rule matches at the "$" at p, or p.
    qsizetype variableEndAt(qsizetype p) const
    {
        qsizetype word = p + 1;
        if (word + 1 < m_size && m_units[word] == u'{' && hasClass(m_units[word + 1], wordStartClass))
            ++word;
        if (word >= m_size || !hasClass(m_units[word], wordStartClass))
            return p;
        qsizetype end = word + 1;
        while (end < m_size && hasClass(m_units[end], wordUnitClass))
            ++end;
        if (end < m_size && m_units[end] == u'}')
            ++end;
        return end;
    }

    // Whether the word [start, end) is a keyword, or a type in a grammar with types;
    // words are ASCII.
    std::optional<Kind> wordKind(qsizetype start, qsizetype end) const
    {
        const QStringView word(m_units + start, end - start);
        if (m_entry.keywords.contains(word))
            return Kind::keyword;
        if (m_grammar.types && word.front().unicode() >= u'A' && word.front().unicode() <= u'Z')
            return Kind::type;
        return std::nullopt;
    }

    // The run of word units from p: where its word starts (past its digits) and its
    // end. A word is a start unit and the word units after it, as the word expression
    // matches; a run of digits alone has none (its start is its end).
    std::pair<qsizetype, qsizetype> runAt(qsizetype p) const
    {
        qsizetype word = p;
        while (word < m_size && hasClass(m_units[word], digitClass))
            ++word;
        qsizetype end = word;
        while (end < m_size && hasClass(m_units[end], wordUnitClass))
            ++end;
        return {word, end};
    }

    // Tries the number expression at p, past the numbers found before: at an ASCII
    // digit or any unit beyond ASCII with no word unit before it (which the number
    // needs), so of a run of word units at its first unit only.
    void tryNumber(qsizetype p)
    {
        if (p < m_numbersFrom)
            return;
        const qsizetype end = numberEndAt(m_text, p);
        if (end > p) {
            m_numbers.append({p, end - p});
            m_numbersFrom = end;
        }
    }

    // The numbers, tried once the words are in.
    void addNumbers()
    {
        startPass();
        for (const Range &number : m_numbers)
            addUnlessCovered({number, Kind::number});
    }

    // A unit beyond ASCII starts no word, comment or string, only perhaps a number:
    // tries that and steps past it.
    bool steppedPastNonAscii(qsizetype &p)
    {
        if (m_units[p] < 128)
            return false;
        tryNumber(p);
        ++p;
        return true;
    }

    // Finds what the word and number expressions match, in one scan and two passes.
    void scanWordsAndNumbers()
    {
        startPass();
        qsizetype p = 0;
        scanWordsUpTo(p, m_size, true);
        addNumbers();
    }

    // The words and numbers from p up to limit; where checksCover, a word that a
    // token of an earlier pass covers is left out.
    void scanWordsUpTo(qsizetype &p, qsizetype limit, bool checksCover)
    {
        while (p < limit) {
            if (steppedPastNonAscii(p))
                continue;
            const quint8 unitClass = asciiUnitClasses[m_units[p]];
            if (!(unitClass & wordUnitClass)) {
                ++p;
                continue;
            }
            if (unitClass & digitClass)
                tryNumber(p);
            const auto [word, end] = runAt(p);
            if (word < end && (!checksCover || !covered(word, end))) {
                if (const std::optional<Kind> kind = wordKind(word, end))
                    m_found.append({{word, end - word}, *kind});
            }
            p = end;
        }
    }

    // Whether no run of word units or number goes on past a comment or string that
    // ends at end: then the words and numbers scans, which find nothing in it but
    // what it covers, start afresh there.
    bool endsEveryRun(qsizetype end) const
    {
        const auto numberUnit = [](char16_t c) { return c >= 128 || (asciiUnitClasses[c] & numberUnitClass); };
        return end >= m_size || !numberUnit(m_units[end - 1]) || !numberUnit(m_units[end]);
    }

    // For a grammar that scans at once: comments and strings, variables, words and
    // numbers in one scan. No comment or string starts inside a variable or word,
    // and no variable inside a word, so a variable is covered exactly when it
    // starts inside the last comment or string, and a word when it starts inside
    // that or the last variable. The scan steps over a variable, which holds no
    // number or start of another token, and over a comment or string that no word
    // or number runs out of (a number found before it keeps where the next may
    // start).
    QList<Token> scanAtOnce()
    {
        // The comments, strings, variables and words come in order, none covering
        // another.
        qsizetype commentsEnd = 0; // of the last comment or string
        qsizetype coveredEnd = 0;  // of the last comment, string or variable
        qsizetype p = 0;
        while (p < m_size) {
            if (steppedPastNonAscii(p))
                continue;
            const char16_t c = m_units[p];
            const quint8 unitClass = m_entry.unitClasses[c];
            if (!(unitClass & wordUnitClass)) {
                if ((unitClass & markerStartClass) && p >= commentsEnd) {
                    Kind kind = Kind::comment;
                    const qsizetype end = scannedTokenAt(m_text, m_grammar, p, kind);
                    if (end > p) {
                        m_found.append({{p, end - p}, kind});
                        commentsEnd = end;
                        coveredEnd = end;
                        if (endsEveryRun(end)) {
                            p = end;
                            continue;
                        }
                    }
                } else if (unitClass & variableStartClass) {
                    const qsizetype end = variableEndAt(p);
                    if (end > p) {
                        if (p >= commentsEnd) {
                            m_found.append({{p, end - p}, Kind::key});
                            coveredEnd = end;
                        }
                        p = end;
                        continue;
                    }
                }
                ++p;
                continue;
            }
            if (unitClass & digitClass)
                tryNumber(p);
            const auto [word, end] = runAt(p);
            if (word < end && word >= coveredEnd) {
                if (const std::optional<Kind> kind = wordKind(word, end))
                    m_found.append({{word, end - word}, *kind});
            }
            p = end;
        }
        return withNumbers();
    }

    // The key rule's and the string rule's passes of the JSON grammars. A key's try
    // from where a string of the string rule starts ends at that string's closing
    // quote.
    void scanJsonKeysAndStrings()
    {
        QVarLengthArray<Range, 32> strings;
        forEachJsonString(m_text, [&strings](const Range &string) { strings.append(string); });
        qsizetype next = 0;
        const auto bodyEnd = [this, &strings, &next](qsizetype p) {
            while (next < strings.size() && strings[next].location < p)
                ++next;
            if (next < strings.size() && strings[next].location == p)
                return strings[next].end() - 1;
            return jsonBodyEnd(m_units, m_size, p);
        };
        startPass();
        forEachJsonKey(m_text, bodyEnd, [this](const Range &key) { addUnlessCovered({key, Kind::key}); });
        startPass();
        for (const Range &string : strings)
            addUnlessCovered({string, Kind::string});
    }

    // For the JSON grammars: the comments, keys and strings, then the words and
    // numbers between them. Those start at "/" or a quote and end at a quote, before
    // a line feed or at the end, so no word or number runs into or out of one, and
    // one found inside one would be covered.
    QList<Token> scanJson()
    {
        scanCommentsAndStrings();
        scanJsonKeysAndStrings();
        const QList<Token> covering = merged();
        m_found.clear();
        qsizetype p = 0;
        for (qsizetype next = 0; next <= covering.size(); ++next) {
            scanWordsUpTo(p, next < covering.size() ? covering[next].range.location : m_size, false);
            if (next < covering.size()) {
                m_found.append(covering[next]);
                p = covering[next].range.end();
            }
        }
        return withNumbers();
    }

    // The tokens found, which come in order, none covering another, merged with the
    // numbers that none of them covers.
    QList<Token> withNumbers() const
    {
        // Written through a pointer: an append to a list is a call.
        QList<Token> tokens(m_found.size() + m_numbers.size());
        Token *const first = tokens.data();
        Token *out = first;
        qsizetype next = 0; // the first found token not yet in tokens
        for (const Range &number : m_numbers) {
            while (next < m_found.size() && m_found[next].range.end() <= number.location)
                *out++ = m_found[next++];
            if (next == m_found.size() || m_found[next].range.location >= number.end())
                *out++ = {number, Kind::number};
        }
        out = std::copy(m_found.begin() + next, m_found.end(), out);
        tokens.resize(out - first);
        return tokens;
    }

    const QString &m_code;
    const QStringView m_text;
    const char16_t *const m_units;
    const qsizetype m_size;
    const GrammarEntry &m_entry;
    const Grammar &m_grammar;
    std::optional<QString> m_repaired; // the code as the rules' expressions read it
    QVarLengthArray<Token, 64> m_found; // by pass, each pass's in order
    QVarLengthArray<qsizetype, 8> m_passStarts;
    QVarLengthArray<qsizetype, 8> m_cursors; // into each earlier pass
    QVarLengthArray<Range, 32> m_numbers;      // found, not yet checked
    qsizetype m_numbersFrom = 0;               // where the number expression tries next
};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

const GrammarEntry *grammarEntry(QStringView word)
{
    qsizetype start = 0;
    qsizetype end = word.size();
    while (start < end && isBlank(word[start]))
        ++start;
    while (end > start && isBlank(word[end - 1]))
        --end;
    word = word.sliced(start, end - start);
    // Every fence word is short ASCII. An ASCII word is lower-cased unit by unit;
    // any other goes through full lower-casing, which can map it onto ASCII.
    char16_t lowered[16];
    QString unicodeLowered;
    QStringView key;
    if (word.size() <= qsizetype(std::size(lowered))
        && std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 128; })) {
        for (qsizetype i = 0; i < word.size(); ++i) {
            const char16_t c = word[i].unicode();
            lowered[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
        key = QStringView(lowered, word.size());
    } else {
        unicodeLowered = word.toString().toLower();
        key = unicodeLowered;
    }
    return findGrammarEntry(key);
}

std::optional<Grammar> grammar(const QString &word)
{
    const GrammarEntry *entry = grammarEntry(word);
    if (!entry)
        return std::nullopt;
    Grammar grammar = entry->grammar;
    grammar.keywords = keywordSet(entry->keywordList);
    grammar.rules = entry->rules();
    return grammar;
}

QList<Token> tokens(const QString &code, const GrammarEntry &entry, WordScan scan)
{
    if (scan == WordScan::units)
        return Scanner(code, entry).run();
    const QString text = withoutLoneSurrogates(code);
    return Tokenizer(text, entry).run();
}

QList<Token> tokens(const QString &code, const std::optional<QString> &language)
{
    if (!language || code.isEmpty())
        return {};
    const QStringView word = CodeLanguage::firstInfoWordView(*language);
    if (word.isEmpty())
        return {};
    const GrammarEntry *entry = grammarEntry(word);
    if (!entry)
        return {};
    return tokens(code, *entry, WordScan::units);
}

std::ostream &operator<<(std::ostream &out, Kind kind)
{
    switch (kind) {
    case Kind::keyword: return out << "keyword";
    case Kind::string: return out << "string";
    case Kind::comment: return out << "comment";
    case Kind::number: return out << "number";
    case Kind::type: return out << "type";
    case Kind::key: return out << "key";
    }
    return out << "kind " << int(kind);
}

std::ostream &operator<<(std::ostream &out, const Range &range)
{
    return out << '[' << range.location << ", " << range.end() << ')';
}

std::ostream &operator<<(std::ostream &out, const Token &token)
{
    return out << token.kind << ' ' << token.range;
}

} // namespace Tarvel::CodeHighlighter
