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

class Tokenizer
{
public:
    Tokenizer(const QString &code, const Grammar &grammar)
        : m_code(code), m_text(code), m_grammar(grammar), m_covered(std::size_t(code.size()), false)
    {}

    QList<Token> run()
    {
        scanCommentsAndStrings();
        for (const Grammar::Rule &rule : m_grammar.rules)
            applyRule(rule);
        applyWords();
        applyNumbers();
        std::sort(m_tokens.begin(), m_tokens.end(),
                  [](const Token &a, const Token &b) { return a.range.location < b.range.location; });
        return m_tokens;
    }

private:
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

    void scanCommentsAndStrings()
    {
        QList<Token> scanned;
        qsizetype p = 0;
        while (p < m_text.size()) {
            Kind kind = Kind::comment;
            const qsizetype end = scannedTokenAt(p, kind);
            if (end > p) {
                scanned.append({{p, end - p}, kind});
                p = end;
            } else {
                ++p;
            }
        }
        for (const Token &token : scanned)
            cover(token);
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

    void applyWords()
    {
        QString lowered;
        QRegularExpressionMatchIterator matches = wordExpression().globalMatch(m_code);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const Range range{match.capturedStart(0), match.capturedLength(0)};
            const QStringView word = m_text.sliced(range.location, range.length);
            // The word is ASCII, so lower-casing it code unit by code unit is exact;
            // the raw-data string looks the word up without copying it.
            const QString *key = nullptr;
            const QString raw = QString::fromRawData(word.data(), word.size());
            if (m_grammar.caseInsensitiveKeywords) {
                lowered.resize(word.size());
                for (qsizetype i = 0; i < word.size(); ++i)
                    lowered[i] = word[i].toLower();
                key = &lowered;
            } else {
                key = &raw;
            }
            if (m_grammar.keywords.contains(*key))
                addUnlessCovered({range, Kind::keyword});
            else if (m_grammar.types && word.front().isUpper())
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

    // Matches of one expression do not overlap, so each pass reads every covered
    // flag at most once.
    void addUnlessCovered(const Token &token)
    {
        const auto first = m_covered.begin() + token.range.location;
        if (std::find(first, first + token.range.length, true) != first + token.range.length)
            return;
        cover(token);
    }

    void cover(const Token &token)
    {
        const auto first = m_covered.begin() + token.range.location;
        std::fill(first, first + token.range.length, true);
        m_tokens.append(token);
    }

    const QString &m_code;
    const QStringView m_text;
    const Grammar &m_grammar;
    std::vector<bool> m_covered;
    QList<Token> m_tokens;
};

} // namespace

std::optional<Grammar> grammar(const QString &word)
{
    qsizetype start = 0;
    qsizetype end = word.size();
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && isBlank(word[start]))
        ++start;
    while (end > start && isBlank(word[end - 1]))
        --end;
    const QString key = word.mid(start, end - start).toLower();
    for (const GrammarEntry &entry : grammarTable()) {
        if (entry.word == key)
            return entry.grammar;
    }
    return std::nullopt;
}

QList<Token> tokens(const QString &code, const std::optional<QString> &language)
{
    if (!language || code.isEmpty())
        return {};
    const std::optional<QString> word = CodeLanguage::firstInfoWord(language);
    if (!word)
        return {};
    const std::optional<Grammar> chosen = grammar(*word);
    if (!chosen)
        return {};
    const QString text = withoutLoneSurrogates(code);
    return Tokenizer(text, *chosen).run();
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
