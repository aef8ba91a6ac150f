/*
 * Kills a child process in the middle of its saves, again and again, and checks that the page is
 * always one complete version. The child sends a byte through a pipe when its loop begins; the
 * test then sleeps for a random time, kills it, waits for its end and only then reads the page.
 * One write measured beforehand sets how long the sleep may be, so that kills land among the first
 * few writes.
 */
#include "Tarvel/Documents/CoordinatedPageWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; it passes the test's own environment on to the
// child.
extern char **environ;

using namespace Tarvel;

namespace {

QString childProgram()
{
    // The link names the running executable, so the child is found beside it whatever the working
    // directory is.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).absolutePath() + QStringLiteral("/PageWriterCrashChild");
}

QByteArray version(char letter, int size)
{
    QByteArray bytes(size, letter);
    // Lines are 80 letters and a newline, 81 bytes in all, so the newlines stand at 80, 161, 242
    // and so on. The two versions differ in letter and length, so a mixed or shortened page equals
    // neither.
    for (int line = 80; line < size; line += 81)
        bytes[line] = '\n';
    return bytes;
}

} // namespace

// A writer killed at any moment leaves the page exactly as the old or the new version.
TEST(PageWriterCrash, KilledWriterLeavesOldOrNewVersion)
{
    const QString program = childProgram();
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    // A memory file system when there is one: killing a process tests the rename, not
    // the disk, and a slow fsync would leave few kills inside a write.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                             : QDir::tempPath();
    QTemporaryDir folder(base + QStringLiteral("/tarvel-crash-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString page = folder.filePath(QStringLiteral("page.md"));
    const QString first = folder.filePath(QStringLiteral("first.version"));
    const QString second = folder.filePath(QStringLiteral("second.version"));
    // Sizes large enough that a write takes several system calls.
    const QByteArray versions[2] = {version('a', 300'000), version('b', 170'000)};
    for (const auto &[path, bytes] : {std::pair{first, versions[0]}, std::pair{second, versions[1]}})
        ASSERT_EQ(FileSystem::writeAtomically(path, bytes), std::nullopt);

    // Kill moments spread over several writes of this file system.
    ASSERT_EQ(FileSystem::writeAtomically(page, versions[0]), std::nullopt);
    const auto measureStart = std::chrono::steady_clock::now();
    // The page holds the first version at this point, so its hash is the right one to expect and
    // the timed call is a full, successful write.
    ASSERT_EQ(CoordinatedPageWriter::writePageNow(versions[1], page, CoordinatedPageWriter::hash(versions[0]), false).kind,
              WriteResult::Kind::saved);
    const qint64 writeMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - measureStart)
                                         .count();
    // Three writes long, within limits: 500 microseconds measured give 1500, raised to 2000, while
    // 30,000 give 90,000, cut to 60,000.
    const qint64 latestKill = std::clamp<qint64>(3 * writeMicroseconds, 2'000, 60'000);

    const auto started = std::chrono::steady_clock::now();
    int rounds = 0;
    int endedAs[2] = {0, 0};
    // At least 20 rounds however slow the machine; more while time allows.
    for (; rounds < 200 && (rounds < 20 || std::chrono::steady_clock::now() - started < std::chrono::seconds(6));
         ++rounds) {
        // The child's first write expects the hash of the first version. After a round that ended
        // as the second, it would otherwise meet the wrong content and exit by itself.
        ASSERT_EQ(FileSystem::writeAtomically(page, versions[0]), std::nullopt);
        // These arrays own the text that argv points to and have to live until the child is
        // spawned.
        const QByteArray programPath = QFile::encodeName(program);
        const QByteArray pagePath = QFile::encodeName(page);
        const QByteArray firstPath = QFile::encodeName(first);
        const QByteArray secondPath = QFile::encodeName(second);
        char *argv[] = {const_cast<char *>(programPath.constData()), const_cast<char *>(pagePath.constData()),
                        const_cast<char *>(firstPath.constData()), const_cast<char *>(secondPath.constData()),
                        nullptr};
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the writing end of the pipe, which carries its ready
        // byte.
        posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, programPath.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        ASSERT_EQ(spawned, 0);
        char signal = 0;
        // Waits for the ready byte. The test has closed its own writing end, so a child that exits
        // early ends the read with 0 instead of blocking it. Inside the loop body this name hides
        // the start time, which the loop condition still uses.
        const bool started = ::read(ready[0], &signal, 1) == 1;
        ::close(ready[0]);
        if (started)
            std::this_thread::sleep_for(
                std::chrono::microseconds(QRandomGenerator::global()->bounded(qint64(0), latestKill)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Once this returns the child is gone, so nothing writes to the page while it is read
        // below.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An exit code instead of a signal means the child stopped on an error of its own, and the
        // round would prove nothing about a kill.
        ASSERT_TRUE(started && WIFSIGNALED(status)) << "the child ended by itself in round " << rounds;

        const auto read = FileSystem::readAll(page);
        ASSERT_TRUE(std::holds_alternative<QByteArray>(read)) << "round " << rounds;
        const QByteArray &bytes = std::get<QByteArray>(read);
        ASSERT_TRUE(bytes == versions[0] || bytes == versions[1])
            << "round " << rounds << ": " << bytes.size() << " bytes, neither version";
        ++endedAs[bytes == versions[0] ? 0 : 1];
    }
    EXPECT_GE(rounds, 20);
    // Both outcomes occur, so the child was killed between and during its writes.
    EXPECT_GT(endedAs[0], 0);
    // The child starts from the first version, so this count also shows that some of its writes
    // took effect before the kill.
    EXPECT_GT(endedAs[1], 0);
    std::printf("%d rounds: %d ended as the first version, %d as the second\n", rounds, endedAs[0], endedAs[1]);
}
