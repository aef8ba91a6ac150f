#include "Search/Folding.h"

#include <gtest/gtest.h>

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
