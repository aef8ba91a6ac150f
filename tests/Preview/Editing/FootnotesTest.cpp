/*
 * Checks the upkeep of footnotes in Markdown source: removing definitions that an edit left
 * without a reference, finding referenced labels, choosing the next number and inserting a new
 * footnote. Everything works on plain page bytes, with no page built. Clean-up compares the source
 * before and after an edit, while insertion takes a byte offset and returns the complete new
 * source with a caret.
 */
#include "Preview/Editing/Footnotes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Tarvel {
namespace {

// Both states of the page are needed: a definition counts as orphaned only if its label was
// referenced in `before` and no longer is in `after`. The state after the edit alone couldn't tell
// it from a definition that never had a reference.
struct CleanUpCase
{
    const char *name;
    QByteArray before;
    QByteArray after;
    QByteArray expected;
};

void PrintTo(const CleanUpCase &c, std::ostream *out)
{
    *out << c.name;
}

class OrphanedDefinitions : public testing::TestWithParam<CleanUpCase>
{
};

TEST_P(OrphanedDefinitions, LeaveOnlyWhatTheEditOrphaned)
{
    const CleanUpCase &c = GetParam();
    EXPECT_EQ(Footnotes::removeOrphanedDefinitions(c.before, c.after), c.expected);
}

// In the row with the stray [^9], deleting [^1] removes only the definition of 1, as 9 had no
// reference to lose. A definition takes one neighbouring blank line with it, so the blocks around
// it stay one blank line apart. A reference inside a code span still counts and keeps its
// definition. A doubled line feed at the page's end is reduced only when a reference was lost:
// "Text[^q]\n\n" ends as "Text\n" although q has no definition, while "Plain text!\n\n" is left
// alone.
INSTANTIATE_TEST_SUITE_P(
    Footnotes, OrphanedDefinitions,
    testing::Values(
        CleanUpCase{"onlyReferenceDeleted", "Text[^1] here.\n\n[^1]: The note.\n", "Text here.\n\n[^1]: The note.\n",
                    "Text here.\n"},
        CleanUpCase{"lastReferenceDeleted_DefinitionAndItsBlankLineGo",
                    "One[^1] two.\n\nThree[^2].\n\n[^1]: First.\n\n[^2]: Second.\n",
                    "One[^1] two.\n\n[^1]: First.\n\n[^2]: Second.\n", "One[^1] two.\n\n[^1]: First.\n"},
        CleanUpCase{"middleDefinition_TakesTheBlankLineAfterIt",
                    "A[^1] B[^2] C[^3]\n\n[^1]: x\n\n[^2]: y\n\n[^3]: z\n",
                    "A[^1] B C[^3]\n\n[^1]: x\n\n[^2]: y\n\n[^3]: z\n",
                    "A[^1] B C[^3]\n\n[^1]: x\n\n[^3]: z\n"},
        CleanUpCase{"oneOfTwoReferencesDeleted_DefinitionStays", "A[^n] B[^n]\n\n[^n]: note\n",
                    "A[^n] B\n\n[^n]: note\n", "A[^n] B\n\n[^n]: note\n"},
        CleanUpCase{"definitionNeverReferenced_Stays", "A[^1] B\n\n[^1]: x\n\n[^9]: stray\n",
                    "A B\n\n[^1]: x\n\n[^9]: stray\n", "A B\n\n[^9]: stray\n"},
        CleanUpCase{"editWithoutCaret_NoCleanUp", "Plain text.\n\n", "Plain text!\n\n", "Plain text!\n\n"},
        CleanUpCase{"nothingOrphaned_Unchanged", "A[^1].\n\n[^1]: x\n\n", "A[^1]!\n\n[^1]: x\n\n",
                    "A[^1]!\n\n[^1]: x\n\n"},
        CleanUpCase{"lastDefinitionRemoved_PageEndsWithOneLineFeed", "Text[^1]\n\n[^1]: x\n",
                    "Text\n\n[^1]: x\n", "Text\n"},
        CleanUpCase{"orphanWithoutDefinition_OnlyTheDoubleEndGoes", "Text[^q]\n\n", "Text\n\n", "Text\n"},
        // The blank line before goes with the definition; the one after it still
        // starts a definition (a definition interrupts a paragraph).
        CleanUpCase{"adjacentDefinitions_KeepTheirNeighbour", "A[^1][^2]\n\n[^1]: x\n[^2]: y\n",
                    "A[^2]\n\n[^1]: x\n[^2]: y\n", "A[^2]\n[^2]: y\n"},
        CleanUpCase{"referenceInCodeCounts", "`[^1]` and[^1]\n\n[^1]: x\n", "`[^1]` and\n\n[^1]: x\n",
                    "`[^1]` and\n\n[^1]: x\n"},
        CleanUpCase{"crlfPage", "A[^1]\r\n\r\n[^1]: x\r\n\r\nB\r\n", "A\r\n\r\n[^1]: x\r\n\r\nB\r\n",
                    "A\r\n\r\nB\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FootnoteReferences, ScanStopsAtSpacesLineFeedsAndDefinitions)
{
    // "y z" is dropped for its space, "[^]" for being empty and "[^d]:" for the colon that makes
    // it a definition. The text after that colon is still scanned, which is how "tail" is found.
    EXPECT_EQ(Footnotes::referencedLabels("a[^x] b[^y z] c[^]\n[^d]: e [^tail]"),
              (QSet<QString>{QStringLiteral("x"), QStringLiteral("tail")}));
    EXPECT_TRUE(Footnotes::referencedLabels("[^").isEmpty());
    // A byte that isn't valid UTF-8 is decoded to U+FFFD, so the label is kept under that
    // character instead of being dropped.
    EXPECT_EQ(Footnotes::referencedLabels("[^\xff]"), (QSet<QString>{QString(QChar(0xFFFD))}));
}

TEST(FootnoteNumbers, CountNumberedReferencesAndDefinitions)
{
    EXPECT_EQ(Footnotes::nextNumber("no notes"), 1);
    // The highest number wins, whether from a reference or a definition: 2 and 7 give 8. "abc" is
    // no number, and the seven digits of 1234567 are too many to count.
    EXPECT_EQ(Footnotes::nextNumber("A[^2] B[^abc] C[^1234567]\n\n[^7]: seven\n"), 8);
    // Six digits still count, so 999999 leads to 1000000. Leading zeros don't matter: 007 is 7.
    EXPECT_EQ(Footnotes::nextNumber("[^999999] [^007]"), 1000000);
}

struct InsertCase
{
    const char *name;
    QByteArray page;
    // Offset and caret are both in bytes, the offset into `page` and the caret into `expected`.
    qsizetype offset;
    // Used for the lines that are added. The line endings already in the page aren't converted.
    QString lineEnding;
    QByteArray expected;
    qsizetype caret;
};

void PrintTo(const InsertCase &c, std::ostream *out)
{
    *out << c.name;
}

class InsertFootnote : public testing::TestWithParam<InsertCase>
{
};

TEST_P(InsertFootnote, ReferenceAtCaretDefinitionAtEnd)
{
    const InsertCase &c = GetParam();
    const auto edit = Footnotes::insertFootnote(c.offset, c.page, c.lineEnding);
    // Stops the test when the insertion was refused, since the lines below dereference the result.
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->bytes, c.expected);
    // The caret stands right after the new reference, not in the definition at the end: offset 5
    // plus the four bytes of "[^1]" gives 9.
    EXPECT_EQ(edit->caret, c.caret);
    EXPECT_EQ(edit->actionName, QStringLiteral("Insert Footnote"));
    EXPECT_FALSE(edit->paragraphAfter);
    EXPECT_FALSE(edit->pendingItem);
    EXPECT_FALSE(edit->anchor);
}

// The definition goes to the end of the page after a blank line, except when the page already ends
// in a definition; then it follows on the next line. Spaces and line feeds at the end are dropped
// first, but a tab stays, so "Text\t \n\n \n" keeps only its tab. An empty page and one without a
// final line feed work the same way.
INSTANTIATE_TEST_SUITE_P(
    Footnotes, InsertFootnote,
    testing::Values(InsertCase{"firstFootnote_AfterABlankLine", "Hello world.\n", 5, "\n",
                               "Hello[^1] world.\n\n[^1]: \n", 9},
                    InsertCase{"emptyPage", "", 0, "\n", "[^1]\n\n[^1]: \n", 4},
                    InsertCase{"afterFinalDefinition_NoBlankLineBetween", "A[^1].\n\n[^1]: one\n", 6, "\n",
                               "A[^1].[^2]\n\n[^1]: one\n[^2]: \n", 10},
                    InsertCase{"trailingBlanksDropped_TabsStay", "Text\t \n\n \n", 4, "\n",
                               "Text[^1]\t\n\n[^1]: \n", 8},
                    InsertCase{"pageLineEnding", "A\r\n\r\nB\r\n", 1, "\r\n", "A[^1]\r\n\r\nB\r\n\r\n[^1]: \r\n", 5},
                    InsertCase{"atEndOfPage", "End", 3, "\n", "End[^1]\n\n[^1]: \n", 7}),
    [](const auto &info) { return std::string(info.param.name); });

// An offset may equal the page's length but not exceed it, and it must fall between whole UTF-8
// characters; otherwise there is no edit.
TEST(InsertFootnote, RefusesOffsetsOutsideThePageOrInsideACharacter)
{
    EXPECT_FALSE(Footnotes::insertFootnote(-1, "abc", QStringLiteral("\n")));
    EXPECT_FALSE(Footnotes::insertFootnote(4, "abc", QStringLiteral("\n")));
    // "é" is two bytes: offset 2 would split it.
    EXPECT_FALSE(Footnotes::insertFootnote(2, "a\xc3\xa9", QStringLiteral("\n")));
    // Offset 3 is the end of this three-byte page and follows the complete "é", so it is accepted.
    EXPECT_TRUE(Footnotes::insertFootnote(3, "a\xc3\xa9", QStringLiteral("\n")));
}

} // namespace
} // namespace Tarvel
