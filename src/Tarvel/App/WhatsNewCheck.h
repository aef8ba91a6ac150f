#pragma once

#include "Tarvel/State/AppStateLocation.h"

#include <QString>

class QSettings;

namespace Tarvel {

// The launch check of the release notes: records the running version and tells
// whether the notes for it are due.
struct WhatsNewCheck
{
    static inline const QString lastLaunchedVersionKey = QStringLiteral("lastLaunchedVersion");

    // Due when the stored version is lower than the running one (compared number by
    // number, so 1.10 follows 1.9), or when none was stored but the user already had
    // state (an update from a version that did not record itself). Stores the running
    // version ("?" when empty) either way.
    static bool recordLaunch(QSettings &defaults, const QString &runningVersion, bool hadState);

    // True when the state folder holds a session or a recent-folders file.
    static bool hadState(const AppStateLocation &location);

    // Negative, zero or positive as `a` is lower than, equal to or higher than `b`.
    static int compareVersions(const QString &a, const QString &b);
};

} // namespace Tarvel
