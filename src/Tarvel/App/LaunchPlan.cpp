/*
 * Filters the last session down to the windows whose folder is available, then derives the lookups
 * by window id and the tab groups from what is left. The welcome startup returns the empty plan
 * before any folder is resolved. The later steps read only the filtered windows, so the filter
 * must run first.
 */
#include "Tarvel/App/LaunchPlan.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace Tarvel {

LaunchPlan LaunchPlan::make(const QList<WindowState> &session, const RecentFolders &recent,
                            AppSettings::Startup startup)
{
    LaunchPlan plan;
    if (startup == AppSettings::Startup::welcome)
        return plan;

    QSet<QUuid> available;
    QSet<QUuid> checked;
    // Several windows can share a folder; checked also remembers folders that failed, so each is
    // resolved once.
    for (const WindowState &window : session) {
        const QUuid folder = window.route.folder.rawValue;
        if (checked.contains(folder))
            continue;
        checked.insert(folder);
        if (recent.resolve(folder).kind == RecentFolders::Resolution::Kind::available)
            available.insert(folder);
    }

    for (const WindowState &window : session) {
        if (available.contains(window.route.folder.rawValue))
            plan.windows.append(window);
    }

    // The groups point into plan.windows, which must not change until the ids are collected. The
    // map's key order gives the ascending tab groups.
    std::map<qint64, QList<const WindowState *>> groups;
    for (const WindowState &window : plan.windows) {
        const QUuid id = window.route.id;
        if (!plan.restoredStates.contains(id))
            plan.restoredStates.insert(id, window);
        if (window.frame && !plan.restoredFrames.contains(id))
            plan.restoredFrames.insert(id, *window.frame);
        groups[window.tabGroup].append(&window);
    }
    for (auto &[group, members] : groups) {
        std::stable_sort(members.begin(), members.end(),
                         [](const WindowState *a, const WindowState *b) { return a->tabIndex < b->tabIndex; });
        QList<QUuid> ids;
        for (const WindowState *window : members)
            ids.append(window->route.id);
        plan.restoredGroups.append(ids);
    }
    return plan;
}

} // namespace Tarvel
