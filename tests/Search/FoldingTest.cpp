#include "Search/Folding.h"

#include <gtest/gtest.h>

#include <random>

using namespace Tarvel;

struct FoldCase
{
    const char *name;
    const char *text;
    const char *folded;
    friend void PrintTo(const FoldCase &c, std::ostream *out) { *out << c.name; }
};

class Folding : public testing::TestWithParam<FoldCase>
{
};

TEST_P(Folding, IgnoresCaseDiacriticsAndWidth)
{
    EXPECT_EQ(Search::fold(QString::fromUtf8(GetParam().text)).toStdString(), std::string(GetParam().folded));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Folding,
    testing::Values(FoldCase{"latinCase", "INSTALL Guide", "install guide"},
                    FoldCase{"latinDiacritics", "Über Café naïve", "uber cafe naive"},
                    FoldCase{"decomposedEqualsComposed", "Cafe\xCC\x81", "cafe"},
                    FoldCase{"sharpS", "Straße", "strasse"},
                    FoldCase{"cyrillicCase", "ПРОГРАММА", "программа"},
                    // The breve is a diacritic: й folds to и, ё to е.
                    FoldCase{"cyrillicDiacritics", "Йод Ёлка", "иод елка"},
                    FoldCase{"fullWidthLatin", "ＡＢＣ１２３", "abc123"},
                    FoldCase{"ideographicSpace", "a\xE3\x80\x80" "b", "a b"},
                    FoldCase{"halfWidthKatakana", "\xEF\xBD\xB1", "\xE3\x82\xA2"},
                    FoldCase{"ligatureKept", "\xEF\xAC\x81", "\xEF\xAC\x81"}),
    [](const auto &info) { return std::string(info.param.name); });

// Texts of Latin, Greek, Cyrillic and Armenian fold character by character; that must
// give what normalizing the whole text gives, next to every other character of those
// scripts, marks and characters past them included.
TEST(Folding, CharacterByCharacterAgreesWithNormalizing)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> below(0x20, 0x058F);
    const QString marks = u"\u0301\u0308\u0483\u05B0\u3099"_qs;
    for (char16_t c = 0x20; c < 0x0590; ++c) {
        for (const QString &text : {QString(QChar(c)), u"Ab"_qs + QChar(c) + u"Z\u00E9"_qs,
                                    QString(QChar(c)) + marks[c % marks.size()], QString(QChar(c)) + QChar(below(random))}) {
            ASSERT_EQ(Search::fold(text), Search::foldByNormalizing(text))
                << std::hex << int(c) << " in " << text.toStdString();
        }
    }
    for (int run = 0; run < 2'000; ++run) {
        QString text;
        for (int i = 0; i < 12; ++i)
            text += QChar(char16_t(below(random)));
        ASSERT_EQ(Search::fold(text), Search::foldByNormalizing(text)) << text.toStdString();
    }
}

// Bytes written straight into the packs must be those of converting and folding the
// text: characters of one and two bytes, folds that grow ("ß", "ŉ"), marks, and texts
// that take the general path (wide forms, CJK, pairs and lone surrogates).
TEST(Folding, BytesWrittenStraightAreTheConvertedFold)
{
    std::mt19937 random(5);
    const QString pool = u"aZ09 ~\u00DF\u0149\u0130\u00C9\u00E9\u0301\u0391\u03C2\u0401\u0439\u0531\u058F\u0590\uFF21\u65E5"_qs
                         + QChar(0xD83D) + QChar(0xDE42) + QChar(0xDC00);
    for (int run = 0; run < 3'000; ++run) {
        QString text;
        const int length = int(random() % 10);
        for (int i = 0; i < length; ++i)
            text += run % 3 == 0 ? QChar(char16_t(0x20 + random() % 0x570)) : pool[qsizetype(random() % pool.size())];
        QByteArray utf8 = "lead", folded = "LEAD";
        Search::appendUtf8AndFold(text, utf8, folded);
        ASSERT_EQ(utf8, "lead" + text.toUtf8()) << text.toStdString();
        ASSERT_EQ(folded, "LEAD" + Search::fold(text).toUtf8()) << text.toStdString();
    }
}
