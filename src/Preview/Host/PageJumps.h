#pragma once

#include "Platform/Scheduler.h"

#include <QString>

#include <functional>
#include <optional>

namespace Tarvel {

// A one-shot scroll request of the page area: to a heading anchor when the page has
// it, else to the run at or before a source offset (UTF-8 bytes); the block at the
// offset flashes afterwards when asked.
struct PageJump
{
    qint64 id = 0;
    std::optional<QString> anchor;
    qsizetype sourceOffset = 0;
    bool flashes = false;

    friend bool operator==(const PageJump &, const PageJump &) = default;
};

// Decides, at each configuration of a rendered page, whether a jump is carried out:
// each id once per host, and only once the requested page's text is shown.
class JumpGate
{
public:
    enum class Decision {
        none,   // no jump: the pending anchor may still be scrolled to
        wait,   // the page is not matched yet: neither the jump nor the anchor runs
        ignore, // this id was taken already
        take    // carry it out now
    };

    // matched: a text is present and the shown page's key is the requested one.
    Decision decide(const std::optional<PageJump> &jump, bool matched)
    {
        if (!jump)
            return Decision::none;
        if (!matched)
            return Decision::wait;
        if (m_handled == jump->id)
            return Decision::ignore;
        m_handled = jump->id;
        return Decision::take;
    }
    std::optional<qint64> handled() const { return m_handled; }

private:
    std::optional<qint64> m_handled;
};

// Throttles scroll reports: the first change of a burst schedules one report 0.1 s
// later, which reads the position when it runs; changes in between add nothing.
class ScrollReports
{
public:
    static constexpr qint64 delayMilliseconds = 100;

    explicit ScrollReports(Scheduler &scheduler) : m_scheduler(scheduler) {}

    // read: the source offset at the top now, or none; report: where it goes.
    void setRead(std::function<std::optional<qsizetype>()> read) { m_read = std::move(read); }
    void setReport(std::function<void(qsizetype)> report) { m_report = std::move(report); }

    void changed();
    bool pending() const { return m_pending.isActive(); }
    void cancel() { m_pending.cancel(); }

private:
    Scheduler &m_scheduler;
    ScheduledTimer m_pending;
    std::function<std::optional<qsizetype>()> m_read;
    std::function<void(qsizetype)> m_report;
};

} // namespace Tarvel
