/*
 * Checks how Markdown sections trade places, by one step among siblings or by a drop before
 * another section or at the end, and how a page is divided into sections. Two tables drive two
 * parameterised tests: each finds byte offsets by searching the page for a text, asks SectionMoves
 * for an edit, and compares the whole edit, meaning the new bytes, the caret and the action name.
 * A case without expected bytes says that the move must be refused. The last test pins the section
 * ranges and the lookup of the section at an offset.
 */
#include "Preview/Editing/SectionMoves.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using SectionMoves::Section;

// A level-2 section A with a level-3 subsection A1, and a level-2 section B.
const QByteArray nested = "## A\n\na\n\n### A1\n\na1\n\n## B\n\nb\n";

// Reference definitions in the middle of the page belong to the section that holds them.
const QByteArray definitionsInside =
    "# Title\n\n## A\n\nText a [x].\n\n  [x]: https://x.test\n\n## B\n\nText b.\n\n## C\n\nText c.\n";

struct StepCase
{
    // Becomes part of the test's name, so it must be unique in its table and made of letters,
    // digits or underscores.
    const char *name;
    QByteArray page;
    QByteArray at; // offset and caret: the first occurrence of this text
    // -1 moves the section up past the sibling before it, 1 moves it down past the sibling after
    // it.
    int direction;
    std::optional<QByteArray> expected;
    qsizetype expectedCaret = 0;
};

// GoogleTest finds this through argument-dependent lookup and prints the case's name on failure
// instead of the raw bytes of the struct.
void PrintTo(const StepCase &c, std::ostream *out)
{
    *out << c.name;
}

class MoveSectionBy : public testing::TestWithParam<StepCase>
{
};

TEST_P(MoveSectionBy, SwapsWithTheSiblingSection)
{
    const StepCase &c = GetParam();
    // indexOf takes the first occurrence, so a case's text must not occur earlier in the page than
    // the place it means. In nested, "A\n\na" is found at 3 and "## B" at 21.
    const qsizetype offset = c.page.indexOf(c.at);
    ASSERT_GE(offset, 0);
    // One offset both picks the section and stands for the caret, so the caret has to travel with
    // the moved text. In downTakesItsSubsections it is 3 bytes into A; B and its blank line take 9
    // bytes in front, which gives 9 + 3 = 12.
    const auto edit = SectionMoves::moveSectionBy(offset, c.direction, c.page, offset);
    if (!c.expected) {
        // The streamed part runs just when the expectation fails, and then edit holds a value, so
        // the dereference does not meet an empty optional.
        EXPECT_FALSE(edit) << edit->bytes.toStdString();
        return;
    }
    ASSERT_TRUE(edit);
    ListEditing::Edit expected;
    expected.bytes = *c.expected;
    expected.caret = c.expectedCaret;
    expected.actionName = QStringLiteral("Move Section");
    EXPECT_EQ(*edit, expected);
}

// Refused steps are those that would carry a section out of its parent, past a heading of higher
// rank, above the title, or past the definitions that end the page. In higherHeadingComesFirst, A
// and B share a level, yet "# X" between them means they are not siblings.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveSectionBy,
    testing::Values(
        StepCase{"upTakesTheSubsectionsAlong", nested, "## B", -1, "## B\n\nb\n\n## A\n\na\n\n### A1\n\na1\n", 0},
        StepCase{"downTakesItsSubsections", nested, "A\n\na", 1, "## B\n\nb\n\n## A\n\na\n\n### A1\n\na1\n", 12},
        StepCase{"caretInTheBody", nested, "b\n", -1, "## B\n\nb\n\n## A\n\na\n\n### A1\n\na1\n", 6},
        StepCase{"firstSubsectionCannotLeaveItsParent", nested, "### A1", -1, std::nullopt},
        StepCase{"lastSubsectionCannotLeaveItsParent", nested, "### A1", 1, std::nullopt},
        StepCase{"deeperSubsections", "## A\n\n### A1\n\n#### A1a\n\n### A2\n\n## B\n", "### A2", -1,
                 "## A\n\n### A2\n\n### A1\n\n#### A1a\n\n## B\n", 6},
        StepCase{"higherHeadingComesFirst", "## A\n\na\n\n# X\n\n## B\n", "## A", 1, std::nullopt},
        StepCase{"pastDefinitionsInTheMiddle", definitionsInside, "## C", -1,
                 "# Title\n\n## A\n\nText a [x].\n\n  [x]: https://x.test\n\n## C\n\nText c.\n\n## B\n\nText b.\n",
                 definitionsInside.indexOf("## B")},
        StepCase{"nothingMovesAboveTheTitle", "# T\n\nintro\n\n## A\n\n## B\n", "## A", -1, std::nullopt},
        StepCase{"titleSectionNeverMoves", "# T\n\nintro\n\n# X\n", "intro", 1, std::nullopt},
        StepCase{"belowTheTitle", "# T\n\nintro\n\n## A\n\n## B\n", "## B", -1, "# T\n\nintro\n\n## B\n\n## A\n", 12},
        StepCase{"levelOneWithoutTitle", "intro\n\n# X\n\nx\n\n# Y\n\ny\n", "# Y", -1,
                 "intro\n\n# Y\n\ny\n\n# X\n\nx\n", 7},
        StepCase{"definitionsAtTheEndStay", "## A\n\na\n\n## B\n\nb\n\n[r]: /x\n", "## A", 1,
                 "## B\n\nb\n\n## A\n\na\n\n[r]: /x\n", 9},
        StepCase{"lastBeforeTheDefinitions", "## A\n\na\n\n## B\n\nb\n\n[r]: /x\n", "## B", 1, std::nullopt},
        StepCase{"frontMatterStays", "---\nt: 1\n---\n\n## A\n\n## B\n", "## B", -1,
                 "---\nt: 1\n---\n\n## B\n\n## A\n", 14},
        StepCase{"crlfPage", "## A\r\n\r\na\r\n\r\n## B\r\n\r\nb\r\n", "## B", -1,
                 "## B\r\n\r\nb\r\n\r\n## A\r\n\r\na\r\n", 0},
        StepCase{"setextHeadings", "A\n---\n\na\n\nB\n---\n", "B\n", -1, "B\n---\n\nA\n---\n\na\n", 0},
        StepCase{"outsideEverySection", "intro\n\n## A\n\n## B\n", "intro", 1, std::nullopt},
        StepCase{"invalidUtf8Page", "## A\n\n\xFF\n\n## B\n", "## B", -1, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct DragCase
{
    const char *name;
    QByteArray page;
    QByteArray moved;                 // the moved section's heading
    std::optional<QByteArray> before; // the target section's heading; none: the end
    // No value means that the drop must give no edit.
    std::optional<QByteArray> expected;
    qsizetype expectedCaret = 0;
};

void PrintTo(const DragCase &c, std::ostream *out)
{
    *out << c.name;
}

class MoveSection : public testing::TestWithParam<DragCase>
{
};

TEST_P(MoveSection, PutsTheSectionBeforeAnotherOrAtTheEnd)
{
    const DragCase &c = GetParam();
    const qsizetype start = c.page.indexOf(c.moved);
    ASSERT_GE(start, 0);
    std::optional<qsizetype> before;
    if (c.before) {
        before = c.page.indexOf(*c.before);
        ASSERT_GE(*before, 0);
    }
    // A single CRLF makes the whole page count as CRLF here.
    const QString lineEnding = c.page.contains("\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // No caret goes in, so the expected one is the start of the moved heading in the new page. In
    // intoAnotherParent, A and B with their blank lines take 6 bytes each, which puts A1 at 12.
    const auto edit = SectionMoves::moveSection(start, before, c.page, lineEnding);
    if (!c.expected) {
        EXPECT_FALSE(edit) << edit->bytes.toStdString();
        return;
    }
    ASSERT_TRUE(edit);
    ListEditing::Edit expected;
    expected.bytes = *c.expected;
    expected.caret = c.expectedCaret;
    expected.actionName = QStringLiteral("Move Section");
    EXPECT_EQ(*edit, expected);
}

// Drops that would leave the order as it is are refused, as are drops of a section into itself. In
// pageWithoutFinalBreak the moved B gains a blank line after it, and A, now last, ends the page
// without a break.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveSection,
    testing::Values(
        DragCase{"lastBeforeFirstKeepsTheFinalBreak", "## A\n\na\n\n## B\n\nb\n", "## B", "## A",
                 "## B\n\nb\n\n## A\n\na\n", 0},
        DragCase{"firstToTheEnd", "## A\n\na\n\n## B\n\nb\n", "## A", std::nullopt, "## B\n\nb\n\n## A\n\na\n", 9},
        DragCase{"withSubsectionsToTheEnd", nested, "## A", std::nullopt, "## B\n\nb\n\n## A\n\na\n\n### A1\n\na1\n",
                 9},
        DragCase{"intoAnotherParent", "## A\n\n### A1\n\n## B\n\n### B1\n", "### A1", "### B1",
                 "## A\n\n## B\n\n### A1\n\n### B1\n", 12},
        DragCase{"pageWithoutFinalBreak", "## A\n\n## B", "## B", "## A", "## B\n\n## A", 0},
        DragCase{"crlfPage", "## A\r\n\r\na\r\n\r\n## B\r\n\r\nb\r\n", "## B", "## A",
                 "## B\r\n\r\nb\r\n\r\n## A\r\n\r\na\r\n", 0},
        DragCase{"alreadyLast", nested, "## B", std::nullopt, std::nullopt},
        DragCase{"beforeItsOwnSubsection", nested, "## A", "### A1", std::nullopt},
        DragCase{"beforeItself", nested, "## B", "## B", std::nullopt},
        DragCase{"beforeTheNextSection", nested, "## A", "## B", std::nullopt},
        DragCase{"beforeTheTitle", "# T\n\n## A\n", "## A", "# T", std::nullopt},
        DragCase{"theTitle", "# T\n\n## A\n", "# T", std::nullopt, std::nullopt},
        DragCase{"targetIsNoSection", "## A\n\npara\n\n## B\n", "## B", "para", std::nullopt},
        DragCase{"pastDefinitionsInTheMiddle", definitionsInside, "## C", "## A",
                 "# Title\n\n## C\n\nText c.\n\n## A\n\nText a [x].\n\n  [x]: https://x.test\n\n## B\n\nText b.\n", 9}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Sections, EndAtTheNextHeadingOfTheSameOrHigherRank)
{
    const QByteArray page = "# T\n\n## A\n\n### A1\n\n## B\n\n[r]: /x\n";
    const SectionMoves::Sections found = SectionMoves::sections(page);
    const qsizetype definitions = page.indexOf("[r]");
    EXPECT_EQ(found.titleStart, 0);
    // Each entry is a level and a range of start and exclusive end. The subsection A1 lies within
    // A and both end at 19, where B starts; the title's section and B stop at 25, where the
    // closing definitions begin.
    EXPECT_EQ(found.sections, (QList<Section>{{1, {0, definitions}},
                                              {2, {5, 19}},
                                              {3, {11, 19}},
                                              {2, {19, definitions}}}));
    // The innermost section wins: offset 15 lies in the title's section, A and A1, and the answer
    // is index 2, for A1.
    EXPECT_EQ(SectionMoves::sectionAt(page.indexOf("A1"), found.sections, found.titleStart), 2);
    EXPECT_EQ(SectionMoves::sectionAt(page.indexOf("## A"), found.sections, found.titleStart), 1);
    // Offset 1 is in the title's own heading, which counts as no section because the title's
    // section cannot move.
    EXPECT_EQ(SectionMoves::sectionAt(1, found.sections, found.titleStart), std::nullopt);
    // A level-1 heading after other text is no title.
    EXPECT_FALSE(SectionMoves::sections("intro\n\n# X\n").titleStart);
}

} // namespace
} // namespace Tarvel
