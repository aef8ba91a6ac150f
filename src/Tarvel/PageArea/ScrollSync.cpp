/*
 * Aligns one pane to the other by asking the leading pane for the anchor at its visible top and
 * scrolling the follower to it. Attaching a pane leads from the source; a scroll notice leads from
 * the pane that moved, unless it echoes an alignment. Both directions measure against the
 * preview's anchor offsets.
 */
#include "Tarvel/PageArea/ScrollSync.h"

#include <cmath>

namespace Tarvel {

namespace {

int slot(ScrollSync::Pane pane) { return pane == ScrollSync::Pane::Source ? 0 : 1; }

} // namespace

bool ScrollSync::attachSource(const std::shared_ptr<ScrollSyncPane> &pane)
{
    // A pane that has gone locks to null, so attaching null then also returns false.
    if (m_source.lock() == pane)
        return false;
    m_source = pane;
    // The recorded top belongs to the previous pane; kept, it could swallow a scroll of the new
    // one.
    m_placed[slot(Pane::Source)].reset();
    syncPreviewToSource();
    return true;
}

bool ScrollSync::attachPreview(const std::shared_ptr<ScrollSyncPane> &pane)
{
    if (m_preview.lock() == pane)
        return false;
    m_preview = pane;
    m_placed[slot(Pane::Preview)].reset();
    syncPreviewToSource();
    return true;
}

std::shared_ptr<ScrollSyncPane> ScrollSync::pane(Pane which) const
{
    return which == Pane::Source ? m_source.lock() : m_preview.lock();
}

std::optional<double> ScrollSync::placed(Pane pane) const { return m_placed[slot(pane)]; }

void ScrollSync::paneDidScroll(Pane which)
{
    // Drops notices raised inside scrollToAnchor; an empty m_moving equals neither pane.
    if (!m_enabled || m_moving == which)
        return;
    std::optional<double> &placedTop = m_placed[slot(which)];
    if (placedTop) {
        const std::shared_ptr<ScrollSyncPane> moved = pane(which);
        const std::optional<double> top = moved ? moved->scrollTop() : std::nullopt;
        // With 120 recorded, a notice at 120.4 is ignored, while 120.5 counts as a scroll and
        // moves the other pane.
        if (top && std::abs(*top - *placedTop) < deadBand)
            return; // a late notice of the synchronisation's own move
    }
    placedTop.reset();
    if (which == Pane::Preview)
        syncSourceToPreview();
    else
        syncPreviewToSource();
}

void ScrollSync::move(Pane which, const std::shared_ptr<ScrollSyncPane> &target, const ScrollAnchor &anchor,
                      const QList<qsizetype> &anchors)
{
    m_moving = which;
    target->scrollToAnchor(anchor, anchors);
    m_moving.reset();
    // Read back from the pane, not derived from the anchor, so later notices are compared with
    // where it really stopped.
    m_placed[slot(which)] = target->scrollTop();
}

void ScrollSync::syncPreviewToSource()
{
    const std::shared_ptr<ScrollSyncPane> source = m_source.lock();
    const std::shared_ptr<ScrollSyncPane> preview = m_preview.lock();
    if (!m_enabled || !source || !preview)
        return;
    const QList<qsizetype> anchors = preview->anchorOffsets();
    if (anchors.isEmpty())
        return;
    const std::optional<ScrollAnchor> anchor = source->visibleTopAnchor(anchors);
    if (!anchor)
        return;
    move(Pane::Preview, preview, *anchor, anchors);
}

void ScrollSync::syncSourceToPreview()
{
    const std::shared_ptr<ScrollSyncPane> source = m_source.lock();
    const std::shared_ptr<ScrollSyncPane> preview = m_preview.lock();
    if (!m_enabled || !source || !preview)
        return;
    const QList<qsizetype> anchors = preview->anchorOffsets();
    const std::optional<ScrollAnchor> anchor = preview->visibleTopAnchor(anchors);
    if (!anchor)
        return;
    move(Pane::Source, source, *anchor, anchors);
}

} // namespace Tarvel
