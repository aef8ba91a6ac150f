#include "Preview/Highlighting/CodeHighlighter.h"

#include "Preview/Highlighting/CodeGrammars_p.h"
#include "Preview/Highlighting/CodeLanguage.h"

#include <QRegularExpressionMatchIterator>

#include <algorithm>
#include <vector>

namespace Tarvel::CodeHighlighter {

namespace {

// The expressions refuse invalid UTF-16; a lone surrogate becomes U+FFFD, which
// keeps every offset.
QString withoutLoneSurrogates(const QString &code)
{
    QString repaired;
    const qsizetype size = code.size();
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

bool isWordStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isWordUnit(char16_t c)
{
    return isWordStart(c) || (c >= u'0' && c <= u'9');
}

bool isHexUnit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'_';
}

// Code units of the decimal digit (\d with Unicode properties) at p, or 0.
qsizetype digitAt(QStringView text, qsizetype p)
{
    if (p >= text.size())
        return 0;
    const QChar c = text[p];
    if (c.unicode() < 128)
        return c.unicode() >= u'0' && c.unicode() <= u'9' ? 1 : 0;
    if (!c.isHighSurrogate())
        return c.isDigit() ? 1 : 0;
    if (p + 1 >= text.size())
        return 0;
    // Digits beyond the first plane are rare; the expression engine's own table
    // decides them, as it decides every digit on the expressions path.
    static const QRegularExpression digit(QStringLiteral("\\d"), QRegularExpression::UseUnicodePropertiesOption);
    return digit.match(text.sliced(p, 2), 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                   .hasMatch()
        ? 2
        : 0;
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

class Tokenizer
{
public:
    Tokenizer(const QString &code, const GrammarEntry &entry, WordScan scan)
        : m_code(code), m_text(code), m_entry(entry), m_grammar(entry.grammar), m_scan(scan),
          m_covered(std::size_t(code.size()), 0)
    {}

    QList<Token> run()
    {
        scanCommentsAndStrings();
        if (m_entry.variables && m_scan == WordScan::units) {
            const qsizetype pass = m_tokens.size();
            scanVariables();
            mergePass(pass);
        } else {
            for (const Grammar::Rule &rule : m_entry.rules()) {
                const qsizetype pass = m_tokens.size();
                applyRule(rule);
                mergePass(pass);
            }
        }
        qsizetype pass = m_tokens.size();
        m_scan == WordScan::units ? scanWords() : applyWords();
        mergePass(pass);
        pass = m_tokens.size();
        m_scan == WordScan::units ? scanNumbers() : applyNumbers();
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

    bool matchesAt(qsizetype p, const QString &marker) const
    {
        // Markers are never empty; the first unit rules out almost every position.
        return p + marker.size() <= m_text.size() && m_text[p] == marker.front()
            && m_text.sliced(p, marker.size()) == marker;
    }

    // The end of a token that starts at p, or p when no marker opens there.
    qsizetype scannedTokenAt(qsizetype p, Kind &kind) const
    {
        const qsizetype size = m_text.size();
        for (const QString &marker : m_grammar.lineComments) {
            if (!matchesAt(p, marker))
                continue;
            kind = Kind::comment;
            const qsizetype lineFeed = m_text.indexOf(QLatin1Char('\n'), p);
            return lineFeed < 0 ? size : lineFeed;
        }
        for (const Grammar::BlockComment &comment : m_grammar.blockComments) {
            if (!matchesAt(p, comment.opener))
                continue;
            kind = Kind::comment;
            const qsizetype closer = m_text.indexOf(comment.closer, p + comment.opener.size());
            return closer < 0 ? size : closer + comment.closer.size();
        }
        for (const Grammar::StringDelimiter &string : m_grammar.strings) {
            if (!matchesAt(p, string.open))
                continue;
            kind = Kind::string;
            const bool singleCharacterCloser = string.close.size() == 1;
            qsizetype j = p + string.open.size();
            while (j < size) {
                if (string.escapes && m_text[j] == QLatin1Char('\\')) {
                    j += 2;
                } else if (matchesAt(j, string.close)) {
                    j += string.close.size();
                    break;
                } else if (singleCharacterCloser && m_text[j] == QLatin1Char('\n')) {
                    break;
                } else {
                    ++j;
                }
            }
            return std::min(j, size);
        }
        return p;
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
            const qsizetype end = scannedTokenAt(p, kind);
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
        qsizetype offset = 0;
        if (rule.afterLast) {
            const qsizetype last = m_text.lastIndexOf(*rule.afterLast);
            offset = last < 0 ? 0 : last + 1;
        }
        QRegularExpressionMatchIterator matches = rule.expression.globalMatch(m_code, offset);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const qsizetype start = match.capturedStart(rule.group);
            const qsizetype length = match.capturedLength(rule.group);
            if (start < 0 || length <= 0)
                continue;
            addUnlessCovered({{start, length}, rule.kind});
        }
    }

    // Finds what the variables rule matches: "$", an optional "{", a word, and an
    // optional "}".
    void scanVariables()
    {
        const qsizetype size = m_text.size();
        qsizetype p = 0;
        while (p < size) {
            if (m_text[p] != u'$') {
                ++p;
                continue;
            }
            qsizetype word = p + 1;
            if (word + 1 < size && m_text[word] == u'{' && isWordStart(m_text[word + 1].unicode()))
                ++word;
            if (word >= size || !isWordStart(m_text[word].unicode())) {
                ++p;
                continue;
            }
            qsizetype end = word + 1;
            while (end < size && isWordUnit(m_text[end].unicode()))
                ++end;
            if (end < size && m_text[end] == u'}')
                ++end;
            addUnlessCovered({{p, end - p}, Kind::key});
            p = end;
        }
    }

    // A keyword, or a type in a grammar with types; words are ASCII.
    void addWord(const Range &range)
    {
        const QStringView word = m_text.sliced(range.location, range.length);
        if (m_entry.keywords.contains(word))
            addUnlessCovered({range, Kind::keyword});
        else if (m_grammar.types && word.front().unicode() >= u'A' && word.front().unicode() <= u'Z')
            addUnlessCovered({range, Kind::type});
    }

    // Finds what the word expression matches: a start unit, then word units.
    void scanWords()
    {
        const qsizetype size = m_text.size();
        qsizetype p = 0;
        while (p < size) {
            if (!isWordStart(m_text[p].unicode())) {
                ++p;
                continue;
            }
            qsizetype end = p + 1;
            while (end < size && isWordUnit(m_text[end].unicode()))
                ++end;
            addWord({p, end - p});
            p = end;
        }
    }

    void applyWords()
    {
        QRegularExpressionMatchIterator matches = wordExpression().globalMatch(m_code);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            addWord({match.capturedStart(0), match.capturedLength(0)});
        }
    }

    // Finds what the number expression matches, trying each start in turn as the
    // expression does.
    void scanNumbers()
    {
        const qsizetype size = m_text.size();
        qsizetype p = 0;
        while (p < size) {
            const char16_t c = m_text[p].unicode();
            if (c < 128 && (c < u'0' || c > u'9')) {
                ++p;
                continue;
            }
            const qsizetype end = numberEndAt(m_text, p);
            if (end > p) {
                addUnlessCovered({{p, end - p}, Kind::number});
                p = end;
            } else {
                ++p;
            }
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
    const WordScan m_scan;
    std::vector<quint8> m_covered;
    QList<Token> m_tokens;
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
    for (const GrammarEntry &entry : grammarTable()) {
        if (entry.word == key)
            return &entry;
    }
    return nullptr;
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
    const QString text = withoutLoneSurrogates(code);
    return Tokenizer(text, entry, scan).run();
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
