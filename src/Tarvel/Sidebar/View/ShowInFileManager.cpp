/*
 * Asks the desktop's file manager over the session bus to show a file, and opens the file's folder
 * instead when there is no bus or the reply is an error.
 */
#include "Tarvel/Sidebar/View/ShowInFileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace Tarvel {

void showInFileManager(const QString &filePath, QObject *context)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(filePath).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)} << QString();
    // The watcher is a child of context, which is also the receiver, so destroying context drops
    // the reply and the folder fallback with it. The folder is captured by value because the
    // lambda runs after this function has returned.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [folder](QDBusPendingCallWatcher *w) {
        if (QDBusPendingReply<>(*w).isError())
            QDesktopServices::openUrl(folder);
        w->deleteLater();
    });
}

} // namespace Tarvel
