/*
 * Turns pointer moves into hook calls through a single timer shared by opening and closing, so the
 * latest change wins. The show hooks do not mark a card as open: the owner must report that
 * through cardOpened() and cardClosed(), because close checks start only while a card is known.
 */
#include "Preview/Links/LinkHoverTracking.h"

namespace Tarvel {

LinkHoverTracking::LinkHoverTracking(Scheduler &scheduler, Hooks hooks)
    : m_scheduler(scheduler), m_hooks(std::move(hooks))
{
}

void LinkHoverTracking::setHovered(std::optional<CharacterRange> range)
{
    if (range == m_hovered)
        return;
    m_hovered = range;
    m_task.cancel();
    if (!range) {
        if (m_card)
            startCloseCheck(false);
        return;
    }
    // The pointer came back to the link whose card is open; cancelling the close check above is
    // enough to keep it.
    if (m_card == range)
        return;
    m_task = m_scheduler.after(hoverDelay, [this, range = *range] {
        if (m_hooks.showPageCard)
            m_hooks.showPageCard(range);
    });
}

void LinkHoverTracking::hoverLink(const std::optional<RenderLink> &link, const QString &text, const QRect &rect)
{
    if (link == m_hoveredCellLink)
        return;
    m_hoveredCellLink = link;
    m_hovered.reset();
    m_task.cancel();
    if (!link) {
        if (m_card)
            startCloseCheck(true);
        return;
    }
    m_task = m_scheduler.after(hoverDelay, [this, link = *link, text, rect] {
        if (m_hooks.showCellCard)
            m_hooks.showCellCard(link, text, rect);
    });
}

void LinkHoverTracking::startCloseCheck(bool forCell)
{
    m_task = m_scheduler.after(closeDelay, [this, forCell] {
        // Judged when the delay ends. The cell link counts only after leaving a cell, since
        // setHovered() never clears it.
        const bool offLinks = !m_hovered && (!forCell || !m_hoveredCellLink);
        if (offLinks && m_hooks.closeUnlessPointerInCard)
            m_hooks.closeUnlessPointerInCard();
    });
}

void LinkHoverTracking::cardOpened(CharacterRange range)
{
    m_card = range;
}

void LinkHoverTracking::cardClosed()
{
    m_task.cancel();
    m_card.reset();
}

} // namespace Tarvel
