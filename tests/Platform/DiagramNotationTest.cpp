/*
 * Checks how diagram notations are found: by the first word of a code fence's info string, by a
 * file name's ending, by raw value and by a search query. The info string cases are a
 * parameterized table, while the other lookups use loops or single checks. A notation either has
 * fence words or is a file notation, and the latter is found by file name but neither by info
 * string nor by search.
 */
#include "Platform/DiagramNotation.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Tarvel;
using Case = DiagramNotation::Case;

namespace {

struct InfoCase
{
    const char *name;
    // No value means that there is no info string at all, which differs from one holding only
    // white space; both must find nothing.
    std::optional<QString> info;
    std::optional<Case> expected;
    // Makes a failing case print its short name instead of the raw bytes of the struct.
    friend void PrintTo(const InfoCase &c, std::ostream *out) { *out << c.name; }
};

class DiagramNotationInfoString : public testing::TestWithParam<InfoCase>
{
};

} // namespace

TEST_P(DiagramNotationInfoString, FirstWordNamesTheNotation)
{
    const auto found = DiagramNotation::forInfoString(GetParam().info);
    // Must stop the test on a mismatch, since the comparison below reads the expected value
    // whenever one was found.
    ASSERT_EQ(found.has_value(), GetParam().expected.has_value());
    if (found) {
        EXPECT_EQ(found->value(), *GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiagramNotationInfoString,
    testing::Values(InfoCase{"puml", QStringLiteral("puml"), Case::plantuml},
                    InfoCase{"bob", QStringLiteral("bob"), Case::svgbob},
                    InfoCase{"dotInCapitals", QStringLiteral("DOT"), Case::graphviz},
                    InfoCase{"graphviz", QStringLiteral("graphviz"), Case::graphviz},
                    InfoCase{"vegaLite", QStringLiteral("vega-lite"), Case::vegaLite},
                    InfoCase{"vega", QStringLiteral("vega"), Case::vega},
                    InfoCase{"leadingTabAndMoreWords", QStringLiteral("\t Mermaid title=x"), Case::mermaid},
                    InfoCase{"onlyWhitespace", QStringLiteral(" \t\n"), std::nullopt},
                    InfoCase{"absent", std::nullopt, std::nullopt},
                    InfoCase{"fileOnlyNotation", QStringLiteral("bpmn"), std::nullopt},
                    InfoCase{"prefixOfAWord", QStringLiteral("merm"), std::nullopt},
                    InfoCase{"wordWithASuffix", QStringLiteral("mermaid2"), std::nullopt}));

TEST(DiagramNotation, TableHoldsThirteenNotationsWithUniqueFenceWords)
{
    // A word used by two notations would be counted twice but kept once in the set, so equal sizes
    // at the end prove that the words are unique.
    QSet<QString> words;
    qsizetype count = 0;
    for (const DiagramNotation notation : DiagramNotation::allCases()) {
        EXPECT_EQ(DiagramNotation::fromRawValue(notation.rawValue()), notation);
        // Exactly the notations without fence words are files: 13 in all less 11 fenced leaves 2.
        EXPECT_EQ(notation.isFile(), notation.fenceWords().isEmpty()) << notation.rawValue().toStdString();
        for (const QString &word : notation.fenceWords()) {
            words.insert(word);
            ++count;
        }
    }
    EXPECT_EQ(DiagramNotation::allCases().size(), 13);
    EXPECT_EQ(DiagramNotation::fenced().size(), 11);
    EXPECT_EQ(count, 14);
    EXPECT_EQ(words.size(), count);
    EXPECT_EQ(DiagramNotation(Case::graphviz).fenceWords().first(), QStringLiteral("dot"));
    // Graphviz is drawn by its own WebAssembly build, whose version enters its keys.
    EXPECT_EQ(DiagramNotation(Case::graphviz).engineID(), QStringLiteral("graphviz"));
    EXPECT_EQ(DiagramNotation(Case::vegaLite).engineID(), QStringLiteral("vega"));
    // Raw values must match in case, unlike the words of an info string.
    EXPECT_FALSE(DiagramNotation::fromRawValue(u"Mermaid"));
}

TEST(DiagramNotation, FileNamesByEnding)
{
    // The ending has two parts and ignores case; a plain .svg, checked below, is no diagram.
    EXPECT_EQ(DiagramNotation::forFileName(QStringLiteral("a/B.DRAWIO.SVG")), DiagramNotation(Case::drawio));
    EXPECT_EQ(DiagramNotation::forFileName(QStringLiteral("x.dio")), DiagramNotation(Case::drawio));
    EXPECT_EQ(DiagramNotation::forFileName(QStringLiteral("flow.bpmn")), DiagramNotation(Case::bpmn));
    EXPECT_FALSE(DiagramNotation::forFileName(QStringLiteral("flow.svg")));
    EXPECT_FALSE(DiagramNotation::forFileName(QStringLiteral("flow.bpmn.txt")));
}

TEST(DiagramNotation, SearchOffersPrefixMatchesBeforeInnerMatches)
{
    // Joins the raw values so that one comparison covers both the members and their order.
    const auto raw = [](const QList<DiagramNotation> &notations) {
        QStringList values;
        for (const DiagramNotation notation : notations)
            values.append(notation.rawValue());
        return values.join(u',');
    };
    // For "d", graphviz (fence word "dot") and d2 come before mermaid and wavedrom, which hold the
    // letter further in. Queries are trimmed and ignore case, "form" reaches math by its title
    // "Formula", and an empty query lists all 11 fenced notations.
    const struct
    {
        const char *query;
        const char *expected;
    } cases[] = {
        {"d", "graphviz,d2,mermaid,wavedrom"},
        {" \tVE ", "vega-lite,vega,wavedrom"},
        {"form", "math"},
        {"x", ""},
        {"bpmn", ""},
        {"draw", ""},
        {"", "mermaid,plantuml,graphviz,vega-lite,vega,wavedrom,nomnoml,pikchr,svgbob,d2,math"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(raw(DiagramNotation::search(QString::fromUtf8(c.query))), QString::fromUtf8(c.expected)) << c.query;
    EXPECT_EQ(DiagramNotation(Case::nomnoml).title(), QStringLiteral("nomnoml"));
    EXPECT_EQ(DiagramNotation(Case::math).title(), QStringLiteral("Formula"));
}
