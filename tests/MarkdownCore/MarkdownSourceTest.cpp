/*
 * Checks the facts read from a page's raw bytes before parsing: its line ending, byte order mark,
 * UTF-8 validity and NUL bytes. A table compares them page by page, and two tests cover the raw
 * values of line endings and equality.
 */
#include "MarkdownCore/MarkdownSource.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using LE = MarkdownSource::LineEnding;

struct SourceCase
{
    const char *name;
    friend void PrintTo(const SourceCase &c, std::ostream *out) { *out << c.name; }
    QByteArray bytes;
    // Empty when the page has no line break at all.
    std::optional<LE> lineEnding;
    bool mixed;
    bool endsWithNewline;
    bool hasBOM;
    bool isUTF8;
    bool containsNUL;
};

class MarkdownSourceFacts : public testing::TestWithParam<SourceCase>
{
};

TEST_P(MarkdownSourceFacts, AreReadFromTheBytes)
{
    const SourceCase &c = GetParam();
    const MarkdownSource source(c.bytes);
    EXPECT_EQ(source.lineEnding(), c.lineEnding);
    EXPECT_EQ(source.hasMixedLineEndings(), c.mixed);
    EXPECT_EQ(source.endsWithNewline(), c.endsWithNewline);
    EXPECT_EQ(source.hasBOM(), c.hasBOM);
    EXPECT_EQ(source.isUTF8(), c.isUTF8);
    EXPECT_EQ(source.containsNUL(), c.containsNUL);
    // Derived instead of listed in the table: a page can be parsed when it is valid UTF-8 and has
    // no NUL.
    EXPECT_EQ(source.isParseable(), c.isUTF8 && !c.containsNUL);
}

// The most frequent ending wins, and ties go to LF before CRLF before CR. "\r\r\n" holds a lone CR
// and one CRLF, so it yields CRLF. The NUL case passes its length, as the constructor would
// otherwise stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownSourceFacts,
    testing::Values(
        SourceCase{"empty", QByteArray(), std::nullopt, false, false, false, true, false},
        SourceCase{"bomOnly", "\xEF\xBB\xBF", std::nullopt, false, false, true, true, false},
        SourceCase{"twoLfOneCrlf", "a\r\nb\nc\n", LE::lf, true, true, false, true, false},
        SourceCase{"tieGoesToLf", "a\r\nb\n", LE::lf, true, true, false, true, false},
        SourceCase{"crThenCrlfTieGoesToCrlf", "\r\r\n", LE::crlf, true, true, false, true, false},
        SourceCase{"loneCr", "a\rb", LE::cr, false, false, false, true, false},
        SourceCase{"endsWithLoneCr", "a\r", LE::cr, false, true, false, true, false},
        SourceCase{"invalidByte", "a\xFF\n", LE::lf, false, true, false, false, false},
        SourceCase{"nul", QByteArray("a\0b", 3), std::nullopt, false, false, false, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MarkdownSource, LineEndingRawValuesRoundTrip)
{
    for (LE ending : {LE::lf, LE::crlf, LE::cr})
        EXPECT_EQ(MarkdownSource::lineEndingFromRaw(MarkdownSource::rawValue(ending)), ending);
    // The order of the two characters matters: LF followed by CR is no known ending.
    EXPECT_EQ(MarkdownSource::lineEndingFromRaw("\n\r"), std::nullopt);
    // An empty page has no line ending of its own, so the effective one falls back to LF.
    EXPECT_EQ(MarkdownSource().effectiveLineEnding(), LE::lf);
}

TEST(MarkdownSource, EqualityComparesBytesAndFacts)
{
    EXPECT_EQ(MarkdownSource("a\n"), MarkdownSource::fromText(QStringLiteral("a\n")));
    EXPECT_FALSE(MarkdownSource("a\n") == MarkdownSource("a\r\n"));
}
