/*
 * Drives AppModel and the FolderOpening functions with real folders on disk, from the first launch
 * through opening, moving and closing folders to the restoring of a session. Scans finish through
 * the event loop, so tests wait for their callbacks with waitUntil, while delays pass when a test
 * advances the scheduler. Windows exist here as routes that a test reports with windowAppeared and
 * windowDisappeared; RecordingOpener notes what it was asked to show. Resetting the model and
 * making another stands for quitting and relaunching, with the files at location() carrying recent
 * folders and windows across.
 */
#include "App/AppTestSupport.h"

#include "Tarvel/App/FolderOpening.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace Tarvel {
namespace {

using namespace Testing;
using Kind = AppModel::OpenResult::Kind;

class AppModelTest : public AppModelFixture
{
};

TEST_F(AppModelTest, FirstLaunchHasNoPlanAndShowsWelcome)
{
    AppModel &app = makeModel();
    EXPECT_TRUE(app.launchPlan().windows.isEmpty());
    // The welcome window goes with an empty plan; a launch with windows to restore does not show
    // it.
    EXPECT_TRUE(app.shouldShowWelcomeAtLaunch());
    EXPECT_TRUE(app.recent().entries.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(location().directory)); // nothing written at start-up
}

TEST_F(AppModelTest, OpeningAnOpenFolderByAnotherSpellingGivesItsId)
{
    AppModel &app = makeModel();
    const QString path = makeFolder(QStringLiteral("Guide"));
    const AppModel::OpenResult first = open(path);
    ASSERT_EQ(first.kind, Kind::opened);
    ASSERT_EQ(app.openFolders().size(), 1u);
    EXPECT_EQ(app.openState(), AppModel::OpenState::idle());

    const QString link = folders.filePath(QStringLiteral("link"));
    // encodeName gives the bytes the file system expects. The temporary arrays live until the
    // whole statement ends, so their pointers stay valid during the call.
    ASSERT_EQ(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    // The dots and the trailing slash could be removed by cleaning the text, but the link has to
    // be resolved on disk before it matches the open folder.
    for (const QString &spelling : {link, path + QStringLiteral("/../Guide/."), path + u'/'}) {
        SCOPED_TRACE(spelling.toStdString());
        EXPECT_EQ(open(spelling), AppModel::OpenResult::alreadyOpen(*first.folder));
    }
    EXPECT_EQ(app.openFolders().size(), 1u);
    // Opening the folder again under other spellings must not add further recent entries.
    EXPECT_EQ(app.recent().entries.size(), 1);
}

// Shows that a second request for the same folder ends at the window already showing it. The
// opener is asked for a new window once and then to bring that same route forward.
TEST_F(AppModelTest, OpeningAFolderShownInAWindowBringsThatWindowForward)
{
    AppModel &app = makeModel();
    RecordingOpener opener;
    const QString path = makeFolder(QStringLiteral("Guide"));

    bool finished = false;
    FolderOpening::openFolderInWindow(app, opener, QUrl::fromLocalFile(path), [&](auto) { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_EQ(opener.opened.size(), 1);
    const WindowRoute route = opener.opened.first();
    EXPECT_EQ(route.page, std::nullopt);
    // The opener merely records the request, so the test has to report the window itself. Without
    // this the model would know of no window to bring forward.
    app.windowAppeared(route);

    // Cleared before the second request; otherwise waitUntil would return at once on the first
    // one's answer and the checks would run too early.
    finished = false;
    FolderOpening::openFolderInWindow(app, opener, QUrl::fromLocalFile(path), [&](auto) { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.broughtForward, QList<WindowRoute>{route});
}

// Covers the way from a path to a folder and page, and then the way from that page to a window.
// launchTarget answers from the files and the known folders; showPageOnOpening hands the page to
// the next opening of the folder.
TEST_F(AppModelTest, APageOnTheCommandLineOpensItsDocumentationFolderAtThatPage)
{
    const QString root = makeFolder(QStringLiteral("Guide"));
    writeTextFile(root + QStringLiteral("/setup/README.md"), "# Setup\n");
    writeTextFile(root + QStringLiteral("/setup/install.md"), "# Install\n");
    writeTextFile(root + QStringLiteral("/loose/notes.md"), "# Notes\n"); // a section without a page of its own
    // A sibling of Guide, so that no documentation lies around its page. The page's own folder
    // then becomes the one to open.
    const QString apart = QFileInfo(root).path() + QStringLiteral("/Apart");
    writeTextFile(apart + QStringLiteral("/notes.md"), "# Notes\n"); // beside Guide, in no documentation
    writeTextFile(root + QStringLiteral("/logo.png"), "PNG");
    const struct
    {
        QString given;
        // Empty when the path gives nothing to open, as for the image and for the file that does
        // not exist. A section's README is named by its folder, "setup", but the root's own keeps
        // its file name.
        std::optional<FolderOpening::LaunchTarget> expected;
    } rows[] = {
        {root, FolderOpening::LaunchTarget{root, std::nullopt}},
        {root + QStringLiteral("/setup/install.md"), FolderOpening::LaunchTarget{root, QStringLiteral("setup/install.md")}},
        {root + QStringLiteral("/setup/README.md"), FolderOpening::LaunchTarget{root, QStringLiteral("setup")}},
        {root + QStringLiteral("/README.md"), FolderOpening::LaunchTarget{root, QStringLiteral("README.md")}},
        {root + QStringLiteral("/loose/notes.md"), FolderOpening::LaunchTarget{root, QStringLiteral("loose/notes.md")}},
        {apart + QStringLiteral("/notes.md"), FolderOpening::LaunchTarget{apart, QStringLiteral("notes.md")}},
        {root + QStringLiteral("/logo.png"), std::nullopt},
        {root + QStringLiteral("/gone.md"), std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.given.toStdString());
        EXPECT_EQ(FolderOpening::launchTarget(row.given), row.expected);
    }
    // A known folder holds its pages whatever its sections hold; the first one wins.
    const QStringList known{apart, root + QStringLiteral("/loose"), QFileInfo(root).path()};
    // Apart does not hold the page; both loose and the parent of Guide do. Loose comes first in
    // the list, so the page is named relative to it, although Guide would be found without the
    // list.
    EXPECT_EQ(FolderOpening::launchTarget(root + QStringLiteral("/loose/notes.md"), known),
              (FolderOpening::LaunchTarget{root + QStringLiteral("/loose"), QStringLiteral("notes.md")}));
    // Gives ".../Guide2", which begins with the text of ".../Guide". The match has to end at a
    // path separator.
    const QString beside = root + QStringLiteral("2");
    writeTextFile(beside + QStringLiteral("/notes.md"), "# Notes\n");
    EXPECT_EQ(FolderOpening::launchTarget(beside + QStringLiteral("/notes.md"), {root}),
              (FolderOpening::LaunchTarget{beside, QStringLiteral("notes.md")}))
        << "a folder that only shares a name prefix holds nothing";
    // The known parent outranks the README in Guide, so the page path starts one level higher. The
    // section's README is still named by its folder, here "Guide/setup".
    EXPECT_EQ(FolderOpening::launchTarget(root + QStringLiteral("/setup/README.md"), {QFileInfo(root).path()}),
              (FolderOpening::LaunchTarget{QFileInfo(root).path(), QStringLiteral("Guide/setup")}));

    // The window opened on the folder shows the page, even beside one already on it.
    AppModel &app = makeModel();
    RecordingOpener opener;
    // The first round has to scan the folder, and the second finds it open with a window on the
    // same page. Both must ask for a new window, since a page is waiting.
    for (int round = 0; round < 2; ++round) {
        // Has to come before the open: the page is picked up when the folder's window is asked
        // for.
        FolderOpening::showPageOnOpening(QUrl::fromLocalFile(root), QStringLiteral("setup/install.md"));
        bool finished = false;
        FolderOpening::openFolderInWindow(app, opener, QUrl::fromLocalFile(root), [&](auto) { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        ASSERT_EQ(opener.opened.size(), round + 1);
        EXPECT_EQ(opener.opened.last().page, QStringLiteral("setup/install.md"));
        app.windowAppeared(opener.opened.last());
    }
    // No page is waiting this time, so the open falls back to the existing windows and the count
    // stays at 2.
    bool finished = false;
    FolderOpening::openFolderInWindow(app, opener, QUrl::fromLocalFile(root), [&](auto) { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(opener.opened.size(), 2) << "the page is asked for once";

    // The open folder holds its section's page before the section once opened alone.
    finished = false;
    FolderOpening::openFolderInWindow(app, opener, QUrl::fromLocalFile(root + QStringLiteral("/setup")),
                                      [&](auto) { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_EQ(opener.opened.size(), 3);
    app.windowAppeared(opener.opened.last());
    // Closing its last window closes setup, which leaves Guide as the one open folder while setup
    // has been opened more recently.
    app.windowDisappeared(opener.opened.last());
    ASSERT_EQ(app.openFolders().size(), 1u);
    // As the first known folder that holds the page wins, setup must not come before Guide in the
    // list. If it did, the answer would be the folder setup with the page "install.md".
    EXPECT_EQ(FolderOpening::launchTarget(root + QStringLiteral("/setup/install.md"), FolderOpening::knownFolders(app)),
              (FolderOpening::LaunchTarget{root, QStringLiteral("setup/install.md")}));
}

// Two requests for one folder overlap before the scan has come back. The first is told that it
// opened the folder and the second that it was already open, both with the same id.
TEST_F(AppModelTest, ConcurrentOpensOfOneFolderShareOneScan)
{
    AppModel &app = makeModel();
    const QString path = makeFolder(QStringLiteral("Guide"));
    int folderChanges = 0;
    // Counts announcements and not folders: adding the folder a second time under the same id
    // would leave the size at 1 but raise this to 2.
    QObject::connect(&app, &AppModel::openFoldersChanged, [&] { ++folderChanges; });
    std::optional<AppModel::OpenResult> starter, joiner;
    app.openFolder(QUrl::fromLocalFile(path), nullptr, true, [&](const auto &r) { starter = r; });
    // Spelled with "/." so that joining the running scan cannot rest on equal path text. The third
    // argument is false, which makes this a background open.
    app.openFolder(QUrl::fromLocalFile(path + QStringLiteral("/.")), nullptr, false, [&](const auto &r) { joiner = r; });
    ASSERT_TRUE(waitUntil([&] { return starter && joiner; }));

    ASSERT_EQ(starter->kind, Kind::opened);
    EXPECT_EQ(*joiner, AppModel::OpenResult::alreadyOpen(*starter->folder));
    EXPECT_EQ(app.openFolders().size(), 1u);
    EXPECT_EQ(folderChanges, 1);
    EXPECT_EQ(app.recent().entries.size(), 1);
}

// The second interactive open starts while the first is still scanning. The first must still
// answer its callback, or the wait for both results would time out.
TEST_F(AppModelTest, ANewInteractiveOpenCancelsTheRunningOne)
{
    AppModel &app = makeModel();
    const QString first = makeFolder(QStringLiteral("First"));
    const QString second = makeFolder(QStringLiteral("Second"));
    std::optional<AppModel::OpenResult> a, b;
    app.openFolder(QUrl::fromLocalFile(first), nullptr, true, [&](const auto &r) { a = r; });
    app.openFolder(QUrl::fromLocalFile(second), nullptr, true, [&](const auto &r) { b = r; });
    // Checked before any event is handled, so the state has to switch to the second folder, with 0
    // pages found, within the call itself.
    EXPECT_EQ(app.openState(), AppModel::OpenState::opening(QStringLiteral("Second"), 0));
    ASSERT_TRUE(waitUntil([&] { return a && b; }));
    EXPECT_EQ(a->kind, Kind::cancelled);
    EXPECT_EQ(b->kind, Kind::opened);
    EXPECT_EQ(app.openFolders().size(), 1u);
    // The cancelled folder must leave no trace in the recent list either.
    EXPECT_EQ(app.recent().entries.size(), 1);
    EXPECT_EQ(app.openState(), AppModel::OpenState::idle());
}

TEST_F(AppModelTest, AMissingFolderGivesTheErrorInTheUsersWords)
{
    AppModel &app = makeModel();
    const QString missing = folders.filePath(QStringLiteral("Gone"));

    // The second argument says whether the open is interactive. Both kinds answer with the same
    // failure; they differ in what the state shows afterwards.
    EXPECT_EQ(open(missing, false).kind, Kind::failed);
    EXPECT_EQ(app.openState(), AppModel::OpenState::idle()); // a background open shows nothing

    // The same missing folder again, now as the user's own request. The failed state carries the
    // folder's name and the message for ENOENT.
    EXPECT_EQ(open(missing, true).kind, Kind::failed);
    EXPECT_EQ(app.openState(), AppModel::OpenState::failed(QStringLiteral("Gone"),
                                                           AppModel::openFailureMessage(FileError::fromErrno(ENOENT))));
    EXPECT_TRUE(app.openState().message.contains(QStringLiteral("doesn’t exist")));
    EXPECT_TRUE(app.openFolders().empty());
    EXPECT_TRUE(app.recent().entries.isEmpty());
    // A failed scan must leave no page count behind for a later progress display.
    EXPECT_TRUE(app.pagesFound().isEmpty());

    // The failed state stays until it is dismissed; nothing before this line clears it.
    app.dismissOpenError();
    EXPECT_EQ(app.openState(), AppModel::OpenState::idle());
}

TEST_F(AppModelTest, OpenRecentOfAFolderThatIsGoneIsMissing)
{
    AppModel &app = makeModel();
    const QString path = makeFolder(QStringLiteral("Guide"));
    const AppModel::OpenResult opened = open(path);
    ASSERT_EQ(opened.kind, Kind::opened);
    std::optional<AppModel::OpenResult> again;
    app.openRecent(*opened.folder, [&](const auto &r) { again = r; });
    // Compared without waiting, so the callback must have run inside openRecent. The answer is
    // "opened" with the folder's id, unlike openFolder, which says "already open" for such a
    // folder.
    EXPECT_EQ(again, opened); // open folders answer at once

    // Ends the first run, so that the folder is known from the recent list alone and is no longer
    // open.
    model.reset();
    ASSERT_TRUE(QDir(path).removeRecursively());
    AppModel &relaunched = makeModel();
    std::optional<AppModel::OpenResult> gone;
    relaunched.openRecent(*opened.folder, [&](const auto &r) { gone = r; });
    // Also compared without waiting: the missing folder is reported within the call, before any
    // event is handled.
    EXPECT_EQ(gone, AppModel::OpenResult::missing());
}

TEST_F(AppModelTest, ChoosingAGoneRecentFolderOpensNothingAndWritesTheListBackUnchanged)
{
    // The reference is not needed here, since open() works on the fixture's current model.
    makeModel();
    const QString kept = makeFolder(QStringLiteral("Kept"));
    const QString gone = makeFolder(QStringLiteral("Gone"));
    ASSERT_EQ(open(kept).kind, Kind::opened);
    const AppModel::OpenResult opened = open(gone);
    ASSERT_EQ(opened.kind, Kind::opened);
    model.reset();
    ASSERT_TRUE(QDir(gone).removeRecursively());
    AppModel &relaunched = makeModel();
    const RecentFolders before = relaunched.recent();
    ASSERT_EQ(before.entries.size(), 2);
    const QString file = location().filePath(AppStateLocation::recentFoldersFileName);
    // With the file gone, reading it back can give both entries only if the call below writes the
    // list again. Left in place, the old file would pass the last check without any write.
    ASSERT_TRUE(QFile::remove(file));

    RecordingOpener opener;
    FolderOpening::openRecentFolder(relaunched, opener, *opened.folder);
    // Lets queued work run first, so that a late request to the opener or a late state change
    // would be caught by the checks.
    drainEvents();
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(opener.broughtForward.isEmpty());
    EXPECT_EQ(opener.welcomeShown, 0);
    EXPECT_EQ(relaunched.openState(), AppModel::OpenState::idle());
    EXPECT_TRUE(relaunched.openFolders().empty());
    // The missing folder keeps its entry and its place; choosing it neither removes nor reorders
    // anything.
    EXPECT_EQ(relaunched.recent(), before);
    EXPECT_EQ(RecentFolders::load(file), before);
}

TEST_F(AppModelTest, RelocatingMovesTheOpenFolderOnlyToAPlaceThatScans)
{
    AppModel &app = makeModel();
    const QString path = makeFolder(QStringLiteral("Guide"));
    const AppModel::OpenResult opened = open(path);
    ASSERT_EQ(opened.kind, Kind::opened);
    const QString moved = folders.filePath(QStringLiteral("Moved"));
    // The folder moves on disk while it is open. The model goes on with the old URL until it is
    // told the new place.
    ASSERT_TRUE(QDir().rename(path, moved));
    // Waits for the answer before returning, because the callback writes to a local variable.
    // Without an answer the wait fails the test, and value_or turns the empty result into a
    // refusal.
    auto relocate = [&](const DocumentationID &id, const QString &place) {
        std::optional<bool> answer;
        app.relocateFolder(id, QUrl::fromLocalFile(place), [&](bool done) { answer = done; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(false);
    };

    // The place scans well here, so the refusal comes from the unknown id. The next call is the
    // reverse: an open folder and a place that does not exist.
    EXPECT_FALSE(relocate(DocumentationID{QUuid::createUuid()}, moved)) << "a folder that is not open";
    EXPECT_FALSE(relocate(*opened.folder, folders.filePath(QStringLiteral("Nowhere"))));
    // A refused move must leave the open folder where it was, even though that path is no longer
    // on disk.
    EXPECT_EQ(app.openFolder(*opened.folder)->url(), QUrl::fromLocalFile(path));

    ASSERT_TRUE(relocate(*opened.folder, moved));
    EXPECT_EQ(app.openFolder(*opened.folder)->url(), QUrl::fromLocalFile(moved));
    // The existing entry is changed to the new place; a second one would leave the dead path in
    // the list.
    ASSERT_EQ(app.recent().entries.size(), 1);
    // The open folder keeps the URL as it was given, but the recent list stores the canonical
    // path. The two differ when the temporary directory itself is reached through a symbolic link.
    EXPECT_EQ(app.recent().entries.first().path, QFileInfo(moved).canonicalFilePath());
}

TEST_F(AppModelTest, LastWindowClosingClosesTheFolderAndTheSessionKeepsTheRest)
{
    AppModel &app = makeModel();
    const AppModel::OpenResult opened = open(makeFolder(QStringLiteral("Guide")));
    ASSERT_EQ(opened.kind, Kind::opened);
    // The route holds the window's id, its folder, its page and its editor mode. The second window
    // has no page, so the two can be told apart in the session by more than their ids.
    WindowRoute one{QUuid::createUuid(), *opened.folder, QStringLiteral("README.md"), std::nullopt};
    WindowRoute two{QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt};
    app.windowAppeared(one);
    app.windowAppeared(two);
    // The file is read without advancing the scheduler: a window appearing is saved at once,
    // unlike the state changes that are saved after a delay.
    EXPECT_EQ(SessionFile::read(location()).windows.size(), 2);

    app.windowDisappeared(one);
    // The other window still shows the folder, so it stays open while the session loses the closed
    // window.
    EXPECT_EQ(app.openFolders().size(), 1u);
    const SessionFile session = SessionFile::read(location());
    ASSERT_EQ(session.windows.size(), 1);
    EXPECT_EQ(session.windows.first().route, two);

    // Nothing else holds the folder now, so its last window takes it along and the session ends up
    // empty.
    app.windowDisappeared(two);
    EXPECT_TRUE(app.openFolders().empty());
    EXPECT_TRUE(SessionFile::read(location()).windows.isEmpty());
}

TEST_F(AppModelTest, ABurstOfStateChangesWritesOnceASecondAfterTheLast)
{
    AppModel &app = makeModel();
    const AppModel::OpenResult opened = open(makeFolder(QStringLiteral("Guide")));
    ASSERT_EQ(opened.kind, Kind::opened);
    WindowState state;
    state.route = {QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt};
    app.windowAppeared(state.route);
    const QString sessionPath = location().filePath(AppStateLocation::sessionFileName);
    // Opening the window has already written the session. Removing the file makes its return the
    // sign of the delayed write.
    ASSERT_TRUE(QFile::remove(sessionPath));

    // Each change is followed by 100 of scheduler time, so when the loop ends the last one is 100
    // old and the first 500.
    for (int step = 0; step < 5; ++step) {
        state.splitFraction = 0.1 * (step + 1);
        app.windowStateChanged(state);
        scheduler.advance(100);
    }
    // The last change is now 100 short of the delay, but the first is 300 past it. A timer that
    // ran from the first change without being restarted would have written by now.
    scheduler.advance(AppModel::sessionDebounce - 200);
    // Gives a write that goes through the event loop the chance to show before the file is
    // expected to be absent.
    drainEvents();
    EXPECT_FALSE(QFile::exists(sessionPath));
    // Takes the last change to 100 past the delay. The file is then waited for, since writing may
    // need the event loop as well.
    scheduler.advance(200);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(sessionPath); }));
    const SessionFile session = SessionFile::read(location());
    ASSERT_EQ(session.windows.size(), 1);
    // 0.1 * 5 from the last step. The earlier fractions were replaced while the save was pending.
    EXPECT_DOUBLE_EQ(session.windows.first().splitFraction, 0.5);
    EXPECT_FALSE(app.hasPendingSave());
}

TEST_F(AppModelTest, CaptureNumbersTabGroupsInWindowOrder)
{
    AppModel &app = makeModel();
    const AppModel::OpenResult opened = open(makeFolder(QStringLiteral("Guide")));
    ASSERT_EQ(opened.kind, Kind::opened);
    const WindowRoute a{QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt};
    const WindowRoute b{QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt};
    const WindowRoute c{QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt};
    // B and C share one tab bar with C first; A is alone.
    app.setPlacementProvider([&](const QUuid &id) -> std::optional<AppModel::WindowPlacement> {
        AppModel::WindowPlacement placement;
        placement.frame = QStringLiteral("{{0, 0}, {1100, 750}}");
        // The bar number 7 says only which windows belong together. It does not reach the session,
        // where groups are numbered from 0.
        if (id == b.id || id == c.id) {
            placement.tabBar = 7;
            placement.tabBarSize = 2;
            placement.tabIndex = id == c.id ? 0 : 1;
        }
        return placement;
    });
    for (const WindowRoute &route : {a, b, c})
        app.windowAppeared(route);

    const SessionFile session = app.captureSession();
    ASSERT_EQ(session.windows.size(), 3);
    // A comes first and gets group 0. B is next in window order and opens group 1 for the shared
    // bar, whose members are then listed by tab index: C at 0 and B at 1. The saved order is
    // therefore A, C, B.
    const std::tuple<QUuid, qint64, qint64> expected[] = {{a.id, 0, 0}, {c.id, 1, 0}, {b.id, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const WindowState &state = session.windows[i];
        EXPECT_EQ(std::tuple(state.route.id, state.tabGroup, state.tabIndex), expected[i]);
        EXPECT_EQ(state.frame, QStringLiteral("{{0, 0}, {1100, 750}}"));
    }
}

// Follows the sources of a new window's route in their order: first a saved window nobody has
// taken, then the current window. With neither, the route names a folder the model does not know.
TEST_F(AppModelTest, NewWindowsTakeUnclaimedLaunchWindowsThenFollowTheCurrentOne)
{
    const QString path = makeFolder(QStringLiteral("Guide"));
    AppModel &first = makeModel();
    const AppModel::OpenResult opened = open(path);
    ASSERT_EQ(opened.kind, Kind::opened);
    const WindowRoute r1{QUuid::createUuid(), *opened.folder, QStringLiteral("README.md"), EditorMode::markdown};
    const WindowRoute r2{QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt};
    first.windowAppeared(r1);
    first.windowAppeared(r2);
    // The windows are not reported as closed first, since windowDisappeared would take them out of
    // the session.
    model.reset(); // quits with both windows in the session

    AppModel &app = makeModel();
    ASSERT_EQ(app.launchPlan().windows.size(), 2);
    EXPECT_FALSE(app.shouldShowWelcomeAtLaunch());
    // This takes R1 out of the launch windows and returns it with its saved id, so that the
    // restored window keeps its identity.
    EXPECT_EQ(app.routeForNewWindow(), r1);
    // Takes what is left in one go. R1 is missing because the call above has already used it, and
    // a second claim finds nothing.
    EXPECT_EQ(app.claimLaunchWindows(), QList<WindowRoute>{r2});
    EXPECT_TRUE(app.claimLaunchWindows().isEmpty());

    // The launch windows are used up and no window has appeared in this run, so there is nothing
    // to follow.
    const WindowRoute unknown = app.routeForNewWindow();
    EXPECT_FALSE(app.isKnownFolder(unknown.folder));
    // The plan by itself does not open folders: this open reports a fresh scan and not a folder
    // already open.
    ASSERT_EQ(open(path).kind, Kind::opened);
    app.windowAppeared(r1);
    const WindowRoute derived = app.routeForNewWindow();
    // Copies folder, page and mode but not the id, which tells one window from another in the
    // session and in placements.
    EXPECT_NE(derived.id, r1.id);
    EXPECT_EQ(std::tuple(derived.folder, derived.page, derived.mode), std::tuple(r1.folder, r1.page, r1.mode));
}

TEST_F(AppModelTest, CreatingDocumentationWritesItsReadmeAndRefusesAnExistingFolder)
{
    AppModel &app = makeModel();
    RecordingOpener opener;
    const QString path = folders.filePath(QStringLiteral("Handbook"));
    FolderOpening::createAndOpenDocumentation(app, opener, QUrl::fromLocalFile(path));
    // The README is written and the folder scanned before a window is asked for, so the opener's
    // record marks the end of the whole run.
    ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
    EXPECT_EQ(fileContents(path + QStringLiteral("/README.md")), "# Handbook\n");

    // The second attempt meets the folder made by the first. It is refused within the call, so the
    // state can be checked without waiting.
    FolderOpening::createAndOpenDocumentation(app, opener, QUrl::fromLocalFile(path));
    EXPECT_EQ(app.openState().kind, AppModel::OpenState::Kind::failed);
    EXPECT_EQ(app.openState().name, QStringLiteral("Handbook"));
    EXPECT_EQ(fileContents(path + QStringLiteral("/README.md")), "# Handbook\n");
}

TEST_F(AppModelTest, AnInteractiveOpenReportsEveryTwentyFifthPage)
{
    AppModel &app = makeModel();
    const QString path = folders.filePath(QStringLiteral("Big"));
    // With 60 pages the reports fall at 25 and 50. The last 10 do not reach 75 and are not
    // reported on their own.
    for (int i = 0; i < 60; ++i)
        writeTextFile(path + QStringLiteral("/page-%1.md").arg(i), "# Page\n");
    // Collects the state at each signal, since the steps in between are gone by the time open()
    // returns.
    QList<AppModel::OpenState> states;
    QObject::connect(&app, &AppModel::openStateChanged, [&] { states.append(app.openState()); });

    ASSERT_EQ(open(path).kind, Kind::opened);
    // A progress report still queued would arrive after idle and make the list longer than
    // expected.
    drainEvents();
    const QList<AppModel::OpenState> expected{
        AppModel::OpenState::opening(QStringLiteral("Big"), 0), AppModel::OpenState::opening(QStringLiteral("Big"), 25),
        AppModel::OpenState::opening(QStringLiteral("Big"), 50), AppModel::OpenState::idle()};
    EXPECT_EQ(states, expected);
    EXPECT_TRUE(app.pagesFound().isEmpty());
}

// The welcome window gives a slow open somewhere to show its progress. It is asked for when the
// delay has passed in full, the open is still running and no welcome window is visible.
TEST_F(AppModelTest, AnOpenStillRunningAfterHalfASecondShowsTheWelcomeWindow)
{
    AppModel &app = makeModel();
    RecordingOpener opener;
    const QString path = makeFolder(QStringLiteral("Guide"));
    struct Case
    {
        const char *name;
        bool welcomeVisible;
        // Scheduler time that passes while the scan is still running.
        qint64 advance;
        int expected;
    };
    const Case cases[] = {
        {"slow open", false, AppModel::welcomeDuringOpenDelay, 1},
        {"not yet half a second", false, AppModel::welcomeDuringOpenDelay - 1, 0},
        {"welcome already on screen", true, AppModel::welcomeDuringOpenDelay, 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The cases share one opener, so its count has to start again from zero.
        opener.welcomeShown = 0;
        app.setIsWelcomeVisible(test.welcomeVisible);
        std::optional<AppModel::OpenResult> result;
        // The scan has not come back yet when the timers run: it needs the event loop.
        app.openFolder(QUrl::fromLocalFile(path), &opener, true, [&](const auto &r) { result = r; });
        scheduler.advance(test.advance);
        EXPECT_EQ(opener.welcomeShown, test.expected);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        // In the second case the timer was one step from firing when the open ended. If ending the
        // open did not stop it, the welcome window would appear here.
        scheduler.advance(AppModel::welcomeDuringOpenDelay);
        EXPECT_EQ(opener.welcomeShown, test.expected); // an ended open shows nothing more
        // Close the folder again so that the next case scans anew.
        const WindowRoute route{QUuid::createUuid(), *result->folder, std::nullopt, std::nullopt};
        // A folder closes with its last window, so one has to appear before it can go. Left open,
        // the folder would be found at once in the next case and no scan would run.
        app.windowAppeared(route);
        app.windowDisappeared(route);
        ASSERT_TRUE(app.openFolders().empty());
    }
}

TEST_F(AppModelTest, RestoredTabsRejoinTheirGroupBesideTheMembersAlreadyPlaced)
{
    const QString path = makeFolder(QStringLiteral("Guide"));
    AppModel &first = makeModel();
    const AppModel::OpenResult opened = open(path);
    ASSERT_EQ(opened.kind, Kind::opened);
    const WindowRoute a{QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt};
    const WindowRoute b{QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt};
    const WindowRoute c{QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt};
    const WindowRoute alone{QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt};
    // A, B and C are the tabs of one bar in that order.
    first.setPlacementProvider([&](const QUuid &id) -> std::optional<AppModel::WindowPlacement> {
        AppModel::WindowPlacement placement;
        const QList<QUuid> bar{a.id, b.id, c.id};
        if (bar.contains(id)) {
            placement.tabBar = 1;
            placement.tabBarSize = 3;
            // Position in the bar, A 0, B 1 and C 2, which the session keeps for the next run.
            placement.tabIndex = int(bar.indexOf(id));
        }
        return placement;
    });
    // The windows appear in the reverse of their tab order, so the right neighbours can be found
    // only through the saved tab index.
    for (const WindowRoute &route : {alone, c, b, a})
        first.windowAppeared(route);
    // All four windows are still in the session at this point, because none was reported as
    // closed.
    model.reset();

    AppModel &app = makeModel();
    using TabRegrouping::Standalone;
    using TabRegrouping::Tab;
    const struct
    {
        const char *name;
        QUuid window;
        // The windows already back on screen, whether or not they belong to the same group.
        QSet<QUuid> placed;
        TabRegrouping::Placement expected;
    } cases[] = {
        {"first of the group to come back", c.id, {}, Standalone{}},
        {"before the one after it", b.id, {c.id}, Tab{c.id, false}},
        {"then the first one before that", a.id, {b.id, c.id}, Tab{b.id, false}},
        {"after the nearest one before it", b.id, {a.id, c.id}, Tab{a.id, true}},
        {"its own id counts for nothing", b.id, {b.id}, Standalone{}},
        {"a window alone in the session", alone.id, {a.id, b.id}, Standalone{}},
        {"a window not in the session", QUuid::createUuid(), {a.id}, Standalone{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The nearest placed member in front decides first: B with A and C placed goes after A,
        // hence true. With none in front, the nearest one behind serves: A with B and C placed
        // goes before B, hence false. Members of other groups do not count, so the lone window
        // stays by itself although A and B are there.
        EXPECT_EQ(app.restoredTabPlacement(c.window, c.placed), c.expected);
    }

    // A new tab's parent is taken once.
    app.setPendingTabParent(b.id, a.id);
    // Taking the parent also removes it, so a repeated request for the same window cannot attach
    // it again.
    EXPECT_EQ(app.takePendingTabParent(b.id), a.id);
    EXPECT_EQ(app.takePendingTabParent(b.id), std::nullopt);
}

} // namespace
} // namespace Tarvel
