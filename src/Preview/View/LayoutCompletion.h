#pragma once

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"

#include <QObject>

namespace Tarvel {

class PageTextView;

// Lays the rest of a shown page out after its first viewport, in slices of 4 ms
// with 1 ms between them so that input and painting run in between. The layout
// goes from the top, so the heights above the viewport are always exact and the
// visible text does not move. A new show starts again; a view that is hidden
// pauses and goes on when shown. The slices take turns with the event loop's other
// slices (SliceTurns). Attached to its view (a child object). Main thread.
class LayoutCompletion final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 sliceMilliseconds = 4;
    static constexpr qint64 pauseMilliseconds = 1;

    explicit LayoutCompletion(PageTextView *view, Clock &clock = Clock::system(),
                              Scheduler &scheduler = Scheduler::mainThread());
    ~LayoutCompletion() override;

    static LayoutCompletion &of(PageTextView *view);

    void start();
    bool isRunning() const { return m_running; }
    // Lays out one slice now; false when the page is laid out to its end.
    bool runSlice();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schedule();

    PageTextView *m_view;
    Clock &m_clock;
    Scheduler &m_scheduler;
    ScheduledTimer m_next;
    bool m_running = false;
};

} // namespace Tarvel
