#pragma once

#include "Platform/Scheduler.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Render/RenderLink.h"

#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace Tarvel {

// The timing of the link hover card of one page view: which link the pointer rests
// on, when its card opens (hoverDelay after the pointer came to the link) and when it
// closes (closeDelay after the pointer left the links, unless the pointer is inside
// the card then). One timed step is pending at a time; a new one cancels it. Page
// links are character ranges of the page text; links inside table cells come with
// their shown text and rectangle in the page view. Main thread only.
class LinkHoverTracking
{
public:
    using CharacterRange = PageEditing::CharacterRange;

    static constexpr qint64 hoverDelay = 500;
    static constexpr qint64 closeDelay = 300;

    struct Hooks
    {
        // The delay ended on a page link or a table-cell link: its card opens.
        std::function<void(CharacterRange range)> showPageCard;
        std::function<void(const RenderLink &link, const QString &text, const QRect &rect)> showCellCard;
        // The pointer stayed off the links: the card closes unless the pointer is inside it.
        std::function<void()> closeUnlessPointerInCard;
    };

    LinkHoverTracking(Scheduler &scheduler, Hooks hooks);

    // The page link under the pointer, or none.
    void setHovered(std::optional<CharacterRange> range);
    // The table-cell link under the pointer, or none; clears the hovered page link.
    void hoverLink(const std::optional<RenderLink> &link, const QString &text, const QRect &rect);

    // The card opened for this page link range ({-1, 0} for a table-cell link).
    void cardOpened(CharacterRange range);
    // The card closed: the pending step is cancelled; the hovered links stay.
    void cardClosed();

    bool cardShown() const { return m_card.has_value(); }
    const std::optional<CharacterRange> &hovered() const { return m_hovered; }
    const std::optional<RenderLink> &hoveredCellLink() const { return m_hoveredCellLink; }
    bool isPending() const { return m_task.isActive(); }

private:
    void startCloseCheck(bool forCell);

    Scheduler &m_scheduler;
    Hooks m_hooks;
    std::optional<CharacterRange> m_hovered;
    std::optional<RenderLink> m_hoveredCellLink;
    std::optional<CharacterRange> m_card;
    ScheduledTimer m_task;
};

} // namespace Tarvel
