#include "Platform/UnicodeText.h"

#include <gtest/gtest.h>

using namespace Tarvel;

TEST(UnicodeText, ScalarOrderAboveTheBasicPlaneAndAcrossSpellings)
{
    // U+FF5E sorts before U+1F600 as scalars, after it as UTF-16 units.
    EXPECT_TRUE(UnicodeText::scalarLess(QStringLiteral("\uFF5E"), QString::fromUcs4(U"\U0001F600")));
    EXPECT_FALSE(UnicodeText::scalarLess(QString::fromUcs4(U"\U0001F600"), QStringLiteral("\uFF5E")));
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_TRUE(UnicodeText::same(composed, decomposed));
    EXPECT_FALSE(UnicodeText::scalarLess(composed, decomposed));
    EXPECT_FALSE(UnicodeText::scalarLess(decomposed, composed));
    EXPECT_FALSE(UnicodeText::same(QStringLiteral("Cafe"), QStringLiteral("cafe")));
}

TEST(UnicodeText, TrimmingKeepsLineBreaks)
{
    struct Case { QString text, horizontal, spacesAndTabs; };
    const Case cases[] = {
        {QStringLiteral(" \ta b\t "), QStringLiteral("a b"), QStringLiteral("a b")},
        {QStringLiteral("\u00A0x\u2003"), QStringLiteral("x"), QStringLiteral("\u00A0x\u2003")},
        {QStringLiteral("\n x \r\n"), QStringLiteral("\n x \r\n"), QStringLiteral("\n x \r\n")},
        {QStringLiteral("   "), QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UnicodeText::trimmedHorizontal(c.text), c.horizontal) << c.text.toStdString();
        EXPECT_EQ(UnicodeText::trimmedSpacesAndTabs(c.text), c.spacesAndTabs) << c.text.toStdString();
    }
}

TEST(UnicodeText, GraphemesKeepClustersWhole)
{
    const QString text = QStringLiteral("e\u0301\r\nx") + QString::fromUcs4(U"\U0001F44D\U0001F3FD");
    const QStringList expected{QStringLiteral("e\u0301"), QStringLiteral("\r\n"), QStringLiteral("x"),
                               QString::fromUcs4(U"\U0001F44D\U0001F3FD")};
    EXPECT_EQ(UnicodeText::graphemes(text), expected);
    EXPECT_EQ(UnicodeText::graphemeBoundaries(text), (QList<qsizetype>{0, 2, 4, 5, text.size()}));
    EXPECT_EQ(UnicodeText::graphemeCount(text), 4);
    EXPECT_EQ(UnicodeText::graphemeCount(QString()), 0);
    EXPECT_EQ(UnicodeText::graphemeBoundaries(QString()), QList<qsizetype>{0});
    EXPECT_TRUE(UnicodeText::graphemes(QString()).isEmpty());
}
