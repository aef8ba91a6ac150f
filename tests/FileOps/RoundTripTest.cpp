/*
 * Plans page operations with PagePlanner on a small fixture folder, runs them on disk and checks
 * the bytes that result. Each table row turns a Folder into a PageOperation, and the parameterised
 * test runs that plan and then the inverse that each run hands back. The later tests take rows
 * from the same table to check exact link rewriting, order files and what happens when a file
 * changed between planning and running. A plan describes the folder as it was when planned, so the
 * order of writes, planning and running matters throughout.
 */
#include "FileOpsTestSupport.h"

#include "FileOps/AttachmentPlanner.h"
#include "FileOps/PagePlanner.h"

#include <functional>

namespace Tarvel {
namespace {

using FileOpsTest::expectResult;
using FileOpsTest::Folder;
using FileOpsTest::runPlan;

// The pages differ on purpose in how they point at guide/setup.md: from the root, from a sibling,
// with an anchor, and through a reference definition in angle brackets. intro.md uses CRLF, so a
// rewrite that normalised line endings would show up in the byte comparisons.
void writeFixture(const Folder &folder)
{
    folder.write(QStringLiteral("README.md"), "# Home\n\nSee [Setup](guide/setup.md) and [Intro](intro.md).\n");
    folder.write(QStringLiteral("intro.md"), "# Intro\r\n\r\n[setup](guide/setup.md#install) [ref]\r\n\r\n"
                                             "[ref]: <guide/setup.md>\r\n");
    folder.write(QStringLiteral("guide/setup.md"),
                 "# Setup\n\nBack to [intro](../intro.md). ![shot](../assets/setup/shot.png)\n");
    folder.write(QStringLiteral("guide/other.md"), "# Other\n\n[s](setup.md)\n");
    folder.write(QStringLiteral("guide/.pages"), "other.md\nsetup.md\n");
    folder.write(QStringLiteral(".pages"), "# order\nintro.md\nguide\n");
    folder.write(QStringLiteral("assets/setup/shot.png"), "PNG");
}

// Lists files and folders directly inside the given folder, an empty path standing for the root.
// Hidden entries are not asked for, so on Unix the .pages files are left out.
QSet<QString> namesIn(const Folder &folder, const QString &relative)
{
    const QStringList list = QDir(folder.path(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    return QSet<QString>(list.cbegin(), list.cend());
}

// The entries come from the caller and are not read from the order file, so a row must keep them
// in step with the .pages text it relies on. A folder without an order file gives nullopt, which
// stays distinct from an order file that is empty.
PagePlanner::FolderOrder orderOf(const Folder &folder, const QString &relative, QStringList entries)
{
    const QString pages = PagePlanner::orderFilePath(relative);
    return {relative, std::move(entries),
            folder.exists(pages) ? std::optional<QByteArray>(folder.read(pages)) : std::nullopt};
}

// An ASSERT cannot be used in a function that returns a value, so the expectation only records the
// failure. std::get then throws std::bad_variant_access if the outcome is not Planned, which ends
// the test there.
PageOperation unwrap(const PagePlanner::Outcome &outcome)
{
    EXPECT_TRUE(std::holds_alternative<PagePlanner::Planned>(outcome));
    return std::get<PagePlanner::Planned>(outcome).operation;
}

struct RoundTripCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    // May write more files into the folder before it plans, so callers must take their "before"
    // state after calling it.
    std::function<PageOperation(const Folder &)> plan;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const RoundTripCase &row, std::ostream *out) { *out << row.name; }

// Rename must stay the first row, because three tests below take it by index 0.
// RenameListedInOrder is looked up by its name, so that string must not change alone.
const RoundTripCase roundTripCases[] = {
    {"Rename",
     [](const Folder &folder) {
         // The last callback returns a fixed suffix, which makes the new attachment folder
         // predictable: assets/setup becomes assets/installation-k3x9q2, as
         // RenameCarriesLinksAndAttachments expects.
         PagePlanner::Attachments attachments{namesIn(folder, QStringLiteral("assets")),
                                              [&folder](const QString &path) { return folder.exists(path); },
                                              [] { return QStringLiteral("k3x9q2"); }};
         return PagePlanner::rename({QStringLiteral("guide/setup.md"), {}}, QStringLiteral("Installation"), true, true,
                                    folder.snapshot(), namesIn(folder, QStringLiteral("guide")), attachments)
             .operation;
     }},
    {"RenameSection",
     [](const Folder &folder) {
         // Written before the snapshot is taken so that the plan knows the page. The names passed
         // are those of the root, because guide itself is the entry that gets a new name there.
         folder.write(QStringLiteral("guide/README.md"), "# Guide\n");
         return PagePlanner::rename({QStringLiteral("guide/README.md"), QStringLiteral("guide")},
                                    QStringLiteral("Manual"), true, true, folder.snapshot(), namesIn(folder, QString()),
                                    std::nullopt)
             .operation;
     }},
    {"RenameListedInOrder",
     [](const Folder &folder) {
         // Replaces the fixture's order file with one that has a comment, CRLF endings and an
         // indented entry. RenameKeepsThePageInItsFolderOrder expects all of these to survive the
         // rename.
         folder.write(QStringLiteral("guide/.pages"), "# kept\r\nother.md\r\n  setup.md\r\n");
         return PagePlanner::rename({QStringLiteral("guide/setup.md"), {}}, QStringLiteral("Installation"), true, true,
                                    folder.snapshot(), namesIn(folder, QStringLiteral("guide")), std::nullopt,
                                    orderOf(folder, QStringLiteral("guide"), {"other.md", "setup.md"}))
             .operation;
     }},
    {"Move",
     [](const Folder &folder) {
         // An empty target path means the root. Both order files are handed over, that of the
         // folder the page leaves and that of the folder it enters.
         return unwrap(PagePlanner::move({QStringLiteral("guide/setup.md"), {}}, QString(), QStringLiteral("Setup"),
                                         folder.snapshot(), namesIn(folder, QString()), std::nullopt, 1,
                                         orderOf(folder, QStringLiteral("guide"), {"other.md", "setup.md"}),
                                         orderOf(folder, QString(), {"intro.md", "guide"})));
     }},
    {"MoveWithKeepBoth",
     [](const Folder &folder) {
         // This name differs from the moved page's setup.md only in case. The choice is passed up
         // front, and unwrap still requires that the move comes back as a finished plan.
         folder.write(QStringLiteral("Setup.md"), "# Other setup\n");
         return unwrap(PagePlanner::move({QStringLiteral("guide/setup.md"), {}}, QString(), QStringLiteral("Setup"),
                                         folder.snapshot(), namesIn(folder, QString()),
                                         PagePlanner::CollisionChoice::keepBoth));
     }},
    {"Duplicate",
     [](const Folder &folder) {
         return unwrap(PagePlanner::duplicate({QStringLiteral("guide/setup.md"), {}}, QStringLiteral("Setup"),
                                              std::nullopt, folder.snapshot(), namesIn(folder, QStringLiteral("guide")),
                                              std::nullopt, std::nullopt,
                                              orderOf(folder, QStringLiteral("guide"), {"other.md", "setup.md"})));
     }},
    {"AddChild",
     [](const Folder &folder) {
         // The page to convert is listed in the root's order file, so the root's order goes in. As
         // in unwrap, std::get throws if no plan was made.
         const auto conversion = PagePlanner::addChildPage(QStringLiteral("intro.md"), std::nullopt, QStringLiteral("Intro"),
                                                           folder.snapshot(), std::nullopt,
                                                           orderOf(folder, QString(), {"intro.md", "guide"}));
         return std::get<PagePlanner::Planned>(conversion).operation;
     }},
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Plan, run, run the inverse: the folder's files are byte-identical to before.
// Undo, redo and undo again end there too.
TEST_P(RoundTrip, InverseRestoresTheFolderExactly)
{
    Folder folder;
    writeFixture(folder);
    const PageOperation plan = GetParam().plan(folder);
    // Taken after planning, since several rows add or replace files in their plan function. An
    // earlier copy would make the undo seem to leave extra files.
    const auto before = folder.files();
    const auto foldersBefore = folder.folders();
    ASSERT_FALSE(plan.isEmpty());

    const auto done = expectResult(runPlan(plan, folder.root()));
    EXPECT_TRUE(done.failures.isEmpty());
    const auto after = folder.files();
    // Without this, a run that changed nothing would pass the undo comparison below.
    EXPECT_NE(after, before);

    const auto undone = expectResult(runPlan(done.inverse, folder.root(), true));
    EXPECT_TRUE(undone.failures.isEmpty());
    EXPECT_EQ(folder.files(), before);
    // Every folder the run made goes with its undo, top-level ones too.
    EXPECT_EQ(folder.folders(), foldersBefore);

    // Redo runs the inverse that the undo returned, not the first plan again, so this also checks
    // that an inverse can itself be inverted.
    const auto redone = expectResult(runPlan(undone.inverse, folder.root()));
    EXPECT_TRUE(redone.failures.isEmpty());
    EXPECT_EQ(folder.files(), after);

    expectResult(runPlan(redone.inverse, folder.root(), true));
    EXPECT_EQ(folder.files(), before);
    EXPECT_EQ(folder.folders(), foldersBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip, testing::ValuesIn(roundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase> &info) { return info.param.name; });

TEST(RoundTrip, RenameCarriesLinksAndAttachments)
{
    Folder folder;
    writeFixture(folder);
    const auto plan = roundTripCases[0].plan(folder);
    expectResult(runPlan(plan, folder.root()));
    // The link to ../intro.md stays as it was because the page remains in guide, while the heading
    // and the image path follow the new title.
    EXPECT_EQ(folder.read(QStringLiteral("guide/installation.md")),
              "# Installation\n\nBack to [intro](../intro.md). ![shot](../assets/installation-k3x9q2/shot.png)\n");
    // Only the path inside each link changes: the #install anchor, the angle brackets and the CRLF
    // endings are kept.
    EXPECT_EQ(folder.read(QStringLiteral("intro.md")),
              "# Intro\r\n\r\n[setup](guide/installation.md#install) [ref]\r\n\r\n[ref]: <guide/installation.md>\r\n");
    EXPECT_EQ(folder.read(QStringLiteral("assets/installation-k3x9q2/shot.png")), "PNG");
}

TEST(RoundTrip, RenameKeepsThePageInItsFolderOrder)
{
    Folder folder;
    writeFixture(folder);
    const auto rename = std::find_if(std::begin(roundTripCases), std::end(roundTripCases), [](const RoundTripCase &row) {
        return std::string_view(row.name) == "RenameListedInOrder";
    });
    expectResult(runPlan(rename->plan(folder), folder.root()));
    EXPECT_EQ(folder.read(QStringLiteral("guide/.pages")), "# kept\r\nother.md\r\n  installation.md\r\n");
    EXPECT_TRUE(folder.exists(QStringLiteral("guide/installation.md")));
}

TEST(RoundTrip, StalePlan_RefusesTheChangedFileOnly)
{
    Folder folder;
    writeFixture(folder);
    const auto plan = roundTripCases[0].plan(folder);
    // The plan was made from the old README.md, so the run must notice that the bytes no longer
    // match.
    folder.write(QStringLiteral("README.md"), "# Home\n\nchanged [Setup](guide/setup.md)\n");
    const auto done = expectResult(runPlan(plan, folder.root()));
    // Exactly one failure shows that the other steps were not refused along with the stale file.
    ASSERT_EQ(done.failures.size(), 1);
    EXPECT_EQ(done.failures.first(),
              (PageOperationRunner::Failure{QStringLiteral("README.md"), QStringLiteral("it changed on disk meanwhile")}));
    EXPECT_EQ(folder.read(QStringLiteral("README.md")), "# Home\n\nchanged [Setup](guide/setup.md)\n");
}

TEST(RoundTrip, UndoAfterTheUserEditedAFile_KeepsTheEdit)
{
    Folder folder;
    writeFixture(folder);
    const auto done = expectResult(runPlan(roundTripCases[0].plan(folder), folder.root()));
    folder.write(QStringLiteral("intro.md"), "edited\n");
    const auto undone = expectResult(runPlan(done.inverse, folder.root(), true));
    // The undo skips the edited file, reports it, and still puts the page back at its old path.
    ASSERT_EQ(undone.failures.size(), 1);
    EXPECT_EQ(undone.failures.first().path, QStringLiteral("intro.md"));
    EXPECT_EQ(folder.read(QStringLiteral("intro.md")), "edited\n");
    EXPECT_TRUE(folder.exists(QStringLiteral("guide/setup.md")));
}

} // namespace
} // namespace Tarvel
