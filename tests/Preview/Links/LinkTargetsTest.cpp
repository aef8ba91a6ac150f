/*
 * Fills a LinkTargets by hand and checks the completion candidates it yields, each pairing the
 * text to insert with the title shown for it.
 */
#include "Preview/Links/LinkTargets.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// Pages come first, then headings (a heading text that repeats on its page carries its
// ordinal), then files; each candidate inserts its destination.
TEST(LinkTargetsCompletionTest, OffersPagesThenHeadingsThenFilesWithTheirTitles)
{
    LinkTargets targets;
    targets.pages = {{QStringLiteral("guide/install.md"), QStringLiteral("Install"), QStringLiteral("Guide"),
                      QStringLiteral("install.md")}};
    // The heading that ends in 2, 2 is expected as "Install › Notes (2)", while the one that ends
    // in 1, 1 gets no suffix.
    targets.headings = {
        {QStringLiteral("guide/install.md"), QStringLiteral("Install"), QStringLiteral("Linux"),
         QStringLiteral("linux"), QStringLiteral("install.md#linux"), 1, 1},
        {QStringLiteral("guide/install.md"), QStringLiteral("Install"), QStringLiteral("Notes"),
         QStringLiteral("notes-1"), QStringLiteral("install.md#notes-1"), 2, 2},
    };
    targets.files = {{QStringLiteral("assets/shot.png"), QStringLiteral("shot.png"),
                      QStringLiteral("../assets/shot.png")}};
    // This page is also in pages, yet the expected list holds install.md once: a recent page adds
    // no second candidate.
    targets.recent = {QStringLiteral("guide/install.md")};

    const QList<PathCompletion::Candidate> expected = {
        {QStringLiteral("install.md"), QStringLiteral("Install")},
        {QStringLiteral("install.md#linux"), QStringLiteral("Install › Linux")},
        {QStringLiteral("install.md#notes-1"), QStringLiteral("Install › Notes (2)")},
        {QStringLiteral("../assets/shot.png"), QStringLiteral("shot.png")},
    };
    // List equality compares order too, so this also fails when the groups swap places.
    EXPECT_EQ(targets.completion().candidates, expected);
    EXPECT_TRUE(LinkTargets().completion().candidates.isEmpty());
}

} // namespace
} // namespace Tarvel
