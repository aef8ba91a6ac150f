#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace Tarvel {

class ManualClock;

// Handle of one scheduled run. Cancelling, or destroying the handle, keeps the job
// from running; a handle that has fired or was cancelled is inactive.
class ScheduledTimer
{
public:
    struct State
    {
        bool finished = false;
        std::function<void()> stop;
    };

    ScheduledTimer() = default;
    explicit ScheduledTimer(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ScheduledTimer(ScheduledTimer &&other) noexcept = default;
    ScheduledTimer &operator=(ScheduledTimer &&other) noexcept;
    ScheduledTimer(const ScheduledTimer &) = delete;
    ScheduledTimer &operator=(const ScheduledTimer &) = delete;
    ~ScheduledTimer() { cancel(); }

    void cancel();
    bool isActive() const { return m_state && !m_state->finished; }

private:
    std::shared_ptr<State> m_state;
};

// Runs jobs once after a delay on the scheduler's thread, so that timers can be
// driven by a test instead of waiting. Delays are in milliseconds, monotonic.
class Scheduler
{
public:
    virtual ~Scheduler() = default;
    virtual ScheduledTimer after(qint64 delayMilliseconds, std::function<void()> job) = 0;

    // Precise single-shot timers on the thread that calls after() (the main thread).
    static Scheduler &mainThread();
};

// Fires its jobs only when a test advances it, moving its clock to each job's due
// time before running it. Jobs due at the same time run in the order scheduled.
class ManualScheduler final : public Scheduler
{
public:
    explicit ManualScheduler(ManualClock &clock) : m_clock(clock) {}
    ScheduledTimer after(qint64 delayMilliseconds, std::function<void()> job) override;

    // Moves time forward, running every job that falls due on the way, including
    // jobs that those jobs schedule.
    void advance(qint64 milliseconds);
    int pendingCount() const;

private:
    struct Entry
    {
        qint64 due = 0;
        quint64 order = 0;
        std::shared_ptr<ScheduledTimer::State> state;
        std::function<void()> job;
    };

    ManualClock &m_clock;
    std::vector<Entry> m_entries;
    quint64 m_nextOrder = 0;
};

} // namespace Tarvel
