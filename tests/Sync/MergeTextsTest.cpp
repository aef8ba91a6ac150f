/*
 * Checks the short texts BlockMerge makes for people: one-line excerpts, change summaries and
 * section labels. Pages go in as Markdown bytes, are cut into blocks by units() or merged by
 * build(), and the strings that come out are compared with the expected wording. The cases are
 * table rows fed to parameterized tests, with the row's name as its label in test output. The
 * summary cases build on the excerpt rules, so a change in how text is cut or stripped shows up in
 * several tables.
 */
#include "Printers.h"
#include "Sync/BlockMerge.h"

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// Turns both sides of a comparison into UTF-8 std::string, which gtest compares and prints
// natively.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

struct TextCase
{
    const char *name;
    // gtest finds this friend through argument-dependent lookup and prints the row's name in place
    // of its fields.
    friend void PrintTo(const TextCase &c, std::ostream *out) { *out << c.name; }
    QString input;
    QString expected;
};

class Clipped : public testing::TestWithParam<TextCase>
{
};

TEST_P(Clipped, GivesOneShortLine)
{
    EXPECT_EQ(utf8(BlockMerge::clipped(GetParam().input, 40)), utf8(GetParam().expected));
}

// White space runs, with CRLF, tab and U+2028 among them, become one space, and the ends are
// trimmed. The limit counts grapheme clusters, not UTF-16 units: 41 pairs of e and U+0301 are 82
// units but 41 characters, so 40 pairs stay and the ellipsis follows. In 39 a's plus " bcd" the
// space is the 40th character, so it stays in front of the ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Cases, Clipped,
    testing::Values(
        TextCase{"tableRows", "| Name | Size |\n|---|---|\n", "Name | Size"},
        TextCase{"heading", "## Install", "Install"},
        TextCase{"whiteSpaceRuns", "a\r\n  b\t c\u2028d\n", "a b c d"},
        TextCase{"quoteMarkers", "> > quoted", "quoted"},
        TextCase{"exactlyForty", QString(40, u'x'), QString(40, u'x')},
        TextCase{"fortyOne", QString(41, u'x'), QString(40, u'x') + u'…'},
        TextCase{"cutKeepsTheSpaceBeforeTheEllipsis", QString(39, u'a') + QStringLiteral(" bcd"),
                 QString(39, u'a') + QStringLiteral(" …")},
        TextCase{"countsGraphemeClusters", QStringLiteral("e\u0301").repeated(41),
                 QStringLiteral("e\u0301").repeated(40) + u'…'},
        TextCase{"countsEmojiAsOne", QString::fromUtf8("👍🏽 ok"), QString::fromUtf8("👍🏽 ok")}));

class ItemText : public testing::TestWithParam<TextCase>
{
};

TEST_P(ItemText, DropsMarkerAndTaskBox)
{
    EXPECT_EQ(utf8(BlockMerge::itemText(GetParam().input)), utf8(GetParam().expected));
}

// The marker does not count towards the limit of 40: "- " and 45 y's give 40 y's and an ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemText,
    testing::Values(TextCase{"tickedTask", "- [x] Ship the release", "Ship the release"},
                    TextCase{"openTaskIndented", "  * [ ] todo", "todo"},
                    TextCase{"ordered", "12. Second step", "Second step"},
                    TextCase{"parenthesis", "3) third", "third"},
                    TextCase{"leadingDigitsGoToo", "2024 plans", "plans"},
                    TextCase{"long", "- " + QString(45, u'y'), QString(40, u'y') + u'…'}));

TEST(TableCells, TrimSpacesAndBackticks)
{
    EXPECT_EQ(BlockMerge::tableCells("| id | Name |"), (QStringList{"id", "Name"}));
    // Cells that are empty after trimming are dropped, so a cell's place in the list need not be
    // its column. The last cell needs no closing pipe.
    EXPECT_EQ(BlockMerge::tableCells("| `code` |  | x"), (QStringList{"code", "x"}));
    EXPECT_EQ(BlockMerge::tableCells("|  |"), QStringList{});
}

struct SummaryCase
{
    const char *name;
    friend void PrintTo(const SummaryCase &c, std::ostream *out) { *out << c.name; }
    QByteArray oldPage;
    QByteArray newPage;
    QString expected;
};

class Summary : public testing::TestWithParam<SummaryCase>
{
};

TEST_P(Summary, DescribesTheChange)
{
    const SummaryCase &c = GetParam();
    EXPECT_EQ(utf8(BlockMerge::summary(BlockMerge::units(c.oldPage), BlockMerge::units(c.newPage))),
              utf8(c.expected));
}

// Longer than the 40 characters a quotation may hold, so its summary must be cut.
const QByteArray sixty = QByteArray(60, 'p') + "\n";

// A replacement is named by the new side: two blocks turned into five read "Changed 5 blocks". A
// word inserted in mid-sentence is quoted with the word after it, “the” → “all the”, while one
// added at the end stands alone. Punctuation belongs to its word, so "tests." and "tests" differ.
// Rows go by their first cell. Quoted page text may hold %1, which must survive the building of
// the sentence unreplaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, Summary,
    testing::Values(
        SummaryCase{"addedParagraph", "", "Install the tools first.\n",
                    "Added paragraph “Install the tools first.”"},
        SummaryCase{"addedTwoBlocks", "", "A\n\nB\n", "Added 2 blocks"},
        SummaryCase{"removedLongParagraph", sixty, "",
                    "Removed paragraph “" + QString(40, u'p') + "…”"},
        SummaryCase{"removedThreeBlocks", "A\n\nB\n\nC\n", "", "Removed 3 blocks"},
        SummaryCase{"twoReplacedByFive", "A\n\nB\n", "C\n\nD\n\nE\n\nF\n\nG\n", "Changed 5 blocks"},
        SummaryCase{"paragraphToCodeBlock", "Text\n", "```\ncode\n```\n", "Changed code block"},
        SummaryCase{"codeBlockToParagraph", "```\ncode\n```\n", "code now\n", "“``` code ```” → “code now”"},
        SummaryCase{"headingChanged", "## Setup\n", "## Set up\n", "“Setup” → “Set up”"},
        SummaryCase{"wordInserted", "Run the tests.\n", "Run all the tests.\n", "“the” → “all the”"},
        SummaryCase{"wordAppended", "Run the tests\n", "Run the tests now.\n", "Added “now.”"},
        SummaryCase{"wordRemovedAtEnd", "Run the tests now.\n", "Run the tests\n", "Removed “now.”"},
        SummaryCase{"lastWordChanged", "Run the tests.\n", "Run the tests now.\n", "“tests.” → “tests now.”"},
        SummaryCase{"rewrapped", "Run the\ntests.\n", "Run the tests.\n", "Added “”"},
        SummaryCase{"wordsCompareCanonically", "a caf\u00e9\n", "a cafe\u0301 b\n", "Added “b”"},
        SummaryCase{"onlyBytesWithoutBlocksChanged", "\n", "\n\n\n", "Changed 0 blocks"},
        SummaryCase{"taskTicked", "- [ ] Write docs\n", "- [x] Write docs\n", "Changed item Write docs"},
        SummaryCase{"twoItemsAdded", "- a\n", "- a\n- b\n- c\n", "Added 2 items"},
        SummaryCase{"itemsSwapped", "- a\n- b\n", "- b\n- a\n", "Changed 0 items"},
        SummaryCase{"itemRemoved", "- a\n- b\n", "- a\n", "Removed item b"},
        SummaryCase{"rowAdded", "| a | n |\n|---|---|\n| alpha | 1 |\n",
                    "| a | n |\n|---|---|\n| alpha | 1 |\n| beta | 2 |\n", "Added row beta"},
        SummaryCase{"rowWithCodeCellChanged", "| a |\n|---|\n| `x` |\n", "| a |\n|---|\n| `y` |\n",
                    "Changed row y"},
        SummaryCase{"delimiterRowOnly", "| a | b |\n|---|---|\n", "| a | b |\n|---|:---:|\n", "Changed 0 rows"},
        SummaryCase{"quotedTextWithPlaceholders", "", "Use %1 and %2 here.\n",
                    "Added paragraph “Use %1 and %2 here.”"},
        SummaryCase{"headingAdded", "", "## Linux\n", "Added heading “Linux”"}));

struct SectionsCase
{
    const char *name;
    friend void PrintTo(const SectionsCase &c, std::ostream *out) { *out << c.name; }
    QByteArray page;
    QStringList expected;
};

class SectionNames : public testing::TestWithParam<SectionsCase>
{
};

TEST_P(SectionNames, NameEveryBaseUnit)
{
    EXPECT_EQ(BlockMerge::sectionNames(BlockMerge::units(GetParam().page)), GetParam().expected);
}

// The list holds one name per unit, blank bytes in front of the first block included. A level-one
// heading gives "Title", and the blocks after it "Introduction"; a deeper heading gives its own
// text to itself and to the blocks up to the next heading. Underlined headings follow the same
// levels: = is one, - is two.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionNames,
    testing::Values(
        SectionsCase{"guide",
                     "# Guide\n\nIntro\n\n## Setup\n\nStep\n\n### Linux\n\nRun\n\n# Second\n\nMore\n",
                     {"Title", "Introduction", "Setup", "Setup", "Linux", "Linux", "Title", "Introduction"}},
        SectionsCase{"bytesInFrontOfFirstBlock", "\n\nText\n\n## A\n", {"Introduction", "Introduction", "A"}},
        SectionsCase{"hashesGoFromBothEnds", "## Learn C#\n", {"Learn C"}},
        SectionsCase{"closingHashes", "## Setup ##\n", {"Setup"}},
        SectionsCase{"hashesOnly", "##\n\ntext\n", {"", ""}},
        SectionsCase{"crlf", "## Setup\r\n\r\ntext\r\n", {"Setup", "Setup"}},
        SectionsCase{"setext", "Setup\n-----\n\ntext\n", {"Setup", "Setup"}},
        SectionsCase{"setextTitle", "Guide\n=====\n\ntext\n", {"Title", "Introduction"}}));

struct SectionCase
{
    const char *name;
    friend void PrintTo(const SectionCase &c, std::ostream *out) { *out << c.name; }
    QByteArray base;
    QByteArray disk;
    QString expected;
};

class SectionOfChange : public testing::TestWithParam<SectionCase>
{
};

TEST_P(SectionOfChange, NamesWhereItLies)
{
    const SectionCase &c = GetParam();
    // Passing the base as the third version too means that the disk alone has edits, so they
    // arrive as a change and not as a conflict.
    const BlockMerge merge = BlockMerge::build(c.base, c.disk, c.base);
    ASSERT_EQ(merge.changes.size(), 1);
    EXPECT_EQ(utf8(merge.changes[0].section), utf8(c.expected));
}

// The blank line at the end keeps a table or paragraph appended to this page a block of its own.
const QByteArray guide = "# G\n\nIntro\n\n## Setup\n\nStep\n\n";
const QByteArray table = "| a |\n|---|\n| 1 |\n\n";

// An insertion takes the section of the block it lands in front of, so "New" before "## Setup"
// lies in Setup; at the end of the page the last block decides. For " table", a replacement looks
// at the base block and an insertion at the new one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionOfChange,
    testing::Values(
        SectionCase{"insertionInFrontOfAHeading", guide, "# G\n\nIntro\n\nNew\n\n## Setup\n\nStep\n\n",
                    "Setup"},
        SectionCase{"appendedAfterTheLastBlock", guide, guide + "New\n", "Setup"},
        SectionCase{"tableReplaced", guide + table, guide + "| b |\n|---|\n| 1 |\n\n", "Setup table"},
        SectionCase{"tableInsertedInFrontOfAParagraph", guide,
                    "# G\n\nIntro\n\n## Setup\n\n" + table + "Step\n\n", "Setup table"},
        SectionCase{"paragraphReplacedByATable", guide, "# G\n\nIntro\n\n## Setup\n\n" + table, "Setup"},
        SectionCase{"emptyBase", "", "Text\n", "Page"},
        SectionCase{"tableIntoAnEmptyBase", "", table, "Page table"}));

TEST(Section, ConflictIsNamedByTheDiskVersion)
{
    const QByteArray base = "# G\n\n## Setup\n\nStep\n";
    // Both sides replace the paragraph "Step", which makes the conflict. The table on disk has
    // three lines but counts as 2 rows, since its delimiter line is left out.
    const BlockMerge merge
        = BlockMerge::build(base, "# G\n\n## Setup\n\n" + table, "# G\n\n## Setup\n\nOther\n");
    ASSERT_EQ(merge.conflicts.size(), 1);
    EXPECT_EQ(utf8(merge.conflicts[0].section), "Setup");
    EXPECT_EQ(utf8(merge.conflicts[0].diskSummary), "Changed 2 rows");
    EXPECT_EQ(utf8(merge.conflicts[0].mineSummary), "“Step” → “Other”");
}

} // namespace
