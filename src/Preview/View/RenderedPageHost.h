#pragma once

#include "Platform/Scheduler.h"
#include "Preview/Host/KeptPages.h"
#include "Preview/Host/PageJumps.h"
#include "Preview/PageText/PageStyle.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Tarvel {

class PageHost;
class PageTextView;
struct PageSnapshot;

// What the page area hands the rendered page host at every update.
struct RenderedPage
{
    // The render to show; null while none is ready. Each new render is a new
    // snapshot: a page view shows a text again only when the snapshot differs.
    std::shared_ptr<const PageSnapshot> text;
    PageStyle style;
    // Identity of the page shown, the kept pages' key; the same for every render of it.
    std::optional<QString> pageKey;
    // Present: the page is editable through this document. Not owned.
    PageHost *editing = nullptr;
    // Heading anchor to scroll to; asked again at every update until cleared.
    std::optional<QString> pendingAnchor;
    std::function<void()> onAnchorHandled;
    std::optional<PageJump> jump;
    std::function<void(qint64 id)> onJumpHandled;
    // Where a page view scrolls when it shows its first text (1 or more).
    std::optional<qsizetype> initialSourceOffset;
    // The source offset at the top of the visible text while the reader scrolls.
    std::function<void(qsizetype)> onTopSourceOffset;
    // A different kept page became current (also the first one).
    std::function<void(PageTextView *)> onTextView;
    // Sets up each new page view once (hooks, attachment widgets).
    std::function<void(PageTextView *)> setUpView;
};

// Hosts the rendered page of a page area: the last nine pages shown, each in a page
// view of its own that keeps its layout, hosted views and scroll position, so that
// going back to one of them shows it without building it again. Only the current
// page's view is shown. Memory pressure drops every kept page but the current one.
// Jumps, the pending anchor and the first scroll position run on the next turn of
// the event loop, after the text shown is laid out. Main thread only.
class RenderedPageHost final : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 flashDelayMilliseconds = 150;

    explicit RenderedPageHost(QWidget *parent = nullptr, Scheduler &scheduler = Scheduler::mainThread());
    ~RenderedPageHost() override;

    void update(const RenderedPage &value);

    PageTextView *currentView() const;
    // The kept pages' views, least recently shown first; the current one included.
    QList<PageTextView *> keptViews() const;
    // The view kept for a page key, or null; the current one included.
    PageTextView *keptView(const std::optional<QString> &pageKey) const;
    // Whether the current page view shows this very render now.
    bool currentShows(const PageSnapshot *snapshot) const;
    std::optional<qint64> handledJump() const { return m_jumps.handled(); }

    // Drops every kept page but the current one.
    void keepOnlyCurrent();
    // The view kept under from is kept under to: its page was renamed while kept.
    void rekey(const std::optional<QString> &from, const std::optional<QString> &to);

Q_SIGNALS:
    // A jump asked for the block at this source offset to flash.
    void flashRequested(qsizetype sourceOffset);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Page;
    std::shared_ptr<Page> makePage(const RenderedPage &value);
    void makeCurrent(const std::shared_ptr<Page> &previous, const RenderedPage &value);
    void configure(const RenderedPage &value);
    void performJump(PageTextView *view, const PageJump &jump, const std::function<void(qint64)> &handled);

    Scheduler &m_scheduler;
    KeptPages<Page> m_pages;
    JumpGate m_jumps;
    ScrollReports m_reports;
    ScheduledTimer m_flash;
    std::function<void(qsizetype)> m_onTopSourceOffset;
};

} // namespace Tarvel
