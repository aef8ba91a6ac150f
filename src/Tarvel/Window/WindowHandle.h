#pragma once

#include "Platform/Scheduler.h"

#include <QObject>
#include <QSizeF>

#include <memory>

namespace Tarvel {

// The hosting window as the handle sees it: its content minimum size. A host calls
// WindowHandle::minimumDidChange after every change of that size, its own requests
// and the handle's assignments alike.
class MinimumSizeWindow
{
public:
    virtual ~MinimumSizeWindow() = default;
    virtual QSizeF contentMinSize() const = 0;
    virtual void setContentMinSize(const QSizeF &size) = 0;
};

// One per documentation window: holds the hosting window weakly and keeps its content
// minimum at least the window's floor, except during a short suspension while the
// sidebar opens or closes. Sizes in points. Main thread only.
class WindowHandle final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 sidebarToggleSuspension = 450;

    // `scheduler` runs the end of suspensions; it must outlive the handle.
    explicit WindowHandle(Scheduler &scheduler = Scheduler::mainThread(), QObject *parent = nullptr);
    ~WindowHandle() override;

    // Binds the hosting window (again) with the floor 900 × 600.
    void bind(std::weak_ptr<MinimumSizeWindow> window);
    void minimumDidChange();
    // Lifts the floor for the delay; overlapping suspensions merge and only the newest
    // one restores the floor.
    void suspendMinimumSize(qint64 delayMilliseconds);
    // Before the sidebar's collapsed state changes.
    void sidebarWillToggle() { suspendMinimumSize(sidebarToggleSuspension); }

    QSizeF minimum() const { return m_minimum; }
    QSizeF requestedMinimum() const { return m_requestedMinimum; }
    qint64 suspension() const { return m_suspension; }
    QSizeF effectiveMinimum() const;

private:
    void restoreMinimum(qint64 token);
    void applyEffectiveMinimum(MinimumSizeWindow &window);

    Scheduler &m_scheduler;
    std::weak_ptr<MinimumSizeWindow> m_window;
    QSizeF m_minimum{0, 0};
    QSizeF m_requestedMinimum{0, 0};
    qint64 m_suspension = 0;
    ScheduledTimer m_restore;
};

} // namespace Tarvel
