/*
 * Runs byte strings through the UTF-8 validator and the repairing decoder, and sorts a few names
 * with the localized comparison. Each validity row carries its expected verdict, and one
 * parameterized test body serves them all. The rows cover strict decoding rules, such as overlong
 * forms and surrogates, and then errors placed around eight-byte boundaries.
 */
#include "Platform/Utf8.h"

#include <gtest/gtest.h>

using namespace Tarvel;

struct Utf8Case
{
    const char *name;
    // GoogleTest finds this by argument lookup and prints the row's name in failures instead of
    // its raw bytes.
    friend void PrintTo(const Utf8Case &c, std::ostream *out) { *out << c.name; }
    QByteArray bytes;
    bool valid;
};

class Utf8Validity : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8Validity, MatchesStrictDecoder)
{
    EXPECT_EQ(Utf8::isValid(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validity,
    testing::Values(Utf8Case{"empty", QByteArray(), true}, Utf8Case{"ascii", "abc", true},
                    Utf8Case{"twoByte", "\xC3\xA9", true}, Utf8Case{"bom", "\xEF\xBB\xBF", true},
                    Utf8Case{"fourByte", "\xF0\x9F\x98\x80", true},
                    Utf8Case{"overlongSlash", "\xC0\xAF", false}, Utf8Case{"overlongThree", "\xE0\x80\xAF", false},
                    Utf8Case{"surrogate", "\xED\xA0\x80", false}, Utf8Case{"aboveMax", "\xF4\x90\x80\x80", false},
                    Utf8Case{"truncated", "\xE2\x82", false}, Utf8Case{"loneContinuation", "\x80", false},
                    Utf8Case{"byteFF", "a\xFF", false},
                    // Long ASCII runs are skipped word by word; what follows one is still checked.
                    Utf8Case{"invalidAtWordEnd", "1234567\xFF", false},
                    Utf8Case{"invalidAfterWord", "12345678\xFF", false},
                    Utf8Case{"invalidAfterTwoWords", "1234567812345678" "9\x80", false},
                    Utf8Case{"sequenceAcrossWord", "123456\xE2\x82\xAC" "12345678\xC3\xA9", true},
                    Utf8Case{"truncatedAfterWords", "1234567812345678\xE2\x82", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Utf8, DecodeReplacesInvalidBytes)
{
    // The literal is split because \xFFb would be read as one longer hex escape. The lone FF
    // becomes U+FFFD, EF BF BD in UTF-8, and both neighbours survive.
    const QString text = Utf8::decodeRepairing("a\xFF" "b");
    EXPECT_EQ(text, QString::fromUtf8("a\xEF\xBF\xBD" "b"));
}

#include "Platform/NameOrder.h"

#include <QStringList>

TEST(NameOrder, NumbersByValueAndCaseIgnored)
{
    QStringList names{QStringLiteral("Page 10"), QStringLiteral("page 2"), QStringLiteral("Page 1")};
    // Compared character by character, "Page 10" would come before "page 2"; here 2 sorts below 10
    // by value.
    std::stable_sort(names.begin(), names.end(), localizedStandardLess);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Page 1"), QStringLiteral("page 2"), QStringLiteral("Page 10")}));
}
