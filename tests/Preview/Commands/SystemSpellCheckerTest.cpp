#include "Preview/Commands/SystemSpellChecker.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

TEST(SystemSpellChecker, KnowsEnglishAndRussianWords)
{
    const auto checker = makeSystemSpellChecker();
    if (!checker)
        GTEST_SKIP() << "no Hunspell dictionaries on this machine";
    EXPECT_TRUE(checker->isCorrect(u"words"));
    EXPECT_FALSE(checker->isCorrect(u"wrods"));
    EXPECT_TRUE(checker->isCorrect(u"слово"));
    EXPECT_FALSE(checker->isCorrect(u"слвоо"));
}

TEST(SystemSpellChecker, MissingDictionariesGiveNoChecker)
{
    EXPECT_EQ(makeSystemSpellChecker({QStringLiteral("/nonexistent")}, {QStringLiteral("xx_XX")}), nullptr);
}

} // namespace
} // namespace Tarvel
