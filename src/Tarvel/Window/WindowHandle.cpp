/*
 * Keeps a hosting window's content minimum at the larger of two sizes: the floor set in bind and
 * the minimum the host asked for itself. Changes made by the host arrive through minimumDidChange,
 * which records them and applies the floor again. A non-zero m_suspension means the floor is
 * lifted, until a timer puts it back through restoreMinimum.
 */
#include "Tarvel/Window/WindowHandle.h"

#include <QPointer>

#include <algorithm>

namespace Tarvel {

WindowHandle::WindowHandle(Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

WindowHandle::~WindowHandle() = default;

// Takes the maximum for each axis on its own: a request of 1000 × 500 against the floor of 900 ×
// 600 gives 1000 × 600.
QSizeF WindowHandle::effectiveMinimum() const
{
    return {std::max(m_requestedMinimum.width(), m_minimum.width()),
            std::max(m_requestedMinimum.height(), m_minimum.height())};
}

void WindowHandle::applyEffectiveMinimum(MinimumSizeWindow &window)
{
    if (window.contentMinSize() != effectiveMinimum())
        window.setContentMinSize(effectiveMinimum());
}

void WindowHandle::bind(std::weak_ptr<MinimumSizeWindow> window)
{
    m_window = std::move(window);
    const std::shared_ptr<MinimumSizeWindow> host = m_window.lock();
    if (!host)
        return;
    m_minimum = QSizeF(900, 600);
    m_requestedMinimum = host->contentMinSize();
    if (m_suspension == 0)
        applyEffectiveMinimum(*host);
}

void WindowHandle::minimumDidChange()
{
    const std::shared_ptr<MinimumSizeWindow> host = m_window.lock();
    if (!host)
        return;
    const QSizeF current = host->contentMinSize();
    // The echo of the handle's own assignment.
    if (current == effectiveMinimum())
        return;
    m_requestedMinimum = current;
    if (m_suspension == 0)
        applyEffectiveMinimum(*host);
}

void WindowHandle::suspendMinimumSize(qint64 delayMilliseconds)
{
    const std::shared_ptr<MinimumSizeWindow> host = m_window.lock();
    if (!host)
        return;
    // Raised before the assignment below, so that the minimumDidChange it causes sees a running
    // suspension and does not put the floor straight back.
    const qint64 token = ++m_suspension;
    host->setContentMinSize(m_requestedMinimum);
    QPointer<WindowHandle> self(this);
    // Keeping only the newest timer is safe: an older one would find a newer token anyway.
    m_restore = m_scheduler.after(delayMilliseconds, [self, token] {
        if (self)
            self->restoreMinimum(token);
    });
}

void WindowHandle::restoreMinimum(qint64 token)
{
    if (m_suspension != token)
        return;
    const std::shared_ptr<MinimumSizeWindow> host = m_window.lock();
    if (!host)
        return;
    m_suspension = 0;
    applyEffectiveMinimum(*host);
}

} // namespace Tarvel
