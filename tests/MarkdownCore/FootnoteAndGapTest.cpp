/*
 * Parses pages with footnote definitions, link reference definitions and blank lines between
 * blocks, and compares the top-level blocks with an expected dump. Each row also has to pass the
 * document's invariant check.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using Tarvel::Testing::describe;
using Strings = std::vector<std::string>;

struct GapCase
{
    const char *name;
    friend void PrintTo(const GapCase &c, std::ostream *out) { *out << c.name; }
    const char *page;
    Strings blocks;
};

class FootnotesAndGaps : public testing::TestWithParam<GapCase>
{
};

TEST_P(FootnotesAndGaps, BecomeBlocksOfTheirOwn)
{
    const MarkdownDocument document(QByteArray(GetParam().page));
    EXPECT_EQ(describe(document), GetParam().blocks);
    EXPECT_EQ(document.checkInvariants(), QString());
}

// Two definitions on neighbouring lines split at the break: the first is [0, 9), and the second
// starts at 10 after LF but at 11 after CRLF. With CR alone they stay one block of 9 + 1 + 9
// bytes, [0, 19). A footnote label must be non-empty and without spaces, or the line counts as a
// link reference definition. Blank lines give no block, so in "a\n\n\n\nb\n" nothing covers bytes
// 1 to 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, FootnotesAndGaps,
    testing::Values(
        GapCase{"definitionTheTreeSwallows", "[^1]: word\n", {"footnoteDefinition(\"1\") [0, 10)"}},
        GapCase{"definitionTheTreeShowsAsParagraph", "[^1]: several words here\n",
                {"footnoteDefinition(\"1\") [0, 24)"}},
        GapCase{"twoDefinitionsInOneParagraph", "[^1]: a b\n[^2]: c d\n",
                {"footnoteDefinition(\"1\") [0, 9)", "footnoteDefinition(\"2\") [10, 19)"}},
        GapCase{"twoDefinitionsCrlf", "[^1]: a b\r\n[^2]: c d\r\n",
                {"footnoteDefinition(\"1\") [0, 9)", "footnoteDefinition(\"2\") [11, 20)"}},
        GapCase{"paragraphThenDefinition", "Line one\n[^1]: note text\n",
                {"paragraph [0, 8)", "footnoteDefinition(\"1\") [9, 24)"}},
        GapCase{"referenceDefinitionsTogether", "[a]: /x\n[b]: /y\n", {"linkReferenceDefinitions [0, 15)"}},
        GapCase{"referenceDefinitionsApart", "[a]: /x\n\n[b]: /y\n",
                {"linkReferenceDefinitions [0, 7)", "linkReferenceDefinitions [9, 16)"}},
        GapCase{"labelWithSpaceIsNoFootnote", "[^a b]: x\n", {"linkReferenceDefinitions [0, 9)"}},
        GapCase{"emptyLabelIsNoFootnote", "[^]: x\n", {"linkReferenceDefinitions [0, 6)"}},
        GapCase{"indentedContinuationJoinsFootnote", "[^1]: note\n\n    more text\n",
                {"footnoteDefinition(\"1\") [0, 25)"}},
        GapCase{"blankLinesStayGaps", "a\n\n\n\nb\n", {"paragraph [0, 1)", "paragraph [5, 6)"}},
        GapCase{"unknownAfterHtmlMerges", "<!-- a -->\n[x]: /y\n", {"htmlComment [0, 10)", "linkReferenceDefinitions [11, 18)"}},
        GapCase{"crOnlyNeverSplits", "[^1]: a b\r[^2]: c d\r", {"footnoteDefinition(\"1\") [0, 19)"}}),
    [](const auto &info) { return std::string(info.param.name); });
