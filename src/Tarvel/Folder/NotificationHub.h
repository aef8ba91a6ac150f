#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace Tarvel {

// The process-wide notification centre of the application model: notifications
// are signals, posted with no sender object. Use from the main thread.
class NotificationHub final : public QObject
{
    Q_OBJECT

public:
    static inline const QString documentationFilesMayHaveChangedName =
        QStringLiteral("TarvelDocumentationFilesMayHaveChanged");
    static inline const QString pagesMovedOutsideName = QStringLiteral("TarvelPagesMovedOutside");
    // User-information keys of pagesMovedOutside.
    static inline const QString folderKey = QStringLiteral("folder"); // QUuid of the DocumentationID
    static inline const QString movesKey = QStringLiteral("moves");   // QVariantMap old page id -> new page id

    static NotificationHub &instance();

    void postDocumentationFilesMayHaveChanged() { Q_EMIT documentationFilesMayHaveChanged(); }
    void postPagesMovedOutside(const QVariantMap &userInfo) { Q_EMIT pagesMovedOutside(userInfo); }
    // Posted by the application when it becomes the active application.
    void postApplicationBecameActive() { Q_EMIT applicationBecameActive(); }

Q_SIGNALS:
    void documentationFilesMayHaveChanged();
    void pagesMovedOutside(const QVariantMap &userInfo);
    void applicationBecameActive();

private:
    NotificationHub() = default;
};

} // namespace Tarvel
