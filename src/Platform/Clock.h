#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>

namespace Tarvel {

// Time source that timers and timestamps read, so tests can advance time instead
// of sleeping. Monotonic time is in milliseconds since an arbitrary origin.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 monotonicMilliseconds() const = 0;
    virtual QDateTime now() const = 0;

    static Clock &system();
};

// A clock that stands still until a test moves it.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC))
        : m_start(std::move(start))
    {
    }
    qint64 monotonicMilliseconds() const override { return m_elapsed; }
    QDateTime now() const override { return m_start.addMSecs(m_elapsed); }
    void advance(qint64 milliseconds) { m_elapsed += milliseconds; }

private:
    QDateTime m_start;
    qint64 m_elapsed = 0;
};

} // namespace Tarvel
