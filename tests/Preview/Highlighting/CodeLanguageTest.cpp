/*
 * Checks the table of highlighting languages and the functions that search it or clean up text for
 * it. One test fixes the rules the table itself must keep, such as lower-case words that occur
 * only once, and the lookups lean on them. Two parameterized suites then run exact lookup and
 * search over lists of cases, comparing display names rather than whole rows. The remaining tests
 * pin down blank queries, the first word of an info string and the removal of characters from a
 * typed word.
 */
#include "Preview/Highlighting/CodeLanguage.h"

#include <gtest/gtest.h>

#include <QSet>

#include <ostream>

namespace Tarvel {
namespace {

// Joining the names into one string lets a single comparison check members, order and count, and a
// failure prints readable text.
std::string names(const QList<CodeLanguage> &languages)
{
    QStringList result;
    for (const CodeLanguage &language : languages)
        result.append(language.name);
    return result.join(QStringLiteral(", ")).toStdString();
}

TEST(CodeLanguage, TableHasThirtyRowsWithUniqueWordsAndAliases)
{
    const QList<CodeLanguage> &all = CodeLanguage::all();
    // Stops the test on a wrong size, since first() and last() below need a list that is not
    // empty.
    ASSERT_EQ(all.size(), 30);
    EXPECT_EQ(all.first(), (CodeLanguage{QStringLiteral("Bash"), QStringLiteral("bash"),
                                         {QStringLiteral("sh"), QStringLiteral("zsh")}}));
    EXPECT_EQ(all.last().name, QStringLiteral("YAML"));
    // One set spans the whole table, so a word fails if it recurs in another row or among its own
    // row's aliases.
    QSet<QString> words;
    for (const CodeLanguage &language : all) {
        for (const QString &word : QStringList{language.word} + language.aliases) {
            // Lookup lower-cases what it is given, so an entry stored with capitals could not be
            // found.
            EXPECT_EQ(word, word.toLower());
            EXPECT_FALSE(words.contains(word)) << word.toStdString();
            words.insert(word);
        }
    }
    // Equal addresses show that each call hands out the same list instead of building a new one.
    EXPECT_EQ(&CodeLanguage::all(), &all);
}

struct NamedCase
{
    const char *name;
    std::optional<QString> word;
    std::optional<QString> expected; // display name
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// NamedCase.
void PrintTo(const NamedCase &c, std::ostream *out)
{
    *out << c.name;
}

class CodeLanguageNamed : public testing::TestWithParam<NamedCase>
{};

TEST_P(CodeLanguageNamed, FindsTheRowOfTheLowerCasedWord)
{
    const std::optional<CodeLanguage> language = CodeLanguage::named(GetParam().word);
    // Reducing the row to an optional name lets a missing row and a wrong row fail through the
    // same comparison.
    EXPECT_EQ(language ? std::optional<QString>(language->name) : std::nullopt, GetParam().expected);
}

// Only case is forgiven: "PY" finds Python, but " python" does not, because nothing is trimmed.
// "C#" finds nothing, as a display name counts only if it is also a word or alias.
const NamedCase namedCases[] = {
    {"Absent", std::nullopt, std::nullopt},
    {"Empty", QString(), std::nullopt},
    {"UpperCaseAlias", QStringLiteral("PY"), QStringLiteral("Python")},
    {"AliasWithDash", QStringLiteral("Obj-C"), QStringLiteral("Objective-C")},
    {"Word", QStringLiteral("objectivec"), QStringLiteral("Objective-C")},
    {"Js", QStringLiteral("JS"), QStringLiteral("JavaScript")},
    {"CPlusPlusAlias", QStringLiteral("c++"), QStringLiteral("C++")},
    {"LastAlias", QStringLiteral("shell-session"), QStringLiteral("Shell")},
    {"NotTrimmedLeading", QStringLiteral(" python"), std::nullopt},
    {"NotTrimmedTrailing", QStringLiteral("rust "), std::nullopt},
    {"DisplayNameIsNoWord", QStringLiteral("C#"), std::nullopt},
    {"Unknown", QStringLiteral("cobol"), std::nullopt},
};

// The case name becomes part of the test name, so it must be unique and free of punctuation, hence
// "CPlusPlusAlias".
INSTANTIATE_TEST_SUITE_P(Words, CodeLanguageNamed, testing::ValuesIn(namedCases),
                         [](const testing::TestParamInfo<NamedCase> &info) { return info.param.name; });

struct MatchingCase
{
    const char *name;
    QString query;
    QStringList expected; // display names
};

void PrintTo(const MatchingCase &c, std::ostream *out)
{
    *out << c.name;
}

class CodeLanguageMatching : public testing::TestWithParam<MatchingCase>
{};

TEST_P(CodeLanguageMatching, ListsPrefixMatchesThenContainingOnes)
{
    EXPECT_EQ(names(CodeLanguage::matching(GetParam().query)), GetParam().expected.join(QStringLiteral(", ")).toStdString());
}

// Prefix matches come first, judged by aliases too: "sh" lists Bash ahead of PowerShell because
// "sh" is itself a Bash alias. A row appears once however many of its keys match. Tabs, no-break
// spaces and em spaces around the query are dropped, but a line break stays and makes "py\n" match
// nothing.
const MatchingCase matchingCases[] = {
    {"Sh", QStringLiteral("sh"),
     {QStringLiteral("Bash"), QStringLiteral("Shell"), QStringLiteral("C#"), QStringLiteral("PowerShell")}},
    {"X", QStringLiteral("x"),
     {QStringLiteral("HTML"), QStringLiteral("XML"), QStringLiteral("JavaScript"), QStringLiteral("TypeScript")}},
    {"Ml", QStringLiteral("ml"),
     {QStringLiteral("HTML"), QStringLiteral("TOML"), QStringLiteral("XML"), QStringLiteral("YAML")}},
    {"UpperCase", QStringLiteral("PY"), {QStringLiteral("Python")}},
    {"TrimmedSpacesAndTabs", QStringLiteral("\t\u00A0 py \u2003"), {QStringLiteral("Python")}},
    {"NoMatch", QStringLiteral("zz"), {}},
    {"LineBreakIsNotTrimmed", QStringLiteral("py\n"), {}},
    {"ManyKeysOfOneRow", QStringLiteral("c"),
     {QStringLiteral("C"), QStringLiteral("C#"), QStringLiteral("C++"), QStringLiteral("CSS"),
      QStringLiteral("INI"), QStringLiteral("Shell"), QStringLiteral("Diff"), QStringLiteral("Dockerfile"), QStringLiteral("JavaScript"),
      QStringLiteral("JSON"), QStringLiteral("Objective-C"), QStringLiteral("TypeScript")}},
};

INSTANTIATE_TEST_SUITE_P(Queries, CodeLanguageMatching, testing::ValuesIn(matchingCases),
                         [](const testing::TestParamInfo<MatchingCase> &info) { return info.param.name; });

TEST(CodeLanguage, BlankQueryListsEveryRowInTableOrder)
{
    EXPECT_EQ(CodeLanguage::matching(QString()), CodeLanguage::all());
    EXPECT_EQ(CodeLanguage::matching(QStringLiteral("  \t ")), CodeLanguage::all());
}

TEST(CodeLanguage, FirstInfoWordSplitsAtUnicodeWhitespace)
{
    EXPECT_EQ(CodeLanguage::firstInfoWord(std::nullopt), std::nullopt);
    // Blank text gives an absent word, not an empty one.
    EXPECT_EQ(CodeLanguage::firstInfoWord(QStringLiteral(" \t ")), std::nullopt);
    EXPECT_EQ(CodeLanguage::firstInfoWord(QString()), std::nullopt);
    EXPECT_EQ(CodeLanguage::firstInfoWord(QStringLiteral("python title=x.py")), QStringLiteral("python"));
    // The em space in front is skipped and the no-break space ends the word, leaving "js".
    EXPECT_EQ(CodeLanguage::firstInfoWord(QStringLiteral("\u2003js\u00A0x")), QStringLiteral("js"));
}

TEST(CodeLanguage, SanitizedWordDropsWhitespaceAndBackticks)
{
    EXPECT_EQ(CodeLanguage::sanitizedWord(QStringLiteral("my lang`")), QStringLiteral("mylang"));
    // Characters are removed inside the word as well as at its ends, and capitals survive.
    EXPECT_EQ(CodeLanguage::sanitizedWord(QStringLiteral(" O`bj\t-C\n")), QStringLiteral("Obj-C"));
    EXPECT_EQ(CodeLanguage::sanitizedWord(QStringLiteral("` \u00A0`\t")), QString());
}

} // namespace
} // namespace Tarvel
