#pragma once

#include "Tarvel/State/AppSettings.h"
#include "Tarvel/State/SessionFile.h"
#include "Workspace/RecentFolders.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace Tarvel {

// The documentation windows to restore at launch, worked out once from the last
// session: the windows whose folder still resolves among the recent folders, in
// session order, none when the user starts on the welcome window.
struct LaunchPlan
{
    QList<WindowState> windows;
    // By window id; the first window of an id wins.
    QHash<QUuid, WindowState> restoredStates;
    QHash<QUuid, QString> restoredFrames;
    // Window ids by ascending tab group, each group by ascending tab index (ties keep
    // plan order); groups of one included.
    QList<QList<QUuid>> restoredGroups;

    static LaunchPlan make(const QList<WindowState> &session, const RecentFolders &recent,
                           AppSettings::Startup startup);
};

} // namespace Tarvel
