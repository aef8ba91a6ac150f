#pragma once

#include "MarkdownCore/ScrollAnchor.h"

#include <QList>

#include <memory>
#include <optional>

namespace Tarvel {

// One of the two scrolled panes of the side-by-side layout, as the scroll
// synchronisation sees it.
class ScrollSyncPane
{
public:
    virtual ~ScrollSyncPane() = default;
    // The top of the visible area in the pane's scroll units; none when the pane is
    // not inside a scroll area.
    virtual std::optional<double> scrollTop() const = 0;
    // The place at the visible top, measured against the preview's anchor offsets.
    virtual std::optional<ScrollAnchor> visibleTopAnchor(const QList<qsizetype> &anchors) const = 0;
    // Scrolls that place to the top; moves of half a unit or less are not made.
    virtual void scrollToAnchor(const ScrollAnchor &anchor, const QList<qsizetype> &anchors) = 0;
    // The ascending source offsets of the rendered page's anchor blocks (the preview
    // pane gives them; the source pane measures against them).
    virtual QList<qsizetype> anchorOffsets() const { return {}; }
};

// Keeps the source and the rendered preview of the side-by-side layout at the same
// place of the page. The source leads: attaching a pane or showing a new page text
// aligns the preview to the source. Its own moves are told apart from the user's
// while they happen and afterwards (the pane still within half a unit of where the
// synchronisation put it), so the panes never answer each other's moves. Holds the
// panes weakly; a pane that has gone makes every step a no-op. Main thread only.
class ScrollSync
{
public:
    enum class Pane { Source, Preview };

    // Differences of scroll top below this are not the user's moves.
    static constexpr double deadBand = 0.5;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // Both align the preview to the source; attaching the attached pane does nothing
    // and returns false.
    bool attachSource(const std::shared_ptr<ScrollSyncPane> &pane);
    bool attachPreview(const std::shared_ptr<ScrollSyncPane> &pane);

    // A pane's visible area moved, by the user or by the synchronisation.
    void paneDidScroll(Pane pane);
    // The preview showed a new page text.
    void previewDidShowText() { syncPreviewToSource(); }

    void syncPreviewToSource();
    void syncSourceToPreview();

    // Where the synchronisation last put a pane, until the user moves it.
    std::optional<double> placed(Pane pane) const;
    std::optional<Pane> moving() const { return m_moving; }

private:
    std::shared_ptr<ScrollSyncPane> pane(Pane which) const;
    void move(Pane which, const std::shared_ptr<ScrollSyncPane> &target, const ScrollAnchor &anchor,
              const QList<qsizetype> &anchors);

    std::weak_ptr<ScrollSyncPane> m_source;
    std::weak_ptr<ScrollSyncPane> m_preview;
    std::optional<double> m_placed[2];
    std::optional<Pane> m_moving;
    bool m_enabled = true;
};

} // namespace Tarvel
