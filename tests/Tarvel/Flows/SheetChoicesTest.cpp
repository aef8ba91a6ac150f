/*
 * Checks the decisions behind the rename and move sheets without opening either. RenameChoices
 * works from a subject, the state of the sheet and a snapshot of the pages, and tells whether the
 * file follows the title, what name it gets and which pages link to it. MoveChoices works from a
 * subject and the list of destinations, and tells which row an arrow key reaches, whether that row
 * can be confirmed and how the move is summed up. The snapshots are built in memory, so nothing is
 * read from disk.
 */
#include "FileOps/PagePlanner.h"
#include "Tarvel/Flows/MoveChoices.h"
#include "Tarvel/Flows/RenameChoices.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// The rename choices: when the file follows the title and which name it gets.
TEST(RenameChoices, FileToggleFollowsTheTitleUntilSetByHand)
{
    // The names in the folder include install.md, so a new title of "Install" runs into a taken
    // name further down.
    PageOperationSubject plain{QStringLiteral("setup.md"), {QStringLiteral("setup.md"), std::nullopt},
                               QStringLiteral("Setup"), QStringLiteral("setup.md"), QString(),
                               {QStringLiteral("setup.md"), QStringLiteral("install.md")}, false};
    // The copy keeps the title "Setup" and changes only the page and the name. The section case
    // can therefore match only by comparing with the folder name "guide".
    PageOperationSubject section = plain;
    section.page = {QStringLiteral("guide/README.md"), QStringLiteral("guide")};
    section.name = QStringLiteral("guide");
    PageOperationSubject home = plain;
    home.isHome = true;
    struct Case
    {
        const char *name;
        const PageOperationSubject *subject;
        // The middle value of the state is the file toggle: empty until the user sets it, then
        // true or false as chosen.
        RenameChoices::State state;
        bool renameFile;
    };
    // "Setup" gives the stem setup, which setup.md has already, so the file stays. " Getting
    // Started " gives another stem and turns the rename on, while "!!!" gives none. Home refuses
    // even a toggle set to true by hand.
    const Case cases[] = {
        {"same stem", &plain, {QStringLiteral("Setup"), {}, true}, false},
        {"new stem", &plain, {QStringLiteral(" Getting Started "), {}, true}, true},
        {"no letter or digit", &plain, {QStringLiteral("!!!"), {}, true}, false},
        {"off by hand stays off", &plain, {QStringLiteral("Getting Started"), false, true}, false},
        {"section compares the folder name", &section, {QStringLiteral("Guide"), {}, true}, false},
        {"home never", &home, {QStringLiteral("Getting Started"), true, true}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RenameChoices::renameFile(*c.subject, c.state), c.renameFile) << c.name;

    // install.md links to setup.md twice, which tells a count of pages from a count of links.
    const PageSnapshot files{{QStringLiteral("setup.md"), "# Setup\n"},
                             {QStringLiteral("install.md"), "# Install\n\n[Setup](setup.md) and [again](setup.md).\n"}};
    EXPECT_EQ(RenameChoices::newFileName(plain, {QStringLiteral("Install"), {}, true}, files),
              QStringLiteral("install-2.md")) << "a taken name gives the planner's free one";
    // Without a snapshot no new name can be planned, so the preview falls back to the name the
    // file has.
    EXPECT_EQ(RenameChoices::newFileName(plain, {QStringLiteral("Install"), {}, true}, std::nullopt),
              QStringLiteral("setup.md")) << "no pages yet: the current name on both sides";
    EXPECT_EQ(RenameChoices::linkingPages(plain, {QStringLiteral("Getting Started"), false, false}, files),
              QStringList{QStringLiteral("install.md")}) << "counted once per page, whatever the toggles show";
    EXPECT_TRUE(RenameChoices::linkingPages(plain, {QStringLiteral("   "), {}, true}, files).isEmpty())
        << "a blank title counts as the current one, whose file name stays";
    // Confirming needs a title that is not blank, although the preview above accepts a blank one.
    EXPECT_FALSE(RenameChoices::canConfirm({QStringLiteral("   "), {}, true}, files));
    EXPECT_TRUE(RenameChoices::canConfirm({QStringLiteral("Setup"), {}, true}, files)) << "an unchanged title is allowed";
}

// Arrow keys in the move sheet: allowed rows only, clamped at both ends.
TEST(MoveChoices, ArrowsSkipDimmedRowsAndStopAtTheEnds)
{
    // "guidebook" begins with "guide" but does not lie inside it. It would be dimmed by mistake if
    // the check compared prefixes without the slash.
    const QList<MoveDestination> destinations{
        {QString(), QStringLiteral("Docs"), 0, false, std::nullopt},
        {QStringLiteral("guide"), QStringLiteral("Guide"), 1, true, std::nullopt},
        {QStringLiteral("guide/deep"), QStringLiteral("Deep"), 2, false, std::nullopt},
        {QStringLiteral("guidebook"), QStringLiteral("Guidebook"), 1, false, QStringLiteral("Intro")},
        {QStringLiteral("topics"), QStringLiteral("Topics"), 1, false, std::nullopt},
    };
    // The parent is left empty in both subjects, so the top level is where each of them is now.
    PageOperationSubject sectionPage;
    sectionPage.page = {QStringLiteral("guide/README.md"), QStringLiteral("guide")};
    sectionPage.title = QStringLiteral("Guide");
    PageOperationSubject topLevel;
    topLevel.page = {QStringLiteral("intro.md"), std::nullopt};
    topLevel.title = QStringLiteral("Intro");

    struct Case
    {
        const char *name;
        const PageOperationSubject *subject;
        QString filter;
        // No value means that no row is selected; an empty string is a real selection, the root.
        std::optional<QString> selection;
        int offset;
        std::optional<QString> expected;
    };
    // For the section page, one step down from the root passes guide (itself) and guide/deep
    // (inside it) and lands on guidebook. One step up from there finds only dimmed rows, so the
    // selection stays. An unfiltered list is given by an empty filter.
    const Case cases[] = {
        {"down from nothing: first allowed", &topLevel, {}, std::nullopt, 1, QStringLiteral("guide")},
        {"up from nothing: last allowed", &topLevel, {}, std::nullopt, -1, QStringLiteral("topics")},
        {"down at the last stays", &topLevel, {}, QStringLiteral("topics"), 1, QStringLiteral("topics")},
        {"up at the first stays, the root is dimmed", &topLevel, {}, QStringLiteral("guide"), -1, QStringLiteral("guide")},
        {"a section page skips its own folder and those inside", &sectionPage, {}, QString(), 1, QStringLiteral("guidebook")},
        {"the root is its current location", &sectionPage, {}, QStringLiteral("guidebook"), -1, QStringLiteral("guidebook")},
        {"filtered to nothing: unchanged", &topLevel, QStringLiteral("zzz"), QStringLiteral("topics"), 1, QStringLiteral("topics")},
        {"filter trims and ignores case", &topLevel, QStringLiteral("  TOP "), std::nullopt, 1, QStringLiteral("topics")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MoveChoices::movedSelection(*c.subject, destinations, c.filter, c.selection, c.offset), c.expected)
            << c.name;

    EXPECT_FALSE(MoveChoices::selectedDestination(sectionPage, destinations, {}, QStringLiteral("guide/deep")))
        << "a dimmed row can be selected but is never the destination";
    // "topics" is a valid destination on its own; here only the filter "deep" hides it.
    EXPECT_FALSE(MoveChoices::selectedDestination(topLevel, destinations, QStringLiteral("deep"), QStringLiteral("topics")))
        << "a filtered-out row is no destination";

    // other.md holds two links to intro.md, one with a fragment, and intro.md holds one link of
    // its own. These are the 2 and the 1 in the summary.
    const PageSnapshot files{{QStringLiteral("intro.md"), "# Intro\n\nSee [guide](guide/README.md).\n"},
                             {QStringLiteral("other.md"), "[Intro](intro.md) and [again](intro.md#a)\n"},
                             {QStringLiteral("guide/README.md"), "# Guide\n"}};
    // "after Intro" comes from the last page of the destination, which is set for guidebook; it is
    // not the name of the page being moved.
    EXPECT_EQ(MoveChoices::summaryText(topLevel, destinations[3], files),
              QStringLiteral("Intro moves into Guidebook, after Intro. 2 links in other pages and 1 link inside the "
                             "page are updated. Its images stay in assets/."));
}

} // namespace
} // namespace Tarvel
