#include "Tarvel/App/View/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel {

namespace {

constexpr qint64 maxRequestBytes = 64 * 1024;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

// A folder that only this user can enter: created 0700, or an existing one that is a
// real folder owned by the user with no access for anyone else.
bool ensurePrivateFolder(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (::lstat(encoded.constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

} // namespace

InstanceChannel::InstanceChannel(QObject *parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

std::optional<QString> InstanceChannel::socketPath()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    const QString folder = runtime + QStringLiteral("/tarvel-") + QString::number(::geteuid());
    if (!ensurePrivateFolder(folder))
        return std::nullopt;
    return folder + QStringLiteral("/instance");
}

bool InstanceChannel::handOver(const QString &folder, int timeoutMilliseconds)
{
    const std::optional<QString> path = socketPath();
    if (!path)
        return false;
    QLocalSocket socket;
    socket.connectToServer(*path);
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    // As an encoded URL, so that no byte of the path can end the line early.
    socket.write((folder.isEmpty() ? QByteArray() : QUrl::fromLocalFile(folder).toEncoded()) + '\n');
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return false;
    QByteArray answer;
    while (answer.size() < acknowledgement.size() && socket.waitForReadyRead(timeoutMilliseconds))
        answer += socket.readAll();
    return answer.startsWith(acknowledgement);
}

bool InstanceChannel::listen()
{
    const std::optional<QString> path = socketPath();
    if (!path)
        return false;
    m_server = new QLocalServer(this);
    // No socket options: with them Qt binds elsewhere and renames over the path,
    // which would silently take the place of a running listener. The folder's
    // mode already keeps other users out.
    if (!m_server->listen(*path)) {
        // A socket file left by a process that is gone: nobody answers on it.
        QLocalSocket probe;
        probe.connectToServer(*path);
        if (probe.waitForConnected(500)) {
            delete std::exchange(m_server, nullptr);
            return false;
        }
        QLocalServer::removeServer(*path);
        if (!m_server->listen(*path)) {
            delete std::exchange(m_server, nullptr);
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnection);
    return true;
}

bool InstanceChannel::isListening() const
{
    return m_server && m_server->isListening();
}

void InstanceChannel::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only the same user may hand a folder over.
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0
            || peer.uid != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > maxRequestBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine().chopped(1);
            const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
            const QString folder = url.isLocalFile() ? url.toLocalFile() : QString();
            socket->write(acknowledgement);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT folderRequested(folder);
        });
    }
}

} // namespace Tarvel
