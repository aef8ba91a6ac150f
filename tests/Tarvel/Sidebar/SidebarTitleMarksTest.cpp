/*
 * Checks which parts of a row title are marked for a filter query. Each query word that is found
 * gives one range, as start and length in the units of the original title, in the order of the
 * words.
 */
#include "Tarvel/Sidebar/SidebarTitleMarks.h"

#include <gtest/gtest.h>

using namespace Tarvel;

TEST(SidebarTitleMarks, HighlightsEachQueryWordsFirstOccurrence)
{
    struct Case
    {
        const char *name;
        QString title;
        QString query;
        QList<TitleRange> expected;
    };
    // In the decomposed title the accent is a unit of its own, so "bar" starts at 6 and not 5.
    // "beta alpha beta" marks beta twice because a repeated word is looked up again, and a query
    // of spaces holds no words.
    const Case cases[] = {
        {"case is ignored", QStringLiteral("Getting Started"), QStringLiteral("start"), {{8, 5}}},
        {"diacritics are ignored both ways", QStringLiteral("Café Notes"), QStringLiteral("cafe"), {{0, 4}}},
        {"query accents", QStringLiteral("Resume"), QStringLiteral("résumé"), {{0, 6}}},
        {"decomposed title keeps its units", QStringLiteral("Cafe\u0301 bar"), QStringLiteral("bar"), {{6, 3}}},
        {"words in query order, repeats kept", QStringLiteral("alpha beta"), QStringLiteral("beta alpha beta"),
         {{6, 4}, {0, 5}, {6, 4}}},
        {"absent word adds nothing", QStringLiteral("Setup"), QStringLiteral("zzz set"), {{0, 3}}},
        {"only spaces", QStringLiteral("Setup"), QStringLiteral("   "), {}},
        {"Cyrillic", QStringLiteral("Ёлка и Дерево"), QStringLiteral("ёлка дерево"), {{0, 4}, {7, 6}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SidebarTitleMarks::highlights(c.title, c.query), c.expected) << c.name;
}
