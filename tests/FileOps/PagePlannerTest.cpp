/*
 * Checks whole plans for renaming, moving, reordering and duplicating a page and for giving it a
 * first child page. Each call gets the page, a snapshot of page bytes, the names present in a
 * folder and, where needed, the folder's order, and returns a plan as data: moves, writes and a
 * summary for the user. Moves, copies and conversions return a variant, since they can also end in
 * a collision, a conflict or a refusal. Writes to a moved page use its new path and its old bytes,
 * so a plan has its moves carried out first.
 */
#include "FileOpsTestSupport.h"

#include "FileOps/PagePlanner.h"

namespace Tarvel {
namespace {

using PagePlanner::Page;

// Builds the set of names a folder holds, which the planner consults to see whether a file name is
// free.
QSet<QString> names(std::initializer_list<const char *> list)
{
    QSet<QString> result;
    for (const char *name : list)
        result.insert(QString::fromUtf8(name));
    return result;
}

// Unwraps an outcome that should be a plan. ASSERT macros need a function returning void, so this
// one records a failure with EXPECT and hands back an empty plan, where std::get on another
// alternative would throw.
PagePlanner::Planned planned(const PagePlanner::Outcome &outcome)
{
    EXPECT_TRUE(std::holds_alternative<PagePlanner::Planned>(outcome));
    return std::holds_alternative<PagePlanner::Planned>(outcome) ? std::get<PagePlanner::Planned>(outcome)
                                                                 : PagePlanner::Planned{};
}

TEST(PagePlannerRename, CaseOnlyChange_MovesTheFile)
{
    const PageSnapshot snapshot{{QStringLiteral("Guide.md"), "# guide\n"}};
    // File names are made in lower case, so the title "Guide" asks for guide.md. The folder
    // already holds Guide.md, but that is the page itself and must not count as taken, or the
    // result would be guide-2.md.
    const auto plan = PagePlanner::rename({QStringLiteral("Guide.md"), {}}, QStringLiteral("Guide"), true, true,
                                          snapshot, names({"Guide.md", "other.md"}), std::nullopt);
    EXPECT_EQ(plan.operation.moves,
              (QList<PageOperation::Move>{{QStringLiteral("Guide.md"), QStringLiteral("guide.md")}}));
    EXPECT_EQ(plan.operation.name, QStringLiteral("Rename “Guide”"));
    EXPECT_EQ(plan.operation.writes,
              (QList<PageOperation::Write>{{QStringLiteral("guide.md"), QByteArray("# guide\n"), QByteArray("# Guide\n")}}));
}

TEST(PagePlannerRename, TitleWithoutLettersOrDigits_OnlyRewritesTheTitle)
{
    const PageSnapshot snapshot{{QStringLiteral("a.md"), "# A\n"}};
    // "!!!" leaves nothing to build a file name from, so the page stays at a.md and the heading
    // alone changes.
    const auto plan = PagePlanner::rename({QStringLiteral("a.md"), {}}, QStringLiteral("!!!"), true, true, snapshot,
                                          names({"a.md"}), std::nullopt);
    EXPECT_TRUE(plan.operation.moves.isEmpty());
    EXPECT_EQ(plan.operation.writes,
              (QList<PageOperation::Write>{{QStringLiteral("a.md"), QByteArray("# A\n"), QByteArray("# !!!\n")}}));
}

TEST(PagePlannerRename, TakenName_GetsANumber)
{
    const PageSnapshot snapshot{{QStringLiteral("a.md"), "# A\n"}};
    // Names are compared without regard to case: Setup.md blocks setup.md, and the next free name
    // is setup-2.md. This keeps the plan valid on file systems that treat the two as one file.
    const auto plan = PagePlanner::rename({QStringLiteral("a.md"), {}}, QStringLiteral("Setup"), true, true, snapshot,
                                          names({"a.md", "Setup.md"}), std::nullopt);
    EXPECT_EQ(plan.summary.newFile, QStringLiteral("setup-2.md"));
}

TEST(PagePlannerRename, Section_MovesItsFolderAndCountsLinksInsideIt)
{
    const PageSnapshot snapshot{{QStringLiteral("guide/README.md"), "# Guide\n[x](/guide/x.md)\n"},
                                {QStringLiteral("guide/x.md"), "[top](../top.md)\n"},
                                {QStringLiteral("top.md"), "[g](guide/README.md) [x](guide/x.md)\n"}};
    // A page given with a folder is a section, and the folder is what moves, taking README.md and
    // x.md along. Both links in top.md point into it and count as links from other pages. Inside,
    // /guide/x.md names the old folder and must change, whereas ../top.md still resolves from
    // manual/ and is not counted.
    const auto plan = PagePlanner::rename({QStringLiteral("guide/README.md"), QStringLiteral("guide")},
                                          QStringLiteral("Manual"), true, true, snapshot, names({"guide", "top.md"}),
                                          std::nullopt);
    EXPECT_EQ(plan.operation.moves, (QList<PageOperation::Move>{{QStringLiteral("guide"), QStringLiteral("manual")}}));
    EXPECT_EQ(plan.summary.newFile, QStringLiteral("manual/README.md"));
    EXPECT_EQ(plan.summary.linkingPages, QStringList{QStringLiteral("top.md")});
    EXPECT_EQ(plan.summary.linksInOtherPages, 2);
    EXPECT_EQ(plan.summary.linksInsidePage, 1) << "the rooted link inside the section";
}

TEST(PagePlannerRename, CarriesOwnedAttachments)
{
    const PageSnapshot snapshot{{QStringLiteral("guide.md"), "# Guide\n![s](assets/guide/shot.png)\n"}};
    // The last callback supplies the suffix of the new attachment folder. Fixing it to k3x9q2
    // makes the name predictable: assets/guide becomes assets/setup-k3x9q2.
    PagePlanner::Attachments attachments{names({"guide"}), [](const QString &) { return true; },
                                         [] { return QStringLiteral("k3x9q2"); }};
    const auto plan = PagePlanner::rename({QStringLiteral("guide.md"), {}}, QStringLiteral("Setup"), true, true,
                                          snapshot, names({"guide.md"}), attachments);
    EXPECT_EQ(plan.operation.moves,
              (QList<PageOperation::Move>{{QStringLiteral("guide.md"), QStringLiteral("setup.md")},
                                          {QStringLiteral("assets/guide"), QStringLiteral("assets/setup-k3x9q2")}}));
    // The new heading and the new image path end up in one write. Two writes to the same page
    // would clash, because each expects the bytes from before the operation.
    ASSERT_EQ(plan.operation.writes.size(), 1);
    EXPECT_EQ(*plan.operation.writes.first().bytes, QByteArray("# Setup\n![s](assets/setup-k3x9q2/shot.png)\n"));
}

struct RenameOrderCase
{
    const char *name;
    Page page;
    const char *title;
    // The folder's entries in display order; the test also uses them as the names present in that
    // folder.
    QStringList entries;
    QByteArray pages;
    std::optional<QByteArray> expected; // the new ".pages" bytes; absent: no write
};

void PrintTo(const RenameOrderCase &row, std::ostream *out) { *out << row.name; }

class PagePlannerRenameOrder : public testing::TestWithParam<RenameOrderCase> {};

TEST_P(PagePlannerRenameOrder, RenamesTheEntryInPlace)
{
    const RenameOrderCase &row = GetParam();
    // A section is listed in its parent's order under its folder name, a plain page under its file
    // name. For guide/README.md with the folder guide, the item is guide and its parent the root;
    // for guide/setup.md without a folder, the parent is guide.
    const QString item = row.page.folder.value_or(row.page.file);
    const QString folder = item.contains(u'/') ? item.section(u'/', 0, -2) : QString();
    const PageSnapshot snapshot{{row.page.file, "# Old\n"}};
    const PagePlanner::FolderOrder order{folder, row.entries, row.pages};
    QSet<QString> folderNames(row.entries.cbegin(), row.entries.cend());
    const auto plan = PagePlanner::rename(row.page, QString::fromUtf8(row.title), true, true, snapshot, folderNames,
                                          std::nullopt, order);
    const QString orderPath = PagePlanner::orderFilePath(folder);
    // The page's own heading changes as well, so the plan holds another write; the order file has
    // to be found by its path, not by position.
    const auto write = std::find_if(plan.operation.writes.cbegin(), plan.operation.writes.cend(),
                                    [&](const PageOperation::Write &each) { return each.path == orderPath; });
    if (!row.expected) {
        EXPECT_EQ(write, plan.operation.writes.cend());
        return;
    }
    ASSERT_NE(write, plan.operation.writes.cend());
    // The write must carry the exact old bytes, so that a .pages file changed in the meantime can
    // be told from the one the plan was made for.
    EXPECT_EQ(write->expected, std::optional<QByteArray>(row.pages));
    EXPECT_EQ(write->bytes, row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagePlannerRenameOrder,
    testing::Values(
        RenameOrderCase{"SpacesCommentsAndCrLfStay", {QStringLiteral("setup.md"), {}}, "Install",
                        {"other.md", "setup.md"}, QByteArray("# order\r\n  setup.md\t\r\n# later\r\nother.md"),
                        QByteArray("# order\r\n  install.md\t\r\n# later\r\nother.md")},
        RenameOrderCase{"InSubfolder", {QStringLiteral("guide/setup.md"), {}}, "Install", {"setup.md", "a.md"},
                        QByteArray("setup.md\na.md\n"), QByteArray("install.md\na.md\n")},
        RenameOrderCase{"Section", {QStringLiteral("guide/README.md"), QStringLiteral("guide")}, "Manual",
                        {"intro.md", "guide"}, QByteArray("intro.md\nguide\n"), QByteArray("intro.md\nmanual\n")},
        RenameOrderCase{"CommentNamedLikeThePageStays", {QStringLiteral("setup.md"), {}}, "Install", {"setup.md"},
                        QByteArray("#setup.md\nsetup.md\n"), QByteArray("#setup.md\ninstall.md\n")},
        RenameOrderCase{"OnlyTheFirstListingCounts", {QStringLiteral("setup.md"), {}}, "Install",
                        {"setup.md", "other.md"}, QByteArray("setup.md\nother.md\nsetup.md\n"),
                        QByteArray("install.md\nother.md\nsetup.md\n")},
        RenameOrderCase{"OtherLineBreaksAndInvalidBytesStay", {QStringLiteral("setup.md"), {}}, "Install",
                        {"a.md", "setup.md"}, QByteArray("\xFF\na.md\xE2\x80\xA8setup.md"),
                        QByteArray("\xFF\na.md\xE2\x80\xA8install.md")},
        RenameOrderCase{"CaseOnly", {QStringLiteral("Setup.md"), {}}, "Setup", {"Setup.md"}, QByteArray("Setup.md\n"),
                        QByteArray("setup.md\n")},
        RenameOrderCase{"UnlistedPage_NoWrite", {QStringLiteral("setup.md"), {}}, "Install", {"other.md", "setup.md"},
                        QByteArray("other.md\n"), std::nullopt},
        RenameOrderCase{"NewNameListedAlready_EntryKeepsItsPlace", {QStringLiteral("setup.md"), {}}, "Install",
                        {"other.md", "setup.md"}, QByteArray("install.md\nother.md\nsetup.md\n"),
                        QByteArray("other.md\ninstall.md\n")}),
    [](const testing::TestParamInfo<RenameOrderCase> &info) { return info.param.name; });

TEST(PagePlannerRename, WithoutAMove_WritesNoOrder)
{
    const PageSnapshot snapshot{{QStringLiteral("setup.md"), "# Setup\n"}};
    const PagePlanner::FolderOrder order{QString(), {QStringLiteral("setup.md")}, QByteArray("setup.md\n")};
    // The first flag decides whether the file takes a name from the new title. With false,
    // setup.md stays where it is, so its line in .pages is still right and just the heading is
    // written.
    const auto plan = PagePlanner::rename({QStringLiteral("setup.md"), {}}, QStringLiteral("Setup guide"), false, true,
                                          snapshot, names({"setup.md"}), std::nullopt, order);
    EXPECT_EQ(plan.operation.writes,
              (QList<PageOperation::Write>{{QStringLiteral("setup.md"), QByteArray("# Setup\n"),
                                            QByteArray("# Setup guide\n")}}));
}

TEST(PagePlannerMove, CaseTwinInDestination_IsACollision)
{
    const PageSnapshot snapshot{{QStringLiteral("a/setup.md"), "# Setup\n"}};
    const Page page{QStringLiteral("a/setup.md"), {}};
    // Without a choice from the user, a taken name yields a Collision and no plan. It carries the
    // wanted name and the free one that keeping both would use; Setup.md in the root blocks
    // setup.md.
    EXPECT_EQ(PagePlanner::move(page, QString(), QStringLiteral("Setup"), snapshot, names({"Setup.md"})),
              PagePlanner::Outcome(PagePlanner::Collision{QStringLiteral("setup.md"), QStringLiteral("setup-2.md")}));

    const auto kept = planned(PagePlanner::move(page, QString(), QStringLiteral("Setup"), snapshot, names({"Setup.md"}),
                                                PagePlanner::CollisionChoice::keepBoth));
    EXPECT_EQ(kept.operation.moves,
              (QList<PageOperation::Move>{{QStringLiteral("a/setup.md"), QStringLiteral("setup-2.md")}}));
    // Keeping both numbers the heading along with the file, so the two pages can be told apart by
    // title too.
    EXPECT_EQ(kept.operation.writes,
              (QList<PageOperation::Write>{{QStringLiteral("setup-2.md"), QByteArray("# Setup\n"), QByteArray("# Setup 2\n")}}));
}

TEST(PagePlannerMove, UpdatesBothOrderFiles)
{
    const PageSnapshot snapshot{{QStringLiteral("a/x.md"), "# X\n"}};
    const PagePlanner::FolderOrder source{QStringLiteral("a"), {QStringLiteral("y.md"), QStringLiteral("x.md")},
                                          QByteArray("y.md\nx.md\n")};
    const PagePlanner::FolderOrder destination{QStringLiteral("b"), {QStringLiteral("z.md")}, std::nullopt};
    // Index 0 is the place in the destination. The source file loses its x.md line, while b has no
    // .pages file, so one is built from its entries with x.md in front and std::nullopt as the
    // expected old content. The page has no links and keeps its title, so it needs no write of its
    // own.
    const auto plan = planned(PagePlanner::move({QStringLiteral("a/x.md"), {}}, QStringLiteral("b"), QStringLiteral("X"),
                                                snapshot, names({"z.md"}), std::nullopt, 0, source, destination));
    EXPECT_EQ(plan.operation.writes,
              (QList<PageOperation::Write>{{QStringLiteral("a/.pages"), QByteArray("y.md\nx.md\n"), QByteArray("y.md\n")},
                                           {QStringLiteral("b/.pages"), std::nullopt, QByteArray("x.md\nz.md\n")}}));
}

TEST(PagePlannerReorder, PresentIndex_GivesNoOperation)
{
    const PagePlanner::FolderOrder order{QString(), {QStringLiteral("a.md"), QStringLiteral("b.md")},
                                         QByteArray("a.md\nb.md\n")};
    // b.md is already at index 1, so there is no operation at all, rather than an empty one. At
    // index 0 there is one, named after the title "B" and not after the file.
    EXPECT_FALSE(PagePlanner::reorder(QStringLiteral("b.md"), QStringLiteral("B"), order, 1).has_value());
    const auto moved = PagePlanner::reorder(QStringLiteral("b.md"), QStringLiteral("B"), order, 0);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->name, QStringLiteral("Move “B”"));
    EXPECT_EQ(moved->writes.first().bytes, QByteArray("b.md\na.md\n"));
}

TEST(PagePlannerDuplicate, TwiceInItsFolder_NumbersTheSecondCopy)
{
    const PageSnapshot snapshot{{QStringLiteral("setup.md"), "# Setup\n"}};
    const Page page{QStringLiteral("setup.md"), {}};
    PagePlanner::FolderOrder order{QString(), {QStringLiteral("setup.md"), QStringLiteral("z.md")}, std::nullopt};
    const auto first = planned(PagePlanner::duplicate(page, QStringLiteral("Setup"), std::nullopt, snapshot,
                                                      names({"setup.md", "z.md"}), std::nullopt, std::nullopt, order));
    // A copy in the same folder gets "copy" in both file name and heading, and its entry goes
    // right after the original, ahead of z.md. std::nullopt as the old content says that nothing
    // is expected at either path yet.
    EXPECT_EQ(first.operation.writes,
              (QList<PageOperation::Write>{{QStringLiteral("setup-copy.md"), std::nullopt, QByteArray("# Setup copy\n")},
                                           {QStringLiteral(".pages"), std::nullopt,
                                            QByteArray("setup.md\nsetup-copy.md\nz.md\n")}}));

    order.entries.insert(1, QStringLiteral("setup-copy.md"));
    // With setup-copy.md taken, the number goes after "copy": setup-copy-2.md, and "Setup copy 2"
    // in the heading.
    const auto second = planned(PagePlanner::duplicate(page, QStringLiteral("Setup"), std::nullopt, snapshot,
                                                       names({"setup.md", "setup-copy.md", "z.md"})));
    EXPECT_EQ(second.summary.newFile, QStringLiteral("setup-copy-2.md"));
    EXPECT_EQ(second.operation.writes.first().bytes, QByteArray("# Setup copy 2\n"));
}

TEST(PagePlannerDuplicate, SectionPageIntoAnotherFolder_IsAPlainPageNamedAfterTheFolder)
{
    const PageSnapshot snapshot{{QStringLiteral("guide/README.md"), "# Guide\n[x](x.md)\n"}};
    // README.md would say nothing about the page outside its section, so the copy takes its name
    // from the folder: guide becomes other/guide.md. In another folder the title needs no "copy".
    // The children are not copied, so x.md has to be reached back in the old section as
    // ../guide/x.md.
    const auto plan = planned(PagePlanner::duplicate({QStringLiteral("guide/README.md"), QStringLiteral("guide")},
                                                     QStringLiteral("Guide"), QStringLiteral("other"), snapshot, {}));
    EXPECT_EQ(plan.operation.writes,
              (QList<PageOperation::Write>{{QStringLiteral("other/guide.md"), std::nullopt,
                                            QByteArray("# Guide\n[x](../guide/x.md)\n")}}));
    EXPECT_EQ(plan.summary.linksInsidePage, 1);
}

TEST(PagePlannerAddChild, ExistingIndexPage_IsAConflict)
{
    // The last argument holds the names already in a/setup, the folder the page would move into.
    // Index.md there already serves as the index page, whatever its case, so the result is a
    // Conflict with the path as it is spelled in the folder.
    const auto conversion = PagePlanner::addChildPage(QStringLiteral("a/setup.md"), std::nullopt, QStringLiteral("Setup"),
                                                      {}, names({"Index.md", "x.md"}));
    EXPECT_EQ(conversion, PagePlanner::Conversion(PagePlanner::Conflict{QStringLiteral("a/setup/Index.md")}));
}

TEST(PagePlannerAddChild, MovesThePageIntoItsFolderAndKeepsItsPlace)
{
    const PageSnapshot snapshot{{QStringLiteral("setup.md"), "# Setup\n[i](intro.md)\n"}};
    const PagePlanner::FolderOrder order{QString(), {QStringLiteral("a.md"), QStringLiteral("setup.md")},
                                         QByteArray("a.md\nsetup.md\n")};
    // Here std::nullopt is passed in place of the folder's names, and the plan goes ahead. The
    // page becomes setup/README.md, one level deeper, so intro.md turns into ../intro.md. Its
    // order entry changes from setup.md to setup on the same line, which keeps the page's place.
    const auto conversion = PagePlanner::addChildPage(QStringLiteral("setup.md"), std::nullopt, QStringLiteral("Setup"),
                                                      snapshot, std::nullopt, order);
    ASSERT_TRUE(std::holds_alternative<PagePlanner::Planned>(conversion));
    const auto &plan = std::get<PagePlanner::Planned>(conversion);
    EXPECT_EQ(plan.operation.moves,
              (QList<PageOperation::Move>{{QStringLiteral("setup.md"), QStringLiteral("setup/README.md")}}));
    EXPECT_EQ(plan.operation.writes,
              (QList<PageOperation::Write>{{QStringLiteral("setup/README.md"), QByteArray("# Setup\n[i](intro.md)\n"),
                                            QByteArray("# Setup\n[i](../intro.md)\n")},
                                           {QStringLiteral(".pages"), QByteArray("a.md\nsetup.md\n"),
                                            QByteArray("a.md\nsetup\n")}}));
}

TEST(PagePlannerMove, DestinationOutsideTheFolder_PlansNothing)
{
    const PageSnapshot snapshot{{QStringLiteral("guide/setup.md"), "# Setup\n"}};
    // The check is on the form of the path as well as on where it leads: guide/ is refused for its
    // trailing slash although it names a folder inside. Moving and duplicating must agree, and
    // both hand back the destination exactly as given.
    for (const char *destination : {"../outside", "..", "guide/../..", "/tmp", "guide/"}) {
        // Adds the destination to any failure message, since the loop runs the same checks for
        // each one.
        SCOPED_TRACE(destination);
        const QString folder = QString::fromUtf8(destination);
        EXPECT_EQ(PagePlanner::move({QStringLiteral("guide/setup.md"), {}}, folder, QStringLiteral("Setup"), snapshot,
                                    {}),
                  PagePlanner::Outcome(PagePlanner::OutsideFolder{folder}));
        EXPECT_EQ(PagePlanner::duplicate({QStringLiteral("guide/setup.md"), {}}, QStringLiteral("Setup"), folder,
                                         snapshot, {}),
                  PagePlanner::Outcome(PagePlanner::OutsideFolder{folder}));
    }
    // An empty destination means the root folder and must not be mistaken for a bad path.
    EXPECT_TRUE(std::holds_alternative<PagePlanner::Planned>(
        PagePlanner::move({QStringLiteral("guide/setup.md"), {}}, QString(), QStringLiteral("Setup"), snapshot, {})));
}

} // namespace
} // namespace Tarvel
