/*
 * Supplies the process-wide real clock: monotonic milliseconds counted from its construction on
 * the first call of system(), and wall time in UTC.
 */
#include "Platform/Clock.h"

#include <QElapsedTimer>

namespace Tarvel {

namespace {
class SystemClock final : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    qint64 monotonicMilliseconds() const override { return m_timer.elapsed(); }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

private:
    QElapsedTimer m_timer;
};
} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace Tarvel
