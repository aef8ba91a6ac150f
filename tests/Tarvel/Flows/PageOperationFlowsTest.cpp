/*
 * Drives the page operations of one window against real files and checks four things together: the
 * bytes on disk, the tree, the open documents and what the user sees (alerts, footer, selection).
 * Each test gets a fresh small documentation folder, scripts the alert answers, starts a flow and
 * spins the event loop until its callback comes. Snapshots of the whole folder then show whether
 * an operation, its undo or its redo left exactly the expected files. The open folder has no
 * watcher, so a file written behind its back stays unknown to the tree until something refreshes
 * it.
 */
#include "FlowsTestSupport.h"
#include "Tarvel/Documents/PageDocument.h"
#include "FileOps/PagePlanner.h"
#include "Tarvel/Flows/PageOperationFlows.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"
#include "Workspace/DocumentationWorkspace.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace Tarvel {
namespace {

using FlowsTest::folderHashes;
using FlowsTest::readFile;
using FlowsTest::ScriptedPrompter;
using FlowsTest::writeFile;
using Hashes = QMap<QString, QByteArray>;
using Testing::ensureApplication;
using Testing::waitUntil;

// A documentation folder on disk with a Trash of its own (XDG_DATA_HOME points into
// the test's folder), an open folder that is not watched, and one window's flows.
class FlowsScenario : public ::testing::Test
{
protected:
    // The environment variable is set before open() builds the flows, so that trashed files land
    // in the data folder, where trashFiles() and trashInfo() look for them.
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(root.isValid() && data.isValid());
        previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        write("README.md", "# Docs\n");
        // The expected link counts and attachment texts below depend on these pages. Two pages
        // link to guide/setup.md (intro.md and guide/README.md), guide/setup.md links back to
        // intro.md and is the one user of diagram.png, and other.md neither links nor is linked
        // to. Changing a link here changes footers such as "2 links updated".
        write("intro.md", "# Intro\n\nRead [the setup](guide/setup.md).\n");
        write("other.md", "# Other\n\nPlain.\n");
        write("guide/README.md", "# Guide\n\nStart with [Setup](setup.md).\n");
        write("guide/setup.md", "# Setup\n\n![Diagram](../assets/diagram.png)\n\nBack to [intro](../intro.md).\n");
        write("assets/diagram.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\x07'));
        open();
    }

    void TearDown() override
    {
        // The flows were built on *folder, so they have to go before it. Pending events are
        // handled after both are gone but before the environment variable is put back.
        flows.reset();
        folder.reset();
        Testing::drainEvents();
        // A null value means the variable was not set at all, while an empty one was set to
        // nothing. Each is put back as it was.
        if (previousDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previousDataHome);
    }

    void open()
    {
        workspace = std::make_shared<DocumentationWorkspace>(QUrl::fromLocalFile(root.path()),
                                                             TreeScanner::Options{}, 80ms);
        // The scan runs asynchronously, and OpenFolder needs a finished tree to start from, so
        // this waits for it.
        QFuture<TreeScanner::ScanResult> scan = workspace->scan();
        ASSERT_TRUE(Testing::waitFor(scan));
        const TreeScanner::ScanResult result = scan.result();
        // The last argument turns watching off. A test that adds a file by hand calls
        // refreshTree() when the flow should know about it, and leaves the call out when the flow
        // should be surprised.
        folder = std::make_unique<OpenFolder>(DocumentationID{QUuid::createUuid()}, QUrl::fromLocalFile(root.path()),
                                              workspace, std::get<DocumentationTree>(result), false);
        PageOperationFlows::Services services;
        // Points the flows at the INI file in the test's data folder, so "Don't ask again" choices
        // neither come from nor reach the settings of the user who runs the tests.
        services.defaults = &settings;
        flows = std::make_unique<PageOperationFlows>(*folder, navigation, presentation, prompter, services);
    }

    void write(const char *path, const QByteArray &bytes) { writeFile(path_(path), bytes); }
    QString path_(const char *relative) const { return root.path() + u'/' + QString::fromUtf8(relative); }
    bool exists(const char *relative) const { return QFileInfo::exists(path_(relative)); }
    Hashes hashes() const { return folderHashes(root.path()); }
    QString trashFiles() const { return data.path() + QStringLiteral("/Trash/files"); }
    QString trashInfo() const { return data.path() + QStringLiteral("/Trash/info"); }

    // Looks the id up in the tree as it is now, so after a move or rename the new id has to be
    // passed. An unknown id fails the test with that id in the message and gives an empty subject,
    // so the caller can go on.
    PageOperationSubject subject(const char *id) const
    {
        const std::optional<PageOperationSubject> found =
            PageOperationFlow::subject(QString::fromUtf8(id), folder->tree());
        EXPECT_TRUE(found) << id;
        return found.value_or(PageOperationSubject{});
    }

    // Runs a flow and waits for its end; gives whether it succeeded.
    bool finish(const std::function<void(PageOperationFlows::Done)> &flow)
    {
        // Three outcomes are kept apart: empty while the flow runs, then true or false. A refused
        // or cancelled flow therefore gives false without a failure, whereas one that never calls
        // back fails the test as well.
        std::optional<bool> outcome;
        flow([&](bool succeeded) { outcome = succeeded; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); })) << "the flow never ended";
        return outcome.value_or(false);
    }

    // Undo is started without a callback, so the end is found by polling. Matching files alone are
    // not enough: the operation count must be back at zero too, or the next step could start while
    // this one is still being applied.
    bool undoReaches(const Hashes &expected)
    {
        flows->undoHistory().undo();
        return waitUntil([&] { return folder->operations == 0 && hashes() == expected; });
    }
    bool redoReaches(const Hashes &expected)
    {
        flows->undoHistory().redo();
        return waitUntil([&] { return folder->operations == 0 && hashes() == expected; });
    }

    QTemporaryDir root;
    QTemporaryDir data;
    QByteArray previousDataHome;
    // Built from data.path(), so it has to stay declared after data. In the same way flows comes
    // last, because it works with the folder, navigation, presentation and prompter above it;
    // members are destroyed in reverse order.
    QSettings settings{data.path() + QStringLiteral("/settings.ini"), QSettings::IniFormat};
    std::shared_ptr<DocumentationWorkspace> workspace;
    std::unique_ptr<OpenFolder> folder;
    WindowNavigation navigation;
    WindowPresentation presentation;
    ScriptedPrompter prompter;
    std::unique_ptr<PageOperationFlows> flows;
};

// Trashing a section takes along an attachment that lies outside its folder. diagram.png is used
// by guide/setup.md and by no other page, so it would be left without a user.
TEST_F(FlowsScenario, TrashedSectionTakesItsOwnedAttachment_UndoRestoresEveryByte)
{
    const Hashes before = hashes();
    navigation.navigate(QStringLiteral("guide/setup.md"));
    // Worked out before the operation, while the tree still has the section and its neighbours.
    const std::optional<QString> after = PageOperationFlow::pageAfterRemoval(QStringLiteral("guide"), folder->tree());
    ASSERT_TRUE(after);
    // An answer is the index of the pressed button and whether the suppression box was ticked.
    // Here button 0 confirms and button 1 cancels; the order differs between alerts, so check the
    // buttons before reusing an answer.
    prompter.answers = {{0, false}};

    ASSERT_TRUE(finish([&](auto done) { flows->moveToTrash(subject("guide"), done); }));

    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().message, QStringLiteral("Move “Guide” to the Trash?"));
    EXPECT_EQ(prompter.alerts.first().informative,
              QStringLiteral("Its 1 attachment that no other page uses goes to the Trash too. You can restore it from the Trash."));
    EXPECT_TRUE(prompter.alerts.first().buttons.at(1).returnKey) << "Return cancels";
    EXPECT_FALSE(exists("guide"));
    EXPECT_FALSE(exists("assets/diagram.png"));
    // The section is trashed as one folder, with its pages still inside, while the attachment
    // becomes an entry of its own.
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + QStringLiteral("/guide/setup.md")));
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + QStringLiteral("/diagram.png")));
    EXPECT_EQ(navigation.selection(), after) << "the selection leaves the trashed section";
    ASSERT_TRUE(presentation.footer());
    EXPECT_EQ(presentation.footer()->text, QStringLiteral("Moved “Guide” to the Trash"));

    ASSERT_TRUE(undoReaches(before)) << "undo brings back every file byte for byte";
    EXPECT_FALSE(presentation.footer()) << "undo clears the footer";
    // A desktop Trash keeps each item under files and a matching .trashinfo record under info.
    // Undo has to clear both, or the Trash would list items that are no longer there.
    EXPECT_TRUE(QDir(trashInfo()).entryList(QDir::Files).isEmpty()) << "restored items leave no .trashinfo";
    EXPECT_TRUE(QDir(trashFiles()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(FlowsScenario, TrashCancelled_ChangesNothing)
{
    const Hashes before = hashes();
    prompter.answers = {{1, false}};
    // Cancelling ends the flow with false. It must also leave no undo step, or the next undo would
    // do nothing the user can see.
    EXPECT_FALSE(finish([&](auto done) { flows->moveToTrash(subject("other.md"), done); }));
    EXPECT_EQ(hashes(), before);
    EXPECT_FALSE(flows->undoHistory().canUndo());
}

// Records the folder's state after each of five operations, which with the starting state makes
// six snapshots, and then walks the undo history down, up and down again. Every operation builds
// on the files the earlier ones left, so their order matters.
TEST_F(FlowsScenario, RenameMoveDuplicateAddChildAndReorder_UndoneAndRedone_LeaveTheFolderByteIdentical)
{
    QList<Hashes> states{hashes()};

    const PageOperationSubject setup = subject("guide/setup.md");
    bool read = false;
    PageSnapshot pages;
    // Planning needs the contents of the pages, because links in other pages have to be found and
    // rewritten. Reading them is asynchronous, so the snapshot is copied out and awaited.
    flows->readPages(folder->tree(), [&](PageSnapshot snapshot) {
        pages = snapshot;
        read = true;
    });
    ASSERT_TRUE(waitUntil([&] { return read; }));
    // Planned here by hand instead of through flows->rename(), so that the name of the plan is at
    // hand to compare with the name of the undo step. The footer text is also the caller's in this
    // case, which is why it reads "Installing" and not the file name.
    const PagePlanner::Planned renamed =
        PagePlanner::rename(setup.page, QStringLiteral("Installing"), true, true, pages, setup.namesInFolder,
                            std::nullopt, PageOperationFlow::folderOrder(setup.parent, folder->tree()));
    ASSERT_TRUE(finish([&](auto done) {
        flows->run(renamed.operation, setup.title, PageOperationFlow::Kind::rename,
                   PageOperationFlow::footerText(QStringLiteral("Renamed to Installing"), renamed.summary.linksInOtherPages),
                   done);
    }));
    EXPECT_TRUE(exists("guide/installing.md"));
    EXPECT_EQ(presentation.footer()->text, QStringLiteral("Renamed to Installing · 2 links updated"));
    EXPECT_EQ(flows->undoHistory().undoActionName(), renamed.operation.name) << "the step is named after the plan";
    states.append(hashes());

    const QList<MoveDestination> destinations = PageOperationFlow::moveDestinations(folder->tree());
    ASSERT_GE(destinations.size(), 2);
    // Destination 1 is the guide folder, as the new path and the footer below confirm. The tree
    // was refreshed by the rename, so the destinations are asked for again and not kept from
    // earlier.
    ASSERT_TRUE(finish([&](auto done) { flows->move(subject("intro.md"), destinations.at(1), std::nullopt, done); }));
    EXPECT_TRUE(exists("guide/intro.md"));
    // The link in this page was ../intro.md. Both pages now lie in guide, so the path shrinks to
    // intro.md.
    EXPECT_TRUE(readFile(path_("guide/installing.md")).contains("(intro.md)")) << "the link follows the moved page";
    ASSERT_TRUE(presentation.footer());
    EXPECT_TRUE(presentation.footer()->text.startsWith(QStringLiteral("Moved to Guide · ")));
    states.append(hashes());

    ASSERT_TRUE(finish([&](auto done) { flows->duplicate(subject("other.md"), std::nullopt, std::nullopt, done); }));
    EXPECT_EQ(presentation.footer()->text, QStringLiteral("Duplicated “Other”"));
    EXPECT_NE(navigation.selection(), QStringLiteral("other.md")) << "the copy is selected";
    states.append(hashes());

    // Confirms the conversion: a plain page can't hold children, so other.md becomes
    // other/README.md and its id changes from "other.md" to "other".
    prompter.answers = {{0, false}};
    std::optional<QString> section;
    bool converted = false;
    flows->addChildPage(subject("other.md"), [&](std::optional<QString> id) {
        section = id;
        converted = true;
    });
    ASSERT_TRUE(waitUntil([&] { return converted; }));
    EXPECT_EQ(section, QStringLiteral("other"));
    EXPECT_TRUE(exists("other/README.md"));
    states.append(hashes());

    // Looks for an entry after the first, since the first can't move up. Entries for which no
    // subject is found are skipped.
    const QStringList entries = PageOperationFlow::folderOrder(QString(), folder->tree()).entries;
    ASSERT_GE(entries.size(), 2);
    std::optional<PageOperationSubject> second;
    for (qsizetype i = 1; i < entries.size() && !second; ++i)
        second = PageOperationFlow::subject(entries.at(i), folder->tree());
    ASSERT_TRUE(second);
    // -1 means one place up.
    ASSERT_TRUE(finish([&](auto done) { flows->moveUpOrDown(*second, -1, done); }));
    EXPECT_EQ(presentation.footer()->text, QStringLiteral("Moved “%1” in %2").arg(second->title, folder->tree().displayName()));
    EXPECT_TRUE(exists(".pages"));
    states.append(hashes());

    // With six states this runs from index 4 down to 0, which is five undos. Index 5 is the state
    // the folder is already in.
    for (qsizetype step = states.size() - 2; step >= 0; --step)
        ASSERT_TRUE(undoReaches(states.at(step))) << "undo back to state " << step;
    for (qsizetype step = 1; step < states.size(); ++step)
        ASSERT_TRUE(redoReaches(states.at(step))) << "redo to state " << step;
    // Going down a second time checks that the redone steps can be undone as exactly as the
    // original ones.
    for (qsizetype step = states.size() - 2; step >= 0; --step)
        ASSERT_TRUE(undoReaches(states.at(step))) << "second undo back to state " << step;
    EXPECT_FALSE(flows->undoHistory().canUndo());
}

// Covers a drop inside one folder, a drop that copies into another, and the upper limit of moving.
// The refused move in between must add no undo step, since just two undos have to lead back to the
// start.
TEST_F(FlowsScenario, Drops_ReorderInTheFolderCopyIntoAnotherAndMoveUpStopsAtTheTop)
{
    const QStringList top = PageOperationFlow::folderOrder(QString(), folder->tree()).entries;
    ASSERT_TRUE(top.contains(QStringLiteral("other.md")));
    const Hashes before = hashes();

    // The drop names the page, the target folder (empty for the top level), the position and
    // whether to copy. Position 0 puts the page in front of all other entries.
    ASSERT_TRUE(finish([&](auto done) { flows->performDrop({QStringLiteral("other.md"), QString(), 0, false, {}}, done); }));
    EXPECT_EQ(PageOperationFlow::folderOrder(QString(), folder->tree()).entries.first(), QStringLiteral("other.md"));
    EXPECT_EQ(presentation.footer()->text, QStringLiteral("Moved “Other” in %1").arg(folder->tree().displayName()));
    const Hashes reordered = hashes();

    // Zeroed so that the count below belongs to this move alone.
    prompter.beeps = 0;
    EXPECT_FALSE(finish([&](auto done) { flows->moveUpOrDown(subject("other.md"), -1, done); }));
    EXPECT_EQ(prompter.beeps, 1) << "the first entry can't move up";

    // With no position given, the page is just added to guide. The true makes it a copy, so
    // other.md also stays at the top level.
    ASSERT_TRUE(finish([&](auto done) {
        flows->performDrop({QStringLiteral("other.md"), QStringLiteral("guide"), std::nullopt, true, {}}, done);
    }));
    EXPECT_EQ(presentation.footer()->text, QStringLiteral("Copied to Guide"));
    EXPECT_EQ(readFile(path_("guide/other.md")), readFile(path_("other.md"))) << "the copy keeps the page";

    ASSERT_TRUE(undoReaches(reordered));
    ASSERT_TRUE(undoReaches(before));
}

// Open documents must stay attached to their files. intro.md is moved and has to keep its document
// under a new id and URL, while guide/setup.md stays in place but has a link rewritten and must
// show the new bytes.
TEST_F(FlowsScenario, MovedOpenPage_FollowsItsFileAndARewrittenOpenPageReloads)
{
    auto openPage = [&](const char *id) {
        QFuture<std::shared_ptr<PageDocument>> opened =
            folder->documents().open(QString::fromUtf8(id), QUrl::fromLocalFile(path_(id)));
        EXPECT_TRUE(Testing::waitFor(opened));
        return opened.result();
    };
    const Hashes before = hashes();
    // Holding the shared pointers across the move lets the checks below tell the same document
    // with a new id from a newly opened one.
    const std::shared_ptr<PageDocument> intro = openPage("intro.md");
    const std::shared_ptr<PageDocument> setup = openPage("guide/setup.md");
    navigation.navigate(QStringLiteral("intro.md"));

    ASSERT_TRUE(finish([&](auto done) {
        flows->move(subject("intro.md"), PageOperationFlow::moveDestinations(folder->tree()).at(1), std::nullopt, done);
    }));

    EXPECT_EQ(intro->pageID(), QStringLiteral("guide/intro.md"));
    EXPECT_EQ(intro->fileURL(), QUrl::fromLocalFile(path_("guide/intro.md")));
    EXPECT_EQ(folder->documents().document(QStringLiteral("guide/intro.md")), intro);
    EXPECT_FALSE(folder->documents().document(QStringLiteral("intro.md")));
    EXPECT_EQ(navigation.selection(), QStringLiteral("guide/intro.md")) << "the selection follows the page";
    // The reload may finish after the flow has reported its end, so this waits until the document
    // matches the file.
    ASSERT_TRUE(waitUntil([&] { return setup->bytes() == readFile(path_("guide/setup.md")); }));
    EXPECT_TRUE(setup->bytes().contains("(intro.md)")) << "the open page shows its rewritten link";

    ASSERT_TRUE(undoReaches(before));
    EXPECT_EQ(intro->pageID(), QStringLiteral("intro.md")) << "undo moves the open page back too";
    EXPECT_EQ(navigation.selection(), QStringLiteral("intro.md"));
}

// Renaming changes both the heading inside the page and its file name, so undo has two changes to
// bring to an open document: the content and the id.
TEST_F(FlowsScenario, RenamedOpenPage_UndoneShowsTheBytesTheUndoWrote)
{
    QFuture<std::shared_ptr<PageDocument>> opened =
        folder->documents().open(QStringLiteral("guide/setup.md"), QUrl::fromLocalFile(path_("guide/setup.md")));
    ASSERT_TRUE(Testing::waitFor(opened));
    const std::shared_ptr<PageDocument> setup = opened.result();
    navigation.navigate(QStringLiteral("guide/setup.md"));
    const Hashes before = hashes();

    ASSERT_TRUE(finish([&](auto done) { flows->rename(subject("guide/setup.md"), QStringLiteral("Installing"), true, true, done); }));
    // Waits for the new heading to reach the document before undoing. Otherwise the last check
    // could pass on a document that had never left its old bytes.
    ASSERT_TRUE(waitUntil([&] { return setup->bytes().startsWith("# Installing\n"); })) << "the open page shows its new title";

    // The undo writes the old title into the page before moving it back to its name.
    ASSERT_TRUE(undoReaches(before));
    EXPECT_EQ(setup->pageID(), QStringLiteral("guide/setup.md"));
    // Compared with the file as it is now, after undoReaches() has shown the file to be back in
    // its first state. A document still starting with "# Installing" fails here.
    EXPECT_TRUE(waitUntil([&] { return setup->bytes() == readFile(path_("guide/setup.md")); }))
        << "the open page is not left with the undone title: " << setup->bytes().constData();
}

TEST_F(FlowsScenario, OpenPageInConflict_RefusesTheOperation)
{
    QFuture<std::shared_ptr<PageDocument>> opened =
        folder->documents().open(QStringLiteral("intro.md"), QUrl::fromLocalFile(path_("intro.md")));
    ASSERT_TRUE(Testing::waitFor(opened));
    // The conflict is set directly on the open document; the file on disk is not touched. intro.md
    // is neither the page being moved nor linked with it, and the move is still refused.
    opened.result()->setState(PageDocumentState::conflict(std::nullopt));
    const Hashes before = hashes();

    EXPECT_FALSE(finish([&](auto done) {
        flows->move(subject("other.md"), PageOperationFlow::moveDestinations(folder->tree()).at(1), std::nullopt, done);
    }));

    // No answer was scripted. The alert just reports the refusal, and the default answer closes
    // it.
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().message, QStringLiteral("“Other” wasn't moved"));
    EXPECT_EQ(prompter.alerts.first().informative,
              QStringLiteral("“Intro” changed on disk while you were editing it. Resolve that first."));
    EXPECT_EQ(hashes(), before);
    EXPECT_FALSE(flows->undoHistory().canUndo());
}

// Goes through the choice in three rounds: ticked but cancelled, ticked and confirmed, then not
// asked at all. A tick that counted on Cancel would silence the alert for a conversion the user
// had just turned down.
TEST_F(FlowsScenario, DontAskAgain_IsRecordedOnlyWhenTheConversionIsConfirmed)
{
    prompter.answers = {{1, true}}; // Cancel with the box ticked
    bool ended = false;
    flows->addChildPage(subject("other.md"), [&](std::optional<QString>) { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_FALSE(flows->skipsChildPageAlert());
    EXPECT_FALSE(exists("other/README.md"));
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().suppression, QStringLiteral("Don't ask again"));

    prompter.answers = {{0, true}};
    ended = false;
    flows->addChildPage(subject("other.md"), [&](std::optional<QString>) { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(flows->skipsChildPageAlert());
    // The setting is a list of folder paths, so the choice holds for this documentation folder and
    // not for others. The path is stored in its cleaned form, and lookups have to use the same
    // form to match.
    EXPECT_EQ(settings.value(PageOperationFlows::skipChildPageAlertKey).toStringList(),
              QStringList{QDir::cleanPath(root.path())});

    // Another page of the same folder, with no answer left in the script. The alert count stays at
    // 2 and the conversion still happens.
    ended = false;
    flows->addChildPage(subject("intro.md"), [&](std::optional<QString>) { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(prompter.alerts.size(), 2) << "no alert once suppressed";
    EXPECT_TRUE(exists("intro/README.md"));
}

TEST_F(FlowsScenario, CollisionOnMove_KeepBothSavesUnderTheFreeName)
{
    write("guide/other.md", "# Other in guide\n");
    // The colliding page was written by hand. Without this refresh the tree would not hold it, nor
    // the title "Other in guide" that the alert has to show.
    ASSERT_TRUE(Testing::waitFor(folder->refreshTree()));
    prompter.answers = {{0, false}};
    ASSERT_TRUE(finish([&](auto done) {
        flows->move(subject("other.md"), PageOperationFlow::moveDestinations(folder->tree()).at(1), std::nullopt, done);
    }));
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().message, QStringLiteral("Guide already has a page named “Other in guide”"));
    EXPECT_TRUE(prompter.alerts.first().buttons.at(2).escapeKey) << "Escape stops";
    // Keeping both must leave the existing page untouched. The moved page leaves the top level all
    // the same, since it is stored under another name.
    EXPECT_EQ(readFile(path_("guide/other.md")), QByteArray("# Other in guide\n"));
    EXPECT_FALSE(exists("other.md"));
}

// Replacing takes two confirmations, because it removes a page the user didn't pick up. That page
// has to be found in the Trash afterwards and not be overwritten in place.
TEST_F(FlowsScenario, CollisionOnMove_ReplacePutsTheExistingPageInTheTrashFirst)
{
    write("guide/other.md", "# Other in guide\n");
    ASSERT_TRUE(Testing::waitFor(folder->refreshTree()));
    // Read before the move, because the file is no longer at this path afterwards.
    const QByteArray moved = readFile(path_("other.md"));
    // In the first alert button 1 is the middle one of three. In the second, button 0 cancels, so
    // 1 is the destructive button there.
    prompter.answers = {{1, false}, {1, false}}; // "Replace…", then "Replace"
    ASSERT_TRUE(finish([&](auto done) {
        flows->move(subject("other.md"), PageOperationFlow::moveDestinations(folder->tree()).at(1), std::nullopt, done);
    }));
    ASSERT_EQ(prompter.alerts.size(), 2);
    EXPECT_EQ(prompter.alerts.at(1).message, QStringLiteral("Replace “Other in guide” in Guide?"));
    EXPECT_TRUE(prompter.alerts.at(1).buttons.at(0).returnKey) << "Return cancels";
    EXPECT_TRUE(prompter.alerts.at(1).buttons.at(1).destructive);
    EXPECT_EQ(readFile(trashFiles() + QStringLiteral("/other.md")), QByteArray("# Other in guide\n"));
    EXPECT_EQ(readFile(path_("guide/other.md")), moved);
    EXPECT_FALSE(exists("other.md"));
}

TEST_F(FlowsScenario, AddingHome_ShowsAHomeFileTheTreeHasNotSeenYetInsteadOfWritingOne)
{
    // The refresh makes the tree forget Home. INDEX.md is then written without a refresh, so the
    // tree and the disk disagree, and the flow can learn of the file just by looking at the disk.
    ASSERT_TRUE(QFile::remove(path_("README.md")));
    ASSERT_TRUE(Testing::waitFor(folder->refreshTree()));
    ASSERT_FALSE(folder->tree().home());
    write("INDEX.md", "# Docs\n"); // on disk, not yet in the tree

    // Ends with false, because no page was added, even though the tree has a Home page afterwards.
    EXPECT_FALSE(finish([&](auto done) { flows->addHomePage(done); }));
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().message, QStringLiteral("The documentation already has a Home page"));
    EXPECT_EQ(prompter.alerts.first().informative,
              QStringLiteral("The documentation folder has INDEX.md; Tarvel shows it now."));
    EXPECT_FALSE(exists("README.md")) << "no second Home page is written";
    // The flow has refreshed the tree by itself; the test doesn't. The selection then goes to the
    // id the tree gives the file it found.
    ASSERT_TRUE(folder->tree().home());
    EXPECT_EQ(navigation.selection(), folder->tree().home()->id);
}

TEST_F(FlowsScenario, HomeRemoval_RefusedWhileAnotherHomeFileExists)
{
    // Written before the snapshot, so the comparison below covers both Home files. The tree isn't
    // refreshed, so the flow has to notice index.md on disk.
    write("index.md", "# Index\n");
    const Hashes before = hashes();
    EXPECT_FALSE(finish([&](auto done) { flows->removeHomePage(done); }));
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().message, QStringLiteral("The Home page can't be removed yet"));
    EXPECT_TRUE(prompter.alerts.first().informative.contains(QStringLiteral("index.md")));
    EXPECT_EQ(hashes(), before);
}

// README.md holds just "# Docs", so nothing but a title would be lost and the removal needs no
// confirmation.
TEST_F(FlowsScenario, HomePage_RemovedWithoutAskingThenAddedBack)
{
    const Hashes before = hashes();
    ASSERT_TRUE(finish([&](auto done) { flows->removeHomePage(done); }));
    EXPECT_TRUE(prompter.alerts.isEmpty()) << "a title-only Home page nobody links to goes without a question";
    EXPECT_FALSE(exists("README.md"));
    EXPECT_FALSE(folder->tree().home());

    ASSERT_TRUE(finish([&](auto done) { flows->addHomePage(done); }));
    // The new page gets the tree's display name as its heading, not the removed "# Docs". The two
    // files can therefore differ, which is why undo is checked in two steps below.
    EXPECT_EQ(readFile(path_("README.md")), QByteArray("# ") + folder->tree().displayName().toUtf8() + "\n");
    ASSERT_TRUE(folder->tree().home());
    EXPECT_EQ(navigation.selection(), folder->tree().home()->id);

    // The state between the two operations was not recorded, so it is built from the first
    // snapshot by dropping README.md. The first undo takes the added page away, the second brings
    // the old one back, and the redo repeats the removal.
    ASSERT_TRUE(undoReaches([&] {
        Hashes without = before;
        without.remove(QStringLiteral("README.md"));
        return without;
    }()));
    ASSERT_TRUE(undoReaches(before));
    ASSERT_TRUE(redoReaches([&] {
        Hashes without = before;
        without.remove(QStringLiteral("README.md"));
        return without;
    }()));
}

// A new page lives as an open document under a temporary id until its file is created. The first
// half leaves it blank and expects no trace; the second gives it a title that is already taken in
// its folder.
TEST_F(FlowsScenario, NewPage_BlankIsDiscardedAndATakenTitleIsNumbered)
{
    const Hashes before = hashes();
    const QString blank = flows->startNewPage(std::nullopt);
    EXPECT_EQ(navigation.selection(), blank);
    ASSERT_TRUE(folder->documents().document(blank));
    // A heading mark followed by spaces still counts as blank, although the document is no longer
    // empty.
    folder->documents().document(blank)->replace(0, 0, "#  \n", QStringLiteral("Typing"), true);
    flows->finishNewPage(blank);
    EXPECT_FALSE(folder->documents().document(blank));
    EXPECT_FALSE(navigation.newPageWithID(blank));
    EXPECT_EQ(hashes(), before);

    // Starting a page inside a section opens that section in the sidebar state, so that the new
    // entry can be seen.
    const QString titled = flows->startNewPage(QStringLiteral("guide"));
    EXPECT_TRUE(navigation.expanded().contains(QStringLiteral("guide")));
    std::shared_ptr<PageDocument> document = folder->documents().document(titled);
    document->replace(0, 0, "# Setup\n\nText.\n", QStringLiteral("Typing"), true);
    std::optional<QString> created;
    // The flow may report no id. Storing "none" for that case keeps it apart from a callback that
    // hasn't come yet, so the wait below ends either way.
    flows->createNewPageFile(titled, [&](std::optional<QString> id) { created = id.value_or(QStringLiteral("none")); });
    ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
    // guide/setup.md already has this name and title, so both are numbered: the file becomes
    // setup-2.md and the heading "# Setup 2". The open document has to get the changed heading
    // too, or the next save would bring the old one back.
    EXPECT_EQ(created, QStringLiteral("guide/setup-2.md"));
    EXPECT_EQ(readFile(path_("guide/setup-2.md")), QByteArray("# Setup 2\n\nText.\n"));
    EXPECT_EQ(document->bytes(), QByteArray("# Setup 2\n\nText.\n"));
    EXPECT_EQ(navigation.selection(), QStringLiteral("guide/setup-2.md"));
    // The same document object goes on under the new id, so what the user was typing in stays
    // open.
    EXPECT_EQ(folder->documents().document(QStringLiteral("guide/setup-2.md")), document);
    // The temporary id no longer stands for an unfinished page. Finishing it again must not
    // discard the file that was made from it.
    flows->finishNewPage(titled);
    EXPECT_TRUE(exists("guide/setup-2.md")) << "finishing a named page does nothing";
}

TEST_F(FlowsScenario, NewPageAtTheTopLevel_TakesTheIdOfItsFile)
{
    const QString untitled = flows->startNewPage(std::nullopt);
    // The title gives the file name: "Release Notes" becomes release-notes.md.
    folder->documents().document(untitled)->replace(0, 0, "# Release Notes\n", QStringLiteral("Typing"), true);
    std::optional<QString> created;
    flows->createNewPageFile(untitled, [&](std::optional<QString> id) { created = id.value_or(QStringLiteral("none")); });
    ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
    EXPECT_EQ(created, QStringLiteral("release-notes.md")) << "no leading slash: the id the tree gives the file";
    // The tree must already hold the page when the callback comes, since selection and document
    // are looked up by that id.
    EXPECT_TRUE(folder->tree().node(*created));
    EXPECT_EQ(navigation.selection(), created);
    EXPECT_TRUE(folder->documents().document(*created));
}

TEST_F(FlowsScenario, Rename_FooterNamesWhatWasRenamed)
{
    write("guide/other.md", "# Other\n");
    // The footer depends on what was renamed: the new file name for a page, the new folder name
    // for a section, or the quoted title when the file keeps its name. The counts follow from the
    // pages in SetUp: guide/setup.md has two links to it, renaming guide changes the one link in
    // intro.md that passes through the folder, and other.md has none.
    const struct
    {
        const char *page;
        const char *title;
        bool renameFile;
        const char *footer; // none: nothing to change, so no run and no footer
        const char *changed;
    } rows[] = {
        {"guide/setup.md", "Installing", true, "Renamed to installing.md · 2 links updated", "guide/installing.md"},
        // A section is renamed by its folder; its section page keeps its name.
        {"guide", "Manual", true, "Renamed to manual · 1 link updated", "manual/README.md"},
        {"other.md", "Plain Other", false, "Renamed to “Plain Other” · 0 links updated", "other.md"},
        {"other.md", "Other", false, nullptr, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.page + std::string(" → ") + row.title);
        const Hashes before = hashes();
        // Clears what the row before left behind, so the row without a footer can tell that none
        // was set.
        presentation.setFooter(std::nullopt);
        const bool ran = finish([&](auto done) {
            flows->rename(subject(row.page), QString::fromUtf8(row.title), row.renameFile, true, done);
        });
        // Same title and no file rename leave nothing to do. The flow ends with false, and the row
        // adds no undo step, so there is nothing to take back.
        if (!row.footer) {
            EXPECT_FALSE(ran);
            EXPECT_FALSE(presentation.footer());
            EXPECT_EQ(hashes(), before);
            continue;
        }
        ASSERT_TRUE(ran);
        ASSERT_TRUE(presentation.footer());
        EXPECT_EQ(presentation.footer()->text, QString::fromUtf8(row.footer));
        EXPECT_TRUE(readFile(path_(row.changed)).startsWith("# " + QByteArray(row.title)));
        EXPECT_EQ(folder->operations, 0) << "the busy count is down once the run is applied";
        // Each row starts from the same folder because the one before it is undone here.
        ASSERT_TRUE(undoReaches(before));
    }
}

TEST_F(FlowsScenario, OrderFiles_WrittenOnlyWhereNeededAndATrashedPageLeavesItsOwn)
{
    // No ".pages" at the top: moving a page there into the Trash writes none.
    const Hashes before = hashes();
    // Two trashings, each confirmed with button 0. The first is in a folder without an order file,
    // the second in one that has it.
    prompter.answers = {{0, false}};
    ASSERT_TRUE(finish([&](auto done) { flows->moveToTrash(subject("other.md"), done); }));
    EXPECT_FALSE(exists(".pages"));
    ASSERT_TRUE(undoReaches(before));

    // A duplicate follows its page, so the folder gets an order; the copy's Trash
    // takes its entry out again.
    ASSERT_TRUE(finish([&](auto done) { flows->duplicate(subject("other.md"), std::nullopt, std::nullopt, done); }));
    ASSERT_TRUE(exists(".pages"));
    // Kept as the reference for both checks below: with the copy's line cut out it must equal the
    // file after trashing, and unchanged it must equal the file after undo.
    const QByteArray listed = readFile(path_(".pages"));
    ASSERT_TRUE(listed.contains("other-copy.md\n")) << listed.constData();
    prompter.answers = {{0, false}};
    ASSERT_TRUE(finish([&](auto done) { flows->moveToTrash(subject("other-copy.md"), done); }));
    EXPECT_FALSE(exists("other-copy.md"));
    QByteArray expected = listed;
    expected.replace("other-copy.md\n", "");
    EXPECT_EQ(readFile(path_(".pages")), expected) << "no entry of a page that left";
    // No snapshot was taken with the copy in place, so this waits for the copy to come back
    // instead of using undoReaches().
    flows->undoHistory().undo();
    ASSERT_TRUE(waitUntil([&] { return folder->operations == 0 && exists("other-copy.md"); }));
    EXPECT_EQ(readFile(path_(".pages")), listed) << "undo gives the entry back";
}

// The same toggle works both ways: it trashes the section's page when there is one and creates one
// when there is none.
TEST_F(FlowsScenario, SectionTurnedIntoAFolderAndBack_EachIsOneUndoStep)
{
    const Hashes before = hashes();
    prompter.answers = {{0, false}}; // Turn into Folder
    // guide/README.md has text below its heading, so the flow asks first. The child page
    // guide/setup.md is not part of the change.
    ASSERT_TRUE(finish([&](auto done) { flows->toggleSectionPage(QStringLiteral("guide"), done); }));
    ASSERT_EQ(prompter.alerts.size(), 1) << "a page with content is asked about";
    EXPECT_EQ(prompter.alerts.first().message, QStringLiteral("Turn “Guide” into a folder?"));
    EXPECT_EQ(prompter.alerts.first().informative,
              QStringLiteral("Its page goes to the Trash; its child pages stay where they are. "
                             "You can restore it from the Trash."));
    EXPECT_FALSE(exists("guide/README.md"));
    EXPECT_TRUE(exists("guide/setup.md"));
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + QStringLiteral("/README.md")));
    EXPECT_EQ(presentation.footer()->text, QStringLiteral("“Guide” is now a folder"));
    // The second toggle picks its direction from the tree, so the tree has to show the section
    // without a page before going on.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<TreeNode> node = folder->tree().node(QStringLiteral("guide"));
        return node && !node->hasSectionPage();
    }));
    const Hashes folderOnly = hashes();

    // Read now because the section's page is gone, and the title the tree gives the bare folder is
    // what the new page's heading must repeat.
    const QString title = folder->tree().node(QStringLiteral("guide"))->title;
    ASSERT_TRUE(finish([&](auto done) { flows->toggleSectionPage(QStringLiteral("guide"), done); }));
    EXPECT_EQ(prompter.alerts.size(), 1) << "giving a folder its page asks nothing";
    EXPECT_EQ(readFile(path_("guide/README.md")), (QStringLiteral("# ") + title + u'\n').toUtf8());
    EXPECT_EQ(navigation.selection(), QStringLiteral("guide"));
    EXPECT_EQ(presentation.footer()->text, QStringLiteral("“%1” is now a page").arg(title));

    EXPECT_TRUE(undoReaches(folderOnly)) << "undo removes the new page";
    EXPECT_TRUE(undoReaches(before)) << "undo brings the trashed page back byte for byte";
}

// guide holds both README.md and index.md. The flow refuses and names the second file, and nothing
// moves to the Trash.
TEST_F(FlowsScenario, SectionWithASecondPageFile_IsNotTurnedIntoAFolder)
{
    write("guide/index.md", "# Index\n");
    const Hashes before = hashes();
    EXPECT_FALSE(finish([&](auto done) { flows->turnIntoFolder(QStringLiteral("guide"), done); }));
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().message, QStringLiteral("“Guide” can't be turned into a folder yet"));
    EXPECT_TRUE(prompter.alerts.first().informative.startsWith(QStringLiteral("Its folder also has index.md,")));
    EXPECT_EQ(hashes(), before);
    EXPECT_FALSE(flows->undoHistory().canUndo());

    // The alert count isn't involved here: for a page that is no section the flow beeps and ends
    // with false.
    EXPECT_FALSE(finish([&](auto done) { flows->toggleSectionPage(QStringLiteral("intro.md"), done); }));
    EXPECT_EQ(prompter.beeps, 1) << "a plain page has no folder to give up";
}

// Sets up one file for each case: unlinked at the top of assets, unlinked in a sub-folder, linked,
// and already inside the _unused folder under a name that will collide.
TEST_F(FlowsScenario, UnusedAttachments_OnlyUnlinkedFilesMoveAndUndoPutsThemBack)
{
    write("assets/old.png", "old");
    write("assets/shots/Unused Shot.png", "shot");
    write("assets/shots/kept.png", "kept");
    write("assets/_unused/old.png", "already sorted out");
    write("other.md", "# Other\n\n![kept](ASSETS/shots/kept.png)\n"); // letter case never matters
    const Hashes before = hashes();

    std::optional<QList<AttachmentPlanner::File>> found;
    flows->findUnusedAttachments([&](QList<AttachmentPlanner::File> files) { found = files; });
    ASSERT_TRUE(waitUntil([&] { return found.has_value(); }));
    QStringList paths;
    for (const AttachmentPlanner::File &file : *found)
        paths.append(file.path);
    // The order of the list is compared too. The extra parentheses keep the commas inside the
    // braces from being taken as separate macro arguments.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("assets/old.png"), QStringLiteral("assets/shots/Unused Shot.png")}))
        << "linked files and the unused folder itself are left out";

    ASSERT_TRUE(finish([&](auto done) { flows->moveToUnused(*found, done); }));
    EXPECT_TRUE(exists("assets/diagram.png"));
    EXPECT_TRUE(exists("assets/shots/kept.png"));
    EXPECT_FALSE(exists("assets/old.png"));
    // _unused/old.png was there before, so the moved file becomes old-2.png and the earlier one
    // keeps its name.
    EXPECT_EQ(readFile(path_("assets/_unused/old-2.png")), QByteArray("old")) << "a taken name gets a free one";
    EXPECT_EQ(readFile(path_("assets/_unused/shots/Unused Shot.png")), QByteArray("shot")) << "sub-folders are kept";
    EXPECT_EQ(presentation.footer()->text, QStringLiteral("Moved 2 files to Unused"));
    EXPECT_EQ(flows->undoHistory().undoActionName(), QStringLiteral("Move to Unused"));

    // Both moves belong to one step, so a single undo has to put the two files back and leave no
    // new folder behind in _unused.
    EXPECT_TRUE(undoReaches(before));
}

} // namespace
} // namespace Tarvel
