/*
 * Describes how to colour the code of many languages and finds the description for a language
 * word. The table is built once, on the first call of grammarTable() or findGrammarEntry(), and is
 * shared and unchanged from then on. Building it makes the keyword tables and character classes at
 * once, but stores the regular expression rules as functions, whose patterns are compiled when
 * such a function is first called. Lookups go through a small hash index over the table. The word
 * and number expressions at the end are likewise compiled on first use.
 */
#include "Preview/Highlighting/CodeGrammars_p.h"

#include <algorithm>
#include <initializer_list>

namespace Tarvel::CodeHighlighter {

namespace {

using StringDelimiter = Grammar::StringDelimiter;

// The words of a keyword list: ASCII, separated by spaces.
template<typename Visit>
void forEachWord(const char *words, Visit visit)
{
    // The visitor gets views into words rather than copies, so whatever keeps them needs words to
    // stay alive.
    const QLatin1StringView list(words);
    for (qsizetype start = 0; start < list.size();) {
        qsizetype end = list.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = list.size();
        // Two spaces in a row give an empty stretch, which is skipped; the visitors may therefore
        // call front() on a word.
        if (end > start)
            visit(list.sliced(start, end - start));
        start = end + 1;
    }
}

// A grammar without its keywords and rules, which are made only when needed, and
// its keyword list.
struct Language
{
    Grammar grammar;
    const char *keywords = "";
};

QRegularExpression compiled(const QString &pattern, QRegularExpression::PatternOptions options)
{
    // \d, \s and \b keep their Unicode meaning.
    QRegularExpression expression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    // Compiles the pattern now instead of at some later match, so the cost falls on the first call
    // of the function that holds the expression.
    expression.optimize();
    return expression;
}

// Multiline matching lets ^ and $ work at each line of a block, which the YAML keys need. Group 0
// is the whole match, 1 the first capture.
Grammar::Rule rule(const char *pattern, int group, Kind kind, std::optional<QChar> afterLast = {})
{
    return {compiled(QString::fromLatin1(pattern), QRegularExpression::MultilineOption), group, kind, afterLast};
}

StringDelimiter delimiter(const char *text, bool escapes)
{
    return {QString::fromLatin1(text), QString::fromLatin1(text), escapes};
}

// Rows 1 to 7: C-like comments, case-sensitive keywords, capitalised types.
Language cLike(QList<StringDelimiter> strings, const char *keywords)
{
    Language language{{}, keywords};
    language.grammar.lineComments = {QStringLiteral("//")};
    language.grammar.blockComments = {{QStringLiteral("/*"), QStringLiteral("*/")}};
    language.grammar.strings = std::move(strings);
    language.grammar.types = true;
    return language;
}

Language hashCommented(QList<StringDelimiter> strings, const char *keywords)
{
    Language language{{}, keywords};
    language.grammar.lineComments = {QStringLiteral("#")};
    language.grammar.strings = std::move(strings);
    return language;
}

// The table copies this list, so it must first be asked for after the globals of this unit are
// initialised.
const QList<StringDelimiter> quotesWithEscapes = {delimiter("\"", true), delimiter("'", true)};

using Rules = const QList<Grammar::Rule> &(*)();

const QList<Grammar::Rule> &shellRules()
{
    // The closing brace is optional, so ${name:-x} matches as far as ${name. A name cannot start
    // with a digit, so $1 does not match.
    static const QList<Grammar::Rule> rules = {rule(R"(\$\{?[A-Za-z_][A-Za-z0-9_]*\}?)", 0, Kind::key)};
    return rules;
}

const QList<Grammar::Rule> &yamlRules()
{
    static const QList<Grammar::Rule> rules = {rule(R"(^[ \t-]*([A-Za-z0-9_.\-/]+)\s*:(?=\s|$))", 1, Kind::key)};
    return rules;
}

// A string body is possessive: it can be followed by its closing quote only at its
// longest, so giving characters back never finds a match, and a deep backtracking
// stack made long strings fail to match at all. (*SKIP) restarts a failed attempt
// at the body's end: every quote inside the body is escaped, and an attempt from
// one of them scans on to the same end and fails the same way, so skipping them
// keeps the matches and makes the scan linear.
const QList<Grammar::Rule> &jsonRules()
{
    // Both patterns match a key's string, but the first also asks for the colon. The re delimiter
    // of the raw strings is needed because the patterns contain a parenthesis followed by a quote,
    // which would end a plain raw string.
    static const QList<Grammar::Rule> rules = {rule(R"re(("(?:[^"\\]|\\.)*+(*SKIP)")\s*:)re", 1, Kind::key),
                                               rule(R"re("(?:[^"\\]|\\.)*+(*SKIP)")re", 0, Kind::string)};
    return rules;
}

const QList<Grammar::Rule> &markupRules()
{
    // An attribute needs white space before it and an equals sign after it, so one without a value
    // is not matched. Quoted values know no escapes and may span lines, as the negated classes
    // match line breaks too.
    static const QList<Grammar::Rule> rules = {rule(R"(</?([A-Za-z][A-Za-z0-9:\-]*))", 1, Kind::keyword),
                                               rule(R"(\s([A-Za-z_:][A-Za-z0-9_:.\-]*)\s*=)", 1, Kind::key),
                                               rule(R"("[^"]*"|'[^']*')", 0, Kind::string)};
    return rules;
}

// A property is a name and a colon with no "{" anywhere after it. Matching after
// the last "{" replaces the look-ahead (?![^{]*\{), and the look-behind starts a
// match only where a name starts (a start inside a name finds the same colon or
// none); both keep the matches and make the scan linear.
const QList<Grammar::Rule> &cssRules()
{
    // In a:hover{color:#fff} the last brace comes after a:, so color is the key. The colour
    // pattern takes 3 to 8 hex digits: #ff is too short, and nine digits fail at the word
    // boundary.
    static const QList<Grammar::Rule> rules = {
        rule(R"((?<![A-Za-z\-])([A-Za-z\-]+)\s*:)", 1, Kind::key, QLatin1Char('{')),
        rule(R"(#[0-9A-Fa-f]{3,8}\b)", 0, Kind::number)};
    return rules;
}

QList<GrammarEntry> buildTable()
{
    QList<GrammarEntry> table;
    // The entry is built once for the whole group and then copied with another word set, so the
    // aliases share one description. The grammar is copied as it stands at the call, so later
    // changes to language do not reach entries already added.
    auto add = [&table](std::initializer_list<const char *> words, const Language &language, Rules rules = noRules,
                        RuleScan ruleScan = RuleScan::expressions) {
        GrammarEntry entry = makeGrammarEntry({}, language.grammar, language.keywords, rules, ruleScan);
        for (const char *word : words) {
            entry.word = QString::fromLatin1(word);
            table.append(entry);
        }
    };

    // The triple quote stands ahead of the single one that is its prefix; a reader that takes the
    // first match would otherwise see an empty string and then an opening quote.
    add({"swift"},
        cLike({delimiter("\"\"\"", true), delimiter("\"", true), delimiter("'", true)},
              "actor any as associatedtype async await break case catch class continue default defer deinit do "
              "else enum extension fallthrough false fileprivate final for func guard if import in init inout "
              "internal is lazy let mutating nil nonisolated open operator override private protocol public "
              "repeat rethrows return self Self some static struct subscript super switch throw throws true try "
              "typealias var weak where while"));
    add({"kotlin", "kt", "kts"},
        cLike({delimiter("\"\"\"", false), delimiter("\"", true), delimiter("'", true)},
              "as break by class companion const continue data do else enum false for fun if import in "
              "interface internal is lateinit null object open override package private protected public "
              "return sealed super suspend this throw true try typealias val var when while"));
    add({"java", "groovy", "scala"},
        cLike(quotesWithEscapes,
              "abstract boolean break byte case catch char class continue default do double else enum extends "
              "false final finally float for if implements import instanceof int interface long new null "
              "package private protected public return short static super switch synchronized this throw "
              "throws true try var void volatile while"));
    add({"javascript", "js", "jsx", "typescript", "ts", "tsx", "mjs"},
        cLike({delimiter("`", true), delimiter("\"", true), delimiter("'", true)},
              "async await break case catch class const continue debugger default delete do else enum export "
              "extends false finally for from function if implements import in instanceof interface let new "
              "null of private protected public readonly return static super switch this throw true try type "
              "typeof undefined var void while yield"));
    add({"go", "golang"},
        cLike({delimiter("`", false), delimiter("\"", true), delimiter("'", true)},
              "break case chan const continue default defer else fallthrough false for func go goto if import "
              "interface map nil package range return select struct switch true type var"));
    add({"rust", "rs"},
        cLike(quotesWithEscapes,
              "as async await break const continue crate else enum extern false fn for if impl in let loop "
              "match mod move mut pub ref return self Self static struct super trait true type unsafe use "
              "where while"));
    add({"c", "h", "cpp", "c++", "cc", "hpp", "objc", "cs", "csharp", "c#"},
        cLike(quotesWithEscapes,
              "auto bool break case catch char class const continue default delete do double else enum extern "
              "false float for goto if inline int long namespace new nullptr private protected public return "
              "short signed sizeof static struct switch template this throw true try typedef typename union "
              "unsigned using virtual void volatile while var string null using"));

    Language python = hashCommented({delimiter("\"\"\"", true), delimiter("'''", true), delimiter("\"", true),
                                    delimiter("'", true)},
                                   "False None True and as assert async await break class continue def del "
                                   "elif else except finally for from global if import in is lambda nonlocal "
                                   "not or pass raise return try while with yield self");
    // hashCommented() leaves types off, unlike cLike(), so languages with capitalised types switch
    // it on themselves.
    python.grammar.types = true;
    add({"python", "py"}, python);

    Language ruby = hashCommented(quotesWithEscapes,
                                 "alias and begin break case class def defined do else elsif end ensure false "
                                 "for if in module next nil not or redo rescue retry return self super then "
                                 "true undef unless until when while yield");
    ruby.grammar.types = true;
    add({"ruby", "rb"}, ruby);

    const Language shell = hashCommented(quotesWithEscapes,
                                  "if then else elif fi for in do done while until case esac function return "
                                  "export local echo exit set unset source");
    // The variables scan gives the dollar sign its own character class in makeGrammarEntry(), and
    // so this group can be scanned at once in spite of having a rule.
    add({"shell", "sh", "bash", "zsh", "console", "shellscript"}, shell, shellRules, RuleScan::variables);

    // Keywords are compared with their case here, so a lower-case "from" is not one.
    add({"dockerfile", "docker"},
        hashCommented(quotesWithEscapes, "FROM RUN CMD LABEL EXPOSE ENV ADD COPY ENTRYPOINT VOLUME USER WORKDIR "
                                         "ARG ONBUILD STOPSIGNAL HEALTHCHECK SHELL AS"));

    Language sql;
    sql.grammar.lineComments = {QStringLiteral("--")};
    sql.grammar.blockComments = {{QStringLiteral("/*"), QStringLiteral("*/")}};
    // A backslash is an ordinary character in a standard SQL string, hence no escapes.
    sql.grammar.strings = {delimiter("'", false)};
    sql.keywords = "select from where and or not insert into values update set delete create table "
                   "alter drop index primary key foreign references join left right inner outer on as "
                   "group by order having limit offset distinct null is in like between case when "
                   "then else end union all exists default unique view returning with";
    // The words above must be in lower case, because a lookup lowers the word it is given and not
    // the list. The flag has to be set before add(), which builds the keyword table.
    sql.grammar.caseInsensitiveKeywords = true;
    add({"sql", "postgresql", "mysql"}, sql);

    const Language yaml = hashCommented(quotesWithEscapes, "true false null yes no on off");
    add({"yaml", "yml"}, yaml, yamlRules);

    // No string delimiters are given, since the JSON rules match the strings themselves, keys
    // included.
    Language json{{}, "true false null"};
    add({"json"}, json, jsonRules, RuleScan::jsonStrings);
    // Set after plain JSON was added, so that only jsonc and json5 have comments.
    json.grammar.lineComments = {QStringLiteral("//")};
    add({"jsonc", "json5"}, json, jsonRules, RuleScan::jsonStrings);

    Language markup;
    markup.grammar.blockComments = {{QStringLiteral("<!--"), QStringLiteral("-->")}};
    add({"html", "xml", "svg", "plist", "xhtml"}, markup, markupRules);

    Language css;
    css.grammar.blockComments = {{QStringLiteral("/*"), QStringLiteral("*/")}};
    css.grammar.strings = quotesWithEscapes;
    add({"css"}, css, cssRules);
    // As with JSON, the plain css entry was copied before this and keeps block comments only.
    css.grammar.lineComments = {QStringLiteral("//")};
    add({"scss", "less"}, css, cssRules);

    return table;
}

} // namespace

// Stands for "no rules" by its address: makeGrammarEntry() compares the function pointer and does
// not look into the list. Another function returning an empty list would not count as this one.
const QList<Grammar::Rule> &noRules()
{
    static const QList<Grammar::Rule> rules;
    return rules;
}

// Derives from the grammar what a scanner needs for each ASCII character. The rules function is
// stored without being called, so no pattern is compiled here.
GrammarEntry makeGrammarEntry(const QString &word, const Grammar &grammar, const char *keywords,
                              const QList<Grammar::Rule> &(*rules)(), RuleScan ruleScan)
{
    GrammarEntry entry;
    entry.word = word;
    entry.grammar = grammar;
    entry.keywordList = keywords;
    entry.rules = rules;
    entry.keywords = KeywordTable(keywords, grammar.caseInsensitiveKeywords);
    entry.ruleScan = ruleScan;
    const auto mark = [&entry](const QString &marker) {
        // markerStarts and the classes cover the 128 ASCII characters, so a comment or string
        // marker must not be empty or begin with anything else.
        Q_ASSERT(!marker.isEmpty() && marker.front().unicode() < 128);
        entry.markerStarts.set(marker.front().unicode());
    };
    for (const QString &marker : grammar.lineComments)
        mark(marker);
    for (const Grammar::BlockComment &comment : grammar.blockComments)
        mark(comment.opener);
    for (const Grammar::StringDelimiter &string : grammar.strings)
        mark(string.open);
    entry.unitClasses = asciiUnitClasses;
    // The classes are this entry's own copy, so the extra bits do not affect other languages.
    if (ruleScan == RuleScan::variables)
        entry.unitClasses[u'$'] |= variableStartClass;
    bool markersStartWords = false;
    bool markersStartVariables = false;
    for (char16_t c = 0; c < 128; ++c) {
        if (entry.markerStarts.test(c)) {
            entry.unitClasses[c] |= markerStartClass;
            markersStartWords = markersStartWords || (entry.unitClasses[c] & wordUnitClass);
            markersStartVariables = markersStartVariables || c == u'$' || c == u'{' || c == u'}';
        }
    }
    // One pass is possible if no marker can begin in the middle of what the pass reads as a word
    // or variable. Shell qualifies, as its markers start with #, " and ', none of them part of
    // ${name}. YAML does not, because its rule needs the expressions.
    entry.scansAtOnce = !markersStartWords
        && (rules == noRules || (ruleScan == RuleScan::variables && !markersStartVariables));
    return entry;
}

// Lays the words out in one array, bucket by bucket, with m_starts[b] and m_starts[b + 1] bounding
// bucket b. It also records, for each first letter, which word lengths occur.
KeywordTable::KeywordTable(const char *keywords, bool caseInsensitive) : m_caseInsensitive(caseInsensitive)
{
    std::vector<QLatin1StringView> words;
    forEachWord(keywords, [this, &words](QLatin1StringView keyword) {
        words.push_back(keyword);
        m_longest = std::max(m_longest, keyword.size());
        Q_ASSERT(m_longest <= 64); // the lower-casing buffer of contains() and the length masks
        // Bit n - 1 stands for length n, so 64 is the longest that fits. For "if" and "import" the
        // mask of i is 2 + 32 = 34.
        m_lengthsByFirst[uchar(keyword.front().toLatin1()) & 127] |= quint64(1) << (keyword.size() - 1);
    });
    // Grouped by bucket with a counting sort.
    for (QLatin1StringView word : words)
        ++m_starts[bucketOf(word) + 1];
    for (std::size_t b = 0; b < bucketCount; ++b)
        m_starts[b + 1] += m_starts[b];
    std::array<quint16, bucketCount> next;
    // A separate copy serves as write positions, since advancing m_starts itself would destroy the
    // bounds that listed() reads.
    std::copy(m_starts.begin(), m_starts.end() - 1, next.begin());
    m_words.resize(words.size());
    for (QLatin1StringView word : words)
        m_words[next[bucketOf(word)]++] = word;
}

// Used with Latin-1 words when the table is filled and UTF-16 words when it is searched. Both must
// give the same bucket, so it works on Unicode values, which agree for the two. An empty word has
// no front or back and goes to bucket 0.
template<typename Word>
std::size_t KeywordTable::bucketOf(Word word)
{
    if (word.isEmpty())
        return 0;
    return (std::size_t(word.size()) * 7 + std::size_t(word.front().unicode()) * 31 + word.back().unicode())
        % bucketCount;
}

// When case is ignored, the word must have at most 64 units, as it is lowered into a fixed buffer.
bool KeywordTable::listed(QStringView word) const
{
    char16_t lowered[64]; // its first word.size() units, where used
    if (m_caseInsensitive) {
        for (qsizetype i = 0; i < word.size(); ++i) {
            const char16_t c = word[i].unicode();
            // Lowers A to Z and leaves other units alone, which is enough for ASCII keywords and
            // needs no allocation.
            lowered[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
        word = QStringView(lowered, word.size());
    }
    const std::size_t b = bucketOf(word);
    for (quint16 i = m_starts[b]; i < m_starts[b + 1]; ++i) {
        const QLatin1StringView keyword = m_words[i];
        // The sizes must be compared first, because std::equal reads as many characters of the
        // keyword as the word has.
        if (keyword.size() == word.size()
            && std::equal(word.begin(), word.end(), keyword.begin(),
                          [](QChar unit, char c) { return unit.unicode() == char16_t(uchar(c)); }))
            return true;
    }
    return false;
}

QSet<QString> keywordSet(const char *words)
{
    QSet<QString> set;
    // Inserting converts the view to a QString, so the set owns its words and does not depend on
    // the list.
    forEachWord(words, [&set](QLatin1StringView word) { set.insert(word); });
    return set;
}

namespace {

// The entries, and for finding a word's the entries by a hash of the word: the start
// of each bucket's chain and the next in each entry's.
struct GrammarIndex
{
    static constexpr std::size_t bucketCount = 64;
    // The word must not be empty, as front() and back() are read. For "go" this gives 2 * 31 + 103
    // * 7 + 111 = 894, and 894 % 64 = 62.
    static std::size_t bucketOf(QStringView word)
    {
        return (std::size_t(word.size()) * 31 + word.front().unicode() * 7 + word.back().unicode()) % bucketCount;
    }

    // Must stay declared ahead of next, whose size is taken from it during construction; members
    // are initialised in the order of declaration.
    QList<GrammarEntry> entries = buildTable();
    std::array<qsizetype, bucketCount> heads;
    std::vector<qsizetype> next;

    GrammarIndex() : next(std::size_t(entries.size()), -1)
    {
        heads.fill(-1);
        // Each entry is put at the head of its chain, so going from last to first leaves the
        // chains in table order. If a word were listed twice, the earlier entry would be found.
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            const std::size_t bucket = bucketOf(entries[i].word);
            next[std::size_t(i)] = heads[bucket];
            heads[bucket] = i;
        }
    }
};

const GrammarIndex &grammarIndex()
{
    // A local static is initialised once even if several threads arrive together; the first caller
    // pays for building the table.
    static const GrammarIndex index;
    return index;
}

} // namespace

const QList<GrammarEntry> &grammarTable()
{
    return grammarIndex().entries;
}

// The comparison is exact, so "Swift" does not find "swift". The result points into the shared
// table and is not the caller's to delete; an empty or unknown key gives null.
const GrammarEntry *findGrammarEntry(QStringView key)
{
    if (key.isEmpty())
        return nullptr;
    const GrammarIndex &index = grammarIndex();
    for (qsizetype i = index.heads[GrammarIndex::bucketOf(key)]; i >= 0; i = index.next[std::size_t(i)]) {
        // Different words can share a bucket, so the word itself has to be compared.
        if (index.entries[i].word == key)
            return &index.entries[i];
    }
    return nullptr;
}

// Has no look-behind, so on its own it also matches the px of 12px.
const QRegularExpression &wordExpression()
{
    static const QRegularExpression expression =
        compiled(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"), QRegularExpression::NoPatternOption);
    return expression;
}

// The look-behind refuses a start inside a name or number or after a dot, so in 1.2.3 the match is
// 1.2 and the 3 is left out. Hex must be the first alternative: otherwise 0x1F would match only
// its 0, and the atomic group would not go back to try the other.
const QRegularExpression &numberExpression()
{
    // The digits are atomic: a number followed by a letter ("12px", "0xFFg") is no
    // number at all rather than a shorter one that gave its last digit back.
    static const QRegularExpression expression = compiled(
        QStringLiteral(R"((?<![A-Za-z0-9_.])(?>0x[0-9A-Fa-f_]+|\d[\d_]*(?:\.\d+)?(?:[eE][+-]?\d+)?)(?![A-Za-z_]))"),
        QRegularExpression::NoPatternOption);
    return expression;
}

} // namespace Tarvel::CodeHighlighter
