/*
 * Checks that none of the state files can hold up the program when its path leads to a FIFO or a
 * huge file. Each kind of file supplies a function that reads it through its real loader, and each
 * is paired with both obstacles. The read runs on the test thread while a watchdog thread stands
 * by to release it if it blocks on the FIFO.
 */
#include "StateTestSupport.h"
#include "Tarvel/State/AppStateLocation.h"
#include "Tarvel/State/JsonSettingsFormat.h"
#include "Tarvel/State/SessionFile.h"
#include "Tarvel/State/StarredPages.h"
#include "Tarvel/State/TableWidths.h"
#include "Workspace/RecentFolders.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Tarvel;
using namespace std::chrono_literals;

namespace {

// Reads the state file in folder/fileName; true when it read as empty.
using StateReader = bool (*)(const QString &folder, const QString &fileName);

struct StateFileKind
{
    const char *name;
    QString fileName;
    StateReader readsEmpty;
};

// Lambdas without captures convert to the plain function pointer. The session reader ignores the
// name, because SessionFile::read adds it to the folder itself.
const StateFileKind stateFileKinds[] = {
    {"Session", AppStateLocation::sessionFileName,
     [](const QString &folder, const QString &) { return SessionFile::read(AppStateLocation{folder}).windows.isEmpty(); }},
    {"StarredPages", AppStateLocation::starredFileName,
     [](const QString &folder, const QString &name) {
         return StarredPages(QDir(folder).filePath(name)).pagesByFolder().isEmpty();
     }},
    {"TableWidths", AppStateLocation::tableWidthsFileName,
     [](const QString &folder, const QString &name) {
         return TableWidths(QDir(folder).filePath(name)).tablesByFolder().isEmpty();
     }},
    {"RecentFolders", AppStateLocation::recentFoldersFileName,
     [](const QString &folder, const QString &name) {
         return RecentFolders::load(QDir(folder).filePath(name)).entries.isEmpty();
     }},
    {"Settings", QStringLiteral("Tarvel.json"),
     [](const QString &folder, const QString &name) {
         return openSettingsFile(QDir(folder).filePath(name))->allKeys().isEmpty();
     }},
};

enum class Obstacle { fifo, hugeFile };

struct StateFileCase
{
    StateFileKind kind;
    Obstacle obstacle;
};

class StateFileObstacle : public ::testing::TestWithParam<StateFileCase>
{};

std::string caseName(const ::testing::TestParamInfo<StateFileCase> &info)
{
    return std::string(info.param.kind.name) + (info.param.obstacle == Obstacle::fifo ? "Fifo" : "HugeFile");
}

// Five kinds with two obstacles each give ten cases. A new entry in stateFileKinds is picked up
// here without further changes.
std::vector<StateFileCase> allCases()
{
    std::vector<StateFileCase> cases;
    for (const StateFileKind &kind : stateFileKinds) {
        cases.push_back({kind, Obstacle::fifo});
        cases.push_back({kind, Obstacle::hugeFile});
    }
    return cases;
}

} // namespace

// A FIFO at the path would hang start-up for ever, a file of gigabytes stall it: both
// read as no state at once.
TEST_P(StateFileObstacle, ReadsAsEmptyWithoutWaiting)
{
    const StateFileCase &row = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(row.kind.fileName);
    const QByteArray encoded = QFile::encodeName(path);
    if (row.obstacle == Obstacle::fifo) {
        ASSERT_EQ(::mkfifo(encoded.constData(), 0600), 0);
    } else {
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        // The cast comes before the shift because 3 << 30, which is 3 GiB or 3221225472 bytes,
        // does not fit a 32-bit int.
        ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0); // sparse: costs no disk
        ::close(fd);
    }

    // Should the read block on the FIFO, a writer that opens and closes it ends the
    // read with end of file, so that a failure does not hang the test run.
    std::atomic<bool> finished = false;
    std::atomic<bool> rescued = false;
    // The thread uses the locals by reference, so it must be joined before they go out of scope.
    // No assertion that returns early may stand between here and the join.
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        if (finished || row.obstacle != Obstacle::fifo)
            return;
        // Set before the FIFO is opened, so the flag is already true when the blocked read comes
        // back.
        rescued = true;
        // Without O_NONBLOCK this open would itself wait for ever if the reader had just gone;
        // with it, the call fails at once.
        const int fd = ::open(encoded.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    const auto started = std::chrono::steady_clock::now();
    const bool empty = row.kind.readsEmpty(folder.path(), row.kind.fileName);
    const auto took = std::chrono::steady_clock::now() - started;
    // This must come before the join, or the join would wait for the full five seconds.
    finished = true;
    watchdog.join();

    EXPECT_FALSE(rescued) << "the read blocked on the FIFO";
    EXPECT_TRUE(empty);
    // The limit lies below the watchdog's five seconds, so a rescued read fails here too. For the
    // huge file this is the only check on time.
    EXPECT_LT(took, 2s);
}

INSTANTIATE_TEST_SUITE_P(StateFiles, StateFileObstacle, ::testing::ValuesIn(allCases()), caseName);
