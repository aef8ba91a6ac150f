/*
 * Finds the source registered for the focused window and makes it the active one in m_values. Qt's
 * focus signal and registerWindow both lead to focusWindowChanged.
 */
#include "Tarvel/Window/View/FocusTracker.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace Tarvel {

FocusTracker::FocusTracker(QObject *parent) : QObject(parent)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FocusTracker::focusWindowChanged);
}

FocusTracker::~FocusTracker() = default;

void FocusTracker::registerWindow(QWidget *window, WindowFocusSource *source)
{
    m_windows.append({window, source});
    // A window that already has the focus sends no further signal, so it is evaluated here.
    if (window && window->windowHandle() && window->windowHandle() == QGuiApplication::focusWindow())
        focusWindowChanged(window->windowHandle());
}

void FocusTracker::focusWindowChanged(QWindow *focusWindow)
{
    // Dead entries go first because the loop below dereferences entry.window without a check.
    m_windows.removeIf([](const Registration &entry) { return !entry.window || !entry.source; });
    WindowFocusSource *active = nullptr;
    // A sheet or palette window of a documentation window keeps that window's values.
    for (QWindow *candidate = focusWindow; candidate && !active; candidate = candidate->transientParent()) {
        for (const Registration &entry : std::as_const(m_windows)) {
            if (entry.window->windowHandle() == candidate) {
                active = entry.source;
                break;
            }
        }
    }
    // Null when no window in the chain is registered, which empties the published values.
    m_values.setActiveSource(active);
}

} // namespace Tarvel
