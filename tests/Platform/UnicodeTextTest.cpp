/*
 * Checks the text helpers where UTF-16 units, Unicode scalars and visible characters differ. The
 * tests cover ordering and equality across composed and decomposed spellings, trimming at the
 * ends, splitting into grapheme clusters, and telling paragraph separators from other line breaks.
 * Tables put characters that must match beside close neighbours that must not.
 */
#include "Platform/UnicodeText.h"

#include <gtest/gtest.h>

using namespace Tarvel;

TEST(UnicodeText, ScalarOrderAboveTheBasicPlaneAndAcrossSpellings)
{
    // U+FF5E sorts before U+1F600 as scalars, after it as UTF-16 units.
    EXPECT_TRUE(UnicodeText::scalarLess(QStringLiteral("\uFF5E"), QString::fromUcs4(U"\U0001F600")));
    EXPECT_FALSE(UnicodeText::scalarLess(QString::fromUcs4(U"\U0001F600"), QStringLiteral("\uFF5E")));
    // The same word with é as one character and as e plus a combining accent. The two count as
    // equal, so neither may sort before the other; case still matters.
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_TRUE(UnicodeText::same(composed, decomposed));
    EXPECT_FALSE(UnicodeText::scalarLess(composed, decomposed));
    EXPECT_FALSE(UnicodeText::scalarLess(decomposed, composed));
    EXPECT_FALSE(UnicodeText::same(QStringLiteral("Cafe"), QStringLiteral("cafe")));
}

// Every pair of texts around the surrogate range and prefixes of each other: the
// order of canonical texts compared in place is their UTF-8 byte order.
TEST(UnicodeText, InPlaceScalarOrderIsUtf8ByteOrder)
{
    // Surrogates occupy U+D800 to U+DFFF, so comparing units would put U+10000 (D800 DC00) before
    // U+E000. In UTF-8 U+E000 starts with EE and U+10000 with F0, which gives the scalar order.
    // The loops also compare each text with itself, where less must be false.
    const QStringList texts{QString(), u"a"_qs, u"ab"_qs, u"b"_qs, u"\u00E9"_qs, u"\uD7FF"_qs, u"\uE000"_qs,
                            u"\uFF5E"_qs, u"\uFFFF"_qs, u"a\uFFFF"_qs, QString::fromUcs4(U"\U00010000"),
                            QString::fromUcs4(U"\U0001F600"), QString::fromUcs4(U"a\U0001F600"),
                            QString::fromUcs4(U"\U0001F600x"), QString::fromUcs4(U"\U0010FFFF")};
    for (const QString &a : texts)
        for (const QString &b : texts)
            EXPECT_EQ(UnicodeText::scalarOrderLess(a, b), a.toUtf8() < b.toUtf8())
                << a.toStdString() << " / " << b.toStdString();
}

TEST(UnicodeText, TrimmingKeepsLineBreaks)
{
    struct Case { QString text, horizontal, spacesAndTabs; };
    // The horizontal trim also takes the no-break space and U+2003, which the other trim leaves.
    // In the third row the line breaks are outermost and stop both trims, so the spaces next to x
    // stay.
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
    // Nine UTF-16 units in four clusters: e with its accent (2), the CR LF pair (2), x (1), and a
    // thumb with its skin tone, two surrogate pairs (4).
    const QString text = QStringLiteral("e\u0301\r\nx") + QString::fromUcs4(U"\U0001F44D\U0001F3FD");
    const QStringList expected{QStringLiteral("e\u0301"), QStringLiteral("\r\n"), QStringLiteral("x"),
                               QString::fromUcs4(U"\U0001F44D\U0001F3FD")};
    EXPECT_EQ(UnicodeText::graphemes(text), expected);
    // Boundaries are unit offsets and include both the start and the end, so four clusters give
    // five of them. An empty text has the single boundary 0 and no clusters.
    EXPECT_EQ(UnicodeText::graphemeBoundaries(text), (QList<qsizetype>{0, 2, 4, 5, text.size()}));
    EXPECT_EQ(UnicodeText::graphemeCount(text), 4);
    EXPECT_EQ(UnicodeText::graphemeCount(QString()), 0);
    EXPECT_EQ(UnicodeText::graphemeBoundaries(QString()), QList<qsizetype>{0});
    EXPECT_TRUE(UnicodeText::graphemes(QString()).isEmpty());
}

// Paragraph separators are the page text's three; line breaks are Unicode's mandatory
// ones, and the characters beside them in the code charts are neither.
TEST(UnicodeText, ParagraphSeparatorsAndLineBreaks)
{
    struct Row
    {
        char16_t character;
        bool separatesParagraphs;
        bool breaksLines;
    };
    // Each paragraph separator is a line break too, but not the reverse: 0x0B, 0x0C, 0x85 and
    // 0x2028 break a line within a paragraph.
    const Row rows[] = {
        {u'\n', true, true},    {u'\r', true, true},     {0x2029, true, true},  {0x0B, false, true},
        {0x0C, false, true},    {0x85, false, true},     {0x2028, false, true}, {0x09, false, false},
        {u' ', false, false},   {0x0E, false, false},    {0x84, false, false},  {0x2027, false, false},
        {0x202A, false, false}, {0x00A0, false, false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(UnicodeText::isParagraphSeparator(QChar(row.character)), row.separatesParagraphs)
            << std::hex << int(row.character);
        EXPECT_EQ(UnicodeText::isLineBreak(QChar(row.character)), row.breaksLines) << std::hex << int(row.character);
    }
}

TEST(UnicodeText, TrimmedByStripsOnlyTheEnds)
{
    const auto dash = [](QChar c) { return c == u'-'; };
    // Trimming stops at the first character from each end that the predicate rejects, so the inner
    // dash stays. A text made up of dashes alone becomes empty.
    EXPECT_EQ(UnicodeText::trimmedBy(QStringLiteral("--a-b--"), dash), QStringLiteral("a-b"));
    EXPECT_EQ(UnicodeText::trimmedBy(QStringLiteral("---"), dash), QString());
    EXPECT_EQ(UnicodeText::trimmedBy(QString(), dash), QString());
}
