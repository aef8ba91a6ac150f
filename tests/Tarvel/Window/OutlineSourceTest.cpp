/*
 * Tests that an outline source publishes the selected page's headings into the window
 * presentation. The fixture scans a temporary folder into an OpenFolder, and the tests drive the
 * source only by navigating or by editing its document, then read the outline back from the
 * presentation. Pages open through the event loop, so tests poll for them with waitUntil. The
 * delay after an edit runs on a manual scheduler instead, which moves only when a test advances
 * it.
 */
#include "Flows/FlowsTestSupport.h"

#include "Platform/Clock.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Window/OutlineSource.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"
#include "Workspace/DocumentationWorkspace.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace Tarvel {
namespace {

using Testing::waitUntil;

QStringList texts(const QList<PageOutline::Entry> &entries)
{
    QStringList out;
    for (const PageOutline::Entry &entry : entries)
        out << entry.text;
    return out;
}

class OutlineSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Testing::ensureApplication();
        ASSERT_TRUE(root.isValid());
        FlowsTest::writeFile(root.filePath(QStringLiteral("README.md")), "# Home\n\n## Welcome\n");
        FlowsTest::writeFile(root.filePath(QStringLiteral("a.md")), "# A\n\n## Alpha one\n\n> ## Quoted\n");
        FlowsTest::writeFile(root.filePath(QStringLiteral("b.md")), "# B\n\n## Beta\n");
        FlowsTest::writeFile(root.filePath(QStringLiteral("section/notes.txt")), "not a page\n");
        auto workspace = std::make_shared<DocumentationWorkspace>(QUrl::fromLocalFile(root.path()),
                                                                  TreeScanner::Options{}, 80ms);
        QFuture<TreeScanner::ScanResult> scan = workspace->scan();
        ASSERT_TRUE(Testing::waitFor(scan));
        // std::get throws if the scan ended in anything but a tree, so a failed scan stops the
        // setup here and no test runs on an empty folder.
        folder = std::make_unique<OpenFolder>(DocumentationID{QUuid::createUuid()}, QUrl::fromLocalFile(root.path()),
                                              workspace, std::get<DocumentationTree>(scan.result()), false);
        source = std::make_unique<OutlineSource>(*folder, &navigation, &presentation, scheduler);
    }

    void TearDown() override
    {
        // The source was built on the folder, so it goes first. Events are drained last, while the
        // presentation and navigation still exist for whatever is left in the queue.
        source.reset();
        folder.reset();
        Testing::drainEvents();
    }

    // Asks for the outline by the page selected now, so headings published for an earlier page do
    // not count as shown.
    QStringList shown() const { return texts(presentation.outlineForPage(navigation.selection())); }

    QTemporaryDir root;
    ManualClock clock;
    ManualScheduler scheduler{clock};
    WindowNavigation navigation;
    WindowPresentation presentation;
    std::unique_ptr<OpenFolder> folder;
    std::unique_ptr<OutlineSource> source;
};

TEST_F(OutlineSourceTest, ANewlySelectedPageShowsItsOwnHeadingsAtOnceAndNeverThePreviousOnes)
{
    navigation.navigate(QStringLiteral("a.md"));
    ASSERT_TRUE(waitUntil([&] { return !shown().isEmpty(); }));
    EXPECT_EQ(shown(), (QStringList{"A", "Alpha one", "Quoted"})); // quoted headings count

    navigation.navigate(QStringLiteral("b.md"));
    EXPECT_TRUE(shown().isEmpty()); // while b opens, not a's headings
    ASSERT_TRUE(waitUntil([&] { return !shown().isEmpty(); }));
    EXPECT_EQ(shown(), (QStringList{"B", "Beta"}));
    EXPECT_EQ(scheduler.pendingCount(), 0); // no wait for a page selected anew

    // A selection with no page file publishes an empty outline under its own id.
    navigation.navigate(QStringLiteral("gone.md"));
    // Checked without waiting: there is no page to open, so the empty outline must be out by the
    // time navigate() returns.
    EXPECT_EQ(presentation.outlinePage(), QStringLiteral("gone.md"));
    EXPECT_TRUE(presentation.outline().isEmpty());
    navigation.select(std::nullopt);
    EXPECT_EQ(presentation.outlinePage(), std::nullopt);
}

TEST_F(OutlineSourceTest, EditsRepublishOnlyOnceTypingHasPausedForTheDelay)
{
    navigation.navigate(QStringLiteral("b.md"));
    ASSERT_TRUE(waitUntil([&] { return !shown().isEmpty(); }));
    const std::shared_ptr<PageDocument> document = source->document();
    ASSERT_NE(document, nullptr);
    // Attached after the first outline has arrived, so it counts only what the edits cause.
    QSignalSpy published(&presentation, &WindowPresentation::outlineChanged);

    // Start and end are both the document's size, so the replaced range is empty and the text is
    // appended.
    document->replace(document->bytes().size(), document->bytes().size(), "\n## Gamma\n", QStringLiteral("Typing"), true);
    scheduler.advance(OutlineSource::editDelayMilliseconds - 50);
    document->replace(document->bytes().size(), document->bytes().size(), "\n## Delta\n", QStringLiteral("Typing"), true);
    scheduler.advance(OutlineSource::editDelayMilliseconds - 50);
    // With a delay of D the clock stands at 2D - 100. The first edit alone would have been due at
    // D, the second is due at 2D - 50, so 50 more must bring the outline.
    Testing::drainEvents();
    EXPECT_EQ(published.count(), 0); // the first edit's wait was cut short by the second
    EXPECT_EQ(shown(), (QStringList{"B", "Beta"}));

    scheduler.advance(50);
    ASSERT_TRUE(waitUntil([&] { return published.count() == 1; }));
    EXPECT_EQ(shown(), (QStringList{"B", "Beta", "Gamma", "Delta"}));

    // Typing in the body below the last heading changes no entry and notifies nobody.
    document->replace(document->bytes().size(), document->bytes().size(), "\nMore text.\n", QStringLiteral("Typing"), true);
    scheduler.advance(OutlineSource::editDelayMilliseconds);
    // The whole delay has passed and the queue is empty, so a needless republish would have shown
    // up in the count by now.
    Testing::drainEvents();
    EXPECT_EQ(published.count(), 1);
}

} // namespace
} // namespace Tarvel
