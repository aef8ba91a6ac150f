#pragma once

#include "Tarvel/State/AppStateLocation.h"
#include "Tarvel/State/WindowRoute.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

namespace Tarvel {

// One documentation window's restorable state. Numbers compare exactly.
struct WindowState
{
    WindowRoute route;
    bool isSideBySide = false;
    double splitFraction = 0.5;
    bool sidebarVisible = true;
    std::optional<double> sidebarWidth; // points; absent when never measured
    QStringList expanded;               // expanded sidebar section paths, ascending
    std::optional<bool> starredCollapsed; // written only when true; absent = not collapsed
    bool pageInfoShown = false;
    std::optional<QString> frame;       // rectText form; absent when none was recorded
    qint64 tabGroup = 0;
    qint64 tabIndex = 0;
    // UTF-8 byte offset of the page's source at the top of the view; absent when unknown.
    std::optional<qint64> topSourceOffset;

    friend bool operator==(const WindowState &, const WindowState &) = default;
};

// "session.json": the windows of the last session, ordered by tab group, then index.
struct SessionFile
{
    static constexpr qint64 currentVersion = 2;

    qint64 version = currentVersion;
    QList<WindowState> windows;

    friend bool operator==(const SessionFile &, const SessionFile &) = default;

    // Pretty-printed with sorted keys; absent optionals left out. Nothing when a
    // number is not finite.
    static std::optional<QByteArray> jsonData(qint64 version, const QList<WindowState> &windows);

    // Never fails and always gives version 2: a current file as it is; an older file
    // (a bare array of folder identities) as one fresh window per folder; anything
    // else that cannot be read, with one bad window included, as no windows.
    static SessionFile load(const QByteArray &bytes);

    // The file in the state folder; a missing or unreadable file gives no windows.
    static SessionFile read(const AppStateLocation &location);

    // Encodes version 2 and replaces the file atomically; when encoding fails the
    // old file stays as it is.
    static StateWriteResult write(const AppStateLocation &location, const QList<WindowState> &windows);
};

} // namespace Tarvel
