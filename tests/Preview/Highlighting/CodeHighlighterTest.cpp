/*
 * Checks the code highlighter, which turns code and a fence language into a list of tokens, each a
 * kind over a range of UTF-16 units. Tables pin tokens per grammar, exact ranges and the choice of
 * the grammar. A large part then compares two ways to the same tokens, WordScan::units and
 * WordScan::expressions, with the expressions as the reference, on samples, random code and corpus
 * pages. The random tests use fixed seeds, so a failure comes back on the next run. Further tests
 * cover shared use by threads, long strings and running time on large inputs.
 */
#include "Preview/Highlighting/CodeGrammars_p.h"
#include "Preview/Highlighting/CodeHighlighter.h"
#include "CorpusPages.h"
#include "TimeLimits.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpressionMatchIterator>

#include <ostream>
#include <thread>
#include <vector>

namespace Tarvel {
namespace {

using CodeHighlighter::Kind;
using CodeHighlighter::Token;

QString describe(Kind kind)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. A value outside the list falls through to "?".
    switch (kind) {
    case Kind::keyword: return QStringLiteral("keyword");
    case Kind::string: return QStringLiteral("string");
    case Kind::comment: return QStringLiteral("comment");
    case Kind::number: return QStringLiteral("number");
    case Kind::type: return QStringLiteral("type");
    case Kind::key: return QStringLiteral("key");
    }
    return QStringLiteral("?");
}

// "kind(text)" per token in order, line feeds shown as \n.
QString describe(const QString &code, const QList<Token> &tokens)
{
    QStringList parts;
    for (const Token &token : tokens) {
        // Tokens carry a location and a length, not an end. The description drops both numbers, so
        // equal texts at different places read alike; the range cases and the direct token
        // comparisons check positions.
        QString text = code.mid(token.range.location, token.range.length);
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        parts.append(describe(token.kind) + QLatin1Char('(') + text + QLatin1Char(')'));
    }
    return parts.join(QLatin1Char(' '));
}

struct HighlightCase
{
    // Becomes part of the test's name, so it must be unique in its table and made of letters,
    // digits or underscores.
    const char *name;
    const char *language;
    const char *code;
    // In the form that describe gives. Text without a token does not appear, so a case also proves
    // what stays plain.
    const char *expected;
};

void PrintTo(const HighlightCase &c, std::ostream *out)
{
    *out << c.name;
}

class CodeHighlighterGrammar : public testing::TestWithParam<HighlightCase>
{};

TEST_P(CodeHighlighterGrammar, GivesTokenKindsOverTheirTexts)
{
    const HighlightCase &c = GetParam();
    const QString code = QString::fromUtf8(c.code);
    const QList<Token> tokens = CodeHighlighter::tokens(code, QString::fromUtf8(c.language));
    EXPECT_EQ(describe(code, tokens).toStdString(), c.expected);
}

// In ScriptBacktickStopsAtLineFeed the first string ends before the line feed, so the second
// backtick opens a new one that takes in " + 1", and the 1 gives no number. In
// RuleMatchPartlyInCommentIsDropped the comment starts inside the quotes, so the key that overlaps
// it is lost. In CssOnlyAfterLastBrace "color" is no key because another "{" follows later, while
// "margin" is one.
const HighlightCase grammarCases[] = {
    {"Swift", "swift", "let s: String = \"let\\\"\" // let\nSelf.self _Foo 42",
     "keyword(let) type(String) string(\"let\\\"\") comment(// let) keyword(Self) keyword(self) number(42)"},
    {"SwiftTripleQuotesEscape", "swift", "\"\"\"a\\\"\"\"\" x", "string(\"\"\"a\\\"\"\"\")"},
    {"KotlinTripleQuotesDoNotEscape", "kotlin", "fun f() { val x = \"\"\"a\\\"\"\" }",
     "keyword(fun) keyword(val) string(\"\"\"a\\\"\"\")"},
    {"Java", "java", "public class Foo { int x = 0x1F; } /* c */",
     "keyword(public) keyword(class) type(Foo) keyword(int) number(0x1F) comment(/* c */)"},
    {"ScriptBacktickStopsAtLineFeed", "ts", "let t = `a\nb` + 1", "keyword(let) string(`a) string(` + 1)"},
    {"GoRawStringIgnoresBackslash", "golang", "s := `a\\` + \"b\\\"c\"", "string(`a\\`) string(\"b\\\"c\")"},
    {"Rust", "rs", "fn main() -> Result<u8> { let mut x = 1_000; }",
     "keyword(fn) type(Result) keyword(let) keyword(mut) number(1_000)"},
    {"C", "c", "#include <stdio.h>\nint main(void) { return 0; } // done",
     "keyword(int) keyword(void) keyword(return) number(0) comment(// done)"},
    {"CSharpWord", "c#", "using System; string s = null;", "keyword(using) type(System) keyword(string) keyword(null)"},
    {"PythonTripleQuotesSpanLines", "python", "def f():\n    \"\"\"doc\nstring\"\"\"\n    return None # x",
     "keyword(def) string(\"\"\"doc\\nstring\"\"\") keyword(return) keyword(None) comment(# x)"},
    {"PythonUnclosedQuoteEndsBeforeLineFeed", "py", "x = \"abc\nTrue", "string(\"abc) keyword(True)"},
    {"Ruby", "ruby", "class Foo < Bar\n  def x; nil end # c\nend",
     "keyword(class) type(Foo) type(Bar) keyword(def) keyword(nil) keyword(end) comment(# c) keyword(end)"},
    {"ShellVariables", "bash", "export P=\"$HOME\" # $c\necho ${HOME} $PATH",
     "keyword(export) string(\"$HOME\") comment(# $c) keyword(echo) key(${HOME}) key($PATH)"},
    {"ShellHasNoTypes", "sh", "Foo if", "keyword(if)"},
    {"DockerfileUpperCaseOnly", "dockerfile", "FROM alpine AS base\nfrom x\nRUN echo \"hi\" # c",
     "keyword(FROM) keyword(AS) keyword(RUN) string(\"hi\") comment(# c)"},
    {"SqlCaseInsensitiveAndNoEscapes", "sql", "SELECT a FROM t WHERE b = 'x\\' -- c\n/* d */ select 1",
     "keyword(SELECT) keyword(FROM) keyword(WHERE) string('x\\') comment(-- c) comment(/* d */) keyword(select) "
     "number(1)"},
    {"YamlKeysAndWords", "yml", "- name: x\nenabled: yes # c\nmode: on\nurl: http://x",
     "key(name) key(enabled) keyword(yes) comment(# c) key(mode) keyword(on) key(url)"},
    {"JsonKeysStringsAndWords", "json", "{\"name\": \"x\", \"n\": 12, \"ok\": true, \"e\": \"a\\\"b\"}",
     "key(\"name\") string(\"x\") key(\"n\") number(12) key(\"ok\") keyword(true) key(\"e\") string(\"a\\\"b\")"},
    {"JsonEscapedQuotesInKeysAndValues", "json", "{\"a\\\"b\": \"c\\\"d\", \"e\": 1}",
     "key(\"a\\\"b\") string(\"c\\\"d\") key(\"e\") number(1)"},
    {"JsonHasNoComments", "json", "// null", "keyword(null)"},
    {"JsoncLineComments", "jsonc", "// c\n{\"a\": null}", "comment(// c) key(\"a\") keyword(null)"},
    {"RuleMatchPartlyInCommentIsDropped", "json5", "{\"a//b\": 1}", "comment(//b\": 1})"},
    {"Html", "html", "<!-- <b> --><a href=\"x\" class='y'>Hi</a>",
     "comment(<!-- <b> -->) keyword(a) key(href) string(\"x\") key(class) string('y') keyword(a)"},
    {"XmlUnclosedComment", "svg", "<svg/><!-- a=\"b\"", "keyword(svg) comment(<!-- a=\"b\")"},
    {"CssLastDeclaration", "css", "color: #fff;", "key(color) number(#fff)"},
    {"CssSelectorBeforeBraceIsNoKey", "css", "a:hover { color: #fff; }", "key(color) number(#fff)"},
    {"CssOnlyAfterLastBrace", "css", "a { color: red; }\nb { margin: 0; }", "key(margin) number(0)"},
    {"CssHasNoLineComments", "css", "// x: 1", "key(x) number(1)"},
    {"ScssLineComments", "scss", "// x: 1\n$y: 2px 3;", "comment(// x: 1) key(y) number(3)"},
    {"NumbersNeedWordBoundaries", "swift", "x1 id2.5 1.5e-3 0xFF_FF 7",
     "number(1.5e-3) number(0xFF_FF) number(7)"},
    {"NumberFollowedByLetterIsNoNumber", "go", "12px 0xFFg 1.5em 3", "number(3)"},
    {"WordAfterUnderscoreIsNoType", "swift", "_Foo Foo_ foo", "type(Foo_)"},
};

INSTANTIATE_TEST_SUITE_P(Grammars, CodeHighlighterGrammar, testing::ValuesIn(grammarCases),
                         [](const testing::TestParamInfo<HighlightCase> &info) { return info.param.name; });

struct LanguageCase
{
    const char *name;
    // Optional, so that a fence without a language and one with an empty language are separate
    // cases.
    std::optional<QString> language;
    bool highlights;
};

void PrintTo(const LanguageCase &c, std::ostream *out)
{
    *out << c.name;
}

class CodeHighlighterLanguage : public testing::TestWithParam<LanguageCase>
{};

TEST_P(CodeHighlighterLanguage, ChoosesTheGrammarOfTheFirstWord)
{
    // Python code with a keyword, a number and a comment, so the wrong grammar or none would show
    // in the result.
    const QString code = QStringLiteral("def x(): return 1 # c");
    const QList<Token> tokens = CodeHighlighter::tokens(code, GetParam().language);
    if (GetParam().highlights)
        EXPECT_EQ(describe(code, tokens), QStringLiteral("keyword(def) keyword(return) number(1) comment(# c)"));
    else
        EXPECT_TRUE(tokens.isEmpty()) << describe(code, tokens).toStdString();
}

// The first word alone decides: "python title=x.py" highlights, "text python" does not. In
// LeadingWhitespace a no-break space and a space come before the word and a tab ends it.
const LanguageCase languageCases[] = {
    {"NoLanguage", std::nullopt, false},
    {"Empty", QString(), false},
    {"OnlySpaces", QStringLiteral("   \t"), false},
    {"Diff", QStringLiteral("diff"), false},
    {"Toml", QStringLiteral("toml"), false},
    {"Php", QStringLiteral("php"), false},
    {"ObjectiveC", QStringLiteral("objectivec"), false},
    {"ObjCWithDash", QStringLiteral("obj-c"), false},
    {"Capitalised", QStringLiteral("Python"), true},
    {"UpperCaseAlias", QStringLiteral("PY"), true},
    {"InfoWithAttributes", QStringLiteral("python title=x.py"), true},
    {"LeadingWhitespace", QStringLiteral("\u00A0 python\tx"), true},
    {"SecondWordIsIgnored", QStringLiteral("text python"), false},
};

INSTANTIATE_TEST_SUITE_P(Languages, CodeHighlighterLanguage, testing::ValuesIn(languageCases),
                         [](const testing::TestParamInfo<LanguageCase> &info) { return info.param.name; });

TEST(CodeHighlighter, GrammarLookupTrimsSpacesAndTabsAndIgnoresCase)
{
    // This lookup takes a whole word, with blanks around it, in place of the fence's full text.
    EXPECT_TRUE(CodeHighlighter::grammar(QStringLiteral(" \tKT ")).has_value());
    // A line feed is not trimmed, so it stays part of the word and no entry matches.
    EXPECT_FALSE(CodeHighlighter::grammar(QStringLiteral("\nkt")).has_value());
    EXPECT_FALSE(CodeHighlighter::grammar(QStringLiteral("markdown")).has_value());
    // Full lower-casing: the Kelvin sign becomes "k".
    EXPECT_TRUE(CodeHighlighter::grammar(QStringLiteral("\u212AT")).has_value());
    const auto sql = CodeHighlighter::grammar(QStringLiteral("MySQL"));
    // The lines below dereference the optional, so the test has to stop here if it is empty.
    ASSERT_TRUE(sql.has_value());
    EXPECT_TRUE(sql->caseInsensitiveKeywords);
    // The count pins the keyword list; a new SQL keyword means a new number here.
    EXPECT_EQ(sql->keywords.size(), 53);
    const auto c = CodeHighlighter::grammar(QStringLiteral("cpp"));
    ASSERT_TRUE(c.has_value());
    // The keywords form a set, so a list of 55 words gives 54.
    EXPECT_EQ(c->keywords.size(), 54); // "using" is listed twice
}

// Every fence word of the table finds its own entry, in any case and between blanks,
// and a longer word finds no entry but its own.
TEST(CodeHighlighter, EveryFenceWordFindsItsEntry)
{
    for (const CodeHighlighter::GrammarEntry &entry : CodeHighlighter::grammarTable()) {
        // Three spellings per word: as written, in upper case, and with a space and a tab before
        // it and a space after it.
        for (const QString &word : {entry.word, entry.word.toUpper(), QStringLiteral(" \t") + entry.word + u' '}) {
            const CodeHighlighter::GrammarEntry *found = CodeHighlighter::grammarEntry(word);
            // Compares addresses, not contents: the lookup must return the very element of the
            // table, so grammarTable has to hand out the same storage on each call.
            ASSERT_EQ(found, &entry) << word.toStdString();
        }
        // The longer word may have an entry of its own, so a result is accepted if its word is the
        // longer one. A lookup that matched by prefix would return the shorter entry and fail.
        const CodeHighlighter::GrammarEntry *longer = CodeHighlighter::grammarEntry(entry.word + u'x');
        EXPECT_TRUE(!longer || longer->word == entry.word + u'x') << entry.word.toStdString();
    }
}

TEST(CodeHighlighter, EmptyCodeGivesNoTokens)
{
    EXPECT_TRUE(CodeHighlighter::tokens(QString(), QStringLiteral("swift")).isEmpty());
}

struct RangeCase
{
    const char *name;
    const char *language;
    const char *code;
    // Written as {{location, length}, kind}, in UTF-16 units.
    Token expected;
};

void PrintTo(const RangeCase &c, std::ostream *out)
{
    *out << c.name;
}

class CodeHighlighterRange : public testing::TestWithParam<RangeCase>
{};

TEST_P(CodeHighlighterRange, GivesTheFirstTokenExactly)
{
    const RangeCase &c = GetParam();
    const QList<Token> tokens = CodeHighlighter::tokens(QString::fromUtf8(c.code), QString::fromUtf8(c.language));
    // first() needs a list that is not empty.
    ASSERT_FALSE(tokens.isEmpty());
    EXPECT_EQ(tokens.first(), c.expected);
}

// Lengths are counted after the C++ escapes are resolved. EscapedQuoteInsideString has a quote, a,
// a backslash, a quote, b and a quote, so 6. A carriage return before the line feed stays in the
// token: "# a\r" is 4. In BackslashCarriesStringOverLineFeed the backslash takes the line feed
// with it, and the string closes on the next line at length 6. OffsetsCountUtf16Units has an emoji
// of two units between two quotes, so 4.
const RangeCase rangeCases[] = {
    {"EscapedQuoteInsideString", "swift", "\"a\\\"b\" x", {{0, 6}, Kind::string}},
    {"SqlBackslashDoesNotEscape", "sql", "'a\\' x", {{0, 4}, Kind::string}},
    {"UnclosedBlockCommentRunsToEnd", "java", "/* a\nb", {{0, 6}, Kind::comment}},
    {"UnclosedTripleQuotesRunToEnd", "python", "'''a\nb\n", {{0, 7}, Kind::string}},
    {"LineCommentKeepsCarriageReturn", "ruby", "# a\r\nx", {{0, 4}, Kind::comment}},
    {"UnclosedStringKeepsCarriageReturn", "rust", "\"ab\r\ncd", {{0, 4}, Kind::string}},
    {"BackslashCarriesStringOverLineFeed", "js", "'a\\\nb' c", {{0, 6}, Kind::string}},
    {"EscapeAtTheEndStopsAtTheEnd", "kotlin", "'a\\", {{0, 3}, Kind::string}},
    {"OffsetsCountUtf16Units", "swift", "\"\U0001F600\" 1", {{0, 4}, Kind::string}},
};

INSTANTIATE_TEST_SUITE_P(Ranges, CodeHighlighterRange, testing::ValuesIn(rangeCases),
                         [](const testing::TestParamInfo<RangeCase> &info) { return info.param.name; });

TEST(CodeHighlighter, LoneSurrogateInTheCodeStillGivesTokens)
{
    QString code = QStringLiteral("x let");
    // A universal character name cannot name a surrogate, so the unit is written into the string
    // afterwards.
    code[0] = QChar(0xD800);
    const QList<Token> tokens = CodeHighlighter::tokens(code, QStringLiteral("swift"));
    ASSERT_EQ(tokens.size(), 1);
    // By default QRegularExpression matches nothing in a subject that is not valid UTF-16. One bad
    // unit must still not cost the rest of the code its tokens: "let" is found at 2 with length 3.
    EXPECT_EQ(tokens.first(), (Token{{2, 3}, Kind::keyword}));
}

TEST(CodeHighlighter, ThreadsShareTheCompiledGrammars)
{
    const QString code = QStringLiteral("{\"a\": [1, true]}\n");
    // The key "a" with its quotes covers 1 to 3, the number stands at 7 and true starts at 10.
    const QList<Token> expected = {{{1, 3}, Kind::key}, {{7, 1}, Kind::number}, {{10, 4}, Kind::keyword}};
    // Sized before any thread starts: each thread writes to its own element through a reference,
    // and growing the vector would leave those references dangling.
    std::vector<QList<Token>> results(4);
    std::vector<std::thread> threads;
    for (QList<Token> &result : results)
        threads.emplace_back([&code, &result] {
            // Repeated so that the calls of the four threads overlap, the first use of the grammar
            // included if nothing used it before. The last result is the one that gets checked.
            for (int i = 0; i < 200; ++i)
                result = CodeHighlighter::tokens(code, QStringLiteral("json"));
        });
    // The results may be read just after the joins, which order the threads' writes before the
    // comparisons below.
    for (std::thread &thread : threads)
        thread.join();
    for (const QList<Token> &result : results)
        EXPECT_EQ(result, expected);
}

// A deep backtracking stack once made a long string fail to match at all.
TEST(CodeHighlighter, LongJsonStringIsOneToken)
{
    // With its two quotes the name is 204,802 units long.
    const QString name = QStringLiteral("\"") + QString(200 * 1024, QLatin1Char('a')) + QStringLiteral("\"");
    const QString code = QStringLiteral("{") + name + QStringLiteral(": ") + name + QStringLiteral("}");
    const QList<Token> tokens = CodeHighlighter::tokens(code, QStringLiteral("json"));
    // The key starts at 1, after the brace. The string follows the key, a colon and a space, so it
    // starts at 1 + size + 2, which is size + 3.
    const QList<Token> expected = {{{1, name.size()}, Kind::key}, {{name.size() + 3, name.size()}, Kind::string}};
    EXPECT_EQ(tokens, expected);
}

// One word per grammar, and the second form of the two grammars whose comments
// depend on the word.
const char *const everyGrammar[] = {
    "swift", "kotlin", "java", "js", "go", "rust", "c", "python", "ruby",
    "shell", "dockerfile", "sql", "yaml", "json", "jsonc", "html", "css", "scss",
};

// Random code from the characters that open, close and escape the grammars' markers.
TEST(CodeHighlighter, TokensAreSortedDisjointAndNonEmptyOnRandomCode)
{
    const QString alphabet = QStringLiteral("\"'`\\/*#-<>!{}:=$_ \n\r\tabXY19.x");
    QRandomGenerator random(20261215);
    for (const char *word : everyGrammar) {
        for (int round = 0; round < 60; ++round) {
            QString code;
            // The upper bound is exclusive, so the lengths run from 1 to 119.
            const int length = int(random.bounded(1, 120));
            for (int i = 0; i < length; ++i)
                code.append(alphabet[random.bounded(int(alphabet.size()))]);
            const QList<Token> tokens = CodeHighlighter::tokens(code, QString::fromLatin1(word));
            qsizetype previousEnd = 0;
            for (const Token &token : tokens) {
                ASSERT_GT(token.range.length, 0) << word << ": " << code.toStdString();
                // Tokens may touch but not overlap: a token may start exactly where the one before
                // it ends.
                ASSERT_GE(token.range.location, previousEnd) << word << ": " << code.toStdString();
                // Unclosed comments and strings run to the end of the code, and this makes sure
                // that none goes past it.
                ASSERT_LE(token.range.end(), code.size()) << word << ": " << code.toStdString();
                previousEnd = token.range.end();
            }
        }
    }
}

// Group ranges of every match, as the rules pass reads them.
QList<CodeHighlighter::Range> ruleMatches(const QRegularExpression &expression, int group, const QString &code,
                                          qsizetype offset)
{
    QList<CodeHighlighter::Range> ranges;
    // The offset is passed to the match instead of cutting the string, so the ranges count from
    // the start of the code and a lookbehind can still see the units before the offset.
    QRegularExpressionMatchIterator matches = expression.globalMatch(code, offset);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        ranges.append({match.capturedStart(group), match.capturedLength(group)});
    }
    return ranges;
}

struct RewrittenRule
{
    const char *word;
    // Index into the rules of the word's grammar, so reordering those rules means changing the
    // numbers in the table below.
    int rule;
    const char *written; // the expression the linear rule stands for
    // Units that the expression tells apart, so that short random strings match and almost match
    // often.
    const char *alphabet;
};

// The linear forms of the CSS property and JSON rules match exactly where the
// written expressions match.
TEST(CodeHighlighter, LinearRulesMatchLikeTheirWrittenExpressions)
{
    // The CSS expression refuses a property when a "{" follows anywhere later, a look ahead that
    // runs from each colon. In "a:{b:" it takes b and not a. The first JSON rule is a string with
    // a colon behind it, its group leaving the colon out; the second is any string, keys included.
    const RewrittenRule rules[] = {
        {"css", 0, R"re(([A-Za-z\-]+)\s*:(?![^{]*\{))re", "ab-:{} \n;"},
        {"json", 0, R"re(("(?:[^"\\]|\\.)*")\s*:)re", "\"\\a: \n"},
        {"json", 1, R"re("(?:[^"\\]|\\.)*")re", "\"\\a: \n"},
    };
    QRandomGenerator random(7);
    for (const RewrittenRule &rewritten : rules) {
        const QRegularExpression written(QString::fromLatin1(rewritten.written), QRegularExpression::MultilineOption);
        ASSERT_TRUE(written.isValid());
        // Copied, so that the rule stays valid after the grammar object that the lookup returns is
        // gone.
        const CodeHighlighter::Grammar::Rule rule = CodeHighlighter::grammar(QString::fromLatin1(rewritten.word))
                                                       ->rules.at(rewritten.rule);
        const QString alphabet = QString::fromLatin1(rewritten.alphabet);
        for (int round = 0; round < 2000; ++round) {
            QString code;
            // Lengths run from 0 to 23, so empty code is covered too.
            const int length = int(random.bounded(0, 24));
            for (int i = 0; i < length; ++i)
                code.append(alphabet[random.bounded(int(alphabet.size()))]);
            qsizetype offset = 0;
            if (rule.afterLast)
                offset = code.lastIndexOf(*rule.afterLast) + 1;
            // The written expression reads from the start: what the linear rule leaves out through
            // its offset, this one has to reject by itself.
            const auto expected = ruleMatches(written, rule.group, code, 0);
            const auto actual = ruleMatches(rule.expression, rule.group, code, offset);
            ASSERT_EQ(actual, expected) << rewritten.word << ": " << code.toStdString();
        }
    }
}

// Code of each grammar with its keywords, types, numbers and markers, and the
// shapes a number can take or fail to take.
const char *const scanSamples[] = {
    "import Foundation\nstruct Cache<Value> { let limit = 0x1F_FF, ratio = 1.5e-3 } // c\nSelf.self \"a\\(b)\"",
    "data class User(val name: String) { fun f() = \"\"\"raw ${x}\"\"\" + 31 }",
    "public final class Main { static int LIMIT = 100; char c = 'x'; } /* b */",
    "export async function load(p) { return `t${p}` + 1024 && x !== null; }",
    "package main\nfunc main() { p := Point{X: 1, Y: 2}; s := `raw\\s` }",
    "fn main() -> Result<u8> { let mut map: HashMap<&str, u64> = HashMap::new(); map.insert(\"a\", 1_000); }",
    "#include <vector>\ntemplate <typename T> class Stack { nullptr; 0xFFg 12px 3.e4 };",
    "class Walker:\n    \"\"\"doc\"\"\"\n    def f(self): return None if len(x) > 3 else 1.5E+10 # c",
    "require 'json'\nclass Report < Base\n  def to_json; @rows.map { |r| 42 } end # keep\nend",
    "#!/bin/sh\nfor f in \"$@\"; do echo \"${f}: $(wc -l)\" $HOME 2>&1; done # n",
    "$ $$a ${ ${} ${_x1 ${9} $9 $a} ${a}} ${a\n} a$b $a${b}$c_ \"$x\" '${y}' # $z\n${\u00E9} $\u00E9 $a\u00E9",
    "FROM debian:bookworm AS build\nRUN make -j4 # tools\nENV LANG=\"C.UTF-8\" from",
    "-- top\nSELECT c.name, COUNT(o.id) AS Orders FROM t WHERE x > '2024-01-01' LIMIT 20; /* d */ sElEcT",
    "# s\nname: tarvel\nversion: 1.2\nlist:\n  - enabled: yes\n    off: 0x10\n",
    "{\"name\": \"tarvel\", \"n\": -3, \"r\": 0.75e2, \"t\": [true, null], \"q\": \"a \\\"b\\\"\"} // c",
    "<!DOCTYPE html>\n<div class='c' id=\"m\" data-n=12><!-- m --><p>Hi 3</p></div>",
    "/* p */ body { margin: 0; padding: 12px 16px; color: #0a84ff; } a:hover { z-index: 10 }",
    "1 1. 1.5 .5 1e 1e+ 1e+5 1E-0 1_ 1__2 _1 x1 1x 1_x 0x 0x_ 0xG 0x1g 00x1 1.2.3 1e5e5 9.9e9.9 a.1 1..2",
    "\u0663\u0664 \u0661.\u0662 1\u0966 \uFF11x \U0001D7CE\U0001D7CF 1e\u0662 \u0430\u0431 \u00E9t\u00E9 caf\u00E9 1\u00E9",
};

// The words, numbers and variables passes find by scanning the code units exactly
// the tokens their expressions find, in every grammar.
TEST(CodeHighlighter, ScannedWordsAndNumbersMatchTheExpressions)
{
    for (const CodeHighlighter::GrammarEntry &entry : CodeHighlighter::grammarTable()) {
        for (const char *sample : scanSamples) {
            const QString code = QString::fromUtf8(sample);
            // Compared as descriptions, so that a failure shows the tokens as text. The random
            // rounds below compare the tokens themselves, ranges included.
            ASSERT_EQ(describe(code, CodeHighlighter::tokens(code, entry, CodeHighlighter::WordScan::units)),
                      describe(code, CodeHighlighter::tokens(code, entry, CodeHighlighter::WordScan::expressions)))
                << entry.word.toStdString() << ": " << sample;
        }
    }
    // Random code from the units a word, number or variable starts, continues or
    // stops at.
    const QString numbers = QStringLiteral("0x1aF9_.eE+- Zb\n\u0663\u00E9\U0001D7CE");
    const QString variables = QStringLiteral("${}_a9Z #\"\\\n\u00E9");
    // The pairs hold references, so both alphabets have to outlive this array.
    const std::pair<const char *, const QString &> alphabets[] = {
        {"swift", numbers}, {"sql", numbers}, {"css", numbers}, {"bash", variables}, {"console", numbers}};
    QRandomGenerator random(28);
    for (const auto &[word, alphabet] : alphabets) {
        const CodeHighlighter::GrammarEntry *entry = CodeHighlighter::grammarEntry(QString::fromLatin1(word));
        ASSERT_NE(entry, nullptr);
        for (int round = 0; round < 1500; ++round) {
            QString code;
            // Units are drawn one by one, and the last character of the numbers alphabet takes
            // two, so halves of a surrogate pair turn up alone as well.
            const int length = int(random.bounded(1, 16));
            for (int i = 0; i < length; ++i)
                code.append(alphabet[random.bounded(int(alphabet.size()))]);
            ASSERT_EQ(CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::units),
                      CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::expressions))
                << word << ": " << code.toStdString();
        }
    }
}

// The units scan and the general path give the same tokens, in every grammar, for
// code of the units that open, close and escape comments and strings, start and end
// words, numbers and variables, in and beyond ASCII, lone surrogates among them.
TEST(CodeHighlighter, ScanGivesTheTokensOfTheGeneralPathOnRandomCode)
{
    // Whole markers and words are drawn in one go; from single units, "<!--" would need four
    // matching draws in a row.
    QStringList pieces = {QStringLiteral("//"),   QStringLiteral("/*"),  QStringLiteral("*/"),    QStringLiteral("<!--"),
                          QStringLiteral("-->"),  QStringLiteral("\"\"\""), QStringLiteral("'''"), QStringLiteral("--"),
                          QStringLiteral("0x"),   QStringLiteral("1e"),  QStringLiteral("${"),    QStringLiteral("</a"),
                          QStringLiteral(" k="),  QStringLiteral("a:"),  QStringLiteral("let"),   QStringLiteral("SELECT"),
                          QStringLiteral("Self"), QStringLiteral("true")};
    // Each unit of the literal becomes a piece of its own.
    for (const QChar unit : QStringLiteral("\"'`\\/*#-<>!{}[]:;=$_. \n\r\taZ09eEx+\u00e9\u0663\uff11"))
        pieces.append(QString(unit));
    pieces.append(QString(QChar(0xd835)) + QChar(0xdfce)); // a digit beyond the first plane
    // A lone high surrogate, and a lone low one below. Drawn next to each other in this order they
    // form a valid pair, so both the broken and the joined form occur.
    pieces.append(QString(QChar(0xd800)));
    pieces.append(QString(QChar(0xdc00)));
    QRandomGenerator random(31);
    // Goes over the whole table, aliases included, since an alias may carry comment markers of its
    // own, as jsonc does beside json.
    for (const CodeHighlighter::GrammarEntry &entry : CodeHighlighter::grammarTable()) {
        for (int round = 0; round < 400; ++round) {
            QString code;
            const int count = int(random.bounded(1, 40));
            for (int i = 0; i < count; ++i)
                code += pieces[random.bounded(int(pieces.size()))];
            ASSERT_EQ(CodeHighlighter::tokens(code, entry, CodeHighlighter::WordScan::units),
                      CodeHighlighter::tokens(code, entry, CodeHighlighter::WordScan::expressions))
                << entry.word.toStdString() << ": " << code.toStdString();
        }
    }
}

// Code where the JSON key and string rules' expressions stop, fail and start again:
// what "." and [^"\\] take, the white space \s takes before a colon, strings with no
// closing quote, a key rule's try that starts again at a closing quote, matches
// that run into or out of a comment, and surrogates.
const char16_t *const jsonSamples[] = {
    u"{\"a\": \"b\", \"c\":1}",
    u"\"a\" \"b\": 1",
    u"\"a\", \"b\"\n\t :\"c\"\"d\":",
    u"\"a\"\u00a0: 1 \"b\"\u2028:2 \"c\"\u3000:3 \"d\"\u180e:4 \"e\"\u200b:5 \"f\"\u0085:6 \"g\"\v\f\r:7",
    u"\"a\\\n\": 1, \"b\": 2",
    u"\"a\\\r\": 1, \"b\": 2",
    u"\"a\\\u2028\": 1 \"b\\\u0085\": 2",
    u"\"a\nb\": \"c\nd\"",
    u"\"a\\",
    u"\"a\\\\",
    u"\"a\\\"b\": \"c\\\\\": \"d",
    u"\\\"a\": 1 \\\\\"b\": 2",
    u"\"\":\"\"\"\"::\"",
    u"\"unterminated",
    u"\"a\": \"b",
    u"\"a\"",
    u"// \"a\": 1\n\"b\": 2 // \"c\n\": 3 \"d\": 4",
    u"\"a//b\": \"http://x\" // \"c\": true",
    u"\"a\": // \"b\n\": null, \"c\": false",
    u"/\"a\"/: 1 //",
    u"\"\xd83d\xde00\": \"\\\xd83d\xde00\" \"\xd800\": \"\\\xd800\" \"\\\xdc00\": \"\xdc00\\\"",
    u"\"a\"\xd800: 1 \"b\" \xdc00: 2 \"c\"\xd83d\xde00: 3",
    u"\"true\": true, \"null\":null,false \"x1\": 1e5, \"n\": -0.5",
};

// The JSON grammars' scan of the units gives the tokens their rules' expressions
// give, on the samples and on random code from the units those expressions tell
// apart.
TEST(CodeHighlighter, JsonScanGivesTheTokensOfTheJsonRules)
{
    // Three words of the JSON family that differ in comments: json has none, while jsonc and json5
    // take "//".
    const char16_t *const words[] = {u"json", u"jsonc", u"json5"};
    // "//" is a piece so that comments often cut through strings and keys, where a match that
    // overlaps a comment must be dropped.
    QStringList pieces = {QStringLiteral("//"), QStringLiteral("true"), QStringLiteral("null"), QStringLiteral("12")};
    for (const QChar unit : QStringLiteral("\"\\: \t\n\r\u00a0\u2028\u0085/ae1"))
        pieces.append(QString(unit));
    pieces.append(QString(QChar(0xd83d)) + QChar(0xde00));
    pieces.append(QString(QChar(0xd800)));
    pieces.append(QString(QChar(0xdc00)));
    QRandomGenerator random(41);
    for (const char16_t *word : words) {
        const CodeHighlighter::GrammarEntry *entry = CodeHighlighter::grammarEntry(word);
        ASSERT_NE(entry, nullptr);
        // Makes sure that these entries ask for the scan under test. With another rule scan the
        // comparisons could pass without running it.
        ASSERT_EQ(entry->ruleScan, CodeHighlighter::RuleScan::jsonStrings);
        for (const char16_t *sample : jsonSamples) {
            // fromUtf16 without a length reads up to a zero unit, so a sample cannot contain one.
            const QString code = QString::fromUtf16(sample);
            ASSERT_EQ(describe(code, CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::units)),
                      describe(code, CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::expressions)))
                << QStringView(word).toString().toStdString() << ": " << code.toStdString();
        }
        // Mostly single units, 1 to 31 pieces per round: enough for a key, its white space and a
        // colon, or for a string that never closes.
        for (int round = 0; round < 3000; ++round) {
            QString code;
            const int count = int(random.bounded(1, 32));
            for (int i = 0; i < count; ++i)
                code += pieces[random.bounded(int(pieces.size()))];
            ASSERT_EQ(CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::units),
                      CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::expressions))
                << QStringView(word).toString().toStdString() << ": " << code.toStdString();
        }
    }
}

// Every unit of the first plane, and code points beyond it, agree with \s as the
// white space between a JSON key and its colon.
TEST(CodeHighlighter, JsonScanReadsWhiteSpaceLikeTheExpressions)
{
    QString code;
    // Steps by 1 through the first plane and by 97 beyond it, which samples about 10,800 of the
    // roughly one million code points there and keeps the string small. It starts at 1, so the
    // zero unit is left out.
    for (char32_t c = 1; c <= 0x10ffff; c += c < 0x10000 ? 1 : 97) {
        // A surrogate alone is no code point; the samples and the random pieces cover those.
        if (QChar::isSurrogate(c))
            continue;
        // Each round adds a quoted k, the character under test, a colon and a comma. The quoted k
        // is a key if the character counts as white space, and a plain string otherwise.
        code += QLatin1String("\"k\"");
        code += QString::fromUcs4(&c, 1);
        code += QLatin1String(":,");
    }
    const CodeHighlighter::GrammarEntry *entry = CodeHighlighter::grammarEntry(u"json");
    ASSERT_NE(entry, nullptr);
    const QList<Token> scanned = CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::units);
    const QList<Token> expected = CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::expressions);
    // The sizes have to agree before the loop indexes both lists.
    ASSERT_EQ(scanned.size(), expected.size());
    // Compared one by one, so that a failure names the first differing place rather than printing
    // two lists of thousands of tokens.
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(scanned[i], expected[i]) << "around " << code.mid(expected[i].range.location, 6).toStdString();
}

// Grammars whose comments and strings end where a word or number may run on past
// them: the scan that steps over comments and strings does so only where none can,
// and gives the tokens of the general path.
TEST(CodeHighlighter, ScanAtOnceGivesTheTokensOfTheGeneralPathWhereTokensEndInsideWords)
{
    using Delimiter = CodeHighlighter::Grammar::StringDelimiter;
    // Here a string closes at the letter x, so a word may go straight on: in "<<axif" the string
    // ends after x, and "if" begins right behind a word unit.
    CodeHighlighter::Grammar closedByLetters;
    closedByLetters.lineComments = {QStringLiteral("#")};
    closedByLetters.strings = {Delimiter{QStringLiteral("<<"), QStringLiteral("x"), false}};
    closedByLetters.types = true;
    CodeHighlighter::Grammar closedByNumberUnits;
    closedByNumberUnits.lineComments = {QStringLiteral("--")};
    closedByNumberUnits.blockComments = {{QStringLiteral("/*"), QStringLiteral("1")}};
    closedByNumberUnits.strings = {Delimiter{QStringLiteral("\""), QStringLiteral("-"), true},
                                   Delimiter{QStringLiteral("`"), QStringLiteral("."), false}};
    // Built by hand, so the lookup does not know them; they go straight to tokens. The words e and
    // x in the second entry are also letters inside numbers such as 1e and 0x.
    const CodeHighlighter::GrammarEntry entries[] = {
        CodeHighlighter::makeGrammarEntry(QStringLiteral("letters"), closedByLetters, "if let Self",
                                          CodeHighlighter::noRules),
        CodeHighlighter::makeGrammarEntry(QStringLiteral("numbers"), closedByNumberUnits, "e x if",
                                          CodeHighlighter::noRules),
    };
    QStringList pieces = {QStringLiteral("<<"), QStringLiteral("/*"), QStringLiteral("--"), QStringLiteral("if"),
                          QStringLiteral("Self"), QStringLiteral("0x"), QStringLiteral("1e")};
    for (const QChar unit : QStringLiteral("#\"`\\x1-.+eE_aZ9 \n\u0663"))
        pieces.append(QString(unit));
    QRandomGenerator random(37);
    for (const CodeHighlighter::GrammarEntry &entry : entries) {
        // The scan in one go is what this test is about; an entry that did not allow it would make
        // the comparison prove nothing about it.
        ASSERT_TRUE(entry.scansAtOnce) << entry.word.toStdString();
        for (int round = 0; round < 3000; ++round) {
            QString code;
            const int count = int(random.bounded(1, 30));
            for (int i = 0; i < count; ++i)
                code += pieces[random.bounded(int(pieces.size()))];
            ASSERT_EQ(CodeHighlighter::tokens(code, entry, CodeHighlighter::WordScan::units),
                      CodeHighlighter::tokens(code, entry, CodeHighlighter::WordScan::expressions))
                << entry.word.toStdString() << ": " << code.toStdString();
        }
    }
}

// Code where variables start inside comments and strings, run out of them, follow
// or hold words, digits and numbers, and meet units beyond ASCII.
const char16_t *const variableSamples[] = {
    u"$a $_ $A9 ${a} ${a ${} ${9} $9a $$a $ a$b a$9 $a$b ${a}${b}c $a.5 1$a ${a}1 ${a}.1",
    u"\"$a ${b}\" '$c' # $d ${e}\n$f \"a\\\"$g\" '\\'$h' \"$i\n$j",
    u"echo $HOME if$x $if ${if} if{ $echo9 9$echo 0x$a 1e$a $a0x1 ${a}e5",
    u"$#a $\"a\" ${\"a\"} $'a' ${#a} ${a#b} ${a}#c #${a}\n${a",
    (u"$\u00e9 ${\u00e9} $a\u00e9 \u00e9$a \u0663$a $a\u0663 $\xd835\xdfce ${a}\xd800 $\xdc00" u"a \xd800$a"),
    u"<<$ax$b <<$xa <<${x} $a<<x$b '$a$' '$' $'$a' $$'$a",
};

// Grammars of the variables rule scan their comments, strings, variables, words
// and numbers at once where no marker starts with "$", "{", "}" or a word unit,
// and give the tokens of the general path: the shell, one whose strings close
// inside variables, and one whose markers start like variables, which scans in
// passes.
TEST(CodeHighlighter, VariablesScanGivesTheTokensOfTheGeneralPath)
{
    using Delimiter = CodeHighlighter::Grammar::StringDelimiter;
    const CodeHighlighter::GrammarEntry *shell = CodeHighlighter::grammarEntry(u"bash");
    ASSERT_NE(shell, nullptr);
    // The two grammars below reuse the shell's rules and are built with the same rule scan, so the
    // shell itself has to use it.
    ASSERT_EQ(shell->ruleScan, CodeHighlighter::RuleScan::variables);
    // A copy, so the changes below leave the shared table untouched.
    CodeHighlighter::Grammar closedInVariables = shell->grammar;
    // The closing markers cut into variables. After "<<" a string ends at an x, which may be part
    // of a name; after a single quote it ends at the "$" that would begin a variable; after a
    // double quote it ends at the "{" of "${b}", which leaves "b}" outside.
    closedInVariables.strings = {Delimiter{QStringLiteral("<<"), QStringLiteral("x"), false},
                                 Delimiter{QStringLiteral("'"), QStringLiteral("$"), true},
                                 Delimiter{QStringLiteral("\""), QStringLiteral("{"), false}};
    closedInVariables.types = true;
    CodeHighlighter::Grammar markedLikeVariables = shell->grammar;
    // "{" opens a comment here but also belongs to "${", and the string marker starts with "$". At
    // such a place one unit could begin either, which is why this entry must not scan at once.
    markedLikeVariables.blockComments = {{QStringLiteral("{"), QStringLiteral("}")}};
    markedLikeVariables.strings = {Delimiter{QStringLiteral("$'"), QStringLiteral("'"), true}};
    // Pairs each entry with whether it is expected to scan at once.
    const struct
    {
        CodeHighlighter::GrammarEntry entry;
        bool scansAtOnce;
    } grammars[] = {
        {*shell, true},
        {CodeHighlighter::makeGrammarEntry(QStringLiteral("closed"), closedInVariables, "if echo Self x",
                                           shell->rules, CodeHighlighter::RuleScan::variables),
         true},
        {CodeHighlighter::makeGrammarEntry(QStringLiteral("marked"), markedLikeVariables, "if echo",
                                           shell->rules, CodeHighlighter::RuleScan::variables),
         false},
    };
    QStringList pieces = {QStringLiteral("${"), QStringLiteral("$'"), QStringLiteral("<<"), QStringLiteral("if"),
                          QStringLiteral("echo"), QStringLiteral("Self"), QStringLiteral("0x"), QStringLiteral("1e")};
    // "$" stands twice in the literal, so it is drawn twice as often as its neighbours and more
    // variables come up.
    for (const QChar unit : QStringLiteral("$${}#\"'\\\n xaZ_90.+\u00e9\u0663"))
        pieces.append(QString(unit));
    pieces.append(QString(QChar(0xd835)) + QChar(0xdfce));
    pieces.append(QString(QChar(0xd800)));
    pieces.append(QString(QChar(0xdc00)));
    QRandomGenerator random(43);
    for (const auto &[entry, scansAtOnce] : grammars) {
        // Checks the decision itself in both directions: the first two entries must scan at once,
        // the third must not.
        ASSERT_EQ(entry.scansAtOnce, scansAtOnce) << entry.word.toStdString();
        for (const char16_t *sample : variableSamples) {
            const QString code = QString::fromUtf16(sample);
            ASSERT_EQ(describe(code, CodeHighlighter::tokens(code, entry, CodeHighlighter::WordScan::units)),
                      describe(code, CodeHighlighter::tokens(code, entry, CodeHighlighter::WordScan::expressions)))
                << entry.word.toStdString() << ": " << code.toStdString();
        }
        for (int round = 0; round < 3000; ++round) {
            QString code;
            const int count = int(random.bounded(1, 32));
            for (int i = 0; i < count; ++i)
                code += pieces[random.bounded(int(pieces.size()))];
            ASSERT_EQ(CodeHighlighter::tokens(code, entry, CodeHighlighter::WordScan::units),
                      CodeHighlighter::tokens(code, entry, CodeHighlighter::WordScan::expressions))
                << entry.word.toStdString() << ": " << code.toStdString();
        }
    }
}

// The same over corpus pages, each read whole as the code of every grammar.
TEST(CodeHighlighter, ScanGivesTheTokensOfTheGeneralPathOnCorpusPages)
{
    // The limits bound the running time, since each page goes through all 18 words of
    // everyGrammar, twice for each word.
    for (const CorpusPage &page : corpusPages({.maxPageBytes = 64 * 1024, .maxPages = 40})) {
        // Bytes that are not valid UTF-8 become replacement characters, so both calls get the same
        // well-formed string.
        const QString code = QString::fromUtf8(page.bytes);
        for (const char *word : everyGrammar) {
            const CodeHighlighter::GrammarEntry *entry = CodeHighlighter::grammarEntry(QString::fromLatin1(word));
            ASSERT_NE(entry, nullptr);
            ASSERT_EQ(describe(code, CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::units)),
                      describe(code, CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::expressions)))
                << word << ": " << page.path.toStdString();
        }
    }
}

// The keyword lookup agrees with the grammar's keyword set on every keyword, its
// prefixes, its extensions and its other cases.
TEST(CodeHighlighter, KeywordLookupAgreesWithTheKeywordSet)
{
    for (const CodeHighlighter::GrammarEntry &entry : CodeHighlighter::grammarTable()) {
        // The grammar's own set is the reference; the entry's lookup is what gets tested.
        const CodeHighlighter::Grammar grammar = *CodeHighlighter::grammar(entry.word);
        const auto isKeyword = [&grammar](const QString &word) {
            // For a grammar that ignores case the word is lowered before the lookup, so its set
            // has to hold lower-case words.
            return grammar.keywords.contains(grammar.caseInsensitiveKeywords ? word.toLower() : word);
        };
        for (const QString &keyword : grammar.keywords) {
            // For "if" this gives if, IF, if again, ifx and if_; the loop below adds the prefix i.
            QStringList words = {keyword, keyword.toUpper(), keyword.toLower(), keyword + u'x', keyword + u'_'};
            // Starts at 1 and stops before the full length, so neither the empty word nor the
            // keyword itself is added here.
            for (qsizetype length = 1; length < keyword.size(); ++length)
                words.append(keyword.first(length));
            // The expected answer comes from the set and is not taken to be false, as a prefix or
            // an upper-case form may be a keyword too.
            for (const QString &word : words)
                ASSERT_EQ(entry.keywords.contains(word), isKeyword(word))
                    << entry.word.toStdString() << ": " << word.toStdString();
        }
    }
}

// Every unit of the first plane agrees with the expressions as a number's first
// digit, a later one, a fraction digit and an exponent digit.
TEST(CodeHighlighter, ScannedDigitsMatchTheExpressionsOverTheFirstPlane)
{
    QString code;
    // Each round appends 14 units: 2 for the space and the unit, 3 for " 1" and the unit, 4 each
    // for the fraction and the exponent, and 1 closing space.
    code.reserve(0x10000 * 14);
    for (char32_t c = 1; c < 0x10000; ++c) {
        // Surrogates are skipped because alone they stand for no character.
        if (QChar::isSurrogate(c))
            continue;
        const QChar unit(c);
        // Puts the unit in four places: alone, after a 1, after "1." and after "1e". The spaces
        // keep the four apart, so a difference points at one role.
        code += QLatin1Char(' ') + unit + QLatin1String(" 1") + unit + QLatin1String(" 1.") + unit
            + QLatin1String(" 1e") + unit + QLatin1Char(' ');
    }
    const CodeHighlighter::GrammarEntry *entry = CodeHighlighter::grammarEntry(u"go");
    ASSERT_NE(entry, nullptr);
    const QList<Token> scanned = CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::units);
    const QList<Token> expected = CodeHighlighter::tokens(code, *entry, CodeHighlighter::WordScan::expressions);
    // Keeps the comparison from passing on two empty or nearly empty lists.
    EXPECT_GT(expected.size(), 0x10000 / 2);
    // The loop below indexes both lists up to this common size.
    ASSERT_EQ(scanned.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(scanned[i], expected[i]) << "around " << code.mid(expected[i].range.location, 4).toStdString();
}

struct PathologicalCase
{
    const char *name;
    // Being repeated without a separator, it also meets itself: "a" becomes one long word, and
    // "1_" one long run of digits and underscores.
    const char *unit;    // repeated to about 200 KB
    const char *closing; // appended once
};

void PrintTo(const PathologicalCase &c, std::ostream *out)
{
    *out << c.name;
}

class CodeHighlighterPathological : public testing::TestWithParam<PathologicalCase>
{};

// Every grammar on about 200 KB of one shape finishes well under a second. The
// limit leaves room for a loaded machine; the quadratic rules this guards against
// took several seconds on such input.
TEST_P(CodeHighlighterPathological, FinishesQuickly)
{
    const PathologicalCase &c = GetParam();
    const QString unit = QString::fromUtf8(c.unit);
    QString code;
    // Leaves room for the last repeat, which may go past 200 * 1024, and for the closing text.
    code.reserve(210 * 1024);
    while (code.size() < 200 * 1024)
        code += unit;
    code += QString::fromUtf8(c.closing);
    for (const char *word : everyGrammar) {
        // A fresh timer for each word, so the limit holds for each grammar and not for their sum.
        QElapsedTimer timer;
        timer.start();
        const QList<Token> tokens = CodeHighlighter::tokens(code, QString::fromLatin1(word));
        EXPECT_LT(timer.elapsed(), Testing::timeLimit(1000)) << word << " gave " << tokens.size() << " tokens";
    }
}

const PathologicalCase pathologicalCases[] = {
    {"UnterminatedDoubleQuote", "a", "\"a\": 1"},
    {"OneUnterminatedString", "\"", ""},
    {"EscapedQuotes", "\\\"", "x: 1 { a:"},
    {"UnterminatedBlockComment", "/* a ", ""},
    {"UnterminatedMarkupComment", "<!-- a", "-"},
    {"CssDeclarationsAfterTheLastBrace", "color: red; ", "{ a: b"},
    {"LongWord", "a", " b: c = 1"},
    {"LongNumber", "1_", "a 1"},
    {"DeepNesting", "{[(<", ")]}"},
    {"DashesAndColons", "- -:", "\n:"},
    {"SpacesAndEquals", " a ", "="},
    {"Quotes", "'\"`", "'"},
    {"ShortLines", "a: 'b' # c\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Inputs, CodeHighlighterPathological, testing::ValuesIn(pathologicalCases),
                         [](const testing::TestParamInfo<PathologicalCase> &info) { return info.param.name; });

} // namespace
} // namespace Tarvel
