#pragma once

#include "Tarvel/Window/WindowFocusValues.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QWindow;
class QWidget;

namespace Tarvel {

// Keeps the focused values pointed at the active documentation window: follows
// QGuiApplication::focusWindowChanged and publishes the source registered for that
// window, or nothing for any other window (welcome, settings, table windows) and
// while no window is active. Main thread only.
class FocusTracker final : public QObject
{
    Q_OBJECT

public:
    explicit FocusTracker(QObject *parent = nullptr);
    ~FocusTracker() override;

    // A documentation window's top-level widget and its publisher; both may go away
    // at any time.
    void registerWindow(QWidget *window, WindowFocusSource *source);

    FocusedValues &values() { return m_values; }
    // Re-evaluates for the window that now has the focus.
    void focusWindowChanged(QWindow *window);

private:
    struct Registration
    {
        QPointer<QWidget> window;
        QPointer<WindowFocusSource> source;
    };

    QList<Registration> m_windows;
    FocusedValues m_values;
};

} // namespace Tarvel
