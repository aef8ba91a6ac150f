#pragma once

#include "MarkdownCore/ScrollAnchor.h"
#include "Platform/Scheduler.h"
#include "Preview/Host/PageAnchors.h"
#include "Preview/Host/PageColumn.h"

#include <QObject>

#include <optional>
#include <utility>

namespace Tarvel {

class PageTextView;

// The geometry of one page view: its centred text column (the view's column
// margins), the scroll anchor that holds the reading position while the width
// changes, and the routines between character positions, vertical positions and
// source offsets. Attached to the view it is made for (a child object of it).
// Document coordinates, y downwards. Main thread only.
class PageViewport final : public QObject
{
    Q_OBJECT
public:
    // How long after the last width change the resize anchor is let go.
    static constexpr qint64 anchorHoldMilliseconds = 400;
    // Distance kept above a line scrolled to the top.
    static constexpr double scrollMargin = 12;

    explicit PageViewport(PageTextView *view, Scheduler &scheduler = Scheduler::mainThread());
    ~PageViewport() override;

    // The viewport of a page view, made on first use.
    static PageViewport &of(PageTextView *view);

    // Lays the column out for the view's current width; true when it changed.
    bool layoutColumn();
    const PageColumn &column() const { return m_column; }

    // The block at the top of the visible area and how far into it the top lies.
    std::optional<ScrollAnchor> topScrollAnchor();
    // Scrolls that point of that block to the top.
    void scrollToAnchor(const ScrollAnchor &anchor);
    const std::optional<ScrollAnchor> &resizeAnchor() const { return m_resizeAnchor; }

    // Scrolls the line of a character to just below the top.
    void scrollToCharacter(qsizetype character);
    // Scrolls to the run of the greatest source offset not above offset, if any.
    void scrollToSourceOffset(qsizetype offset);
    // The source offset of the line 16 below the top of the visible area, 10 right
    // of the column's left edge; none in a gap or past the end of the text.
    std::optional<qsizetype> topSourceOffset() const;
    // The vertical extent (top, bottom) of the lines that hold a character range.
    std::optional<std::pair<double, double>> verticalExtentOfCharacters(qsizetype location, qsizetype length) const;

    const PageAnchors &anchors();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void widthChanging();
    void reanchor();

    PageTextView *m_view;
    Scheduler &m_scheduler;
    PageColumn m_column;
    PageAnchors m_anchors;
    bool m_anchorsStale = true;
    std::optional<ScrollAnchor> m_resizeAnchor;
    ScheduledTimer m_anchorRelease;
    bool m_reanchoring = false;
};

} // namespace Tarvel
