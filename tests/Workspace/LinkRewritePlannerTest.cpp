/*
 * Checks the planner that keeps Markdown links intact when files or folders move. plan takes the
 * moves and the page texts under their old paths and returns edits keyed by new path, the pages
 * that moved and the links it could not rewrite; applyEdits then carries the edits out on the old
 * bytes, and movedPath maps a single path. Each of the three functions has its own table of cases
 * and fixture. The pages are byte arrays in memory, so no test needs a folder on disk.
 */
#include "Workspace/LinkRewritePlanner.h"

#include "WorkspaceTestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::LinkRewritePlanner;

namespace {

using Texts = QMap<QString, QByteArray>;

struct PlanCase
{
    const char *name;
    QList<Move> moves;
    Texts pages;                     // path before the moves -> bytes
    // Lists only the pages that get edits; leaving a page out therefore asserts that plan has no
    // edits for it.
    Texts rewritten;                 // path after the moves -> bytes with the edits applied
    // Old path to new path, for moved pages whose text was passed in. In
    // RootedLinkToMovedTarget_StaysRooted the moved guide/b.md has no text, so the map stays
    // empty.
    QMap<QString, QString> movedFiles;
    // Names the page by its path before the moves and gives the destination as written in the
    // text, with character references left undecoded.
    QList<Unresolved> unresolved;
};

void PrintTo(const PlanCase &row, std::ostream *out)
{
    *out << row.name;
}

// Moving guide/a.md to a.md breaks links in both directions: its own b.md must become guide/b.md,
// and the a.md in guide/b.md must become ../a.md. A link that still works is left alone, as inside
// a moved folder, apart from detours of a moved page. Links that cannot be rewritten are reported
// only when the move affects them, so the same outside link counts in the moved guide/a.md but not
// in guide/b.md.
const PlanCase planCases[] = {
    {"NoMoves_EmptyPlan", {},
     {{u"a.md"_qs, "[b](b.md) [out](../../x.md) [c](<c d.md>)\n"}}, {}, {}, {}},
    {"PageMovesUp_BothSidesRewritten", {{u"guide/a.md"_qs, u"a.md"_qs}},
     {{u"guide/a.md"_qs, "[b](b.md)\n"}, {u"guide/b.md"_qs, "[a](a.md)\n"}},
     {{u"a.md"_qs, "[b](guide/b.md)\n"}, {u"guide/b.md"_qs, "[a](../a.md)\n"}},
     {{u"guide/a.md"_qs, u"a.md"_qs}}, {}},
    {"FolderMoves_LinksInsideKept", {{u"guide"_qs, u"manual"_qs}},
     {{u"guide/a.md"_qs, "[b](b.md)\n"}, {u"guide/b.md"_qs, "[a](./a.md#top)\n"}}, {},
     {{u"guide/a.md"_qs, u"manual/a.md"_qs}, {u"guide/b.md"_qs, u"manual/b.md"_qs}}, {}},
    {"RootedLinkToUnmovedTarget_Kept", {{u"guide/a.md"_qs, u"a.md"_qs}},
     {{u"guide/a.md"_qs, "[b](/guide/b.md)\n"}}, {}, {{u"guide/a.md"_qs, u"a.md"_qs}}, {}},
    {"RootedLinkToMovedTarget_StaysRooted", {{u"guide/b.md"_qs, u"b.md"_qs}},
     {{u"guide/a.md"_qs, "[b](/guide/b.md)\n"}}, {{u"guide/a.md"_qs, "[b](/b.md)\n"}}, {}, {}},
    {"QueryAndAnchorTextKept", {{u"b.md"_qs, u"docs/b.md"_qs}},
     {{u"x.md"_qs, "[b](b.md?v=2#Setup%20steps)\n"}}, {{u"x.md"_qs, "[b](docs/b.md?v=2#Setup%20steps)\n"}}, {}, {}},
    {"AngleBracketed_WrittenUnencoded", {{u"My Page.md"_qs, u"Other Page.md"_qs}},
     {{u"x.md"_qs, "[p](<My Page.md>)\n"}}, {{u"x.md"_qs, "[p](<Other Page.md>)\n"}}, {}, {}},
    {"TrailingSlashKept", {{u"reference"_qs, u"ref"_qs}},
     {{u"x.md"_qs, "[r](reference/) [q](reference/?a)\n"}}, {{u"x.md"_qs, "[r](ref/) [q](ref/?a)\n"}}, {}, {}},
    {"SharedReferenceDefinition_OneEdit", {{u"b.md"_qs, u"c.md"_qs}},
     {{u"x.md"_qs, "[one][d] and [two][d]\n\n[d]: b.md\n"}},
     {{u"x.md"_qs, "[one][d] and [two][d]\n\n[d]: c.md\n"}}, {}, {}},
    {"LinkToItself_FollowsThePage", {{u"a.md"_qs, u"b.md"_qs}},
     {{u"a.md"_qs, "[i](a.md#intro)\n"}}, {{u"b.md"_qs, "[i](b.md#intro)\n"}}, {{u"a.md"_qs, u"b.md"_qs}}, {}},
    {"OutsideLinkOfMovedPage_Unresolved", {{u"guide/a.md"_qs, u"a.md"_qs}},
     {{u"guide/a.md"_qs, "[e](../../elsewhere.md)\n"}, {u"guide/b.md"_qs, "[e](../../elsewhere.md)\n"}}, {},
     {{u"guide/a.md"_qs, u"a.md"_qs}}, {{u"guide/a.md"_qs, u"../../elsewhere.md"_qs}}},
    {"DestinationWithoutRange_UnresolvedWhenItNeedsRewriting", {{u"guide/x.md"_qs, u"x.md"_qs}},
     {{u"guide/x.md"_qs, "[b](b&#46;md)\n"}, {u"guide/y.md"_qs, "[b](b&#46;md)\n"}}, {},
     {{u"guide/x.md"_qs, u"x.md"_qs}}, {{u"guide/x.md"_qs, u"b&#46;md"_qs}}},
    {"PageWithoutLinks_StillMoved", {{u"bad.md"_qs, u"good.md"_qs}},
     {{u"bad.md"_qs, QByteArray("[a](a.md)\0", 10)}}, {}, {{u"bad.md"_qs, u"good.md"_qs}}, {}},
    {"RootFolderLinkFromRootPage_NeverEmpty", {{u"guide/a.md"_qs, u"a.md"_qs}},
     {{u"guide/a.md"_qs, "[root](..)\n"}}, {{u"a.md"_qs, "[root](.)\n"}}, {{u"guide/a.md"_qs, u"a.md"_qs}}, {}},
    {"DecomposedSpellingOfMovedTarget_Rewritten", {{u"caf\u00e9.md"_qs, u"menu.md"_qs}},
     {{u"x.md"_qs, "[c](cafe\xcc\x81.md)\n"}}, {{u"x.md"_qs, "[c](menu.md)\n"}}, {}, {}},
    // Between angle brackets a character that would end the brackets, break the line,
    // escape, or read back as an escape, fragment or query stays encoded.
    {"AngleBracketed_GreaterThanStaysEncoded", {{u"a.md"_qs, u"x>y.md"_qs}},
     {{u"p.md"_qs, "[a](<a.md>)\n"}}, {{u"p.md"_qs, "[a](<x%3Ey.md>)\n"}}, {}, {}},
    {"AngleBracketed_LineBreakStaysEncoded", {{u"a.md"_qs, u"x\ny z.md"_qs}},
     {{u"p.md"_qs, "[a](<a.md>)\n"}}, {{u"p.md"_qs, "[a](<x%0Ay z.md>)\n"}}, {}, {}},
    {"AngleBracketed_HashPercentAndBackslashStayEncoded", {{u"a.md"_qs, u"c#\\%41.md"_qs}},
     {{u"p.md"_qs, "[a](<a.md#top>)\n"}}, {{u"p.md"_qs, "[a](<c%23%5C%2541.md#top>)\n"}}, {}, {}},
    {"AngleBracketed_BackslashStaysEncoded", {{u"a.md"_qs, u"x\\_y.md"_qs}},
     {{u"p.md"_qs, "[a](<a.md>)\n"}}, {{u"p.md"_qs, "[a](<x%5C_y.md>)\n"}}, {}, {}},
    {"AngleBracketed_LeadingSpaceStaysEncoded", {{u"a.md"_qs, u" lead.md"_qs}},
     {{u"p.md"_qs, "[a](<a.md>)\n"}}, {{u"p.md"_qs, "[a](<%20lead.md>)\n"}}, {}, {}},
    {"AngleBracketed_SchemeLikeNameStaysEncoded", {{u"a.md"_qs, u"note:1.md"_qs}},
     {{u"p.md"_qs, "[a](<a.md>)\n"}}, {{u"p.md"_qs, "[a](<note%3A1.md>)\n"}}, {}, {}},
    {"InlineDestination_Encoded", {{u"a.md"_qs, u"My (new) page.md"_qs}},
     {{u"p.md"_qs, "[a](a.md)\n"}}, {{u"p.md"_qs, "[a](My%20%28new%29%20page.md)\n"}}, {}, {}},
    // A definition resolves whether or not a link uses it; it must not dangle after the move.
    {"DefinitionUsedOnlyInIndentedCode_Rewritten", {{u"b.md"_qs, u"c.md"_qs}},
     {{u"x.md"_qs, "Intro.\n\n    see [d] here\n\n[d]: b.md \"Bee\"\n"}},
     {{u"x.md"_qs, "Intro.\n\n    see [d] here\n\n[d]: c.md \"Bee\"\n"}}, {}, {}},
    {"UnusedDefinitionsOfAMovedPage_Rewritten", {{u"guide/a.md"_qs, u"a.md"_qs}},
     {{u"guide/a.md"_qs, "# A\n\n[b]: b.md\n[c]: <c d.md>\n"}},
     {{u"a.md"_qs, "# A\n\n[b]: guide/b.md\n[c]: <guide/c d.md>\n"}}, {{u"guide/a.md"_qs, u"a.md"_qs}}, {}},
    {"UsedAndUnusedDefinition_EachEditedOnce", {{u"b.md"_qs, u"c.md"_qs}},
     {{u"x.md"_qs, "[one][d]\n\n[d]: b.md\n[e]: b.md#top\n"}},
     {{u"x.md"_qs, "[one][d]\n\n[d]: c.md\n[e]: c.md#top\n"}}, {}, {}},
    // A moved page's link that still reaches its file by a detour is written the short way.
    {"DetourOfMovedPage_WrittenShort", {{u"guide/a.md"_qs, u"setup/a.md"_qs}},
     {{u"guide/a.md"_qs, "[x](../setup/x.md) [y](../setup/y.md#top)\n"}},
     {{u"setup/a.md"_qs, "[x](x.md) [y](y.md#top)\n"}}, {{u"guide/a.md"_qs, u"setup/a.md"_qs}}, {}},
    {"ParentStepsOfMovedPage_KeptWhenAlreadyShortest", {{u"a/p.md"_qs, u"b/p.md"_qs}},
     {{u"a/p.md"_qs, "[x](../c/x.md) [r](/c/x.md)\n"}}, {}, {{u"a/p.md"_qs, u"b/p.md"_qs}}, {}},
};

class PlanExamples : public testing::TestWithParam<PlanCase>
{
};

TEST_P(PlanExamples, RewritesLinks)
{
    const PlanCase &row = GetParam();
    const Plan result = plan(row.moves, row.pages);

    Texts rewritten;
    for (auto it = row.pages.cbegin(); it != row.pages.cend(); ++it) {
        // Edits are filed under the path after the moves, while the bytes to apply them to are
        // still under the old one.
        const QString after = result.movedFiles.value(it.key(), it.key());
        if (!result.edits.contains(after))
            continue;
        const QList<Edit> edits = result.edits.value(after);
        EXPECT_FALSE(edits.isEmpty());
        // Ranges exclude their end, so an end equal to the next start is adjacent, not
        // overlapping.
        for (qsizetype i = 1; i < edits.size(); ++i)
            EXPECT_LE(edits[i - 1].range.end, edits[i].range.start) << "edits ascending and disjoint";
        // The ranges count in the bytes before any edit. A refused list becomes a marker text that
        // matches no expected page, so it shows up in the comparison below.
        rewritten.insert(after, applyEdits(edits, it.value()).value_or("<refused>"));
    }
    EXPECT_EQ(rewritten, row.rewritten);
    EXPECT_EQ(result.movedFiles, row.movedFiles);
    EXPECT_EQ(result.unresolved, row.unresolved);
}

INSTANTIATE_TEST_SUITE_P(LinkRewritePlanner, PlanExamples, testing::ValuesIn(planCases),
                         [](const testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

// The moves come with z first, yet B/a.md is reported first, so the order follows the page paths;
// within a page it follows the text. The paths are the old ones, before the moves to y and c.
TEST(LinkRewritePlanner, UnresolvedInPagePathOrder)
{
    const Plan result = plan({{u"z"_qs, u"y"_qs}, {u"B"_qs, u"c"_qs}},
                             {{u"z/a.md"_qs, "[1](../../o.md) [2](../../p.md)\n"}, {u"B/a.md"_qs, "[3](../../q.md)\n"}});
    EXPECT_EQ(result.unresolved,
              (QList<Unresolved>{{u"B/a.md"_qs, u"../../q.md"_qs}, {u"z/a.md"_qs, u"../../o.md"_qs},
                                 {u"z/a.md"_qs, u"../../p.md"_qs}}));
}

// Moving a page into another folder and back gives back every byte of every page.
TEST(LinkRewritePlanner, MoveAndItsReverse_GiveTheOriginalBytes)
{
    // The round trip works because these links are already in their shortest form. The planner
    // shortens detours of a moved page, so a link such as ../setup/x.md written in setup/a.md
    // would come back as x.md.
    const Texts original{
        {u"setup/a.md"_qs, "# A\n\n[x](x.md) [up](../README.md) [g](../guide/g.md#top) [d][x]\n\n[x]: x.md\n"},
        {u"setup/x.md"_qs, "# X\n\n[a](a.md)\n"},
        {u"guide/g.md"_qs, "# G\n\n[a](../setup/a.md)\n"},
        {u"README.md"_qs, "[a](setup/a.md)\n"},
    };
    const auto moved = [](const Texts &pages, const Move &move) {
        const Plan result = plan({move}, pages);
        Texts after;
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            const QString path = result.movedFiles.value(it.key(), it.key());
            after.insert(path, applyEdits(result.edits.value(path), it.value()).value_or("<refused>"));
        }
        return after;
    };
    const Texts there = moved(original, {u"setup/a.md"_qs, u"guide/a.md"_qs});
    // The link to README.md keeps its bytes because both folders are one level deep, g.md loses
    // its detour, and x.md is edited in the inline link and in the definition but not at the
    // reference that uses it.
    EXPECT_EQ(there.value(u"guide/a.md"_qs),
              "# A\n\n[x](../setup/x.md) [up](../README.md) [g](g.md#top) [d][x]\n\n[x]: ../setup/x.md\n");
    // Compares all four pages, so the links into a.md from the other three must return as well.
    EXPECT_EQ(moved(there, {u"guide/a.md"_qs, u"setup/a.md"_qs}), original);
}

struct MovedPathCase
{
    const char *name;
    // Order matters: the first move that matches decides, even when a later one is more specific,
    // and its result is not moved again. With a to b and then b to c, a/x.md becomes b/x.md.
    QList<Move> moves;
    QString path;
    QString expected;
};

void PrintTo(const MovedPathCase &row, std::ostream *out)
{
    *out << row.name;
}

const QList<Move> docsToManual{{u"docs"_qs, u"manual"_qs}};

// A move matches whole path components, so docs covers docs and docs/a/b.md but not docs2/a.md.
const MovedPathCase movedPathCases[] = {
    {"FolderItself", docsToManual, u"docs"_qs, u"manual"_qs},
    {"BelowFolder", docsToManual, u"docs/a/b.md"_qs, u"manual/a/b.md"_qs},
    {"NamePrefixOnly_Unchanged", docsToManual, u"docs2/a.md"_qs, u"docs2/a.md"_qs},
    {"FirstMatchDecides", {{u"a"_qs, u"b"_qs}, {u"a/x.md"_qs, u"c.md"_qs}}, u"a/x.md"_qs, u"b/x.md"_qs},
    {"ResultNotMovedAgain", {{u"a"_qs, u"b"_qs}, {u"b"_qs, u"c"_qs}}, u"a/x.md"_qs, u"b/x.md"_qs},
    {"CanonicallyEquivalentSpelling", {{u"caf\u00e9"_qs, u"menu"_qs}}, u"cafe\u0301/x.md"_qs, u"menu/x.md"_qs},
    {"NoMoves_Unchanged", {}, u"a.md"_qs, u"a.md"_qs},
    // The part below the moved folder is spelled as on disk, so the result names the file.
    {"DecomposedNameBelowFolderKeepsItsBytes", docsToManual, u"docs/cafe\u0301.md"_qs, u"manual/cafe\u0301.md"_qs},
    {"CanonicalFolderMatchKeepsTheTail", {{u"caf\u00e9"_qs, u"menu"_qs}}, u"cafe\u0301/ne\u0301.md"_qs,
     u"menu/ne\u0301.md"_qs},
};

class MovedPathExamples : public testing::TestWithParam<MovedPathCase>
{
};

TEST_P(MovedPathExamples, MapsThePath)
{
    EXPECT_EQ(movedPath(GetParam().path, GetParam().moves), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(LinkRewritePlanner, MovedPathExamples, testing::ValuesIn(movedPathCases),
                         [](const testing::TestParamInfo<MovedPathCase> &info) { return std::string(info.param.name); });

struct ApplyCase
{
    const char *name;
    // Byte offsets into the original, end excluded, in any order. On 0123456789 the edits 1 to 3,
    // 8 to 10 and 4 to 4 replace 12, replace 89 and insert before 4, giving 0a3+4567 and a
    // two-byte é. Two edits with the same start are refused even if one is empty.
    QList<Edit> edits;
    // nullopt means the whole list is refused; one bad range, such as 8 to 11 on ten bytes, is
    // enough.
    std::optional<QByteArray> expected;
};

void PrintTo(const ApplyCase &row, std::ostream *out)
{
    *out << row.name;
}

// Edits of the bytes "0123456789".
const ApplyCase applyCases[] = {
    {"NoEdits_Unchanged", {}, "0123456789"},
    {"AnyOrder_SameAsLastToFirst", {{{1, 3}, u"a"_qs}, {{8, 10}, u"\u00e9"_qs}, {{4, 4}, u"+"_qs}},
     "0a3+4567\xc3\xa9"},
    {"AdjacentEdits_Applied", {{{2, 4}, u"y"_qs}, {{0, 2}, u"x"_qs}}, "xy456789"},
    {"EndBeyondBytes_Refused", {{{8, 11}, u"x"_qs}}, std::nullopt},
    {"NegativeStart_Refused", {{{-1, 2}, u"x"_qs}}, std::nullopt},
    {"ReversedRange_Refused", {{{5, 3}, u"x"_qs}}, std::nullopt},
    {"Overlap_Refused", {{{1, 5}, u"x"_qs}, {{4, 6}, u"y"_qs}}, std::nullopt},
    {"SameStart_Refused", {{{4, 4}, u"x"_qs}, {{4, 6}, u"y"_qs}}, std::nullopt},
};

class ApplyExamples : public testing::TestWithParam<ApplyCase>
{
};

TEST_P(ApplyExamples, AppliesOrRefuses)
{
    EXPECT_EQ(applyEdits(GetParam().edits, "0123456789"), GetParam().expected);
}

// The three tables of this file share this prefix; the fixture name keeps their tests apart.
INSTANTIATE_TEST_SUITE_P(LinkRewritePlanner, ApplyExamples, testing::ValuesIn(applyCases),
                         [](const testing::TestParamInfo<ApplyCase> &info) { return std::string(info.param.name); });

} // namespace
