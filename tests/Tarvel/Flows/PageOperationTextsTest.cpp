/*
 * Checks the exact wording that page operations show in the footer, in alerts and in the undo
 * command. Each test passes fixed names, counts or failures to a PageOperationFlow text function
 * and compares the result; no operation runs and no disk is touched. Functions that word an alert
 * return a pair, with the message first and the informative text second.
 */
#include "Tarvel/Flows/PageOperationTexts.h"
#include "Workspace/DocumentationTree.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using PageOperationFlow::Kind;

TEST(PageOperationTexts, FooterJoinsTheTextAndTheLinkCountWithAMiddleDot)
{
    // Zero takes the plural, and the count is shown even when no link changed.
    EXPECT_EQ(PageOperationFlow::footerText(QStringLiteral("Moved to Guide"), 0),
              QStringLiteral("Moved to Guide · 0 links updated"));
    EXPECT_EQ(PageOperationFlow::footerText(QStringLiteral("Renamed to Setup"), 1),
              QStringLiteral("Renamed to Setup · 1 link updated"));
}

TEST(PageOperationTexts, PartialFailure_OneSentencePerFailureThenNothingWasDeleted)
{
    // An empty tree knows no page, so a failed path can't be turned into a title and is shown as
    // it is.
    const DocumentationTree tree;
    const QList<PageOperationRunner::Failure> one{{QStringLiteral("a.md"), QStringLiteral("the disk is full")}};
    const auto [message, informative] =
        PageOperationFlow::partialFailureTexts(QStringLiteral("Deployment"), Kind::move, one, tree);
    // The number in the message is the number of failures in the list, here one, which also puts
    // the sentence about its link in the singular.
    EXPECT_EQ(message, QStringLiteral("“Deployment” was moved, but 1 link wasn't updated"));
    EXPECT_EQ(informative, QStringLiteral("a.md couldn't be changed because the disk is full. Its link still points "
                                          "to the old location. Nothing was deleted."))
        << "a path not in the tree names itself";

    const QList<PageOperationRunner::Failure> three{{QStringLiteral("a.md"), QStringLiteral("x")},
                                                    {QStringLiteral("b.md"), QStringLiteral("y")},
                                                    {QStringLiteral("c.md"), QStringLiteral("z")}};
    const QString text = PageOperationFlow::partialFailureTexts(QStringLiteral("D"), Kind::rename, three, tree).second;
    // Each failure has its own sentence, so three failures repeat this ending three times, in the
    // plural because there is more than one failure.
    EXPECT_EQ(text.count(QStringLiteral(". Its links still point to the old location.")), 3);
    EXPECT_TRUE(text.endsWith(QStringLiteral("location. Nothing was deleted.")));
    // No double space means the sentences are joined by exactly one, also before the closing one.
    EXPECT_FALSE(text.contains(QStringLiteral("  ")));
}

TEST(PageOperationTexts, TrashInformativeText_AddsOnlyTheSentencesThatApply)
{
    // A count of zero drops its sentence, so only the closing one is left.
    EXPECT_EQ(PageOperationFlow::trashInformativeText(0, 0), QStringLiteral("You can restore it from the Trash."));
    // The first number counts the pages that link here, the second the attachments that go along.
    EXPECT_EQ(PageOperationFlow::trashInformativeText(3, 2),
              QStringLiteral("3 pages link to it. Those links will stop working. Its 2 attachments that no other "
                             "page uses go to the Trash too. You can restore it from the Trash."));
}

TEST(PageOperationTexts, KindsWithoutANameIgnoreIt)
{
    // "NAME" does not occur in the fixed wording, so finding it would mean that the name was put
    // in.
    for (Kind kind : {Kind::addHomePage, Kind::removeHomePage, Kind::moveToUnused}) {
        EXPECT_FALSE(PageOperationFlow::failureTitle(QStringLiteral("NAME"), kind).contains(QStringLiteral("NAME")));
        EXPECT_FALSE(PageOperationFlow::successText(QStringLiteral("NAME"), kind).contains(QStringLiteral("NAME")));
    }
    EXPECT_EQ(PageOperationFlow::failureTitle(QStringLiteral("Guide"), Kind::trash),
              QStringLiteral("“Guide” couldn't be moved to the Trash"));
    EXPECT_EQ(PageOperationFlow::undoTitle(Kind::trash), QStringLiteral("Undo Move to Trash"));
}

TEST(PageOperationTexts, ChildPageAlert_ShowsTheFileBecomingASectionPage)
{
    // The stem becomes a folder: guide/setup.md turns into guide/setup/README.md. The file then
    // lies one level deeper, which is why its own relative paths gain ../ in the text. The 2 is
    // the number of pages linking to it.
    const auto [message, informative] =
        PageOperationFlow::childPageAlertTexts(QStringLiteral("Setup"), QStringLiteral("guide/setup.md"), 2);
    EXPECT_EQ(message, QStringLiteral("Add a child page to “Setup”?"));
    EXPECT_EQ(informative,
              QStringLiteral("Setup will become a page with child pages. Its content does not change.\n\n"
                             "guide/setup.md → guide/setup/README.md\n\n"
                             "Links to it from 2 pages are updated · its own relative links and image paths gain ../\n"
                             "Section links keep working · the new child is created next to README.md"));
}

} // namespace
} // namespace Tarvel
