/*
 * Runs the throttle: an active timer swallows further changes, and a read of none sends no report.
 */
#include "Preview/Host/PageJumps.h"

namespace Tarvel {

void ScrollReports::changed()
{
    if (m_pending.isActive())
        return;
    m_pending = m_scheduler.after(delayMilliseconds, [this] {
        if (!m_read || !m_report)
            return;
        if (const std::optional<qsizetype> offset = m_read())
            m_report(*offset);
    });
}

} // namespace Tarvel
