#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;

namespace Tarvel {

// The one running Tarvel process of a user: the first process listens on a local
// socket in the user's runtime folder; a later one hands it the folder to open and
// ends. The socket lives in a folder of our own with mode 0700, owned by the user,
// so only the same user can connect.
class InstanceChannel final : public QObject
{
    Q_OBJECT

public:
    explicit InstanceChannel(QObject *parent = nullptr);
    ~InstanceChannel() override;

    // The socket's path; nothing when no private folder could be made for it.
    static std::optional<QString> socketPath();

    // Hands the folder (an absolute path, or empty to just bring the running process
    // forward) to a running process. True when one took it within `timeout` ms.
    static bool handOver(const QString &folder, int timeoutMilliseconds = 2000);

    // Starts listening; false when another process listens already or no socket
    // could be made (the program then runs on its own).
    bool listen();
    bool isListening() const;

Q_SIGNALS:
    // A later process asked for this folder (empty: come forward).
    void folderRequested(const QString &folder);

private:
    void acceptConnection();

    QLocalServer *m_server = nullptr;
};

} // namespace Tarvel
