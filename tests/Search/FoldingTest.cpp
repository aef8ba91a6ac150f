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
