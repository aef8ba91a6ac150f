/*
 * Turns a delay and a job into a one-shot run, either on a Qt timer or in a list that is stepped
 * by hand. Both kinds hand back a ScheduledTimer that shares a State with the pending run. Its
 * finished flag is set by a cancel or just before the job starts, whichever comes first, so a job
 * runs at most once. A caller must keep the handle, since dropping it cancels the run.
 */
#include "Platform/Scheduler.h"

#include "Platform/Clock.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace Tarvel {

ScheduledTimer &ScheduledTimer::operator=(ScheduledTimer &&other) noexcept
{
    if (this != &other) {
        // Without this the run held so far would stay pending with no handle left to cancel it.
        cancel();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void ScheduledTimer::cancel()
{
    if (!m_state)
        return;
    if (!m_state->finished) {
        // Set even where stop is empty, as for manual entries, which advance() and pendingCount()
        // recognise as cancelled by this flag alone.
        m_state->finished = true;
        if (m_state->stop)
            m_state->stop();
    }
    m_state.reset();
}

namespace {

class MainThreadScheduler final : public Scheduler
{
public:
    ScheduledTimer after(qint64 delayMilliseconds, std::function<void()> job) override
    {
        auto state = std::make_shared<ScheduledTimer::State>();
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, state, job = std::move(job)] {
            timer->deleteLater();
            if (state->finished)
                return;
            state->finished = true;
            state->stop = nullptr;
            job();
        });
        // A guarded pointer, because a handle can keep the state after the timer is deleted.
        state->stop = [guard = QPointer<QTimer>(timer)] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        };
        // QTimer takes an int here: a negative delay becomes 0, a longer one is cut to the largest
        // int.
        timer->start(int(std::clamp<qint64>(delayMilliseconds, 0, std::numeric_limits<int>::max())));
        return ScheduledTimer(std::move(state));
    }
};

} // namespace

Scheduler &Scheduler::mainThread()
{
    static MainThreadScheduler scheduler;
    return scheduler;
}

ScheduledTimer ManualScheduler::after(qint64 delayMilliseconds, std::function<void()> job)
{
    auto state = std::make_shared<ScheduledTimer::State>();
    m_entries.push_back({m_clock.monotonicMilliseconds() + std::max<qint64>(delayMilliseconds, 0),
                         m_nextOrder++, state, std::move(job)});
    return ScheduledTimer(std::move(state));
}

void ManualScheduler::advance(qint64 milliseconds)
{
    const qint64 target = m_clock.monotonicMilliseconds() + milliseconds;
    for (;;) {
        std::erase_if(m_entries, [](const Entry &entry) { return entry.state->finished; });
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_entries.end() || next->due > target)
            break;
        // Taken out of the list before it runs, because the job may call after() and reallocate
        // m_entries.
        Entry entry = std::move(*next);
        m_entries.erase(next);
        m_clock.advance(entry.due - m_clock.monotonicMilliseconds());
        entry.state->finished = true;
        entry.job();
    }
    // With the clock at 0 and jobs due at 30 and 50, advance(40) runs the first at 30 and ends
    // here at 40.
    m_clock.advance(target - m_clock.monotonicMilliseconds());
}

int ManualScheduler::pendingCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const Entry &entry) { return !entry.state->finished; }));
}

} // namespace Tarvel
