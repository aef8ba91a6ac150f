/*
 * Checks the list a user picks a code language from: which rows a typed filter gives and in what
 * order, which row is marked as current, and how keys move and choose. The filter tests compare
 * row titles in order, and the empty filter is checked against the language table for the full
 * list.
 */
#include "Preview/Commands/LanguagePicking.h"

#include "Preview/Highlighting/CodeLanguage.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using LanguagePicking::Row;

QStringList titles(const QList<Row> &rows)
{
    QStringList found;
    for (const Row &row : rows)
        found.append(row.title);
    return found;
}

struct FilterCase
{
    const char *name;
    QString filter;
    QStringList titles;
};

// GoogleTest finds this through the namespace of the type, so it must stay beside it. Without it a
// failing case would be printed as raw bytes and not by name.
void PrintTo(const FilterCase &c, std::ostream *out) { *out << c.name; }

class LanguagePickerRows : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(LanguagePickerRows, ListTheMatchesInOrder)
{
    EXPECT_EQ(titles(LanguagePicking::rows(GetParam().filter)), GetParam().titles);
}

// For "do" the order is Dockerfile, which starts with it, Markdown, which contains it, Graphviz,
// whose title has no "do", and last the offer to use the typed word. That offer is left out when
// the text is already a known word or alias, as with "py" or "svg". Outer white space and
// backticks are removed first, so a filter of two backticks has nothing left and gives no rows.
const FilterCase filterCases[] = {
    {"AliasIsAKnownWord", QStringLiteral("py"), {QStringLiteral("Python")}},
    {"PrefixThenSubstringThenNotationThenUse", QStringLiteral("do"),
     {QStringLiteral("Dockerfile"), QStringLiteral("Markdown"), QStringLiteral("Graphviz"), QStringLiteral("Use “do”")}},
    {"SubstringsInTableOrder", QStringLiteral(" script\t"),
     {QStringLiteral("JavaScript"), QStringLiteral("TypeScript"), QStringLiteral("Use “script”")}},
    {"PlainText", QStringLiteral("plain"), {QStringLiteral("Plain Text"), QStringLiteral("Use “plain”")}},
    {"BackticksLeaveTheWord", QStringLiteral("`x`"), {QStringLiteral("Use “x”")}},
    {"NotationInAnyCase", QStringLiteral("MERMAID"), {QStringLiteral("Mermaid")}},
    {"AliasOfXml", QStringLiteral("svg"), {QStringLiteral("XML"), QStringLiteral("Svgbob")}},
    {"NothingToOffer", QStringLiteral("``"), {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LanguagePickerRows, ::testing::ValuesIn(filterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LanguagePickerRows, EmptyFilterOffersEverything)
{
    const QList<Row> rows = LanguagePicking::rows(QString());
    // Plain Text comes first, then the languages in table order, then 11 more rows ending with
    // Formula. The exact count also shows that an empty filter adds no row for a typed word.
    ASSERT_EQ(rows.size(), 1 + CodeLanguage::all().size() + 11);
    EXPECT_EQ(rows.first(), (Row{QStringLiteral("Plain Text"), std::nullopt}));
    EXPECT_EQ(rows.at(1).word, CodeLanguage::all().first().word);
    EXPECT_EQ(rows.last(), (Row{QStringLiteral("Formula"), QStringLiteral("math")}));
    // Nine from the end is the third of those 11 rows.
    EXPECT_EQ(rows.at(rows.size() - 9).word, QStringLiteral("dot"));
}

TEST(LanguagePickerRows, CurrentRowByLanguageOrExactWord)
{
    const QList<Row> rows = LanguagePicking::rows(QString());
    // Collects the titles of all current rows and not just the first, so two rows marked at once
    // would fail too.
    const auto current = [&](const std::optional<QString> &word) {
        QStringList found;
        for (const Row &row : rows)
            if (LanguagePicking::isCurrent(row, word))
                found.append(row.title);
        return found;
    };
    // A language is matched through its aliases, so js marks JavaScript. Mermaid is matched by its
    // exact word, so a capital M marks nothing. No word and an empty word both mean Plain Text.
    EXPECT_EQ(current(QStringLiteral("js")), QStringList{QStringLiteral("JavaScript")});
    EXPECT_EQ(current(QStringLiteral("Mermaid")), QStringList{});
    EXPECT_EQ(current(QStringLiteral("mermaid")), QStringList{QStringLiteral("Mermaid")});
    EXPECT_EQ(current(std::nullopt), QStringList{QStringLiteral("Plain Text")});
    EXPECT_EQ(current(QString()), QStringList{QStringLiteral("Plain Text")});
}

TEST(LanguagePickerKeys, ArrowsStayOnTheRowsAndReturnChoosesTheHighlight)
{
    // The arguments are the highlighted row, the number of rows and the step. The result stops at
    // both ends without wrapping, and with no rows it stays 0.
    EXPECT_EQ(LanguagePicking::moved(0, 3, 1), 1);
    EXPECT_EQ(LanguagePicking::moved(2, 3, 1), 2);
    EXPECT_EQ(LanguagePicking::moved(0, 3, -1), 0);
    EXPECT_EQ(LanguagePicking::moved(0, 0, 1), 0);
    const QList<Row> rows = LanguagePicking::rows(QStringLiteral("py"));
    EXPECT_EQ(LanguagePicking::chosen(rows, 0)->word, QStringLiteral("python"));
    // The filter "py" gives one row, so index 1 is past the end and chooses nothing, as does any
    // index into an empty list.
    EXPECT_FALSE(LanguagePicking::chosen(rows, 1));
    EXPECT_FALSE(LanguagePicking::chosen({}, 0));
}

} // namespace
} // namespace Tarvel
