/*
 * Checks over real local sockets that one running program takes over the folders of later
 * launches. The tests make a ProgramHome first, because the socket path lies under
 * XDG_RUNTIME_DIR; an InstanceChannel then listens there, and a QSignalSpy on folderRequested
 * shows what arrived. The sender is either the program itself as a child process or handOver on a
 * second thread, while the listening thread keeps its event loop turning through waitForCondition.
 */
#include "App/View/ViewTestSupport.h"

#include "Tarvel/App/View/InstanceChannel.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Tarvel {
namespace {

using namespace Testing;

TEST(InstanceChannelTest, ASecondProcessHandsItsFolderOverAndEnds)
{
    ProgramHome home;
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen());
    QSignalSpy requests(&channel, &InstanceChannel::folderRequested);

    // A name with a line break and non-ASCII letters arrives whole.
    const QString folder = home.path(QStringLiteral("Руководство\nдва"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(TARVEL_PROGRAM), {folder});
    // Polled instead of blocking in waitForFinished: the listener lives in this thread, so its
    // events have to be processed while the child is still running.
    ASSERT_TRUE(waitForCondition([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitForCondition([&] { return requests.count() == 1; }));
    EXPECT_EQ(requests.first().first().toString(), folder);

    // A second listener in the same home is refused while the first one runs.
    InstanceChannel other;
    EXPECT_FALSE(other.listen());
}

TEST(InstanceChannelTest, ASocketLeftByAProcessThatIsGoneIsReplaced)
{
    ProgramHome home;
    // A crashed process leaves its socket file behind, with nobody listening on it.
    const std::optional<QString> path = InstanceChannel::socketPath();
    ASSERT_TRUE(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(*path);
    // Strictly less leaves one byte for the closing zero, which is already there because address
    // starts zeroed.
    ASSERT_LT(size_t(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // bind creates the socket file and close does not unlink it, so the path stays taken; a plain
    // bind to it would fail with EADDRINUSE.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(*path));
    InstanceChannel next;
    EXPECT_TRUE(next.listen());
    QSignalSpy requests(&next, &InstanceChannel::folderRequested);
    bool handedOver = false;
    // Runs on its own thread so that this one stays free to process the listener's events. The
    // flag is read after join, which orders the thread's write before the read.
    std::thread client([&] { handedOver = InstanceChannel::handOver(QString(), 3000); });
    ASSERT_TRUE(waitForCondition([&] { return requests.count() == 1; }));
    client.join();
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(requests.first().first().toString(), QString());
}

TEST(InstanceChannelTest, TheSocketFolderMustBePrivateToTheUser)
{
    ProgramHome home;
    const QString folder = home.runtime() + QStringLiteral("/tarvel-") + QString::number(::geteuid());
    ASSERT_TRUE(QDir().mkpath(folder));
    // chmod is not filtered by the umask, so the folder really is open to everyone here, whatever
    // mode mkpath gave it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    EXPECT_FALSE(InstanceChannel::socketPath());
    InstanceChannel channel;
    EXPECT_FALSE(channel.listen());

    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    EXPECT_EQ(InstanceChannel::socketPath(), folder + QStringLiteral("/instance"));
}

} // namespace
} // namespace Tarvel
