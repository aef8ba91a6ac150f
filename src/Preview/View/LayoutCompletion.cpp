/*
 * Finishes a page's layout through a timer that is set again after each slice: start marks the
 * work as running, schedule sets the timer, and its callback runs a slice if it has the turn.
 * m_running means that blocks are left, not that a timer is set, so a hidden view can drop the
 * timer and keep the flag. Show and hide events both lead to schedule, which looks at the
 * visibility itself.
 */
#include "Preview/View/LayoutCompletion.h"

#include "Platform/SliceTurns.h"
#include "Preview/View/PageLayout.h"
#include "Preview/View/PageTextView.h"

#include <QEvent>
#include <QTextDocument>

namespace Tarvel {

LayoutCompletion::LayoutCompletion(PageTextView *view, Clock &clock, Scheduler &scheduler)
    : QObject(view), m_view(view), m_clock(clock), m_scheduler(scheduler)
{
    view->installEventFilter(this);
    connect(view, &PageTextView::textShown, this, &LayoutCompletion::start);
    // Text written past the laid-out part (the rest of a page written in slices) is
    // laid out in slices too.
    connect(view->document(), &QTextDocument::contentsChange, this, [this] {
        // Slices already under way ask the layout for its next block each time, so they need no
        // new start.
        if (m_running)
            return;
        const auto *layout = qobject_cast<PageLayout *>(m_view->document()->documentLayout());
        if (layout && layout->laidOutBlocks() < m_view->document()->blockCount())
            start();
    });
}

LayoutCompletion::~LayoutCompletion()
{
    SliceTurns::mainThread().leave(this);
}

LayoutCompletion &LayoutCompletion::of(PageTextView *view)
{
    if (auto *found = view->findChild<LayoutCompletion *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new LayoutCompletion(view);
}

void LayoutCompletion::start()
{
    m_running = true;
    schedule();
}

void LayoutCompletion::schedule()
{
    if (!m_running || !m_view->isVisible()) {
        m_next.cancel();
        SliceTurns::mainThread().leave(this);
        return;
    }
    m_next = m_scheduler.after(pauseMilliseconds, [this] {
        SliceTurns &turns = SliceTurns::mainThread();
        // Without the turn nothing is laid out; it asks again after another pause.
        if (!turns.mayRun(this)) {
            schedule();
            return;
        }
        const bool more = runSlice();
        turns.ran(this);
        if (more)
            schedule();
        else
            turns.leave(this);
    });
}

bool LayoutCompletion::runSlice()
{
    if (!m_running)
        return false;
    auto *layout = qobject_cast<PageLayout *>(m_view->document()->documentLayout());
    const qint64 deadline = m_clock.monotonicMilliseconds() + sliceMilliseconds;
    // At least one block per slice, from where the layout has reached.
    bool more = layout && layout->layOutNextBlock();
    // The time is checked only between blocks, so one long block can overrun the slice.
    while (more && m_clock.monotonicMilliseconds() < deadline)
        more = layout->layOutNextBlock();
    m_running = more;
    return more;
}

bool LayoutCompletion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        schedule();
    // The event is only observed; the view still handles it.
    return false;
}

} // namespace Tarvel
