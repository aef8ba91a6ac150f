/*
 * Decides from a nanosecond clock which of several owners may run a slice now. An owner asks
 * mayRun() before a slice and reports ran() after it; owners are only compared by address, so one
 * that goes away must call leave() first.
 */
#include "Platform/SliceTurns.h"

#include <QElapsedTimer>

namespace Tarvel {

namespace {

constexpr qint64 million = 1'000'000;

} // namespace

SliceTurns::SliceTurns(std::function<qint64()> nanoseconds) : m_nanoseconds(std::move(nanoseconds)) {}

bool SliceTurns::mayRun(const void *who)
{
    const qint64 now = m_nanoseconds();
    if (m_owed && now - m_owedSince >= owedMilliseconds * million)
        m_owed = nullptr;
    if (m_owed && m_owed != who)
        return false;
    // Another's slice just ended: this turn of the loop was its.
    if (m_last && m_last != who && now - m_lastEnd < pauseMilliseconds * million) {
        // The first one refused keeps the claim: with B and C waiting behind A, C is refused until
        // B runs, leaves or 50 ms pass.
        if (!m_owed) {
            m_owed = who;
            m_owedSince = now;
        }
        return false;
    }
    return true;
}

void SliceTurns::ran(const void *who)
{
    m_last = who;
    m_lastEnd = m_nanoseconds();
    if (m_owed == who)
        m_owed = nullptr;
}

void SliceTurns::leave(const void *who)
{
    if (m_owed == who)
        m_owed = nullptr;
    if (m_last == who)
        m_last = nullptr;
}

SliceTurns &SliceTurns::mainThread()
{
    static SliceTurns turns([] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.nsecsElapsed();
    });
    return turns;
}

} // namespace Tarvel
