/*
 * Compares the version stored by an earlier launch with the running one to decide whether release
 * notes are due.
 */
#include "Tarvel/App/WhatsNewCheck.h"

#include <QFileInfo>
#include <QSettings>
#include <QVersionNumber>

namespace Tarvel {

bool WhatsNewCheck::recordLaunch(QSettings &defaults, const QString &runningVersion, bool hadState)
{
    const QString running = runningVersion.isEmpty() ? QStringLiteral("?") : runningVersion;
    const QVariant stored = defaults.value(lastLaunchedVersionKey);
    // The old value has to be read before this line overwrites it.
    defaults.setValue(lastLaunchedVersionKey, running);
    if (stored.typeId() == QMetaType::QString)
        return compareVersions(stored.toString(), running) < 0;
    return hadState;
}

bool WhatsNewCheck::hadState(const AppStateLocation &location)
{
    return QFileInfo::exists(location.filePath(AppStateLocation::sessionFileName))
           || QFileInfo::exists(location.filePath(AppStateLocation::recentFoldersFileName));
}

// Text after the numbers is ignored, and "?" parses to no numbers, which ranks below 1.0.
int WhatsNewCheck::compareVersions(const QString &a, const QString &b)
{
    return QVersionNumber::compare(QVersionNumber::fromString(a), QVersionNumber::fromString(b));
}

} // namespace Tarvel
